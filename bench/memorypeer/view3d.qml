import QtQuick
import QtQuick.Controls

// The controls with the 3-D view, shown from the first frame.
ApplicationWindow {
    width: 1280
    height: 800
    visible: true

    Controls {}

    WavefrontView {}
}
