import QtQuick
import "../../global/."
import "../."

// Stands in for the device settings page until it is built.
PlaceholderPage {
    signal closeSettingsScreen()
    signal openDeveloperSettings()
    signal showMsgs()

    property string __title: "DeviceSettingsPage"

    heading: VxLanguage.translatedText.Settings.DeviceSettings
}
