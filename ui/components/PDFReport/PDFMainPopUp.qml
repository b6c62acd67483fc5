import QtQuick
import QtQuick.Controls
import "../../global/."
import "../Messages/."

// Stands in for the report export wizard until it is built: the same inputs and
// signals, its first screen (the measurement selection) and its ready screen.
Item {
    id: root

    required property string studyId
    required property int patientId
    required property string serialNumber
    required property var resultsGrouped
    required property ListModel subjectiveRefraction
    required property bool pdfReportSavedStatus
    required property string configStoreName
    required property string configStoreAddress
    required property string configStoreLogoDir
    required property double configVisualExamHandle1
    required property double configVisualExamHandle2
    required property string configCustomMessage
    required property int configCustomMessageCheck
    required property bool saveStatusPdfReport
    required property bool pdfFinished
    property bool userBackButton: false
    property bool screeningEnabled: false

    signal generatePdfReport(int odSelection, int osSelection, bool useSubjRefr, ListModel __componentList,
                             string pdfPath, var jpgPaths, string dicomPath, bool needPDF, bool needJPG,
                             bool needDicom, bool dicomWithPDF, bool dicomWithJPG)
    signal readSettings()
    signal sendSettings(string StoreName, string StoreAddress, string StoreLogoDir, double visualAcuityHandle1,
                        double visualAcuityHandle2, string customMessage, int customMessageCheck)
    signal sendStoreLogoDir(string StoreLogoDir)
    signal changeScreen(int index)
    signal closeScreen()

    readonly property int __measurementSelectionScreen: 2
    readonly property int __readyScreen: 5

    onUserBackButtonChanged: {
        if (userBackButton && stackView.depth > 1)
            stackView.pop()
    }
    onPdfFinishedChanged: {
        if (pdfFinished)
            stackView.replace(null, readyScreen)
    }

    Component.onCompleted: readSettings()

    StackView {
        id: stackView
        objectName: "pdfStackView"
        anchors.fill: parent
        anchors.leftMargin: 15
        anchors.rightMargin: 15
        initialItem: measurementSelectionScreen

        onCurrentItemChanged: {
            if (currentItem)
                root.changeScreen(currentItem.screenIndex)
        }
    }

    Component {
        id: measurementSelectionScreen

        Item {
            readonly property int screenIndex: root.__measurementSelectionScreen

            Text {
                width: parent.width
                text: VxLanguage.translatedText.PatientReportMenu.PatientReport
                color: Colors.darkGray
                font.pixelSize: Sizes.h2FontSize
                font.family: Sizes.fontBold.font.family
                wrapMode: Text.WordWrap
            }
        }
    }

    Component {
        id: readyScreen

        Item {
            readonly property int screenIndex: root.__readyScreen

            StandardButton {
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 20
                width: parent.width
                text: VxLanguage.translatedText.PatientLog.Ok
                onClicked: root.closeScreen()
            }
        }
    }
}
