import QtQuick
import QtTest
import BrenvikSolo.Cpp.Extensions 1.0
import "../../ui/global"
import "../../ui/store"
import "../../ui/components/LoginSection"

// The PIN field, the recovery code field and the login toolbar with its language
// menu: what they report to their hosts.
TestCase {
    id: testCase
    name: "LoginFields"
    when: windowShown
    visible: true
    width: 700
    height: 700

    ListModel {
        id: testLanguages
    }

    Component {
        id: passwordComponent
        PasswordInputComponent {
            width: 200
            height: 65
        }
    }

    Component {
        id: codeComponent
        RecoveryCodeComponent {
            width: 300
            height: 80
        }
    }

    Component {
        id: toolbarComponent
        TopNavBarLoginPage {
            width: testCase.width
            language: "FR"
            languageOptions: testLanguages
        }
    }

    SignalSpy { id: enteredSpy; signalName: "passwordEntered" }
    SignalSpy { id: enterSpy; signalName: "enterPressed" }
    SignalSpy { id: languageSpy; signalName: "languageSelectedChanged" }

    function initTestCase() {
        VxLanguage.updateLanguage("EN")
        // Made here: a singleton made inside a binding reports a false binding loop.
        ViewportStore.updateScreenType(testCase.width, testCase.height)
        for (const [name, valid] of [["English", true], ["Español", false], ["Nederlands", true],
                                     ["Français", true], ["Deutsch", true]])
            testLanguages.append({ value: name, valid: valid })
    }

    function init() {
        enteredSpy.clear()
        enterSpy.clear()
        languageSpy.clear()
    }

    function create(component, props) {
        const item = createTemporaryObject(component, testCase, props || {})
        verify(item)
        enteredSpy.target = "passwordEntered" in item ? item : null
        enterSpy.target = "enterPressed" in item ? item : null
        languageSpy.target = "languageSelectedChanged" in item ? item : null
        waitForRendering(item)
        return item
    }

    function reported() {
        const texts = []
        for (let i = 0; i < enteredSpy.count; ++i)
            texts.push(enteredSpy.signalArguments[i][0])
        return texts
    }

    function test_pinFieldReportsEveryChangeAsTyped() {
        const field = create(passwordComponent)
        const input = findChild(field, "passwordField")
        // The field takes the keyboard focus when it is created.
        verify(input.activeFocus)
        keyClick(Qt.Key_Space)
        keyClick("a")
        keyClick("7")
        keyClick(Qt.Key_NumberSign, Qt.ShiftModifier)
        compare(reported(), [" ", " a", " a7", " a7#"])
        compare(input.echoMode, TextInput.Password)
        for (let i = 0; i < 4; ++i)
            keyClick(Qt.Key_Backspace)
        compare(enteredSpy.count, 8)
        compare(reported()[7], "")
    }

    function test_enterAndReturnOnlyReportEnter() {
        const field = create(passwordComponent)
        keyClick(Qt.Key_Return)
        keyClick(Qt.Key_Enter, Qt.KeypadModifier)
        compare(enterSpy.count, 2)
        compare(enteredSpy.count, 0)
    }

    function test_theEyeRevealsOnlyWhileHeld() {
        const field = create(passwordComponent)
        const input = findChild(field, "passwordField")
        const eye = findChild(field, "eyeIcon")
        keyClick("4")
        mousePress(eye)
        compare(input.echoMode, TextInput.Normal)
        compare(eye.source.toString(), "qrc:/assets/images/EyePasswordOpen.svg")
        // Released after dragging the pointer off the icon.
        mouseMove(field, 10, 10)
        mouseRelease(field, 10, 10)
        compare(input.echoMode, TextInput.Password)
        compare(eye.source.toString(), "qrc:/assets/images/EyePasswordClose.svg")
        compare(input.text, "4")
        verify(input.activeFocus)
        compare(enteredSpy.count, 1)
    }

    function test_codeFieldPassesEverythingOnUnchanged() {
        const field = create(codeComponent)
        const input = findChild(field, "recoveryCodeInput")
        verify(input.activeFocus)
        keyClick("b")
        keyClick(Qt.Key_Backspace)
        compare(reported(), ["b", ""])
        // A paste is one change with the whole text.
        input.insert(0, " 1a2b-C ")
        compare(reported(), ["b", "", " 1a2b-C "])
        keyClick(Qt.Key_Return)
        compare(enteredSpy.count, 3)
        // The text input shows what is typed, never `text`.
        field.text = "ignored"
        compare(input.text, " 1a2b-C ")
    }

    function test_readOnlyCodeWrapsBetweenCharacters() {
        const field = create(codeComponent, { readOnlyMode: true, text: "0123456789ABCDEF0123456789ABCDEF" })
        const shown = findChild(field, "recoveryCodeText")
        verify(shown.visible)
        verify(!findChild(field, "recoveryCodeInput").visible)
        verify(shown.lineCount > 1)
        verify(!shown.activeFocus)
    }

    function test_toolbarRelaysTheLanguageMenu() {
        const bar = create(toolbarComponent)
        compare(findChild(bar, "loginTitle").text, "Login")
        const menu = findChild(bar, "hamburgerMenu")
        compare(menu.page, ENUMS.LOGIN_PAGE)
        mouseClick(findChild(bar, "menuButton"))
        mouseClick(findChild(bar, "languageBtn"))
        const stack = findChild(bar, "menuStackView")
        tryCompare(stack, "busy", false)
        const list = findChild(stack.currentItem, "languageOptionsView")
        compare(list.count, 5)
        // The current language (FR) is marked.
        tryVerify(() => list.itemAtIndex(3) !== null)
        verify(Qt.colorEqual(list.itemAtIndex(3).color, Colors.vxOrange))
        verify(Qt.colorEqual(list.itemAtIndex(2).color, Colors.darkGray))

        mouseClick(list.itemAtIndex(2))
        compare(languageSpy.count, 1)
        compare(languageSpy.signalArguments[0][0], "NL")
        verify(!findChild(bar, "menuTranslationMsg").visible)
        // A machine translation is warned about and chosen all the same.
        mouseClick(list.itemAtIndex(1))
        compare(languageSpy.count, 2)
        compare(languageSpy.signalArguments[1][0], "ES")
        tryCompare(findChild(bar, "menuTranslationMsg"), "opened", true)
        findChild(bar, "menuTranslationMsg").close()
        // The language in force chooses nothing.
        mouseClick(list.itemAtIndex(3))
        compare(languageSpy.count, 2)
    }
}
