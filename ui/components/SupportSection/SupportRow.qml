import QtQuick
import "../../global/."

// A row of the support pages: the action's description on the left and its
// button on the right.
Rectangle {
    id: root

    required property int type
    required property string key
    required property string value

    signal actionClicked(int type)

    height: 60
    color: "transparent"

    Text {
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: root.width - button.width - 20
        text: root.key
        font.pixelSize: Sizes.b2FontSize
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: Text.AlignLeft
        wrapMode: Text.WordWrap
        elide: Text.ElideRight
    }

    SupportButton {
        id: button
        objectName: "supportRowButton" + root.type
        anchors.right: parent.right
        label: root.value
        onClicked: root.actionClicked(root.type)
    }
}
