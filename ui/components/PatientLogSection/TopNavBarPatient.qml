import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import BrenvikSolo.Cpp.Extensions 1.0
import "../../global/."
import "../../store/."
import "../Layout/."
import "../HamburgerMenu/."
import "../MyDeviceSection/DeviceSettings/."

// The header of the patient page: the way back to the records, the title (a patient
// or a result set), the device's serial number of a result set, and the options
// menu of the patient page. It owns no data: what the page passes in goes on to the
// menu, and every choice made there goes up unchanged as one of its signals.
PageToolBar {
    id: root

    required property int patientId
    required property var resultsGrouped
    required property string serialNumber
    required property string headerSelected
    required property string studyId
    required property string configStoreName
    required property string configStoreAddress
    required property string configStoreLogoDir
    required property double configVisualExamHandle1
    required property double configVisualExamHandle2
    required property string configCustomMessage
    required property int configCustomMessageCheck
    required property bool saveStatusPdfReport
    required property ListModel subjectiveRefraction
    required property ListModel currentGlasses
    required property int diopterPrecision
    required property int axisPrecision
    required property int cylinderNotation
    required property int eyeNotation
    required property int keratometryUnit
    required property int keratometryIndex
    required property int matchCurrentDevice
    required property int vaNotation
    required property bool deviceConnected
    required property int deviceModel
    required property string language
    required property ListModel languageOptions
    property bool screeningEnabled: false
    property bool screeningInteractionEnabled: true
    // The id of the report the menu's wizard asked for; the page sets it while it
    // handles generatePdfReport, so the wizard follows that request's outcome.
    property int pdfReportRequestId: 0
    // The entries the wizard resolved for its last request ({} for an eye left out).
    readonly property var pdfReportResultOD: hamburgerMenu.pdfReportResultOD
    readonly property var pdfReportResultOS: hamburgerMenu.pdfReportResultOS

    readonly property int __backBtnHeight: 50
    readonly property int __serNumberContainerHeight: 25
    readonly property bool __resultsTab: headerSelected === "Results"

    signal returnBtnClicked()
    signal deleteBtnClicked()
    signal generatePdfReport(int odSelection, int osSelection, bool useSubjRefr, ListModel componentList,
                             string pdfPath, var jpgPaths, string dicomPath, bool needPDF, bool needJPG,
                             bool needDicom, bool dicomWithPDF, bool dicomWithJPG)
    signal readSettings()
    signal sendSettings(string StoreName, string StoreAddress, string StoreLogoDir, double visualAcuityHandle1,
                        double visualAcuityHandle2, string customMessage, int customMessageCheck)
    signal sendStoreLogoDir(string StoreLogoDir)
    signal displayConfigurationChanged(int diopterPrecision, int axisPrecision, int cylinderNotation,
                                       int eyeNotation, int keratometryUnit, int keratometryIndex,
                                       int matchCurrentDevice, int vaNotation)
    signal languageSelectedChanged(string newLanguageID)
    signal exportedToTextFile(string fileName, string content)
    signal signOutBtnClicked()
    signal screeningConfigurationChanged(bool screeningEnabled)
    signal screeningInteractionBlocked()

    height: Sizes.topNavBarMinHeight + (__nColumns === 1 ? __serNumberContainerHeight : 0)

    TopNavBarContent {
        id: content
        anchors.rightMargin: 0

        TopNavBarBackButton {
            id: backBtnContainer
            objectName: "backBtnContainer"
            height: root.__backBtnHeight
            onClicked: root.returnBtnClicked()
        }

        GridLayout {
            id: titleGrid
            objectName: "titleGrid"
            anchors.top: backBtnContainer.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.rightMargin: 40
            columns: root.__nColumns
            flow: root.__nColumns === 2 ? GridLayout.LeftToRight : GridLayout.TopToBottom
            columnSpacing: 10
            rowSpacing: 0

            Text {
                id: sectionNameText
                objectName: "sectionNameText"
                Layout.alignment: Qt.AlignLeft | (root.__nColumns === 2 ? Qt.AlignBottom : Qt.AlignTop)
                text: root.__resultsTab ? VxLanguage.translatedText.PatientRecord.ResultRecord
                                        : VxLanguage.translatedText.PatientRecord.PatientRecord
                color: Colors.darkGray
                font.pixelSize: Sizes.h1FontSize
                font.family: Sizes.fontBold.font.family
                verticalAlignment: Text.AlignVCenter
                clip: true
            }

            Item {
                id: serNumberTextContainer
                objectName: "serNumberTextContainer"
                Layout.fillWidth: true
                Layout.preferredHeight: root.__serNumberContainerHeight
                Layout.alignment: Qt.AlignLeft | Qt.AlignBottom

                Text {
                    id: serNumber
                    objectName: "serNumber"
                    anchors.fill: parent
                    text: root.__resultsTab ? VxLanguage.translatedText.PatientLog.SerialNo + " " + root.serialNumber
                                            : ""
                    color: Colors.darkGray
                    font.pixelSize: Sizes.b3FontSize
                    wrapMode: Text.WordWrap
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }

        ToolBarOptionsMenu {
            id: hamburgerMenu
            objectName: "hamburgerMenu"
            toolbar: root
            page: ENUMS.PATIENT_PAGE
            pdfFinished: false
        }
    }
}
