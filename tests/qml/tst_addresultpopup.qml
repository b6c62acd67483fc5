import QtQuick
import QtQuick.Controls
import QtTest
import BrenvikSolo.Cpp.Extensions 1.0
import "../../ui/global"
import "../../ui/store"
import "../../ui/components/MyDeviceSection/DeviceConnected"

// The add-result pop-up over the fake facade's records store: the unassigned sets
// it lists, the query it hands on, the pick it reports, and what survives closing.
TestCase {
    id: testCase
    name: "AddResultPopup"
    when: windowShown
    visible: true
    width: 820
    height: 800

    Component {
        id: popupComponent
        AddResultPopup {
            studyId: "P-0001"
        }
    }

    SignalSpy { id: assignedSpy; signalName: "recordAssigned" }

    // Newest first, as the store lists them; two sets belong to patients.
    function storeSets() {
        return [
            { patientId: 7, serialNumber: "K2300117", resetIndex: 2, date: "14/03/2025", studyID: "" },
            { patientId: 12, serialNumber: "n2100045", resetIndex: 1, date: "07/03/2025", studyID: "-" },
            { patientId: 7, serialNumber: "N2100045", resetIndex: 1, date: "02/01/2025", studyID: "P-0002" },
            { patientId: 107, serialNumber: "K2300117", resetIndex: 1, date: "20/12/2024", studyID: "" },
            { patientId: 3, serialNumber: "K2300117", resetIndex: 1, date: "11/11/2024", studyID: "P-0001" }
        ]
    }

    function initTestCase() {
        VxLanguage.updateLanguage("EN")
    }

    function init() {
        ViewportStore.updateScreenType(testCase.width, testCase.height)
        MainController.testReset()
        MainController.testResultSets = storeSets()
    }

    function openPopup() {
        const popup = createTemporaryObject(popupComponent, testCase)
        assignedSpy.target = popup
        assignedSpy.clear()
        popup.open()
        tryCompare(popup, "opened", true)
        return popup
    }

    function list(popup) {
        return findChild(popup.contentItem, "recordsList")
    }

    // The rows shown, as "patient id/serial number/reset index".
    function shownRows(popup) {
        const rows = []
        for (let i = 0; i < popup.__myDeviceRecords.count; ++i) {
            const row = popup.__myDeviceRecords.get(i)
            rows.push(row.patientId + "/" + row.serialNumber + "/" + row.resetIndex)
        }
        return rows
    }

    function search(popup, query) {
        findChild(popup.contentItem, "searchBar").text = query
    }

    function test_withNoUnassignedSetsItSaysSo() {
        MainController.testResultSets = storeSets().filter(r => r.studyID !== "" && r.studyID !== "-")
        const popup = openPopup()
        compare(popup.width, 400)
        compare(popup.contentItem.width, 360)
        compare(popup.contentItem.height, 500)
        const captions = ["serialNumberHeader", "deviceIdHeader", "dateHeader"]
            .map(name => findChild(popup.contentItem, name).componentText)
        compare(captions, ["Serial no.", "Device ID", "Test Date"])
        verify(findChild(popup.contentItem, "noRecordsMessageContainer").visible)
        compare(findChild(popup.contentItem, "noRecordsMessage").text, "No records yet")
        compare(list(popup).count, 0)
    }

    function test_theQueryNarrowsTheList_data() {
        return [
            { tag: "empty: every unassigned set", query: "",
              rows: ["7/K2300117/2", "12/n2100045/1", "107/K2300117/1"] },
            { tag: "0007 as the id is shown", query: "0007", rows: ["7/K2300117/2"] },
            { tag: "07: ids and a date", query: "07", rows: ["7/K2300117/2", "12/n2100045/1", "107/K2300117/1"] },
            { tag: "0107 is not patient 7", query: "0107", rows: ["107/K2300117/1"] },
            { tag: "capitals find small letters", query: "N21", rows: ["12/n2100045/1"] },
            { tag: "small letters find capitals", query: "k230", rows: ["7/K2300117/2", "107/K2300117/1"] },
            { tag: "a date", query: "12/2024", rows: ["107/K2300117/1"] },
            { tag: "nothing matches", query: "zzz", rows: [] },
            { tag: "a blank is part of the query", query: " 07", rows: [] }
        ]
    }

    function test_theQueryNarrowsTheList(data) {
        const popup = openPopup()
        search(popup, "x")
        search(popup, data.query)
        compare(popup.filter, data.query)
        const calls = MainController.testCallsNamed("getUnassignedFilteredRecords")
        compare(calls[calls.length - 1].args, [data.query])
        compare(shownRows(popup), data.rows)
        compare(findChild(popup.contentItem, "noRecordsMessageContainer").visible, data.rows.length === 0)
    }

    function test_aRowShowsTheSetUnderTheHeaders() {
        const popup = openPopup()
        waitForRendering(list(popup))
        const row = list(popup).itemAtIndex(0)
        compare(row.height, 45)
        const record = findChild(row, "record")
        compare(record.height, 31.5)
        // The pop-up is as wide on every screen, so serial numbers and dates stay whole.
        compare(findChild(findChild(record, "serialNumberCell"), "cellText").text, "K2300117")
        compare(findChild(findChild(record, "dateCell"), "cellText").text, "14/03/2025")
        compare(findChild(record, "serialNumberCell").tooltipText, "K2300117")
        compare(findChild(findChild(record, "patientIdCell"), "cellText").text, "0007")
        compare(findChild(record, "dateCell").tooltipText, "14/03/2025")
        compare(findChild(record, "resultStudyIdCell"), null)
        compare(findChild(record, "patientIdCell").width, 120)
        compare(popup.__myDeviceRecords.get(0).patientName, "")
    }

    function test_aClickReportsTheSetOnceAndCloses() {
        const popup = openPopup()
        waitForRendering(list(popup))
        mouseClick(findChild(list(popup).itemAtIndex(1), "dateCell"))
        compare(assignedSpy.count, 1)
        compare(Array.from(assignedSpy.signalArguments[0]), [12, "n2100045", 1])
        tryCompare(popup, "visible", false)
        compare(assignedSpy.count, 1)

        // Once the host has linked the set, the next opening no longer lists it.
        MainController.testResultSets = storeSets().map(r => r.patientId === 12 ? Object.assign(r, { studyID: "P-0001" })
                                                                               : r)
        popup.open()
        tryCompare(popup, "opened", true)
        compare(shownRows(popup), ["7/K2300117/2", "107/K2300117/1"])
    }

    function test_escapeAndAPressOutsideReportNothing() {
        const popup = openPopup()
        keyClick(Qt.Key_Escape)
        tryCompare(popup, "visible", false)
        popup.open()
        tryCompare(popup, "opened", true)
        mouseClick(testCase, 5, 5)
        tryCompare(popup, "visible", false)
        compare(assignedSpy.count, 0)
    }

    function test_theQueryOutlivesClosingAndTheListIsReadAgain() {
        const popup = openPopup()
        search(popup, "k230")
        compare(shownRows(popup), ["7/K2300117/2", "107/K2300117/1"])
        keyClick(Qt.Key_Escape)
        tryCompare(popup, "visible", false)
        MainController.testResultSets = [{ patientId: 8, serialNumber: "K2300117", resetIndex: 2, date: "15/03/2025",
                                          studyID: "" }].concat(storeSets())
        popup.open()
        tryCompare(popup, "opened", true)
        compare(findChild(popup.contentItem, "searchBar").text, "k230")
        compare(popup.filter, "k230")
        compare(shownRows(popup), ["8/K2300117/2", "7/K2300117/2", "107/K2300117/1"])
    }

    function test_onlyALongListScrolls() {
        const many = []
        for (let i = 1; i <= 20; ++i)
            many.push({ patientId: i, serialNumber: "K2300117", resetIndex: 1, date: "01/02/2025", studyID: "" })
        MainController.testResultSets = many
        const popup = openPopup()
        waitForRendering(list(popup))
        verify(list(popup).interactive)
        verify(findChild(popup.contentItem, "scrollBar").visible)
        search(popup, "0003")
        compare(list(popup).count, 1)
        tryCompare(list(popup), "interactive", false)
        verify(!findChild(popup.contentItem, "scrollBar").visible)
    }
}
