import QtQuick
import "../../../../global/."

// One part of a date (day, month or year): a box that takes a number within the
// range of its validator, puts "0" before a single character, empties a value the
// validator refuses when editing ends, and reports to its owner.
Rectangle {
    id: root

    required property string placeHolder
    required property string dateHeader
    required property string dateText
    required property IntValidator dateValidator
    required property int dateMaximumLength
    property bool forceFocus: false

    signal inputFocusChanged(bool focus)
    signal editingFinished(string newDate)
    signal tabPushed()
    signal acceptableInput(bool status)

    readonly property int __textInputWidth: 60
    readonly property int __textInputHeight: 35
    readonly property int __textInputRadius: 5
    readonly property int __textInputSpacing: 35
    readonly property int __textSpacing: 5
    readonly property int __textInputFontSize: Sizes.b3FontSize
    readonly property int __headerFontSize: 10

    function clear() {
        dateTextInput.clear()
    }

    function enableTextInput(enableState: bool) {
        if (enableState && !dateTextInput.enabled) {
            dateTextInput.enabled = true
            dateTextInput.focus = true
            dateTextInput.forceActiveFocus()
        } else if (!enableState && dateTextInput.enabled) {
            dateTextInput.enabled = false
            dateTextInput.focus = false
            forceFocus = false
        }
    }

    function __padded(text) {
        return text.length === 1 ? "0" + text : text
    }

    // Return, Enter and Tab end editing; an unacceptable value is dropped first.
    function __endEditing() {
        if (!dateTextInput.acceptableInput)
            dateTextInput.text = ""
        enableTextInput(false)
    }

    width: __textInputWidth
    height: __textInputHeight + __textInputHeight / 2
    anchors.top: parent.top
    anchors.topMargin: __textInputSpacing

    onForceFocusChanged: {
        if (forceFocus)
            enableTextInput(true)
    }

    // The report comes first, so it speaks of the text left from before.
    onVisibleChanged: {
        acceptableInput(dateTextInput.acceptableInput)
        if (visible)
            dateTextInput.text = dateText
    }

    Rectangle {
        id: dateInputTextContainer
        objectName: "dateInputTextContainer"
        width: root.width
        height: root.__textInputHeight
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        radius: root.__textInputRadius
        border.width: 1
        border.color: dateTextInput.focus ? Colors.darkGray : Colors.lightGray

        TextInput {
            id: dateTextInput
            objectName: "dateTextInput"
            anchors.fill: parent
            enabled: false
            focus: false
            text: root.dateText
            color: Colors.slateGray
            font.pixelSize: Sizes.b3FontSize
            font.underline: false
            horizontalAlignment: TextInput.AlignHCenter
            verticalAlignment: TextInput.AlignVCenter
            inputMethodHints: Qt.ImhDigitsOnly
            validator: root.dateValidator
            maximumLength: root.dateMaximumLength

            onFocusChanged: {
                text = root.__padded(text)
                if (focus)
                    root.inputFocusChanged(true)
                if (!acceptableInput)
                    text = ""
                if (!focus)
                    root.enableTextInput(false)
            }

            // Only the loss of focus ends editing here: the keys below take
            // Return, Enter and Tab before the text input sees them.
            onEditingFinished: {
                root.editingFinished(root.__padded(text))
                root.enableTextInput(false)
            }

            Keys.onReturnPressed: root.__endEditing()
            Keys.onEnterPressed: root.__endEditing()
            Keys.onTabPressed: {
                root.__endEditing()
                root.tabPushed()
            }

            Text {
                objectName: "placeholder"
                anchors.fill: parent
                text: root.placeHolder
                font.pixelSize: root.__textInputFontSize
                color: Colors.lightGray
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                visible: dateTextInput.text === "" && !dateTextInput.activeFocus
            }
        }

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.IBeamCursor
            onPressed: root.enableTextInput(true)
        }
    }

    Text {
        id: dateHeaderText
        height: root.__textInputHeight / 2
        anchors.top: parent.bottom
        anchors.topMargin: root.__textSpacing
        anchors.horizontalCenter: parent.horizontalCenter
        text: root.dateHeader
        color: Colors.darkGray
        font.pixelSize: root.__headerFontSize
        font.underline: false
        horizontalAlignment: Text.AlignHCenter
    }
}
