import QtQuick
import QtQuick.Controls.Basic
import "../../global/."

// The application's vertical scroll bar: a thin dark handle on a pale track.
ScrollBar {
    id: scrollBar

    policy: ScrollBar.AsNeeded
    width: 6
    height: parent ? parent.height : 0

    contentItem: Rectangle {
        width: scrollBar.width
        radius: scrollBar.width / 2
        color: Colors.slateGray
    }

    Rectangle {
        id: background
        anchors.fill: parent
        z: -1
        opacity: 0.5
    }
}
