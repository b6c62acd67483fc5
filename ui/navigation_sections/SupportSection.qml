import QtQuick
import "../global/."
import "../screens/."

// Stands in for the Support section until it is built.
PlaceholderPage {
    required property string language
    required property ListModel languageOptions
    required property int dataUsagePolicy

    signal languageSelectedChanged(string newLanguageID)
    signal signOutBtnClicked()

    heading: VxLanguage.translatedText.Support.Support
}
