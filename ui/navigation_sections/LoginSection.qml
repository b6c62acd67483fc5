import QtQuick
import QtQuick.Controls
import BrenvikSolo.Cpp.Extensions 1.0
import "../global/."
import "../screens/LoginPage/."

// The login pages, one at a time: the PIN login once a PIN exists, else the PIN
// setup; the recovery page after a forgotten PIN. Every move replaces the page,
// so each page shown starts anew.
StackView {
    id: root

    required property string language
    required property ListModel languageOptions

    signal login()
    signal languageSelectedChanged(string newLanguageID)

    property string __title: "LoginPage"

    initialItem: initialPage

    Component.onCompleted: replace(MainController.checkifLoginFileExists() ? loginPage : resetLoginCodePage, {},
                                   StackView.Immediate)

    Component {
        id: initialPage

        Page {
            background: Rectangle {
                color: Colors.background
            }
        }
    }

    Component {
        id: loginPage

        LoginPage {
            language: root.language
            languageOptions: root.languageOptions

            onLogin: root.login()
            onForgotPassword: root.replace(recoveryPageScreen)
            onLanguageSelectedChanged: (newLanguageID) => root.languageSelectedChanged(newLanguageID)
        }
    }

    Component {
        id: recoveryPageScreen

        RecoveryPage {
            language: root.language
            languageOptions: root.languageOptions

            onBackButtonClicked: root.replace(loginPage)
            onOkButtonClicked: root.replace(resetLoginCodePage)
            onLanguageSelectedChanged: (newLanguageID) => root.languageSelectedChanged(newLanguageID)
        }
    }

    Component {
        id: resetLoginCodePage

        ResetLoginCodePage {
            language: root.language
            languageOptions: root.languageOptions

            onFinishedProcess: root.replace(loginPage)
            onLanguageSelectedChanged: (newLanguageID) => root.languageSelectedChanged(newLanguageID)
        }
    }
}
