import QtQuick
import QtQuick.Controls
import "../../global/."

// The (i) button beside a settings label; its tool tip shows on hover, or after a press on Android.
Item {
    id: root

    property string tip: ""
    property bool wide: false
    property int screenWidth: 300
    property bool __pressed: false

    width: 0.4 * Sizes.devIconHeight
    height: width

    Button {
        id: button
        anchors.fill: parent
        background: Item {}
        onPressed: root.__pressed = Qt.platform.os === "android"

        Image {
            anchors.centerIn: parent
            width: 0.25 * Sizes.devIconHeight
            height: width
            source: "qrc:/assets/images/InfoIconDb.svg"
            sourceSize: Qt.size(width, height)
            fillMode: Image.PreserveAspectFit
            opacity: 0.6
        }
        HoverHandler {
            cursorShape: Qt.PointingHandCursor
        }
    }

    Item {
        anchors.top: parent.bottom
        anchors.topMargin: parent.height / 3
        width: root.width
        height: root.wide ? 3 * root.height : root.height

        ToolTip {
            id: toolTip
            x: root.wide ? -root.mapToItem(null, 0, 0).x + 10 : (parent.width - width) / 2
            width: root.wide ? root.screenWidth : implicitWidth
            visible: button.hovered || root.__pressed
            delay: 200
            timeout: 5000
            contentItem: Text {
                text: root.tip
                color: Colors.slateGray
                font.pixelSize: Sizes.b3FontSize
                wrapMode: Text.WordWrap
            }
            background: Rectangle {
                color: Colors.backgroundGray
                border.color: Colors.darkGray
                radius: 10
            }
        }
    }
}
