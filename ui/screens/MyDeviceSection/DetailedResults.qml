import QtQuick
import "../../global/."
import "../."

// Stands in for the detailed results page until it is built.
PlaceholderPage {
    required property ListModel result
    required property string eye
    required property int test
    required property string date
    required property int nTest
    required property int patientId
    required property string studyId
    required property bool deviceModel
    required property ListModel currentGlasses
    required property ListModel subjectiveRefraction
    required property bool zernikesFromShadow
    required property string language
    required property ListModel languageOptions
    required property bool isDevicePage

    signal returnBtnClicked()
    signal languageSelectedChanged(string newLanguageID)
    signal signOutBtnClicked()

    heading: VxLanguage.translatedText.DetailedResults.DetailedResults
    subheading: eye + "  " + date
}
