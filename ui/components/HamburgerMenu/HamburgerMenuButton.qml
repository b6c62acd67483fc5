import QtQuick
import "../../global/."

// One entry row of the options menu: the text at the left, the icon at the right.
// While the primary button is held the row shows the darker picture and text;
// `clicked()` comes after the release, once the rest look is back.
Item {
    id: root

    required property string iconUp
    required property string iconDown
    required property string buttonText

    signal clicked()

    readonly property int __leftMargin: 20

    width: parent ? parent.width : 0
    height: Sizes.topNavBarButtonSize

    Text {
        id: label
        objectName: "label"
        anchors.left: parent.left
        anchors.right: icon.left
        anchors.leftMargin: root.__leftMargin
        anchors.rightMargin: root.__leftMargin / 2
        anchors.verticalCenter: parent.verticalCenter
        text: root.buttonText
        color: mouseArea.pressed ? Colors.slateGray : Colors.darkGray
        font.pixelSize: Sizes.b1FontSize
        wrapMode: Text.WordWrap
        clip: true
    }

    Image {
        id: icon
        objectName: "icon"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: Sizes.topNavBarButtonSize
        height: Sizes.topNavBarButtonSize
        sourceSize.width: Sizes.topNavBarButtonSize
        sourceSize.height: Sizes.topNavBarButtonSize
        fillMode: Image.PreserveAspectFit
        source: mouseArea.pressed ? root.iconDown : root.iconUp
    }

    MouseArea {
        id: mouseArea
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }
}
