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
import "screens/MyDeviceSection/." as DeviceScreens

// The one window: the login section, or after login the main view with the three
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
            if (mainWindow.contentItem.GraphicsInfo.api === GraphicsInfo.OpenGL) {
                WavefrontGraphShelf.of(mainWindow).prepare()
                detailedResultsWarmUp.active = true
            }
        }
    }

    // The detailed results drawn once out of sight while the login shows, so that the
    // first opening does not wait for their shaders.
    Loader {
        id: detailedResultsWarmUp
        parent: mainWindow.contentItem
        x: parent.width
        width: parent.width
        height: parent.height
        active: false
        sourceComponent: DeviceScreens.DetailedResultsWarmUp {
            onDone: Qt.callLater(() => detailedResultsWarmUp.active = false)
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
                stack.replace(mainPage)
                MainController.resetInactivityTimer()
            }
            onLanguageSelectedChanged: (newLanguageID) => mainWindow.changeLanguage(newLanguageID)
        }
    }

    Component {
        id: mainPage

        Item {
            id: itemContainer
            objectName: "mainView"

            readonly property bool isMainView: true
            property alias sectionLayout: mainstackLayout
            property alias sideNavBar: sideNavBar
            property alias bottomNavBar: bottomNavBar
            property alias toast: toast
            property alias quickStart: quickStart
            property alias floatingMenu: floatingMenu
            property alias translationMsg: translationMsg

            StackLayout {
                id: mainstackLayout
                objectName: "mainstackLayout"
                anchors.top: parent.top
                anchors.right: parent.right
                height: parent.height
                width: ViewportStore.screenType === Sizes.ScreenSize.Large ? parent.width - Sizes.sideNavBarWidth
                                                                           : parent.width
                currentIndex: sideNavBar.currentIndex

                PatientLogSection {
                    objectName: "patientLogSection"
                    language: mainWindow.__duzurarovLanguage
                    languageOptions: mainWindow.__languageOptions
                    backPressed: mainWindow.__backPressed0
                    dataUsagePolicy: mainWindow.__dataUsagePolicy
                    refresh: mainWindow.__refresh
                    active: sideNavBar.currentIndex === 0

                    onStackRoot: (state) => mainWindow.__logStackRoot = state
                    onSendQuickstarter: (value) => mainWindow.__quickStarterGuideVisible = value !== 0
                    onLanguageSelectedChanged: (newLanguageID) => mainWindow.changeLanguage(newLanguageID)
                    onSignOutBtnClicked: mainWindow.doLogout(false)
                }

                MyDeviceSection {
                    objectName: "myDeviceSection"
                    language: mainWindow.__duzurarovLanguage
                    languageOptions: mainWindow.__languageOptions
                    backPressed: mainWindow.__backPressed1
                    dataUsagePolicy: mainWindow.__dataUsagePolicy
                    refresh: mainWindow.__refresh
                    active: sideNavBar.currentIndex === 1

                    onDeviceStackRoot: (state) => mainWindow.__deviceStackRoot = state
                    onLanguageSelectedChanged: (newLanguageID) => mainWindow.changeLanguage(newLanguageID)
                    onSignOutBtnClicked: mainWindow.doLogout(false)
                }

                SupportSection {
                    objectName: "supportSection"
                    language: mainWindow.__duzurarovLanguage
                    languageOptions: mainWindow.__languageOptions
                    dataUsagePolicy: mainWindow.__dataUsagePolicy

                    onLanguageSelectedChanged: (newLanguageID) => mainWindow.changeLanguage(newLanguageID)
                    onSignOutBtnClicked: mainWindow.doLogout(false)
                }
            }

            SideNavigationBar {
                id: sideNavBar
                objectName: "sideNavBar"
                anchors.top: parent.top
                anchors.left: parent.left
                width: Sizes.sideNavBarWidth
                height: parent.height
                enabled: !mainWindow.__technicalSupportBusy
                visible: ViewportStore.screenType === Sizes.ScreenSize.Large
                currentIndex: 1

                onCurrentIndexChanged: {
                    bottomNavBar.currentIndex = 2 - currentIndex
                    mainWindow.__refresh = !mainWindow.__refresh
                }
                onLanguageClicked: floatingMenu.open()
            }

            BottomNavigationBar {
                id: bottomNavBar
                objectName: "bottomNavBar"
                anchors.bottom: parent.bottom
                enabled: !mainWindow.__technicalSupportBusy
                visible: ViewportStore.screenType !== Sizes.ScreenSize.Large
                currentIndex: 1

                onCurrentIndexChanged: {
                    sideNavBar.currentIndex = 2 - currentIndex
                    mainWindow.__refresh = !mainWindow.__refresh
                }
            }

            AndroidToast {
                id: toast
                anchors.bottom: ViewportStore.screenType !== Sizes.ScreenSize.Large ? bottomNavBar.top
                                                                                     : parent.bottom
                anchors.bottomMargin: 10
                text: VxLanguage.translatedText.PatientLog.AndroidToast
            }

            QuickStartMessage {
                id: quickStart
                objectName: "quickStart"
                osName: QtOsName
                visible: osName.indexOf("Windows") !== -1 && mainWindow.__quickStarterGuideVisible
            }

            SettingsFloatingMenu {
                id: floatingMenu
                objectName: "floatingMenu"
                type: 0
                optionsList: mainWindow.__languageOptions
                title: VxLanguage.translatedText.Settings.Language

                onOptionClicked: (opt, type) => mainWindow.selectLanguageOption(opt)
            }

            Message {
                id: translationMsg
                objectName: "translationMsg"
                msgType: Message.Type.Warning
                primaryInfo: ""
                secondaryInfo: VxLanguage.translatedText.Messages.TranslationMsg
                standardButtons: Message.Buttons.Ok

                onOkButtonClicked: close()
            }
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
