import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl

// A pane filled with its Material background colour, with rounded corners and the
// Material shadow of its elevation. It takes every press over its area.
Pane {
    id: pane

    property int radius: 0

    padding: 12
    Material.elevation: 4

    background: Rectangle {
        color: pane.Material.backgroundColor
        radius: pane.radius
        antialiasing: true
        layer.enabled: pane.enabled && pane.Material.elevation > 0
        layer.effect: ElevationEffect {
            elevation: pane.Material.elevation
        }
    }
}
