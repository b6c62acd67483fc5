import QtQuick
import QtQuick.Controls.Material
import "../../../global/."

// The raised dark pane of a chart card's active mode tab, laid over the tab row
// (ModeTabRow) with the same placement and drawn above the card's content. A pane
// shows while its flag in `shown` holds; it is taller than its tab and takes every
// press over its area.
Item {
    id: row

    required property var labels
    required property var shown
    property var names: []
    property int tabWidth: 100
    property int leftMargin: 10
    property int radius: 5

    Repeater {
        model: row.labels

        ElevatedPane {
            id: pane

            required property int index
            required property string modelData

            objectName: row.names[index] || ""
            x: row.leftMargin + index * (row.tabWidth + row.leftMargin)
            width: row.tabWidth
            height: row.height
            padding: 0
            radius: row.radius
            visible: row.shown[index] === true
            Material.background: Colors.darkGray

            TabLabel {
                text: pane.modelData
            }
        }
    }
}
