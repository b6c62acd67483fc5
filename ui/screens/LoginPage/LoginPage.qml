import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Fusion as Fusion
import BrenvikSolo.Cpp.Extensions 1.0
import "../../global/."
import "../../store/."
import "../../components/Layout/."
import "../../components/Messages/."
import "../../components/LoginSection/."

// The PIN login. Wrong PINs are answered by a message; once three are
// acknowledged, the next one locks the page for a countdown. The count and the
// lock-out live in LoginStore, so leaving the page or the section keeps them.
// A right PIN while the patient database is still being opened or brought up to
// date (an older one can take seconds) logs in once it is ready; until then the
// page says that it is working.
Page {
    id: root
    objectName: "loginPage"

    required property string language
    required property ListModel languageOptions

    signal login()
    signal forgotPassword()
    signal languageSelectedChanged(string newLanguageID)

    property string __title: "LoginPage"
    readonly property int __passwordInputWidth: 200
    readonly property int __passwordInputHeight: 65
    property string __enteredPassword: ""
    readonly property LoginLockout __lockout: LoginStore.pinLockout
    readonly property int __triesNumber: __lockout.triesNumber
    readonly property bool __isLocked: __lockout.isLocked
    readonly property int __countdownValue: __lockout.countdownValue
    readonly property bool __databaseLoading: MainController.patientDatabaseLoading
    property bool __waitingForDatabase: false

    on__DatabaseLoadingChanged: {
        if (!__databaseLoading && __waitingForDatabase) {
            __waitingForDatabase = false
            root.login()
        }
    }

    function __attemptLogin() {
        if (__isLocked || __waitingForDatabase)
            return
        if (MainController.checkPIN(__enteredPassword)) {
            __lockout.succeeded()
            if (__databaseLoading)
                __waitingForDatabase = true
            else
                root.login()
        } else if (!__lockout.failed()) {
            errorMsg.open()
        }
    }

    header: TopNavBarLoginPage {
        language: root.language
        languageOptions: root.languageOptions

        onLanguageSelectedChanged: (newLanguageID) => root.languageSelectedChanged(newLanguageID)
    }

    background: Rectangle {
        color: Colors.backgroundGray
    }

    PageContent {
        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 300
            height: parent.height

            Column {
                anchors.centerIn: parent
                width: 300
                spacing: 10

                Image {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 120
                    height: 90
                    sourceSize.width: 90
                    sourceSize.height: 90
                    fillMode: Image.PreserveAspectFit
                    source: "qrc:/assets/images/LockedGray.svg"
                }

                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 120
                    text: VxLanguage.translatedText.Login.PasswordProtected
                    color: Colors.darkGray
                    font.pixelSize: Sizes.h1FontSize
                    font.family: Sizes.fontBold.font.family
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                }

                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 120
                    text: VxLanguage.translatedText.Login.InformativeText
                    color: Colors.darkGray
                    font.pixelSize: Sizes.b1FontSize
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                }

                PasswordInputComponent {
                    id: passwordInput
                    objectName: "passwordInput"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: root.__passwordInputWidth
                    height: root.__passwordInputHeight

                    onPasswordEntered: (password) => root.__enteredPassword = password
                    onEnterPressed: root.__attemptLogin()
                }

                Text {
                    objectName: "forgotPasswordLink"
                    x: passwordInput.x
                    width: root.__passwordInputWidth
                    text: VxLanguage.translatedText.Login.ForgotPassword
                    color: Colors.darkGray
                    font.pixelSize: Sizes.b3FontSize
                    font.family: Sizes.fontBold.font.family
                    horizontalAlignment: Text.AlignLeft
                    verticalAlignment: Text.AlignVCenter

                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root.forgotPassword()
                    }
                }

                Item {
                    width: 1
                    height: 8
                }

                StandardButton {
                    id: loginButton
                    objectName: "loginButton"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: root.__passwordInputWidth
                    text: VxLanguage.translatedText.Login.Access
                    fontSize: Sizes.h3FontSize
                    bkgColor: root.__isLocked ? Colors.lightGray : Colors.darkGray

                    onClicked: root.__attemptLogin()
                }

                LockoutCountdownText {
                    objectName: "lockoutText"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: root.__passwordInputWidth
                    visible: root.__isLocked
                    countdownValue: root.__countdownValue
                }

                Column {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: root.__passwordInputWidth
                    spacing: 6
                    visible: root.__waitingForDatabase

                    Fusion.BusyIndicator {
                        objectName: "databaseWorkingIndicator"
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 32
                        height: 32
                        running: root.__waitingForDatabase
                    }

                    Text {
                        objectName: "databaseWorkingText"
                        width: parent.width
                        text: VxLanguage.translatedText.Login.PreparingDatabase
                        color: Colors.darkGray
                        font.pixelSize: Sizes.b1FontSize
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                    }
                }
            }
        }
    }

    Message {
        id: errorMsg
        objectName: "loginErrorMsg"
        msgType: Message.Type.Error
        primaryInfo: ""
        secondaryInfo: VxLanguage.translatedText.Login.PasswordIntroducedNotValid
        standardButtons: Message.Buttons.Ok

        onOkButtonClicked: {
            close()
            root.__lockout.acknowledged()
        }
    }
}
