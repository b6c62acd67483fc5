import QtQuick
import "../../global/."

// The background of a bar as wide as its page: the page's colour over the Material
// shadow of its elevation, drawn beneath it (ElevationShadow) rather than through
// layers of the bar's size.
Item {
    property int elevation: 0

    ElevationShadow {
        source: ground
        elevation: parent.elevation
        fullWidth: true
    }

    Rectangle {
        id: ground
        anchors.fill: parent
        color: Colors.background
    }
}
