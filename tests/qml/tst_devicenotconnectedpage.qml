import QtQuick
import QtQuick.Controls
import QtTest
import BrenvikSolo.Cpp.Extensions 1.0
import "../../ui/global"
import "../../ui/store"
import "../../ui/navigation_sections"
import "../../ui/screens/MyDeviceSection"
import "../../ui/components/Messages"

// The device discovery page against the fake facade: the device lists it builds
// from the facade's reports, what a tap, a search and the delete mode ask of the
// facade, the connecting state with its give-up timer, the pop-ups and the
// column layout. The give-up intervals are shortened.
TestCase {
    id: testCase
    name: "DeviceNotConnectedPage"
    when: windowShown
    visible: true
    width: 1280
    height: 880

    readonly property string twoDevices: "Device A,AA:AA:AA:AA:AA:01;Device B,BB:BB:BB:BB:BB:02"
    readonly property string threeDevices: "Device A,AA:AA:AA:AA:AA:01;Device B,BB:BB:BB:BB:BB:02;"
                                           + "Device C,CC:CC:CC:CC:CC:03"

    ListModel { id: languages }

    Component {
        id: pageComponent
        DeviceNotConnectedPage {
            width: testCase.width
            height: testCase.height
            language: "EN"
            languageOptions: languages
            dataUsagePolicy: 0
            giveUpInterval: 300
            tapGiveUpInterval: 600
        }
    }

    Component {
        id: sectionComponent
        MyDeviceSection {
            width: testCase.width - Sizes.sideNavBarWidth
            height: testCase.height
            backPressed: false
            refresh: false
            language: "EN"
            languageOptions: languages
            active: true
            dataUsagePolicy: 0
        }
    }

    SignalSpy { id: languageSpy; signalName: "languageSelectedChanged" }
    SignalSpy { id: signOutSpy; signalName: "signOutBtnClicked" }

    function initTestCase() {
        VxLanguage.updateLanguage("EN")
    }

    function init() {
        MainController.testReset()
        ViewportStore.updateScreenType(testCase.width, testCase.height)
    }

    // A page created while the link is in `status` with `paired` devices, once its
    // first scan (if any) has started; the fake's record starts empty.
    function createPage(status, paired) {
        MainController.testEmitBluetoothStatus(status, "", "", "")
        MainController.testSetPairedDevicesList(paired === undefined ? "" : paired)
        MainController.testCalls = []
        const page = createTemporaryObject(pageComponent, testCase)
        verify(page)
        waitForRendering(page)
        return page
    }

    function child(page, name) {
        return findChild(page, name)
    }

    function names(model) {
        const all = []
        for (let i = 0; i < model.count; ++i)
            all.push(model.get(i).devName)
        return all
    }

    function calls(name) {
        return MainController.testCallsNamed(name).map(c => c.args)
    }

    function found(name, mac) {
        MainController.testEmitBluetoothStatus(ENUMS.SCANNING, name, mac, "")
    }

    // --- the device lists ---

    function test_pairedDevicesString_data() {
        return [
            { tag: "empty", text: "", rows: [] },
            { tag: "three entries, the middle one empty", text: "Solo 1,01:01;;Solo 3,03:03",
              rows: [["Solo 1", "01:01"], ["Solo 3", "03:03"]] },
            { tag: "a name without an address", text: "Solo 1,", rows: [] },
            { tag: "an address without a name", text: ",01:01", rows: [] },
            { tag: "no comma", text: "Solo 1", rows: [] },
            { tag: "parts after the second are ignored", text: "Solo 1,01:01,extra",
              rows: [["Solo 1", "01:01"]] }
        ]
    }

    function test_pairedDevicesString(data) {
        const page = createPage(ENUMS.BTON, data.text)
        compare(page.__pairedDevices.count, data.rows.length)
        for (let i = 0; i < data.rows.length; ++i) {
            compare(page.__pairedDevices.get(i).devName, data.rows[i][0])
            compare(page.__pairedDevices.get(i).devMAC, data.rows[i][1])
        }
        compare(names(page.__pairedDevicesFiltered), names(page.__pairedDevices))
    }

    function test_filterActsOnTheShownRows_data() {
        return [
            { tag: "b", filter: "b", shown: ["Device B"] },
            { tag: "B", filter: "B", shown: ["Device B"] },
            { tag: "device", filter: "device", shown: ["Device A", "Device B"] }
        ]
    }

    function test_filterActsOnTheShownRows(data) {
        const page = createPage(ENUMS.BTON, twoDevices)
        const list = child(page, "pairedDevicesList")
        list.searchDevicesChanged(data.filter)
        compare(list.searchText, data.filter)
        compare(names(page.__pairedDevicesFiltered), data.shown)

        list.deviceClicked(0)
        list.deleteDeviceClicked(0)
        const first = data.shown[0] === "Device A" ? "AA:AA:AA:AA:AA:01" : "BB:BB:BB:BB:BB:02"
        compare(calls("connectToDevice"), [[first]])
        compare(calls("deletePairedDevice"), [[first]])
        // The facade's new list is filtered again with the same text.
        compare(names(page.__pairedDevicesFiltered), data.shown.slice(1))
    }

    function test_typingIntoTheSearchFieldFilters() {
        const page = createPage(ENUMS.BTON, twoDevices)
        const searchBar = findChild(child(page, "pairedDevicesList"), "searchBar")
        mouseClick(searchBar)
        keyClick("a")
        compare(page.__filter, "a")
        compare(names(page.__pairedDevicesFiltered), ["Device A"])
    }

    function test_aNewPageStartsAfresh() {
        let page = createPage(ENUMS.BTON, twoDevices)
        child(page, "pairedDevicesList").searchDevicesChanged("b")
        page.destroy()
        MainController.testCalls = []
        page = createTemporaryObject(pageComponent, testCase)
        compare(page.__filter, "")
        compare(child(page, "pairedDevicesList").searchText, "")
        compare(names(page.__pairedDevicesFiltered), ["Device A", "Device B"])
        compare(calls("isDeviceNotConnectedPageActive"), [[true]])
        // The scan starts once the page is in place.
        tryVerify(() => calls("startScanning").length === 1)
    }

    function test_firstScanByStatus_data() {
        return [
            { tag: "off", status: ENUMS.BTOFF, scans: 0 },
            { tag: "on", status: ENUMS.BTON, scans: 1 },
            // A running scan found its devices before the page existed.
            { tag: "scanning", status: ENUMS.SCANNING, scans: 1 },
            { tag: "pairing", status: ENUMS.PAIRING, scans: 0 }
        ]
    }

    function test_firstScanByStatus(data) {
        createPage(data.status, "")
        wait(50)
        compare(calls("startScanning").length, data.scans)
    }

    function test_nearbyDevicesFromScanReports() {
        const page = createPage(ENUMS.BTON, twoDevices)
        tryCompare(page, "__btStatus", ENUMS.SCANNING)
        found("Brenvik Solo 7", "77:77")
        found("Device B", "BB:BB:BB:BB:BB:02") // paired
        found("", "88:88")
        found("Brenvik Solo 9", "")
        found("Brenvik Solo 9", "99:99")
        compare(names(page.__nearbyDevices), ["Brenvik Solo 7", "Brenvik Solo 9"])

        child(page, "nearbyDevicesList").deviceClicked(1)
        compare(calls("connectToDevice"), [["99:99"]])
    }

    function test_newScanEmptiesTheNearbyList_data() {
        return [
            { tag: "scanning", status: ENUMS.SCANNING },
            { tag: "on", status: ENUMS.BTON },
            { tag: "pairing", status: ENUMS.PAIRING }
        ]
    }

    function test_newScanEmptiesTheNearbyList(data) {
        const page = createPage(ENUMS.BTON, "")
        tryCompare(page, "__btStatus", ENUMS.SCANNING)
        found("Brenvik Solo 7", "77:77")
        MainController.testEmitBluetoothStatus(data.status, "", "", "")
        MainController.startScanningStarted()
        compare(page.__nearbyDevices.count, 0)
    }

    function test_scanButtonScansOnlyWhileOn() {
        const page = createPage(ENUMS.BTON, "")
        tryCompare(page, "__btStatus", ENUMS.SCANNING)
        const nearby = child(page, "nearbyDevicesList")
        verify(nearby.playScanning)
        MainController.testCalls = []
        nearby.scanClicked()
        compare(calls("startScanning").length, 0)
        MainController.testEmitBluetoothStatus(ENUMS.BTON, "", "", "")
        verify(!nearby.playScanning)
        nearby.scanClicked()
        compare(calls("startScanning").length, 1)
    }

    // --- forgetting devices ---

    function markRow(list, position) {
        const row = findChild(list, "devicesListView").itemAtIndex(position)
        mouseMove(row, row.width / 2, row.height / 2)
        const box = findChild(row, "checkBox")
        tryCompare(box, "visible", true)
        mouseClick(box)
        verify(row.checked)
    }

    // Each report removes a row before the next: only highest-first keeps the
    // remaining positions on the rows the user marked.
    function test_markedDevicesAreForgottenHighestFirst_data() {
        return [{ tag: "marked 2, then 0", marks: [2, 0] }, { tag: "marked 0, then 2", marks: [0, 2] }]
    }

    function test_markedDevicesAreForgottenHighestFirst(data) {
        const page = createPage(ENUMS.BTON, threeDevices)
        const list = child(page, "pairedDevicesList")
        for (const position of data.marks)
            markRow(list, position)
        const deleteBtn = findChild(list, "deleteBtn")
        verify(deleteBtn.visible)
        mouseClick(deleteBtn)
        compare(calls("deletePairedDevice"), [["CC:CC:CC:CC:CC:03"], ["AA:AA:AA:AA:AA:01"]])
        compare(names(page.__pairedDevicesFiltered), ["Device B"])
        compare(list.__nChecked, 0)
        verify(!deleteBtn.visible)
    }

    function test_aSearchDropsTheMarks() {
        const page = createPage(ENUMS.BTON, threeDevices)
        const list = child(page, "pairedDevicesList")
        markRow(list, 0)
        markRow(list, 1)
        mouseClick(findChild(list, "searchBar"))
        keyClick("d")
        compare(names(page.__pairedDevicesFiltered), ["Device A", "Device B", "Device C"])
        compare(list.__nChecked, 0)
        const deleteBtn = findChild(list, "deleteBtn")
        verify(!deleteBtn.visible)
        mouseClick(deleteBtn)
        compare(calls("deletePairedDevice"), [])
    }

    function test_aConnectionRefillDropsTheMarks() {
        const page = createPage(ENUMS.BTON, twoDevices)
        const list = child(page, "pairedDevicesList")
        markRow(list, 1)
        MainController.testSetPairedDevicesList("Device B,BB:BB:BB:BB:BB:02;Device A,AA:AA:AA:AA:AA:01")
        compare(list.__nChecked, 0)
        verify(!findChild(list, "deleteBtn").visible)
    }

    // --- connecting ---

    function listsEnabled(page) {
        return child(page, "pairedDevicesList").enabled && child(page, "nearbyDevicesList").enabled
    }

    function test_connectingTimeline() {
        const page = createPage(ENUMS.BTON, twoDevices)
        tryCompare(page, "__btStatus", ENUMS.SCANNING)
        const timer = child(page, "connectGiveUpTimer")
        const busy = child(page, "loadingInd")
        const spinner = child(page, "connectingSpinner")

        child(page, "pairedDevicesList").deviceClicked(1)
        compare(calls("connectToDevice"), [["BB:BB:BB:BB:BB:02"]])
        verify(page.__connecting && !listsEnabled(page) && spinner.visible && !busy.visible)
        compare(child(page, "pairedDevicesList").opacity, 0.4)
        verify(timer.running)
        compare(timer.interval, page.tapGiveUpInterval)

        const steps = [
            { report: () => MainController.testEmitBluetoothStatus(ENUMS.PAIRING, "", "", ""), busy: true,
              timer: false },
            { report: () => MainController.btConnectionErrorOccurred(ENUMS.READ_WRITE_ERROR), busy: true,
              timer: true },
            { report: () => MainController.testEmitBluetoothStatus(ENUMS.BTON, "", "", ""), busy: false,
              timer: true },
            { report: () => MainController.testEmitBluetoothStatus(ENUMS.PAIRING, "", "", ""), busy: true,
              timer: false },
            { report: () => MainController.btConnectionErrorOccurred(ENUMS.READ_WRITE_ERROR), busy: true,
              timer: true },
            { report: () => MainController.testEmitBluetoothStatus(ENUMS.BTON, "", "", ""), busy: false,
              timer: true }
        ]
        for (let i = 0; i < steps.length; ++i) {
            steps[i].report()
            compare(busy.visible, steps[i].busy, "busy pop-up after step " + i)
            compare(timer.running, steps[i].timer, "give-up timer after step " + i)
            if (steps[i].timer)
                compare(timer.interval, page.giveUpInterval)
            verify(page.__connecting && !listsEnabled(page), "still connecting after step " + i)
        }
        child(page, "msg").close()

        // Silence: the page gives up after the last error.
        tryCompare(page, "__connecting", false)
        verify(listsEnabled(page))
        verify(!spinner.visible)
        compare(page.__btStatus, ENUMS.BTON)
    }

    function test_aTapWhileConnectingCallsNothing() {
        const page = createPage(ENUMS.BTON, twoDevices)
        child(page, "pairedDevicesList").deviceClicked(0)
        child(page, "nearbyDevicesList").deviceClicked(0)
        child(page, "pairedDevicesList").deviceClicked(1)
        compare(calls("connectToDevice"), [["AA:AA:AA:AA:AA:01"]])
    }

    // The facade drops a request while the link is off or for an unknown address.
    function test_aDroppedRequestIsGivenUp() {
        const page = createPage(ENUMS.BTON, twoDevices)
        child(page, "pairedDevicesList").deviceClicked(0)
        verify(page.__connecting)
        tryCompare(page, "__connecting", false, 5000)
        verify(listsEnabled(page))
    }

    function test_attemptEndsAtOnce_data() {
        return [
            { tag: "SCANNING", status: ENUMS.SCANNING },
            { tag: "CONNECTED", status: ENUMS.CONNECTED },
            { tag: "BTOFF", status: ENUMS.BTOFF }
        ]
    }

    function test_attemptEndsAtOnce(data) {
        const page = createPage(ENUMS.BTON, twoDevices)
        child(page, "pairedDevicesList").deviceClicked(0)
        MainController.testEmitBluetoothStatus(ENUMS.PAIRING, "", "", "")
        MainController.testEmitBluetoothStatus(data.status, "", "", "")
        verify(!page.__connecting)
        verify(!child(page, "connectGiveUpTimer").running)
    }

    function test_aScanErrorEndsTheAttempt() {
        const page = createPage(ENUMS.BTON, twoDevices)
        child(page, "pairedDevicesList").deviceClicked(0)
        MainController.btScanErrorOccurred(ENUMS.INPUT_OUTPUT_ERROR)
        verify(!page.__connecting)
        verify(!child(page, "connectGiveUpTimer").running)
        verify(!child(page, "msg").visible)
    }

    function test_anErrorWithoutAttemptStartsNoTimer() {
        const page = createPage(ENUMS.BTON, "")
        MainController.btConnectionErrorOccurred(ENUMS.NO_HOST_AVAILABLE)
        verify(child(page, "msg").visible)
        verify(!child(page, "connectGiveUpTimer").running)
        verify(!page.__connecting)
    }

    function test_userEndsTheAttempt_data() {
        return [
            { tag: "Cancel in the busy pop-up", popup: "loadingInd", security: 0, button: "cancelBtn" },
            { tag: "Cancel in the prompt", popup: "btSecurityMsg", security: BtSecurityMessage.Type.Request,
              button: "cancelBtn" },
            { tag: "OK on WRONG CODE", popup: "btSecurityMsg", security: BtSecurityMessage.Type.Error,
              button: "okBtn" }
        ]
    }

    function test_userEndsTheAttempt(data) {
        const page = createPage(ENUMS.BTON, twoDevices)
        child(page, "pairedDevicesList").deviceClicked(0)
        MainController.testEmitBluetoothStatus(ENUMS.PAIRING, "", "", "")
        if (data.security === BtSecurityMessage.Type.Request)
            MainController.bluetoothSecurityRequested()
        else if (data.security === BtSecurityMessage.Type.Error)
            MainController.badSecurityCode()
        const popup = child(page, data.popup)
        tryCompare(popup, "opened", true)
        mouseClick(findChild(popup.contentItem, data.button))

        compare(calls("disconnectFromDevice").length, 1)
        compare(calls("sendBtSecurityCode").length, 0)
        verify(!page.__connecting)
        verify(!child(page, "connectGiveUpTimer").running)
        verify(listsEnabled(page))
        compare(page.__btStatus, ENUMS.BTON)
        tryCompare(popup, "visible", false)
        tryCompare(child(page, "loadingInd"), "visible", false)
    }

    function test_theCodeIsSentAndTheAttemptGoesOn() {
        const page = createPage(ENUMS.BTON, twoDevices)
        child(page, "pairedDevicesList").deviceClicked(0)
        MainController.testEmitBluetoothStatus(ENUMS.PAIRING, "", "", "")
        MainController.bluetoothSecurityRequested()
        const prompt = child(page, "btSecurityMsg")
        tryCompare(prompt, "opened", true)
        // The user takes longer than any give-up interval.
        wait(2 * page.tapGiveUpInterval)
        verify(page.__connecting)

        mouseClick(findChild(prompt.contentItem, "securityCode"))
        for (const digit of "0472")
            keyClick(digit)
        mouseClick(findChild(prompt.contentItem, "okBtn"))
        compare(calls("sendBtSecurityCode"), [["0472"]])
        tryCompare(prompt, "visible", false)
        verify(page.__connecting)
        // No answer from the device: the page gives up in the end.
        tryCompare(page, "__connecting", false, 5000)
    }

    function test_aStatusReportClosesThePrompt() {
        const page = createPage(ENUMS.BTON, twoDevices)
        child(page, "pairedDevicesList").deviceClicked(0)
        MainController.bluetoothSecurityRequested()
        const prompt = child(page, "btSecurityMsg")
        tryCompare(prompt, "opened", true)
        MainController.testEmitBluetoothStatus(ENUMS.BTON, "", "", "")
        tryCompare(prompt, "visible", false)
        compare(calls("sendBtSecurityCode").length, 0)
        compare(calls("disconnectFromDevice").length, 0)
        verify(page.__connecting)
    }

    // --- messages ---

    function test_connectionErrorMessages_data() {
        return [
            { tag: "PAIRING_ERROR", error: 0, type: Message.Type.Error, primary: "Pairing error",
              secondary: "Please ensure your device is paired" },
            { tag: "NO_HOST_AVAILABLE", error: 1, type: Message.Type.Error, primary: "Connection refused",
              secondary: "Please make sure your Brenvik Solo is turned ON and Bluetooth is in discoverable mode" },
            { tag: "READ_WRITE_ERROR", error: 2, type: Message.Type.Error, primary: "Connection error",
              secondary: "There was a problem connecting to the device" },
            { tag: "HOST_CLOSED_CONNECTION", error: 3, type: Message.Type.Warning, primary: "Connection lost",
              secondary: "Your Brenvik Solo is no longer available" },
            { tag: "UNKOWN_CONN_ERROR", error: 4, type: Message.Type.Error, primary: "Connection error",
              secondary: "There was a problem connecting to the device" },
            { tag: "out of range", error: 5, type: 0 },
            { tag: "negative", error: -1, type: 0 }
        ]
    }

    function test_connectionErrorMessages(data) {
        const page = createPage(ENUMS.BTON, "")
        MainController.btConnectionErrorOccurred(data.error)
        checkMessage(page, data.type, data.primary, data.secondary, Message.Buttons.Ok)
    }

    function test_scanErrorMessages_data() {
        const notPossible = "It's not possible to scan nearby bluetooth devices in your device"
        return [
            { tag: "POWERED_OFF_ERROR", error: 0, type: 0 },
            { tag: "INPUT_OUTPUT_ERROR", error: 1, type: 0 },
            { tag: "UNSUPPORTED_PLATFORM", error: 2, type: Message.Type.Error, primary: "Scan error",
              secondary: notPossible, buttons: Message.Buttons.Ok },
            { tag: "UNSUPPORTED_DISCOVERY", error: 3, type: Message.Type.Error, primary: "Scan error",
              secondary: notPossible, buttons: Message.Buttons.Ok },
            { tag: "LOCATION_IS_OFF", error: 4, type: Message.Type.Standard, primary: "Location required",
              secondary: "To scan for nearby Brenvik Solo devices location must be ON",
              buttons: Message.Buttons.Ok },
            { tag: "UNKNOWN_SCAN_ERROR", error: 5, type: Message.Type.Error, primary: "Scan error",
              secondary: "Unable to scan for nearby Brenvik Solo devices", buttons: Message.Buttons.Ok },
            { tag: "NO_LOCAL_ADAPTER", error: 6, type: Message.Type.Error, primary: "BLUETOOTH ERROR",
              secondary: "No bluetooth adapter detected.",
              buttons: Message.Buttons.Ok | Message.Buttons.Cancel },
            { tag: "out of range", error: 7, type: 0 }
        ]
    }

    function test_scanErrorMessages(data) {
        const page = createPage(ENUMS.BTON, "")
        MainController.btScanErrorOccurred(data.error)
        checkMessage(page, data.type, data.primary, data.secondary, data.buttons)
    }

    // type 0: no message at all.
    function checkMessage(page, type, primary, secondary, buttons) {
        const msg = child(page, "msg")
        if (type === 0) {
            verify(!msg.visible)
            return
        }
        tryCompare(msg, "opened", true)
        compare(msg.msgType, type)
        compare(msg.primaryInfo, primary)
        compare(msg.secondaryInfo, secondary)
        compare(msg.standardButtons, buttons)
        compare(findChild(msg.contentItem, "okBtn").visible, (buttons & Message.Buttons.Ok) !== 0)
        compare(findChild(msg.contentItem, "cancelBtn").visible, (buttons & Message.Buttons.Cancel) !== 0)
    }

    function test_aSecondErrorTakesTheMessage() {
        const page = createPage(ENUMS.BTON, "")
        MainController.btConnectionErrorOccurred(ENUMS.READ_WRITE_ERROR)
        MainController.btConnectionErrorOccurred(ENUMS.HOST_CLOSED_CONNECTION)
        const msg = child(page, "msg")
        tryCompare(msg, "opened", true)
        compare(msg.primaryInfo, "Connection lost")
        compare(msg.__iconSource, "qrc:/assets/images/WarningPink.svg")
        mouseClick(findChild(msg.contentItem, "okBtn"))
        tryCompare(msg, "visible", false)
    }

    function test_noAdapterMessageCloses_data() {
        return [{ tag: "Ok", button: "okBtn" }, { tag: "Cancel", button: "cancelBtn" }]
    }

    function test_noAdapterMessageCloses(data) {
        const page = createPage(ENUMS.BTON, "")
        const msg = child(page, "msg")
        MainController.languageValuesSet()
        verify(!msg.visible)

        MainController.testNoLocalAdapter = true
        MainController.languageValuesSet()
        tryCompare(msg, "opened", true)
        compare(msg.primaryInfo, "BLUETOOTH ERROR")
        mouseClick(findChild(msg.contentItem, data.button))
        tryCompare(msg, "visible", false)
    }

    // --- toolbar ---

    function test_toolbarSignalsReachThePageAndTheFacade() {
        const page = createPage(ENUMS.BTON, "")
        languageSpy.target = page
        signOutSpy.target = page
        languageSpy.clear()
        signOutSpy.clear()
        const toolbar = child(page, "topNavBar")
        findChild(toolbar, "hamburgerMenu").languageSelectedChanged("DE")
        compare(languageSpy.count, 1)
        compare(languageSpy.signalArguments[0][0], "DE")
        toolbar.signOutBtnClicked()
        compare(signOutSpy.count, 1)
        toolbar.dataPolicyChanged(1)
        compare(calls("setDataUsagePolicy"), [[1]])
    }

    // --- layout ---

    function test_columnsFollowTheScreenAndBluetooth_data() {
        return [
            { tag: "large, on", width: 1280, status: ENUMS.BTON, columns: 3 },
            { tag: "large, off", width: 1280, status: ENUMS.BTOFF, columns: 1 },
            { tag: "medium, on", width: 820, status: ENUMS.BTON, columns: 1 },
            { tag: "medium, off", width: 820, status: ENUMS.BTOFF, columns: 1 }
        ]
    }

    function test_columnsFollowTheScreenAndBluetooth(data) {
        ViewportStore.updateScreenType(data.width, testCase.height)
        const page = createPage(data.status, twoDevices)
        compare(page.__nColumns, data.columns)
        const bt = child(page, "btColumn")
        const devices = child(page, "deviceColumn")
        compare(devices.visible, data.status !== ENUMS.BTOFF)
        if (data.columns === 3)
            verify(devices.x >= bt.x + bt.width)
        else
            verify(devices.y >= bt.y + bt.height)
        compare(child(page, "scrollArea").interactive, data.columns === 1)
    }

    function test_columnsFollowStatusAndScreenChanges() {
        const page = createPage(ENUMS.BTON, "")
        compare(page.__nColumns, 3)
        MainController.testEmitBluetoothStatus(ENUMS.BTOFF, "", "", "")
        compare(page.__nColumns, 1)
        MainController.testEmitBluetoothStatus(ENUMS.BTON, "", "", "")
        compare(page.__nColumns, 3)
        ViewportStore.updateScreenType(820, testCase.height)
        compare(page.__nColumns, 1)
    }

    // Long lists scroll inside the window on a Large screen; elsewhere the page scrolls.
    function test_longListsStayReachable_data() {
        return [{ tag: "large", width: 1280, listsScroll: true }, { tag: "medium", width: 820, listsScroll: false }]
    }

    function test_longListsStayReachable(data) {
        ViewportStore.updateScreenType(data.width, testCase.height)
        const many = []
        for (let i = 0; i < 12; ++i)
            many.push("Solo " + i + ",00:00:00:00:00:" + (10 + i))
        const page = createPage(ENUMS.BTON, many.join(";"))
        tryCompare(page, "__btStatus", ENUMS.SCANNING)
        for (let i = 0; i < 12; ++i)
            found("Nearby " + i, "11:11:11:11:11:" + (10 + i))
        const paired = child(page, "pairedDevicesList")
        const nearby = child(page, "nearbyDevicesList")
        const scrollArea = child(page, "scrollArea")
        compare(findChild(paired, "devicesListView").interactive, data.listsScroll)
        compare(findChild(nearby, "devicesListView").interactive, data.listsScroll)
        compare(scrollArea.interactive, !data.listsScroll)
        compare(child(page, "pageScrollBar").visible, !data.listsScroll)
        if (data.listsScroll) {
            const bottom = nearby.mapToItem(scrollArea, 0, nearby.height).y
            verify(bottom <= scrollArea.height, "the lists end at " + bottom + " in a view of " + scrollArea.height)
        }
    }

    function test_thePageFillsTheSectionArea() {
        const section = createTemporaryObject(sectionComponent, testCase)
        tryCompare(section, "busy", false)
        compare(section.currentItem.__title, "DeviceNotConnectedPage")
        compare(section.currentItem.width, section.width)
        compare(section.currentItem.height, section.height)
    }
}
