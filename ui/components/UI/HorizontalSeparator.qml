import QtQuick
import QtQuick.Controls
import "../../global/."

ToolSeparator {
    orientation: Qt.Horizontal
    padding: 2
    topPadding: 10
    bottomPadding: 10

    contentItem: Rectangle {
        implicitWidth: 24
        implicitHeight: 1
        color: Colors.lightGray
    }
}
