import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import "../../global/."
import "../UI/."

// The white card of the recovery page and of the PIN setup steps, centred on the
// grey ground it fills: a column of content from the top and, at the bottom, the
// card's buttons (`bottomRow`).
Rectangle {
    id: root

    default property alias columnContent: cardColumn.data
    property alias bottomRow: bottomRowLoader.sourceComponent
    readonly property int columnMargin: 17
    readonly property alias columnWidth: cardColumn.width

    color: Colors.backgroundGray

    Pane {
        id: card
        anchors.centerIn: parent
        width: Math.min(Sizes.loginPopUpMaximumWidth, Math.max(0.8 * root.width, Sizes.loginPopUpMinimumWidth))
        height: Sizes.loginPopUpMinimumHeight
        Material.elevation: 4

        background: Item {
            ElevationShadow {
                source: cardGround
                elevation: card.enabled ? card.Material.elevation : 0
            }

            Rectangle {
                id: cardGround
                anchors.fill: parent
                color: Colors.vxWhite
                radius: 5
            }
        }

        Column {
            id: cardColumn
            anchors.top: parent.top
            anchors.topMargin: root.columnMargin
            anchors.horizontalCenter: parent.horizontalCenter
            width: parent.width - 2 * root.columnMargin
            height: parent.height - bottomRowLoader.height - 2 * root.columnMargin
            spacing: root.columnMargin
        }

        Loader {
            id: bottomRowLoader
            anchors.bottom: parent.bottom
            anchors.bottomMargin: root.columnMargin
            anchors.horizontalCenter: parent.horizontalCenter
        }
    }
}
