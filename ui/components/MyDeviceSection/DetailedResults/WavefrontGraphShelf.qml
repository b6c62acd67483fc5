import QtQuick
import BrenvikSolo.Cpp.Extensions 1.0

// Keeps the 3-D views of the wavefront map of one window between the cards that show
// them. Setting a view up (its GL context, its shaders, its first draw) holds the
// window up longer than making the whole page that shows it, while moving a view
// from one card to the next costs nothing: a card takes a waiting view, and gives it
// back when it goes. The views are made here, not by the cards, so that they outlive
// the card that asked for them. Found and made per window by wavefrontGraphShelf.js.
Item {
    id: shelf
    objectName: "wavefrontGraphShelf"
    visible: false

    // Views kept waiting: the page's card and the card of its zoom pop-up.
    readonly property int kept: 2
    // The renderer the window draws with, and whether it is a software one (no graphics
    // processor): the views then draw a lighter look (WavefrontGraph). Empty until the
    // window's next frame; set by hand only by tests.
    property string rendererName: __renderer.name
    readonly property bool softwareRenderer: rendererName === ""
                                             || /llvmpipe|softpipe|swrast|software|gdi generic/i.test(rendererName)
    readonly property GraphicsRenderer __renderer: GraphicsRenderer {
        window: shelf.Window.window
    }
    // A view being made, between frames.
    property var __incubator: null
    // Whether a view of this shelf has been drawn yet (see `stage`).
    property bool __drawnOnce: false
    // Frames shown while a view stands on the stage.
    property int __stagedFrames: 0

    // A view has been made and waits to be taken.
    signal graphMade

    // A waiting view, now the caller's to place, or null; then one is being made and
    // graphMade follows.
    function take() {
        const waiting = __waiting().filter(view => view.parent !== stage)
        if (waiting.length > 0)
            return waiting[waiting.length - 1]
        if (stage.children.length === 0)
            __make()
        return null
    }

    // Makes a view to wait here, if none waits, before any card asks: the window
    // holds up for its set-up while nothing else is going on.
    function prepare() {
        if (children.length === 0)
            __make()
    }

    // The views that wait here whole, the one drawn on the stage among them: one being
    // made, between frames, stands here already.
    function __waiting() {
        return Array.from(children).concat(Array.from(stage.children)).filter(view => view.made)
    }

    // Takes back a view its card no longer shows; beyond what is kept, it goes. The view
    // waits only after it has been drawn once more on the stage, at the stage's size: its
    // renderer keeps the buffers of the size it last drew at, and at a card's size they
    // held about 30 MB under software rendering while nothing showed the view.
    function give(graph) {
        if (!graph)
            return
        if (__waiting().length >= kept) {
            graph.destroy()
            return
        }
        graph.detach(shelf)
        __stage(graph)
    }

    function __stage(view) {
        __stagedFrames = 0
        view.parent = stage
        view.anchors.fill = stage
    }

    function __make() {
        if (__incubator)
            return
        __incubator = graphComponent.incubateObject(shelf, { "shelf": shelf }, Qt.Asynchronous)
        if (__incubator.status === Component.Ready)
            Qt.callLater(__made)
        else
            __incubator.onStatusChanged = status => {
                if (status !== Component.Loading)
                    shelf.__made()
            }
    }

    function __made() {
        const ready = __incubator.status === Component.Ready
        if (!ready)
            console.warn("the 3-D view could not be made:", __incubator.status)
        const view = ready ? __incubator.object : null
        __incubator = null
        if (!view)
            return
        if (!__drawnOnce) {
            __drawnOnce = true
            __stage(view)
            return
        }
        graphMade()
    }

    // The first view's first draw (its renderer set up, its shaders compiled, its labels
    // drawn) holds the window up for most of a second under software rendering. The view
    // is drawn once here, just outside the window, while nothing else goes on (the shelf
    // prepares its view while the login shows); a card that asks meanwhile gets it once
    // drawn here. Set up at a card's size instead, its renderer would keep a shadow map
    // nine times the card's area (7.6 MB) for as long as the view lives: it makes one at
    // its first size before it learns that the light look draws no shadows, and the
    // driver keeps a deleted texture that a framebuffer still holds. A view given back is
    // drawn here too before it waits (see give()).
    Item {
        id: stage
        objectName: "wavefrontGraphStage"
        parent: shelf.parent
        x: parent ? parent.width : 0
        width: 100
        height: 100
    }

    Connections {
        target: stage.children.length > 0 ? shelf.Window.window : null

        // Two frames: the view is drawn in the first, and its points are wanted after it.
        function onFrameSwapped() {
            // Frames swapped on the render thread are told here later: one may come
            // after the view has left the stage.
            if (stage.children.length === 0)
                return
            if (++shelf.__stagedFrames < 2) {
                for (const view of Array.from(stage.children))
                    view.update()
                return
            }
            for (const view of Array.from(stage.children)) {
                view.anchors.fill = undefined
                view.parent = shelf
            }
            shelf.graphMade()
        }
    }

    Component {
        id: graphComponent
        WavefrontGraph {}
    }
}
