import QtQuick
import QtQuick.Controls
import QtTest
import "../../ui/global"
import "../../ui/store"
import "../../ui/components/MyDeviceSection/DeviceNotConnected"

// The device list on its own, with an owner that changes nothing: its sizes by
// screen class, what it reports for clicks, marks and searches, and its delete mode.
TestCase {
    id: testCase
    name: "ListDevices"
    when: windowShown
    visible: true
    width: 600
    height: 800

    ListModel { id: devices }

    Component {
        id: listComponent
        ListDevices {
            width: 450
            headerTitle: VxLanguage.translatedText.Device.PrevConnected
            devicesList: devices
            availableHeight: 300
            enableDelete: true
        }
    }

    SignalSpy { id: clickSpy; signalName: "deviceClicked" }
    SignalSpy { id: deleteSpy; signalName: "deleteDeviceClicked" }
    SignalSpy { id: scanSpy; signalName: "scanClicked" }
    SignalSpy { id: searchSpy; signalName: "searchDevicesChanged" }

    function initTestCase() {
        VxLanguage.updateLanguage("EN")
    }

    function init() {
        ViewportStore.updateScreenType(1280, 880)
    }

    function createList(rows, properties) {
        devices.clear()
        for (let i = 0; i < rows; ++i)
            devices.append({ devName: "Brenvik Solo " + i, devMAC: "00:00:00:00:00:0" + i })
        const list = createTemporaryObject(listComponent, testCase, properties || {})
        for (const spy of [clickSpy, deleteSpy, scanSpy, searchSpy]) {
            spy.target = list
            spy.clear()
        }
        waitForRendering(list)
        return list
    }

    function row(list, position) {
        return findChild(list, "devicesListView").itemAtIndex(position)
    }

    function checkBox(list, position) {
        return findChild(row(list, position), "checkBox")
    }

    function markRow(list, position) {
        const item = row(list, position)
        mouseMove(item, item.width / 2, item.height / 2)
        tryCompare(checkBox(list, position), "visible", true)
        mouseClick(checkBox(list, position))
    }

    function test_bodyHeightByScreen_data() {
        return [
            { tag: "empty", width: 1280, rows: 0, body: 0, scrolls: false },
            { tag: "large, five rows fit", width: 1280, rows: 5, body: 225, scrolls: false },
            { tag: "large, six rows scroll", width: 1280, rows: 6, body: 250, scrolls: true },
            { tag: "medium, six rows", width: 820, rows: 6, body: 270, scrolls: false },
            { tag: "small, six rows", width: 420, rows: 6, body: 270, scrolls: false }
        ]
    }

    function test_bodyHeightByScreen(data) {
        ViewportStore.updateScreenType(data.width, 880)
        const list = createList(data.rows)
        const body = findChild(list, "devicesListView")
        compare(findChild(list, "listHeader").height, 100)
        compare(body.height, data.body)
        compare(list.implicitHeight, 100 + data.body)
        compare(body.interactive, data.scrolls)
        compare(findChild(list, "listScrollBar").visible, data.scrolls)
    }

    function test_searchFieldOnlyUnderTheFirstTitle() {
        const list = createList(2)
        verify(findChild(list, "searchBar").visible)
        list.headerTitle = VxLanguage.translatedText.Device.OtherDevices
        verify(!findChild(list, "searchBar").visible)
        compare(findChild(list, "listHeader").height, 100)
    }

    function test_everyChangeOfTheSearchTextIsReported() {
        const list = createList(2)
        const searchBar = findChild(list, "searchBar")
        mouseClick(searchBar)
        keyClick("a")
        keyClick("b")
        compare(searchSpy.count, 2)
        compare(searchSpy.signalArguments[0][0], "a")
        compare(searchSpy.signalArguments[1][0], "ab")
        // The clear button at the right end of the field.
        mouseClick(searchBar, searchBar.width - searchBar.height / 2, searchBar.height / 2)
        compare(searchSpy.count, 3)
        compare(searchSpy.signalArguments[2][0], "")
        compare(devices.count, 2)
        // A text from the owner that differs from the shown one.
        list.searchText = "solo"
        compare(searchSpy.count, 4)
        compare(searchSpy.signalArguments[3][0], "solo")
    }

    function test_clicksReportThePosition() {
        const list = createList(3)
        mouseClick(row(list, 1))
        compare(clickSpy.count, 1)
        compare(clickSpy.signalArguments[0][0], 1)
        // Outside the 31-px name area, and in the check-box cell outside the box.
        mouseClick(row(list, 1), 100, 3)
        mouseClick(row(list, 1), list.width - 2, 22)
        compare(clickSpy.count, 1)
        compare(list.__nChecked, 0)
    }

    function test_aLongPressIsNoClick() {
        const list = createList(2)
        const item = row(list, 0)
        mousePress(item, 100, 22)
        wait(Qt.styleHints.mousePressAndHoldInterval + 200)
        mouseRelease(item, 100, 22)
        compare(clickSpy.count, 0)
    }

    function test_deleteReportsEveryMarkHighestFirst() {
        const list = createList(4)
        const deleteBtn = findChild(list, "deleteBtn")
        verify(!deleteBtn.visible)
        markRow(list, 2)
        markRow(list, 0)
        verify(deleteBtn.visible)
        verify(checkBox(list, 1).visible && checkBox(list, 3).visible)
        mouseClick(deleteBtn)
        compare(deleteSpy.count, 2)
        compare(deleteSpy.signalArguments[0][0], 2)
        compare(deleteSpy.signalArguments[1][0], 0)
        compare(list.__nChecked, 0)
        verify(!deleteBtn.visible)
        verify(!row(list, 0).checked && !row(list, 2).checked)
        compare(devices.count, 4)
    }

    function test_unmarkingTheLastMarkEndsTheDeleteMode() {
        const list = createList(2)
        markRow(list, 1)
        verify(findChild(list, "deleteBtn").visible)
        mouseClick(checkBox(list, 1))
        compare(list.__nChecked, 0)
        verify(!findChild(list, "deleteBtn").visible)
    }

    function test_clickingANameKeepsTheMarks() {
        const list = createList(2)
        markRow(list, 1)
        mouseClick(row(list, 0))
        compare(clickSpy.count, 1)
        compare(list.__nChecked, 1)
    }

    function test_anOwnerRefillDropsTheMarks() {
        const list = createList(3)
        markRow(list, 1)
        devices.remove(0)
        compare(list.__nChecked, 0)
        verify(!findChild(list, "deleteBtn").visible)
    }

    function test_scanListOffersNoDeleteMode() {
        const list = createList(2, { showScanning: true, playScanning: true })
        const item = row(list, 0)
        mouseMove(item, item.width / 2, item.height / 2)
        wait(50)
        verify(!checkBox(list, 0).visible)
        verify(!findChild(list, "deleteBtn").visible)
        const scan = findChild(list, "scanningIconContainer")
        verify(scan.visible)
        verify(findChild(list, "scanSpinner").playing)
        mouseClick(scan)
        list.playScanning = false
        verify(!findChild(list, "scanSpinner").playing)
        mouseClick(scan)
        compare(scanSpy.count, 2)
    }

    function test_aDisabledListTakesNoInput() {
        const list = createList(2, { showScanning: true })
        list.enabled = false
        mouseClick(row(list, 0))
        mouseClick(findChild(list, "scanningIconContainer"))
        compare(clickSpy.count, 0)
        compare(scanSpy.count, 0)
    }
}
