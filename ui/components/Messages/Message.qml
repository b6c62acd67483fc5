import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import "../../global/."
import "MessageKeys.js" as MessageKeys

// The generic modal message. Its owner sets the texts, type and buttons, opens
// it, handles the two signals and closes it; nothing else closes it. Return presses
// its buttons as MessageKeys says; Escape presses none.
MessageFrame {
    id: root

    // None is both bits, not no bit: it shows both buttons, as Ok | Cancel does.
    enum Buttons {
        Ok = 1,
        Cancel = 2,
        None = 3
    }

    enum Type {
        Standard = 1,
        Error = 2,
        Warning = 4,
        BluetoothSecurity = 5
    }

    property string primaryInfo: ""
    property string secondaryInfo: ""
    property int msgType: Message.Type.Standard
    property int standardButtons: Message.Buttons.Ok

    signal okButtonClicked()
    signal cancelButtonClicked()

    property string __iconSource: ""
    property string __okBtnColor: "transparent"
    property string __cancelBtnColor: "transparent"

    onAboutToShow: {
        let highlight = ""
        switch (msgType) {
        case Message.Type.Standard:
            __iconSource = ""
            highlight = Colors.vxOrange
            break
        case Message.Type.Warning:
            __iconSource = "qrc:/assets/images/WarningPink.svg"
            highlight = Colors.vxWarning
            break
        case Message.Type.Error:
            __iconSource = "qrc:/assets/images/ErrorRed.svg"
            highlight = Colors.vxError
            break
        default:
            // A type without an owner: an empty icon slot and the accent colour.
            __iconSource = ""
            highlight = Colors.vxOrange
        }
        if (standardButtons & Message.Buttons.Cancel) {
            __okBtnColor = Colors.lightGray
            __cancelBtnColor = highlight
        } else {
            __okBtnColor = highlight
        }
    }

    contentItem: Column {
        id: msgContainer

        spacing: 0
        focus: true
        Keys.onPressed: (event) => MessageKeys.handle(event, okBtn, cancelBtn,
                                                  cancelBtn.visible ? cancelBtn : okBtn)

        Image {
            id: msgIcon
            anchors.horizontalCenter: parent.horizontalCenter
            width: root.__iconSize
            height: root.__iconSize
            source: root.__iconSource
            fillMode: Image.PreserveAspectFit
            sourceSize.width: root.__iconSize
            sourceSize.height: root.__iconSize
            visible: root.msgType !== Message.Type.Standard
        }

        Item {
            width: parent.width
            height: 10
        }

        Text {
            id: primaryText
            width: parent.width
            height: root.__headerHeight
            text: root.primaryInfo
            color: Colors.slateGray
            font.pixelSize: Sizes.h2FontSize
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.WordWrap
            visible: root.primaryInfo !== ""
        }

        Text {
            id: secondaryText
            width: parent.width
            text: root.secondaryInfo
            color: Colors.slateGray
            font.pixelSize: Sizes.h2FontSize
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            visible: root.secondaryInfo !== ""
        }

        Item {
            width: parent.width
            height: 25
        }

        StandardButton {
            id: okBtn
            objectName: "okBtn"
            width: parent.width
            text: VxLanguage.translatedText.PatientLog.Ok
            bkgColor: root.__okBtnColor
            visible: (root.standardButtons & Message.Buttons.Ok) !== 0
            onClicked: root.okButtonClicked()
        }

        Item {
            width: parent.width
            height: 10
        }

        StandardButton {
            id: cancelBtn
            objectName: "cancelBtn"
            width: parent.width
            text: VxLanguage.translatedText.PatientLog.Cancel
            bkgColor: root.__cancelBtnColor
            visible: (root.standardButtons & Message.Buttons.Cancel) !== 0
            onClicked: root.cancelButtonClicked()
        }

        Item {
            width: parent.width
            height: 20
        }
    }
}
