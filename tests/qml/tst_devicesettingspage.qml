import QtQuick
import QtQuick.Controls
import QtTest
import BrenvikSolo.Cpp.Extensions 1.0
import "../../ui/global"
import "../../ui/store"
import "../../ui/screens/MyDeviceSection"

// The device settings page on the fake facade: each section's signal becomes one
// setting change of the right key and type, the firmware and model gates, the
// guard of the destructive actions, switches put back when a change did not go
// out or the device kept its value, and the search.
TestCase {
    id: testCase
    name: "DeviceSettingsPage"
    when: windowShown
    visible: true
    width: 420
    height: 800

    Component {
        id: pageComponent
        DeviceSettingsPage {
            width: testCase.width
            height: testCase.height
        }
    }

    SignalSpy { id: spy }

    function listen(target, name) {
        spy.target = null
        spy.signalName = name
        spy.target = target
        spy.clear()
    }

    function initTestCase() {
        VxLanguage.updateLanguage("EN")
    }

    function init() {
        MainController.testReset()
        ViewportStore.updateScreenType(420, 800)
    }

    function openPage(model, firmware, changes) {
        MainController.testDeviceShadow = MainController.testSettingsShadow(model, firmware, changes || {})
        const page = createTemporaryObject(pageComponent, testCase)
        verify(page)
        waitForRendering(page)
        MainController.testCalls = []
        return page
    }

    function changes() {
        return MainController.testCallsNamed("updateSettings").map(call => call.args)
    }

    function section(page, name) {
        return findChild(page, name)
    }

    function test_eachSectionSignalSendsOneChange_data() {
        return [
            { tag: "screen time-out", section: "basicSettings", signal: "screenTimeoutUpdated", arg: 3,
              sent: ["screen_timeout", 3] },
            { tag: "shutdown time", section: "basicSettings", signal: "shutdownTimeUpdated", arg: 0,
              sent: ["shutdown_time", 0] },
            { tag: "language row 16", section: "basicSettings", signal: "languageUpdated", arg: 16,
              sent: ["language", "DK"] },
            { tag: "language row 12", section: "basicSettings", signal: "languageUpdated", arg: 12,
              sent: ["language", "AR"] },
            { tag: "language outside the list", section: "basicSettings", signal: "languageUpdated", arg: 17,
              sent: ["language", "EN"] },
            { tag: "usage reminder", section: "measurementSettings", signal: "usageReminderUpdated", arg: false,
              sent: ["usageReminder", false] },
            { tag: "measurement tips", section: "measurementSettings", signal: "measurementTipsUpdated", arg: true,
              sent: ["measurementTips", true] },
            { tag: "fogging lens", section: "measurementSettings", signal: "foggingLensSuggestionsUpdated",
              arg: true, sent: ["foggingLensSuggestion", true] },
            { tag: "detailed results", section: "measurementSettings", signal: "detailedResultsUpdated", arg: true,
              sent: ["detailedResults", true] },
            { tag: "cylinder", section: "prescriptionSettings", signal: "cylinderNotationUpdated", arg: 1,
              sent: ["cyl_notation", 1] },
            { tag: "diopter", section: "prescriptionSettings", signal: "diopterPrecisionUpdated", arg: 2,
              sent: ["diopter_precision", 2] },
            { tag: "axis", section: "prescriptionSettings", signal: "axisPrecisionUpdated", arg: 2,
              sent: ["axis_precision", 2] },
            { tag: "eye", section: "prescriptionSettings", signal: "eyeNotationUpdated", arg: 1,
              sent: ["eye_notation", 1] },
            { tag: "keratometry unit", section: "prescriptionSettings", signal: "keratometryUnitUpdated", arg: 0,
              sent: ["keratometryUnit", 0] },
            { tag: "keratometric index", section: "prescriptionSettings", signal: "keratometricIdxUpdated", arg: 4,
              sent: ["keratometricIdx", 4] },
            { tag: "visual acuity", section: "prescriptionSettings", signal: "vaNotationUpdated", arg: 3,
              sent: ["va_notation", 3] },
            { tag: "screening mode", section: "screeningSettings", signal: "screeningEnabledUpdated", arg: false,
              sent: ["screening_mode", false] },
            { tag: "screening pop-up", section: "screeningSettings", signal: "screeningShowPopUpUpdated", arg: true,
              sent: ["screening_pop_up", true] },
            { tag: "erase", section: "advancedSettings", signal: "eraseData", arg: undefined,
              sent: ["eraseData", true] }
        ]
    }
    function test_eachSectionSignalSendsOneChange(data) {
        const page = openPage(1, "8.2.0")
        const s = section(page, data.section)
        if (data.arg === undefined)
            s[data.signal]()
        else
            s[data.signal](data.arg)
        compare(changes(), [data.sent])
        // The overload follows the value's type: a code is a whole number, not text.
        compare(typeof changes()[0][1], typeof data.sent[1])
    }

    function test_factoryResetAndAlias() {
        const page = openPage(0, "8.2.0")
        section(page, "advancedSettings").restoreSettings()
        compare(MainController.testCallsNamed("restoreSettings").length, 1)
        compare(changes(), [])
        section(page, "deviceStateSettings").aliasUpdated("Room 2")
        compare(MainController.testCallsNamed("setAlias").map(call => call.args), [["Room 2"]])
        compare(page.__alias, "Room 2")
        compare(MainController.testCallsNamed("getAlias").length, 1)
    }

    function test_localTimeIsAsciiWhateverTheLocale() {
        const page = openPage(0, "8.2.0")
        // What the system locale's digits would give under Arabic.
        const arabic = new Date(2024, 2, 5, 14, 7).toLocaleString(Qt.locale("ar_EG"), "yyyy-MM-dd hh:mm")
        verify(!/^[0-9]/.test(arabic), arabic)
        compare(page.localTimeText(new Date(2024, 2, 5, 14, 7)), "2024-03-05 14:07")

        const before = new Date()
        section(page, "basicSettings").sync()
        const sent = changes()
        compare(sent.length, 1)
        compare(sent[0][0], "localTime")
        verify(/^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}$/.test(sent[0][1]), sent[0][1])
        const minutes = [before, new Date()].map(d => page.localTimeText(d))
        verify(minutes.includes(sent[0][1]), sent[0][1])
    }

    function test_eraseWaitsForTheSynchronisation_data() {
        return [
            { tag: "erase", action: "eraseData", call: "updateSettings" },
            { tag: "factory reset", action: "restoreSettings", call: "restoreSettings" }
        ]
    }
    function test_eraseWaitsForTheSynchronisation(data) {
        const page = openPage(0, "8.2.0")
        const warning = findChild(page, "syncWarningMsg")
        MainController.testDbSynced = false
        section(page, "advancedSettings")[data.action]()
        tryCompare(warning, "opened", true)
        compare(warning.primaryInfo, "ERROR")
        compare(warning.secondaryInfo, "The database is syncing, please try again later.")
        compare(MainController.testCallsNamed(data.call).length, 0)
        mouseClick(findChild(warning.contentItem, "okBtn"))
        tryCompare(warning, "visible", false)

        MainController.testDbSynced = true
        section(page, "advancedSettings")[data.action]()
        compare(MainController.testCallsNamed(data.call).length, 1)
        verify(!warning.visible)
        verify(!findChild(page, "notSentMsg").visible)
    }

    // A sync that could not store everything is no finished one: the erase waits for
    // a later sync that completes, and the warning says that the device's data is not
    // all stored and why, not that it syncs. The page follows the facade while it is open.
    function test_aFailedSynchronisationHoldsTheErase_data() {
        const notStored = "The device's data is not all stored on this computer.\n"
        return [
            { tag: "erase, results not sent", action: "eraseData", call: "updateSettings",
              fault: ENUMS.DEVICE_RESULTS_MISSING,
              text: notStored + "Sync incomplete: the device did not send all its results" },
            { tag: "factory reset, disk full", action: "restoreSettings", call: "restoreSettings",
              fault: ENUMS.STORAGE_FULL, text: notStored + "Sync stopped: the disk is full. Connecting the device again resumes it." },
            { tag: "erase, waiting for room", action: "eraseData", call: "updateSettings", fault: ENUMS.STORAGE_FULL,
              waits: true,
              text: notStored + "Sync waiting: the disk is full. It goes on by itself once there is room." }
        ]
    }
    function test_aFailedSynchronisationHoldsTheErase(data) {
        const page = openPage(0, "8.2.0")
        const warning = findChild(page, "syncWarningMsg")
        MainController.testDbSynced = false
        MainController.testPublishSyncStatus(ENUMS.SYNC_FAILED, "", data.fault, data.waits === true)
        section(page, "advancedSettings")[data.action]()
        tryCompare(warning, "opened", true)
        compare(warning.primaryInfo, "ERROR")
        compare(warning.secondaryInfo, data.text)
        compare(MainController.testCallsNamed(data.call).length, 0)
        // A later synchronisation starts while the warning is open.
        MainController.testPublishSyncStatus(ENUMS.SYNCING, "", 0)
        compare(warning.secondaryInfo, "The database is syncing, please try again later.")
    }

    // A device below 8.1.0 is never synchronised: its erase and factory reset go out
    // after the confirmation alone. From 8.1.0 on they wait for a finished synchronisation.
    function test_aDeviceThatIsNeverSynchronisedMayBeErased_data() {
        return [
            { tag: "erase, 8.0.5", action: "eraseData", call: "updateSettings", firmware: "8.0.5", sent: true },
            { tag: "factory reset, 7.9.9", action: "restoreSettings", call: "restoreSettings", firmware: "7.9.9",
              sent: true },
            { tag: "erase, 8.1.0", action: "eraseData", call: "updateSettings", firmware: "8.1.0", sent: false },
            { tag: "factory reset, 8.1.0", action: "restoreSettings", call: "restoreSettings", firmware: "8.1.0",
              sent: false }
        ]
    }
    function test_aDeviceThatIsNeverSynchronisedMayBeErased(data) {
        MainController.testDbSynced = false // no synchronisation of this device finished
        const page = openPage(0, data.firmware)
        section(page, "advancedSettings")[data.action]()
        compare(MainController.testCallsNamed(data.call).length, data.sent ? 1 : 0)
        if (data.sent) {
            verify(!findChild(page, "syncWarningMsg").visible)
            verify(!findChild(page, "notSentMsg").visible)
        } else {
            tryCompare(findChild(page, "syncWarningMsg"), "opened", true)
        }
    }

    function test_aSynchronisationRunningAtOpeningHoldsTheErase() {
        MainController.testDbSynced = false
        const page = openPage(0, "8.2.0")
        section(page, "advancedSettings").eraseData()
        tryCompare(findChild(page, "syncWarningMsg"), "opened", true)
        compare(changes(), [])
    }

    function test_anEraseThatDidNotGoOutIsReported_data() {
        return [
            { tag: "erase", action: "eraseData" },
            { tag: "factory reset", action: "restoreSettings" }
        ]
    }
    function test_anEraseThatDidNotGoOutIsReported(data) {
        const page = openPage(0, "8.2.0")
        MainController.testSettingsGoOut = false
        section(page, "advancedSettings")[data.action]()
        const warning = findChild(page, "notSentMsg")
        tryCompare(warning, "opened", true)
        compare(warning.primaryInfo, "Connection error")
        verify(!findChild(page, "syncWarningMsg").visible)
        mouseClick(findChild(warning.contentItem, "okBtn"))
        tryCompare(warning, "visible", false)
    }

    function switchOf(page, row) {
        return findChild(findChild(page, row), "settingSwitch")
    }

    function test_aSwitchWhoseChangeDidNotGoOutReturnsAtOnce() {
        const page = openPage(0, "8.2.0")
        const usage = switchOf(page, "usageReminderMenu")
        verify(usage.checked)
        MainController.testSettingsGoOut = false
        mouseClick(usage)
        compare(changes(), [["usageReminder", false]])
        verify(usage.checked)
    }

    function test_aShadowWithTheOldValuePutsTheSwitchBack() {
        const page = openPage(0, "8.2.0")
        const tips = switchOf(page, "measurementTipsMenu")
        verify(!tips.checked)
        mouseClick(tips)
        compare(changes(), [["measurementTips", true]])
        verify(tips.checked)
        // The device refused: its shadow still says false.
        MainController.deviceShadowUpdated()
        verify(!tips.checked)

        // A value the device took stays.
        mouseClick(tips)
        MainController.testDeviceShadow = MainController.testSettingsShadow(0, "8.2.0", { measurementTips: true })
        MainController.deviceShadowUpdated()
        verify(tips.checked)
    }

    function test_firmwareGates_data() {
        return [
            { tag: "7.9.9", firmware: "7.9.9", screening: false, fogging: false },
            { tag: "8.0.5", firmware: "8.0.5", screening: true, fogging: false },
            { tag: "8.1.0", firmware: "8.1.0", screening: true, fogging: true },
            { tag: "v8.1.0-beta", firmware: "v8.1.0-beta", screening: true, fogging: true },
            { tag: "no digits", firmware: "unknown", screening: false, fogging: false }
        ]
    }
    function test_firmwareGates(data) {
        const page = openPage(0, data.firmware)
        compare(page.__screeningVersionValid, data.screening)
        compare(findChild(page, "foggingSuggestionsMenu").item !== null, data.fogging)
        const warning = findChild(page, "firmwareWarningMsg")
        section(page, "screeningSettings").screeningEnabledUpdated(true)
        compare(warning.visible, !data.screening)
        compare(changes().length, data.screening ? 1 : 0)
        if (warning.visible) {
            compare(warning.primaryInfo, "Invalid device firmware version")
            warning.close()
            tryCompare(warning, "visible", false)
            page.scrollToSection(section(page, "screeningSettings"))
            mouseClick(findChild(findChild(page, "screeningModeRow"), "lockedArea"))
            tryCompare(warning, "opened", true)
            compare(changes().length, 0)
            warning.close()
        }
    }

    function test_versionComparison_data() {
        return [
            { tag: "8.1 = 8.1.0", current: "8.1", minimum: "8.1.0", result: true },
            { tag: "8.0.10 < 8.1.0", current: "8.0.10", minimum: "8.1.0", result: false },
            { tag: "10.0.0 > 8.1.0", current: "10.0.0", minimum: "8.1.0", result: true },
            { tag: "8.1.0.1 > 8.1.0", current: "8.1.0.1", minimum: "8.1.0", result: true },
            { tag: "empty = 0.0.0", current: "", minimum: "8.0.0", result: false },
            { tag: "7.9.9 < 8.0.0", current: "7.9.9", minimum: "8.0.0", result: false }
        ]
    }
    function test_versionComparison(data) {
        const page = openPage(0, "8.2.0")
        compare(page.isVersionAtLeast(data.current, data.minimum), data.result)
        compare(page.softwareVersionOf("v8.1.0-beta"), "8.1.0")
        compare(page.softwareVersionOf("none"), "")
    }

    function test_modelGates() {
        for (const model of [0, 1]) {
            const page = openPage(model, "8.2.0")
            compare(findChild(page, "keratoUnitMenu").visible, model === 1)
            compare(findChild(page, "detailedResultsMenu").item !== null, model === 1)
            const grid = findChild(page, "settingsGrid")
            const sections = ["deviceStateSettings", "basicSettings", "measurementSettings", "firmwareManagement",
                              "prescriptionSettings", "screeningSettings", "advancedSettings"]
            const sum = sections.reduce((total, name) => total + findChild(page, name).height, 0)
            // The sections and the separators between them, nothing cut and nothing added.
            verify(grid.height >= sum && grid.height < sum + 8 * 30, grid.height + " for " + sum)
        }
    }

    function test_theShownValuesAreTheShadow() {
        const page = openPage(1, "8.2.0", { language: "DK", keratometricIdx: 3, va_notation: 3 })
        compare(findChild(findChild(page, "languageRow"), "caption").text, "Danish")
        compare(findChild(findChild(page, "keratometricIdxMenu"), "caption").text, "1.3375")
        compare(findChild(findChild(page, "vaNotationMenu"), "caption").text, "Snellen (meters)")
        compare(findChild(findChild(page, "memoryInfo"), "infoValue").text, "2.68 GB")
        compare(findChild(findChild(page, "battLevelInfo"), "infoValue").text, "85 %")
        compare(findChild(findChild(page, "serNumberInfo"), "infoValue").text, "K2300117")
        // Choosing a value changes nothing shown until the device reports it.
        section(page, "basicSettings").languageUpdated(0)
        compare(findChild(findChild(page, "languageRow"), "caption").text, "Danish")
    }

    function test_searchScrollsToTheOneMatchingSection_data() {
        return [
            { tag: "pr", query: "pr", target: "prescriptionSettings" },
            { tag: "PR in capitals", query: "PR", target: "prescriptionSettings" },
            { tag: "erase", query: "erase", target: "advancedSettings" },
            { tag: "update", query: "update", target: "firmwareManagement" },
            { tag: "usage", query: "usage", target: "measurementSettings" },
            { tag: "p matches two", query: "p", target: "" },
            { tag: "timeout matches none", query: "timeout", target: "" },
            { tag: "empty matches all", query: "", target: "" },
            { tag: "leading blank", query: " pr", target: "" }
        ]
    }
    function test_searchScrollsToTheOneMatchingSection(data) {
        const page = openPage(1, "8.2.0")
        const view = findChild(page, "settingsView")
        verify(view.contentHeight > view.height)
        view.contentY = 17
        page.searchSettings(data.query)
        if (data.target === "") {
            compare(view.contentY, 17)
            return
        }
        const target = findChild(page, data.target)
        const top = target.mapToItem(view.contentItem, 0, 0).y
        compare(view.contentY, Math.min(top, view.contentHeight - view.height))
        // The section is in view, from its top where the content allows.
        verify(target.mapToItem(view, 0, 0).y >= 0)
        verify(target.mapToItem(view, 0, 0).y < view.height)
    }

    function test_typingInTheSearchFieldScrolls() {
        const page = openPage(0, "8.2.0")
        const view = findChild(page, "settingsView")
        mouseClick(findChild(page, "settingsSearchBar"))
        keyClick(Qt.Key_P)
        compare(view.contentY, 0)
        keyClick(Qt.Key_R)
        verify(view.contentY > 0)
    }

    function test_desktopLayoutHidesTheSearch() {
        ViewportStore.updateScreenType(1280, 800)
        const page = openPage(0, "8.2.0")
        compare(page.__nColumns, 3)
        verify(!findChild(page, "settingsSearchBar").visible)
        compare(findChild(page, "topNavBarSettings").height, 110)
        const left = findChild(page, "basicSettings").mapToItem(page, 0, 0)
        const right = findChild(page, "prescriptionSettings").mapToItem(page, 0, 0)
        verify(right.x > left.x)
        ViewportStore.updateScreenType(420, 800)
        tryCompare(page, "__nColumns", 1)
        verify(findChild(page, "settingsSearchBar").visible)
        compare(findChild(page, "topNavBarSettings").height, 150)
        // Back in one column the sections are as wide as a block may be at least.
        for (const name of ["basicSettings", "prescriptionSettings"])
            compare(findChild(page, name).width, Sizes.settingsColumnMinimumWidth)
    }

    function test_backAndHiddenGesture() {
        const page = openPage(0, "8.2.0")
        listen(page, "closeSettingsScreen")
        mouseClick(findChild(page, "settingsBackButton"))
        compare(spy.count, 1)
        listen(page, "showMsgs")
        section(page, "firmwareManagement").showUpdateMsg()
        compare(spy.count, 1)
        listen(page, "openDeveloperSettings")
        section(page, "deviceStateSettings").openDeveloperSettings()
        compare(spy.count, 1)
    }
}
