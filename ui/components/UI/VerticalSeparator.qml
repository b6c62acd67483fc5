import QtQuick
import QtQuick.Controls
import "../../global/."

ToolSeparator {
    property alias separatorColor: line.color

    orientation: Qt.Vertical
    leftPadding: 10
    rightPadding: 10
    topPadding: 10
    bottomPadding: 10

    contentItem: Rectangle {
        id: line
        implicitWidth: 1
        implicitHeight: 24
        color: Colors.lightGray
    }
}
