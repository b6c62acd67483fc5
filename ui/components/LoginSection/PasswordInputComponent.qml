import QtQuick
import "../../global/."

// The masked PIN entry: every change of the text and every Enter or Return goes
// to the host, which decides what they mean. Holding the eye shows the text.
FocusScope {
    id: root

    signal passwordEntered(string password)
    signal enterPressed()

    readonly property int __eyeIconSize: Sizes.devIconHeight * 0.8

    width: parent ? parent.width : 0
    height: parent ? parent.height : 0

    Component.onCompleted: passwordField.forceActiveFocus()

    Rectangle {
        anchors.fill: parent
        color: Colors.vxWhite
        radius: 10
        border.width: 1.5
        border.color: Colors.darkGray
    }

    TextInput {
        id: passwordField
        objectName: "passwordField"
        width: root.width - root.__eyeIconSize
        height: root.height
        focus: true
        clip: true
        cursorVisible: true
        horizontalAlignment: TextInput.AlignHCenter
        verticalAlignment: TextInput.AlignVCenter
        font.pointSize: Sizes.h1FontSize
        color: Colors.darkGray
        selectionColor: Colors.lightGray
        selectedTextColor: Colors.vxWhite
        echoMode: eyeArea.pressed ? TextInput.Normal : TextInput.Password

        onTextChanged: root.passwordEntered(text)
        Keys.onReturnPressed: root.enterPressed()
        Keys.onEnterPressed: root.enterPressed()
    }

    Image {
        id: eyeIcon
        objectName: "eyeIcon"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: root.__eyeIconSize
        height: root.__eyeIconSize
        sourceSize.width: root.__eyeIconSize
        sourceSize.height: root.__eyeIconSize
        fillMode: Image.PreserveAspectFit
        source: eyeArea.pressed ? "qrc:/assets/images/EyePasswordOpen.svg"
                                : "qrc:/assets/images/EyePasswordClose.svg"

        MouseArea {
            id: eyeArea
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
        }
    }
}
