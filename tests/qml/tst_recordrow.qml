import QtQuick
import QtTest
import BrenvikSolo.Cpp.Extensions 1.0
import "../../ui/global"
import "../../ui/store"
import "../../ui/components/PatientLogSection"

// The records list's pieces on their own: the record row and its cells, the tab
// and column headers and the list's toolbar.
TestCase {
    id: testCase
    name: "RecordRow"
    when: windowShown
    visible: true
    width: 1000
    height: 400

    ListModel { id: languages }

    Component {
        id: rowComponent
        Item {
            width: 900
            height: 31.5
            property alias record: record
            TestRecord {
                id: record
                patientId: 7
                date: "12/03/2025"
                serialNumber: "N2000002"
                studyID: "P-0001"
                textColor: Colors.slateGray
                checked: false
                anyChecked: false
                patientName: "Ana"
                patientsRecordsActive: false
                popUp: false
                screeningEnabled: false
                screeningPassed: false
            }
        }
    }

    Component {
        id: tabsComponent
        Item {
            width: 400
            height: 40
            property alias leftTab: leftTab
            property alias rightTab: rightTab
            RecordsHeader { id: leftTab; anchors.left: parent.left; text: "Patients"; active: false; enabled: true }
            RecordsHeader { id: rightTab; anchors.left: leftTab.right; text: "Results"; active: true; enabled: true }
        }
    }

    Component {
        id: columnComponent
        Item {
            width: 200
            height: 50
            property alias header: header
            ColumnHeader { id: header; width: 200; componentText: "Patient ID"; isButton: true }
        }
    }

    Component {
        id: toolbarComponent
        Item {
            width: testCase.width
            height: 200
            property alias bar: bar
            TopNavBarPatientLog {
                id: bar
                elementsVisible: true
                searchText: ""
                dbStatusText: "Last synced"
                lastSync: "2025-03-14 09:05"
                language: "EN"
                languageOptions: languages
                dataUsagePolicy: 0
                diopterPrecision: 1
                axisPrecision: 2
                cylinderNotation: 1
                eyeNotation: 0
                keratometryUnit: 0
                keratometryIndex: 3
                matchCurrentDevice: 0
                vaNotation: 0
                deviceConnected: false
                deviceModel: 0
            }
        }
    }

    SignalSpy { id: spy }

    function initTestCase() {
        VxLanguage.updateLanguage("EN")
    }

    function init() {
        MainController.testReset()
        ViewportStore.updateScreenType(1280, 880)
        watch(null, "")
    }

    function watch(target, signalName) {
        spy.target = null
        spy.signalName = signalName
        spy.target = target
        spy.clear()
    }

    function createRow(properties) {
        const holder = createTemporaryObject(rowComponent, testCase)
        for (const name in properties)
            holder.record[name] = properties[name]
        waitForRendering(holder)
        return holder.record
    }

    function cell(record, name) {
        return findChild(record, name)
    }

    function shown(record) {
        const names = ["serialNumberCell", "studyIdCell", "patientIdCell", "screeningCell", "patientNameCell",
                       "dateCell", "resultStudyIdCell"]
        return names.filter(name => cell(record, name) !== null && cell(record, name).visible
                                    && cell(record, name).width > 0)
    }

    function test_layouts_data() {
        return [
            { tag: "Patients", props: { patientsRecordsActive: true }, cells: ["studyIdCell", "patientNameCell",
                                                                          "dateCell"], n: 3 },
            { tag: "Patients, screening", props: { patientsRecordsActive: true, screeningEnabled: true },
              cells: ["studyIdCell", "screeningCell", "patientNameCell", "dateCell"], n: 4 },
            { tag: "Results", props: {}, cells: ["serialNumberCell", "patientIdCell", "dateCell",
                                                 "resultStudyIdCell"], n: 4 },
            { tag: "Results, screening", props: { screeningEnabled: true },
              cells: ["patientIdCell", "screeningCell", "dateCell", "resultStudyIdCell"], n: 4 },
            { tag: "pop-up", props: { popUp: true }, cells: ["serialNumberCell", "patientIdCell", "dateCell"], n: 3,
              full: true }
        ]
    }

    function test_layouts(data) {
        const record = createRow(data.props)
        compare(shown(record), data.cells)
        const width = (900 - (data.full ? 0 : 31.5)) / data.n
        compare(cell(record, "dateCell").width, width)
        compare(findChild(record, "checkColumn").visible, !data.full)
    }

    function test_patientIdIsPadded_data() {
        return [{ id: 7, text: "0007" }, { id: 0, text: "0000" }, { id: 12345, text: "12345" }]
    }

    function test_patientIdIsPadded(data) {
        const record = createRow({ patientId: data.id })
        compare(cell(record, "patientIdCell").componentText, data.text)
        compare(cell(record, "patientIdCell").tooltipText, data.text)
    }

    // Study ids and names shorten at 26/16 characters on Large screens and 10/7 on the
    // others; serial numbers and days are always whole, their columns as wide as they need.
    function test_shortening_data() {
        return [
            { tag: "serial, large", large: true, props: { serialNumber: "N200000200" }, cell: "serialNumberCell",
              text: "N200000200" },
            { tag: "serial, small", large: false, props: { serialNumber: "N200000200" }, cell: "serialNumberCell",
              text: "N200000200" },
            { tag: "date on Results, small", large: false, props: { date: "12/03/2025" }, cell: "dateCell",
              text: "12/03/2025" },
            { tag: "date on Patients, small", large: false, props: { date: "12/03/2025", patientsRecordsActive: true },
              cell: "dateCell", text: "12/03/2025" },
            { tag: "study id, small", large: false, props: { studyID: "SCH-2024-0117" }, cell: "resultStudyIdCell",
              text: "SCH-202..." },
            { tag: "name, large", large: true,
              props: { patientName: "Anastasia Konstantinopoulou-Smith", patientsRecordsActive: true },
              cell: "patientNameCell", text: "Anastasia Konstantinopoulo..." },
            { tag: "name with screening", large: true,
              props: { patientName: "Anastasia Konstantinopoulou", patientsRecordsActive: true,
                       screeningEnabled: true }, cell: "patientNameCell", text: "Anastasia Konsta..." },
            { tag: "empty study id", large: true, props: { studyID: "" }, cell: "resultStudyIdCell", text: "" }
        ]
    }

    function test_shortening(data) {
        ViewportStore.updateScreenType(data.large ? 1280 : 420, 880)
        const record = createRow(data.props)
        compare(cell(record, data.cell).componentText, data.text)
        const whole = cell(record, data.cell).tooltipText
        verify(data.text.endsWith("...") ? whole.length > data.text.length - 3 : whole === data.text)
    }

    function test_screeningCell_data() {
        return [
            { tag: "pending", passed: false, tip: "FAIL", icon: "ScreenFailOrange" },
            { tag: "passed", passed: true, tip: "PASS", icon: "ScreenPassLightGray" }
        ]
    }

    function test_screeningCell(data) {
        const record = createRow({ screeningEnabled: true, screeningPassed: data.passed })
        const screening = cell(record, "screeningCell")
        compare(screening.tooltipText, data.tip)
        verify(!findChild(screening, "cellText").visible)
        verify(String(findChild(screening, "screeningIcon").source).indexOf(data.icon) >= 0)
        // A text cell shows its text whatever the outcome.
        verify(findChild(cell(record, "dateCell"), "cellText").visible)
    }

    function test_checkBox() {
        const record = createRow({})
        const box = findChild(record, "checkBtn")
        const area = findChild(record, "checkArea")
        watch(record, "checkClicked")
        mouseMove(cell(record, "dateCell"), 5, 5)
        tryVerify(() => box.visible)
        mouseClick(area, undefined, undefined, Qt.LeftButton, Qt.ShiftModifier)
        compare(spy.count, 1)
        verify(spy.signalArguments[0][0] & Qt.ShiftModifier)
        // The row does not change its own state.
        verify(!record.checked)
        mouseMove(testCase, 990, 390)
        tryVerify(() => !box.visible)
        mouseClick(area)
        compare(spy.count, 1)
        record.checked = true
        verify(!box.visible)
        record.anyChecked = true
        verify(box.visible)
        compare(box.color, Colors.vxOrange)
    }

    function test_clickOnACellOpens() {
        const record = createRow({})
        watch(record, "clicked")
        mouseClick(cell(record, "patientIdCell"))
        compare(spy.count, 1)
    }

    function test_tabs() {
        const tabs = createTemporaryObject(tabsComponent, testCase)
        compare(tabs.leftTab.width, 200)
        compare(findChild(tabs.rightTab, "headerText").color, Colors.vxOrange)
        compare(findChild(tabs.leftTab, "headerText").color, Colors.darkGray)
        watch(tabs.rightTab, "clicked")
        mousePress(tabs.rightTab)
        compare(spy.count, 1)
        mouseRelease(tabs.rightTab)
        tabs.leftTab.enabled = false
        compare(findChild(tabs.leftTab, "headerText").color, Colors.lightGray)
        spy.target = tabs.leftTab
        spy.clear()
        mousePress(tabs.leftTab)
        mouseRelease(tabs.leftTab)
        compare(spy.count, 0)
    }

    function test_columnHeaderAsButton() {
        const holder = createTemporaryObject(columnComponent, testCase)
        const caption = findChild(holder.header, "captionText")
        compare(caption.color, Colors.vxOrange)
        watch(holder.header, "addPatientBtnClicked")
        mouseClick(caption)
        compare(spy.count, 1)
        holder.header.isButton = false
        compare(caption.color, Colors.slateGray)
        mouseClick(caption)
        compare(spy.count, 1)
    }

    function test_toolbarLayouts() {
        const holder = createTemporaryObject(toolbarComponent, testCase)
        const bar = holder.bar
        compare(bar.height, 110)
        compare(findChild(bar, "lastSync").text, "Last synced 2025-03-14 09:05")
        ViewportStore.updateScreenType(820, 880)
        compare(bar.height, 150)
        bar.elementsVisible = false
        compare(bar.height, 110)
        verify(!findChild(bar, "searchBar").visible)
    }

    function test_toolbarRelaysTheSearchAndTheMenu() {
        const holder = createTemporaryObject(toolbarComponent, testCase)
        const bar = holder.bar
        watch(bar, "searchRecordsChanged")
        bar.searchText = "ab"
        compare(spy.count, 1)
        compare(spy.signalArguments[0][0], "ab")
        bar.searchText = "ab"
        compare(spy.count, 1)
        const menu = findChild(bar, "hamburgerMenu")
        compare(menu.page, ENUMS.RECORDS_PAGE)
        compare(menu.diopterPrecision, 1)
        for (const [menuSignal, barSignal] of [["exportBtnClicked", "exportCSV"], ["deleteBtnClicked", "deleteDB"],
                                                ["screeningInteractionBlocked", "screeningInteractionBlocked"]]) {
            spy.clear()
            spy.signalName = barSignal
            menu[menuSignal]()
            compare(spy.count, 1, barSignal)
        }
        spy.clear()
        spy.signalName = "displayConfigurationChanged"
        menu.displayConfigurationChanged(-1, 1, 0, 0, 0, 3, 0, 0)
        compare(Array.from(spy.signalArguments[0]), [-1, 1, 0, 0, 0, 3, 0, 0])
    }
}
