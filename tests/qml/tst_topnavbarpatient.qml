import QtQuick
import QtQuick.Controls
import QtTest
import BrenvikSolo.Cpp.Extensions 1.0
import "../../ui/global"
import "../../ui/store"
import "../../ui/components/PatientLogSection"
import "menufixtures.js" as Fixtures

// The patient page's toolbar: its title and serial-number line by tab, its columns
// at the Large breakpoint, the inputs it hands to the options menu and the menu's
// choices it raises again, and the report request that the wizard follows by id.
TestCase {
    id: testCase
    name: "TopNavBarPatient"
    when: windowShown
    visible: true
    width: 1280
    height: 800

    ListModel { id: languages }
    Component { id: spyComponent; SignalSpy {} }
    ListModel { id: glasses }
    ListModel { id: subjective }

    // The page's state, bound into the toolbar as the patient page binds it.
    QtObject {
        id: page
        property int diopterPrecision: 0
        property int vaNotation: 0
        property var groups: []
    }

    Component {
        id: barComponent
        Item {
            width: testCase.width
            height: testCase.height
            property alias bar: bar
            TopNavBarPatient {
                id: bar
                patientId: 7
                resultsGrouped: page.groups
                serialNumber: "K2300117"
                headerSelected: "Results"
                studyId: "P-0001"
                configStoreName: "Optica Norte"
                configStoreAddress: "Calle 1"
                configStoreLogoDir: "/tmp/logo.png"
                configVisualExamHandle1: 0.5
                configVisualExamHandle2: 0.8
                configCustomMessage: "Thank you"
                configCustomMessageCheck: 1
                saveStatusPdfReport: false
                subjectiveRefraction: subjective
                currentGlasses: glasses
                diopterPrecision: page.diopterPrecision
                axisPrecision: 1
                cylinderNotation: 1
                eyeNotation: 1
                keratometryUnit: 1
                keratometryIndex: 3
                matchCurrentDevice: 0
                vaNotation: page.vaNotation
                deviceConnected: true
                deviceModel: 1
                language: "EN"
                languageOptions: languages
            }
        }
    }

    readonly property var forwardedSignals: ["returnBtnClicked", "deleteBtnClicked", "generatePdfReport",
                                             "readSettings", "sendSettings", "sendStoreLogoDir",
                                             "displayConfigurationChanged", "languageSelectedChanged",
                                             "exportedToTextFile", "signOutBtnClicked",
                                             "screeningConfigurationChanged", "screeningInteractionBlocked"]

    function initTestCase() {
        VxLanguage.updateLanguage("EN")
        const options = MainController.buildLanguageOptions({ EN: true, FR: true })
        for (const option of options)
            languages.append(option)
        for (let i = 0; i < 8; ++i) {
            glasses.append({ OD: "-", OS: "-" })
            subjective.append({ OD: "-", OS: "-" })
        }
    }

    function init() {
        ViewportStore.updateScreenType(1280, testCase.height)
        MainController.testReset()
        page.diopterPrecision = 0
        page.vaNotation = 0
        page.groups = []
    }

    function createBar(properties) {
        const host = createTemporaryObject(barComponent, testCase)
        for (const name in properties || {})
            host.bar[name] = properties[name]
        return host.bar
    }

    // Counts every signal of the toolbar and keeps the arguments of each.
    function recordSignals(bar) {
        const raised = {}
        for (const name of forwardedSignals) {
            raised[name] = []
            bar[name].connect(function() { raised[name].push(Array.prototype.slice.call(arguments)) })
        }
        return raised
    }

    function menuOf(bar) {
        return findChild(bar, "hamburgerMenu")
    }

    function openEntry(bar, entry) {
        const menu = menuOf(bar)
        mouseClick(findChild(menu, "menuButton"))
        waitForRendering(findChild(menu, "moreOptionsPane"))
        mouseClick(findChild(menu, entry))
        tryCompare(findChild(menu, "menuStackView"), "busy", false)
        return findChild(menu, "menuStackView").currentItem
    }

    function test_titleSerialLineAndDeleteEntryFollowTheTab_data() {
        return [
            { tag: "patients", header: "Patients", serial: "K2300117", title: "Patient record", line: "",
              entry: "Delete patient" },
            { tag: "results", header: "Results", serial: "K2300117", title: "Result record",
              line: "Serial no. K2300117", entry: "Delete result" },
            { tag: "results without a serial number", header: "Results", serial: "", title: "Result record",
              line: "Serial no. ", entry: "Delete result" }
        ]
    }

    function test_titleSerialLineAndDeleteEntryFollowTheTab(data) {
        const bar = createBar({ headerSelected: data.header, serialNumber: data.serial })
        compare(findChild(bar, "sectionNameText").text, data.title)
        compare(findChild(bar, "serNumber").text, data.line)
        // An empty line keeps its place.
        compare(findChild(bar, "serNumberTextContainer").height, 25)
        mouseClick(findChild(menuOf(bar), "menuButton"))
        compare(findChild(findChild(menuOf(bar), "deleteRecordBtn"), "label").text, data.entry)
    }

    function test_columnsSwitchAtTheLargeBreakpoint() {
        const bar = createBar()
        const title = findChild(bar, "sectionNameText")
        const line = findChild(bar, "serNumberTextContainer")
        for (const step of [{ width: 1280, columns: 2, height: 110 }, { width: 1050, columns: 1, height: 135 },
                            { width: 1051, columns: 2, height: 110 }, { width: 420, columns: 1, height: 135 }]) {
            ViewportStore.updateScreenType(step.width, testCase.height)
            compare(bar.__nColumns, step.columns, "at " + step.width)
            compare(bar.height, step.height, "at " + step.width)
            waitForItemPolished(findChild(bar, "titleGrid"))
            const titleBox = title.mapToItem(bar, 0, 0)
            const lineBox = line.mapToItem(bar, 0, 0)
            if (step.columns === 2) {
                // Side by side, both ending at the bottom of the bar's content.
                verify(lineBox.x >= titleBox.x + title.width, "at " + step.width)
                fuzzyCompare(titleBox.y + title.height, lineBox.y + line.height, 1)
            } else {
                compare(lineBox.x, titleBox.x)
                verify(lineBox.y >= titleBox.y + title.height, "at " + step.width)
                // Everything stays inside the bar.
                verify(lineBox.y + line.height <= bar.height, "at " + step.width)
            }
        }
    }

    function test_inputsReachTheMenuAndStayBound() {
        const bar = createBar()
        const menu = menuOf(bar)
        compare(menu.page, ENUMS.PATIENT_PAGE)
        compare(menu.pdfFinished, false)
        const expected = { patientId: 7, serialNumber: "K2300117", headerSelected: "Results", studyId: "P-0001",
                           configStoreName: "Optica Norte", configStoreAddress: "Calle 1",
                           configStoreLogoDir: "/tmp/logo.png", configVisualExamHandle1: 0.5,
                           configVisualExamHandle2: 0.8, configCustomMessage: "Thank you",
                           configCustomMessageCheck: 1, axisPrecision: 1, cylinderNotation: 1, eyeNotation: 1,
                           keratometryUnit: 1, keratometryIndex: 3, matchCurrentDevice: 0, deviceConnected: true,
                           deviceModel: 1, language: "EN", screeningEnabled: false,
                           screeningInteractionEnabled: true }
        for (const name in expected)
            compare(menu[name], expected[name], name)
        verify(menu.currentGlasses === glasses)
        verify(menu.subjectiveRefraction === subjective)
        verify(menu.languageOptions === languages)
        verify(menu.resultsGrouped === page.groups)

        // A unit change made in the menu goes up; the page's later values still arrive.
        const raised = recordSignals(bar)
        menu.displayConfigurationChanged(2, 1, 1, 1, 1, 3, 0, 3)
        compare(raised.displayConfigurationChanged, [[2, 1, 1, 1, 1, 3, 0, 3]])
        page.diopterPrecision = 2
        page.vaNotation = 3
        compare(bar.diopterPrecision, 2)
        compare(menu.diopterPrecision, 2)
        page.diopterPrecision = 1
        compare(menu.diopterPrecision, 1)
        compare(menu.vaNotation, 3)
        bar.screeningEnabled = true
        compare(menu.screeningEnabled, true)
    }

    function test_menuChoicesGoUpUnchanged() {
        const bar = createBar()
        const menu = menuOf(bar)
        const raised = recordSignals(bar)
        const sections = Fixtures.listModel(testCase, [{ key: "PatientReportMenu.PatientInfo", checked: true }])
        const pages = ["/tmp/r_page_1.jpg", "/tmp/r_page_2.jpg"]
        const choices = [
            ["generatePdfReport", [2, 0, true, sections, "/tmp/r.pdf", pages, "/tmp/r.dcm", true, false, true,
                                   false, true]],
            ["readSettings", []],
            ["sendSettings", ["Optica", "Calle 2", "/tmp/l.png", 0.3, 0.9, "Hi", 0]],
            ["sendStoreLogoDir", ["/tmp/new logo.png"]],
            ["displayConfigurationChanged", [1, 0, 1, 0, 1, 2, 1, 3]],
            ["languageSelectedChanged", ["FR"]],
            ["exportedToTextFile", ["/tmp/out.txt", "OD -1.25"]],
            ["deleteBtnClicked", []],
            ["signOutBtnClicked", []],
            ["screeningConfigurationChanged", [false]],
            ["screeningInteractionBlocked", []]
        ]
        for (const [name, args] of choices)
            menu[name](...args)
        // The entries the patient page does not show raise nothing.
        menu.exportBtnClicked()
        menu.dataPolicyChanged(1)
        for (const [name, args] of choices) {
            compare(raised[name].length, 1, name)
            compare(raised[name][0].length, args.length, name)
            for (let i = 0; i < args.length; ++i)
                verify(raised[name][0][i] === args[i], name + " argument " + i)
        }
        compare(raised.returnBtnClicked.length, 0)
        mouseClick(findChild(bar, "backBtnContainer"))
        compare(raised.returnBtnClicked.length, 1)
    }

    function test_screeningEntryBlockedOpensNothing() {
        const bar = createBar({ screeningInteractionEnabled: false })
        const raised = recordSignals(bar)
        const current = openEntry(bar, "screeningBtn")
        compare(raised.screeningInteractionBlocked.length, 1)
        verify(current.isInitialPage)
        compare(findChild(menuOf(bar), "menuStackView").depth, 1)
    }

    // Two result sets, newest first, with two and one right-eye results: the wizard
    // numbers the right-eye entries 1 to 3 over both sets.
    function twoSets() {
        return Fixtures.resultGroups(testCase, [
            { right: [Fixtures.result({ dateTime: "14/03/2025 10:20", s: -1.0 }),
                      Fixtures.result({ dateTime: "14/03/2025 10:19", s: -1.5 })],
              left: [Fixtures.result({ dateTime: "14/03/2025 10:21", s: -0.5 })] },
            { right: [Fixtures.result({ dateTime: "02/01/2025 09:00", s: -2.25 })], left: [] }
        ])
    }

    function test_theWizardFollowsTheRequestTheHostMade() {
        page.groups = twoSets()
        const bar = createBar()
        const menu = menuOf(bar)
        const raised = recordSignals(bar)
        // The page hands the report to the facade and puts its id back at once.
        bar.generatePdfReport.connect(() => { bar.pdfReportRequestId = 12 })
        const wizard = openEntry(bar, "pdfReportBtn")
        verify(wizard.isPdfReportPage)
        const pulses = spyOn(menu, "pdfFinishedChanged")

        wizard.rightTests.setProperty(0, "checked", false)
        wizard.rightTests.setProperty(2, "checked", true)
        wizard.leftTests.setProperty(0, "checked", false)
        wizard.__readSelections()
        wizard.__completeAndSend("/tmp/r.pdf", [], "", true, false, false, false, false, 2)
        compare(raised.generatePdfReport.length, 1)
        compare(raised.generatePdfReport[0][0], 3)
        compare(raised.generatePdfReport[0][1], 0)
        compare(wizard.reportRequestId, 12)
        // The entry the user ticked: the older set's only right-eye result.
        compare(bar.pdfReportResultOD.dateTime, "02/01/2025 09:00")
        compare(bar.pdfReportResultOD.s, -2.25)
        compare(Object.keys(bar.pdfReportResultOS).length, 0)

        // Another page's report leaves the wizard waiting; its own shows the outcome.
        MainController.pdfReportFinished(true, "", 11)
        verify(wizard.reportRunning)
        MainController.pdfReportFinished(false, "No space left", 12)
        verify(!wizard.reportRunning)
        compare(wizard.failureReason, "No space left")
        compare(pulses.count, 0)
        compare(menu.pdfFinished, false)
    }

    function spyOn(target, signalName) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: signalName })
    }
}
