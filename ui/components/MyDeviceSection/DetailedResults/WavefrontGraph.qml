import QtQuick
import QtDataVisualization
import BrenvikSolo.Cpp.Extensions 1.0
import "../../../global/."

// The 3-D view of the wavefront map card (WaveFrontsMaps): the card's shown surface
// point list as a polar scatter, each point at its angle and radius, raised to its
// wavefront value and coloured by that height from blue-violet (-m) to yellow (+m),
// m being the card's selected maximum. It needs OpenGL; the card asks for one only
// then. A view goes from card to card (WavefrontGraphShelf): `attach` and `detach`.
Scatter3D {
    id: scatter3D

    // The card shown in, or null while the view waits on its shelf, holding no points.
    property Item card: null
    // The shelf that made the view; it knows the window's renderer.
    property Item shelf: null
    // Under a software renderer a frame with soft shadows and spheres for the thousands of
    // points takes more than half a second, and each frame holds the interface thread up
    // while the scene graph takes its data: the view then draws no shadows and the
    // lightest point shape. With a graphics processor it draws the full look.
    readonly property bool lightLook: !shelf || shelf.softwareRenderer
    // Set once the view is whole; its shelf hands out no view before.
    property bool made: false
    // The view takes its points only after its first frames: set up (shaders, labels)
    // and given thousands of points in one frame, it held the window up for both at once.
    property int __framesShown: 0
    readonly property bool __setUp: __framesShown >= 2

    // A property: the graph's children are its series.
    readonly property Connections __frameCounter: Connections {
        target: scatter3D.__setUp ? null : scatter3D.Window.window

        // Each counted frame asks for the next, so that the points come in a still window too.
        function onFrameSwapped() {
            ++scatter3D.__framesShown
            scatter3D.update()
        }
    }

    // A five-step form of the colour map that the legend's bar shows.
    readonly property ColorGradient surfaceGradient: ColorGradient {
        ColorGradientStop {
            position: 0.0
            color: "#402ab4"
        }
        ColorGradientStop {
            position: 0.25
            color: "#3678fe"
        }
        ColorGradientStop {
            position: 0.5
            color: "#12beb9"
        }
        ColorGradientStop {
            position: 0.75
            color: "#c7c129"
        }
        ColorGradientStop {
            position: 1.0
            color: "#f8f719"
        }
    }

    // Shows the view in a card's slot, its camera as a new view's but for the zoom level
    // the card's slider has.
    function attach(newCard, slot, zoomLevel) {
        __cardShown = false
        card = newCard
        parent = slot
        anchors.fill = slot
        const camera = scene.activeCamera
        camera.cameraPreset = Camera3D.CameraPresetNone
        camera.cameraPreset = Camera3D.CameraPresetIsometricLeft
        camera.zoomLevel = zoomLevel
    }

    // Leaves the card for the shelf; the points go with the card.
    function detach(shelf) {
        anchors.fill = undefined
        __cardShown = false
        card = null
        parent = shelf
    }

    Component.onCompleted: made = true

    antialiasing: true
    polar: true
    // Thousands of points: drawn from one buffer.
    optimizationHints: AbstractGraph3D.OptimizationStatic
    shadowQuality: lightLook ? AbstractGraph3D.ShadowQualityNone : AbstractGraph3D.ShadowQualitySoftMedium
    scene.activeCamera.cameraPreset: Camera3D.CameraPresetIsometricLeft

    theme: Theme3D {
        type: Theme3D.ThemeEbony
        windowColor: Colors.cloudGray
        font.family: Sizes.fontBold.font.family
        font.pointSize: 45
        labelBorderEnabled: false
        labelBackgroundEnabled: false
        labelBackgroundColor: Colors.cloudGray
        backgroundEnabled: true
        backgroundColor: Colors.vxWhite
        labelTextColor: Colors.slateGray
        gridLineColor: Colors.slateGray
        colorStyle: Theme3D.ColorStyleRangeGradient
        baseGradients: [scatter3D.surfaceGradient]
    }

    // Angle in degrees around the vertical.
    axisX: ValueAxis3D {
        min: 0
        max: 360
        segmentCount: 8
        subSegmentCount: 2
        labelFormat: "%i"
    }

    // The amplitude axis of the card's range, or of the last one while the view waits
    // or its card's points are on their way: a change of its range has the renderer
    // draw the axis labels again while the interface thread waits, 60-80 ms under
    // software rendering, so that the next card with the same range (the same result
    // opened again) finds them drawn.
    property real __amplitudeTop: 1
    property int __amplitudeSegments: 2
    readonly property var __cardScale: card && (!card.resultsPending
                                                || (card.__shownResults && card.__shownResults.count > 0))
                                       ? card.__amplitudeScale : undefined
    Binding on __amplitudeTop {
        when: scatter3D.__cardScale !== undefined
        value: scatter3D.__cardScale ? scatter3D.__cardScale.top : 1
        restoreMode: Binding.RestoreNone
    }
    Binding on __amplitudeSegments {
        when: scatter3D.__cardScale !== undefined
        value: scatter3D.__cardScale ? scatter3D.__cardScale.segments : 2
        restoreMode: Binding.RestoreNone
    }

    // The range whose labels the view has drawn. A card's first points wait for the
    // frame that draws a new range's labels: given in the same frame, their upload
    // (about a fifth of that frame's work) added to the wait of the interface thread.
    // Points of a card already shown are not held back, so that a switch of tab never
    // shows an empty view.
    property real __drawnTop: 1
    property int __drawnSegments: 2
    readonly property bool __rangeDrawn: __cardScale !== undefined && __cardScale.top === __drawnTop
                                         && __cardScale.segments === __drawnSegments
    property int __framesSinceRange: 0
    // Whether the view has shown points of its card.
    property bool __cardShown: false
    on__AmplitudeTopChanged: __framesSinceRange = 0
    on__AmplitudeSegmentsChanged: __framesSinceRange = 0
    readonly property Connections __rangeFrameCounter: Connections {
        target: scatter3D.__drawnTop !== scatter3D.__amplitudeTop
                || scatter3D.__drawnSegments !== scatter3D.__amplitudeSegments ? scatter3D.Window.window : null

        // The first frame told may have been taken over before the range changed.
        function onFrameSwapped() {
            if (++scatter3D.__framesSinceRange < 2) {
                scatter3D.update()
                return
            }
            scatter3D.__drawnTop = scatter3D.__amplitudeTop
            scatter3D.__drawnSegments = scatter3D.__amplitudeSegments
        }
    }

    // The wavefront value in micrometres, symmetric about 0, with the legend's ticks.
    axisY: ValueAxis3D {
        min: -scatter3D.__amplitudeTop
        max: scatter3D.__amplitudeTop
        segmentCount: scatter3D.__amplitudeSegments
        subSegmentCount: 1
        labelFormat: "%.1f"
    }

    // Distance from the pupil's centre in grid cells, out to the pupil's edge: a label
    // every 12 cells (more would overlap along the floor's edge), a ring every 3.
    axisZ: ValueAxis3D {
        min: 0
        max: 60
        segmentCount: 5
        subSegmentCount: 4
        labelFormat: "%i"
        // Turned towards the camera: lying along the floor's edge they cannot be read.
        labelAutoRotation: 90
    }

    Scatter3DSeries {
        id: wavefrontSeriesLOAHOA
        // The light look's points are the lightest meshes; the full look's the module's
        // default point shape for a scatter series, spheres.
        mesh: scatter3D.lightLook ? Abstract3DSeries.MeshMinimal : Abstract3DSeries.MeshSphere

        // The theme's gradient does not reach the series by itself.
        colorStyle: Theme3D.ColorStyleRangeGradient
        baseGradient: scatter3D.surfaceGradient

        WavefrontScatterProxy {
            id: wavefrontPoints
            surface: scatter3D.__setUp && scatter3D.card && (scatter3D.__rangeDrawn || scatter3D.__cardShown)
                     ? scatter3D.card.__shownResults : null
            onSurfaceChanged: if (surface) scatter3D.__cardShown = true
            // Drawn once on its shelf's stage before any card shows it.
            placeholder: scatter3D.parent !== null && scatter3D.parent.objectName === "wavefrontGraphStage"
        }
    }
}
