import QtQuick
import QtTest
import BrenvikSolo.Cpp.Extensions 1.0
import "../../ui/global"
import "../../ui/store"
import "../../ui/screens/LoginPage"

// The PIN login page and the recovery page: what they ask the facade, their error
// messages and the PIN page's lock-out after repeated wrong PINs. The countdowns are
// stepped by hand (the store's tick is made too long to fire by itself), except
// where a test runs a whole lock-out on a short tick.
TestCase {
    id: testCase
    name: "LoginPages"
    when: windowShown
    visible: true
    width: 820
    height: 880

    ListModel {
        id: testLanguages
    }

    Component {
        id: loginComponent
        LoginPage {
            width: testCase.width
            height: testCase.height
            language: "EN"
            languageOptions: testLanguages
        }
    }

    Component {
        id: recoveryComponent
        RecoveryPage {
            width: testCase.width
            height: testCase.height
            language: "EN"
            languageOptions: testLanguages
        }
    }

    SignalSpy { id: loginSpy; signalName: "login" }
    SignalSpy { id: acceptedSpy; signalName: "okButtonClicked" }
    SignalSpy { id: backSpy; signalName: "backButtonClicked" }

    readonly property var recoveryCode: MainController.testRecoveryCodeFor("1234")

    function initTestCase() {
        VxLanguage.updateLanguage("EN")
        ViewportStore.updateScreenType(testCase.width, testCase.height)
    }

    function init() {
        MainController.testReset()
        LoginStore.tickInterval = 1e9
        LoginStore.pinLockout.reset()
        loginSpy.clear()
        acceptedSpy.clear()
        backSpy.clear()
    }

    function cleanup() {
        LoginStore.tickInterval = 1000
        if (VxLanguage.selectedLanguage !== "EN")
            VxLanguage.updateLanguage("EN")
    }

    function createLoginPage() {
        const page = createTemporaryObject(loginComponent, testCase)
        verify(page)
        loginSpy.target = page
        waitForRendering(page)
        return page
    }

    function createRecoveryPage() {
        const page = createTemporaryObject(recoveryComponent, testCase)
        verify(page)
        acceptedSpy.target = page
        backSpy.target = page
        waitForRendering(page)
        return page
    }

    function typePin(page, text) {
        findChild(page, "passwordField").text = text
    }

    function typeCode(page, text) {
        findChild(page, "recoveryCodeInput").text = text
    }

    function tick(lockout, times) {
        for (let i = 0; i < times; ++i)
            lockout.__countdownTimer.triggered()
    }

    // A wrong entry whose message the user acknowledges.
    function failAndAcknowledge(page, buttonName, messageName) {
        mouseClick(findChild(page, buttonName))
        const msg = findChild(page, messageName)
        tryCompare(msg, "opened", true)
        mouseClick(findChild(msg.contentItem, "okBtn"))
        tryCompare(msg, "visible", false)
    }

    function checkedPins() {
        return MainController.testCallsNamed("checkPIN").map(c => c.args[0])
    }

    function test_rightPinLogsInOnce() {
        const page = createLoginPage()
        verify(findChild(page, "passwordField").activeFocus)
        keyClick("1")
        keyClick("2")
        keyClick("3")
        keyClick("4")
        keyClick(Qt.Key_Return)
        compare(loginSpy.count, 1)
        compare(checkedPins(), ["1234"])
        verify(!findChild(page, "loginErrorMsg").visible)
    }

    // A right PIN while the patient database is still being opened or brought up to
    // date: the page stays and says that it is working, takes no second attempt, and
    // logs in once the database is ready. A wrong PIN meanwhile is answered as ever.
    function test_rightPinWaitsForThePatientDatabaseAndSaysSo() {
        MainController.testPatientDatabaseLoading = true
        const page = createLoginPage()
        const working = findChild(page, "databaseWorkingText")
        verify(!working.visible)
        typePin(page, "0000")
        failAndAcknowledge(page, "loginButton", "loginErrorMsg")
        verify(!working.visible)

        typePin(page, "1234")
        mouseClick(findChild(page, "loginButton"))
        compare(loginSpy.count, 0)
        verify(working.visible)
        compare(working.text, VxLanguage.translatedText.Login.PreparingDatabase)
        verify(working.text !== "")
        verify(findChild(page, "databaseWorkingIndicator").running)
        mouseClick(findChild(page, "loginButton"))
        compare(checkedPins(), ["0000", "1234"])

        VxLanguage.updateLanguage("ES")
        compare(working.text, VxLanguage.translatedText.Login.PreparingDatabase)
        verify(working.text !== "Preparing the patient database…")

        MainController.testPatientDatabaseLoading = false
        compare(loginSpy.count, 1)
        verify(!working.visible)
    }

    function test_wrongPinsAreCheckedAsTyped_data() {
        return [
            { tag: "empty field", pin: "" },
            { tag: "leading space", pin: " 1234" },
            { tag: "trailing space", pin: "1234 " },
            { tag: "another PIN", pin: "4321" }
        ]
    }

    function test_wrongPinsAreCheckedAsTyped(data) {
        const page = createLoginPage()
        typePin(page, data.pin)
        mouseClick(findChild(page, "loginButton"))
        compare(checkedPins(), [data.pin])
        compare(loginSpy.count, 0)
        const msg = findChild(page, "loginErrorMsg")
        tryCompare(msg, "opened", true)
        compare(msg.secondaryInfo, VxLanguage.translatedText.Login.PasswordIntroducedNotValid)
        // While the message is open the page takes no input: Return is the message's Ok,
        // which alone counts the failure; the field keeps its text.
        compare(page.__triesNumber, 0)
        keyClick(Qt.Key_Return)
        compare(checkedPins().length, 1)
        compare(page.__triesNumber, 1)
        tryCompare(msg, "visible", false)
        compare(findChild(page, "passwordField").text, data.pin)
    }

    function test_fourthWrongPinLocksUntilTheTickAfterZero() {
        const page = createLoginPage()
        const lockout = LoginStore.pinLockout
        const button = findChild(page, "loginButton")
        const lockText = findChild(page, "lockoutText")
        typePin(page, "0000")
        for (let i = 0; i < 3; ++i)
            failAndAcknowledge(page, "loginButton", "loginErrorMsg")
        verify(!page.__isLocked)

        mouseClick(button)
        verify(page.__isLocked)
        verify(!findChild(page, "loginErrorMsg").visible)
        verify(lockText.visible)
        compare(lockText.text, "Try again in 30 seconds")
        verify(Qt.colorEqual(button.bkgColor, Colors.lightGray))

        // Locked: the right PIN is not even checked.
        typePin(page, "1234")
        const checks = checkedPins().length
        mouseClick(button)
        findChild(page, "passwordField").forceActiveFocus()
        keyClick(Qt.Key_Return)
        compare(checkedPins().length, checks)
        compare(loginSpy.count, 0)

        tick(lockout, 30)
        compare(lockText.text, "Try again in 0 seconds")
        verify(page.__isLocked)
        tick(lockout, 1)
        verify(!page.__isLocked)
        verify(!lockText.visible)
        verify(Qt.colorEqual(button.bkgColor, Colors.darkGray))
        compare(page.__countdownValue, 30)

        // The count starts again: a wrong PIN brings the message.
        typePin(page, "0000")
        mouseClick(button)
        tryCompare(findChild(page, "loginErrorMsg"), "opened", true)
        compare(page.__triesNumber, 0)
    }

    function test_rightPinAfterFailuresClearsTheCount() {
        const page = createLoginPage()
        typePin(page, "9999")
        failAndAcknowledge(page, "loginButton", "loginErrorMsg")
        failAndAcknowledge(page, "loginButton", "loginErrorMsg")
        compare(page.__triesNumber, 2)
        typePin(page, "1234")
        mouseClick(findChild(page, "loginButton"))
        compare(loginSpy.count, 1)
        compare(page.__triesNumber, 0)
    }

    function test_aLockOutLastsThirtyOneTicks() {
        const page = createLoginPage()
        const lockout = LoginStore.pinLockout
        typePin(page, "0000")
        for (let i = 0; i < 3; ++i)
            failAndAcknowledge(page, "loginButton", "loginErrorMsg")
        const shown = []
        const record = () => shown.push(lockout.countdownValue)
        lockout.countdownValueChanged.connect(record)
        LoginStore.tickInterval = 5
        mouseClick(findChild(page, "loginButton"))
        verify(page.__isLocked)
        tryVerify(() => !page.__isLocked, 10000)
        lockout.countdownValueChanged.disconnect(record)
        const expected = []
        for (let n = 29; n >= 0; --n)
            expected.push(n)
        // 30 shows from the start; the 31st tick unlocks and sets it back for the next lock-out.
        expected.push(30)
        compare(shown, expected)
    }

    function test_languageChangeDuringLockOut() {
        const page = createLoginPage()
        typePin(page, "0000")
        for (let i = 0; i < 3; ++i)
            failAndAcknowledge(page, "loginButton", "loginErrorMsg")
        mouseClick(findChild(page, "loginButton"))
        tick(LoginStore.pinLockout, 5)
        VxLanguage.updateLanguage("ES")
        compare(findChild(page, "lockoutText").text,
                VxLanguage.translatedText.Login.TryAgainIn + " 25 " + VxLanguage.translatedText.Login.Seconds)
        verify(VxLanguage.translatedText.Login.TryAgainIn !== "Try again in")
        verify(page.__isLocked)
    }

    function test_forgotPasswordWorksWhileLocked() {
        const page = createLoginPage()
        const forgotSpy = createTemporaryObject(spyComponent, testCase, { target: page, signalName: "forgotPassword" })
        LoginStore.pinLockout.triesNumber = 3
        typePin(page, "0000")
        mouseClick(findChild(page, "loginButton"))
        verify(page.__isLocked)
        mouseClick(findChild(page, "forgotPasswordLink"))
        compare(forgotSpy.count, 1)
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    function test_returnInTheCodeFieldChecksNothing_data() {
        return [
            { tag: "Return, the code", key: Qt.Key_Return, modifiers: Qt.NoModifier, code: recoveryCode },
            { tag: "keypad Enter, the code", key: Qt.Key_Enter, modifiers: Qt.KeypadModifier, code: recoveryCode },
            { tag: "Return, another code", key: Qt.Key_Return, modifiers: Qt.NoModifier, code: "ABCDEF012345" }
        ]
    }

    // The code is checked on OK alone.
    function test_returnInTheCodeFieldChecksNothing(data) {
        const page = createRecoveryPage()
        const field = findChild(page, "recoveryCodeInput")
        verify(field.activeFocus)
        for (const c of data.code)
            keyClick(c)
        // The only field keeps the focus.
        keyClick(Qt.Key_Tab)
        verify(field.activeFocus)
        keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
        verify(field.activeFocus)
        compare(field.text, data.code)
        keyClick(data.key, data.modifiers)
        wait(50)
        compare(MainController.testCallsNamed("checkPUK").length, 0)
        compare(acceptedSpy.count, 0)
        verify(!findChild(page, "recoveryErrorMsg").visible)
        compare(field.text, data.code)
        verify(field.activeFocus)
    }

    function test_recoveryCodesAreCheckedOnOk_data() {
        return [
            { tag: "the code", code: recoveryCode, accepted: true },
            { tag: "surrounded by spaces", code: "  " + recoveryCode + " ", accepted: true },
            { tag: "lower case", code: recoveryCode.toLowerCase(), accepted: false },
            { tag: "empty field", code: "", accepted: false }
        ]
    }

    function test_recoveryCodesAreCheckedOnOk(data) {
        const page = createRecoveryPage()
        verify(findChild(page, "recoveryCodeInput").activeFocus)
        typeCode(page, data.code)
        mouseClick(findChild(page, "okButton"))
        compare(MainController.testCallsNamed("checkPUK").map(c => c.args[0]), [data.code])
        compare(acceptedSpy.count, data.accepted ? 1 : 0)
        const msg = findChild(page, "recoveryErrorMsg")
        if (data.accepted) {
            verify(!msg.visible)
            return
        }
        tryCompare(msg, "opened", true)
        mouseClick(findChild(msg.contentItem, "okBtn"))
        tryCompare(msg, "visible", false)
        compare(findChild(page, "recoveryCodeInput").text, data.code)
        // The user may try again at once.
        typeCode(page, recoveryCode)
        mouseClick(findChild(page, "okButton"))
        compare(acceptedSpy.count, 1)
    }

    function test_backChecksNothing() {
        const page = createRecoveryPage()
        typeCode(page, recoveryCode)
        mouseClick(findChild(page, "backButton"))
        compare(backSpy.count, 1)
        compare(acceptedSpy.count, 0)
        compare(MainController.testCallsNamed("checkPUK").length, 0)
    }

    // Unlike wrong PINs, wrong codes are not counted: the fourth is checked and
    // answered like the first, and the right code is taken at once after them.
    function test_wrongRecoveryCodesLockNothing() {
        const page = createRecoveryPage()
        typeCode(page, "ABCDEF012345")
        for (let i = 0; i < 4; ++i)
            failAndAcknowledge(page, "okButton", "recoveryErrorMsg")
        compare(MainController.testCallsNamed("checkPUK").length, 4)
        typeCode(page, recoveryCode)
        mouseClick(findChild(page, "okButton"))
        compare(MainController.testCallsNamed("checkPUK").length, 5)
        compare(acceptedSpy.count, 1)
    }
}
