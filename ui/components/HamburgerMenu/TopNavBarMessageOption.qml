import QtQuick
import QtQuick.Controls
import "../../global/."
import "../Messages/."
import "../Messages/MessageKeys.js" as MessageKeys

// A confirmation or an error shown as a page of the options menu: the content and
// colour rules of the modal Message without its frame. It only reports which
// button was clicked; its owner pops it or closes the menu. Shown, it takes the
// keyboard, and Return presses its buttons as in the modal Message.
Item {
    id: root

    focus: true
    Keys.onPressed: (event) => MessageKeys.handle(event, okBtn, cancelBtn, cancelBtn.visible ? cancelBtn : okBtn)
    StackView.onActivated: forceActiveFocus()

    property string primaryInfo: ""
    property string secondaryInfo: ""
    property int msgType: Message.Type.Standard
    property int standardButtons: Message.Buttons.Ok

    signal okButtonClicked()
    signal cancelButtonClicked()

    readonly property int __iconSize: 35
    readonly property int __headerHeight: 50
    property string __iconSource: ""
    property string __okBtnColor: "transparent"
    property string __cancelBtnColor: "transparent"

    // Picked once: a later change of type or buttons keeps these colours.
    Component.onCompleted: {
        let highlight = ""
        switch (msgType) {
        case Message.Type.Standard:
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
        }
        if (standardButtons & Message.Buttons.Cancel) {
            __okBtnColor = Colors.lightGray
            __cancelBtnColor = highlight
        } else {
            __okBtnColor = highlight
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Colors.vxWhite
    }

    Column {
        id: msgContainer
        width: parent.width
        spacing: 0

        Image {
            objectName: "msgIcon"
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
            objectName: "primaryText"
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
            objectName: "secondaryText"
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
