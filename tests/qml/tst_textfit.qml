import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtTest
import BrenvikSolo.Cpp.Extensions 1.0
import BrenvikSolo.Testing 1.0
import "../../ui/global"
import "../../ui/store"
import "../../ui/screens/MyDeviceSection"
import "../../ui/screens/PatientLog"
import "../../ui/components/HamburgerMenu"
import "../../ui/components/MyDeviceSection/DeviceConnected/PatientInfoSubcomponents"
import "chartfixtures.js" as ChartFixtures
import "menufixtures.js" as MenuFixtures
import "textfit.js" as TextFit

// Every text of the detailed results screen (with its retinal image and Zernike
// pop-ups), the report wizard's first page, the records table, the data protection page
// and the patient card's eye health part fits the room it is given, at the window widths
// of a phone-sized, a medium and a large window, in English, in German, whose words are
// long, and in Arabic: none is elided, wider than its box or cut by a clipping item. The
// 3-D map stays unloaded here (no OpenGL).
TestCase {
    id: testCase
    name: "TextFit"
    when: windowShown
    visible: true
    width: 1280
    height: 880

    // The main window's section stack, which the records page follows.
    StackLayout {
        id: mainstackLayout
        visible: false
        Item {}
        Item {}
    }

    ListModel { id: resultModel }
    ListModel { id: glassesModel }
    ListModel { id: subjectiveModel }
    ListModel { id: languages }

    Component {
        id: detailedComponent
        DetailedResults {
            result: resultModel
            eye: "OD"
            test: 2
            date: "05/03/2024 10:15"
            nTest: 5
            patientId: 7
            studyId: "-"
            deviceModel: true
            currentGlasses: glassesModel
            subjectiveRefraction: subjectiveModel
            zernikesFromShadow: false
            language: "EN"
            languageOptions: languages
            isDevicePage: false
        }
    }

    Component {
        id: menuComponent
        HamburgerMenu {
            height: 80
            page: ENUMS.PATIENT_PAGE
            language: "EN"
            languageOptions: languages
        }
    }

    Component {
        id: recordsComponent
        RecordsPage {
            filter: ""
            statusText: ""
            lastSync: ""
            lastIdSelected: 0
            language: "EN"
            languageOptions: languages
            lastHeaderSelected: "Results"
            dataUsagePolicy: 0
            active: true
        }
    }

    Component {
        id: eyeHealthComponent
        PatientEyesHealthInfo {
            folded: false
            vaUncorrected: ({ OD: "", OS: "", Bino: "" })
            eyeConditions: ListModel {}
            otherEyeConditions: ""
            correctionGiven: false
            vaNotation: 0
        }
    }

    // The window widths, and the page width each leaves beside the side bar.
    readonly property var windows: [{ tag: "420", width: 420 }, { tag: "820", width: 820 },
                                    { tag: "1280", width: 1280 }]

    function pageWidth(width) {
        return ViewportStore.screenType === Sizes.ScreenSize.Large ? width - Sizes.sideNavBarWidth : width
    }

    function cases(languages) {
        const all = []
        for (const language of languages || ["EN", "DE", "AR"]) {
            for (const window of windows)
                all.push({ tag: language + " " + window.tag, language: language, width: window.width })
        }
        return all
    }

    function init() {
        MainController.testReset()
        MainController.testDetailedResultsFolderUrl = AnalysisFixture.picturesFolderUrl()
    }

    function cleanup() {
        VxLanguage.updateLanguage("EN")
        ViewportStore.updateScreenType(1280, 880)
    }

    function prepare(data) {
        VxLanguage.updateLanguage(data.language)
        ViewportStore.updateScreenType(data.width, 880)
    }

    function compareNothingCut(item) {
        waitForRendering(item)
        compare(TextFit.cutTexts(item), [])
    }

    function prescription(model, sphere, cylinder) {
        model.clear()
        for (const cell of [sphere, cylinder, "10", "-", "-", "-", "-", "-"])
            model.append({ OD: cell, OS: "-", Bino: "-" })
    }

    function test_detailedResults_data() {
        return cases()
    }

    function test_detailedResults(data) {
        prepare(data)
        prescription(glassesModel, "-1.00", "-0.50")
        prescription(subjectiveModel, "-0.75", "-0.25")
        const row = { s: "-1.06", c: "-0.56", a: "12", se: "-1.34", measureMode: 0, kErrorType: 0, spotSize: "4.5",
                      k1Mm: 7.5, k2Mm: 7.4, kAvgMm: 7.45, k1Diopter: 45, k2Diopter: 45.6, kAvgDiopter: 45.3,
                      kCylDiopter: -0.6, k1Axis: 10, k2Axis: 100, kCylAxis: 10, kPupilSize: 4.5,
                      kPupilSizeMax: 5.1, kPupilSizeMin: 4.1, kPupilSizeSTD: 0.125 }
        for (let j = 3; j <= 20; ++j)
            row["zk" + j] = ChartFixtures.typicalEye[j]
        resultModel.clear()
        resultModel.append(row)
        const screen = createTemporaryObject(detailedComponent, testCase,
                                             { width: pageWidth(data.width), height: 880, language: data.language })
        const analysis = AnalysisFixture.detailedResults(ChartFixtures.typicalEye, 4.5)
        MainController.sendSurfaces2QML(analysis.surface, analysis.LOA_surface, analysis.HOA_surface, analysis.arcmin,
                                        analysis.axisWM, analysis.axisWM_LOA, analysis.axisWM_HOA,
                                        analysis.zernikeList, screen.__requestId)
        // The whole screen, scrolled from its top to its end in steps shorter than any
        // upright title, so that each crosses the window's bottom on the way.
        const scroll = findChild(screen, "scroll")
        const end = Math.max(0, scroll.contentHeight - scroll.height)
        verify(end > 0)
        for (let y = 0; y < end + 25; y += 25) {
            scroll.contentY = Math.min(y, end)
            compareNothingCut(screen)
        }
        for (const name of ["popupRetinalImage", "popupZernikeCoefficient"]) {
            const popup = findChild(screen, name)
            popup.open()
            tryCompare(popup, "opened", true)
            compareNothingCut(popup.contentItem)
            popup.close()
            tryCompare(popup, "visible", false)
        }
    }

    function test_reportWizardFirstPage_data() {
        return cases()
    }

    function test_reportWizardFirstPage(data) {
        prepare(data)
        const result = MenuFixtures.result()
        const menu = createTemporaryObject(menuComponent, testCase, {
            width: pageWidth(data.width), language: data.language,
            resultsGrouped: MenuFixtures.resultGroups(testCase, [{ right: [result, result], left: [result] }]),
            currentGlasses: MenuFixtures.glasses(testCase, ["-1.00", "-0.50", "90", "-1.25"],
                                                 ["-1.00", "-0.50", "90", "-1.25"])
        })
        mouseClick(findChild(menu, "menuButton"))
        const pane = findChild(menu, "moreOptionsPane")
        waitForRendering(pane)
        mouseClick(findChild(menu, "pdfReportBtn"))
        const stack = findChild(menu, "menuStackView")
        tryCompare(stack, "busy", false)
        verify(stack.currentItem.isPdfReportPage)
        compareNothingCut(pane)
    }

    // The options menu's data protection page, whose consent sentence is long in German.
    function test_dataProtectionPage_data() {
        return cases(["DE", "AR"])
    }

    function test_dataProtectionPage(data) {
        prepare(data)
        MainController.testCloudGatewayConfigured = true
        const menu = createTemporaryObject(menuComponent, testCase, { width: pageWidth(data.width),
                                                                      page: ENUMS.RECORDS_PAGE,
                                                                      language: data.language })
        mouseClick(findChild(menu, "menuButton"))
        const pane = findChild(menu, "moreOptionsPane")
        waitForRendering(pane)
        mouseClick(findChild(menu, "dataProtectionPageBtn"))
        const stack = findChild(menu, "menuStackView")
        tryCompare(stack, "busy", false)
        verify(stack.currentItem.isDataProtectionPage)
        compareNothingCut(pane)
        MainController.testCloudGatewayConfigured = false
    }

    // The patient card's eye health part at the card widths of the three windows: the
    // one-word German "Augenerkrankungen:" stays clear of its button.
    function test_eyeHealthInfo_data() {
        const all = []
        for (const language of ["DE", "AR"]) {
            for (const width of [240, 300, 380])
                all.push({ tag: language + " " + width, language: language, width: width })
        }
        return all
    }

    function test_eyeHealthInfo(data) {
        VxLanguage.updateLanguage(data.language)
        const info = createTemporaryObject(eyeHealthComponent, testCase, { width: data.width })
        compareNothingCut(info)
        const header = findChild(info, "eyeConditionsHeader")
        const button = findChild(info, "eyeConditionsButton")
        verify(header.x + header.contentWidth <= button.x, "the header runs into its button")
    }

    // The records page's header with the synchronisation's longest state texts, and
    // "Syncing..." with the time of the last synchronisation: the whole line shows,
    // above the records list.
    function test_logHeaderStatus_data() {
        const all = []
        for (const c of cases()) {
            for (const state of [{ name: "other results", fault: ENUMS.OTHER_RESULTS_STORED },
                                 { name: "disk full", fault: ENUMS.STORAGE_FULL },
                                 { name: "waiting for room", fault: ENUMS.STORAGE_FULL, waits: true },
                                 { name: "file too large", fault: ENUMS.STORAGE_FILE_TOO_LARGE },
                                 { name: "syncing", time: "2026-02-01 08:30" }])
                all.push(Object.assign({}, c, { tag: c.tag + " " + state.name, state: state }))
        }
        return all
    }

    function test_logHeaderStatus(data) {
        prepare(data)
        const state = data.state
        const page = createTemporaryObject(recordsComponent, testCase, {
            width: pageWidth(data.width), height: 880, language: data.language,
            statusText: state.fault === undefined ? VxLanguage.translatedText.PatientLog.Syncing
                                                  : VxLanguage.storageFaultText(state.fault, true,
                                                                                state.waits === true),
            lastSync: state.time || "" })
        const header = findChild(page, "topNavBarPatientLog")
        const line = findChild(header, "lastSync")
        verify(line.text.length > 20)
        compareNothingCut(header)
        const list = findChild(page, "recordsList")
        const lineBottom = line.mapToItem(page, 0, line.height).y
        verify(lineBottom <= header.mapToItem(page, 0, header.height).y + 1, "the line runs out of the header")
        verify(header.mapToItem(page, 0, header.height).y <= list.mapToItem(page, 0, 0).y + 1,
               "the header lies over the list")
    }

    // The rows of both tabs, with and without the screening column: every cell shows its
    // whole serial number and date, and no text is cut.
    function test_recordsTable_data() {
        const all = []
        for (const c of cases()) {
            for (const patients of [false, true]) {
                for (const screening of [false, true]) {
                    all.push(Object.assign({}, c, { tag: c.tag + (patients ? " patients" : " results")
                                                         + (screening ? ", screening" : ""),
                                                    patients: patients, screening: screening }))
                }
            }
        }
        return all
    }

    function test_recordsTable(data) {
        prepare(data)
        const serials = ["K2300117", "N2000002", "K7000123"]
        const sets = []
        for (let i = 0; i < 8; ++i) {
            sets.push({ patientId: 12 - i, serialNumber: serials[i % 3], resetIndex: 1,
                        date: (10 + i) + "/03/2025", studyID: i < 3 ? "P0000" + i : "" })
        }
        MainController.testResultSets = sets
        MainController.testPatients = [{ studyID: "P00001", patientName: "Ana Lind", date: "02/03/2025" },
                                       { studyID: "P00002", patientName: "Bo Ek", date: "01/03/2025" }]
        // The page as a user leaves it who turned screening on and off again.
        MainController.testScreeningMode = !data.screening
        const page = createTemporaryObject(recordsComponent, testCase, { width: pageWidth(data.width), height: 880,
                                                                         language: data.language })
        MainController.testScreeningMode = data.screening
        MainController.getScreeningOptions()
        if (data.patients)
            page.switchTab(true)
        compare(page.__screeningEnabled, data.screening)
        const list = findChild(page, "recordsList")
        tryVerify(() => list.count > 0)
        compareNothingCut(page)
        for (let i = 0; i < list.count; ++i) {
            const row = list.itemAtIndex(i)
            if (!row)
                continue
            for (const cell of ["serialNumberCell", "dateCell"]) {
                const found = findChild(row, cell)
                if (found && found.visible)
                    compare(found.componentText, found.tooltipText, cell)
            }
        }
    }
}
