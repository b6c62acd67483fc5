import QtQuick
import QtTest
import BrenvikSolo.Cpp.Extensions 1.0
import "../../ui/global"
import "../../ui/store"
import "../../ui/navigation_sections"

// The login section's routing between its three pages, and the lock-out, which no
// way of leaving a page or the section resets. Countdowns are stepped by hand.
TestCase {
    id: testCase
    name: "LoginSection"
    when: windowShown
    visible: true
    width: 820
    height: 880

    ListModel {
        id: testLanguages
    }

    Component {
        id: sectionComponent
        LoginSection {
            width: testCase.width
            height: testCase.height
            language: "EN"
            languageOptions: testLanguages
        }
    }

    SignalSpy { id: loginSpy; signalName: "login" }
    SignalSpy { id: languageSpy; signalName: "languageSelectedChanged" }

    function initTestCase() {
        VxLanguage.updateLanguage("EN")
        ViewportStore.updateScreenType(testCase.width, testCase.height)
    }

    function init() {
        MainController.testReset()
        LoginStore.tickInterval = 1e9
        LoginStore.pinLockout.reset()
        loginSpy.clear()
        languageSpy.clear()
    }

    function cleanup() {
        LoginStore.tickInterval = 1000
    }

    function createSection() {
        const section = createTemporaryObject(sectionComponent, testCase)
        verify(section)
        loginSpy.target = section
        languageSpy.target = section
        return section
    }

    function currentPage(section) {
        tryCompare(section, "busy", false)
        return section.currentItem
    }

    function tickSteps(page, times) {
        const stack = findChild(page, "wizardStackView")
        tryCompare(stack, "busy", false)
        const timer = findChild(stack.currentItem, "countdownTimer")
        for (let i = 0; i < times; ++i)
            timer.triggered()
    }

    function pressUnderstood(page) {
        const stack = findChild(page, "wizardStackView")
        tickSteps(page, 16)
        mouseClick(findChild(stack.currentItem, "understoodBtn"))
        tryCompare(stack, "busy", false)
    }

    // The whole wizard with `pin`, up to the recovery code step; returns the code shown.
    function setUpPin(page, pin) {
        compare(page.objectName, "resetLoginCodePage")
        pressUnderstood(page)
        const stack = findChild(page, "wizardStackView")
        findChild(findChild(stack.currentItem, "passwordInput"), "passwordField").text = pin
        findChild(findChild(stack.currentItem, "retypePasswordInput"), "passwordField").text = pin
        mouseClick(findChild(stack.currentItem, "okButton"))
        tryCompare(stack, "busy", false)
        return findChild(stack.currentItem, "recoveryCodeText").text
    }

    function logIn(page, pin) {
        compare(page.objectName, "loginPage")
        findChild(page, "passwordField").text = pin
        mouseClick(findChild(page, "loginButton"))
    }

    function acknowledge(msg) {
        tryCompare(msg, "opened", true)
        mouseClick(findChild(msg.contentItem, "okBtn"))
        tryCompare(msg, "visible", false)
    }

    function failAndAcknowledge(page) {
        findChild(page, "passwordField").text = "0000"
        mouseClick(findChild(page, "loginButton"))
        acknowledge(findChild(page, "loginErrorMsg"))
    }

    function test_theLoginFileChoosesTheFirstPage_data() {
        return [
            { tag: "PIN set up", exists: true, page: "loginPage" },
            { tag: "first use", exists: false, page: "resetLoginCodePage" }
        ]
    }

    function test_theLoginFileChoosesTheFirstPage(data) {
        MainController.testLoginFileExists = data.exists
        const section = createSection()
        compare(currentPage(section).objectName, data.page)
        compare(section.depth, 1)
        compare(MainController.testCallsNamed("checkifLoginFileExists").length, 1)
    }

    function test_forgotThenBackGivesAFreshLoginPage() {
        const section = createSection()
        const first = currentPage(section)
        findChild(first, "passwordField").text = "12"
        mouseClick(findChild(first, "forgotPasswordLink"))
        const recovery = currentPage(section)
        compare(recovery.objectName, "recoveryPage")
        mouseClick(findChild(recovery, "backButton"))
        const again = currentPage(section)
        compare(again.objectName, "loginPage")
        verify(again !== first)
        compare(findChild(again, "passwordField").text, "")
        compare(section.depth, 1)
    }

    function test_firstUseThenRestartOpensTheLogin() {
        MainController.testLoginFileExists = false
        let section = createSection()
        const code = setUpPin(currentPage(section), "2580")
        compare(code, MainController.testRecoveryCodeFor("2580"))
        // The application ends while the code is still on screen: the PIN is in force.
        section.destroy()
        wait(0)
        section = createSection()
        const page = currentPage(section)
        logIn(page, "1234")
        compare(loginSpy.count, 0)
        acknowledge(findChild(page, "loginErrorMsg"))
        logIn(page, "2580")
        compare(loginSpy.count, 1)
    }

    function test_aRecoveryCodeLeadsToANewPin() {
        const section = createSection()
        mouseClick(findChild(currentPage(section), "forgotPasswordLink"))
        const recovery = currentPage(section)
        findChild(recovery, "recoveryCodeInput").text = MainController.testRecoveryCodeFor("1234")
        mouseClick(findChild(recovery, "okButton"))
        const wizard = currentPage(section)
        const code = setUpPin(wizard, "97531")
        compare(code, MainController.testRecoveryCodeFor("97531"))
        pressUnderstood(wizard)
        const page = currentPage(section)
        logIn(page, "97531")
        compare(loginSpy.count, 1)
        // The routing alone decides within a section.
        compare(MainController.testCallsNamed("checkifLoginFileExists").length, 1)
    }

    function test_lockOutSurvivesLeavingAndReturning_data() {
        return [
            { tag: "forgot password, then back", newSection: false },
            { tag: "a new login section (logout)", newSection: true }
        ]
    }

    function test_lockOutSurvivesLeavingAndReturning(data) {
        let section = createSection()
        const leaveAndReturn = () => {
            if (data.newSection) {
                section.destroy()
                wait(0)
                section = createSection()
            } else {
                mouseClick(findChild(currentPage(section), "forgotPasswordLink"))
                mouseClick(findChild(currentPage(section), "backButton"))
            }
            return currentPage(section)
        }

        let page = currentPage(section)
        failAndAcknowledge(page)
        failAndAcknowledge(page)
        page = leaveAndReturn()
        failAndAcknowledge(page)
        page = leaveAndReturn()
        findChild(page, "passwordField").text = "0000"
        mouseClick(findChild(page, "loginButton"))
        verify(page.__isLocked)
        verify(!findChild(page, "loginErrorMsg").visible)

        LoginStore.pinLockout.__countdownTimer.triggered()
        page = leaveAndReturn()
        verify(page.__isLocked)
        verify(findChild(page, "lockoutText").visible)
        compare(page.__countdownValue, 29)
        logIn(page, "1234")
        compare(loginSpy.count, 0)
    }

    function test_languageChoicesArePassedUpOnce() {
        const section = createSection()
        const choose = (code) => findChild(currentPage(section).header, "hamburgerMenu").languageSelectedChanged(code)
        const page = currentPage(section)
        choose("NL")
        mouseClick(findChild(page, "forgotPasswordLink"))
        choose("FR")
        mouseClick(findChild(currentPage(section), "okButton"))
        acknowledge(findChild(currentPage(section), "recoveryErrorMsg"))
        findChild(currentPage(section), "recoveryCodeInput").text = MainController.testRecoveryCodeFor("1234")
        mouseClick(findChild(currentPage(section), "okButton"))
        compare(currentPage(section).objectName, "resetLoginCodePage")
        choose("DK")
        compare(languageSpy.count, 3)
        compare([0, 1, 2].map(i => languageSpy.signalArguments[i][0]), ["NL", "FR", "DK"])
    }
}
