import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import "../../../global/."

// The card the refraction, keratometry and pupil panes share: a title with its info
// button and tool tip above a raised, rounded card that holds the pane's rows. A press
// on the info button holds the tool tip open on Android only; elsewhere it follows
// hovering alone.
Item {
    id: root

    required property string title
    required property string toolTipText
    property alias cardName: card.objectName
    property bool __showToolTip: false
    default property alias content: card.contentData

    CardTitle {
        id: header
        title: root.title
        toolTipText: root.toolTipText
        showToolTip: root.__showToolTip
        onInfoPressed: root.__showToolTip = Qt.platform.os === "android"
    }

    ElevatedPane {
        id: card
        anchors.top: header.bottom
        anchors.topMargin: 7
        width: root.width
        height: root.height - header.height - 7
        radius: 20
        Material.background: Colors.background
    }
}
