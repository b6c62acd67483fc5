pragma Singleton
import QtQuick

QtObject {
    enum ScreenSize {
        Small = 0,
        Medium = 1,
        Large = 2
    }

    // The bold face, added to the font database at the program's start (ScreenFonts).
    readonly property QtObject fontBold: QtObject {
        readonly property font font: Qt.font({ family: "Inter Tight" })
    }

    // Window (desktop platforms)
    readonly property int minimumDesktopWidth: 420
    readonly property int minimunDesktopHeight: 780
    readonly property int preferredDesktopWidth: 1080
    readonly property int preferredDesktopHeight: 880

    // Screen-class breakpoints: up to Small is Small, up to Medium is Medium
    readonly property int mediaBreakpointSmall: 576
    readonly property int mediaBreakpointMedium: 1050

    // Fonts
    readonly property int h1FontSize: 24
    readonly property int h2FontSize: 20
    readonly property int h3FontSize: 18
    readonly property int b1FontSize: 16
    readonly property int b2FontSize: 14
    readonly property int b3FontSize: 12
    readonly property int b4FontSize: 10

    // Pages and navigation bars
    readonly property int lateralPadding: 20
    readonly property int sideNavBarWidth: 200
    readonly property int itemNavBarHeight: 50
    readonly property int topNavBarMinHeight: 110
    readonly property int topNavBarButtonSize: 50
    readonly property int topNavBarPadding: 15

    // Device settings, developer settings and device discovery pages
    readonly property int settingsColumnMaximumWidth: 550
    readonly property int settingsColumnMinimumWidth: 390
    readonly property int settingsColumnSpacing: 20
    readonly property int develSettingsColumnMinimumWidth: 390
    readonly property int develSettingsColumnMaximumWidth: 450
    readonly property int notConnectedColumnMinimumWidth: 390
    readonly property int notConnectedColumnMaximumWidth: 550
    readonly property int notConnectedColumnSpacing: 20
    readonly property int minimumPairedListHeight: 140
    readonly property int minimumNearbyListHeight: 200

    // Connected-device page and patient page
    readonly property int connectedColumnMaximumWidthSmall: 550
    readonly property int connectedColumnMaximumWidthLarge: 1500
    readonly property int devIconHeight: 60
    readonly property int widgetHeaderHeight: 60
    readonly property int rowHeaderWidth: 50
    readonly property int rowHeaderHeight: 20
    readonly property int resultCardWidth: 150
    readonly property int resultCardHeight: 160
    readonly property int resultCardKeratometryHeight: 300
    readonly property int testResultsWidgetHeight: 500
    readonly property int testResultsWidgetKeratometryHeight: 780

    // Cards of the detailed results screen
    readonly property int detailedPatientInfoCardMinimumHeight: 75
    readonly property int detailedPatientInfoCardMinimumWidth: 335
    readonly property int detailedPatientInfoCardpreferredHeight: 100
    readonly property int detailedPatientInfoCardpreferredWidth: 300
    readonly property int detailedPatientInfoCardMaximumWidthMobile: 450
    readonly property int detailedPatientInfoKeratometryCardpreferredHeight: 250
    readonly property int detailedPatientInfoKeratometryCardMinimumHeight: 75
    readonly property int detailedPatientInfoPupilSizeCardpreferredHeight: 100
    readonly property int detailedWavefrontMapCardMinimumHeight: 200
    readonly property int detailedWavefrontMapCardMinimumWidth: 335
    readonly property int detailedWavefrontMapCardpreferredHeight: 490
    readonly property int detailedWavefrontMapCardpreferredWidth: 300
    readonly property int detailedWavefrontMapCarddMaximumWidth: 1500
    readonly property int detailedRetinalImageCardMinimumHeight: 300
    readonly property int detailedRetinalImageCardMinimumWidth: 335
    readonly property int detailedRetinalImageCardpreferredHeight: 350
    readonly property int detailedRetinalImageCardpreferredWidth: 300
    readonly property int detailedRetinalImageCardpreferredHeightMobile: 750
    readonly property int detailedRetinalImageCardMinimumHeightMobile: 750
    readonly property int detailedRetinalImageCardMaximumWidthMobile: 1000
    readonly property int detailedZernikeCoeffcientCardMinimumHeight: 300
    readonly property int detailedZernikeCoeffcientCardMinimumWidth: 335
    readonly property int detailedZernikeCoeffcientCardpreferredHeight: 350
    readonly property int detailedZernikeCoeffcientCardpreferredWidth: 300
    readonly property int detailedZernikeCoeffcientCardMaximumWidth: 1000

    // Support and login pages
    readonly property int supportColumnMinimumWidth: 390
    readonly property int supportColumnMaximumWidth: 950
    readonly property int techncialSupportMaximumWidth: 600
    readonly property int loginPopUpMinimumWidth: 300
    readonly property int loginPopUpMaximumWidth: 600
    readonly property int loginPopUpMinimumHeight: 600
}
