import QtQuick
import QtQuick.Controls
import BrenvikSolo.Cpp.Extensions 1.0
import "../../global/."
import "../../store/."
import "../../components/Layout/."
import "../../components/Messages/."
import "../../components/LoginSection/."

// The recovery code entry after a forgotten PIN. A code the facade accepts leads
// on to choosing a new PIN. Wrong codes count and lock like wrong PINs, in
// LoginStore, so that going back and forth does not reset them.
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
    readonly property LoginLockout __lockout: LoginStore.recoveryLockout

    function __checkCode() {
        if (__lockout.isLocked)
            return
        if (MainController.checkPUK(__enteredPassword)) {
            __lockout.succeeded()
            root.okButtonClicked()
        } else if (!__lockout.failed()) {
            errorMsg.open()
        }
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

                // The only field: Tab and Shift+Tab keep the focus in it, and Return acts as OK.
                Keys.onTabPressed: (event) => event.accepted = true
                Keys.onBacktabPressed: (event) => event.accepted = true
                Keys.onReturnPressed: root.__checkCode()
                Keys.onEnterPressed: root.__checkCode()

                onPasswordEntered: (password) => root.__enteredPassword = password
            }

            Item {
                width: 1
                height: 10
            }

            LockoutCountdownText {
                objectName: "lockoutText"
                width: parent.width
                visible: root.__lockout.isLocked
                countdownValue: root.__lockout.countdownValue
            }

            bottomRow: LoginCardButtons {
                width: card.columnWidth
                okColor: root.__lockout.isLocked ? Colors.lightGray : Colors.vxOrange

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

        onOkButtonClicked: {
            close()
            root.__lockout.acknowledged()
        }
    }
}
