import QtQuick
import QtQuick.Controls
import QtTest
import BrenvikSolo.Cpp.Extensions 1.0
import "../../ui/global"
import "../../ui/components/MyDeviceSection/DeviceSettings"

// The sections of the device settings page and their option list: value texts of
// the device's codes, the list's size and report, the keratometric-index warning,
// the switch rows, the search words and the device block.
TestCase {
    id: testCase
    name: "SettingsSections"
    when: windowShown
    visible: true
    width: 600
    height: 700

    ListModel { id: options }

    Component {
        id: menuComponent
        SettingsFloatingMenu {
            optionsList: options
            title: "Pick"
            type: 2
        }
    }
    Component {
        id: basicComponent
        BasicSettings { width: 500; screenTimeout: 0; shutdownTime: 0; language: "EN" }
    }
    Component {
        id: prescriptionComponent
        PrescriptionDisplaySettings {
            width: 500; cylinderNotation: 0; diopterPrecision: 0; axisPrecision: 0; eyeNotation: 0
            deviceModel: ENUMS.BVSOLO_MAX_KERATOMETRY
        }
    }
    Component {
        id: measurementComponent
        MeasurementSettings {
            width: 500; usageReminder: false; measurementTips: true; foggingLensSuggestions: false
            detailedResults: false; deviceModel: ENUMS.BVSOLO; foggingSuggestionsAvailable: false
        }
    }
    Component {
        id: deviceStateComponent
        DeviceStateSettings {
            width: 500; alias: "Front desk"; serialNumber: "K2300117"; batteryLevel: 85; availableMemory: 0
            softwareVersion: "8.2.0"
        }
    }
    Component {
        id: advancedComponent
        AdvancedSettings { width: 500 }
    }

    SignalSpy { id: spy }
    SignalSpy { id: spy2 }

    function initTestCase() {
        VxLanguage.updateLanguage("EN")
    }

    function create(component, properties) {
        const item = createTemporaryObject(component, testCase, properties || {})
        verify(item)
        if (item instanceof Item)
            waitForRendering(item)
        return item
    }

    function listen(signalSpy, target, name) {
        signalSpy.target = null
        signalSpy.signalName = name
        signalSpy.target = target
        signalSpy.clear()
    }

    function reported(signalSpy) {
        return signalSpy.signalArguments.map(args => Array.from(args))
    }

    function fillOptions(n) {
        options.clear()
        for (let i = 0; i < n; ++i)
            options.append({ value: "Option " + i })
    }

    function buttonText(section, row) {
        return findChild(findChild(section, row), "caption").text
    }

    function test_optionListSize_data() {
        return [
            { tag: "empty", n: 0, height: 120, scrolls: false },
            { tag: "one", n: 1, height: 165, scrolls: false },
            { tag: "five", n: 5, height: 345, scrolls: false },
            { tag: "six", n: 6, height: 345, scrolls: true },
            { tag: "the 17 languages", n: 17, height: 345, scrolls: true }
        ]
    }
    function test_optionListSize(data) {
        fillOptions(data.n)
        const menu = create(menuComponent)
        menu.open()
        tryCompare(menu, "opened", true)
        compare(menu.height, data.height)
        const view = findChild(menu.contentItem, "optionsView")
        compare(view.interactive, data.scrolls)
        compare(findChild(menu.contentItem, "optionsScrollBar").visible, data.scrolls)
        if (data.n > 0) {
            // Every shown option fits whole above the bottom margin.
            const last = findChild(menu.contentItem, "optionButton" + (Math.min(data.n, 5) - 1))
            const bottom = last.mapToItem(view, 0, last.height).y
            verify(bottom <= view.height, bottom + " > " + view.height)
        }
        menu.close()
    }

    function test_anOptionIsReportedWithTheTypeThenTheListCloses() {
        fillOptions(4)
        const menu = create(menuComponent)
        listen(spy, menu, "optionClicked")
        let openWhenReported = false
        menu.optionClicked.connect(() => openWhenReported = menu.visible)
        menu.open()
        tryCompare(menu, "opened", true)
        mouseClick(findChild(findChild(menu.contentItem, "optionButton2"), "roundButton"))
        compare(reported(spy), [[2, 2]])
        verify(openWhenReported)
        tryCompare(menu, "visible", false)
    }

    function test_generalValueTexts_data() {
        return [
            { tag: "never", timeout: 0, shutdown: 3, language: "DK", texts: ["Never", "1 hour", "Danish"] },
            { tag: "minutes", timeout: 2, shutdown: 1, language: "ZHT",
              texts: ["2 minutes", "15 minutes", "中文 (繁體)"] },
            { tag: "codes outside the lists", timeout: 4, shutdown: -1, language: "dk",
              texts: ["Unknown", "Unknown", "Unknown"] },
            { tag: "negative time-out", timeout: -1, shutdown: 4, language: "",
              texts: ["Unknown", "Unknown", "Unknown"] }
        ]
    }
    function test_generalValueTexts(data) {
        const basic = create(basicComponent, { screenTimeout: data.timeout, shutdownTime: data.shutdown,
                                               language: data.language })
        compare([buttonText(basic, "screenTimeoutRow"), buttonText(basic, "shutdownTimeRow"),
                 buttonText(basic, "languageRow")], data.texts)
        compare(buttonText(basic, "syncRow"), "Sync")
        compare(basic.words, ["general settings", "screen timeout", "shutdown time", "language",
                              "sync date & time to local"])
        compare(basic.implicitHeight, 5 * 51)
    }

    function test_generalRowsReportTheChosenRow() {
        const basic = create(basicComponent)
        const menu = findChild(basic, "basicSettingsMenu")
        listen(spy, basic, "languageUpdated")
        mouseClick(findChild(findChild(basic, "languageRow"), "roundButton"))
        tryCompare(menu, "opened", true)
        compare(menu.title, "Language")
        compare(menu.optionsList.count, 17)
        compare(menu.height, 345)
        mouseClick(findChild(findChild(menu.contentItem, "optionButton0"), "roundButton"))
        compare(reported(spy), [[0]])
        tryCompare(menu, "visible", false)

        listen(spy2, basic, "sync")
        mouseClick(findChild(findChild(basic, "syncRow"), "roundButton"))
        mouseClick(findChild(findChild(basic, "syncRow"), "roundButton"))
        compare(spy2.count, 2)
    }

    function test_prescriptionValueTexts_data() {
        return [
            { tag: "in the lists", codes: [1, 2, 1, 1, 0, 3, 7],
              texts: ["Plus", "0.01 D", "5º", "R / L", "Millimeters (mm)", "1.3375", "Snellen (meters)"] },
            { tag: "outside the lists", codes: [2, 3, -1, 2, 2, 5, 0],
              texts: ["Unknown", "Unknown", "Unknown", "Unknown", "Unknown", "Unknown", "Decimal"] }
        ]
    }
    function test_prescriptionValueTexts(data) {
        const c = data.codes
        const section = create(prescriptionComponent, {
            cylinderNotation: c[0], diopterPrecision: c[1], axisPrecision: c[2], eyeNotation: c[3],
            keratometryUnit: c[4], keratometricIdx: c[5], vaNotation: c[6] })
        compare(["cylinderNotationMenu", "diopterPrecisionMenu", "axisPrecisionMenu", "eyeNotationMenu",
                 "keratoUnitMenu", "keratometricIdxMenu", "vaNotationMenu"].map(row => buttonText(section, row)),
                data.texts)
    }

    function test_prescriptionRowsByModel_data() {
        return [
            { tag: "basic model", model: ENUMS.BVSOLO, rows: 6, words: 6, keratoRows: false },
            { tag: "keratometry model", model: ENUMS.BVSOLO_MAX_KERATOMETRY, rows: 8, words: 8, keratoRows: true }
        ]
    }
    function test_prescriptionRowsByModel(data) {
        const section = create(prescriptionComponent, { deviceModel: data.model })
        compare(section.implicitHeight, data.rows * 51)
        compare(section.words.length, data.words)
        compare(section.words.some(word => word.startsWith("kerat")), data.keratoRows)
        compare(findChild(section, "keratoUnitMenu").visible, data.keratoRows)
        const va = findChild(section, "vaNotationMenu")
        compare(va.mapToItem(section, 0, 0).y, (data.rows - 1) * 51)
    }

    function test_theKeratometricIndexWarningComesBeforeEveryOpening() {
        const section = create(prescriptionComponent)
        const warning = findChild(section, "keratometryIndexWarningMsg")
        const menu = findChild(section, "prescriptionMenu")
        listen(spy, section, "keratometricIdxUpdated")
        const idxButton = findChild(findChild(section, "keratometricIdxMenu"), "roundButton")

        mouseClick(idxButton)
        tryCompare(warning, "opened", true)
        compare(warning.secondaryInfo,
                "Changing the keratometric index will affect the diopter results of your keratometry.")
        compare(warning.primaryInfo, "")
        verify(!menu.visible)
        mouseClick(findChild(warning.contentItem, "cancelBtn"))
        tryCompare(warning, "visible", false)
        verify(!menu.visible)
        compare(spy.count, 0)

        for (const pick of [4, 4]) {
            mouseClick(idxButton)
            tryCompare(warning, "opened", true)
            verify(!menu.visible)
            mouseClick(findChild(warning.contentItem, "okBtn"))
            tryCompare(menu, "opened", true)
            compare(menu.title, "Keratometric index")
            compare(menu.optionsList.count, 5)
            mouseClick(findChild(findChild(menu.contentItem, "optionButton" + pick), "roundButton"))
            tryCompare(menu, "visible", false)
        }
        compare(reported(spy), [[4], [4]])
    }

    function test_measurementRows_data() {
        return [
            { tag: "basic, before 8.1.0", model: ENUMS.BVSOLO, fogging: false, height: 153,
              rows: ["usageReminderMenu", "measurementTipsMenu"] },
            { tag: "basic, 8.1.0", model: ENUMS.BVSOLO, fogging: true, height: 204,
              rows: ["usageReminderMenu", "measurementTipsMenu", "foggingSuggestionsMenu"] },
            { tag: "keratometry, before 8.1.0", model: ENUMS.BVSOLO_MAX_KERATOMETRY, fogging: false, height: 204,
              rows: ["usageReminderMenu", "measurementTipsMenu", "detailedResultsMenu"] },
            { tag: "keratometry, 8.1.0", model: ENUMS.BVSOLO_MAX_KERATOMETRY, fogging: true, height: 255,
              rows: ["usageReminderMenu", "measurementTipsMenu", "foggingSuggestionsMenu", "detailedResultsMenu"] }
        ]
    }
    function test_measurementRows(data) {
        const section = create(measurementComponent, { deviceModel: data.model,
                                                       foggingSuggestionsAvailable: data.fogging })
        compare(section.implicitHeight, data.height)
        const shown = ["usageReminderMenu", "measurementTipsMenu", "foggingSuggestionsMenu", "detailedResultsMenu"]
            .filter(row => findChild(section, row).item !== null)
        compare(shown, data.rows)
        shown.forEach((row, i) => compare(findChild(section, row).mapToItem(section, 0, 0).y, (i + 1) * 51))
        compare(section.words, ["measurement settings", "usage reminders at boot", "measurement tips"])
    }

    function test_aSwitchFlipsReportsAndShowInputsPutsItBack() {
        const section = create(measurementComponent)
        listen(spy, section, "usageReminderUpdated")
        const usage = findChild(findChild(section, "usageReminderMenu"), "settingSwitch")
        mouseClick(usage)
        verify(usage.checked)
        compare(reported(spy), [[true]])
        section.showInputs()
        verify(!usage.checked)
        // It follows the input again.
        section.usageReminder = true
        verify(usage.checked)
    }

    function test_deviceBlockValues_data() {
        return [
            { tag: "0", memory: 0, text: "0.00 GB" },
            { tag: "3", memory: 3, text: "3.00 GB" },
            { tag: "0.125", memory: 0.125, text: "0.13 GB" },
            { tag: "2.675, as the device gave it", memory: 2.675, text: "2.68 GB" },
            { tag: "12.3456", memory: 12.3456, text: "12.35 GB" }
        ]
    }
    function test_deviceBlockValues(data) {
        const block = create(deviceStateComponent, { availableMemory: data.memory })
        compare(findChild(findChild(block, "memoryInfo"), "infoValue").text, data.text)
        compare(findChild(findChild(block, "battLevelInfo"), "infoValue").text, "85 %")
        compare(block.implicitHeight, 200)
    }

    function test_anEmptiedAliasIsPutBack() {
        const block = create(deviceStateComponent)
        listen(spy, block, "aliasUpdated")
        const field = findChild(block, "aliasTextInput")
        mouseClick(findChild(block, "changeAliasBtn"))
        verify(field.activeFocus)
        verify(!field.readOnly)
        field.selectAll()
        keyClick(Qt.Key_Delete)
        compare(field.text, "")
        keyClick(Qt.Key_Enter)
        compare(spy.count, 0)
        compare(field.text, "Front desk")
        verify(field.readOnly)
        block.alias = "Back office"
        compare(field.text, "Back office")

        mouseClick(findChild(block, "changeAliasBtn"))
        keyClick(Qt.Key_Return)
        compare(reported(spy), [["Back office"]])
    }

    function test_holdingTheIconOpensTheDeveloperSettingsOnce() {
        const block = create(deviceStateComponent)
        listen(spy, block, "openDeveloperSettings")
        const timer = findChild(block, "pressAndHoldTimer")
        compare(timer.interval, 10000)
        const icon = findChild(block, "holdArea")
        // Released before the end of the hold: nothing opens.
        mousePress(icon)
        verify(timer.running)
        mouseRelease(icon)
        verify(!timer.running)
        compare(spy.count, 0)

        // Held to its end (here a tenth of a second stands for the ten): the settings
        // open once, and holding on opens nothing more.
        timer.interval = 100
        mousePress(icon)
        spy.wait()
        verify(!timer.running)
        mouseRelease(icon)
        compare(spy.count, 1)
    }

    function test_confirmationsMatchTheirRow() {
        const section = create(advancedComponent)
        const msg = findChild(section, "restoreConfirmationMsg")
        listen(spy, section, "eraseData")
        listen(spy2, section, "restoreSettings")

        mouseClick(findChild(findChild(section, "factoryResetRow"), "roundButton"))
        tryCompare(msg, "opened", true)
        mouseClick(findChild(msg.contentItem, "cancelBtn"))
        tryCompare(msg, "visible", false)
        mouseClick(findChild(findChild(section, "eraseDataRow"), "roundButton"))
        tryCompare(msg, "opened", true)
        compare(msg.secondaryInfo, "Erase all patient data from device?")
        mouseClick(findChild(msg.contentItem, "okBtn"))
        tryCompare(msg, "visible", false)
        compare([spy.count, spy2.count], [1, 0])
        compare(section.words, ["restore data", "erase brenvik solo patient log data",
                                "perform factory reset on the brenvik solo"])
    }
}
