import QtQuick
import QtQuick.Controls
import BrenvikSolo.Cpp.Extensions 1.0
import "../../global/."
import "../../store/."
import "../../components/Messages/."
import "../../components/LoginSection/."

// Choosing the PIN: instructions, the PIN typed twice, then the recovery code the
// facade derives from it. The PIN is stored (and the code made) when OK on the
// PIN step succeeds; a PIN that could not be stored shows an error and no code.
// On the PIN step Tab and Shift+Tab go from one field to the other, and Return in
// the second field acts as OK.
Page {
    id: root
    objectName: "resetLoginCodePage"

    required property string language
    required property ListModel languageOptions

    signal languageSelectedChanged(string newLanguageID)
    signal finishedProcess()

    readonly property int __passwordInputWidth: 200
    readonly property int __passwordInputHeight: 65
    readonly property int __countdownValue: 15
    property string __password: ""
    property string __retypedPassword: ""
    property string __recoveryCode: ""

    // Shown instead of the login because the login file could not be read.
    Component.onCompleted: {
        if (MainController.loginFileDamaged())
            loginFileDamagedMsg.open()
    }
    readonly property bool __entriesLongEnough: __password.trim().length > 3 && __retypedPassword.trim().length > 3

    // Back forgets the entries: the PIN step comes back with empty fields.
    function __backToInstructions() {
        __password = ""
        __retypedPassword = ""
        stackView.replace(instrucctionPage1)
    }

    function __confirmPassword() {
        if (!__entriesLongEnough)
            return
        if (__password.trim() !== __retypedPassword.trim()) {
            msg.open()
            return
        }
        const code = MainController.generatePUK(__password)
        if (code === "") {
            storeErrorMsg.open()
            return
        }
        __recoveryCode = code
        stackView.replace(instrucctionPage2)
    }

    header: TopNavBarLoginPage {
        language: root.language
        languageOptions: root.languageOptions
        text: VxLanguage.translatedText.Login.PasswordConfigurationText

        onLanguageSelectedChanged: (newLanguageID) => root.languageSelectedChanged(newLanguageID)
    }

    StackView {
        id: stackView
        objectName: "wizardStackView"
        anchors.fill: parent
        clip: true
        initialItem: instrucctionPage1
    }

    Component {
        id: instrucctionPage1

        LoginCard {
            readonly property string stepName: "instructions"

            LoginStepText {
                text: VxLanguage.translatedText.Login.QuickStartLoginInformativeText1
            }

            LoginStepText {
                text: VxLanguage.translatedText.Login.QuickStartLoginInformativeText3
            }

            LoginStepText {
                text: VxLanguage.translatedText.Login.RecoveryCodeExplanation
            }

            bottomRow: ReadAndUnderstoodRow {
                countdownStart: root.__countdownValue
                tickInterval: LoginStore.tickInterval

                onReadAndUnderstoodClicked: stackView.replace(introduceCodePage)
            }
        }
    }

    Component {
        id: introduceCodePage

        LoginCard {
            id: pinStep

            readonly property string stepName: "pin"

            StackView.onActivated: passwordInput.forceActiveFocus()

            LoginStepText {
                text: VxLanguage.translatedText.Login.SetPasswordText
            }

            PasswordInputComponent {
                id: passwordInput
                objectName: "passwordInput"
                anchors.horizontalCenter: parent.horizontalCenter
                width: root.__passwordInputWidth
                height: root.__passwordInputHeight

                KeyNavigation.tab: retypePasswordInput
                KeyNavigation.backtab: retypePasswordInput

                onPasswordEntered: (password) => root.__password = password
            }

            LoginStepText {
                text: VxLanguage.translatedText.Login.RepeatIntroducedPasswordText
            }

            PasswordInputComponent {
                id: retypePasswordInput
                objectName: "retypePasswordInput"
                anchors.horizontalCenter: parent.horizontalCenter
                width: root.__passwordInputWidth
                height: root.__passwordInputHeight

                KeyNavigation.tab: passwordInput
                KeyNavigation.backtab: passwordInput

                onPasswordEntered: (password) => root.__retypedPassword = password
                onEnterPressed: root.__confirmPassword()
            }

            bottomRow: LoginCardButtons {
                width: pinStep.columnWidth
                height: 2 * implicitHeight
                okColor: root.__entriesLongEnough ? Colors.vxOrange : Colors.vxGray

                onBackButtonClicked: root.__backToInstructions()
                onOkButtonClicked: root.__confirmPassword()
            }
        }
    }

    Component {
        id: instrucctionPage2

        LoginCard {
            readonly property string stepName: "recoveryCode"

            LoginStepText {
                text: VxLanguage.translatedText.Login.RecoveryCodeText1
            }

            RecoveryCodeComponent {
                objectName: "recoveryCodeField"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 0.9 * parent.width
                height: 80
                readOnlyMode: true
                text: root.__recoveryCode
            }

            LoginStepText {
                text: VxLanguage.translatedText.Login.Important
                font.pixelSize: Sizes.h1FontSize
                font.family: Sizes.fontBold.font.family
            }

            LoginStepText {
                text: VxLanguage.translatedText.Login.RecoveryCodeWarningText
                font.family: Sizes.fontBold.font.family
            }

            bottomRow: ReadAndUnderstoodRow {
                countdownStart: root.__countdownValue
                tickInterval: LoginStore.tickInterval

                onReadAndUnderstoodClicked: root.finishedProcess()
            }
        }
    }

    Message {
        id: msg
        objectName: "passwordMismatchMsg"
        msgType: Message.Type.Error
        primaryInfo: VxLanguage.translatedText.Messages.IntroducedPasswordDoNotMatch
        secondaryInfo: VxLanguage.translatedText.Messages.IntroducedPasswordDoNotMatchText
        standardButtons: Message.Buttons.Ok

        onOkButtonClicked: close()
    }

    // The facade could not store the PIN: the earlier PIN (if any) stays in force.
    Message {
        id: storeErrorMsg
        objectName: "passwordStoreErrorMsg"
        msgType: Message.Type.Error
        primaryInfo: VxLanguage.translatedText.Messages.SyncingWarning1
        secondaryInfo: VxLanguage.translatedText.Messages.UpdateMsg5_2
        standardButtons: Message.Buttons.Ok

        onOkButtonClicked: close()
    }

    Message {
        id: loginFileDamagedMsg
        objectName: "loginFileDamagedMsg"
        msgType: Message.Type.Error
        primaryInfo: VxLanguage.translatedText.Messages.LoginFileDamagedMsg
        secondaryInfo: VxLanguage.translatedText.Messages.LoginFileDamagedMsg_2
        standardButtons: Message.Buttons.Ok

        onOkButtonClicked: close()
    }
}
