import QtQuick
import "../../global/."
import "../."

// Stands in for the developer settings page until it is built.
PlaceholderPage {
    signal closeDevelSettingsScreen()

    heading: VxLanguage.translatedText.Settings.Developer
}
