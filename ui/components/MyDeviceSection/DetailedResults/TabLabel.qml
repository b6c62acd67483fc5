import QtQuick
import "../../../global/."

// The label of a mode tab, alike on the flat tab and on its raised pane so that
// the text does not move when the tab becomes active.
Text {
    anchors.centerIn: parent
    verticalAlignment: Text.AlignVCenter
    font.pixelSize: Sizes.b2FontSize
    font.family: Sizes.fontBold.font.family
    color: Colors.vxWhite
}
