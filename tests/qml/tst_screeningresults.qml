import QtQuick
import QtTest
import BrenvikSolo.Cpp.Extensions 1.0
import "../../ui/global"
import "../../ui/store"
import "../../ui/components/Screening"

// The screening results page against the real screening store: the test number,
// the panes by model and screen class, where a mode change goes (by the link's
// state at that moment) and which configuration changes go to the device; and the
// result pane's texts: cut-off by age, the oblique bands, decimals, skipped rows
// and a value equal to its cut-off at the shown precision.
TestCase {
    id: testCase
    name: "ScreeningResults"
    when: windowShown
    visible: true
    width: 1280
    height: 900

    ListModel { id: languages }

    Component {
        id: pageComponent
        ScreeningResultsPage {
            width: testCase.width
            height: testCase.height
            eye: "OD"
            test: 1
            date: "14/03/2024 09:12:40"
            nTest: 3
            patientId: 7
            studyId: "-"
            deviceModel: true
            isDevicePage: false
            language: "EN"
            languageOptions: languages
        }
    }

    Component {
        id: paneComponent
        ScreeningResultPane {
            width: 400
            screeningEnabled: true
        }
    }

    function initTestCase() {
        VxLanguage.updateLanguage("EN")
    }

    function init() {
        MainController.testReset()
        ScreeningFixture.reset()
        BVScreening.setMeasurements({})
        BVScreening.setPatientAge(60) // as the store starts: an age nobody gave
        ViewportStore.screenType = Sizes.ScreenSize.Large
    }

    function cleanup() {
        ViewportStore.screenType = Sizes.ScreenSize.Large
    }

    function createPage(properties) {
        const page = createTemporaryObject(pageComponent, testCase, properties || {})
        verify(page)
        return page
    }

    function part(item, name) {
        const found = findChild(item, name)
        verify(found, name)
        return found
    }

    // A user guideline of the category, selected, with the given factors over the template.
    function useGuideline(category, factors) {
        const template = BVScreening.defaultRiskFactors(category)
        const riskFactors = factors.map(f => Object.assign({}, template.find(t => t.id === f.id), f))
        BVScreening.createGuideline(category, { id: category + "_test", name: "Test", selected: true, editable: true,
                                                riskFactors: riskFactors })
        BVScreening.selectGuideline(category, category + "_test", false)
        BVScreening.setCategoryActive(category, true)
    }

    function keratometryMeasurement(extra) {
        return Object.assign({
            serialNumber: "K2300117", measureMode: 0, kErrorType: 0, s: -1.25, c: -0.5, hyperopia: -1.25,
            myopia: -1.75, astigmatism: 0.5, anisometropia: 0, anisometropiaAvailable: false, kAvgDiopter: 43.75,
            kAstigmatism: 2.4, k2Axis: 135, kAnisometropia: 0.375, kAnisometropiaAvailable: true, rmshoa: 0.41,
            rmshoaAvailable: true
        }, extra || {})
    }

    function createPane(category, measurement, age) {
        BVScreening.setMeasurements(measurement)
        BVScreening.setPatientAge(age)
        const pane = createTemporaryObject(paneComponent, testCase, { screeningCategory: category })
        verify(pane)
        return pane
    }

    function entry(pane, id) {
        return part(pane, "resultEntry_" + id)
    }

    function line(pane, id, name) {
        return part(entry(pane, id), name)
    }

    // --- the page ---
    function test_testNumberFollowsTheSection_data() {
        return [{ tag: "device page", isDevicePage: true, text: "OD Test 3/3" },
                { tag: "patient log", isDevicePage: false, text: "OD Test 1/3" }]
    }

    function test_testNumberFollowsTheSection(data) {
        const page = createPage({ isDevicePage: data.isDevicePage })
        compare(part(page, "eyeAndTestInline").text, data.text)
        compare(part(page, "screeningResultsTitle").text, "Device ID 0007")
        page.studyId = "AB12"
        compare(part(page, "screeningResultsTitle").text, "Patient ID AB12")
    }

    function test_panesByModelAndScreenClass_data() {
        const S = Sizes.ScreenSize
        return [{ tag: "small", screen: S.Small, sideBySide: false }, { tag: "medium", screen: S.Medium, sideBySide: false },
                { tag: "large", screen: S.Large, sideBySide: true }]
    }

    function test_panesByModelAndScreenClass(data) {
        ViewportStore.screenType = data.screen
        const page = createPage({ deviceModel: false })
        const panes = ["refractionPane", "keratometryPane", "aberrometryPane"].map(name => part(page, name))
        waitForRendering(page)
        compare(panes.map(pane => pane.visible), [true, false, false])
        verify(panes[0].width > testCase.width / 2)

        page.deviceModel = true
        waitForRendering(page)
        compare(panes.map(pane => pane.visible), [true, true, true])
        for (let i = 1; i < 3; ++i) {
            verify(panes[i].width > 100)
            if (data.sideBySide) {
                compare(panes[i].y, panes[0].y)
                verify(panes[i].x > panes[i - 1].x + panes[i - 1].width)
            } else {
                compare(panes[i].x, panes[0].x)
                verify(panes[i].y > panes[i - 1].y + panes[i - 1].height)
            }
        }
    }

    function test_modeChangeGoesToTheDeviceWhileTheLinkIsUp() {
        MainController.testScreeningMode = true
        MainController.testScreeningPopUp = true
        MainController.testEmitBluetoothStatus(ENUMS.CONNECTED, "", "", "")
        const page = createPage({ deviceConnected: false })
        const refraction = part(page, "refractionPane")
        verify(refraction.screeningEnabled)
        MainController.testCalls = []

        part(page, "topNavBarScreeningResults").screeningConfigurationChanged(false)
        compare(MainController.testCalls.map(c => [c.name, c.args]), [["updateSettings", ["screening_mode", false]]])
        verify(!refraction.screeningEnabled)
        verify(page.__screeningShowPopUp)
    }

    function test_modeChangeIsStoredWhileTheLinkIsDown() {
        MainController.testScreeningPopUp = true
        // The host thought a device was there; the link is down now.
        const page = createPage({ deviceConnected: true })
        MainController.testCalls = []

        part(page, "topNavBarScreeningResults").screeningConfigurationChanged(true)
        compare(MainController.testCalls.map(c => [c.name, c.args]),
                [["setScreeningConfiguration", [true, true]], ["getScreeningOptions", []]])
        verify(part(page, "keratometryPane").screeningEnabled)

        // Another screen's question is answered to every page.
        MainController.getScreeningConfigurationResults({ SCREENING_MODE: false, SCREENING_POP_UP: false })
        verify(!part(page, "keratometryPane").screeningEnabled)
        verify(!page.__screeningShowPopUp)
    }

    function test_onlyLocalEditsGoToALinkedDevice() {
        const page = createPage()
        MainController.testCalls = []
        BVScreening.setCategoryActive("keratometry", true)
        compare(MainController.testCallsNamed("updateScreeningCfg").length, 0)

        MainController.testEmitBluetoothStatus(ENUMS.CONNECTED, "", "", "")
        BVScreening.configChanged(true)
        compare(MainController.testCallsNamed("updateScreeningCfg").length, 0)
        BVScreening.setCategoryActive("keratometry", false)
        const sent = MainController.testCallsNamed("updateScreeningCfg")
        compare(sent.length, 1)
        compare(sent[0].args[0].keratometry.active, false)
        compare(MainController.testCallsNamed("updateSettings").length, 0)
    }

    function test_panesFollowStoreEditsWithTheAgeTheyStartedWith() {
        useGuideline("refraction", [{ id: "hyperopia", ageCutoffMonths: 60, cutoffLower: 2.0, cutoffUpper: 1.0 }])
        BVScreening.setMeasurements(keratometryMeasurement({ hyperopia: 1.5 }))
        BVScreening.setPatientAge(48)
        MainController.testScreeningMode = true
        const page = createPage()
        const pane = part(page, "refractionPane")
        compare(line(pane, "hyperopia", "entryCutoff").text, "> 2.00 D")
        verify(!entry(pane, "hyperopia").triggered)

        BVScreening.setPatientAge(72)
        BVScreening.updateRiskFactor("refraction", "refraction_test", 0, "cutoffLower", 1.25)
        compare(line(pane, "hyperopia", "entryCutoff").text, "> 1.25 D")
        verify(entry(pane, "hyperopia").triggered)
    }

    // --- the pane ---
    function test_cutoffByAge_data() {
        return [
            { tag: "newborn, 0 months: below the split", age: 0, lower: 3.0, upper: 2.25, text: "> 3.00 D" },
            { tag: "newborn, whatever the magnitudes", age: 0, lower: -1.0, upper: 1.0, text: "> -1.00 D" },
            { tag: "59 months", age: 59, lower: 3.0, upper: 2.25, text: "> 3.00 D" },
            { tag: "60 months", age: 60, lower: 3.0, upper: 2.25, text: "> 2.25 D" }
        ]
    }

    function test_cutoffByAge(data) {
        useGuideline("refraction", [{ id: "hyperopia", ageCutoffMonths: 60, cutoffLower: data.lower,
                                      cutoffUpper: data.upper }])
        const pane = createPane("refraction", keratometryMeasurement(), data.age)
        compare(line(pane, "hyperopia", "entryCutoff").text, data.text)
    }

    function test_obliqueBandsAndDegrees() {
        BVScreening.setCategoryActive("keratometry", true)
        const pane = createPane("keratometry", keratometryMeasurement(), 48)
        compare(line(pane, "oblique_astigmatism", "entryName").text, "Oblique Astigmatism")
        compare(line(pane, "oblique_astigmatism", "entryCutoff").text, "30º – 60º  /  120º – 150º")
        compare(line(pane, "oblique_astigmatism", "entryValue").text, "135 °")
        verify(entry(pane, "oblique_astigmatism").triggered)
        verify(line(pane, "oblique_astigmatism", "failIcon").visible)
        compare(line(pane, "oblique_astigmatism", "entryName").color, Qt.color("red"))
        compare(line(pane, "flat_cornea", "entryValue").text, "43.750 D")
        verify(!line(pane, "flat_cornea", "failIcon").visible)
    }

    function test_anisometropiaDecimalsByCategory() {
        useGuideline("refraction", [{ id: "anisometropia", cutoffLower: 5, cutoffUpper: 5 }])
        BVScreening.setCategoryActive("keratometry", true)
        const measurement = keratometryMeasurement({ anisometropia: 1.2344, anisometropiaAvailable: true,
                                                     kAnisometropia: 1.2344 })
        compare(line(createPane("refraction", measurement, 48), "anisometropia", "entryValue").text, "1.23 D")
        compare(line(createPane("keratometry", measurement, 48), "anisometropia", "entryValue").text, "1.234 D")
    }

    function test_skippedRowShowsNotAvailable() {
        BVScreening.setCategoryActive("refraction", true)
        const pane = createPane("refraction", keratometryMeasurement({ anisometropia: 3 }), 48)
        const skipped = entry(pane, "anisometropia")
        compare(skipped.opacity, 0.6)
        compare(line(pane, "anisometropia", "entryValue").text, "N/A")
        compare(line(pane, "anisometropia", "entryValue").color, Colors.lightGray)
        compare(line(pane, "anisometropia", "entryName").color, Colors.darkGray)
        verify(!line(pane, "anisometropia", "failIcon").visible)
        verify(line(pane, "anisometropia", "entryCutoff").text !== "")
    }

    // 1.10 + 0.20 is 1.3000000000000003: shown as 1.30, and not above 1.30.
    function test_valueEqualToItsCutoffAtShownPrecisionPasses() {
        useGuideline("refraction", [{ id: "hyperopia", cutoffLower: 1.3, cutoffUpper: 1.3 }])
        const pane = createPane("refraction", keratometryMeasurement({ hyperopia: 1.1 + 0.2 }), 48)
        compare(line(pane, "hyperopia", "entryValue").text, "1.30 D")
        verify(!entry(pane, "hyperopia").triggered)
        compare(line(pane, "hyperopia", "entryValue").color, Colors.darkGray)
        verify(!line(pane, "hyperopia", "failIcon").visible)
    }

    function test_emptyStates_data() {
        return [
            { tag: "screening off", enabled: false, proModel: true, stored: true },
            { tag: "not the keratometry model", enabled: true, proModel: false, stored: true },
            { tag: "nothing stored", enabled: true, proModel: true, stored: false }
        ]
    }

    function test_emptyStates(data) {
        BVScreening.setCategoryActive("refraction", true)
        const pane = createPane("refraction", data.stored ? keratometryMeasurement() : {}, 48)
        pane.screeningEnabled = data.enabled
        pane.proModel = data.proModel
        verify(part(pane, "noCriteria").visible)
        compare(part(pane, "resultEntries").count, 0)
        compare(part(pane, "noCriteria").text, "No screening criteria configured")
    }

    // A newborn's card and its pane judge with the band that holds 0 months, and an
    // age nobody gave with the upper band: the value shown, the cut-off shown and the
    // verdict agree.
    function test_newbornAndUnknownAge_data() {
        return [
            { tag: "newborn", age: 0, cutoff: "> 3.00 D", triggered: false },
            { tag: "unknown age", age: 60, cutoff: "> 2.25 D", triggered: true }
        ]
    }

    function test_newbornAndUnknownAge(data) {
        useGuideline("refraction", [{ id: "hyperopia", ageCutoffMonths: 60, cutoffLower: 3.0, cutoffUpper: 2.25 }])
        const pane = createPane("refraction", keratometryMeasurement({ hyperopia: 2.5 }), data.age)
        compare(line(pane, "hyperopia", "entryCutoff").text, data.cutoff)
        compare(entry(pane, "hyperopia").triggered, data.triggered)
    }

    // The value shows by the program's one rounding rule, the one the verdict is
    // judged at: 2.675 as given shows 2.68 and reaches a cut-off of 2.68.
    function test_aValueAsGivenShowsAndIsJudgedAsItReads() {
        useGuideline("refraction", [{ id: "hyperopia", comparison: ">=", cutoffLower: 2.68, cutoffUpper: 2.68 }])
        const pane = createPane("refraction", keratometryMeasurement({ hyperopia: 2.675 }), 48)
        compare(line(pane, "hyperopia", "entryValue").text, "2.68 D")
        compare(line(pane, "hyperopia", "entryCutoff").text, "≥ 2.68 D")
        verify(entry(pane, "hyperopia").triggered)
    }
}
