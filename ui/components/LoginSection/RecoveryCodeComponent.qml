import QtQuick
import "../../global/."

// The framed recovery code: shown read-only (selectable) or typed. In input mode
// every change of the text goes to the host unchanged; the box checks nothing.
Rectangle {
    id: root

    property bool readOnlyMode: false
    property string text: ""
    property int fontSize: Sizes.h2FontSize

    signal passwordEntered(string password)

    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    radius: 10
    color: Colors.vxWhite
    border.width: 1.5
    border.color: Colors.darkGray

    Component.onCompleted: {
        if (!readOnlyMode)
            codeInput.forceActiveFocus()
    }

    TextEdit {
        objectName: "recoveryCodeText"
        anchors.fill: parent
        anchors.margins: 10
        visible: root.readOnlyMode
        readOnly: true
        selectByMouse: true
        text: root.text
        wrapMode: TextEdit.WrapAnywhere
        horizontalAlignment: TextEdit.AlignHCenter
        verticalAlignment: TextEdit.AlignVCenter
        color: Colors.darkGray
        font.pointSize: root.fontSize
    }

    TextInput {
        id: codeInput
        objectName: "recoveryCodeInput"
        anchors.fill: parent
        anchors.margins: 10
        visible: !root.readOnlyMode
        clip: true
        horizontalAlignment: TextInput.AlignHCenter
        verticalAlignment: TextInput.AlignVCenter
        font.pointSize: Sizes.h1FontSize
        color: Colors.darkGray
        selectionColor: Colors.lightGray
        selectedTextColor: Colors.vxWhite

        onTextChanged: root.passwordEntered(text)
    }
}
