import QtQuick
import QtQuick.Controls
import "../../global/."

// The patient page's toolbar: the back link, the title and the serial number of a
// result set, and the options menu. Every choice leaves as a signal for the page.
ToolBar {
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
    // The report the wizard asked for: its request id, set by the host while it handles
    // generatePdfReport, and the results the wizard resolved for it.
    property int pdfReportRequestId: 0
    property var pdfReportResultOD: ({})
    property var pdfReportResultOS: ({})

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

    height: Sizes.topNavBarMinHeight

    background: Rectangle {
        color: Colors.background
    }

    Column {
        x: Sizes.lateralPadding
        y: Sizes.topNavBarPadding
        spacing: 10

        Text {
            objectName: "backBtnText"
            text: VxLanguage.translatedText.PatientRecord.Back
            color: Colors.slateGray
            font.pixelSize: Sizes.b2FontSize

            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: root.returnBtnClicked()
            }
        }

        Text {
            objectName: "sectionNameText"
            text: root.headerSelected === "Results" ? VxLanguage.translatedText.PatientRecord.ResultRecord
                                                    : VxLanguage.translatedText.PatientRecord.PatientRecord
            color: Colors.darkGray
            font.family: Sizes.fontBold.font.family
            font.pixelSize: Sizes.h1FontSize
        }
    }
}
