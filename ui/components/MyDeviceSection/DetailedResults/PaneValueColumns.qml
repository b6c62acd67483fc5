import QtQuick
import QtQuick.Layouts
import "../../../global/."
import "../../UI/."

// Two label-and-value pairs on each side of a vertical separator, filling the card's
// content area: labels at the outer edges, values lined up on their right edges
// against the separator and against the right edge. The Repeaters count the entries:
// new values change their texts in place, since a Qt 6.4 layout can reach for a
// removed text while it lays a column out.
Item {
    id: root

    required property var leftNames
    required property var leftValues
    required property var rightNames
    required property var rightValues

    anchors.fill: parent

    component Cell: Text {
        Layout.fillWidth: true
        Layout.fillHeight: true
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: Sizes.b1FontSize
        color: Colors.darkGray
    }

    VerticalSeparator {
        id: verticalSeparator
        anchors.centerIn: parent
        height: 75
    }

    ColumnLayout {
        objectName: "columnNames"
        anchors.left: parent.left
        anchors.leftMargin: 15
        height: parent.height
        spacing: 10
        Repeater {
            model: root.leftNames.length
            Cell { text: root.leftNames[index] }
        }
    }

    ColumnLayout {
        objectName: "columnDiopters"
        anchors.right: verticalSeparator.left
        anchors.rightMargin: 5
        height: parent.height
        spacing: 10
        Repeater {
            model: root.leftValues.length
            Cell {
                objectName: "leftValue" + index
                text: root.leftValues[index]
                horizontalAlignment: Text.AlignRight
            }
        }
    }

    ColumnLayout {
        objectName: "columnNames2"
        anchors.left: verticalSeparator.right
        anchors.leftMargin: 5
        height: parent.height
        spacing: 10
        Repeater {
            model: root.rightNames.length
            Cell { text: root.rightNames[index] }
        }
    }

    ColumnLayout {
        objectName: "columnDiopters2"
        anchors.right: parent.right
        anchors.rightMargin: 15
        height: parent.height
        spacing: 10
        Repeater {
            model: root.rightValues.length
            Cell {
                objectName: "rightValue" + index
                text: root.rightValues[index]
                horizontalAlignment: Text.AlignRight
            }
        }
    }
}
