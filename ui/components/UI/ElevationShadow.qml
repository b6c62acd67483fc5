import QtQuick
import QtQuick.Controls.Material.impl

// The Material style's shadow of an elevation, drawn beneath an opaque item as the
// style draws it (three soft glows), but without the two layers the style's elevation
// effect renders the item and its shadow into: textures of the item's size and of 200 px
// more each way, redrawn with it. Those of the login and the page bars held 10 to 13 MB
// and a share of every frame under software rendering. Declare it before the item, as
// a sibling, so that the item covers it.
Item {
    id: shadow

    // The opaque item the shadow lies under; its radius rounds the shadow's corners.
    required property Item source
    property int elevation: 0
    // The item spans its parent's width (or height): no rounded shadow at those ends.
    property bool fullWidth: false
    property bool fullHeight: false

    // Material Design's shadows of the elevations this program uses, as the style draws
    // them: offset down, blur and spread in pixels of each of the three glows, whose
    // opacities are 0.2, 0.14 and 0.12.
    readonly property var __shadows: ({
        "2": [[1, 5, 0], [2, 2, 0], [3, 1, -2]],
        "4": [[2, 4, -1], [4, 5, 0], [1, 10, 0]],
        "8": [[5, 5, -3], [8, 10, 1], [3, 14, 2]]
    })
    readonly property var __glows: __shadows[String(elevation)] || []
    readonly property var __opacities: [0.2, 0.14, 0.12]

    x: source.x
    y: source.y
    width: source.width
    height: source.height
    visible: source.visible && __glows.length > 0

    Repeater {
        model: shadow.__glows.length

        BoxShadow {
            required property int index

            offsetY: shadow.__glows[index][0]
            blurRadius: shadow.__glows[index][1]
            spreadRadius: shadow.__glows[index][2]
            color: Qt.rgba(0, 0, 0, shadow.__opacities[index])
            fullWidth: shadow.fullWidth
            fullHeight: shadow.fullHeight
            source: shadow.source
        }
    }
}
