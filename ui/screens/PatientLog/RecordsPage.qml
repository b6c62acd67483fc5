import QtQuick
import "../../global/."
import "../."

// Stands in for the records list until it is built.
PlaceholderPage {
    required property string filter
    required property string statusText
    required property string lastSync
    required property int lastIdSelected
    required property string lastHeaderSelected
    required property string language
    required property ListModel languageOptions
    required property int dataUsagePolicy
    required property bool active

    signal recordSelected(string studyID, int recordId, int patientIndex, string serialNumber, int resetIndex,
                          string headerSelected)
    signal sendQuickstart(int quickStartValue)
    signal filterApplied(string newfilter)
    signal deleteRecord(int patientId, string serialNumber, int resetIndex)
    signal deletePatient(string studyId)
    signal languageSelectedChanged(string newLanguageID)
    signal signOutBtnClicked()

    property string __title: "RecordsPage"

    heading: VxLanguage.translatedText.PatientLog.AllRecords
    subheading: statusText + " " + lastSync
}
