import QtQuick
import "../../global/."

// The "×" that clears every filter of the records filter row.
Rectangle {
    id: root

    signal tapped()

    width: 24
    height: 28
    radius: 14
    color: hover.hovered ? Colors.vxOrange : Colors.cloudGray

    Text {
        anchors.centerIn: parent
        text: "\u00D7"
        color: hover.hovered ? Colors.vxWhite : Colors.darkGray
        font.pixelSize: Sizes.b2FontSize
    }

    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }

    TapHandler {
        onTapped: root.tapped()
    }
}
