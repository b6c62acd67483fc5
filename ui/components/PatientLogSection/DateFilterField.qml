import QtQuick
import "../../global/."

// A day field of the records filter row. It only reports what the user types
// (`edited`); the owner formats the text and writes it back.
Rectangle {
    id: root

    property alias text: input.text
    property alias cursorPosition: input.cursorPosition
    property bool invalid: false
    readonly property bool hasFocus: input.activeFocus

    signal edited(string text)

    height: 28
    radius: 4
    color: Colors.vxWhite
    border.width: 1
    border.color: invalid ? Colors.vxWarning : (input.activeFocus ? Colors.vxOrange : Colors.cloudGray)

    TextInput {
        id: input
        objectName: "dateInput"
        anchors.fill: parent
        leftPadding: 6
        rightPadding: 6
        verticalAlignment: TextInput.AlignVCenter
        color: Colors.darkGray
        font.pixelSize: Sizes.b3FontSize
        clip: true
        inputMethodHints: Qt.ImhDate | Qt.ImhDigitsOnly
        onTextEdited: root.edited(text)
    }

    Text {
        anchors.left: parent.left
        anchors.leftMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        text: "yyyy-mm-dd"
        color: Colors.lightGray
        font.pixelSize: Sizes.b3FontSize
        visible: input.text.length === 0 && !input.activeFocus
    }
}
