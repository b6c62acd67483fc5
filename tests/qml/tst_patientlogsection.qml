import QtQuick
import QtQuick.Controls
import QtTest
import BrenvikSolo.Cpp.Extensions 1.0
import "../../ui/global"
import "../../ui/navigation_sections"

TestCase {
    id: testCase
    name: "PatientLogSection"
    when: windowShown
    width: 900
    height: 800

    property bool backPressed: false

    ListModel { id: options }

    Component {
        id: sectionComponent
        PatientLogSection {
            anchors.fill: parent
            backPressed: testCase.backPressed
            refresh: false
            language: "EN"
            languageOptions: options
            active: true
            dataUsagePolicy: 0
        }
    }

    SignalSpy { id: rootSpy; signalName: "stackRoot" }
    SignalSpy { id: quickSpy; signalName: "sendQuickstarter" }

    property var section: null

    function initTestCase() {
        VxLanguage.updateLanguage("EN")
    }

    function init() {
        MainController.testReset()
        backPressed = false
        section = createTemporaryObject(sectionComponent, testCase)
        rootSpy.target = section
        quickSpy.target = section
        rootSpy.clear()
        quickSpy.clear()
    }

    function settle() {
        tryCompare(section, "busy", false)
    }

    function isRecords(page) {
        return page.__title === "RecordsPage"
    }

    function openPatient(header) {
        MainController.testPatients = [{ studyID: "S-42", patientName: "Ana", date: "01/01/2026" }]
        MainController.testResultSets = [3, 17].map(patientId => ({ patientId: patientId, serialNumber: "N123",
                                                                    resetIndex: 2, date: "01/01/2026 10:00:00",
                                                                    studyID: "S-42" }))
        section.currentItem.recordSelected("S-42", 3, 5, "N123", 2, header)
        settle()
    }

    function test_recordSelectionOpensThePatient() {
        verify(isRecords(section.currentItem))
        openPatient("Results")
        compare(section.depth, 2)
        compare(rootSpy.signalArguments[0][0], false)
        const patient = section.currentItem
        compare(patient.studyID, "S-42")
        compare(patient.patientId, 3)
        compare(patient.serialNumber, "N123")
        compare(patient.resetIndex, 2)
        compare(patient.headerSelected, "Results")

        patient.backToRecords()
        settle()
        compare(section.depth, 1)
        verify(isRecords(section.currentItem))
        compare(rootSpy.signalArguments[rootSpy.count - 1][0], true)
        // A new records page starts where the list was left.
        compare(section.currentItem.lastIdSelected, 5)
        compare(section.currentItem.lastHeaderSelected, "Results")
    }

    function test_deleteFromThePatientPage_data() {
        return [
            { tag: "result set", header: "Results", call: "dbDeleteRecord", args: [3, "N123", 2] },
            { tag: "patient", header: "Patients", call: "dbDeletePatient", args: ["S-42"] }
        ]
    }

    // Each delete returns to one records page; deleting again and again must not
    // pile records pages up.
    function test_deleteFromThePatientPage(data) {
        for (let round = 0; round < 3; ++round) {
            openPatient(data.header)
            section.currentItem.deleteBtnClicked("S-42", 3, "N123", 2)
            settle()
            compare(section.depth, 1)
            verify(isRecords(section.currentItem))
        }
        const calls = MainController.testCallsNamed(data.call)
        compare(calls.length, 3)
        compare(calls[0].args, data.args)
        compare(rootSpy.signalArguments[rootSpy.count - 1][0], true)
    }

    function test_recordsPageDeletionsGoToTheFacade() {
        section.currentItem.deleteRecord(9, "K1", 0)
        section.currentItem.deletePatient("S-1")
        compare(MainController.testCallsNamed("dbDeleteRecord")[0].args, [9, "K1", 0])
        compare(MainController.testCallsNamed("dbDeletePatient")[0].args, ["S-1"])
    }

    function test_statusText_data() {
        return [
            { tag: "synced with a time", status: ENUMS.SYNCED, time: "2026-01-31 10:00", text: "Last synced" },
            { tag: "synced without a time", status: ENUMS.SYNCED, time: "", text: "No synced yet" },
            { tag: "syncing", status: ENUMS.SYNCING, time: "2026-01-31 10:00", text: "Syncing..." },
            { tag: "syncing the first time", status: ENUMS.SYNCING, time: "", text: "Syncing..." },
            // A failure stands alone: the time of the last complete sync is not shown with it.
            { tag: "failed, disk full, given up", status: ENUMS.SYNC_FAILED, time: "2026-01-31 10:00", shown: "",
              fault: ENUMS.STORAGE_FULL, text: "Sync stopped: the disk is full. Connecting the device again resumes it." },
            { tag: "failed, disk full, waiting for room", status: ENUMS.SYNC_FAILED, time: "2026-01-31 10:00",
              shown: "", fault: ENUMS.STORAGE_FULL, waits: true,
              text: "Sync waiting: the disk is full. It goes on by itself once there is room." },
            { tag: "failed, file too large", status: ENUMS.SYNC_FAILED, time: "", shown: "",
              fault: ENUMS.STORAGE_FILE_TOO_LARGE,
              text: "Sync stopped: the patient database is larger than the system allows" },
            // Without a cause nothing failed that could be named: as any sync cut short.
            { tag: "failed without a cause", status: ENUMS.SYNC_FAILED, time: "2026-01-31 10:00",
              fault: ENUMS.STORAGE_OK, text: "Last synced" },
            { tag: "failed without a cause, never synced", status: ENUMS.SYNC_FAILED, time: "",
              fault: ENUMS.STORAGE_OK, text: "No synced yet" },
            { tag: "failed, cannot write", status: ENUMS.SYNC_FAILED, time: "", shown: "",
              fault: ENUMS.STORAGE_NOT_WRITABLE, text: "Sync stopped: the patient database cannot be written" },
            { tag: "refused, damaged", status: ENUMS.SYNC_FAILED, time: "", shown: "", fault: ENUMS.STORAGE_DAMAGED,
              text: "The patient database is damaged. It was left unchanged: replace or remove it." },
            { tag: "failed, results never sent", status: ENUMS.SYNC_FAILED, time: "2026-01-31 10:00", shown: "",
              fault: ENUMS.DEVICE_RESULTS_MISSING, text: "Sync incomplete: the device did not send all its results" },
            { tag: "failed, other results stored", status: ENUMS.SYNC_FAILED, time: "", shown: "",
              fault: ENUMS.OTHER_RESULTS_STORED,
              text: "Sync incomplete: this computer holds other results under this device's serial number" }
        ]
    }

    function publish(data) {
        MainController.testPublishSyncStatus(data.status, data.time,
                                             data.fault === undefined ? ENUMS.STORAGE_OK : data.fault,
                                             data.waits === true)
    }

    // The header follows the wait for room as it ends: given up, it says what resumes it.
    function test_theWaitForRoomAndItsEndAreToldApart() {
        MainController.testPublishSyncStatus(ENUMS.SYNC_FAILED, "", ENUMS.STORAGE_FULL, true)
        compare(section.currentItem.statusText, "Sync waiting: the disk is full. It goes on by itself once there is room.")
        MainController.testSyncWaitsForRoom = false
        compare(section.currentItem.statusText, "Sync stopped: the disk is full. Connecting the device again resumes it.")
        VxLanguage.updateLanguage("DE")
        compare(section.currentItem.statusText, VxLanguage.translatedText.PatientLog.SyncFailedFull)
        verify(section.currentItem.statusText !== VxLanguage.translatedText.PatientLog.SyncWaitingForRoom)
        VxLanguage.updateLanguage("EN")
    }

    function test_statusText(data) {
        compare(section.currentItem.statusText, "No synced yet")
        publish(data)
        compare(section.currentItem.statusText, data.text)
        compare(section.currentItem.lastSync, data.shown === undefined ? data.time : data.shown)
    }

    // A section made anew (after the inactivity logout or a new login) shows the
    // synchronisation as it stands, not the state before the first one.
    function test_aNewSectionShowsTheSynchronisationAsItStands(data) {
        publish(data)
        const later = createTemporaryObject(sectionComponent, testCase)
        compare(later.currentItem.statusText, data.text)
        compare(later.currentItem.lastSync, data.shown === undefined ? data.time : data.shown)
        // And follows it from there.
        MainController.testPublishSyncStatus(ENUMS.SYNCED, "2026-02-01 08:30", ENUMS.STORAGE_OK)
        compare(later.currentItem.statusText, "Last synced")
        compare(later.currentItem.lastSync, "2026-02-01 08:30")
    }

    function test_aNewSectionShowsTheSynchronisationAsItStands_data() {
        return test_statusText_data().filter(row => row.time !== "" || row.status !== ENUMS.SYNCED)
    }

    function test_statusTextFollowsTheLanguage() {
        MainController.testPublishSyncStatus(ENUMS.SYNCING, "", ENUMS.STORAGE_OK)
        VxLanguage.updateLanguage("ES")
        compare(section.currentItem.statusText, VxLanguage.translatedText.PatientLog.Syncing)
        VxLanguage.updateLanguage("EN")
        compare(section.currentItem.statusText, "Syncing...")
    }

    // A result opened after another shows none of the earlier result's values.
    function test_detailedResultLeavesNoRoleOfThePreviousOne() {
        openPatient("Results")
        const first = Qt.createQmlObject('import QtQuick; ListModel {
            ListElement { s: "-1.00"; zk3: 0.25 } }', testCase)
        const second = Qt.createQmlObject('import QtQuick; ListModel { ListElement { s: "-2.00" } }', testCase)
        section.currentItem.detailedResultBtnPressed(first, "OD", 1, "01/01/2026", 1, "17", 1, first, first)
        settle()
        compare(section.currentItem.result.get(0).zk3, 0.25)
        section.currentItem.returnBtnClicked()
        settle()
        section.currentItem.detailedResultBtnPressed(second, "OD", 1, "01/01/2026", 1, "17", 1, first, first)
        settle()
        compare(section.currentItem.result.count, 1)
        compare(section.currentItem.result.get(0).s, "-2.00")
        // The list keeps its roles: one the row lacks reads as empty, not as the earlier value.
        verify(section.currentItem.result.get(0).zk3 !== 0.25)
        first.destroy()
        second.destroy()
    }

    function test_resultsPagesTakeThePatientPagesPlace() {
        openPatient("Results")
        const results = Qt.createQmlObject('import QtQuick; ListModel {
            ListElement { s: "-1.00" } ListElement { s: "-2.00" } ListElement { s: "-3.00" } }', testCase)
        section.currentItem.detailedResultBtnPressed(results, "OS", 1, "01/01/2026", 3, "17", 1, results, results)
        settle()
        compare(section.depth, 2)
        compare(section.currentItem.result.get(0).s, "-3.00")
        compare(section.currentItem.patientId, 17)
        verify(!section.currentItem.zernikesFromShadow)

        section.currentItem.returnBtnClicked()
        settle()
        compare(section.depth, 1)
        compare(section.currentItem.patientId, 17)
        compare(section.currentItem.studyID, "S-42")

        section.currentItem.screeningResultBtnPressed("OD", 2, "02/01/2026", 3, "18", 0, "K9", false)
        settle()
        compare(section.currentItem.serialNumber, "K9")
        verify(!section.currentItem.deviceModel)
        section.currentItem.returnBtnClicked()
        settle()
        compare(section.currentItem.serialNumber, "K9")
        results.destroy()
    }

    // A study id renamed or linked on the patient page is the one the next patient page
    // (after a results page) opens.
    function test_theNewStudyIdReachesTheNextPatientPage() {
        openPatient("Patients")
        section.currentItem.studyIdUpdated("S-43")
        const results = Qt.createQmlObject('import QtQuick; ListModel { ListElement { s: "-1.00" } }', testCase)
        section.currentItem.detailedResultBtnPressed(results, "OD", 1, "01/01/2026", 1, "3", 0, results, results)
        settle()
        compare(section.currentItem.studyId, "S-43")
        section.currentItem.returnBtnClicked()
        settle()
        compare(section.currentItem.studyID, "S-43")
        compare(section.currentItem.headerSelected, "Patients")
        results.destroy()
    }

    function test_backPressReturnsToANewRecordsPage() {
        openPatient("Patients")
        backPressed = !backPressed
        settle()
        compare(section.depth, 1)
        verify(isRecords(section.currentItem))
    }

    function test_quickStartFlagIsRelayed() {
        section.currentItem.sendQuickstart(1)
        compare(quickSpy.count, 1)
        compare(quickSpy.signalArguments[0][0], 1)
    }
}
