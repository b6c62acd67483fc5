import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import "../../global/."

// The small rounded button of the report settings page (the logo's Load / Remove).
Rectangle {
    id: root

    required property string value
    property bool btnDarkMode: false
    property bool btnFloatingMenu: false
    property int btnWidth: 160
    property int btnHeight: 40
    property int btnRadius: 12

    signal clicked()

    width: parent ? parent.width : btnWidth
    height: parent ? parent.height : btnHeight
    color: "transparent"

    function __background(pressed) {
        if (!pressed && btnDarkMode && !btnFloatingMenu)
            return Colors.darkGray
        if (!pressed && btnDarkMode && btnFloatingMenu)
            return Colors.lightGray
        if (!pressed && !btnDarkMode && !btnFloatingMenu)
            return Colors.vxWhite
        if (pressed && !btnDarkMode && !btnFloatingMenu)
            return Colors.fadeGray
        if (pressed && btnDarkMode && !btnFloatingMenu)
            return Colors.vxGray
        return Colors.cloudGray
    }

    RoundButton {
        id: innerButton
        objectName: "innerButton"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: root.btnWidth
        height: root.btnHeight
        radius: root.btnRadius
        topInset: 0
        bottomInset: 0
        leftInset: 0
        rightInset: 0
        Material.elevation: 2
        Material.background: root.__background(down)

        contentItem: Text {
            objectName: "label"
            text: root.value
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: root.btnFloatingMenu ? Sizes.h3FontSize : Sizes.b2FontSize
            font.bold: root.btnFloatingMenu
            color: root.btnDarkMode ? Colors.vxWhite : Colors.darkGray
        }

        onClicked: root.clicked()

        HoverHandler {
            cursorShape: Qt.PointingHandCursor
        }
    }
}
