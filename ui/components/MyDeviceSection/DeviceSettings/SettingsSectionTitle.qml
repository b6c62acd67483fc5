import QtQuick
import "../../../global/."
import "../../../store/."

// The title band of a settings section: one row high, the title resting on its
// middle line.
Item {
    id: root

    property string text: ""

    width: parent ? parent.width : 0
    height: ViewportStore.settingsOptHeight

    Text {
        anchors.left: parent.left
        anchors.top: parent.top
        height: parent.height / 2
        text: root.text
        color: "black"
        font.pixelSize: Sizes.b2FontSize
        font.family: Sizes.fontBold.font.family
        verticalAlignment: Text.AlignBottom
    }
}
