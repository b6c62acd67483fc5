import QtQuick
import QtTest
import QtDataVisualization
import BrenvikSolo.Cpp.Extensions 1.0
import BrenvikSolo.Testing 1.0
import "../../../ui/global"
import "../../../ui/store"
import "../../../ui/components/MyDeviceSection/DetailedResults"
import "../chartfixtures.js" as Fixtures
import "../../../ui/components/MyDeviceSection/DetailedResults/wavefrontGraphShelf.js" as Shelf

// The wavefront map card's 3-D view, which needs OpenGL (tst_qml_gl runs it under
// Xvfb with Mesa's software renderer): the colours of the range's ends, the outer
// rings of the pupil, the blocked mouse wheel, the camera sliders, the view going
// from card to card and its look following the window's renderer.
TestCase {
    id: testCase
    name: "WavefrontGraph"
    when: windowShown
    visible: true
    width: 700
    height: 600

    property var answer: ({})
    property var saddle: ({})

    WavefrontSurfaceModel { id: allPoints }
    WavefrontSurfaceModel { id: lowerPoints }
    WavefrontSurfaceModel { id: higherPoints }
    WavefrontSurfaceModel { id: outerRing }
    WavefrontSurfaceModel { id: saddlePoints }
    WavefrontSurfaceModel { id: noPoints }

    Component {
        id: cardComponent
        WaveFrontsMaps {
            width: 640
            height: 560
            examDiameter: Fixtures.typicalPupil
            aberrationsMode: ENUMS.LOAHOA
            lOAhOAResults: allPoints
            lOAResults: lowerPoints
            hOAResults: higherPoints
            axisVM: testCase.answer.axisWM
            axisVM_LOA: testCase.answer.axisWM_LOA
            axisVM_HOA: testCase.answer.axisWM_HOA
        }
    }

    Component {
        id: defaultSeries
        Scatter3DSeries {}
    }

    readonly property bool openGL: testCase.GraphicsInfo.api === GraphicsInfo.OpenGL

    function initTestCase() {
        if (!openGL)
            return
        VxLanguage.updateLanguage("EN")
        answer = AnalysisFixture.detailedResults(Fixtures.typicalEye, Fixtures.typicalPupil)
        allPoints.setSurface(answer.surface)
        lowerPoints.setSurface(answer.LOA_surface)
        higherPoints.setSurface(answer.HOA_surface)
        outerRing.setSurface(AnalysisFixture.ring(answer.surface, 60))
        verify(outerRing.count > 100)
        saddle = AnalysisFixture.detailedResults(Fixtures.mixedAstigmatism, Fixtures.typicalPupil)
        saddlePoints.setSurface(saddle.surface)
    }

    function init() {
        if (!openGL)
            skip("needs OpenGL (run by tst_qml_gl)")
    }

    function cleanup() {
        ViewportStore.screenType = Sizes.ScreenSize.Large
        const shelf = Shelf.of(testCase.Window.window)
        shelf.rendererName = Qt.binding(() => shelf.__renderer.name)
    }

    function createCard(props) {
        const card = createTemporaryObject(cardComponent, testCase, props || {})
        verify(card)
        const view = findChild(card, "scatter3DView")
        tryVerify(() => view.item !== null, 10000)
        waitForRendering(card, 10000)
        return card
    }

    function camera(card) {
        return findChild(card, "scatter3DView").item.scene.activeCamera
    }

    // Counts the pixels of the view (right of the legend, below the exam diameter,
    // above the zoom slider) whose colour the test names.
    function countPixels(card, kinds) {
        const view = findChild(card, "scatter3DView")
        const legend = findChild(card, "colorMapLegend")
        const slider = findChild(card, "zoomSlider")
        const label = findChild(card, "examDiameterLabel")
        const image = grabImage(testCase)
        const origin = view.mapToItem(testCase, 0, 0)
        const counts = {}
        for (const kind in kinds)
            counts[kind] = 0
        for (let y = origin.y + label.y + label.height - view.y; y < origin.y + slider.y - view.y; y += 2) {
            for (let x = origin.x + legend.width; x < origin.x + view.width; x += 2) {
                const c = image.pixel(x, y)
                for (const kind in kinds) {
                    if (kinds[kind](255 * c.r, 255 * c.g, 255 * c.b))
                        ++counts[kind]
                }
            }
        }
        return counts
    }

    // Near the gradient's ends, allowing for the lighting of the points.
    function yellow(r, g, b) {
        return r > 150 && g > 150 && b < 90 && Math.abs(r - g) < 50
    }

    // Dark blue with red about as strong as green; the 0.25 stop, #3678fe, has far
    // more green than red.
    function blueViolet(r, g, b) {
        return b > 110 && b > r + 80 && g < 100 && g - r < 30
    }

    function pointColoured(r, g, b) {
        return Math.max(r, g, b) - Math.min(r, g, b) > 60
    }

    function test_rangeEndsColoured() {
        const card = createCard({ lOAhOAResults: saddlePoints, axisVM: saddle.axisWM })
        wait(500)
        const counts = countPixels(card, { "yellow": yellow, "blueViolet": blueViolet })
        verify(counts.yellow > 20, "yellow pixels: " + counts.yellow)
        verify(counts.blueViolet > 20, "blue-violet pixels: " + counts.blueViolet)
    }

    // The pupil's outer rings are drawn: a list of only the points at radius 60.
    function test_outerRingDrawn() {
        const card = createCard({ lOAhOAResults: outerRing })
        wait(500)
        const counts = countPixels(card, { "point": pointColoured })
        verify(counts.point > 50, "coloured pixels: " + counts.point)
    }

    // A card that goes leaves its view set up on the window's shelf, holding no
    // points; the next card shows that same view, with its own points and the camera
    // of a new view.
    function test_aViewGoesFromCardToCard() {
        const first = createCard({ lOAhOAResults: outerRing })
        const view = findChild(first, "scatter3DView").item
        const cam = view.scene.activeCamera
        const preset = [cam.xRotation, cam.yRotation]
        const horizontal = findChild(first, "horizontalSlider")
        mouseClick(horizontal, horizontal.width - 2, horizontal.height / 2)
        const zoom = findChild(first, "zoomSlider")
        mouseClick(zoom, zoom.width - 2, zoom.height / 2)
        verify(cam.xRotation !== preset[0] && cam.zoomLevel !== 80)

        first.destroy()
        tryVerify(() => view.card === null, 2000)
        tryVerify(() => view.parent.objectName === "wavefrontGraphShelf", 5000)
        compare(view.seriesList[0].dataProxy.itemCount, 0)

        const second = createCard({ lOAhOAResults: saddlePoints, axisVM: saddle.axisWM })
        compare(findChild(second, "scatter3DView").item, view)
        compare([cam.xRotation, cam.yRotation, cam.zoomLevel], preset.concat([80]))
        tryCompare(view.seriesList[0].dataProxy, "itemCount", saddlePoints.count)
        wait(500)
        const counts = countPixels(second, { "yellow": yellow, "blueViolet": blueViolet })
        verify(counts.yellow > 20, "yellow pixels: " + counts.yellow)
        verify(counts.blueViolet > 20, "blue-violet pixels: " + counts.blueViolet)
    }

    // The amplitude axis keeps the last points' range while the view waits and while a
    // new card's points are on their way, and follows the card once they come: a change of
    // range has the labels drawn again while the interface thread waits, so the card's
    // first points wait for the frame that does it.
    function test_amplitudeAxisKeptUntilACardsPointsCome() {
        const first = createCard({ lOAhOAResults: saddlePoints, axisVM: saddle.axisWM })
        const view = findChild(first, "scatter3DView").item
        const axisOf = card => [-card.__amplitudeScale.top, card.__amplitudeScale.top,
                                card.__amplitudeScale.segments]
        const shown = () => [view.axisY.min, view.axisY.max, view.axisY.segmentCount]
        const saddleAxis = axisOf(first)
        compare(shown(), saddleAxis)
        first.destroy()
        tryVerify(() => view.parent.objectName === "wavefrontGraphShelf", 5000)
        compare(shown(), saddleAxis)

        const second = createCard({ lOAhOAResults: noPoints, axisVM: 0, resultsPending: true })
        compare(findChild(second, "scatter3DView").item, view)
        verify(axisOf(second)[1] !== saddleAxis[1])
        compare(shown(), saddleAxis)
        second.lOAhOAResults = allPoints
        second.axisVM = answer.axisWM
        second.forceModelUpdate(0)
        // The new range comes at once; the points only once a frame has drawn its labels.
        compare(shown(), axisOf(second))
        compare(view.seriesList[0].dataProxy.itemCount, 0)
        tryCompare(view.seriesList[0].dataProxy, "itemCount", allPoints.count)
        compare(shown(), axisOf(second))

        // A card already showing points shows those of another tab, with another range,
        // at once: the view never goes empty meanwhile.
        const before = shown()
        second.aberrationsMode = ENUMS.HOA
        verify(shown()[1] !== before[1], "the same range on both tabs: " + before)
        compare(shown(), axisOf(second))
        compare(view.seriesList[0].dataProxy.itemCount, higherPoints.count)
    }

    // Two cards asking while no view waits each get a view of their own, made for
    // them, showing their own points.
    function test_twoCardsAskingAtOnceEachGetTheirOwnView() {
        const shelf = Shelf.of(testCase.Window.window)
        for (const waiting of Array.from(shelf.children))
            waiting.destroy()
        tryVerify(() => shelf.children.length === 0)
        const cards = [createTemporaryObject(cardComponent, testCase),
                       createTemporaryObject(cardComponent, testCase, { lOAhOAResults: saddlePoints })]
        const slots = cards.map(card => findChild(card, "scatter3DView"))
        tryVerify(() => slots[0].item !== null && slots[1].item !== null, 10000)
        verify(slots[0].item !== slots[1].item)
        for (let i = 0; i < 2; ++i) {
            compare(slots[i].item.card, cards[i], "card " + i)
            tryCompare(slots[i].item.seriesList[0].dataProxy, "itemCount", cards[i].lOAhOAResults.count)
        }
    }

    // A window's first view is drawn once on the shelf's stage before it is shown, also
    // when a card asked for it while it was being made: its first frame at a card's size
    // left a shadow map of nine times the card's area with the renderer for good.
    function test_aWindowsFirstViewIsFirstDrawnOnTheStage() {
        const window = createTemporaryObject(windowComponent, testCase)
        const card = cardComponent.createObject(window.contentItem)
        const slot = findChild(card, "scatter3DView")
        let firstSize = null
        const watch = () => {
            const stage = Array.from(window.contentItem.children).find(i => i.objectName === "wavefrontGraphStage")
            const view = slot.item || (stage && stage.children.length > 0 ? stage.children[0] : null)
            if (view && !firstSize)
                firstSize = Qt.size(view.width, view.height)
        }
        window.frameSwapped.connect(watch)
        tryVerify(() => slot.item !== null, 10000)
        window.frameSwapped.disconnect(watch)
        compare(firstSize, Qt.size(100, 100), "the size at the first frame that had the view")
        compare(slot.item.width, slot.width)
        card.destroy()
    }

    // A view given back waits only after it has been drawn once more at the stage's size:
    // waiting at its card's size, its renderer kept the card's buffers (about 30 MB under
    // software rendering) until a card showed it again.
    function test_aViewGivenBackIsDrawnSmallBeforeItWaits() {
        const card = createCard()
        const view = findChild(card, "scatter3DView").item
        verify(view.width > 100 && view.height > 100, view.width + "x" + view.height)
        const window = testCase.Window.window
        let drawnSmall = false
        const watch = () => {
            if (view.parent && view.parent.objectName === "wavefrontGraphStage"
                    && view.width === 100 && view.height === 100)
                drawnSmall = true
        }
        window.frameSwapped.connect(watch)
        card.destroy()
        tryVerify(() => view.parent && view.parent.objectName === "wavefrontGraphShelf", 5000)
        window.frameSwapped.disconnect(watch)
        verify(drawnSmall, "a frame drew the view on the stage at its size")
        compare(Qt.size(view.width, view.height), Qt.size(100, 100))

        const next = createCard({ lOAhOAResults: saddlePoints })
        compare(findChild(next, "scatter3DView").item, view)
        compare(view.width, findChild(next, "scatter3DView").width)
    }

    Component {
        id: windowComponent
        Window {
            width: 700
            height: 600
            visible: true
        }
    }

    function test_wheelDoesNotZoom() {
        const card = createCard()
        const view = findChild(card, "scatter3DView")
        const before = camera(card).zoomLevel
        compare(before, 80)
        mouseWheel(view, view.width / 2, view.height / 2, 0, 240)
        mouseWheel(view, view.width / 2, view.height / 2, 0, -480)
        const slider = findChild(card, "horizontalSlider")
        mouseWheel(slider, slider.width / 2, slider.height / 2, 0, 240)
        wait(100)
        compare(camera(card).zoomLevel, before)
    }

    function test_slidersWriteOnlyTheirCameraProperty() {
        const card = createCard()
        const cam = camera(card)
        const preset = [cam.xRotation, cam.yRotation]
        const horizontal = findChild(card, "horizontalSlider")
        mouseClick(horizontal, horizontal.width - 2, horizontal.height / 2)
        compare(cam.xRotation, 180)
        compare(cam.yRotation, preset[1])
        compare(cam.zoomLevel, 80)
        mouseClick(horizontal, 2, horizontal.height / 2)
        compare(cam.xRotation, 0)

        const vertical = findChild(card, "verticalSlider")
        mouseClick(vertical, vertical.width / 2, 2)
        compare(cam.yRotation, 90)
        compare(cam.xRotation, 0)
        mouseClick(vertical, vertical.width / 2, vertical.height - 2)
        compare(cam.yRotation, 0)
        compare(cam.zoomLevel, 80)
    }

    function test_zoomSteps() {
        const card = createCard()
        const cam = camera(card)
        const zoom = findChild(card, "zoomSlider")
        const rotation = [cam.xRotation, cam.yRotation]
        const handle = zoom.handle.width
        const seen = []
        for (let x = 0; x <= zoom.width; x += 4) {
            mousePress(zoom, x, zoom.height / 2)
            mouseRelease(zoom, x, zoom.height / 2)
            const position = Math.min(1, Math.max(0, (x - zoom.leftPadding - handle / 2)
                                                      / (zoom.availableWidth - handle)))
            const nearest = 80 + Math.round(position * 4) * 30
            if (Math.abs(position * 4 - Math.round(position * 4)) > 0.1)
                compare(cam.zoomLevel, nearest, "at " + x)
            if (seen.indexOf(cam.zoomLevel) < 0)
                seen.push(cam.zoomLevel)
        }
        compare(seen.sort((a, b) => a - b), [80, 110, 140, 170, 200])
        compare([cam.xRotation, cam.yRotation], rotation)
    }

    // The window's own renderer is read from its OpenGL context: under Xvfb, Mesa's
    // software renderer, which gets the light look.
    function test_theWindowsRendererIsRead() {
        const shelf = Shelf.of(testCase.Window.window)
        tryVerify(() => shelf.rendererName !== "", 5000)
        verify(/llvmpipe|softpipe|swrast/i.test(shelf.rendererName), shelf.rendererName)
        verify(shelf.softwareRenderer)
        const view = findChild(createCard(), "scatter3DView").item
        verify(view.lightLook)
    }

    function test_lookFollowsTheRenderer_data() {
        return [
            { tag: "Mesa's llvmpipe", renderer: "llvmpipe (LLVM 15.0.6, 256 bits)", light: true },
            { tag: "Mesa's softpipe", renderer: "softpipe", light: true },
            { tag: "Mesa's older software rasterizer", renderer: "Software Rasterizer", light: true },
            { tag: "Windows' software renderer", renderer: "GDI Generic", light: true },
            { tag: "not known yet", renderer: "", light: true },
            { tag: "an Intel graphics processor", renderer: "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", light: false },
            { tag: "an AMD one, whose driver names LLVM too",
              renderer: "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)", light: false },
            { tag: "an NVIDIA one", renderer: "NVIDIA GeForce RTX 3060/PCIe/SSE2", light: false }
        ]
    }

    // With a graphics processor the view draws soft shadows and the module's own point
    // shape; under a software renderer neither. The view kept on the shelf between
    // openings follows the renderer too.
    function test_lookFollowsTheRenderer(data) {
        const shelf = Shelf.of(testCase.Window.window)
        shelf.rendererName = data.renderer
        const card = createCard()
        const view = findChild(card, "scatter3DView").item
        const fullPoints = createTemporaryObject(defaultSeries, testCase).mesh
        const expect = light => {
            compare(view.shadowQuality, light ? AbstractGraph3D.ShadowQualityNone
                                              : AbstractGraph3D.ShadowQualitySoftMedium, "shadows")
            compare(view.seriesList[0].mesh, light ? Abstract3DSeries.MeshMinimal : fullPoints, "point shape")
        }
        expect(data.light)
        card.destroy()
        tryVerify(() => view.card === null, 2000)
        shelf.rendererName = data.light ? "NVIDIA GeForce RTX 3060/PCIe/SSE2" : "llvmpipe (LLVM 15.0.6, 256 bits)"
        expect(!data.light)
        const next = createCard()
        compare(findChild(next, "scatter3DView").item, view)
        expect(!data.light)
    }
}
