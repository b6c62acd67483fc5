import QtQuick
import QtQuick.Layouts
import "../../../global/."
import "../../UI/."

// Two label-and-value pairs on each side of a vertical separator, filling the card's
// content area: labels at the outer edges, values lined up on their right edges
// against the separator and against the right edge.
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
            model: root.leftNames
            Cell { text: modelData }
        }
    }

    ColumnLayout {
        objectName: "columnDiopters"
        anchors.right: verticalSeparator.left
        anchors.rightMargin: 5
        height: parent.height
        spacing: 10
        Repeater {
            model: root.leftValues
            Cell {
                objectName: "leftValue" + index
                text: modelData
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
            model: root.rightNames
            Cell { text: modelData }
        }
    }

    ColumnLayout {
        objectName: "columnDiopters2"
        anchors.right: parent.right
        anchors.rightMargin: 15
        height: parent.height
        spacing: 10
        Repeater {
            model: root.rightValues
            Cell {
                objectName: "rightValue" + index
                text: modelData
                horizontalAlignment: Text.AlignRight
            }
        }
    }
}
