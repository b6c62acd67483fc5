import QtQuick
import QtQuick.Controls
import "../../global/."

// A labelled one-line field of the service-request form. `mandatoryField`: 0 any
// text, 1 at least one character, 2 an e-mail address. The text follows
// `initialValue` (the page's stored value); every change is checked and reported
// with `edited`.
Rectangle {
    id: root

    property string fieldLabel: ""
    property string fieldPlaceholder: ""
    property bool readOnlyField: false
    property string initialValue: ""
    property int mandatoryField: 0
    readonly property alias fieldText: textField.text
    property bool validInput: mandatoryField === 0

    signal edited(string text)

    function isValid(text, level) {
        if (level <= 0)
            return true
        if (text.length < 1)
            return false
        if (level > 1)
            return /^[^\s@]+@[^\s@]+\.[^\s@]+$/.test(text)
        return true
    }

    height: 60
    color: Colors.background
    radius: 8

    // A kept value counts as typed: it is judged at once.
    Component.onCompleted: {
        if (textField.text !== "")
            validInput = isValid(textField.text, mandatoryField)
    }

    Column {
        anchors.fill: parent
        spacing: 16

        Text {
            width: parent.width
            text: root.fieldLabel + (root.mandatoryField > 0 ? " *" : "")
            color: Colors.slateGray
            font.pixelSize: Sizes.b2FontSize
            elide: Text.ElideRight
        }

        TextField {
            id: textField
            objectName: "formTextField"
            width: parent.width
            height: 30
            topPadding: 0
            bottomPadding: 0
            leftPadding: 8
            placeholderText: root.fieldPlaceholder
            font.pixelSize: Sizes.b2FontSize
            readOnly: root.readOnlyField
            text: root.initialValue
            background: Rectangle {
                color: Colors.fadeGray
                radius: 8
            }
            onTextChanged: {
                root.validInput = root.isValid(text, root.mandatoryField)
                if (text !== root.initialValue)
                    root.edited(text)
            }

            MouseArea {
                anchors.fill: parent
                visible: root.readOnlyField
                cursorShape: Qt.ForbiddenCursor
            }
        }
    }
}
