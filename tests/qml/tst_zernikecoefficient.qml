import QtQuick
import QtTest
import BrenvikSolo.Cpp.Extensions 1.0
import BrenvikSolo.Testing 1.0
import "../../ui/global"
import "../../ui/store"
import "../../ui/components/MyDeviceSection/DetailedResults"
import "chartfixtures.js" as Fixtures

// The Zernike coefficient card: RMS and value range of the shown coefficients, the
// high-order sets and bands, the chart update timer, the tabs and the value tool tip.
TestCase {
    id: testCase
    name: "ZernikeCoefficientCard"
    when: windowShown
    visible: true
    width: 800
    height: 600

    Component {
        id: cardComponent
        ZernikeCoefficient {
            width: 600
            height: 350
            popUpActive: false
        }
    }

    SignalSpy { id: modeSpy; signalName: "mode" }
    SignalSpy { id: timerSpy; signalName: "triggered" }

    function initTestCase() {
        VxLanguage.updateLanguage("EN")
    }

    function init() {
        // The pointer rests outside the cards.
        mouseMove(testCase, testCase.width - 1, testCase.height - 1)
    }

    function cleanup() {
        modeSpy.clear()
        timerSpy.clear()
    }

    function createCard(coefficients, mode, size) {
        const card = createTemporaryObject(cardComponent, testCase, Object.assign({
            zernikeCoefficients: coefficients,
            aberrationsMode: mode === undefined ? ENUMS.LOAHOA : mode
        }, size || {}))
        verify(card)
        modeSpy.target = card
        timerSpy.target = findChild(card, "updateTimer")
        timerSpy.wait()
        timerSpy.clear()
        return card
    }

    function lower(z3, z4, z5) {
        return [0, 0, 0, z3, z4, z5]
    }

    // The chart library owns the series and sets: they are reached through the charts.
    function plainSeries(card) {
        return findChild(card, "chartView").series(0)
    }

    function plainSet(card) {
        return plainSeries(card).at(0)
    }

    function stackedSets(card) {
        const series = findChild(card, "chartViewHOA").series(0)
        return [series.at(0), series.at(1)]
    }

    function axis(card) {
        const valueAxis = findChild(card, "chartView").axisY(plainSeries(card))
        return [valueAxis.min, valueAxis.max]
    }

    function fuzzy(actual, expected, what) {
        compare(actual.length, expected.length, what)
        for (let i = 0; i < expected.length; ++i)
            fuzzyCompare(actual[i], expected[i], 1e-9, what + " " + i)
    }

    function test_rmsAndRange_data() {
        return [
            { tag: "0.5 -0.2 0.1", list: lower(0.5, -0.2, 0.1), rms: "RMS: 0.55 µm", range: [-0.3, 0.6] },
            { tag: "0.3 0.4 0 is not divided by 3", list: lower(0.3, 0.4, 0), rms: "RMS: 0.50 µm", range: [0, 0.5] },
            { tag: "one-signed values reach zero", list: lower(0.1, 0.2, 0.3), rms: "RMS: 0.37 µm", range: [0, 0.4] },
            { tag: "one-signed negative values", list: lower(-0.03, -0.05, -0.01), rms: "RMS: 0.06 µm",
              range: [-0.1, 0] },
            { tag: "all zeros", list: lower(0, 0, 0), rms: "RMS: 0.00 µm", range: [-0.1, 0.1] },
            { tag: "three entries only", list: [0, 0, 0], rms: "RMS: - µm", range: [-0.1, 0.1] },
            { tag: "z4 only", list: [0, 0, 0, 0.3, 0.4], rms: "RMS: 0.50 µm", range: [0, 0.5] },
            { tag: "entries past z14 are not read", list: lower(0.5, -0.2, 0.1).concat([0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 7]),
              rms: "RMS: 0.55 µm", range: [-0.3, 0.6] }
        ]
    }

    function test_rmsAndRange(data) {
        const card = createCard(data.list)
        compare(findChild(card, "rmseLabel").text, data.rms)
        fuzzy([card.__minValue, card.__maxValue], data.range, "card range")
        fuzzy(axis(card), data.range, "value axis")
        // The value axis holds every bar, and zero.
        const bars = plainSet(card)
        for (let i = 0; i < bars.count; ++i)
            verify(bars.at(i) >= card.__minValue && bars.at(i) <= card.__maxValue)
        verify(card.__minValue <= 0 && card.__maxValue >= 0)
    }

    function test_emptyListChangesNothing() {
        const card = createCard(lower(0.5, -0.2, 0.1))
        card.zernikeCoefficients = []
        verify(!findChild(card, "updateTimer").running)
        compare(findChild(card, "rmseLabel").text, "RMS: 0.55 µm")
        compare(plainSet(card).count, 3)
    }

    function test_highOrderSets() {
        const card = createCard(Fixtures.typicalEye, ENUMS.HOA)
        const z = Fixtures.typicalEye
        fuzzy(stackedSets(card)[0].values, [z[6], z[7], z[8], z[9], 0, 0, 0, 0, 0], "3rd order")
        fuzzy(stackedSets(card)[1].values, [0, 0, 0, 0, z[10], z[11], z[12], z[13], z[14]], "4th order")
        fuzzy(plainSet(card).values, z.slice(6, 15), "plain set")
        verify(findChild(card, "chartViewHOA").visible)
        verify(!findChild(card, "chartView").visible)
        verify(findChild(card, "chartBackgroundsContainer").visible)
        compare([card.__LOAVisible, card.__HOAVisible], [false, true])
        const rms = Math.sqrt(z.slice(6, 15).reduce((sum, v) => sum + v * v, 0))
        compare(findChild(card, "rmseLabel").text, "RMS: " + rms.toFixed(2) + " µm")

        // Back to the LOA view: the stacked sets keep their values, the bands hide.
        card.aberrationsMode = ENUMS.LOA
        fuzzy(stackedSets(card)[0].values, [z[6], z[7], z[8], z[9], 0, 0, 0, 0, 0], "3rd order kept")
        fuzzy(plainSet(card).values, z.slice(3, 6), "plain set")
        verify(!findChild(card, "chartBackgroundsContainer").visible)
        verify(findChild(card, "chartView").visible)
        compare([card.__LOAVisible, card.__HOAVisible], [true, false])
    }

    // A list of 6 to 14 entries: the missing high-order terms are 0 in the stacked
    // sets and left out of the RMS.
    function test_shortListInTheHighOrderView() {
        const card = createCard([0, 0, 0, 0.1, 0.2, 0.3, 0.3, 0.4], ENUMS.HOA)
        fuzzy(stackedSets(card)[0].values, [0.3, 0.4, 0, 0, 0, 0, 0, 0, 0], "3rd order")
        fuzzy(stackedSets(card)[1].values, [0, 0, 0, 0, 0, 0, 0, 0, 0], "4th order")
        compare(findChild(card, "rmseLabel").text, "RMS: 0.50 µm")
    }

    function test_bandGeometry() {
        // The content pane's padding is 12 on each side.
        const probe = createCard(lower(0.1, 0.2, 0.3))
        const header = probe.height - findChild(probe, "contentPane").height
        const card = createCard(Fixtures.typicalEye, ENUMS.HOA, { width: 624, height: 324 + header })
        const pane = findChild(card, "contentPane")
        compare([pane.availableWidth, pane.availableHeight], [600, 300])
        const container = findChild(card, "chartBackgroundsContainer")
        compare([container.width, container.height], [503, 251])
        const third = findChild(card, "chart3thOrderBackground")
        const fourth = findChild(card, "chart4thOrderBackground")
        verify(third.visible && fourth.visible)
        fuzzyCompare(third.width, 223.332, 1e-9)
        fuzzyCompare(fourth.x - third.width, 2.515, 1e-9)
        fuzzyCompare(fourth.width, 277.153, 1e-9)
        fuzzyCompare(fourth.x + fourth.width, container.width, 1e-9)
    }

    function test_burstGivesOneTimerExpiry() {
        const card = createCard(lower(0.1, 0.2, 0.3))
        card.zernikeCoefficients = lower(0.2, 0.2, 0.3)
        card.aberrationsMode = ENUMS.HOA
        card.zernikeCoefficients = Fixtures.typicalEye
        timerSpy.wait()
        wait(150)
        compare(timerSpy.count, 1)
        compare([card.__LOAVisible, card.__HOAVisible], [false, true])
    }

    function test_tabs() {
        const card = createCard(Fixtures.typicalEye, ENUMS.LOAHOA)
        compare([card.__LOAVisible, card.__HOAVisible], [true, false])
        // The LOA tab is active: its pane takes the click.
        mouseClick(findChild(card, "loarect"))
        compare(modeSpy.count, 0)
        mouseClick(findChild(card, "rect3"))
        compare(modeSpy.count, 1)
        compare(modeSpy.signalArguments[0][0], ENUMS.HOA)
        compare([card.__LOAVisible, card.__HOAVisible], [false, true])
        mouseClick(findChild(card, "loarect"))
        compare(modeSpy.signalArguments[1][0], ENUMS.LOA)
    }

    function unitText(card) {
        const row = findChild(card, "foregroundTabBar")
        for (let i = 0; i < row.children.length; ++i) {
            if (row.children[i].text === "[µm]")
                return row.children[i]
        }
        return null
    }

    // The bars' unit stands under the LOA tab's place, inside the content pane, in
    // either mode and while no tab is highlighted, and the axis title beside it
    // leaves it free.
    function test_unitTextInEveryMode_data() {
        return [{ tag: "LOA", mode: ENUMS.LOA }, { tag: "HOA", mode: ENUMS.HOA },
                { tag: "no tab", mode: ENUMS.LOAHOA, none: true }]
    }

    function test_unitTextInEveryMode(data) {
        const card = createCard(Fixtures.typicalEye, data.mode)
        if (data.none) {
            card.__LOAVisible = false
            card.__HOAVisible = false
        }
        const unit = unitText(card)
        verify(unit, "no [µm] under the LOA tab")
        verify(unit.visible)
        const box = unit.mapToItem(card, 0, 0, unit.width, unit.height)
        fuzzyCompare(box.x + box.width / 2, 60, 0.5)
        const pane = findChild(card, "contentPane")
        compare(box.y - pane.y, 20)
        const title = findChild(card, "yAxisTitleText")
        verify(title.visible)
        const t = title.mapToItem(card, 0, 0, title.width, title.height)
        const apart = t.x >= box.x + box.width || t.x + t.width <= box.x
                      || t.y >= box.y + box.height || t.y + t.height <= box.y
        verify(apart, "the axis title covers the unit")
    }

    function test_toolTipText_data() {
        return [
            { tag: "1.23456", value: 1.23456, text: "1.2346" },
            { tag: "exact half way", value: 0.03125, text: "0.0313" },
            { tag: "negative near zero", value: -0.00004, text: "-0.0000" },
            { tag: "zero", value: 0, text: "0.0000" }
        ]
    }

    // In the LOA view, entering the second cell shows z4 at its bar's data point.
    function test_toolTipText(data) {
        const card = createCard(lower(0.2, data.value, -0.1), ENUMS.LOA)
        const tip = findChild(card, "toolTip")
        verify(!tip.visible)
        hoverCell(card, "gridRectanglesLOA", 1)
        verify(tip.visible)
        compare(findChild(card, "toolTipText").text, data.text)
        const chart = findChild(card, "chartView")
        const point = chart.mapToPosition(Qt.point(1, data.value), plainSeries(card))
        compare([tip.x, tip.y], [point.x, point.y])
    }

    function hoverCell(card, grid, index) {
        const cells = findChild(card, grid)
        verify(cells.visible)
        const count = grid === "gridRectanglesHOA" ? 9 : 3
        const cellWidth = cells.width / count
        mouseMove(cells, cellWidth * (index + 0.5), cells.height / 2)
    }

    // In the HOA view the hidden plain chart places the tip of z10 where the stacked
    // chart draws its bar; a change of mode hides it.
    function test_toolTipInTheHighOrderView() {
        const card = createCard(Fixtures.typicalEye, ENUMS.HOA)
        hoverCell(card, "gridRectanglesHOA", 4)
        const tip = findChild(card, "toolTip")
        verify(tip.visible)
        compare(findChild(card, "toolTipText").text, Fixtures.typicalEye[10].toFixed(4))
        const stacked = findChild(card, "chartViewHOA")
        const point = stacked.mapToPosition(Qt.point(4, Fixtures.typicalEye[10]), stacked.series(0))
        fuzzyCompare(tip.x, point.x, 0.5)
        fuzzyCompare(tip.y, point.y, 0.5)

        card.aberrationsMode = ENUMS.LOA
        verify(!tip.visible)
    }

    // The zero line lies on the value axis's zero, also after a resize.
    // Pixels of the chart area in the light blue of the fourth-order bars, which only
    // the high-order chart draws.
    function lightBluePixels(card) {
        const chart = findChild(card, "chartViewHOA")
        const image = grabImage(card)
        const origin = chart.mapToItem(card, 0, 0)
        let count = 0
        for (let y = origin.y; y < origin.y + chart.height; y += 2) {
            for (let x = origin.x; x < origin.x + chart.width; x += 2) {
                if (Qt.colorEqual(image.pixel(x, y), Colors.lightBlue))
                    ++count
            }
        }
        return count
    }

    // The first frame after the HOA tab is chosen already shows the high-order bars
    // over their own categories and value range, not the plain chart's axis without
    // bars: the frame is taken before the chart has had a turn to draw itself anew, as
    // in a page whose 3-D view holds the window up when the mode changes. The eye's
    // defocus makes the low-order range far larger than the high-order one.
    function test_highOrderViewOnItsFirstFrame() {
        const coefficients = [0, 0, 0, -0.16, 2.59, -0.45, -0.03, 0.02, 0.02, 0.08, -0.02, 0.01, 0.05, 0.01, -0.04]
        const card = createCard(coefficients, ENUMS.LOAHOA)
        waitForRendering(card)
        compare(lightBluePixels(card), 0)
        mouseClick(findChild(card, "rect3"))
        compare(modeSpy.count, 1)
        card.aberrationsMode = ENUMS.HOA
        verify(lightBluePixels(card) > 50, "light blue pixels: " + lightBluePixels(card))
        verify(!findChild(card, "chartView").visible)
    }

    function test_zeroLine() {
        const card = createCard(lower(0.5, -0.2, 0.1))
        const line = findChild(card, "axisYzeroPosition")
        const chart = findChild(card, "chartView")
        const zero = () => chart.mapToPosition(Qt.point(0, 0), plainSeries(card)).y
        fuzzyCompare(line.y + line.height, zero(), 0.5)
        card.height = 500
        waitForRendering(card)
        fuzzyCompare(line.y + line.height, zero(), 0.5)
    }
}
