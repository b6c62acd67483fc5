import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import "../../global/."

// The rounded action button at the right end of a support row. It reports a
// click; what the click does is the row's business.
Rectangle {
    id: root

    property string label: ""

    signal clicked()

    readonly property int __btnWidth: 140
    readonly property int __btnHeight: 40
    readonly property int __btnRadius: 12

    width: __btnWidth + 20
    height: parent ? parent.height : __btnHeight
    color: "transparent"

    RoundButton {
        id: button
        objectName: "supportButton"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: root.__btnWidth
        height: root.__btnHeight
        radius: root.__btnRadius
        topInset: 0
        bottomInset: 0
        leftInset: 0
        rightInset: 0
        Material.elevation: 2
        Material.background: button.down ? Colors.fadeGray : Colors.vxWhite

        contentItem: Item {}

        onClicked: root.clicked()

        HoverHandler {
            cursorShape: Qt.PointingHandCursor
        }
    }

    // Over the button, not inside it: a label wider than the button stays whole.
    Text {
        objectName: "supportButtonLabel"
        anchors.centerIn: button
        height: button.height
        text: root.label
        font.pixelSize: Sizes.b2FontSize
        color: Colors.darkGray
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: Text.AlignHCenter
    }
}
