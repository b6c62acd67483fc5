import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// A pane filled with its Material background colour, with rounded corners and the
// Material shadow of elevation 4. It takes every press over its area.
//
// The shadow is a picture drawn beforehand (tools/assets/make_pane_shadow.py), in two
// corner radii: the style's own elevation effect made every pane a layer blurred by
// three shader passes, which took more than a third of the objects of the detailed
// results and most of the time of each of its frames under software rendering.
Pane {
    id: pane

    property int radius: 0

    padding: 12

    background: Item {
        BorderImage {
            readonly property bool __small: pane.radius < 12
            readonly property int __margin: 28
            // The picture's borders hold its corners; on a pane too small for them
            // they share the pane's length, leaving out the straight middle of the
            // side shadows rather than drawing past the pane.
            readonly property int __side: __small ? 45 : 72
            readonly property int __end: __small ? 0 : 72

            objectName: "paneShadow"
            visible: pane.enabled
            x: -__margin
            y: -__margin
            width: parent.width + 2 * __margin
            height: parent.height + 2 * __margin
            source: __small ? "qrc:/assets/images/PaneShadowSmall.png" : "qrc:/assets/images/PaneShadow.png"
            border.left: Math.min(__side, Math.floor(width / 2))
            border.right: Math.min(__side, Math.floor(width / 2))
            border.top: Math.min(__end, Math.floor(height / 2))
            border.bottom: Math.min(__end, Math.floor(height / 2))
        }

        Rectangle {
            anchors.fill: parent
            color: pane.Material.backgroundColor
            radius: pane.radius
            antialiasing: true
        }
    }
}
