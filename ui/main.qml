import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import QtQuick.Window
import BrenvikSolo.Cpp.Extensions 1.0
import "global/."
import "store/."
import "navigation_sections/."
import "components/Navigation/SideNavigationBar/."
import "components/Navigation/BottomNavigationBar/."
import "components/UI/."
import "components/Messages/."
import "components/MyDeviceSection/DeviceSettings/."
import "components/Screening/."
import "components/MyDeviceSection/DetailedResults/wavefrontGraphShelf.js" as WavefrontGraphShelf

// The one window: the login section, or after login the main view (MainView.qml) with the three
// sections (0 Patient Log, 1 My Device, 2 Support) and their navigation bars.
ApplicationWindow {
    id: mainWindow

    // The stored language and consent, as they are stored now.
    readonly property string __duzurarovLanguage: MainController.currentLanguage
    property ListModel __languageOptions: ListModel {}
    readonly property int __dataUsagePolicy: MainController.dataUsagePolicy
    property bool __technicalSupportBusy: false
    property bool __refresh: false
    property bool __backPressed0: false
    property bool __backPressed1: false
    property bool __logStackRoot: true
    property bool __deviceStackRoot: true
    property bool __quickStarterGuideVisible: false
    property bool __wavefrontViewPrepared: false
    // The main view's component (MainView.qml), compiled after the first frame.
    property Component __mainView: null
    // The detailed results' warm-up, compiled after the first frame, and kept so that
    // its documents stay compiled for the first opening; and whether it has been drawn.
    property Component __detailedResultsWarmUp: null
    property bool __detailedResultsWarmedUp: false

    // The codes of the language options, in the order of the options model.
    readonly property var __languageCodes: ["EN", "ES", "NL", "FR", "DE", "IT", "NO", "PT", "SV", "ZH", "ZHT", "JA",
                                            "AR", "PL", "EL", "TR", "DK"]

    function isPlatformDesktop() {
        return Qt.platform.os !== "android" && Qt.platform.os !== "ios"
    }

    function generateInitialWidth() {
        return isPlatformDesktop() ? Math.min(Sizes.preferredDesktopWidth, Screen.width) : Screen.desktopAvailableWidth
    }

    function generateInitialHeight() {
        return isPlatformDesktop() ? Math.min(Sizes.preferredDesktopHeight, Screen.height)
                                   : Screen.desktopAvailableHeight
    }

    // The language loaded is stored, and the stored one flows down to the menus.
    function changeLanguage(newLanguageID) {
        VxLanguage.updateLanguage(newLanguageID)
    }

    function selectLanguageOption(opt) {
        if (opt >= 0 && opt < __languageOptions.count && !__languageOptions.get(opt).valid)
            stack.currentItem.translationMsg.open()
        changeLanguage(opt >= 0 && opt < __languageCodes.length ? __languageCodes[opt] : "EN")
    }

    // The main view's component, compiled now if its compilation after the first frame
    // has not finished (or not begun).
    function mainView() {
        if (!__mainView || __mainView.status !== Component.Ready)
            __mainView = Qt.createComponent("MainView.qml")
        return __mainView
    }

    function doLogout(dueToInactivity) {
        MainController.disconnectFromDevice()
        stack.replace(loginScreen)
        if (dueToInactivity)
            inactivityLogoutMsg.open()
    }

    title: "Duzurarov App"
    visible: true
    width: generateInitialWidth()
    height: generateInitialHeight()
    minimumWidth: isPlatformDesktop() ? Sizes.minimumDesktopWidth : 40
    minimumHeight: isPlatformDesktop() ? Sizes.minimunDesktopHeight : 40
    color: Colors.background

    onWidthChanged: ViewportStore.updateScreenType(width, height)
    onHeightChanged: ViewportStore.updateHeight(height)

    Component.onCompleted: {
        MainController.loadDatabase()
        MainController.updateLanguageValidation()
        MainController.getLanguageValidationOptions()
        MainController.uploadPatientDbsToAWS()
        VxLanguage.updateLanguage(__duzurarovLanguage)
        ViewportStore.updateScreenType(width, height)
    }

    // The wavefront map's 3-D view holds the window up while it is set up: one is made
    // after the first frame, while the login shows, and waits for the detailed results.
    Connections {
        target: mainWindow.__wavefrontViewPrepared ? null : mainWindow

        // A window has no GraphicsInfo of its own: its content item's tells.
        function onFrameSwapped() {
            mainWindow.__wavefrontViewPrepared = true
            // The main view is not needed while the login shows: its documents are
            // compiled now, off the interface thread, rather than before the first frame.
            if (!mainWindow.__mainView)
                mainWindow.__mainView = Qt.createComponent("MainView.qml", Component.Asynchronous)
            if (mainWindow.contentItem.GraphicsInfo.api === GraphicsInfo.OpenGL) {
                WavefrontGraphShelf.of(mainWindow).prepare()
                if (!mainWindow.__detailedResultsWarmUp)
                    mainWindow.__detailedResultsWarmUp = Qt.createComponent(
                                "screens/MyDeviceSection/DetailedResultsWarmUp.qml", Component.Asynchronous)
            }
        }
    }

    // The detailed results drawn once out of sight while the login shows, so that the
    // first opening does not wait for their shaders. Their documents are read only after
    // the login's first frame.
    Loader {
        id: detailedResultsWarmUp
        parent: mainWindow.contentItem
        x: parent.width
        width: parent.width
        height: parent.height
        active: !mainWindow.__detailedResultsWarmedUp && mainWindow.__detailedResultsWarmUp !== null
                && mainWindow.__detailedResultsWarmUp.status === Component.Ready
        sourceComponent: mainWindow.__detailedResultsWarmUp

        Connections {
            target: detailedResultsWarmUp.item

            function onDone() {
                Qt.callLater(() => mainWindow.__detailedResultsWarmedUp = true)
            }
        }
    }

    // The back key of Android: first back inside the shown section, then the
    // exit notice, then (while the notice shows) the application closes.
    onClosing: (close) => {
        if (Qt.platform.os !== "android")
            return
        const mainView = stack.currentItem
        // On the login section there is nothing to go back to: the application closes.
        if (!mainView || !mainView.isMainView)
            return
        close.accepted = false
        const section = mainView.sideNavBar.currentIndex
        if (!__deviceStackRoot && section === 1)
            __backPressed1 = !__backPressed1
        else if (!__logStackRoot && section === 0)
            __backPressed0 = !__backPressed0
        else if (mainView.toast.opacity === 0)
            mainView.toast.show()
        else
            close.accepted = true
    }

    Connections {
        target: MainController

        function onGetLanguageValidationConfigurationResults(results) {
            mainWindow.__languageOptions.clear()
            for (const option of MainController.buildLanguageOptions(results))
                mainWindow.__languageOptions.append({ value: option.value, valid: option.valid })
        }
        function onTechnicalSupportBusyChanged(busy) {
            mainWindow.__technicalSupportBusy = busy
        }
        function onInactivityLogout() {
            mainWindow.doLogout(true)
        }
    }

    StackView {
        id: stack
        objectName: "stack"
        anchors.fill: parent
        initialItem: loginScreen
    }

    Component {
        id: loginScreen

        LoginSection {
            objectName: "loginSection"
            language: mainWindow.__duzurarovLanguage
            languageOptions: mainWindow.__languageOptions

            onLogin: {
                stack.replace(mainWindow.mainView())
                MainController.resetInactivityTimer()
            }
            onLanguageSelectedChanged: (newLanguageID) => mainWindow.changeLanguage(newLanguageID)
        }
    }

    Message {
        id: inactivityLogoutMsg
        objectName: "inactivityLogoutMsg"
        msgType: Message.Type.Warning
        primaryInfo: ""
        secondaryInfo: VxLanguage.translatedText.Messages.LogoutTimerPopUpMessage
        standardButtons: Message.Buttons.Ok

        onOkButtonClicked: close()
    }

    // Failures of the screening store while no screening editor is open (a
    // configuration file that could not be written after the editor closed).
    ScreeningStoreWarning {
        objectName: "screeningStoreWarning"
        fallback: true
    }
}
