import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import BrenvikSolo.Cpp.Extensions 1.0
import "global/."
import "store/."
import "navigation_sections/."
import "components/Navigation/SideNavigationBar/."
import "components/Navigation/BottomNavigationBar/."
import "components/UI/."
import "components/Messages/."
import "components/MyDeviceSection/DeviceSettings/."

// The main view after login: the three sections (0 Patient Log, 1 My Device, 2 Support)
// and their navigation bars. The main window (main.qml) makes it on its stack; `mainWindow`
// is that window. Its documents are compiled after the window's first frame, while the
// login shows, rather than with the window.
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
