import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// A login card's controls: a label, a field and a button on a Material pane of
// elevation 4, as the program's login draws them.
Pane {
    x: 40
    y: 40
    width: 340
    height: 260
    Material.elevation: 4

    Column {
        spacing: 12

        Label {
            text: "Enter your PIN"
        }
        TextField {
            width: 260
            placeholderText: "PIN"
            echoMode: TextInput.Password
        }
        Button {
            text: "Log in"
        }
    }
}
