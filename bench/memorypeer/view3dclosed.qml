import QtQuick
import QtQuick.Controls

// The controls, then the 3-D view opened and closed again, as the program's detailed
// results open and close once: the bench sets viewOpen.
ApplicationWindow {
    property bool viewOpen: false

    width: 1280
    height: 800
    visible: true

    Controls {}

    Loader {
        active: viewOpen
        sourceComponent: Component {
            WavefrontView {}
        }
    }
}
