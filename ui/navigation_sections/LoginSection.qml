import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import "../global/."
import "../components/Messages/."
import "../screens/."

// Stands in for the login section until the PIN pages are built: one page whose
// button logs in.
StackView {
    id: root

    required property string language
    required property ListModel languageOptions

    signal login()
    signal languageSelectedChanged(string newLanguageID)

    initialItem: PlaceholderPage {
        heading: VxLanguage.translatedText.Login.Login

        StandardButton {
            objectName: "loginButton"
            anchors.centerIn: parent
            width: Math.min(300, parent.width - 2 * Sizes.lateralPadding)
            height: 50
            text: VxLanguage.translatedText.Login.Access
            fontSize: Sizes.h3FontSize
            bkgColor: Colors.darkGray
            onClicked: root.login()
        }
    }
}
