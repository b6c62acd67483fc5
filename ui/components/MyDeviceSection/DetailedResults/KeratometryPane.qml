import QtQuick
import QtQuick.Layouts
import "../../../global/."
import "displayRules.js" as Rules

// The corneal curvature of the shown result in seven rows: K1, K2 and Km as power and
// radius, the axes A1 and A2, and the corneal cylinder with its axis. Powers and radii
// show two decimals and axes whole degrees whatever the precision options; a value
// that is not finite shows "-".
ResultPaneCard {
    id: root

    required property real k1Mm
    required property real k2Mm
    required property real k1Diopter
    required property real k2Diopter
    required property real k1Axis
    required property real k2Axis
    required property real kAvgMm
    required property real kAvgDiopter
    required property real kCylDiopter
    required property real kCylAxis

    // Rows: label, power (or the single value), separator, radius (" " for a single value).
    readonly property var __rows: [
        ["K1", Rules.fixed(k1Diopter, 2) + " D  ", "/", " " + Rules.fixed(k1Mm, 2) + " mm"],
        ["A1", Rules.axisText(k1Axis), " ", " "],
        ["K2", Rules.fixed(k2Diopter, 2) + " D  ", "/", " " + Rules.fixed(k2Mm, 2) + " mm"],
        ["A2", Rules.axisText(k2Axis), " ", " "],
        ["Km", Rules.fixed(kAvgDiopter, 2) + " D  ", "/", " " + Rules.fixed(kAvgMm, 2) + " mm"],
        ["KCyl", Rules.fixed(kCylDiopter, 2) + " D", " ", " "],
        ["ACyl", Rules.cylinderAxisText(kCylDiopter, kCylAxis), " ", " "]
    ]

    title: VxLanguage.translatedText.DetailedResults.Keratometry
    toolTipText: VxLanguage.translatedText.DetailedResults.KeratometryTooltip
    cardName: "keratometryPane"

    // A single-value row shows its value in the right column.
    // The Repeater counts the rows: new values change its texts in place, since a Qt 6.4
    // layout can reach for a removed text while it lays the column out.
    component RowColumn: ColumnLayout {
        id: rowColumn
        property int cell
        property int alignment: Text.AlignLeft
        property var rows
        height: parent.height
        spacing: 10
        Repeater {
            model: rowColumn.rows.length
            Text {
                readonly property var row: rowColumn.rows[index]
                readonly property bool single: row[3] === " "
                Layout.fillWidth: true
                Layout.fillHeight: true
                horizontalAlignment: rowColumn.alignment
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: Sizes.b1FontSize
                color: Colors.darkGray
                text: rowColumn.cell === 1 ? (single ? " " : row[1])
                    : rowColumn.cell === 3 ? (single ? row[1] : row[3]) : row[rowColumn.cell]
            }
        }
    }

    Item {
        anchors.fill: parent

        RowColumn {
            objectName: "columnNames"
            rows: root.__rows
            cell: 0
            anchors.left: parent.left
            anchors.leftMargin: 15
        }
        RowColumn {
            objectName: "columnValues"
            rows: root.__rows
            cell: 1
            alignment: Text.AlignRight
            anchors.right: columnBar.left
        }
        RowColumn {
            id: columnBar
            objectName: "columnBar"
            rows: root.__rows
            cell: 2
            anchors.right: columnvalueMm.left
        }
        RowColumn {
            id: columnvalueMm
            objectName: "columnvalueMm"
            rows: root.__rows
            cell: 3
            alignment: Text.AlignRight
            anchors.right: parent.right
            anchors.rightMargin: 15
        }
    }
}
