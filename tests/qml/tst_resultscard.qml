import QtQuick
import QtTest
import BrenvikSolo.Cpp.Extensions
import "../../ui/global"
import "../../ui/components/MyDeviceSection/DeviceConnected/TestResultsSubcomponents"

// One result card: the header, the value rows by measure mode and unit, the
// keratometry error, the buttons it offers and what they send.
TestCase {
    id: testCase
    name: "ResultsCard"
    when: windowShown
    visible: true
    width: 400
    height: 400

    Component {
        id: cardComponent
        ResultsCard {
            headerSelected: "Results"
            date: "2025-03-14 09:05:59"
            test: 2
            nTests: 3
            eye: "OD"
            s: 1.5
            c: -0.75
            se: 1.125
            a: 90
            eyeNotation: 0
            softwareVersion: "8.0.0"
            keratometry: true
            keratometryMm: false
            folded: true
            measureMode: ENUMS.AR_K_MODE
            patientId: "5"
            serialNumber: "K1234"
            resetIndex: "2"
            k1Mm: 7.8
            k2Mm: 7.6
            kAvgMm: 7.7
            k1Diopter: 43.27
            k2Diopter: 44.41
            kAvgDiopter: 43.83
            kCylDiopter: -1.25
            k1Axis: 88
            k2Axis: 178
            kCylAxis: 88
        }
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    function cleanup() {
        if (VxLanguage.selectedLanguage !== "EN")
            VxLanguage.updateLanguage("EN")
    }

    function initTestCase() {
        VxLanguage.updateLanguage("EN")
    }

    function makeCard(properties) {
        const card = createTemporaryObject(cardComponent, testCase, properties || {})
        verify(card)
        return card
    }

    function value(card, name) {
        const row = findChild(card, name)
        verify(row, name)
        return row.visible ? row.value : null
    }

    function test_header() {
        const card = makeCard({ eye: "OS", eyeNotation: 1, test: 1, nTests: 2 })
        compare(findChild(card, "testText").text, "L Test 1/2")
        compare(findChild(card, "timeText").text, "09:05")
        verify(!findChild(card, "foggingIcon").visible)
        card.isFoggingResult = true
        verify(findChild(card, "foggingIcon").visible)
    }

    // A longer translation of the title, with the fogging icon, keeps clear of the time.
    function test_longTitleLeavesTheTimeClear() {
        VxLanguage.updateLanguage("DE")
        const card = makeCard({ eye: "OD", test: 2, nTests: 3, isFoggingResult: true })
        const icon = findChild(card, "foggingIcon")
        const title = findChild(card, "testText")
        verify(title.text.length > "OD Test 2/3".length)
        tryVerify(() => icon.x + icon.width <= findChild(card, "timeText").x)
        verify(title.x + title.contentWidth <= icon.x)
        VxLanguage.updateLanguage("EN")
    }

    function test_rowsByMeasureMode_data() {
        return [
            { tag: "both", mode: ENUMS.AR_K_MODE, rx: ["+1.50 D", "-0.75 D", "90º", "+1.13 D"],
              k: ["+43.27 D", "88º", "+44.41 D", "178º", "+43.83 D", "-1.25 D", "88º"] },
            { tag: "keratometry only", mode: ENUMS.K_MODE, rx: ["-", "-", "-", "-"],
              k: ["+43.27 D", "88º", "+44.41 D", "178º", "+43.83 D", "-1.25 D", "88º"] },
            { tag: "refraction only", mode: ENUMS.AR_MODE, rx: ["+1.50 D", "-0.75 D", "90º", "+1.13 D"],
              k: ["-", "-", "-", "-", "-", "-", "-"] },
        ]
    }

    function test_rowsByMeasureMode(data) {
        const card = makeCard({ measureMode: data.mode })
        compare(["sResult", "cResult", "aResult", "seResult"].map(name => value(card, name)), data.rx)
        compare(["k1Result", "a1Result", "k2Result", "a2Result", "kAvgDResult", "kCylDResult", "kCylAResult"]
                .map(name => value(card, name)), data.k)
        compare(card.contentHeight, Sizes.resultCardKeratometryHeight)
    }

    // A value the stored record lacks reaches the card as NaN and shows "-"; a 0 shows.
    function test_lackingValuesShowADash_data() {
        return [
            { tag: "se lacking", values: { se: NaN }, name: "seResult", text: "-" },
            { tag: "se 0", values: { se: 0 }, name: "seResult", text: "0.00 D" },
            { tag: "axis lacking", values: { a: NaN }, name: "aResult", text: "-" },
            { tag: "k1 lacking", values: { k1Diopter: NaN }, name: "k1Result", text: "-" },
            { tag: "k1 radius lacking", values: { k1Mm: NaN, keratometryMm: true }, name: "k1Result", text: "-" },
            { tag: "k1 0", values: { k1Diopter: 0 }, name: "k1Result", text: "0.00 D" },
            { tag: "k1 axis lacking", values: { k1Axis: NaN }, name: "a1Result", text: "-" },
        ]
    }

    function test_lackingValuesShowADash(data) {
        compare(value(makeCard(data.values), data.name), data.text)
    }

    function test_valueFormats() {
        const card = makeCard({ s: 0, c: 0, se: -0.125, keratometryMm: true, kCylDiopter: 0 })
        compare(value(card, "sResult"), "0.00 D")
        compare(value(card, "aResult"), "-")
        compare(value(card, "seResult"), "-0.13 D")
        compare(value(card, "k1Result"), "+7.80 mm")
        compare(value(card, "kAvgDResult"), "+7.70 mm")
        compare(value(card, "kCylDResult"), "0.00 D")
        compare(value(card, "kCylAResult"), "-")
    }

    function test_zeroRadiusShowsADash() {
        const card = makeCard({ kAvgDiopter: Infinity, k1Diopter: NaN })
        compare(value(card, "kAvgDResult"), "-")
        compare(value(card, "k1Result"), "-")
    }

    function test_refractionCard() {
        const card = makeCard({ keratometry: false, kErrorType: 3 })
        compare(card.contentHeight, Sizes.resultCardHeight)
        verify(!findChild(card, "horSpacer").visible)
        verify(!findChild(card, "k1Result").visible)
        verify(!findChild(card, "keraErrorContainer").visible)
    }

    function test_keratometryErrors_data() {
        return [
            { tag: "code 4", code: 4, text: VxLanguage.translatedText.PatientRecord.KeraError2 },
            { tag: "code 6", code: 6, text: VxLanguage.translatedText.PatientRecord.KeraError3 },
            { tag: "code 8", code: 8, text: "Keratometry out of range" },
            { tag: "code 12", code: 12, text: "" },
        ]
    }

    function test_keratometryErrors(data) {
        const card = makeCard({ kErrorType: data.code })
        verify(findChild(card, "keraErrorContainer").visible)
        verify(!findChild(card, "k1Result").visible)
        compare(findChild(card, "keraErrorMsg").text, data.text)
        compare(card.copyText().split("\n").length, 10)
    }

    // A language chosen while the card shows reaches its error text.
    function test_keratometryErrorFollowsTheLanguage() {
        const card = makeCard({ kErrorType: 1 })
        VxLanguage.updateLanguage("ES")
        compare(findChild(card, "keraErrorMsg").text,
                "Ojo no detectado. Asegúrese de que el paciente no parpadee demasiado.")
        VxLanguage.updateLanguage("EN")
        compare(findChild(card, "keraErrorMsg").text, "Eye not detected. Ensure patient does not blink too much.")
    }

    function test_detailedResultsButton_data() {
        return [
            { tag: "K, 6.0.0", serial: "K1", version: "6.0.0", shown: true },
            { tag: "K, 6", serial: "K1", version: "6", shown: true },
            { tag: "K, 10.0.0", serial: "K1", version: "10.0.0", shown: true },
            { tag: "K, 5.9.9", serial: "K1", version: "5.9.9", shown: false },
            { tag: "K, empty", serial: "K1", version: "", shown: false },
            { tag: "K, letter first", serial: "K1", version: "v7.0.0", shown: false },
            { tag: "k, 8.0.0", serial: "k1", version: "8.0.0", shown: false },
            { tag: "basic model", serial: "S1", version: "8.0.0", shown: false },
        ]
    }

    function test_detailedResultsButton(data) {
        const card = makeCard({ serialNumber: data.serial, softwareVersion: data.version })
        compare(findChild(card, "detailedResultBtn").visible, data.shown)
    }

    function test_buttonsSendTheCardsValues() {
        const card = makeCard()
        let spy = createTemporaryObject(spyComponent, testCase, { target: card, signalName: "detailedResultBtnPressed" })
        mouseClick(findChild(card, "detailedResultBtn"))
        compare(spy.count, 1)
        compare([...spy.signalArguments[0]], ["OD", 2, "2025-03-14 09:05:59", "5", "K1234", "2"])
        spy = createTemporaryObject(spyComponent, testCase, { target: card, signalName: "foldedUpdated" })
        mouseClick(findChild(card, "testText"))
        compare([...spy.signalArguments[0]], [false])
    }

    function test_noVerdictWithoutAnActiveCategory() {
        ScreeningFixture.reset()
        for (const category of ["refraction", "keratometry", "aberrometry"])
            BVScreening.setCategoryActive(category, false)
        const card = makeCard({ screeningEnabled: true, screeningAvailable: true })
        verify(!BVScreening.hasActiveCategories())
        verify(!findChild(card, "screeningResultBtn").visible)
        compare(card.background.border.color, Qt.rgba(0, 0, 0, 0))
        card.destroy()
        ScreeningFixture.reset()
    }

    function test_copyText() {
        const card = makeCard({ measureMode: ENUMS.AR_MODE })
        const lines = card.copyText().split("\n")
        compare(lines.length, 16)
        compare(lines[1], "OD Test 2/3")
        compare(lines[2], "2025-03-14 09:05:59")
        compare(lines[5], "A: 90.00º")
        compare(lines[8], "k1: -")
        compare(card.copyText(), card.copyText())
    }

    // A card judges a newborn (0 months) with the band that holds 0 months, and a card
    // given no age as an unknown age, 60 months.
    function test_verdictByAge_data() {
        return [
            { tag: "no age given: the upper band", age: undefined, lower: 2.25, upper: 3.0, passed: true },
            { tag: "newborn: the lower band", age: 0, lower: 3.0, upper: 2.25, passed: true },
            { tag: "five years: the upper band", age: 60, lower: 3.0, upper: 2.25, passed: false }
        ]
    }

    function test_verdictByAge(data) {
        ScreeningFixture.reset()
        const factor = Object.assign({}, BVScreening.defaultRiskFactors("refraction").find(f => f.id === "hyperopia"),
                                     { ageCutoffMonths: 60, cutoffLower: data.lower, cutoffUpper: data.upper,
                                       active: true })
        BVScreening.createGuideline("refraction", { id: "age_test", name: "Age", selected: true, editable: true,
                                                    riskFactors: [factor] })
        BVScreening.selectGuideline("refraction", "age_test", false)
        const properties = { screeningEnabled: true, screeningAvailable: true,
                             row: { serialNumber: "K1234", measureMode: 0, s: 2.5, c: 0, a: 0, hyperopia: 2.5 } }
        if (data.age !== undefined)
            properties.patientAge = data.age
        const card = makeCard(properties)
        compare(card.screeningResult.passed, data.passed)
        card.destroy()
        ScreeningFixture.reset()
    }
}
