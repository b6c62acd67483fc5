import QtCore
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtTest
import BrenvikSolo.Cpp.Extensions 1.0
import "../../ui/global"
import "../../ui/store"
import "../../ui/screens/PatientLog"
import "../../ui/components/Messages"
import QtQuick.Dialogs
import BrenvikSolo.Testing
import "dialogfixtures.js" as DialogFixtures

// The records page against the fake facade and the fake batch controller: loads,
// selection, deletions, exports, the batch screening, rows streamed during a
// synchronisation, the filter bar and the page's reactions to the device.
TestCase {
    id: testCase
    name: "RecordsPage"
    when: windowShown
    visible: true
    width: 1280
    height: 880

    // The main window's section stack, which the page follows.
    StackLayout {
        id: mainstackLayout
        visible: false
        Item {}
        Item {}
    }

    ListModel { id: languages }

    // The page's own reload delay while holdReloads() holds the reload back.
    property int reloadDelay: 0

    Component {
        id: pageComponent
        RecordsPage {
            width: testCase.width
            height: testCase.height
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

    SignalSpy { id: deleteRecordSpy; signalName: "deleteRecord" }
    SignalSpy { id: deletePatientSpy; signalName: "deletePatient" }
    SignalSpy { id: selectedSpy; signalName: "recordSelected" }
    SignalSpy { id: quickstartSpy; signalName: "sendQuickstart" }

    property var page: null

    // Ten result sets of three devices, newest first; the first two have patients.
    function resultSets(count) {
        const sets = []
        const serials = ["K1000001", "N2000002", "SIM000001"]
        for (let i = 0; i < count; ++i) {
            sets.push({ patientId: count - i, serialNumber: serials[i % 3], resetIndex: 1,
                        date: "0" + (1 + i % 9) + "/03/2025", studyID: i < 2 ? "P000" + i : "" })
        }
        return sets
    }

    function initTestCase() {
        VxLanguage.updateLanguage("EN")
    }

    function init() {
        MainController.testReset()
        screeningController.testReset()
        ViewportStore.updateScreenType(testCase.width, testCase.height)
        MainController.testResultSets = resultSets(10)
        MainController.testPatients = [{ studyID: "P0001", patientName: "Ana", date: "02/03/2025" },
                                       { studyID: "P0000", patientName: "Bo", date: "01/03/2025" },
                                       { studyID: "P0042", patientName: "Cy", date: "05/01/2025" }]
    }

    function createPage(properties) {
        page = createTemporaryObject(pageComponent, testCase, properties === undefined ? {} : properties)
        verify(page)
        deleteRecordSpy.target = page
        deletePatientSpy.target = page
        selectedSpy.target = page
        quickstartSpy.target = page
        deleteRecordSpy.clear()
        deletePatientSpy.clear()
        selectedSpy.clear()
        waitForRendering(page)
        MainController.testCalls = []
        return page
    }

    function child(name) {
        return findChild(page, name)
    }

    function rows() {
        return page.__myDeviceRecords
    }

    function loads() {
        return MainController.testCallsNamed("loadFilteredRecords").length
    }

    // Holds the debounced reload back for as long as the edits that follow take, and
    // counts the reloads from now on.
    function holdReloads() {
        const debounce = child("filterDebounce")
        const reloads = createTemporaryObject(signalSpy, testCase, { target: debounce, signalName: "triggered" })
        reloadDelay = debounce.interval
        debounce.interval = 3600000
        return reloads
    }

    // The edits asked for a reload and queried nothing themselves; the reload, let go
    // with the page's own delay, queries once, and no other is due.
    function waitForTheOneReload(reloads) {
        const debounce = child("filterDebounce")
        verify(debounce.running)
        compare(loads(), 0)
        debounce.interval = reloadDelay
        reloads.wait()
        compare(reloads.count, 1)
        compare(loads(), 1)
        verify(!debounce.running)
    }

    function checkedIndexes() {
        const indexes = []
        for (let i = 0; i < rows().count; ++i) {
            if (rows().get(i).checked)
                indexes.push(i)
        }
        return indexes
    }

    function rowKeys() {
        const keys = []
        for (let i = 0; i < rows().count; ++i)
            keys.push(rows().get(i).patientId + "|" + rows().get(i).serialNumber + "|" + rows().get(i).resetIndex)
        return keys
    }

    function setScreening(on) {
        MainController.testScreeningMode = on
        MainController.getScreeningOptions()
    }

    function batch() {
        return screeningController.testCurrentBatch
    }

    // --- consent to the result upload ---

    function test_consentIsGivenFromTheOptionsMenu_data() {
        return [{ tag: "cloud host", configured: true }, { tag: "no cloud host", configured: false }]
    }
    function test_consentIsGivenFromTheOptionsMenu(data) {
        MainController.testCloudGatewayConfigured = data.configured
        createPage()
        mouseClick(child("menuButton"))
        const entry = child("dataProtectionPageBtn")
        tryCompare(child("moreOptionsPane"), "visible", true)
        waitForRendering(child("moreOptionsPane"))
        compare(entry.visible, data.configured)
        if (!data.configured)
            return
        mouseClick(entry)
        tryCompare(child("menuStackView"), "busy", false)
        verify(child("menuStackView").currentItem.isDataProtectionPage)
        const box = child("acceptPoliciesCheckBox")
        verify(box)
        mouseClick(box)
        compare(MainController.testCallsNamed("setDataUsagePolicy").map(c => c.args[0]), [1])
        compare(MainController.testDataUsagePolicy, 1)
    }

    // --- loading ---

    function test_creationLoadsOnceOnTheChosenTab_data() {
        return [
            { tag: "Results", header: "Results", patients: false, count: 10 },
            { tag: "Patients", header: "Patients", patients: true, count: 3 }
        ]
    }

    function test_creationLoadsOnceOnTheChosenTab(data) {
        MainController.testCalls = []
        page = createTemporaryObject(pageComponent, testCase, { lastHeaderSelected: data.header })
        quickstartSpy.target = page
        const calls = MainController.testCallsNamed("loadFilteredRecords")
        compare(calls.length, 1)
        compare(calls[0].args[0], rows())
        compare(calls[0].args[1], data.patients)
        compare(rows().count, data.count)
        compare(child("patientsHeader").active, data.patients)
        compare(MainController.testCallsNamed("getAndUpdateQuickstart").length, 1)
    }

    function test_rowsOfTheConnectedDeviceAreAccented() {
        MainController.testDeviceShadow = JSON.stringify({ serialNumber: "SIM000001", softwareVersion: "8.1.0",
                                                           settings: {} })
        MainController.testEmitBluetoothStatus(ENUMS.CONNECTED, "", "", "")
        createPage()
        for (let i = 0; i < rows().count; ++i) {
            const row = rows().get(i)
            compare(Qt.color(row.textColor), row.serialNumber === "SIM000001" ? Colors.vxOrange : Colors.slateGray,
                    row.serialNumber)
        }
        compare(page.__connectedResetIndex, 1)
    }

    // --- selection ---

    // Each step: [index, shift]; the page starts with rows 3 and 4 hidden where
    // a case says so.
    function test_selection_data() {
        return [
            { tag: "toggle on", steps: [[2, false]], checked: [2], anchor: 2 },
            { tag: "toggle off", steps: [[2, false], [2, false]], checked: [], anchor: 2 },
            { tag: "shift without an anchor", steps: [[5, true]], checked: [5], anchor: 5 },
            { tag: "shift on the anchor", steps: [[2, false], [2, true]], checked: [], anchor: 2 },
            { tag: "range", steps: [[2, false], [6, true]], checked: [2, 3, 4, 5, 6], anchor: 6 },
            { tag: "range over partly selected rows", steps: [[4, false], [5, false], [2, false], [6, true]],
              checked: [2, 3, 4, 5, 6], anchor: 6 },
            { tag: "range from a cleared anchor", steps: [[4, false], [4, false], [8, true]],
              checked: [4, 5, 6, 7, 8], anchor: 8 },
            { tag: "range upwards", steps: [[6, false], [3, true]], checked: [3, 4, 5, 6], anchor: 3 },
            { tag: "range skips hidden rows", hidden: [3, 4], steps: [[1, false], [6, true]],
              checked: [1, 2, 5, 6], anchor: 6 }
        ]
    }

    function test_selection(data) {
        createPage()
        if (data.hidden)
            hideRows(data.hidden)
        for (const [index, shift] of data.steps)
            page.checkAction(index, shift ? Qt.ShiftModifier : Qt.NoModifier)
        compare(checkedIndexes(), data.checked)
        compare(page.__nChecked, data.checked.length)
        compare(page.__indexArray.slice().sort((a, b) => a - b), data.checked)
        compare(page.__lastCheckedIndex, data.anchor)
    }

    function test_rangeBeyondTheRowsChangesNothing() {
        createPage()
        page.checkAction(2, Qt.NoModifier)
        page.selectRange(2, rows().count)
        compare(checkedIndexes(), [2])
        compare(page.__lastCheckedIndex, 2)
    }

    function test_checkAllTakesShownRowsOnly() {
        createPage()
        hideRows([7])
        page.checkAction(0, Qt.NoModifier)
        verify(child("checkAllBtn").visible)
        mouseClick(child("checkAllArea"))
        verify(child("checkAllBtn").checked)
        compare(page.__nChecked, 9)
        verify(checkedIndexes().indexOf(7) < 0)

        // Clearing one row's box unticks the check-all box.
        page.checkAction(4, Qt.NoModifier)
        verify(!child("checkAllBtn").checked)
        compare(page.__nChecked, 8)

        // Clearing the check-all box clears all and reads the rows once.
        mouseClick(child("checkAllArea"))
        verify(child("checkAllBtn").checked)
        MainController.testCalls = []
        mouseClick(child("checkAllArea"))
        compare(page.__nChecked, 0)
        compare(checkedIndexes(), [])
        compare(loads(), 1)
    }

    function test_checkAllIsHiddenWithoutSelection() {
        createPage()
        tryVerify(() => !child("checkAllBtn").visible)
        mouseClick(child("checkAllArea"))
        compare(page.__nChecked, 0)
    }

    // Every way the rows are read again leaves nothing selected.
    function test_everyReloadClearsTheSelection_data() {
        return [
            { tag: "filter timer", reload: () => page.filterRecords() },
            { tag: "tab switch", reload: () => page.switchTab(false) },
            { tag: "search", reload: () => child("topNavBarPatientLog").searchRecordsChanged("K1") },
            { tag: "screening switched on", reload: () => setScreening(true) },
            { tag: "section switch", reload: () => { mainstackLayout.currentIndex = 1 - mainstackLayout.currentIndex } }
        ]
    }

    function test_everyReloadClearsTheSelection(data) {
        createPage()
        page.checkAction(1, Qt.NoModifier)
        page.checkAction(3, Qt.ShiftModifier)
        compare(page.__nChecked, 3)
        data.reload()
        compare(page.__nChecked, 0)
        compare(page.__indexArray, [])
        compare(page.__lastCheckedIndex, -1)
        compare(checkedIndexes(), [])
        verify(!page.__anyChecked)
    }

    function test_databaseUpdatedKeepsASelection() {
        createPage()
        page.checkAction(1, Qt.NoModifier)
        MainController.databaseUpdated()
        compare(loads(), 0)
        compare(checkedIndexes(), [1])
        page.checkAction(1, Qt.NoModifier)
        MainController.databaseUpdated()
        compare(loads(), 1)
    }

    // --- deletions and exports ---

    function test_deletingThreeRows_data() {
        return [
            { tag: "Results", patients: false },
            { tag: "Patients", patients: true }
        ]
    }

    // The host's deletions make the facade announce a change at once; the page
    // waits for the end of the confirmation and reads the rows once.
    function test_deletingThreeRows(data) {
        createPage({ lastHeaderSelected: data.patients ? "Patients" : "Results" })
        page.deleteRecord.connect(MainController.dbDeleteRecord)
        page.deletePatient.connect(MainController.dbDeletePatient)
        const picked = data.patients ? [0, 2, 1] : [5, 1, 3]
        const expected = picked.slice().sort((a, b) => b - a).map(i => rows().get(i))
            .map(r => data.patients ? [r.studyID] : [r.patientId, r.serialNumber, r.resetIndex])
        for (const index of picked)
            page.checkAction(index, Qt.NoModifier)
        verify(icon("deleteBtn").endsWith("DeleteSlateGray.svg"))
        mouseClick(child("deleteBtn"))
        verify(child("msg").visible)
        compare(child("msg").msgType, Message.Type.Warning)
        compare(child("msg").secondaryInfo, "Delete selected records from the Duzurarov App?")
        MainController.testCalls = []
        child("msg").okButtonClicked()
        const spy = data.patients ? deletePatientSpy : deleteRecordSpy
        compare(spy.count, 3)
        for (let i = 0; i < 3; ++i)
            compare(Array.from(spy.signalArguments[i]), expected[i])
        compare(loads(), 1)
        compare(rows().count, data.patients ? 0 : 7)
        tryVerify(() => !child("msg").visible)
        compare(page.__nChecked, 0)
    }

    function icon(button) {
        return String(child(button).contentItem.children[0].source)
    }

    function test_deleteAndExportNeedASelection() {
        createPage()
        verify(icon("deleteBtn").endsWith("DeleteLightGray.svg"))
        verify(icon("exportBtn").endsWith("ExportLightGray.svg"))
        mouseClick(child("deleteBtn"))
        mouseClick(child("exportBtn"))
        tryVerify(() => !child("msg").visible)
    }

    function test_cancelKeepsTheSelection() {
        createPage()
        page.checkAction(2, Qt.NoModifier)
        mouseClick(child("deleteBtn"))
        child("msg").cancelButtonClicked()
        tryVerify(() => !child("msg").visible)
        compare(checkedIndexes(), [2])
        compare(deleteRecordSpy.count, 0)
    }

    // Indexes remembered for rows that are no longer checked or gone are skipped.
    function test_confirmationSkipsStaleIndexes() {
        createPage()
        page.checkAction(2, Qt.NoModifier)
        page.__indexArray = [2, 2, 40, 5]
        child("msg").type = 0
        child("msg").okButtonClicked()
        compare(deleteRecordSpy.count, 1)
        compare(Array.from(deleteRecordSpy.signalArguments[0]), [8, "SIM000001", 1])
    }

    function test_exportPatients_data() {
        return [
            { tag: "one patient without results", picked: [2], message: "error", exported: null },
            { tag: "one patient with results", picked: [0], message: "", exported: ["P0001"] },
            { tag: "several, one without results", picked: [0, 2], message: "warning",
              exported: ["P0042", "P0001"] }
        ]
    }

    function test_exportPatients(data) {
        MainController.testResultSets = [{ patientId: 3, serialNumber: "K1", resetIndex: 1, date: "01/03/2025",
                                           studyID: "P0001" }]
        createPage({ lastHeaderSelected: "Patients" })
        for (const index of data.picked)
            page.checkAction(index, Qt.NoModifier)
        mouseClick(child("exportBtn"))
        compare(child("msg").msgType, Message.Type.Standard)
        compare(child("msg").secondaryInfo, "Export selected records to a CSV file?")
        child("msg").okButtonClicked()
        const message = child("warningExportingCsvMsg")
        if (data.message === "error") {
            verify(message.visible)
            compare(message.msgType, Message.Type.Error)
            compare(message.secondaryInfo, "The selected patient has no assigned results and cannot proceed.")
        } else if (data.message === "warning") {
            verify(message.visible)
            compare(message.msgType, Message.Type.Warning)
            compare(message.secondaryInfo,
                    "Export will include only data from patients with at least one assigned result.")
            // The export, and so the save dialog, waits for the note.
            compare(MainController.testCallsNamed("exportSelectionToCSV").length, 0)
            message.okButtonClicked()
            tryVerify(() => !message.visible)
        } else {
            tryVerify(() => !message.visible)
        }
        const exports = MainController.testCallsNamed("exportSelectionToCSV")
        if (data.exported === null) {
            compare(exports.length, 0)
            verify(!page.__busy)
        } else {
            compare(exports.length, 1)
            compare(exports[0].args[0].map(e => e.studyId), data.exported)
            for (const entry of exports[0].args[0]) {
                compare(entry.serialNumber, "%")
                compare(entry.patientId, 0)
                compare(entry.resetIndex, 0)
            }
            verify(page.__busy)
            verify(!child("recordsList").enabled)
            MainController.databaseSaved()
            verify(!page.__busy)
            tryVerify(() => child("exportCSVFileDialog").visible)
            child("exportCSVFileDialog").close()
        }
        message.close()
        compare(page.__nChecked, 0)
    }

    function test_exportResultSets() {
        createPage()
        page.checkAction(1, Qt.NoModifier)
        page.checkAction(4, Qt.NoModifier)
        mouseClick(child("exportBtn"))
        child("msg").okButtonClicked()
        const exports = MainController.testCallsNamed("exportSelectionToCSV")
        compare(exports.length, 1)
        compare(exports[0].args[0], [
            { patientId: 6, serialNumber: "N2000002", resetIndex: 1, studyId: "" },
            { patientId: 9, serialNumber: "N2000002", resetIndex: 1, studyId: "P0001" }
        ])
        compare(MainController.testCallsNamed("isStudyResultAssignedToPatient").length, 0)
        compare(page.__exportList, [])
    }

    function test_failedExportsShowAMessage_data() {
        return [
            { tag: "selection", start: () => { page.checkAction(1, Qt.NoModifier); child("msg").type = 1
                                              child("msg").okButtonClicked() } },
            { tag: "whole database", start: () => child("topNavBarPatientLog").exportCSV() },
            { tag: "saving the file", start: () => page.saveExportTo("file:///tmp/x.csv") }
        ]
    }

    function test_failedExportsShowAMessage(data) {
        createPage()
        data.start()
        MainController.exportFailed(ENUMS.EXPORT_NOT_MADE)
        verify(!page.__busy)
        const message = child("warningExportingCsvMsg")
        verify(message.visible)
        compare(message.msgType, Message.Type.Error)
        compare(message.secondaryInfo, "The CSV file could not be written. Please try again.")
        tryVerify(() => !child("exportCSVFileDialog").visible)
        message.okButtonClicked()
        tryVerify(() => !message.visible)
    }

    // The note says what the file holds and comes before the export and its dialog;
    // Cancel on it exports nothing.
    function test_wholeDatabaseExportNotesFirst_data() {
        return [{ tag: "ok", ok: true }, { tag: "cancel", ok: false }]
    }

    function test_wholeDatabaseExportNotesFirst(data) {
        createPage()
        child("topNavBarPatientLog").exportCSV()
        const note = child("warningExportingCsvMsg")
        tryVerify(() => note.visible)
        compare(note.msgType, Message.Type.Warning)
        compare(note.secondaryInfo, "The file will hold every stored result, assigned to a patient or not, each "
                + "with its patient's details. Patients without results are not included.")
        compare(note.standardButtons, Message.Buttons.Ok | Message.Buttons.Cancel)
        compare(MainController.testCallsNamed("dbDownload").length, 0)
        verify(!page.__busy)
        if (data.ok)
            note.okButtonClicked()
        else
            note.cancelButtonClicked()
        tryVerify(() => !note.visible)
        compare(MainController.testCallsNamed("dbDownload").length, data.ok ? 1 : 0)
        compare(page.__busy, data.ok)
        if (!data.ok)
            return
        MainController.databaseSaved()
        verify(!page.__busy)
        tryVerify(() => child("exportCSVFileDialog").visible)
        verify(!note.visible)
        child("exportCSVFileDialog").close()
    }

    // The chosen file reaches the facade as its local path, escapes decoded.
    function test_savedFileGoesAsItsPath_data() {
        return [
            { tag: "escaped blank", url: "file:///home/ana/my%20exports/patients.csv",
              path: "/home/ana/my exports/patients.csv" },
            { tag: "escaped hash", url: "file:///home/ana/report%231.csv", path: "/home/ana/report#1.csv" }
        ]
    }

    function test_savedFileGoesAsItsPath(data) {
        createPage()
        page.saveExportTo(Qt.url(data.url))
        compare(MainController.testCallsNamed("saveDatabase")[0].args[0], data.path)
    }

    function typeKeys(text) {
        for (const ch of text)
            keyClick(ch)
    }

    // The export's save dialog, as a user meets it after each export: it says Save, is
    // titled "Save database", starts in the desktop folder whatever folder was chosen
    // last, in the home folder where there is no desktop folder (a new profile), with no
    // name in it; a full path typed as the name is taken as it is, Return in the name
    // field saves, and a file that is there is replaced only after a Yes.
    function test_theCsvSaveDialogStartsOnTheDesktop_data() {
        return [{ tag: "desktop", desktop: true }, { tag: "no desktop folder", desktop: false }]
    }

    function test_theCsvSaveDialogStartsOnTheDesktop(data) {
        const desktop = ScreenFileUrls.localPath(StandardPaths.writableLocation(StandardPaths.DesktopLocation))
        const home = ScreenFileUrls.localPath(StandardPaths.writableLocation(StandardPaths.HomeLocation))
        verify(desktop !== home)
        verify(data.desktop ? ReportFiles.makeFolder(desktop) : ReportFiles.removeFolder(desktop))
        const typed = ReportFiles.folder("csv typed")
        verify(ReportFiles.writeFile(typed + "/mine.csv", "mine"))
        ScreenFileUrls.saveFolder = ReportFiles.folder("csv last")
        createPage()
        const overlay = page.Overlay.overlay
        const dialog = child("exportCSVFileDialog")
        for (const round of [1, 2]) {
            page.exportDatabase()
            child("warningExportingCsvMsg").okButtonClicked()
            MainController.databaseSaved()
            tryVerify(() => dialog.visible)
            compare(dialog.fileMode, FileDialog.SaveFile)
            compare([dialog.title, dialog.acceptLabel], ["Save database", "Save"])
            compare(ScreenFileUrls.localPath(dialog.currentFolder.toString()), data.desktop ? desktop : home,
                    "round " + round)
            const nameField = findChild(overlay, "fileNameTextField")
            verify(nameField && nameField.visible)
            compare(nameField.text, "", "a name was proposed")

            // The user types a full path into the name field and presses Return.
            nameField.forceActiveFocus()
            typeKeys(typed + "/mine.csv")
            keyClick(Qt.Key_Return)
            tryVerify(() => !dialog.visible)
            const question = child("replaceCsvQuestion")
            tryVerify(() => question.opened)
            // Escape and Return alone leave the question open and replace nothing; on a
            // focused Yes, Return answers Yes.
            keyClick(Qt.Key_Escape)
            verify(question.opened)
            keyClick(Qt.Key_Return)
            verify(question.opened)
            compare(MainController.testCallsNamed("saveDatabase").length, round - 1)
            keyClick(Qt.Key_Tab)
            keyClick(Qt.Key_Return)
            tryVerify(() => !question.visible)
            compare([...MainController.testCallsNamed("saveDatabase")[round - 1].args], [typed + "/mine.csv"])
        }
    }

    // A save the facade could not write says why, and its folder does not become the
    // folder chosen last (where the report's dialogs start).
    function test_aFailedSaveSaysWhy_data() {
        return [
            { tag: "no folder", fault: ENUMS.EXPORT_NO_FOLDER, cause: "\nThe folder does not exist.",
              folder: "/gone" },
            { tag: "folder not writable", fault: ENUMS.EXPORT_FOLDER_NOT_WRITABLE,
              cause: "\nThe folder cannot be written to.", folder: "csv refused" },
            { tag: "disk full", fault: ENUMS.EXPORT_DISK_FULL, cause: "\nThe disk is full.", folder: "csv full" },
            { tag: "file too large", fault: ENUMS.EXPORT_FILE_TOO_LARGE,
              cause: "\nThe file is larger than the system allows.", folder: "csv too large" },
            { tag: "not written", fault: ENUMS.EXPORT_NOT_WRITTEN, cause: "", folder: "csv not written" },
            { tag: "no export", fault: ENUMS.EXPORT_NOT_MADE, cause: "", folder: "csv no export" }
        ]
    }

    function test_aFailedSaveSaysWhy(data) {
        const before = ReportFiles.folder("csv before")
        ScreenFileUrls.saveFolder = before
        createPage()
        const folder = data.folder.startsWith("/") ? data.folder : ReportFiles.folder(data.folder)
        page.saveExportTo(ScreenFileUrls.folderUrl(folder + "/x.csv"))
        MainController.exportFailed(data.fault)
        compare(ScreenFileUrls.saveFolder, before)
        const message = child("warningExportingCsvMsg")
        verify(message.visible)
        compare(message.secondaryInfo, "The CSV file could not be written. Please try again." + data.cause)
        message.okButtonClicked()
        tryVerify(() => !message.visible)
    }

    function test_addPatientOpensTheNewPatient() {
        createPage({ lastHeaderSelected: "Patients" })
        verify(findChild(child("patientHeader"), "addPatientArea").enabled)
        mouseClick(findChild(child("patientHeader"), "captionText"))
        compare(selectedSpy.count, 1)
        compare(Array.from(selectedSpy.signalArguments[0]), ["00004", 0, 0, "", 0, "Patients"])
        compare(rows().get(0).studyID, "00004")
    }

    function test_patientHeaderIsNoButtonOnResults() {
        createPage()
        verify(!findChild(child("patientHeader"), "addPatientArea").enabled)
        compare(findChild(child("patientHeader"), "captionText").text, "Device ID")
    }

    // --- batch screening ---

    function test_batchScreensTheListedRows() {
        createPage()
        setScreening(true)
        compare(batch(), 1)
        const start = screeningController.testStarts[0]
        compare(start.records.length, 10)
        compare(start.allRecordsMode, true)
        compare(start.records[0], { studyID: "P0000", patientId: 10, serialNumber: "K1000001", resetIndex: 1,
                                    screeningPassed: false })
        compare(start.keratometryIndex, 3)
        verify(page.__busy)
        verify(child("animatedImg").visible)
        verify(!child("screeningPassCombo").enabled)
        screeningController.testResultReady(1, 2, true)
        screeningController.testResultReady(1, -1, true)
        screeningController.testResultReady(1, 10, true)
        verify(rows().get(2).screeningPassed)
        // A block of verdicts: indices outside the rows change nothing.
        screeningController.testResultsReady(1, [3, 11, 4, 2, -1], [false, true, true, false, true])
        compare([2, 3, 4].map(i => rows().get(i).screeningPassed), [false, false, true])
        compare(page.__passedCount, 1)
        screeningController.testFinished(1)
        verify(!page.__busy)
    }

    function test_signalsOfAnOlderBatchChangeNothing() {
        createPage()
        setScreening(true)
        page.filterRecords()
        compare(batch(), 2)
        screeningController.testResultReady(1, 0, true)
        screeningController.testFinished(1)
        verify(!rows().get(0).screeningPassed)
        verify(page.__screeningLoading)

        // A later load's batch takes over from the running one.
        page.filterRecords()
        compare(batch(), 3)
        screeningController.testResultReady(2, 0, true)
        screeningController.testError(2, "late")
        screeningController.testFinished(2)
        verify(!rows().get(0).screeningPassed)
        verify(page.__screeningLoading)
        screeningController.testFinished(3)
        verify(!page.__busy)
    }

    // The records phase of a synchronisation has stored its records: the rows are read
    // and screened while the frames still come, so a set that passes shows it before the
    // synchronisation ends; the status stays SYNCING.
    function test_verdictsWhileTheFramesCome() {
        createPage()
        setScreening(true)
        passOutcomes([false, false, false, false, false, false, false, false, false, false])
        MainController.testSetDatabaseStatus(ENUMS.SYNCING)
        MainController.testEmitBluetoothStatus(ENUMS.CONNECTED, "", "", "")
        MainController.patientLogRecordsArrived([streamed(20, "SIM000001")])
        compare(rows().get(0).patientId, 20)
        const before = batch()
        MainController.testCalls = []
        MainController.databaseUpdated()
        compare(loads(), 1)
        compare(batch(), before + 1)
        compare(rows().count, 10)
        passOutcomes([false, true, false, false, false, false, false, false, false, false])
        verify(rows().get(1).screeningPassed)
        verify(!rows().get(0).screeningPassed)
        compare(page.__passedCount, 1)
        compare(MainController.databaseStatus, ENUMS.SYNCING)
    }

    function test_exportAndBatchEndApart() {
        createPage()
        setScreening(true)
        page.exportDatabase()
        child("warningExportingCsvMsg").okButtonClicked()
        screeningController.testFinished(1)
        verify(page.__busy)
        MainController.databaseSaved()
        verify(!page.__busy)
        tryVerify(() => child("exportCSVFileDialog").visible)
        child("exportCSVFileDialog").close()
        child("warningExportingCsvMsg").close()
    }

    function test_batchErrorEndsTheBusyState() {
        createPage()
        setScreening(true)
        screeningController.testError(1, "ScreeningWorker: could not open database: gone")
        verify(!page.__screeningLoading)
        screeningController.testFinished(1)
        verify(!page.__busy)
    }

    // --- outcome filter ---

    function passOutcomes(pattern) {
        screeningController.testResultsReady(batch(), pattern.map((passed, i) => i), pattern)
        screeningController.testFinished(batch())
    }

    // The rows the list shows; the view holds exactly these.
    function shownIndexes() {
        const shown = []
        for (let i = 0; i < rows().count; ++i) {
            if (!page.isRowHidden(i))
                shown.push(i)
        }
        compare(child("recordsList").count, shown.length)
        compare(page.__visibleCount, shown.length)
        return shown
    }

    // Screening on, every row passed but those given, and the filter on "Pass".
    function hideRows(indexes) {
        setScreening(true)
        const pattern = []
        for (let i = 0; i < rows().count; ++i)
            pattern.push(indexes.indexOf(i) < 0)
        passOutcomes(pattern)
        page.passFilterChosen(1)
        compare(shownIndexes().length, rows().count - indexes.length)
    }

    function test_outcomeFilterAppliesAfterTheBatch() {
        createPage()
        setScreening(true)
        passOutcomes([true, false, true, false, false, false, false, false, false, true])
        MainController.testCalls = []
        page.passFilterChosen(1)
        compare(shownIndexes(), [0, 2, 9])
        compare(loads(), 0)
        page.passFilterChosen(2)
        compare(shownIndexes(), [1, 3, 4, 5, 6, 7, 8])
        // The next load hides its rows until its batch has screened them.
        page.filterRecords()
        compare(shownIndexes(), [])
        compare(child("noRecordsMessageContainer").visible, false)
        passOutcomes([true, true, true, true, true, true, true, true, false, false])
        compare(shownIndexes(), [8, 9])
        page.passFilterChosen(0)
        compare(shownIndexes().length, 10)
    }

    // Without a batch of their own the rows are shown whatever the outcome filter.
    function test_rowsWithoutABatchAreShown_data() {
        return [
            { tag: "screening off", screening: false, status: ENUMS.SYNCED },
            { tag: "screening off, during a synchronisation", screening: false, status: ENUMS.SYNCING }
        ]
    }

    function test_rowsWithoutABatchAreShown(data) {
        createPage()
        setScreening(true)
        passOutcomes([true, false, true, false, false, false, false, false, false, true])
        page.passFilterChosen(1)
        setScreening(data.screening)
        MainController.testSetDatabaseStatus(data.status)
        page.filterRecords()
        compare(shownIndexes().length, 10)
        verify(!page.__busy)
    }

    function test_hiddenRowsLeaveTheSelection() {
        createPage()
        setScreening(true)
        passOutcomes([true, false, true, false, false, false, false, false, false, true])
        page.checkAction(0, Qt.NoModifier)
        page.checkAction(1, Qt.NoModifier)
        page.passFilterChosen(1)
        compare(checkedIndexes(), [0])
        compare(page.__nChecked, 1)
    }

    // In a list the outcome filter narrows, a click on a row reaches that row, and the
    // selection of shown rows stays when the filter shows the others again.
    function test_clicksInAFilteredListReachTheirRows() {
        createPage()
        hideRows([0, 1, 3])
        const list = child("recordsList")
        const area = (i) => findChild(findChild(list.itemAtIndex(i), "testRecord"), "checkArea")
        mouseMove(area(1))
        mouseClick(area(1))
        mouseClick(area(3), undefined, undefined, Qt.LeftButton, Qt.ShiftModifier)
        compare(checkedIndexes(), [4, 5, 6])
        mouseClick(findChild(findChild(list.itemAtIndex(0), "testRecord"), "dateCell"))
        compare(selectedSpy.signalArguments[0][2], 2)
        page.passFilterChosen(0)
        compare(shownIndexes().length, 10)
        compare(checkedIndexes(), [4, 5, 6])
        compare(page.__nChecked, 3)
        // Rows streamed in above them move them down, and the view follows.
        MainController.patientLogRecordsArrived([streamed(30, "SIM000001")])
        compare(rows().count, 10)
        page.deselectAllItems()
        MainController.patientLogRecordsArrived([streamed(30, "SIM000001"), streamed(31, "SIM000001")])
        compare(rows().count, 12)
        mouseClick(findChild(findChild(list.itemAtIndex(2), "testRecord"), "dateCell"))
        compare(selectedSpy.signalArguments[1][2], 2)
        compare(selectedSpy.signalArguments[1][1], 10)
    }

    // --- streamed rows ---

    function streamed(patientId, serial) {
        return { patientId: patientId, patientName: "-", date: "09/03/2025", resetIndex: 1, serialNumber: serial,
                 studyID: "", isConnected: true }
    }

    // However the synchronisation ends, finished or failed, the rows are read again.
    function test_streamedRows_data() {
        return [
            { tag: "synced", end: ENUMS.SYNCED },
            { tag: "failed", end: ENUMS.SYNC_FAILED }
        ]
    }

    function test_streamedRows(data) {
        createPage()
        MainController.testSetDatabaseStatus(ENUMS.SYNCING)
        MainController.testEmitBluetoothStatus(ENUMS.CONNECTED, "", "", "")
        MainController.testCalls = []
        // Row 10|K1000001|1 is listed already.
        MainController.patientLogRecordsArrived([streamed(10, "K1000001"), streamed(20, "SIM000001"),
                                                 streamed(21, "SIM000001"), streamed(20, "SIM000001")])
        compare(rows().count, 12)
        compare(rows().get(0).patientId, 21)
        compare(rows().get(1).patientId, 20)
        compare(Qt.color(rows().get(0).textColor), Colors.vxOrange)
        compare(loads(), 0)
        // A set streamed before is not listed twice.
        MainController.patientLogRecordsArrived([streamed(21, "SIM000001"), streamed(22, "SIM000001")])
        compare(rows().count, 13)
        compare(rows().get(0).patientId, 22)

        // The end of the synchronisation replaces them with the database's rows.
        MainController.testSetDatabaseStatus(data.end)
        MainController.dbStatusChanged(data.end, "2025-03-09 10:00")
        compare(loads(), 1)
        compare(rows().count, 10)
    }

    function test_streamedRowsIgnored_data() {
        return [
            { tag: "Patients tab", patients: true, select: false },
            { tag: "rows selected", patients: false, select: true },
            { tag: "empty batch", patients: false, select: false, records: [] }
        ]
    }

    function test_streamedRowsIgnored(data) {
        createPage({ lastHeaderSelected: data.patients ? "Patients" : "Results" })
        if (data.select)
            page.checkAction(0, Qt.NoModifier)
        const before = rows().count
        MainController.patientLogRecordsArrived(data.records !== undefined ? data.records : [streamed(30, "SIM000001")])
        compare(rows().count, before)
    }

    function test_streamedRowsKeepAScrolledView() {
        MainController.testResultSets = resultSets(60)
        createPage()
        const list = child("recordsList")
        verify(list.contentHeight > list.height)
        MainController.patientLogRecordsArrived([streamed(100, "SIM000001")])
        verify(list.contentY - list.originY <= 2)
        list.contentY = list.originY + 300
        MainController.patientLogRecordsArrived([streamed(101, "SIM000001")])
        verify(list.contentY - list.originY > 2)
        compare(rows().get(0).patientId, 101)
    }

    function test_streamedRowsEndARunningBatch() {
        createPage()
        setScreening(true)
        page.passFilterChosen(1)
        page.filterRecords()
        compare(shownIndexes(), [])
        MainController.patientLogRecordsArrived([streamed(30, "SIM000001")])
        compare(shownIndexes().length, 11)
        verify(!page.__busy)
        screeningController.testResultReady(batch(), 0, true)
        verify(!rows().get(0).screeningPassed)
    }

    // --- filter bar ---

    function typeInto(name, text) {
        const field = child(name)
        mouseClick(field)
        for (const character of text)
            keyClick(character)
        return field
    }

    function test_dayFields_data() {
        return [
            { tag: "leap day", typed: "20240229", shown: "2024-02-29", bound: "2024-02-29", warning: false },
            { tag: "no leap day", typed: "20230229", shown: "2023-02-29", bound: "", warning: true },
            { tag: "1900 is no leap year", typed: "19000229", shown: "1900-02-29", bound: "", warning: true },
            { tag: "2000 is a leap year", typed: "20000229", shown: "2000-02-29", bound: "2000-02-29",
              warning: false },
            { tag: "five digits", typed: "20240", shown: "2024-0", bound: "", warning: false },
            { tag: "day first", typed: "29022024", shown: "2902-20-24", bound: "", warning: true },
            { tag: "slashes and extra digits", typed: "2024/03/1599", shown: "2024-03-15", bound: "2024-03-15",
              warning: false }
        ]
    }

    function test_dayFields(data) {
        createPage()
        const field = typeInto("dateFromField", data.typed)
        compare(field.text, data.shown)
        compare(child("dateFromFieldSm").text, data.shown)
        compare(page.__dateFrom, data.bound)
        compare(field.invalid, data.warning)
        compare(field.border.color, data.warning ? Colors.vxWarning : Colors.vxOrange)
        compare(child("filterDebounce").running, data.bound !== "")
        compare(child("resetBtn").visible, data.bound !== "")
    }

    function test_isValidDate_data() {
        return [
            { day: "2024-02-29", valid: true }, { day: "2023-02-29", valid: false },
            { day: "1900-02-29", valid: false }, { day: "2000-02-29", valid: true },
            { day: "0000-02-29", valid: true }, { day: "2024-04-31", valid: false },
            { day: "2024-13-01", valid: false }, { day: "2024-1-1", valid: false },
            { day: "2024/01/01", valid: false }, { day: "2024-00-10", valid: false }
        ]
    }

    function test_isValidDate(data) {
        createPage()
        compare(page.isValidDate(data.day), data.valid, data.day)
    }

    function test_editsWithinTheDebounceMakeOneQuery() {
        createPage()
        const reloads = holdReloads()
        page.checkAction(0, Qt.NoModifier)
        typeInto("dateFromField", "20250101")
        compare(page.__nChecked, 0)
        page.serialChosen(2)
        child("topNavBarPatientLog").searchRecordsChanged("K")
        typeInto("dateToField", "20251231")
        waitForTheOneReload(reloads)
        compare(MainController.testCallsNamed("getDistinctSerialNumbers").length, 1)
        const args = MainController.testCallsNamed("loadFilteredRecords")[0].args
        compare(args[2], "K")
        compare(args.slice(5), ["N2000002", "2025-01-01", "2025-12-31"])
    }

    function test_resetClearsEverythingWithOneReload() {
        createPage()
        setScreening(true)
        screeningController.testFinished(batch())
        MainController.testCalls = []
        let reloads = holdReloads()
        typeInto("dateFromField", "20250101")
        typeInto("dateToField", "20250301")
        page.serialChosen(1)
        page.passFilterChosen(2)
        waitForTheOneReload(reloads)
        verify(child("resetBtn").visible)
        MainController.testCalls = []
        reloads = holdReloads()
        mouseClick(child("resetBtn"))
        compare(page.__snFilter, "")
        compare(page.__dateFrom, "")
        compare(page.__dateTo, "")
        compare(page.__screeningPassFilter, "all")
        for (const name of ["dateFromField", "dateFromFieldSm", "dateToField", "dateToFieldSm"])
            compare(child(name).text, "")
        for (const name of ["snFilterCombo", "snFilterComboSm", "screeningPassCombo", "screeningPassComboSm"])
            compare(child(name).currentIndex, 0, name)
        tryVerify(() => !child("resetBtn").visible)
        waitForTheOneReload(reloads)
    }

    function test_serialComboShowsTheFilteringSerial() {
        createPage()
        const combo = child("snFilterCombo")
        compare(combo.count, 4)
        combo.choiceMade(3)
        compare(page.__snFilter, "SIM000001")
        compare(child("snFilterComboSm").currentText, "SIM000001")
        // The day range leaves that device out of the list: the combo still shows it.
        MainController.testResultSets = resultSets(2)
        page.loadSerialNumbers()
        compare(combo.currentText, "SIM000001")
        compare(child("snFilterComboSm").currentText, "SIM000001")
        MainController.testResultSets = resultSets(10)
        page.loadSerialNumbers()
        compare(combo.currentText, "SIM000001")
        compare(combo.count, 4)
    }

    function test_outcomeFilterOnlyInScreeningMode() {
        createPage()
        tryVerify(() => !child("screeningPassCombo").visible)
        page.passFilterChosen(1)
        tryVerify(() => !child("resetBtn").visible)
        compare(shownIndexes().length, 10)
        setScreening(true)
        verify(child("screeningPassCombo").visible)
        verify(child("resetBtn").visible)
        // The longest choice fits its box.
        page.passFilterChosen(2)
        compare(child("screeningPassCombo").displayText, "Not Pass")
        waitForRendering(page)
        verify(!child("screeningPassCombo").contentItem.truncated)
    }

    function test_smallLayoutMirrorsTheWideOne() {
        createPage()
        ViewportStore.updateScreenType(420, 800)
        verify(child("smallFilters").visible)
        tryVerify(() => !child("wideFilters").visible)
        compare(child("filterRow").height, 112)
        typeInto("dateToFieldSm", "20250102")
        compare(child("dateToField").text, "2025-01-02")
        compare(page.__dateTo, "2025-01-02")
        verify(child("resetBtnSm").visible)
        ViewportStore.updateScreenType(testCase.width, testCase.height)
        compare(child("filterRow").height, 58)
    }

    // --- the device and the options ---

    function test_scanningReportsChangeNothing() {
        createPage({ lastHeaderSelected: "Patients" })
        page.checkAction(0, Qt.NoModifier)
        for (let i = 0; i < 3; ++i)
            MainController.testEmitBluetoothStatus(ENUMS.SCANNING, "Device " + i, "AA:00", "")
        compare(loads(), 0)
        verify(page.__patientsTab)
        compare(page.__nChecked, 1)
    }

    function test_aDeviceGoingAwayShowsTheResults() {
        MainController.testEmitBluetoothStatus(ENUMS.CONNECTED, "", "", "")
        createPage({ lastHeaderSelected: "Patients" })
        MainController.testEmitBluetoothStatus(ENUMS.BTON, "", "", "")
        verify(!page.__patientsTab)
        compare(loads(), 1)
        compare(MainController.testCallsNamed("getScreeningOptions").length, 1)
        // A repeated report of a device that is gone changes nothing.
        MainController.testEmitBluetoothStatus(ENUMS.BTON, "", "", "")
        compare(loads(), 1)
    }

    function test_connectingLoadsOnce() {
        createPage()
        MainController.testDeviceShadow = JSON.stringify({ serialNumber: "SIM000001", softwareVersion: "8.1.0",
                                                           settings: {} })
        MainController.testEmitBluetoothStatus(ENUMS.CONNECTED, "Dev", "AA", "")
        compare(loads(), 1)
        compare(page.__connectedSerialNumber, "SIM000001")
        MainController.testEmitBluetoothStatus(ENUMS.CONNECTED, "Dev", "AA", "")
        compare(loads(), 1)
    }

    function shadow(settings, config) {
        return JSON.stringify({ serialNumber: "SIM000001", softwareVersion: "8.1.0",
                                settings: Object.assign({ diopter_precision: 1, axis_precision: 2, cyl_notation: 1,
                                                          eye_notation: 0, keratometryUnit: 0, keratometricIdx: 3,
                                                          va_notation: 0, screening_mode: false,
                                                          screening_pop_up: false }, settings),
                                screening_cfg: config })
    }

    // Shadows that change nothing the rows depend on read nothing and store nothing.
    function test_shadowsReloadOnlyOnChange() {
        MainController.testEmitBluetoothStatus(ENUMS.CONNECTED, "", "", "")
        MainController.testDeviceShadow = shadow({}, {})
        createPage()
        const config = JSON.stringify(BVScreening.config)
        MainController.deviceShadowUpdated()
        MainController.deviceShadowUpdated()
        compare(loads(), 0)
        compare(MainController.testCallsNamed("setScreeningConfiguration").length, 0)
        compare(JSON.stringify(BVScreening.config), config)

        // The device switches screening on: stored once, screened once.
        MainController.testDeviceShadow = shadow({ screening_mode: true }, {})
        MainController.deviceShadowUpdated()
        compare(MainController.testCallsNamed("setScreeningConfiguration").length, 1)
        verify(page.__screeningEnabled)
        compare(loads(), 1)
        compare(batch(), 1)
        MainController.deviceShadowUpdated()
        compare(loads(), 1)
        compare(batch(), 1)

        // New units on the device screen the rows again.
        MainController.testDeviceShadow = shadow({ screening_mode: true, diopter_precision: 2 }, {})
        MainController.deviceShadowUpdated()
        compare(page.__diopterPrecision, 2)
        compare(batch(), 2)
    }

    // An invalid configuration of the device is refused by the store's checked call.
    function test_shadowConfigurationGoesThroughTheCheck() {
        MainController.testEmitBluetoothStatus(ENUMS.CONNECTED, "", "", "")
        MainController.testDeviceShadow = shadow({ screening_mode: true }, {})
        createPage()
        const config = JSON.stringify(BVScreening.config)
        MainController.testDeviceShadow = shadow({ screening_mode: true }, { refraction: { active: true } })
        MainController.deviceShadowUpdated()
        compare(JSON.stringify(BVScreening.config), config)
        compare(loads(), 0)

        // The configuration in use, as the device holds it: adopted as it is, nothing read again.
        MainController.testDeviceShadow = shadow({ screening_mode: true }, BVScreening.config)
        MainController.deviceShadowUpdated()
        compare(loads(), 0)
    }

    function test_oldFirmwareBlocksScreening() {
        MainController.testEmitBluetoothStatus(ENUMS.CONNECTED, "", "", "")
        MainController.testScreeningMode = true
        MainController.testDeviceShadow = JSON.stringify({ serialNumber: "SIM000001", softwareVersion: "7.9.9",
                                                           settings: { screening_mode: true } })
        createPage()
        verify(!page.__screeningEnabled)
        verify(!child("topNavBarPatientLog").screeningInteractionEnabled)
        child("topNavBarPatientLog").screeningConfigurationChanged(true)
        verify(child("screeningVersionBlockedMsg").visible)
        compare(MainController.testCallsNamed("updateSettings").length, 0)
        child("screeningVersionBlockedMsg").okButtonClicked()
        tryVerify(() => !child("screeningVersionBlockedMsg").visible)
    }

    function test_isVersionAtLeast_data() {
        return [
            { version: "8.0.0", result: true }, { version: "8", result: true }, { version: "8.0.0.1", result: true },
            { version: "v8.1.2-beta", result: true }, { version: "7.9.9", result: false },
            { version: "", result: false }, { version: "beta", result: false }, { version: "10.0", result: true }
        ]
    }

    function test_isVersionAtLeast(data) {
        createPage()
        compare(page.isVersionAtLeast(data.version, "8.0.0"), data.result, data.version)
    }

    function test_unitOptions() {
        createPage()
        setScreening(true)
        const bar = child("topNavBarPatientLog")
        bar.displayConfigurationChanged(2, 1, 1, 0, 0, 3, 0, 0)
        compare(MainController.testCallsNamed("setUnitDisplayConfiguration")[0].args, [2, 1, 1, 0, 0, 3, 0, 0])
        compare(bar.diopterPrecision, 2)
        compare(batch(), 2)
        compare(screeningController.testStarts[1].diopterPrecision, 2)
        // A set with -1 is not stored; the stored options come back at the next answer.
        bar.displayConfigurationChanged(-1, 1, 1, 0, 0, 3, 0, 0)
        compare(MainController.testCallsNamed("setUnitDisplayConfiguration").length, 1)
        MainController.getUnitDisplayOptions()
        compare(bar.diopterPrecision, 2)
        // Another screen asking for unchanged options re-reads nothing here.
        MainController.testCalls = []
        MainController.getUnitDisplayOptions()
        MainController.getScreeningOptions()
        compare(loads(), 0)
    }

    function test_screeningSwitchWithoutDevice() {
        createPage()
        child("topNavBarPatientLog").screeningConfigurationChanged(true)
        compare(MainController.testCallsNamed("setScreeningConfiguration")[0].args, [true, false])
        verify(page.__screeningEnabled)
        compare(batch(), 1)
        child("topNavBarPatientLog").screeningConfigurationChanged(false)
        verify(!page.__screeningEnabled)
        compare(screeningController.testCancels, 1)
        verify(!page.__busy)
    }

    function test_editedConfigurationGoesToTheDevice() {
        createPage()
        setScreening(true)
        BVScreening.setCategoryActive("aberrometry", !BVScreening.categoryActive("aberrometry"))
        compare(MainController.testCallsNamed("updateScreeningCfg").length, 1)
        compare(batch(), 2)
        page.active = false
        BVScreening.setCategoryActive("aberrometry", !BVScreening.categoryActive("aberrometry"))
        compare(MainController.testCallsNamed("updateScreeningCfg").length, 1)
    }

    function test_toolbarCommands() {
        createPage()
        const bar = child("topNavBarPatientLog")
        bar.deleteDB()
        compare(MainController.testCallsNamed("dbRestore").length, 1)
        bar.dataPolicyChanged(1)
        compare(MainController.testCallsNamed("setDataUsagePolicy")[0].args, [1])
        const filterSpy = signalSpy.createObject(testCase, { target: page, signalName: "filterApplied" })
        bar.searchRecordsChanged("ana")
        compare(page.filter, "ana")
        compare(filterSpy.signalArguments[0][0], "ana")
        verify(child("filterDebounce").running)
        filterSpy.destroy()
    }

    Component {
        id: signalSpy
        SignalSpy {}
    }

    // --- rows on screen ---

    function test_emptyListShowsItsMessage() {
        MainController.testResultSets = []
        createPage()
        verify(child("noRecordsMessageContainer").visible)
        compare(child("noRecordsMessage").text, "No records yet")
    }

    // A patient database that cannot be used is not shown as an empty one.
    function test_unusableDatabaseShowsItsCause_data() {
        return [
            { tag: "not opened", fault: ENUMS.STORAGE_NOT_OPENED,
              text: "The patient database could not be opened. It was left unchanged." },
            { tag: "damaged", fault: ENUMS.STORAGE_DAMAGED,
              text: "The patient database is damaged. It was left unchanged: replace or remove it." },
            { tag: "not writable", fault: ENUMS.STORAGE_NOT_WRITABLE,
              text: "The patient database or its folder cannot be written. It was left unchanged." },
            { tag: "disk full", fault: ENUMS.STORAGE_FULL,
              text: "The patient database could not be opened: the disk is full. It was left unchanged." },
            { tag: "not brought up to date", fault: ENUMS.STORAGE_NOT_UPDATED,
              text: "The patient database could not be brought up to date: some of its data could not be "
                    + "converted. It was left unchanged." },
            { tag: "records would be lost", fault: ENUMS.STORAGE_ROWS_LOST,
              text: "The patient database could not be brought up to date: some of its records would have "
                    + "been lost. It was left unchanged." },
            { tag: "in use by another program", fault: ENUMS.STORAGE_IN_USE,
              text: "The patient database is in use by another program. It was left unchanged: close that "
                    + "program and start this one again." },
            { tag: "larger than the system allows", fault: ENUMS.STORAGE_FILE_TOO_LARGE,
              text: "The patient database could not be opened: the system does not allow a file that large. "
                    + "It was left unchanged." }
        ]
    }

    // The cause stands above the list whether rows are listed (records that still read)
    // or none; it shows on a page made while the fault stands, comes when the fault is
    // found later and goes when it is gone. The tabs and the list move down for it.
    function test_unusableDatabaseShowsItsCause(data) {
        for (const listed of [true, false]) {
            MainController.testResultSets = listed ? resultSets(10) : []
            MainController.testPatientDatabaseFault = ENUMS.STORAGE_OK
            createPage()
            const banner = child("databaseFaultBanner")
            const tabsAt = child("tabHeaderContainer").y
            verify(!banner.visible)
            compare(banner.height, 0)
            verify(child("noRecordsMessageContainer").visible === !listed)

            MainController.testPatientDatabaseFault = data.fault
            MainController.patientDatabaseFaultChanged()
            verify(banner.visible)
            compare(child("databaseFaultMessage").text, data.text)
            verify(child("tabHeaderContainer").y >= banner.y + banner.height)
            verify(child("tabHeaderContainer").y > tabsAt)
            compare(page.__myDeviceRecords.count, listed ? 10 : 0)
            // No "No records yet" under the cause: the database is not empty, it is unusable.
            verify(!child("noRecordsMessageContainer").visible)

            page.destroy()
            createPage()
            verify(child("databaseFaultBanner").visible)
            compare(child("databaseFaultMessage").text, data.text)

            // As a later start-up job that finds the file usable tells it: the fault goes,
            // then the database is ready (a file in use was not read meanwhile).
            MainController.testPatientDatabaseFault = ENUMS.STORAGE_OK
            MainController.patientDatabaseFaultChanged()
            MainController.databaseUpdated()
            verify(!child("databaseFaultBanner").visible)
            compare(child("tabHeaderContainer").y, tabsAt)
            verify(child("noRecordsMessageContainer").visible === !listed)
            compare(child("noRecordsMessage").text, "No records yet")
            page.destroy()
        }
    }

    // While the database is unusable nothing that writes into it is offered: no patient
    // is added and no selection deleted. Export, a read, stays.
    function test_unusableDatabaseOffersNoWrites() {
        createPage({ lastHeaderSelected: "Patients" })
        const addPatient = findChild(child("patientHeader"), "addPatientArea")
        verify(addPatient.enabled)
        verify(child("deleteBtn").visible)
        MainController.testPatientDatabaseFault = ENUMS.STORAGE_NOT_WRITABLE
        MainController.patientDatabaseFaultChanged()
        verify(!addPatient.enabled)
        verify(!child("deleteBtn").visible)
        verify(child("exportBtn").visible)
        mouseClick(findChild(child("patientHeader"), "captionText"))
        compare(selectedSpy.count, 0)
        compare(MainController.testCallsNamed("addPatient").length, 0)
        MainController.testPatientDatabaseFault = ENUMS.STORAGE_OK
        MainController.patientDatabaseFaultChanged()
        verify(addPatient.enabled)
        verify(child("deleteBtn").visible)
    }

    function test_rowClickOpensTheRecord() {
        createPage()
        page.checkAction(0, Qt.NoModifier)
        const list = child("recordsList")
        const record = findChild(list.itemAtIndex(3), "testRecord")
        mouseClick(findChild(record, "dateCell"))
        compare(selectedSpy.count, 1)
        compare(Array.from(selectedSpy.signalArguments[0]), ["", 7, 3, "K1000001", 1, "Results"])
    }

    function test_checkBoxClicksWithShift() {
        createPage()
        const list = child("recordsList")
        const area = (i) => findChild(findChild(list.itemAtIndex(i), "testRecord"), "checkArea")
        mouseMove(area(1))
        mouseClick(area(1))
        mouseClick(area(4), undefined, undefined, Qt.LeftButton, Qt.ShiftModifier)
        compare(checkedIndexes(), [1, 2, 3, 4])
    }

    function test_columnWidths_data() {
        return [
            { tag: "Patients", patients: true, screening: false, n: 3, shown: ["patientHeader", "thirdHeader"] },
            { tag: "Patients, screening", patients: true, screening: true, n: 4, shown: ["screeningHeader"] },
            { tag: "Results", patients: false, screening: false, n: 4, shown: ["serialNumberHeader"] },
            { tag: "Results, screening", patients: false, screening: true, n: 4, shown: ["screeningHeader"] }
        ]
    }

    function test_columnWidths(data) {
        createPage({ lastHeaderSelected: data.patients ? "Patients" : "Results" })
        setScreening(data.screening)
        const width = (child("contentContainer").width - 31.5) / data.n
        compare(child("patientHeader").width, width)
        for (const name of data.shown)
            verify(child(name).visible, name)
        compare(child("serialNumberHeader").visible, !data.patients && !data.screening)
    }

    // The list ends inside the page, above the bottom navigation bar where there is one.
    function test_listEndsInsideThePage_data() {
        return [
            { tag: "small", width: 420, height: 800, navBar: 50 },
            { tag: "medium", width: 820, height: 880, navBar: 50 },
            { tag: "large", width: 1280, height: 880, navBar: 0 }
        ]
    }

    function test_listEndsInsideThePage(data) {
        ViewportStore.updateScreenType(data.width, data.height)
        createPage()
        page.width = data.width
        page.height = data.height
        waitForRendering(page)
        const list = child("recordsList")
        const bottom = list.mapToItem(page, 0, list.height).y
        verify(list.height > 0)
        compare(bottom, data.height - data.navBar)
    }
}
