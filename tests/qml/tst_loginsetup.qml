import QtQuick
import QtTest
import BrenvikSolo.Cpp.Extensions 1.0
import "../../ui/global"
import "../../ui/store"
import "../../ui/screens/LoginPage"

// The PIN setup wizard: its reading countdowns (stepped by hand), the PIN rules,
// the keys of the PIN step, Back, and what it shows of the facade's recovery code.
TestCase {
    id: testCase
    name: "LoginSetup"
    when: windowShown
    visible: true
    width: 820
    height: 880

    ListModel {
        id: testLanguages
    }

    Component {
        id: wizardComponent
        ResetLoginCodePage {
            width: testCase.width
            height: testCase.height
            language: "EN"
            languageOptions: testLanguages
        }
    }

    SignalSpy { id: finishedSpy; signalName: "finishedProcess" }

    function initTestCase() {
        VxLanguage.updateLanguage("EN")
        ViewportStore.updateScreenType(testCase.width, testCase.height)
    }

    function init() {
        MainController.testReset()
        LoginStore.tickInterval = 1e9
        finishedSpy.clear()
    }

    function cleanup() {
        LoginStore.tickInterval = 1000
        if (VxLanguage.selectedLanguage !== "EN")
            VxLanguage.updateLanguage("EN")
    }

    function createWizard() {
        const page = createTemporaryObject(wizardComponent, testCase)
        verify(page)
        finishedSpy.target = page
        waitForRendering(page)
        return page
    }

    function currentStep(page) {
        const stack = findChild(page, "wizardStackView")
        tryCompare(stack, "busy", false)
        return stack.currentItem
    }

    function tick(step, times) {
        const timer = findChild(step, "countdownTimer")
        for (let i = 0; i < times; ++i)
            timer.triggered()
    }

    function pressUnderstood(page) {
        mouseClick(findChild(currentStep(page), "understoodBtn"))
    }

    function toPinStep(page) {
        tick(currentStep(page), 16)
        pressUnderstood(page)
        const step = currentStep(page)
        compare(step.stepName, "pin")
        return step
    }

    function typeEntries(step, first, second) {
        findChild(findChild(step, "passwordInput"), "passwordField").text = first
        findChild(findChild(step, "retypePasswordInput"), "passwordField").text = second
    }

    function typeKeys(text) {
        for (const c of text)
            keyClick(c)
    }

    function pinField(step, name) {
        return findChild(findChild(step, name), "passwordField")
    }

    function test_readingStepActsOnlyAfterTheTickAfterZero() {
        const page = createWizard()
        const step = currentStep(page)
        compare(step.stepName, "instructions")
        const number = findChild(step, "countDownText")
        const button = findChild(step, "understoodBtn")
        compare(number.text, "15")
        verify(Qt.colorEqual(button.bkgColor, Colors.lightGray))

        tick(step, 15)
        compare(number.text, "0")
        pressUnderstood(page)
        compare(currentStep(page), step)

        tick(step, 1)
        compare(number.opacity, 0)
        verify(Qt.colorEqual(button.bkgColor, Colors.vxOrange))
        pressUnderstood(page)
        compare(currentStep(page).stepName, "pin")
    }

    function test_pinRules_data() {
        const forty = "0123456789abcdefghijklmnopqrstuvwxyzABCD"
        return [
            { tag: "four digits", first: "1234", second: "1234", gate: true, moves: true },
            { tag: "three characters", first: "123", second: "123", gate: false },
            { tag: "three characters in spaces", first: " 123 ", second: " 123 ", gate: false },
            { tag: "one entry too short", first: "1234", second: "123", gate: false },
            { tag: "last character differs", first: "1234", second: "1235", gate: true, mismatch: true },
            { tag: "trailing space only in the first", first: "2580 ", second: "2580", gate: true, moves: true },
            { tag: "letters", first: "abcd", second: "abcd", gate: true, moves: true },
            { tag: "forty characters", first: forty, second: forty, gate: true, moves: true }
        ]
    }

    function test_pinRules(data) {
        const page = createWizard()
        const step = toPinStep(page)
        const ok = findChild(step, "okButton")
        const msg = findChild(page, "passwordMismatchMsg")
        verify(Qt.colorEqual(ok.bkgColor, Colors.vxGray))
        typeEntries(step, data.first, data.second)
        verify(Qt.colorEqual(ok.bkgColor, data.gate ? Colors.vxOrange : Colors.vxGray))
        mouseClick(ok)

        if (data.moves) {
            // The PIN goes to the facade as typed, spaces included.
            compare(MainController.testCallsNamed("generatePUK").map(c => c.args[0]), [data.first])
            compare(currentStep(page).stepName, "recoveryCode")
            return
        }
        compare(MainController.testCallsNamed("generatePUK").length, 0)
        compare(currentStep(page), step)
        if (!data.mismatch) {
            verify(!msg.visible)
            return
        }
        tryCompare(msg, "opened", true)
        compare(msg.primaryInfo, "The passwords do not match.")
        compare(msg.secondaryInfo, "Please make sure the passwords you entered match before continuing.")
        mouseClick(findChild(msg.contentItem, "okBtn"))
        tryCompare(msg, "visible", false)
        compare(findChild(findChild(step, "passwordInput"), "passwordField").text, data.first)
        compare(findChild(findChild(step, "retypePasswordInput"), "passwordField").text, data.second)
    }

    function test_tabMovesBetweenThePinFields_data() {
        return [
            { tag: "Tab", key: Qt.Key_Tab, modifiers: Qt.NoModifier },
            { tag: "Shift+Tab", key: Qt.Key_Backtab, modifiers: Qt.ShiftModifier }
        ]
    }

    function test_tabMovesBetweenThePinFields(data) {
        const page = createWizard()
        const step = toPinStep(page)
        const first = pinField(step, "passwordInput")
        const second = pinField(step, "retypePasswordInput")
        // The first field has the focus when the step shows.
        tryVerify(() => first.activeFocus)
        typeKeys("1234")
        keyClick(data.key, data.modifiers)
        verify(second.activeFocus)
        typeKeys("5678")
        keyClick(data.key, data.modifiers)
        verify(first.activeFocus)
        keyClick(data.key, data.modifiers)
        verify(second.activeFocus)
        compare(first.text, "1234")
        compare(second.text, "5678")
        compare(page.__password, "1234")
        compare(page.__retypedPassword, "5678")
        compare(currentStep(page), step)
    }

    function test_returnInTheSecondFieldActsAsOk_data() {
        return [
            { tag: "Return", key: Qt.Key_Return, first: "1234", second: "1234", moves: true },
            { tag: "keypad Enter", key: Qt.Key_Enter, modifiers: Qt.KeypadModifier, first: "2580 ", second: "2580",
              moves: true },
            { tag: "too short", key: Qt.Key_Return, first: "123", second: "123" },
            { tag: "entries differ", key: Qt.Key_Return, first: "1234", second: "1235", mismatch: true }
        ]
    }

    function test_returnInTheSecondFieldActsAsOk(data) {
        const page = createWizard()
        const step = toPinStep(page)
        tryVerify(() => pinField(step, "passwordInput").activeFocus)
        typeKeys(data.first)
        keyClick(Qt.Key_Tab)
        typeKeys(data.second)
        keyClick(data.key, data.modifiers === undefined ? Qt.NoModifier : data.modifiers)
        const msg = findChild(page, "passwordMismatchMsg")
        if (data.moves) {
            compare(MainController.testCallsNamed("generatePUK").map(c => c.args[0]), [data.first])
            compare(currentStep(page).stepName, "recoveryCode")
            return
        }
        compare(MainController.testCallsNamed("generatePUK").length, 0)
        compare(currentStep(page), step)
        if (data.mismatch)
            tryCompare(msg, "opened", true)
        else
            verify(!msg.visible)
    }

    function test_returnInTheFirstFieldDoesNothing() {
        const page = createWizard()
        const step = toPinStep(page)
        const first = pinField(step, "passwordInput")
        tryVerify(() => first.activeFocus)
        typeKeys("1234")
        keyClick(Qt.Key_Tab)
        typeKeys("1234")
        keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
        verify(first.activeFocus)
        keyClick(Qt.Key_Return)
        keyClick(Qt.Key_Enter, Qt.KeypadModifier)
        compare(currentStep(page), step)
        compare(MainController.testCallsNamed("generatePUK").length, 0)
    }

    function test_backForgetsTheEntries() {
        const page = createWizard()
        let step = toPinStep(page)
        typeEntries(step, "1234", "1234")
        mouseClick(findChild(step, "backButton"))
        step = currentStep(page)
        compare(step.stepName, "instructions")
        compare(findChild(step, "countDownText").text, "15")
        verify(Qt.colorEqual(findChild(step, "understoodBtn").bkgColor, Colors.lightGray))

        step = toPinStep(page)
        compare(findChild(findChild(step, "passwordInput"), "passwordField").text, "")
        const ok = findChild(step, "okButton")
        verify(Qt.colorEqual(ok.bkgColor, Colors.vxGray))
        mouseClick(ok)
        compare(currentStep(page), step)
        compare(MainController.testCallsNamed("generatePUK").length, 0)
    }

    // Set up again because the login file was damaged: the wizard says why first.
    function test_aDamagedLoginFileIsExplained_data() {
        return [ { tag: "damaged", damaged: true }, { tag: "first start", damaged: false } ]
    }

    function test_aDamagedLoginFileIsExplained(data) {
        MainController.testLoginFileDamaged = data.damaged
        const page = createWizard()
        const msg = findChild(page, "loginFileDamagedMsg")
        if (!data.damaged) {
            wait(50)
            verify(!msg.visible)
            return
        }
        tryCompare(msg, "opened", true)
        compare(msg.primaryInfo, "The login file is damaged")
        compare(msg.secondaryInfo, "It was set aside. Please set a new PIN.")
        mouseClick(findChild(msg.contentItem, "okBtn"))
        tryCompare(msg, "visible", false)
        compare(currentStep(page).stepName, "instructions")
    }

    function test_aPinThatCannotBeStoredShowsNoCode() {
        const page = createWizard()
        const step = toPinStep(page)
        MainController.testPinStoreFails = true
        typeEntries(step, "1234", "1234")
        mouseClick(findChild(step, "okButton"))
        compare(MainController.testCallsNamed("generatePUK").length, 1)
        const msg = findChild(page, "passwordStoreErrorMsg")
        tryCompare(msg, "opened", true)
        compare(msg.msgType, 2)
        verify(msg.secondaryInfo !== "")
        compare(currentStep(page), step)
        compare(page.__recoveryCode, "")
        mouseClick(findChild(msg.contentItem, "okBtn"))
        tryCompare(msg, "visible", false)

        // Once the facade can store it, the same entries go on.
        MainController.testPinStoreFails = false
        mouseClick(findChild(step, "okButton"))
        compare(currentStep(page).stepName, "recoveryCode")
    }

    function test_recoveryStepShowsTheFacadesCodeThenFinishes() {
        const page = createWizard()
        let step = toPinStep(page)
        typeEntries(step, "2580", "2580")
        mouseClick(findChild(step, "okButton"))
        step = currentStep(page)
        compare(step.stepName, "recoveryCode")
        const shown = findChild(step, "recoveryCodeText")
        verify(shown.visible)
        compare(shown.text, MainController.testRecoveryCodeFor("2580"))
        compare(shown.text.length, 12)
        // The code is made once, when the step is reached.
        compare(MainController.testCallsNamed("generatePUK").length, 1)

        tick(step, 15)
        pressUnderstood(page)
        compare(finishedSpy.count, 0)
        tick(step, 1)
        pressUnderstood(page)
        compare(finishedSpy.count, 1)
        compare(currentStep(page), step)
    }

    function test_languageChangeKeepsStepAndCountdown() {
        const page = createWizard()
        const step = currentStep(page)
        tick(step, 5)
        VxLanguage.updateLanguage("DE")
        compare(currentStep(page), step)
        compare(findChild(step, "countDownText").text, "10")
        compare(findChild(step, "understoodBtn").text, VxLanguage.translatedText.Login.ReadAndUnderstood)
        verify(VxLanguage.translatedText.Login.ReadAndUnderstood !== "Read and understood")
    }
}
