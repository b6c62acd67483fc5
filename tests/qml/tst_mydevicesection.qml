import QtQuick
import QtQuick.Controls
import QtTest
import BrenvikSolo.Cpp.Extensions 1.0
import "../../ui/global"
import "../../ui/navigation_sections"
import "../../ui/components/Messages"

TestCase {
    id: testCase
    name: "MyDeviceSection"
    when: windowShown
    width: 900
    height: 800

    property bool backPressed: false

    ListModel { id: options }

    Component {
        id: sectionComponent
        MyDeviceSection {
            anchors.fill: parent
            backPressed: testCase.backPressed
            refresh: false
            language: "EN"
            languageOptions: options
            active: true
            dataUsagePolicy: 0
        }
    }

    SignalSpy { id: rootSpy; signalName: "deviceStackRoot" }

    property var section: null

    function init() {
        MainController.testReset()
        backPressed = false
        section = createTemporaryObject(sectionComponent, testCase)
        rootSpy.target = section
        rootSpy.clear()
    }

    function settle() {
        tryCompare(section, "busy", false)
    }

    function title() {
        return section.currentItem.__title === undefined ? "" : section.currentItem.__title
    }

    function status(value) {
        MainController.testEmitBluetoothStatus(value, "", "", "")
        settle()
    }

    function popup(name) {
        return findChild(section, name)
    }

    // A connected device that reported the given battery, charging and storage.
    function connectDevice(version, battery, charging, memory) {
        MainController.testDeviceShadow = JSON.stringify({ softwareVersion: version })
        status(ENUMS.CONNECTED)
        section.currentItem.batteryLevelChanged(battery)
        section.currentItem.batteryIsChargingChanged(charging)
        section.currentItem.availableMemoryChanged(memory)
    }

    function offerUpdate(mandatoryVersion) {
        connectDevice(mandatoryVersion, 80, true, 4.0)
        MainController.deviceShadowUpdated()
        MainController.firmwareAvailable("8.2.0", "faster\nsafer")
        tryCompare(popup("updateMsg"), "opened", true)
    }

    function test_pageFollowsTheBluetoothStatus() {
        compare(title(), "DeviceNotConnectedPage")
        status(ENUMS.CONNECTED)
        compare(title(), "DeviceConnectedPage")
        compare(section.depth, 1)

        section.currentItem.showSettingsScreen()
        settle()
        compare(title(), "DeviceSettingsPage")
        compare(rootSpy.signalArguments[rootSpy.count - 1][0], false)

        // A drop with the settings page open puts the discovery page in its place.
        status(ENUMS.BTON)
        compare(title(), "DeviceNotConnectedPage")
        compare(section.depth, 2)
        status(ENUMS.CONNECTED)
        compare(title(), "DeviceConnectedPage")
        compare(section.depth, 2)
    }

    function test_aRepeatedStatusReconcilesTheStack() {
        status(ENUMS.CONNECTED)
        section.currentItem.showSettingsScreen()
        settle()
        status(ENUMS.CONNECTED)
        compare(title(), "DeviceConnectedPage")
        status(ENUMS.PAIRING)
        compare(title(), "DeviceConnectedPage")
    }

    function test_shadowTrafficShowsTheConnectedPage() {
        MainController.testEmitBluetoothStatus(ENUMS.CONNECTED, "", "", "")
        settle()
        // The section learned the status from the signal already; a fresh section has not.
        const fresh = createTemporaryObject(sectionComponent, testCase)
        compare(fresh.currentItem.__title, "DeviceNotConnectedPage")
        MainController.deviceShadowUpdated()
        tryCompare(fresh, "busy", false)
        compare(fresh.currentItem.__title, "DeviceConnectedPage")
    }

    function test_detailedRequestShowsTheChosenDisplayedRow() {
        status(ENUMS.CONNECTED)
        const results = Qt.createQmlObject('import QtQuick; ListModel {
            ListElement { display: true; s: "-1.00" }
            ListElement { display: false; s: "-2.00" }
            ListElement { display: true; s: "-3.00" } }', testCase)
        const glasses = Qt.createQmlObject('import QtQuick; ListModel {}', testCase)
        section.currentItem.detailedResultBtnPressed("S1", results, "OD", 1, "01/01/2026", 2, 7, 1, glasses, glasses)
        settle()
        compare(section.depth, 1)
        compare(section.currentItem.result.get(0).s, "-3.00")
        verify(section.currentItem.deviceModel)
        compare(section.currentItem.studyId, "S1")
        section.currentItem.returnBtnClicked()
        settle()
        compare(title(), "DeviceConnectedPage")
        compare(section.currentItem.prevPatientID, 7)
        // A test number beyond the displayed rows takes the row counted over all rows.
        section.currentItem.detailedResultBtnPressed("S1", results, "OD", 3, "", 2, 7, 0, glasses, glasses)
        settle()
        compare(section.currentItem.result.get(0).s, "-1.00")
        results.destroy()
        glasses.destroy()
    }

    function test_versionComparison_data() {
        return [
            { tag: "8.0.12", version: "8.0.12", lower: true },
            { tag: "8.1", version: "8.1", lower: false },
            { tag: "8.1.0-beta", version: "8.1.0-beta", lower: false },
            { tag: "v8.1.0", version: "v8.1.0", lower: false },
            { tag: "8.0.99", version: "8.0.99", lower: true },
            { tag: "empty", version: "", lower: true },
            { tag: "9", version: "9", lower: false },
            { tag: "8.1.0.5", version: "8.1.0.5", lower: false }
        ]
    }

    function test_versionComparison(data) {
        compare(section.isVersionLowerThan(data.version, "8.1.0"), data.lower)
    }

    function test_mandatoryCheckOnceForOldFirmware() {
        connectDevice("8.0.99", 0, false, 0)
        MainController.deviceShadowUpdated()
        MainController.deviceShadowUpdated()
        compare(MainController.testCallsNamed("updateFirmware").length, 1)

        MainController.firmwareAvailable("8.2.0", "faster")
        const updateMsg = popup("updateMsg")
        tryCompare(updateMsg, "opened", true)
        compare(updateMsg.msgType, UpdateMessage.Type.Update)
        verify(updateMsg.forceUpdateMandatory)
        verify(!findChild(updateMsg.contentItem, "cancelBtn").visible)
        // The mandatory offer stays while connected and goes with the link.
        status(ENUMS.CONNECTED)
        verify(updateMsg.opened)
        status(ENUMS.BTON)
        tryCompare(updateMsg, "visible", false)
    }

    function test_modernFirmwareHasNoMandatoryCheck() {
        connectDevice("8.1.0", 0, false, 0)
        MainController.deviceShadowUpdated()
        compare(MainController.testCallsNamed("updateFirmware").length, 0)
    }

    function test_installConditions_data() {
        return [
            { tag: "40 %, charging, 1.0 GB", battery: 40, charging: true, memory: 1.0, installs: true },
            { tag: "39 %", battery: 39, charging: true, memory: 1.0, installs: false },
            { tag: "not charging", battery: 90, charging: false, memory: 1.0, installs: false },
            { tag: "0.99 GB", battery: 90, charging: true, memory: 0.99, installs: false }
        ]
    }

    function test_installConditions(data) {
        connectDevice("8.2.0", data.battery, data.charging, data.memory)
        MainController.firmwareAvailable("8.3.0", "")
        const updateMsg = popup("updateMsg")
        tryCompare(updateMsg, "opened", true)
        mouseClick(findChild(updateMsg.contentItem, "okBtn"))
        compare(MainController.testCallsNamed("downloadFirmware").length, data.installs ? 1 : 0)
        if (data.installs) {
            tryCompare(updateMsg, "opened", true)
            compare(updateMsg.msgType, UpdateMessage.Type.Installing)
            const settings = MainController.testCallsNamed("updateSettings")
            compare(settings[settings.length - 1].args[0], "updateFirmware")
            compare(settings[settings.length - 1].args[1], true)
        } else {
            tryCompare(popup("batteryMsg"), "opened", true)
            verify(updateMsg.opened)
        }
    }

    // An offer from the automatic check arms no error reporting; a failed download
    // must still end the buttonless installing message with one the user can close.
    function test_failedDownloadAlwaysLeavesAWayOut_data() {
        return [
            { tag: "network, optional", version: "8.2.0", signal: "firmwareNetworkError",
              type: UpdateMessage.Type.NetworkError },
            { tag: "server, mandatory", version: "8.0.0", signal: "firmwareServerError",
              type: UpdateMessage.Type.ServerError }
        ]
    }

    function test_failedDownloadAlwaysLeavesAWayOut(data) {
        connectDevice(data.version, 80, true, 4.0)
        MainController.deviceShadowUpdated()
        MainController.firmwareAvailable("8.3.0", "")
        const updateMsg = popup("updateMsg")
        tryCompare(updateMsg, "opened", true)
        mouseClick(findChild(updateMsg.contentItem, "okBtn"))
        tryCompare(updateMsg, "msgType", UpdateMessage.Type.Installing)
        MainController[data.signal]()
        tryCompare(updateMsg, "msgType", data.type)
        tryCompare(updateMsg, "opened", true)
        const ok = findChild(updateMsg.contentItem, "okBtn")
        verify(ok.visible)
        const settings = MainController.testCallsNamed("updateSettings")
        compare(settings[settings.length - 1].args[1], false)
        mouseClick(ok)
        tryCompare(updateMsg, "visible", false)
    }

    // The facade raises the firmware error signals for result-upload and
    // support-ticket failures too; they must not show as firmware errors.
    function test_otherJobsErrorsAreNotShown() {
        status(ENUMS.CONNECTED)
        MainController.firmwareNetworkError()
        verify(!popup("updateMsg").visible)

        // A manual check answered with an offer leaves reporting armed; a later
        // failure of another job still shows nothing.
        section.currentItem.showSettingsScreen()
        settle()
        section.currentItem.showMsgs()
        tryCompare(popup("checkMsg"), "opened", true)
        MainController.firmwareAvailable("8.3.0", "")
        const updateMsg = popup("updateMsg")
        tryCompare(updateMsg, "opened", true)
        mouseClick(findChild(updateMsg.contentItem, "cancelBtn"))
        tryCompare(updateMsg, "visible", false)
        MainController.firmwareServerError()
        wait(50)
        verify(!updateMsg.visible)
    }

    function test_manualCheck() {
        status(ENUMS.CONNECTED)
        section.currentItem.showSettingsScreen()
        settle()
        section.currentItem.showMsgs()
        const checkMsg = popup("checkMsg")
        tryCompare(checkMsg, "opened", true)
        compare(MainController.testCallsNamed("updateFirmware").length, 1)

        MainController.firmwareAvailable("upToDate", "")
        tryCompare(checkMsg, "visible", false)
        const updateMsg = popup("updateMsg")
        tryCompare(updateMsg, "opened", true)
        compare(updateMsg.msgType, UpdateMessage.Type.UpToDate)
        mouseClick(findChild(updateMsg.contentItem, "okBtn"))
        tryCompare(updateMsg, "visible", false)
        MainController.firmwareAvailable("upToDate", "")
        wait(50)
        verify(!updateMsg.visible)

        // A network error of a check the user started is shown once.
        section.currentItem.showMsgs()
        MainController.firmwareNetworkError()
        tryCompare(updateMsg, "opened", true)
        compare(updateMsg.msgType, UpdateMessage.Type.NetworkError)
        verify(!checkMsg.visible)
    }

    function test_checkCancelStopsTheCheck() {
        status(ENUMS.CONNECTED)
        section.currentItem.showSettingsScreen()
        settle()
        section.currentItem.showMsgs()
        const checkMsg = popup("checkMsg")
        tryCompare(checkMsg, "opened", true)
        mouseClick(findChild(checkMsg.contentItem, "cancelBtn"))
        tryCompare(checkMsg, "visible", false)
        compare(MainController.testCallsNamed("cancelFirmwareUpdate").length, 1)
    }

    function test_offlineReminder() {
        MainController.firmwareOfflineAvailable()
        tryCompare(popup("offlineUpdateMsg"), "opened", true)
    }

    function test_backPressPopsTheSettingsPages() {
        status(ENUMS.CONNECTED)
        section.currentItem.showSettingsScreen()
        settle()
        section.currentItem.openDeveloperSettings()
        settle()
        compare(section.depth, 3)
        backPressed = !backPressed
        settle()
        compare(section.depth, 2)
        backPressed = !backPressed
        settle()
        compare(section.depth, 1)
        compare(rootSpy.signalArguments[rootSpy.count - 1][0], true)
    }
}
