import QtQuick
import QtQuick.Controls.Material
import "../../../global/."

// The always-shown row of a chart card's mode tabs: flat light tabs side by side,
// each `leftMargin` right of the one before. A click on a tab is reported with its
// position; the raised pane of the active tab (ModeTabHighlights) lies over it and
// takes its presses, so only inactive tabs report clicks.
Item {
    id: row

    required property var labels
    property var names: []
    property int tabWidth: 100
    property int leftMargin: 10
    property int radius: 5

    signal tabClicked(int index)

    Repeater {
        model: row.labels

        Rectangle {
            id: tab

            required property int index
            required property string modelData

            objectName: row.names[index] || ""
            x: row.leftMargin + index * (row.tabWidth + row.leftMargin)
            width: row.tabWidth
            height: row.height
            radius: row.radius
            antialiasing: true
            Material.background: Colors.lightGray
            color: Material.backgroundColor

            TabLabel {
                text: tab.modelData
            }

            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: row.tabClicked(tab.index)
            }
        }
    }
}
