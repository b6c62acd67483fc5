import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import "../../global/."

// The frame of the modal messages: a white rounded card of fixed width, centred
// in the window. Only its owner closes it.
Popup {
    readonly property int __windowWidth: 300
    readonly property int __cornerRadius: 25
    readonly property int __contentPadding: 20
    readonly property int __iconSize: 35
    readonly property int __headerHeight: 50

    width: __windowWidth
    anchors.centerIn: Overlay.overlay
    padding: __contentPadding
    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose
    // The keyboard goes back to the content at every opening: a button focused when the
    // message last closed must not be the one Return presses next time.
    onAboutToShow: if (contentItem) contentItem.focus = true

    background: Rectangle {
        color: Colors.vxWhite
        radius: __cornerRadius
    }
}
