import QtQuick
import "../../global/."
import "../."

// Stands in for the connected-device page until it is built.
PlaceholderPage {
    id: root

    required property string studyID
    required property int prevPatientID
    required property string language
    required property ListModel languageOptions
    required property bool active
    property bool refresh: false
    property string lastScreeningPopUpSN: ""

    signal showSettingsScreen()
    signal detailedResultBtnPressed(string studyID, ListModel results, string eye, int test, string date, int nTest,
                                    int patientId, int deviceModel, ListModel currentGlasses,
                                    ListModel subjectiveRefraction)
    signal screeningResultBtnPressed(string studyID, string eye, int test, string date, int nTest, int patientId,
                                     int deviceModel, string serialNumber, bool deviceConnected)
    signal refreshPage()
    signal screeningConfigMsgShown(string sn)
    signal languageSelectedChanged(string newLanguageID)
    signal signOutBtnClicked()
    signal batteryLevelChanged(int batteryLevel)
    signal batteryIsChargingChanged(bool batteryIsCharging)
    signal availableMemoryChanged(real availableMemory)

    property string __title: "DeviceConnectedPage"

    heading: VxLanguage.translatedText.Device.Device
}
