import QtQuick
import QtQuick.Controls
import BrenvikSolo.Cpp.Extensions 1.0
import "../../../global/."
import "../../../store/."
import "../../UI/."
import "../../Layout/."
import "../../HamburgerMenu/."
import "PatientInfoSubcomponents/."

// The header of the connected-device page: the device's name, serial number and
// battery, the disconnect and settings buttons and the options menu. It keeps no
// data; every action leaves as a signal that the page acts on.
PageToolBar {
    id: root

    required property string deviceName
    required property string serialNumber
    required property int batteryLevelPercentage
    required property bool chargingState
    required property int patientId
    required property string studyId
    required property string headerSelected
    required property var resultsGrouped
    required property ListModel subjectiveRefraction
    required property ListModel currentGlasses
    required property string configStoreName
    required property string configStoreAddress
    required property string configStoreLogoDir
    required property double configVisualExamHandle1
    required property double configVisualExamHandle2
    required property string configCustomMessage
    required property int configCustomMessageCheck
    required property bool saveStatusPdfReport
    required property int eyeNotation
    required property int keratometryUnit
    required property int vaNotation
    required property int deviceModel
    required property string language
    required property ListModel languageOptions
    property bool screeningEnabled: false
    property bool screeningInteractionEnabled: true
    // The id of the report the options menu's wizard asked for; the host sets it while
    // it handles generatePdfReport, so the wizard follows that request's outcome.
    property int pdfReportRequestId: 0

    readonly property int __nameContainerHeight: 40
    readonly property int __serNumberContainerHeight: 25

    signal disconnectBtnClicked()
    signal settingsBtnClicked()
    signal generatePdfReport(int odSelection, int osSelection, bool useSubjRefr, ListModel componentList,
                             string pdfPath, var jpgPaths, string dicomPath, bool needPDF, bool needJPG,
                             bool needDicom, bool dicomWithPDF, bool dicomWithJPG)
    signal readSettings()
    signal sendSettings(string StoreName, string StoreAddress, string StoreLogoDir, double visualAcuityHandle1,
                        double visualAcuityHandle2, string customMessage, int customMessageCheck)
    signal sendStoreLogoDir(string StoreLogoDir)
    signal languageSelectedChanged(string newLanguageID)
    signal exportedToTextFile(string fileName, string content)
    signal signOutBtnClicked()
    signal screeningConfigurationChanged(bool screeningEnabled)
    signal screeningInteractionBlocked()

    // A report's end reaches a wizard open in the options menu as one pulse of its
    // pdfFinished; between reports it stays false.
    Connections {
        target: MainController
        function onPdfReportFinished() {
            hamburgerMenu.pdfFinished = true
            hamburgerMenu.pdfFinished = false
        }
    }

    height: Sizes.topNavBarMinHeight + (__nColumns === 1 ? __serNumberContainerHeight : 0)

    component BarButton: Item {
        id: barButton

        required property string iconSource
        required property string toolTipText
        signal clicked()

        width: Sizes.topNavBarButtonSize
        height: Sizes.topNavBarButtonSize

        Image {
            anchors.fill: parent
            source: barButton.iconSource
            fillMode: Image.PreserveAspectFit
            sourceSize.width: width
            sourceSize.height: height
        }

        MouseArea {
            id: area
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: barButton.clicked()
        }

        CopyToolTip {
            text: barButton.toolTipText
            visible: area.containsMouse
        }
    }

    TopNavBarContent {
        id: content
        anchors.topMargin: Sizes.topNavBarPadding - 5
        anchors.rightMargin: 0

        Grid {
            id: information
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.right: buttons.left
            anchors.rightMargin: 40
            columns: root.__nColumns
            flow: root.__nColumns === 2 ? Grid.LeftToRight : Grid.TopToBottom

            Text {
                id: deviceName
                objectName: "deviceName"
                width: root.__nColumns === 2 ? information.width / 2 : information.width
                height: root.__nColumns === 2 ? information.height : root.__nameContainerHeight
                text: root.deviceName
                color: Colors.darkGray
                elide: Text.ElideRight
                font.family: Sizes.fontBold.font.family
                font.pixelSize: Qt.platform.os === "android" && root.__nColumns === 1 ? Sizes.h2FontSize
                                                                                      : Sizes.h1FontSize
                verticalAlignment: root.__nColumns === 2 ? Text.AlignBottom : Text.AlignTop
            }

            Grid {
                width: root.__nColumns === 2 ? information.width / 2 : information.width
                height: root.__nColumns === 2 ? information.height : information.height - root.__nameContainerHeight
                columns: root.__nColumns === 2 ? 3 : 1
                columnSpacing: 20
                flow: root.__nColumns === 2 ? Grid.LeftToRight : Grid.TopToBottom
                layoutDirection: Qt.LeftToRight

                Item {
                    width: root.__nColumns === 2 ? Math.max(0, parent.width - serialLine.implicitWidth
                                                               - batteryLine.width - 40) : 1
                    height: root.__nColumns === 2 ? parent.height - root.__serNumberContainerHeight
                                                  : Math.max(0, parent.height - 2 * root.__serNumberContainerHeight)
                }

                Text {
                    id: serialLine
                    objectName: "serialNumberText"
                    height: root.__serNumberContainerHeight
                    text: VxLanguage.translatedText.PatientLog.SerialNo + " " + root.serialNumber
                    color: Colors.slateGray
                    font.pixelSize: Sizes.b2FontSize
                    verticalAlignment: Text.AlignBottom
                }

                Row {
                    id: batteryLine
                    height: root.__serNumberContainerHeight
                    spacing: 5

                    Text {
                        objectName: "batteryText"
                        height: parent.height
                        text: root.batteryLevelPercentage + "%"
                        color: Colors.slateGray
                        font.pixelSize: Sizes.b2FontSize
                        verticalAlignment: Text.AlignBottom
                    }

                    BatteryLevelIndicator {
                        anchors.bottom: parent.bottom
                        width: 35
                        height: 15
                        batteryLevelPerc: root.batteryLevelPercentage
                        isCharging: root.chargingState
                    }
                }
            }
        }

        Row {
            id: buttons
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.rightMargin: Sizes.lateralPadding + Sizes.topNavBarButtonSize + 5
            spacing: 5

            BarButton {
                objectName: "disconnectBtn"
                iconSource: "qrc:/assets/images/DisconnectDarkGray.svg"
                toolTipText: VxLanguage.translatedText.PatientRecord.Disconnect
                onClicked: root.disconnectBtnClicked()
            }

            BarButton {
                objectName: "settingsBtn"
                iconSource: "qrc:/assets/images/SettingsDarkGray.svg"
                toolTipText: VxLanguage.translatedText.Settings.Settings
                onClicked: root.settingsBtnClicked()
            }
        }

        ToolBarOptionsMenu {
            id: hamburgerMenu
            objectName: "hamburgerMenu"
            toolbar: root
            page: ENUMS.CONNECTED_PAGE
            deviceConnected: true
        }
    }
}
