import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import "../../global/."
import "MessageKeys.js" as MessageKeys

// The pairing prompt for the security code the device shows on its screen, and
// its "wrong code" variant. The device alone judges the code; this only makes
// sure four digits were typed. The code travels as text so that leading zeros
// survive.
Popup {
    id: root

    enum Type {
        Request = 1,
        Error = 2
    }

    enum Buttons {
        Ok = 1,
        Cancel = 2
    }

    property int msgType: BtSecurityMessage.Type.Request

    // code: the four digits typed; "0" from the Ok button of the error variant.
    signal okButtonClicked(string code)
    signal cancelButtonClicked()

    readonly property int __windowWidth: 300
    readonly property int __cornerRadius: 25
    readonly property int __contentPadding: 20
    readonly property int __iconSize: 35
    readonly property int __headerHeight: 50
    property string __highlightColor: "transparent"
    property string __okBtnColor: "transparent"
    property string __cancelBtnColor: Colors.lightGray
    property string __subheaderText: ""
    property int __standardButtons: BtSecurityMessage.Buttons.Ok
    property bool __validCode: false

    readonly property bool __isRequest: msgType === BtSecurityMessage.Type.Request
    readonly property bool __isError: msgType === BtSecurityMessage.Type.Error

    function defineMsg() {
        if (__isRequest) {
            __standardButtons = BtSecurityMessage.Buttons.Cancel
            __subheaderText = VxLanguage.translatedText.Messages.BTMsg1
        } else if (__isError) {
            __standardButtons = BtSecurityMessage.Buttons.Ok
            __subheaderText = VxLanguage.translatedText.Messages.BTMsg2
        }
    }

    function setColors() {
        if (__isRequest)
            __highlightColor = Colors.vxOrange
        else if (__isError)
            __highlightColor = Colors.vxError
        __okBtnColor = __highlightColor
        __cancelBtnColor = Colors.lightGray
    }

    function __submitTypedCode() {
        if (!securityCode.acceptableInput)
            return
        __validCode = true
        okButtonClicked(securityCode.text)
        securityCode.clear()
    }

    onAboutToShow: {
        defineMsg()
        setColors()
        // The keyboard goes back to the content at every opening: a button focused when
        // the message last closed must not be the one Return presses next time.
        msgContainer.focus = true
    }

    width: __windowWidth
    anchors.centerIn: Overlay.overlay
    padding: __contentPadding
    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose

    background: Rectangle {
        color: Colors.vxWhite
        radius: root.__cornerRadius
    }

    contentItem: Column {
        id: msgContainer

        spacing: 0
        focus: true
        // Return in the code field submits the code; elsewhere it presses the focused
        // button, or Ok where Ok alone shows. Escape never refuses the pairing.
        Keys.onPressed: (event) => MessageKeys.handle(event, okBtn, cancelBtn, okBtn)

        Text {
            id: header
            width: parent.width
            height: root.__headerHeight
            text: VxLanguage.translatedText.Messages.BTMsgHeader
            wrapMode: Text.WordWrap
            color: root.__highlightColor
            font.pixelSize: Sizes.b2FontSize
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignTop
        }

        Image {
            id: msgIcon
            anchors.horizontalCenter: parent.horizontalCenter
            width: root.__iconSize
            height: root.__iconSize
            source: "qrc:/assets/images/ErrorRed.svg"
            fillMode: Image.PreserveAspectFit
            sourceSize.width: root.__iconSize
            sourceSize.height: root.__iconSize
            visible: root.__isError
        }

        Item {
            id: iconSpacer
            width: parent.width
            height: 10
            visible: root.__isError
        }

        Text {
            id: subheader
            width: parent.width
            text: root.__subheaderText
            wrapMode: Text.WordWrap
            color: Colors.darkGray
            font.pixelSize: Sizes.h3FontSize
            font.family: Sizes.fontBold.font.family
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }

        Item {
            id: infoSpacer
            width: parent.width
            height: 10
            visible: root.__isRequest
        }

        Item {
            id: codeContainer
            anchors.horizontalCenter: parent.horizontalCenter
            width: 220
            height: 3 * Sizes.h1FontSize
            visible: root.__isRequest

            TextField {
                id: securityCode
                objectName: "securityCode"
                anchors.fill: parent
                color: Colors.vxGray
                font.pixelSize: 2 * Sizes.h1FontSize
                font.family: Sizes.fontBold.font.family
                horizontalAlignment: TextInput.AlignHCenter
                verticalAlignment: TextInput.AlignVCenter
                placeholderText: "----"
                placeholderTextColor: Colors.cloudGray
                inputMethodHints: Qt.ImhDigitsOnly
                // Every code the device can show: exactly four digits, 0000 to 9999.
                validator: RegularExpressionValidator {
                    regularExpression: /[0-9]{4}/
                }

                background: Rectangle {
                    color: Colors.backgroundGray
                    radius: 20
                }

                onTextChanged: root.__validCode = acceptableInput
                onEditingFinished: root.__validCode = true
                Keys.onReturnPressed: root.__submitTypedCode()
                Keys.onEnterPressed: root.__submitTypedCode()
            }
        }

        Item {
            width: parent.width
            height: 15
        }

        StandardButton {
            id: okBtn
            objectName: "okBtn"
            width: parent.width
            text: root.__isRequest ? VxLanguage.translatedText.Messages.Submit
                                   : VxLanguage.translatedText.PatientLog.Ok
            bkgColor: root.__okBtnColor
            opacity: (root.__isRequest && !root.__validCode) ? 0.6 : 1
            onClicked: {
                if (root.__isRequest) {
                    root.__submitTypedCode()
                } else if (root.__isError) {
                    root.okButtonClicked("0")
                }
            }
        }

        Item {
            width: parent.width
            height: 5
        }

        StandardButton {
            id: cancelBtn
            objectName: "cancelBtn"
            width: parent.width
            text: VxLanguage.translatedText.PatientLog.Cancel
            bkgColor: root.__cancelBtnColor
            visible: (root.__standardButtons & BtSecurityMessage.Buttons.Cancel) !== 0
            onClicked: {
                root.cancelButtonClicked()
                securityCode.clear()
            }
        }

        Item {
            width: parent.width
            height: 20
        }
    }
}
