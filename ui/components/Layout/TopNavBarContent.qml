import QtQuick
import "../../global/."

// The content of a page toolbar, inside the toolbar's padding.
Item {
    anchors.fill: parent
    anchors.topMargin: Sizes.topNavBarPadding
    anchors.bottomMargin: Sizes.topNavBarPadding
    anchors.leftMargin: Sizes.lateralPadding
    anchors.rightMargin: Sizes.lateralPadding
}
