import QtQuick
import "../../global/."

// The body of a page: its content lines up with the toolbars' lateral padding.
Item {
    anchors.fill: parent
    anchors.topMargin: 0
    anchors.bottomMargin: 0
    anchors.leftMargin: Sizes.lateralPadding
    anchors.rightMargin: Sizes.lateralPadding
}
