import QtQuick
import QtTest
import "../../ui/global"
import "../../ui/components/Screening"

// The screening block of the device settings: clicks are reported, locked clicks
// only as blocked, and the switches show the device's values, not the click.
TestCase {
    id: testCase
    name: "ScreeningSettings"
    when: windowShown
    visible: true
    width: 500
    height: 300

    property bool deviceMode: false
    property bool devicePopUp: true

    Component {
        id: settingsComponent
        ScreeningSettings {
            width: testCase.width
            screeningEnabled: testCase.deviceMode
            screeningShowPopUp: testCase.devicePopUp
        }
    }

    SignalSpy { id: modeSpy; signalName: "screeningEnabledUpdated" }
    SignalSpy { id: popUpSpy; signalName: "screeningShowPopUpUpdated" }
    SignalSpy { id: blockedSpy; signalName: "screeningInteractionBlocked" }

    function initTestCase() {
        VxLanguage.updateLanguage("EN")
    }

    function createSettings(properties) {
        deviceMode = false
        devicePopUp = true
        const settings = createTemporaryObject(settingsComponent, testCase, properties || {})
        verify(settings)
        for (const spy of [modeSpy, popUpSpy, blockedSpy]) {
            spy.target = settings
            spy.clear()
        }
        waitForRendering(settings)
        return settings
    }

    function switchOf(settings, row) {
        return findChild(findChild(settings, row), "settingSwitch")
    }

    function test_texts() {
        const settings = createSettings()
        compare(findChild(settings, "screeningSettingsTitle").text, "Screening settings")
        compare(findChild(findChild(settings, "screeningModeRow"), "settingLabel").text, "Enable Mode")
        compare(findChild(findChild(settings, "screeningPopUpRow"), "settingLabel").text,
                "Show screening result pop-up")
        compare(settings.implicitHeight, 3 * 51)
    }

    function test_aClickIsReportedAndTheSwitchShowsTheDevice() {
        const settings = createSettings()
        const mode = switchOf(settings, "screeningModeRow")
        const popUp = switchOf(settings, "screeningPopUpRow")
        mouseClick(mode)
        compare(modeSpy.signalArguments.map(args => args[0]), [true])
        compare(popUpSpy.count, 0)
        verify(!mode.checked)

        // The device reports the new value in its next shadow.
        deviceMode = true
        verify(mode.checked)
        mouseClick(mode)
        compare(modeSpy.signalArguments.map(args => args[0]), [true, false])
        verify(mode.checked)

        mouseClick(popUp)
        compare(popUpSpy.signalArguments.map(args => args[0]), [false])
        verify(popUp.checked)
        devicePopUp = false
        verify(!popUp.checked)
        compare(blockedSpy.count, 0)
    }

    function test_lockedClicksOnlyReportTheLock() {
        const settings = createSettings({ interactionEnabled: false })
        mouseClick(switchOf(settings, "screeningModeRow"))
        mouseClick(switchOf(settings, "screeningPopUpRow"))
        compare(blockedSpy.count, 2)
        compare(modeSpy.count + popUpSpy.count, 0)
        verify(!switchOf(settings, "screeningModeRow").checked)
        verify(switchOf(settings, "screeningPopUpRow").checked)

        settings.interactionEnabled = true
        mouseClick(switchOf(settings, "screeningModeRow"))
        compare(modeSpy.count, 1)
        compare(blockedSpy.count, 2)
    }
}
