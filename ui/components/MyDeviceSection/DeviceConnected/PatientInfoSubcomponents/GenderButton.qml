import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import "../../../../global/."

// One option of the gender chooser, used as its list's delegate: a rounded button
// with the option's text (the list row's `translatedText`), dark while it stands
// for the stored gender. Reached by Tab, it shows a frame, and Return, Enter or
// Space press it.
Rectangle {
    id: root

    required property string translatedText
    property bool highlighted: false
    property int btnWidth: 160
    property int btnHeight: 40
    property int btnRadius: 12

    signal clicked()

    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    color: "transparent"

    RoundButton {
        id: itemBtn
        objectName: "itemBtn"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: root.btnWidth
        height: root.btnHeight
        radius: root.btnRadius
        padding: 0
        // The background fills the whole button: no style insets draw it narrower.
        topInset: 0
        bottomInset: 0
        leftInset: 0
        rightInset: 0
        Material.elevation: 2
        Material.background: root.highlighted ? Colors.slateGray : (down ? Colors.cloudGray : Colors.lightGray)

        background: Rectangle {
            implicitWidth: itemBtn.width
            implicitHeight: itemBtn.height
            radius: itemBtn.radius
            color: itemBtn.Material.background
            border.width: itemBtn.visualFocus ? 2 : 0
            border.color: Colors.vxOrange
            layer.enabled: itemBtn.Material.elevation > 0
            layer.effect: ElevationEffect {
                elevation: itemBtn.Material.elevation
            }
        }
        contentItem: Item {}

        onClicked: root.clicked()
        Keys.onReturnPressed: root.clicked()
        Keys.onEnterPressed: root.clicked()

        HoverHandler {
            cursorShape: Qt.PointingHandCursor
        }
    }

    Text {
        id: buttonText
        anchors.horizontalCenter: itemBtn.horizontalCenter
        anchors.verticalCenter: itemBtn.verticalCenter
        height: itemBtn.height
        text: root.translatedText
        color: Colors.vxWhite
        font.pixelSize: Sizes.h3FontSize
        font.bold: true
        verticalAlignment: Text.AlignVCenter
    }
}
