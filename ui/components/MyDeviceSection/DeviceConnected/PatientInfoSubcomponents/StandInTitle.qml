import QtQuick
import "../../../../global/."

// The title band of a patient-card section that is still a stand-in: the section's
// interface is in place, its fields are not.
Text {
    width: parent.width
    height: Sizes.devIconHeight
    anchors.top: parent.top
    anchors.left: parent.left
    font.family: Sizes.fontBold.font.family
    font.pixelSize: Sizes.b1FontSize
    color: Colors.lightGray
    verticalAlignment: Text.AlignVCenter
    wrapMode: Text.WordWrap
}
