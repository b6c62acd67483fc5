import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import QtQuick.Layouts
import BrenvikSolo.Cpp.Extensions 1.0
import "../../global/."
import "../../store/."
import "../Layout/."
import "../HamburgerMenu/."
import "../UI/."

// The header of the screening results page: the back button, the patient, the eye
// and test number, the date, and the options menu of the page. Its own and the
// menu's events go up as signals.
ToolBar {
    id: root

    required property string studyID
    required property int patientID
    required property string patientEye
    required property string patientTest
    required property string patientDate
    required property bool screeningEnabled
    required property string serialNumber
    required property string language
    required property ListModel languageOptions

    signal returnBtnClicked()
    signal languageSelectedChanged(string newLanguageID)
    signal screeningConfigurationChanged(bool screeningEnabled)
    signal signOutBtnClicked()

    readonly property int __backBtnHeight: 50
    readonly property int __sectionNameContainerHeight: 35
    readonly property bool __large: ViewportStore.screenType === Sizes.ScreenSize.Large
    readonly property string __title: studyID === "-"
                                      ? VxLanguage.translatedText.PatientLog.DeviceID + " "
                                        + String(patientID).padStart(4, "0")
                                      : VxLanguage.translatedText.PatientLog.Patient + " " + studyID
    readonly property string __eyeAndTest: patientEye + " " + VxLanguage.translatedText.PatientRecord.Test + " "
                                           + patientTest

    // The options pane hangs over the page below the bar.
    z: 1
    width: parent ? parent.width : 0
    height: Sizes.topNavBarMinHeight + dateLine.implicitHeight + (__large ? 0 : __sectionNameContainerHeight)
    Material.elevation: 4

    background: ElevatedBarBackground {
        elevation: root.Material.elevation
    }

    TopNavBarContent {
        id: content
        anchors.rightMargin: 0

        Column {
            anchors.fill: parent

            Item {
                id: backButton
                objectName: "backButton"
                width: backArrow.width + 5 + backText.implicitWidth
                height: root.__backBtnHeight

                Image {
                    id: backArrow
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    width: Sizes.b2FontSize
                    height: Sizes.b2FontSize
                    source: "qrc:/assets/images/ReturnArrowGray.svg"
                    sourceSize.width: Sizes.b2FontSize
                    sourceSize.height: Sizes.b2FontSize
                    fillMode: Image.PreserveAspectFit
                }

                Text {
                    id: backText
                    anchors.left: backArrow.right
                    anchors.leftMargin: 5
                    height: parent.height
                    text: VxLanguage.translatedText.PatientRecord.Back
                    color: Colors.slateGray
                    font.pixelSize: Sizes.b2FontSize
                    verticalAlignment: Text.AlignVCenter
                }

                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.returnBtnClicked()
                }
            }

            Item {
                width: parent.width
                height: root.__sectionNameContainerHeight

                Text {
                    id: title
                    objectName: "screeningResultsTitle"
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.__title
                    color: Colors.darkGray
                    font.pixelSize: Sizes.h1FontSize
                    font.family: Sizes.fontBold.font.family
                }

                Text {
                    objectName: "eyeAndTestInline"
                    anchors.left: title.right
                    anchors.leftMargin: 10
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    visible: root.__large
                    text: root.__eyeAndTest
                    color: Colors.darkGray
                    font.pixelSize: Sizes.h1FontSize
                    verticalAlignment: Text.AlignVCenter
                    clip: true
                }
            }

            Text {
                objectName: "eyeAndTestLine"
                width: parent.width
                height: root.__sectionNameContainerHeight
                visible: !root.__large
                text: root.__eyeAndTest
                color: Colors.darkGray
                font.pixelSize: Sizes.h1FontSize
                verticalAlignment: Text.AlignVCenter
            }

            Text {
                id: dateLine
                objectName: "dateLine"
                width: parent.width
                text: root.patientDate
                color: Colors.darkGray
                font.pixelSize: Sizes.b2FontSize
                verticalAlignment: Text.AlignVCenter
            }
        }

        HamburgerMenu {
            id: hamburgerMenu
            objectName: "hamburgerMenu"
            anchors.fill: parent
            page: ENUMS.SCREENING_RESULTS_PAGE
            screeningEnabled: root.screeningEnabled
            serialNumber: root.serialNumber
            language: root.language
            languageOptions: root.languageOptions

            onLanguageSelectedChanged: (newLanguageID) => root.languageSelectedChanged(newLanguageID)
            onSignOutBtnClicked: root.signOutBtnClicked()
            onScreeningConfigurationChanged: (screeningEnabled) => root.screeningConfigurationChanged(screeningEnabled)
        }
    }
}
