import QtQuick
import QtQuick.Controls
import "../../global/."
import "../Messages/."

// Asks whether the report uses the subjective refraction or the autorefraction.
Item {
    id: root

    required property string studyId
    required property ListModel componentList

    readonly property int __headerHeight: 30
    readonly property int __topMargin: 30

    signal yesButtonClicked()
    signal noButtonClicked()
    signal goToSettingsScreen()

    Text {
        id: title
        width: parent.width
        height: root.__headerHeight
        text: VxLanguage.translatedText.PatientReportMenu.PatientReport
        color: Colors.darkGray
        font.pixelSize: Sizes.h2FontSize
        font.family: Sizes.fontBold.font.family
        elide: Text.ElideRight
    }

    Column {
        anchors.top: title.bottom
        anchors.topMargin: root.__topMargin / 2
        width: parent.width
        spacing: root.__topMargin

        ReportSettingsLink {
            onClicked: root.goToSettingsScreen()
        }

        Text {
            objectName: "question"
            width: parent.width
            text: VxLanguage.translatedText.PatientReportMenu.SubjSelection
            wrapMode: Text.WordWrap
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: Sizes.b1FontSize
            color: Colors.darkGray
        }

        Column {
            width: parent.width
            height: 150
            spacing: 10

            StandardButton {
                objectName: "yesButton"
                width: parent.width
                text: VxLanguage.translatedText.PatientReportMenu.Yes
                bkgColor: Colors.vxOrange
                onClicked: root.yesButtonClicked()
            }
            StandardButton {
                objectName: "noButton"
                width: parent.width
                text: VxLanguage.translatedText.PatientReportMenu.NoSubj
                bkgColor: Colors.lightGray
                onClicked: root.noButtonClicked()
            }
        }
    }
}
