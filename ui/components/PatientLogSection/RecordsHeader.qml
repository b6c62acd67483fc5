import QtQuick
import "../../global/."

// One tab of the records list's tab bar: its caption over an underline, orange
// while it is the shown tab. The owner decides which tab is shown.
Rectangle {
    id: root

    required property bool active
    required property string text
    // `enabled` (the item's own) decides whether the tab takes presses.

    signal clicked()

    readonly property color __color: active ? Colors.vxOrange : (enabled ? Colors.darkGray : Colors.lightGray)

    width: parent ? parent.width / 2 : 0
    height: parent ? parent.height : 0
    anchors.top: parent ? parent.top : undefined
    color: "transparent"

    Text {
        id: headerText
        objectName: "headerText"
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 5
        width: root.width - 20
        height: root.height
        text: root.text
        color: root.__color
        font.pixelSize: Sizes.b1FontSize
        verticalAlignment: Text.AlignBottom
        horizontalAlignment: Text.AlignLeft
        clip: true
    }

    Rectangle {
        objectName: "underline"
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        width: headerText.width
        height: 2
        color: root.__color
    }

    MouseArea {
        objectName: "tabArea"
        anchors.fill: parent
        enabled: root.enabled
        cursorShape: root.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onPressed: root.clicked()
    }
}
