import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Window
import BrenvikSolo.Cpp.Extensions 1.0
import "../../../global/."
import "../../../store/."
import "displayRules.js" as Rules
import "wavefrontGraphShelf.js" as Shelf

// The wavefront map card of the detailed results screen: one surface point list,
// the one of the shared aberration mode, drawn as a rotatable 3-D polar surface
// with its colour legend, camera sliders and mode tabs. The host creates it in its
// page and in a pop-up, binds every input of both, stores the mode each reports
// with `mode` and hands it back through `aberrationsMode`; the card never writes
// that input. After refilling a list the host calls `forceModelUpdate`.
//
// The 3-D view needs OpenGL: it is shown only while the window renders with it,
// and otherwise the legend stands over an empty pane.
Item {
    id: root

    property bool popUpActive: false
    property int aberrationsMode: 0
    property real axisVM: 0
    property real axisVM_LOA: 0
    property real axisVM_HOA: 0
    // The surfaces (each a WavefrontSurfaceModel) of all aberrations, of the low-order
    // and of the high-order ones.
    property var lOAhOAResults: null
    property var lOAResults: null
    property var hOAResults: null
    required property real examDiameter
    // The host's analysis has not answered yet: the 3-D view may keep the range it
    // showed last until the points come. A card with no points coming shows its own.
    property bool resultsPending: false

    property bool __LOA_HOAVisible: false
    property bool __LOAVisible: false
    property bool __HOAVisible: false
    property bool __horizontallyPlaced: false
    property bool __showToolTip: false
    property int __foregroundHeight: 30
    property int __backgroundHeight: 25
    property int __TabBarwidthSide: 100
    property int __TabBarRadius: 5
    property int __TabBarleftMargin: 10

    // End of the amplitude range of the 3-D view and of the legend for the
    // highlighted tab.
    readonly property real __selectedMaximum: __roundedUpMaximum(
        __LOA_HOAVisible ? axisVM : (__LOAVisible ? axisVM_LOA : axisVM_HOA))
    // The amplitude axis of the 3-D view and the legend's values: even steps out to
    // a range that holds the selected maximum.
    readonly property var __amplitudeScale: Rules.amplitudeScale(__selectedMaximum)
    // The list the 3-D view shows.
    property var __shownResults: null
    // The 3-D view is made, or will not be (no OpenGL).
    readonly property bool viewReady: !graphSlot.active || graphSlot.item !== null

    signal mode(int status)
    signal popUpClicked

    // Attaches the list of the current mode anew after the host has refilled a list;
    // the argument is not used.
    function forceModelUpdate(index) {
        __attach(null)
        __attach(__resultsOfMode())
    }

    // The largest absolute value rounded up to a tenth, so that no point lies above
    // the range, and at least 0.1, so that the range is never empty. The maxima come
    // in single precision: their last digits are not taken for a further tenth.
    function __roundedUpMaximum(largest) {
        if (!(largest > 0))
            return 0.1
        return Math.max(1, Math.ceil(Math.round(largest * 1e5) / 1e4)) / 10
    }

    // Shows no list until the next forceModelUpdate, while the host refills them.
    function detachResults() {
        __attach(null)
    }

    function __resultsOfMode() {
        if (aberrationsMode === ENUMS.LOA)
            return lOAResults
        if (aberrationsMode === ENUMS.HOA)
            return hOAResults
        return lOAhOAResults
    }

    // Each change of the shown list redraws the view 200 ms after the first change of
    // a burst.
    function __attach(list) {
        if (__shownResults === list)
            return
        __shownResults = list
        delayTimer.running = true
    }

    function __applyMode() {
        __attach(__resultsOfMode())
        __LOA_HOAVisible = aberrationsMode === ENUMS.LOAHOA
        __LOAVisible = aberrationsMode === ENUMS.LOA
        __HOAVisible = aberrationsMode === ENUMS.HOA
        __requestRedraw()
    }

    function __requestRedraw() {
        if (graphSlot.item)
            graphSlot.item.update()
    }

    function __selectTab(index) {
        __LOAVisible = index === 1
        __HOAVisible = index === 2
        __LOA_HOAVisible = index === 0
        mode([ENUMS.LOAHOA, ENUMS.LOA, ENUMS.HOA][index])
    }

    onAberrationsModeChanged: __applyMode()
    onAxisVMChanged: __requestRedraw()
    Screen.onPrimaryOrientationChanged: __horizontallyPlaced = Screen.primaryOrientation === Qt.LandscapeOrientation

    // The lists may reach the card after its mode during creation.
    Component.onCompleted: {
        __attach(__resultsOfMode())
        __requestRedraw()
    }

    Timer {
        id: delayTimer
        objectName: "delayTimer"
        interval: 200
        repeat: false
        onTriggered: root.__requestRedraw()
    }

    CardTitle {
        id: header
        objectName: "waveFrontsMaptitleText"
        title: VxLanguage.translatedText.DetailedResults.WavefrontMaps
        toolTipText: VxLanguage.translatedText.DetailedResults.WavefrontTooltip
        showToolTip: root.__showToolTip
        onInfoPressed: root.__showToolTip = Qt.platform.os === "android"
    }

    ModeTabRow {
        id: backgroundTabBar
        objectName: "backgroundTabBar"
        anchors.top: header.bottom
        anchors.topMargin: 7
        width: root.width
        height: root.__backgroundHeight
        labels: ["LOA + HOA", "LOA", "HOA"]
        names: ["loaHoaRect", "loaRect", "hoaRect"]
        tabWidth: root.__TabBarwidthSide
        leftMargin: root.__TabBarleftMargin
        radius: root.__TabBarRadius
        onTabClicked: index => root.__selectTab(index)
    }

    ElevatedPane {
        id: content
        objectName: "content"
        anchors.bottom: root.bottom
        width: root.width
        height: root.height - header.height - backgroundTabBar.height - 7
        radius: 20
        Material.background: Colors.background

        // Holds the 3-D view while the card shows. The view comes from the window's
        // shelf (WavefrontGraphShelf), which keeps it set up between cards.
        Item {
            id: graphSlot
            objectName: "scatter3DView"
            x: 15
            y: 15
            width: content.availableWidth - 60
            height: content.availableHeight - 60

            readonly property bool active: root.GraphicsInfo.api === GraphicsInfo.OpenGL
            // The view shown, once there.
            property Item item: null
            property Item __shelf: null
            // The view's first frame holds the window up for a while under software
            // rendering: it is asked for only once the window has shown a frame since the
            // card was made, so that the page it opens with shows first.
            property bool __windowShownFrame: false

            onActiveChanged: request()
            Component.onCompleted: request()
            // By now the card has left its window; the shelf puts the view back in it.
            Component.onDestruction: if (__shelf) __shelf.give(item)

            function request() {
                if (!active || !__windowShownFrame || item)
                    return
                if (!__shelf)
                    __shelf = Shelf.of(root.Window.window)
                const graph = __shelf ? __shelf.take() : null
                if (graph) {
                    graph.attach(root, graphSlot, zoomSlider.value)
                    item = graph
                }
            }

            Connections {
                target: graphSlot.active && !graphSlot.__windowShownFrame ? root.Window.window : null

                function onFrameSwapped() {
                    graphSlot.__windowShownFrame = true
                    graphSlot.request()
                }
            }

            Connections {
                target: graphSlot.item ? null : graphSlot.__shelf

                function onGraphMade() {
                    graphSlot.request()
                }
            }
        }

        Text {
            id: examDiameterLabel
            objectName: "examDiameterLabel"
            anchors.right: graphSlot.right
            anchors.top: graphSlot.top
            anchors.topMargin: 2
            width: graphSlot.width
            height: 20
            horizontalAlignment: Text.AlignRight
            text: VxLanguage.translatedText.DetailedResults.ExamDiameter + ": " + DisplayUnits.fixed(root.examDiameter, 2) + " mm "
            color: Colors.slateGray
            font.pixelSize: Sizes.b2FontSize
        }

        // Keeps the wheel from zooming the view (the zoom slider does that) and left
        // presses from selecting points; the right button still turns the camera.
        MouseArea {
            objectName: "wheelCatcher"
            anchors.fill: parent
            onWheel: wheel => wheel.accepted = true
        }

        CameraSlider {
            id: horizontalSlider
            objectName: "horizontalSlider"
            anchors.left: colorMapImage.left
            anchors.top: graphSlot.bottom
            width: graphSlot.width
            visible: graphSlot.item !== null
            from: 0
            to: 180
            stepSize: 10
            onValueChanged: if (graphSlot.item) graphSlot.item.scene.activeCamera.xRotation = value
        }

        CameraSlider {
            id: verticalSlider
            objectName: "verticalSlider"
            anchors.left: graphSlot.right
            anchors.top: graphSlot.top
            height: graphSlot.height
            orientation: Qt.Vertical
            visible: graphSlot.item !== null
            from: 0
            to: 90
            stepSize: 10
            onValueChanged: if (graphSlot.item) graphSlot.item.scene.activeCamera.yRotation = value
        }

        CameraSlider {
            id: zoomSlider
            objectName: "zoomSlider"
            anchors.bottom: graphSlot.bottom
            anchors.left: colorMapImage.right
            anchors.leftMargin: 10
            width: 100
            visible: graphSlot.item !== null
            from: 80
            to: 200
            stepSize: 30
            barColor: Colors.lightGray
            lens: true
            onValueChanged: if (graphSlot.item) graphSlot.item.scene.activeCamera.zoomLevel = value
        }

        ColorMapLegend {
            id: colorMapImage
            objectName: "colorMapLegend"
            anchors.left: graphSlot.left
            anchors.bottom: graphSlot.bottom
            width: 30
            height: graphSlot.height
            ticks: root.__amplitudeScale.ticks
        }

        ZoomButton {
            id: buttonPopUp
            objectName: "buttonPopUp"
            anchors.horizontalCenter: verticalSlider.horizontalCenter
            anchors.verticalCenter: horizontalSlider.verticalCenter
            popUpActive: root.popUpActive
            horizontallyPlaced: root.__horizontallyPlaced
            onClicked: root.popUpClicked()
        }
    }

    ModeTabHighlights {
        id: foregroundTabBar
        objectName: "foregroundTabBar"
        anchors.top: header.bottom
        anchors.topMargin: 7
        width: root.width
        height: root.__foregroundHeight
        labels: ["LOA + HOA", "LOA", "HOA"]
        names: ["loaHoaRectForeground", "loaRectForeground", "hoaRectForeground"]
        shown: [root.__LOA_HOAVisible, root.__LOAVisible, root.__HOAVisible]
        tabWidth: root.__TabBarwidthSide
        leftMargin: root.__TabBarleftMargin
        radius: root.__TabBarRadius
    }
}
