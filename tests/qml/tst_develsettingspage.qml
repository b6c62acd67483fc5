import QtQuick
import QtQuick.Controls
import QtTest
import BrenvikSolo.Cpp.Extensions 1.0
import "../../ui/global"
import "../../ui/store"
import "../../ui/screens/MyDeviceSection"

// The developer settings page on the fake facade: the switches show the device's
// values, the update folder field takes 1 to 10 letters and digits.
TestCase {
    id: testCase
    name: "DevelSettingsPage"
    when: windowShown
    visible: true
    width: 600
    height: 600

    Component {
        id: pageComponent
        DevelSettingsPage {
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

    function openPage(changes) {
        MainController.testReset()
        MainController.testDeviceShadow = MainController.testSettingsShadow(0, "8.2.0", changes || {})
        const page = createTemporaryObject(pageComponent, testCase)
        verify(page)
        waitForRendering(page)
        MainController.testCalls = []
        return page
    }

    function switchOf(page, row) {
        return findChild(findChild(page, row), "develSwitch")
    }

    function sent() {
        return MainController.testCallsNamed("updateSettings").map(call => call.args)
    }

    function test_switchesSendTheirKey_data() {
        return [
            { tag: "save to disk", row: "saveToDiskRow", key: "save_to_disk", before: false },
            { tag: "service mode", row: "serviceModeRow", key: "serviceMode", before: false },
            { tag: "show help", row: "showHelpRow", key: "showHelp", before: true },
            { tag: "model eye", row: "modelEyeRow", key: "modelEye", before: false }
        ]
    }
    function test_switchesSendTheirKey(data) {
        const page = openPage()
        const control = switchOf(page, data.row)
        compare(control.checked, data.before)
        mouseClick(control)
        compare(sent(), [[data.key, !data.before]])
        compare(control.checked, !data.before)
        // The device's next shadow still holds the old value: the switch follows it.
        MainController.deviceShadowUpdated()
        compare(control.checked, data.before)
    }

    function test_aSwitchWhoseChangeDidNotGoOutReturnsAtOnce() {
        const page = openPage()
        MainController.testSettingsGoOut = false
        const control = switchOf(page, "serviceModeRow")
        mouseClick(control)
        compare(sent(), [["serviceMode", true]])
        verify(!control.checked)
        verify(!page.__serviceMode)
    }

    function startEditing(page) {
        const field = findChild(page, "updateFolderInput")
        mouseClick(findChild(page, "updateFolderPressArea"))
        verify(field.enabled)
        verify(field.activeFocus)
        return field
    }

    function test_theFolderFieldTakesLettersAndDigitsOnly() {
        const page = openPage()
        const field = startEditing(page)
        compare(field.text, "Release")
        field.selectAll()
        for (const key of [Qt.Key_B, Qt.Key_Space, Qt.Key_Underscore, Qt.Key_Minus, Qt.Key_2])
            keyClick(key)
        compare(field.text, "b2")
        for (let i = 0; i < 9; ++i)
            keyClick(Qt.Key_X)
        compare(field.text, "b2xxxxxxxx")
        keyClick(Qt.Key_Enter)
        verify(!field.enabled)
        compare(sent(), [["updateFolder", "b2xxxxxxxx"]])
    }

    function test_returnOnAnEmptyFieldStoresRelease() {
        const page = openPage({ updateFolder: "Beta" })
        const field = startEditing(page)
        compare(field.text, "Beta")
        field.selectAll()
        keyClick(Qt.Key_Delete)
        compare(field.text, "")
        keyClick(Qt.Key_Return)
        compare(field.text, "Release")
        compare(sent(), [["updateFolder", "Release"]])
        verify(!field.enabled)
    }

    function test_leavingAnEmptyFieldStoresNothing() {
        const page = openPage({ updateFolder: "Beta" })
        const field = startEditing(page)
        field.selectAll()
        keyClick(Qt.Key_Delete)
        field.focus = false
        compare(sent(), [])
        verify(!field.enabled)
        compare(field.text, "Beta")

        // A non-empty entry is stored when the focus leaves.
        startEditing(page)
        keyClick(Qt.Key_7)
        field.focus = false
        compare(sent(), [["updateFolder", "Beta7"]])
    }

    function test_aPressWhileEditingChangesNothing() {
        const page = openPage()
        const field = startEditing(page)
        field.cursorPosition = 2
        mouseClick(findChild(page, "updateFolderPressArea"))
        verify(field.enabled)
        compare(field.cursorPosition, 2)
    }

    function test_back() {
        const page = openPage()
        listen(page, "closeDevelSettingsScreen")
        mouseClick(findChild(page, "develBackButton"))
        compare(spy.count, 1)
    }
}
