import QtQuick
import QtQuick.Controls
import BrenvikSolo.Cpp.Extensions 1.0
import "../../global/."
import "../../components/Layout/."
import "../../components/Messages/."
import "../../components/LoginSection/."

// The recovery code entry after a forgotten PIN. A code the facade accepts leads
// on to choosing a new PIN. The code is checked on OK alone; wrong codes are not
// counted and lock nothing (12 hexadecimal characters are not found by typing).
Page {
    id: root
    objectName: "recoveryPage"

    required property string language
    required property ListModel languageOptions

    signal languageSelectedChanged(string newLanguageID)
    signal backButtonClicked()
    signal okButtonClicked()

    property string __title: "RecoveryPage"
    property string __enteredPassword: ""

    function __checkCode() {
        if (MainController.checkPUK(__enteredPassword))
            root.okButtonClicked()
        else
            errorMsg.open()
    }

    header: TopNavBarLoginPage {
        language: root.language
        languageOptions: root.languageOptions
        text: VxLanguage.translatedText.Login.RecoveryCode

        onLanguageSelectedChanged: (newLanguageID) => root.languageSelectedChanged(newLanguageID)
    }

    background: Rectangle {
        color: Colors.backgroundGray
    }

    PageContent {
        LoginCard {
            id: card
            anchors.fill: parent

            LoginStepText {
                text: VxLanguage.translatedText.Login.RecoveryPageInformativeText
            }

            RecoveryCodeComponent {
                objectName: "recoveryCodeField"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 0.9 * parent.width
                height: 80
                readOnlyMode: false

                // The only field: Tab and Shift+Tab keep the focus in it.
                Keys.onTabPressed: (event) => event.accepted = true
                Keys.onBacktabPressed: (event) => event.accepted = true

                onPasswordEntered: (password) => root.__enteredPassword = password
            }

            Item {
                width: 1
                height: 10
            }

            bottomRow: LoginCardButtons {
                width: card.columnWidth

                onBackButtonClicked: root.backButtonClicked()
                onOkButtonClicked: root.__checkCode()
            }
        }
    }

    Message {
        id: errorMsg
        objectName: "recoveryErrorMsg"
        msgType: Message.Type.Error
        primaryInfo: ""
        secondaryInfo: VxLanguage.translatedText.Login.RecoveryCodeIntroducedNotValid
        standardButtons: Message.Buttons.Ok

        onOkButtonClicked: close()
    }
}
