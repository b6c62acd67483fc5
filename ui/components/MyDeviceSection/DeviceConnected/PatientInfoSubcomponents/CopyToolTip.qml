import QtQuick
import QtQuick.Controls
import "../../../../global/."

// The tool tip that shows a whole value of the identity section where the row
// shows it shortened.
ToolTip {
    id: tip

    delay: 400
    timeout: 5000

    contentItem: Text {
        text: tip.text
        font.pixelSize: Sizes.b3FontSize
    }

    background: Rectangle {
        border.width: 1
        border.color: Colors.darkGray
        color: Colors.backgroundGray
        radius: 10
    }
}
