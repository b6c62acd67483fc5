import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import "../../../global/."

// A side-bar tab: an icon and a wrapping label, with no fill in any state.
TabButton {
    id: control

    required property int tabIndex
    required property bool isActive
    required property string activeIconSource
    required property string inactiveIconSource
    required property string tabLabel

    property real __tabItemSize: Sizes.itemNavBarHeight
    property real __tabIconSize: 0.8 * __tabItemSize
    property real __tabLabelFontSize: Sizes.h3FontSize

    padding: 0
    horizontalPadding: 0
    verticalPadding: 0

    background: Rectangle {
        color: "transparent"
    }

    contentItem: Item {
        Image {
            id: icon
            anchors.left: parent.left
            anchors.leftMargin: 0.2 * control.__tabItemSize
            anchors.verticalCenter: parent.verticalCenter
            width: control.__tabIconSize
            height: control.__tabIconSize
            fillMode: Image.PreserveAspectFit
            sourceSize.width: control.__tabIconSize
            sourceSize.height: control.__tabIconSize
            source: control.isActive ? control.activeIconSource : control.inactiveIconSource
        }

        Text {
            anchors.left: icon.right
            anchors.leftMargin: 0.1 * control.__tabItemSize
            anchors.right: parent.right
            anchors.rightMargin: 0.1 * control.__tabItemSize
            anchors.verticalCenter: parent.verticalCenter
            text: control.tabLabel
            font.pixelSize: control.__tabLabelFontSize
            wrapMode: Text.WordWrap
            color: control.isActive ? Colors.vxOrange : Colors.lightGray
        }
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
