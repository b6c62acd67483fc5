import QtQuick
import QtTest
import BrenvikSolo.Cpp.Extensions 1.0
import BrenvikSolo.Testing 1.0
import "../../ui/global"
import "../../ui/store"
import "../../ui/components/MyDeviceSection/DetailedResults"
import "chartfixtures.js" as Fixtures

// The wavefront map card without OpenGL (the 3-D view itself is tested in gl/): the
// list, tab and range each mode selects, the redraw after new data, the tabs, the
// legend's range and the zoom buttons of both chart cards.
TestCase {
    id: testCase
    name: "WavefrontMapCard"
    when: windowShown
    visible: true
    width: 700
    height: 600

    property var answer: ({})

    WavefrontSurfaceModel { id: allPoints }
    WavefrontSurfaceModel { id: lowerPoints }
    WavefrontSurfaceModel { id: higherPoints }

    Component {
        id: cardComponent
        WaveFrontsMaps {
            width: 600
            height: 490
            examDiameter: 5
            lOAhOAResults: allPoints
            lOAResults: lowerPoints
            hOAResults: higherPoints
        }
    }

    Component {
        id: zernikeComponent
        ZernikeCoefficient {
            width: 600
            height: 350
            zernikeCoefficients: Fixtures.typicalEye
        }
    }

    SignalSpy { id: modeSpy; signalName: "mode" }
    SignalSpy { id: redrawSpy; signalName: "triggered" }
    SignalSpy { id: popUpSpy; signalName: "popUpClicked" }
    SignalSpy { id: runningSpy; signalName: "runningChanged" }

    function initTestCase() {
        VxLanguage.updateLanguage("EN")
        answer = AnalysisFixture.detailedResults(Fixtures.typicalEye, Fixtures.typicalPupil)
        verify(answer.surface.length > 5000)
        allPoints.setSurface(answer.surface)
        lowerPoints.setSurface(answer.LOA_surface)
        higherPoints.setSurface(answer.HOA_surface)
    }

    function init() {
        ViewportStore.screenType = Sizes.ScreenSize.Large
    }

    function cleanup() {
        ViewportStore.screenType = Sizes.ScreenSize.Large
        modeSpy.clear()
        redrawSpy.clear()
        popUpSpy.clear()
        runningSpy.target = null
        runningSpy.clear()
    }

    function createCard(props) {
        const card = createTemporaryObject(cardComponent, testCase, Object.assign({
            aberrationsMode: ENUMS.LOAHOA,
            axisVM: answer.axisWM,
            axisVM_LOA: answer.axisWM_LOA,
            axisVM_HOA: answer.axisWM_HOA
        }, props || {}))
        verify(card)
        modeSpy.target = card
        redrawSpy.target = findChild(card, "delayTimer")
        return card
    }

    function legendTexts(card) {
        const legend = findChild(card, "colorMapLegend")
        const ticks = card.__amplitudeScale.ticks
        return [findChild(legend, "legendTick0").text, findChild(legend, "legendTick" + (ticks.length - 1)).text]
    }

    function flags(card) {
        return [card.__LOA_HOAVisible, card.__LOAVisible, card.__HOAVisible]
    }

    function test_modeSelectsListTabAndRange_data() {
        return [
            { tag: "LOA + HOA", mode: ENUMS.LOAHOA, list: "all", flags: [true, false, false], axis: "axisWM" },
            { tag: "LOA", mode: ENUMS.LOA, list: "lower", flags: [false, true, false], axis: "axisWM_LOA" },
            { tag: "HOA", mode: ENUMS.HOA, list: "higher", flags: [false, false, true], axis: "axisWM_HOA" }
        ]
    }

    function test_modeSelectsListTabAndRange(data) {
        const lists = { "all": allPoints, "lower": lowerPoints, "higher": higherPoints }
        // Created in the mode, and switched to it from another.
        for (const start of [data.mode, data.mode === ENUMS.HOA ? ENUMS.LOA : ENUMS.HOA]) {
            const card = createCard({ aberrationsMode: start })
            card.aberrationsMode = data.mode
            verify(card.__shownResults === lists[data.list], "list of " + data.tag)
            compare(flags(card), data.flags)
            const m = Math.max(1, Math.ceil(answer[data.axis] * 10 - 1e-4)) / 10
            compare(card.__selectedMaximum, m)
            const top = card.__amplitudeScale.top
            verify(top >= m)
            compare(legendTexts(card), [top.toFixed(1), (-top).toFixed(1)])
            // No point of the surface lies outside the range the view draws.
            const points = lists[data.list]
            for (let i = 0; i < points.count; ++i) {
                const magnitude = points.get(i).magnitude
                verify(magnitude >= -m && magnitude <= m, "point " + i + " at " + magnitude + " outside " + m)
            }
            verify(!modeSpy.count, "the card reports no mode of its own")
        }
    }

    function test_unchangedModeRunsNothing() {
        const card = createCard({ aberrationsMode: ENUMS.LOA })
        redrawSpy.wait()
        const timer = findChild(card, "delayTimer")
        card.__LOAVisible = false // left by a click elsewhere; a handler would set it again
        card.aberrationsMode = ENUMS.LOA
        verify(!timer.running)
        verify(!card.__LOAVisible)
        verify(card.__shownResults === lowerPoints)
    }

    function test_selectedMaximum_data() {
        return [
            { tag: "1.26", largest: 1.26, m: 1.3, legend: ["1.5", "-1.5"] },
            { tag: "1.23 keeps its peaks", largest: 1.23, m: 1.3, legend: ["1.5", "-1.5"] },
            { tag: "1.2", largest: 1.2, m: 1.2, legend: ["1.5", "-1.5"] },
            { tag: "1.2 in single precision", largest: 1.2000000476837158, m: 1.2, legend: ["1.5", "-1.5"] },
            { tag: "0.6", largest: 0.6, m: 0.6, legend: ["0.6", "-0.6"] },
            { tag: "0.04 is not an empty range", largest: 0.04, m: 0.1, legend: ["0.1", "-0.1"] },
            { tag: "before the first answer", largest: 0, m: 0.1, legend: ["0.1", "-0.1"] }
        ]
    }

    function test_selectedMaximum(data) {
        const card = createCard({ axisVM: data.largest, axisVM_LOA: 9, axisVM_HOA: 9 })
        compare(card.__selectedMaximum, data.m)
        compare(legendTexts(card), data.legend)
    }

    // The host refills its three lists and re-attaches after each: one redraw, 200 ms
    // after the first call, for the burst.
    function test_refillBurstRedrawsOnce() {
        const card = createCard()
        redrawSpy.wait()
        redrawSpy.clear()
        const timer = findChild(card, "delayTimer")
        compare(timer.interval, 200)
        card.forceModelUpdate(0)
        verify(timer.running)
        // The later calls leave the running delay alone: a restart would stop and start it.
        runningSpy.target = timer
        card.forceModelUpdate(1)
        card.forceModelUpdate(2)
        compare(runningSpy.count, 0)
        verify(card.__shownResults === allPoints)
        redrawSpy.wait()
        // Time for a second redraw, if one came.
        wait(300)
        compare(redrawSpy.count, 1)
    }

    function test_tabs() {
        const card = createCard()
        const hoa = findChild(card, "hoaRect")
        mouseClick(hoa)
        compare(flags(card), [false, false, true])
        compare(modeSpy.count, 1)
        compare(modeSpy.signalArguments[0][0], ENUMS.HOA)
        // The host has not handed the mode back: the list stays, the pane has moved.
        verify(card.__shownResults === allPoints)
        verify(findChild(card, "hoaRectForeground").visible)
        verify(!findChild(card, "loaHoaRectForeground").visible)
        // The active tab's pane takes the click.
        mouseClick(hoa)
        compare(modeSpy.count, 1)
        mouseClick(findChild(card, "loaHoaRect"))
        compare(modeSpy.signalArguments[1][0], ENUMS.LOAHOA)
        compare(flags(card), [true, false, false])
    }

    // The panes' shadows are pictures: the card's pane and its highlighted tab each
    // find theirs, in their own corner radius.
    function test_paneShadowsAreThere() {
        const card = createCard()
        const shadows = []
        const collect = item => {
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i]
                if (child.objectName === "paneShadow")
                    shadows.push(child)
                collect(child)
            }
        }
        collect(card)
        const sources = shadows.map(shadow => String(shadow.source).split("/").pop())
        verify(sources.indexOf("PaneShadow.png") >= 0, sources)
        verify(sources.indexOf("PaneShadowSmall.png") >= 0, sources)
        for (const shadow of shadows)
            tryCompare(shadow, "status", BorderImage.Ready)
    }

    function test_examDiameter_data() {
        return [
            { tag: "3.456", diameter: 3.456, text: "Exam diameter: 3.46 mm " },
            { tag: "5", diameter: 5, text: "Exam diameter: 5.00 mm " }
        ]
    }

    function test_examDiameter(data) {
        const card = createCard({ examDiameter: data.diameter })
        compare(findChild(card, "examDiameterLabel").text, data.text)
    }

    // Without OpenGL the 3-D view is never created: the legend stands over an empty pane.
    function test_noViewWithoutOpenGL() {
        const card = createCard()
        waitForRendering(card)
        verify(card.GraphicsInfo.api !== GraphicsInfo.OpenGL)
        const view = findChild(card, "scatter3DView")
        verify(!view.active)
        compare(view.item, null)
        verify(findChild(card, "colorMapLegend").visible)
        for (const name of ["horizontalSlider", "verticalSlider", "zoomSlider"])
            verify(!findChild(card, name).visible, name)
        card.forceModelUpdate(0)
        card.aberrationsMode = ENUMS.HOA
        redrawSpy.wait()
    }

    function test_zoomButton_data() {
        const S = Sizes.ScreenSize
        const rows = []
        for (const card of ["wavefront", "zernike"]) {
            rows.push({ tag: card + " pop-up large", card: card, popUp: true, screen: S.Large, landscape: false, shown: false },
                      { tag: card + " small", card: card, popUp: false, screen: S.Small, landscape: false, shown: false },
                      { tag: card + " large", card: card, popUp: false, screen: S.Large, landscape: false, shown: true },
                      { tag: card + " large landscape", card: card, popUp: false, screen: S.Large, landscape: true, shown: true },
                      { tag: card + " medium", card: card, popUp: false, screen: S.Medium, landscape: false, shown: true },
                      { tag: card + " medium landscape", card: card, popUp: false, screen: S.Medium, landscape: true, shown: false })
        }
        return rows
    }

    function test_zoomButton(data) {
        ViewportStore.screenType = data.screen
        const card = data.card === "wavefront"
            ? createCard({ popUpActive: data.popUp })
            : createTemporaryObject(zernikeComponent, testCase, { popUpActive: data.popUp, aberrationsMode: 1 })
        card.__horizontallyPlaced = data.landscape
        const button = findChild(card, "buttonPopUp")
        compare(button.visible, data.shown)
        if (!data.shown)
            return
        popUpSpy.target = card
        mouseClick(button)
        compare(popUpSpy.count, 1)
    }
}
