import QtQuick
import QtQuick.Controls
import QtTest
import BrenvikSolo.Cpp.Extensions 1.0
import "../../ui/global"
import "../../ui/store"

TestCase {
    id: testCase
    name: "MainWindow"
    when: windowShown

    property var win: null

    function init() {
        MainController.testReset()
        MainController.testLanguageValidation = { EN: true, NL: true }
        createWindow()
    }

    function createWindow() {
        const component = Qt.createComponent(Qt.resolvedUrl("../../ui/main.qml"))
        verify(component.status === Component.Ready, component.errorString())
        win = component.createObject(null)
        verify(win)
        waitForRendering(win.contentItem)
    }

    function cleanup() {
        if (win)
            win.destroy()
        win = null
    }

    function stack() {
        return findChild(win.contentItem, "stack")
    }

    function mainView() {
        const item = stack().currentItem
        return item && item.isMainView ? item : null
    }

    // The platform applies a new window size asynchronously.
    function resize(width) {
        win.width = width
        tryCompare(win.contentItem, "width", width)
    }

    function login() {
        stack().currentItem.login()
        tryCompare(stack(), "busy", false)
        verify(mainView())
    }

    function test_startUpCallsInOrder() {
        const names = MainController.testCalls.map(c => c.name)
        const order = ["loadDatabase", "updateLanguageValidation", "getLanguageValidationOptions",
                       "uploadPatientDbsToAWS", "setCurrentLanguage"]
        let last = -1
        for (const name of order) {
            const at = names.indexOf(name)
            verify(at > last, name + " comes after the calls before it")
            last = at
        }
        compare(win.title, "Duzurarov App")
        compare(stack().currentItem.objectName, "loginSection")
    }

    function test_languageOptionsAreRebuiltAtEverySignal() {
        compare(win.__languageOptions.count, 17)
        compare(win.__languageOptions.get(0).value, "English")
        verify(win.__languageOptions.get(0).valid)
        verify(!win.__languageOptions.get(1).valid)
        MainController.getLanguageValidationConfigurationResults({ ES: true })
        compare(win.__languageOptions.count, 17)
        verify(!win.__languageOptions.get(0).valid)
        verify(win.__languageOptions.get(1).valid)
    }

    function test_loginShowsMyDeviceFirst() {
        login()
        compare(MainController.testCallsNamed("resetInactivityTimer").length, 1)
        const view = mainView()
        compare(view.sideNavBar.currentIndex, 1)
        compare(view.bottomNavBar.currentIndex, 1)
        compare(view.sectionLayout.currentIndex, 1)
    }

    function test_barsByWidth_data() {
        return [
            { tag: "1051", width: 1051, side: true },
            { tag: "1050", width: 1050, side: false },
            { tag: "577", width: 577, side: false },
            { tag: "1080", width: 1080, side: true }
        ]
    }

    function test_barsByWidth(data) {
        login()
        const view = mainView()
        resize(data.width)
        compare(view.sideNavBar.visible, data.side)
        compare(view.bottomNavBar.visible, !data.side)
        compare(view.sectionLayout.width, data.side ? data.width - Sizes.sideNavBarWidth : data.width)
        compare(ViewportStore.viewportWidth, data.width)
    }

    function test_theBarsMirrorEachOther() {
        login()
        const view = mainView()
        resize(1200)
        const refresh = win.__refresh
        view.sideNavBar.currentIndex = 2
        compare(view.bottomNavBar.currentIndex, 0)
        compare(view.sectionLayout.currentIndex, 2)
        compare(win.__refresh, refresh)

        resize(800)
        view.bottomNavBar.currentIndex = 2
        compare(view.sideNavBar.currentIndex, 0)
        compare(view.sectionLayout.currentIndex, 0)
        // Back to Large: the side bar shows the section the bottom bar chose.
        resize(1200)
        compare(view.sideNavBar.currentIndex, 0)
    }

    function test_tabClicksSwitchSections() {
        login()
        const view = mainView()
        resize(800)
        waitForRendering(view)
        const tab = findChild(view.bottomNavBar, "supportTab")
        mouseClick(tab)
        compare(view.sectionLayout.currentIndex, 2)
        resize(1200)
        waitForRendering(view)
        mouseClick(findChild(view.sideNavBar, "patientLogTab"))
        compare(view.sectionLayout.currentIndex, 0)
        compare(view.bottomNavBar.currentIndex, 2)
    }

    function test_busyTechnicalSupportDisablesBothBars() {
        login()
        const view = mainView()
        MainController.technicalSupportBusyChanged(true)
        verify(!view.sideNavBar.enabled)
        verify(!view.bottomNavBar.enabled)
        MainController.technicalSupportBusyChanged(false)
        verify(view.sideNavBar.enabled)
    }

    function test_inactivityLogout() {
        login()
        MainController.inactivityLogout()
        tryCompare(stack(), "busy", false)
        compare(stack().currentItem.objectName, "loginSection")
        compare(stack().currentItem.currentItem.objectName, "loginPage")
        compare(MainController.testCallsNamed("disconnectFromDevice").length, 1)
        tryCompare(findChild(win, "inactivityLogoutMsg"), "opened", true)
    }

    function test_theRightPinEntersTheMainView() {
        const page = stack().currentItem.currentItem
        compare(page.objectName, "loginPage")
        // The PIN can be typed at once.
        tryVerify(() => findChild(page, "passwordField").activeFocus)
        for (const digit of MainController.testPinInForce)
            keyClick(digit)
        keyClick(Qt.Key_Return)
        tryCompare(stack(), "busy", false)
        verify(mainView())
        compare(MainController.testCallsNamed("resetInactivityTimer").length, 1)
    }

    function test_withoutLoginFilesThePinSetupComesFirst() {
        cleanup()
        MainController.testLoginFileExists = false
        createWindow()
        compare(stack().currentItem.currentItem.objectName, "resetLoginCodePage")
    }

    function test_signOutShowsNoMessage() {
        login()
        findChild(mainView(), "supportSection").signOutBtnClicked()
        tryCompare(stack(), "busy", false)
        compare(stack().currentItem.objectName, "loginSection")
        compare(MainController.testCallsNamed("disconnectFromDevice").length, 1)
        verify(!findChild(win, "inactivityLogoutMsg").visible)
    }

    function test_languageMenuSwitchesAndWarnsForMachineTranslations_data() {
        return [
            { tag: "valid option", opt: 2, code: "NL", warned: false },
            { tag: "machine-translated option", opt: 1, code: "ES", warned: true },
            { tag: "out of range", opt: 40, code: "EN", warned: false }
        ]
    }

    function test_languageMenuSwitchesAndWarnsForMachineTranslations(data) {
        login()
        const view = mainView()
        view.floatingMenu.optionClicked(data.opt, 0)
        compare(win.__duzurarovLanguage, data.code)
        const stored = MainController.testCallsNamed("setCurrentLanguage")
        compare(stored[stored.length - 1].args[0], data.code)
        compare(view.translationMsg.visible, data.warned)
    }

    // A code the language list does not know loads English, and the window, with every
    // menu below it, shows the language in force.
    function test_theWindowShowsTheLanguageInForce() {
        login()
        findChild(mainView(), "myDeviceSection").languageSelectedChanged("Unknown")
        compare(VxLanguage.selectedLanguage, "EN")
        compare(win.__duzurarovLanguage, "EN")
        compare(findChild(mainView(), "patientLogSection").language, "EN")
    }

    // --- consent to the result upload, given and withdrawn on the records page ---

    function recordsMenu() {
        return findChild(findChild(mainView(), "topNavBarPatientLog"), "hamburgerMenu")
    }

    function menuChild(name) {
        return findChild(recordsMenu(), name)
    }

    // Opens the menu and its data protection page; the page's check box.
    function openConsent() {
        mouseClick(menuChild("menuButton"))
        tryCompare(menuChild("moreOptionsPane"), "visible", true)
        waitForRendering(menuChild("moreOptionsPane"))
        mouseClick(menuChild("dataProtectionPageBtn"))
        tryCompare(menuChild("menuStackView"), "busy", false)
        verify(menuChild("menuStackView").currentItem.isDataProtectionPage)
        return findChild(menuChild("menuStackView").currentItem, "acceptPoliciesCheckBox")
    }

    function closeMenu() {
        mouseClick(menuChild("menuButton"))
        tryCompare(menuChild("moreOptionsPane"), "visible", false)
        tryCompare(menuChild("menuStackView"), "busy", false)
    }

    function stores() {
        return MainController.testCallsNamed("setDataUsagePolicy").map(c => c.args[0])
    }

    function test_consentShowsWhatIsStored_data() {
        return [{ tag: "withdrawn after a start with consent", stored: 1 },
                { tag: "given after a start without", stored: 0 }]
    }

    function test_consentShowsWhatIsStored(data) {
        cleanup()
        MainController.testCloudGatewayConfigured = true
        MainController.testDataUsagePolicy = data.stored
        createWindow()
        login()
        mainView().sideNavBar.currentIndex = 0
        tryCompare(mainView().sectionLayout, "currentIndex", 0)

        // Opening and closing the page writes nothing.
        let box = openConsent()
        compare(box.checked, data.stored === 1)
        closeMenu()
        compare(stores(), [])

        const changed = 1 - data.stored
        box = openConsent()
        mouseClick(box)
        compare(stores(), [changed])
        closeMenu()

        // The page opened again shows the choice, and leaves it stored.
        box = openConsent()
        compare(box.checked, changed === 1)
        closeMenu()
        compare(stores(), [changed])
        compare(MainController.testDataUsagePolicy, changed)

        // Back to the first state, and again nothing more on the next opening.
        box = openConsent()
        mouseClick(box)
        closeMenu()
        box = openConsent()
        compare(box.checked, data.stored === 1)
        closeMenu()
        compare(stores(), [changed, data.stored])
    }

    function test_sectionLanguageChoiceReachesTheWindow() {
        login()
        findChild(mainView(), "myDeviceSection").languageSelectedChanged("DE")
        compare(win.__duzurarovLanguage, "DE")
        compare(VxLanguage.selectedLanguage, "DE")
    }
}
