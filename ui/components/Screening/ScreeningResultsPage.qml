import QtQuick
import QtQuick.Controls
import BrenvikSolo.Cpp.Extensions 1.0
import "../../global/."
import "../../store/."
import "../UI/."

// The screening result of one measurement of one eye, per category, for the
// measurement and age the result card stored in BVScreening. The page keeps the
// screening mode in step with the stored options and, while a device is connected,
// sends it the mode and every local edit of the screening configuration.
Page {
    id: root

    required property string eye
    required property int test
    required property string date
    required property int nTest
    required property int patientId
    required property string studyId
    required property bool deviceModel
    required property bool isDevicePage
    required property string language
    required property ListModel languageOptions
    property string serialNumber: ""
    // What the host knew when it opened the page; whether the device takes a change
    // is decided from the link when the change is made.
    property bool deviceConnected: false

    signal returnBtnClicked()
    signal languageSelectedChanged(string newLanguageID)
    signal signOutBtnClicked()

    property bool __screeningEnabled: false
    property bool __screeningShowPopUp: false
    readonly property bool __large: ViewportStore.screenType === Sizes.ScreenSize.Large
    readonly property string __testNumber: (isDevicePage ? nTest - test + 1 : test) + "/" + nTest

    function __linkUp() {
        return MainController.bluetoothStatus === ENUMS.CONNECTED
    }

    function __changeMode(enabled) {
        if (__linkUp()) {
            MainController.updateSettings(SHADOW_KEYS.screening_mode, enabled)
            __screeningEnabled = enabled
        } else {
            MainController.setScreeningConfiguration(enabled, __screeningShowPopUp)
        }
    }

    Component.onCompleted: MainController.getScreeningOptions()

    Connections {
        target: MainController

        function onGetScreeningConfigurationResults(results) {
            root.__screeningEnabled = results.SCREENING_MODE === true
            root.__screeningShowPopUp = results.SCREENING_POP_UP === true
        }
        function onSetScreeningConfigurationResults() {
            MainController.getScreeningOptions()
        }
    }

    Connections {
        target: BVScreening

        function onConfigChanged(isShadow) {
            if (!isShadow && root.__linkUp())
                MainController.updateScreeningCfg(BVScreening.config)
        }
    }

    background: Rectangle {
        color: Colors.background
    }

    header: TopNavBarScreeningResults {
        objectName: "topNavBarScreeningResults"
        studyID: root.studyId
        patientID: root.patientId
        patientEye: root.eye
        patientTest: root.__testNumber
        patientDate: root.date
        screeningEnabled: root.__screeningEnabled
        serialNumber: root.serialNumber
        language: root.language
        languageOptions: root.languageOptions

        onReturnBtnClicked: root.returnBtnClicked()
        onLanguageSelectedChanged: (newLanguageID) => root.languageSelectedChanged(newLanguageID)
        onSignOutBtnClicked: root.signOutBtnClicked()
        onScreeningConfigurationChanged: (screeningEnabled) => root.__changeMode(screeningEnabled)
    }

    ScrollView {
        id: scrollView
        objectName: "screeningResultsScroll"
        anchors.fill: parent
        contentWidth: availableWidth
        contentHeight: paneGrid.y + paneGrid.height + Sizes.itemNavBarHeight + 20
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
        ScrollBar.vertical: ScrollBarDefault {
            parent: scrollView
            x: scrollView.width - width
        }

        // The panes side by side on large screens, one below the other otherwise;
        // hidden panes take no room.
        Item {
            id: paneGrid
            objectName: "paneGrid"

            readonly property int __spacing: 20
            readonly property int __columns: root.__large && root.deviceModel ? 3 : 1
            readonly property real __cellWidth: (width - (__columns - 1) * __spacing) / __columns

            x: Sizes.lateralPadding
            y: 10
            width: scrollView.availableWidth - 2 * Sizes.lateralPadding
            height: !root.deviceModel ? refractionPane.height
                                      : __columns === 3 ? Math.max(refractionPane.height, keratometryPane.height,
                                                                   aberrometryPane.height)
                                                        : aberrometryPane.y + aberrometryPane.height

            ScreeningResultPane {
                id: refractionPane
                objectName: "refractionPane"
                width: paneGrid.__cellWidth
                screeningCategory: "refraction"
                screeningEnabled: root.__screeningEnabled
            }

            ScreeningResultPane {
                id: keratometryPane
                objectName: "keratometryPane"
                x: paneGrid.__columns === 3 ? paneGrid.__cellWidth + paneGrid.__spacing : 0
                y: paneGrid.__columns === 3 ? 0 : refractionPane.height + paneGrid.__spacing
                width: paneGrid.__cellWidth
                visible: root.deviceModel
                screeningCategory: "keratometry"
                screeningEnabled: root.__screeningEnabled
                proModel: root.deviceModel
            }

            ScreeningResultPane {
                id: aberrometryPane
                objectName: "aberrometryPane"
                x: paneGrid.__columns === 3 ? 2 * (paneGrid.__cellWidth + paneGrid.__spacing) : 0
                y: paneGrid.__columns === 3 ? 0 : keratometryPane.y + keratometryPane.height + paneGrid.__spacing
                width: paneGrid.__cellWidth
                visible: root.deviceModel
                screeningCategory: "aberrometry"
                screeningEnabled: root.__screeningEnabled
                proModel: root.deviceModel
            }
        }
    }
}
