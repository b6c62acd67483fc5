import QtQuick
import QtQuick.Controls
import "../../global/."

// The delete or the export button of the records list: a bare icon, light grey
// while nothing is selected, orange while pressed. It stays enabled; the page
// decides what a click does.
Button {
    id: root

    // "Delete" or "Export": the icons are <kind>LightGray, <kind>Orange and <kind>SlateGray.
    required property string kind
    required property bool live
    required property real iconHeight

    width: 0.6 * iconHeight
    height: iconHeight
    padding: 0
    background: Item {}
    contentItem: Item {
        Image {
            anchors.centerIn: parent
            width: 0.6 * root.iconHeight
            height: width
            fillMode: Image.PreserveAspectFit
            sourceSize.width: width
            sourceSize.height: height
            source: "qrc:/assets/images/" + root.kind
                    + (!root.live ? "LightGray" : (root.pressed ? "Orange" : "SlateGray")) + ".svg"
        }
    }

    HoverHandler {
        cursorShape: root.live ? Qt.PointingHandCursor : Qt.ForbiddenCursor
    }
}
