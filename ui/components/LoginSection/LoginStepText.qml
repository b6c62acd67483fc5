import QtQuick
import "../../global/."

// A paragraph of a login card: column wide, centred and word-wrapped.
Text {
    width: parent ? parent.width : 0
    color: Colors.slateGray
    font.pixelSize: Sizes.h3FontSize
    horizontalAlignment: Text.AlignHCenter
    wrapMode: Text.WordWrap
}
