import QtQuick
import "../../global/."
import "../../screens/."

// Stands in for the screening results page until it is built.
PlaceholderPage {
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
    property bool deviceConnected: false

    signal returnBtnClicked()
    signal languageSelectedChanged(string newLanguageID)
    signal signOutBtnClicked()

    heading: VxLanguage.translatedText.Screening.Screening
    subheading: eye + "  " + date
}
