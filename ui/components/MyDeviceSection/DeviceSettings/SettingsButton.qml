import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import "../../../global/."

// A rounded, raised button captioned with a value, at the right edge of its
// parent. Light look on setting rows, dark look on action rows, and the dark
// option look in option lists.
Item {
    id: root

    property string value: ""
    property bool btnDarkMode: false
    property bool btnFloatingMenu: false
    property int btnWidth: 160
    property int btnHeight: 40
    property int btnRadius: 12

    signal clicked()

    readonly property color __background: {
        const down = roundButton.down
        if (!down && btnDarkMode && !btnFloatingMenu)
            return Colors.darkGray
        if (!down && btnDarkMode && btnFloatingMenu)
            return Colors.lightGray
        if (!down && !btnDarkMode && !btnFloatingMenu)
            return Colors.vxWhite
        if (down && !btnDarkMode && !btnFloatingMenu)
            return Colors.fadeGray
        if (down && btnDarkMode && !btnFloatingMenu)
            return Colors.vxGray
        return Colors.cloudGray
    }

    anchors.fill: parent

    RoundButton {
        id: roundButton
        objectName: "roundButton"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: root.btnWidth
        height: root.btnHeight
        radius: root.btnRadius
        padding: 0
        topInset: 0
        bottomInset: 0
        leftInset: 0
        rightInset: 0
        Material.elevation: 2
        Material.background: root.__background

        background: Rectangle {
            implicitWidth: roundButton.width
            implicitHeight: roundButton.height
            radius: roundButton.radius
            color: roundButton.Material.background
            layer.enabled: true
            layer.effect: ElevationEffect {
                elevation: roundButton.Material.elevation
            }
        }
        contentItem: Item {}

        onClicked: root.clicked()

        HoverHandler {
            cursorShape: Qt.PointingHandCursor
        }

        Text {
            objectName: "caption"
            anchors.horizontalCenter: parent.horizontalCenter
            height: parent.height
            text: root.value
            color: root.btnDarkMode ? Colors.vxWhite : Colors.darkGray
            font.pixelSize: root.btnFloatingMenu ? Sizes.h3FontSize : Sizes.b2FontSize
            font.bold: root.btnFloatingMenu
            verticalAlignment: Text.AlignVCenter
        }
    }
}
