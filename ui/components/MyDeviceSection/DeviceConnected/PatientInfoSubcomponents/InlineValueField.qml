import QtQuick
import "../../../../global/."

// A small value field of the patient card's grids (dioptre, axis, visual acuity): it
// shows its stored value read-only, opens for typing when pressed or when its owner
// sets forceFocus, and closes at each commit: Return, Enter, Tab, or the loss of the
// focus. A commit of a complete entry reports the value in stored form once; an
// entry that is not complete, or one the owner asked to keep untouched, goes back to
// the stored value and reports nothing, as does Escape. Only an emptied field
// reports "".
Rectangle {
    id: root

    // The text the field shows for its stored value; it replaces the typed text
    // whenever it changes.
    required property string shownText
    property bool editable: true
    property bool forceFocus: false
    property alias pattern: inputValidator.regularExpression
    property alias maximumLength: valueInput.maximumLength
    property alias prefix: prefixText.text
    property alias suffix: suffixText.text
    property alias suffixFamily: suffixText.font.family
    // 0: the input takes its text's width (at least minimumInputWidth without prefix).
    property int fixedInputWidth: 0
    property int minimumInputWidth: 30
    // Tab checks the entry once the owner has opened the next field.
    property bool deferTabCheck: false
    // An entry opened and closed without typing reports nothing.
    property bool reportUntouched: true
    // The text put into the field before its entry is judged (a comma for a point).
    property var prepare: text => text
    // The text put into the field before a complete entry is reported (rounding).
    property var normalise: text => text
    // What a complete entry reports; undefined when it has no stored form.
    property var storedForm: text => text
    property string inputName: ""
    readonly property int __textInputFontSize: Sizes.b2FontSize
    readonly property alias input: valueInput

    property bool __open: false
    property bool __touched: false
    property var __lastReported: undefined

    signal editingFinished(string newValue)
    signal tabPushed()

    function enableTextInput(enableState: bool) {
        if (enableState && !__open) {
            __open = true
            __touched = false
            __lastReported = undefined
            valueInput.enabled = true
            valueInput.focus = true
            valueInput.forceActiveFocus()
        } else if (!enableState && __open) {
            __open = false
            valueInput.enabled = false
            valueInput.focus = false
            forceFocus = false
        }
    }

    // Return, Enter and Tab: the entry is reported or put back, and the field closes.
    function checkText() {
        if (!__open)
            return
        __commit()
    }

    function __revert() {
        valueInput.text = shownText
    }

    function __report() {
        const value = storedForm(valueInput.text)
        if (value === undefined) {
            __revert()
            return
        }
        if (value === __lastReported)
            return
        __lastReported = value
        editingFinished(value)
    }

    function __commit() {
        const prepared = prepare(valueInput.text)
        if (prepared !== valueInput.text)
            valueInput.text = prepared
        if (!valueInput.acceptableInput || (!reportUntouched && !__touched)) {
            __revert()
            enableTextInput(false)
            return
        }
        const normalised = normalise(valueInput.text)
        if (normalised !== valueInput.text)
            valueInput.text = normalised
        __report()
        enableTextInput(false)
        // The owner may have changed the text while it handled the report (an axis
        // refused for want of a cylinder is cleared): that text is reported too.
        if (valueInput.acceptableInput && valueInput.text !== normalised)
            __report()
    }

    onShownTextChanged: valueInput.text = shownText
    onForceFocusChanged: {
        if (forceFocus)
            enableTextInput(true)
    }

    implicitWidth: prefixText.width + valueInput.width + (suffixText.visible ? suffixText.width : 0)
    implicitHeight: childrenRect.height
    width: implicitWidth

    Text {
        id: prefixText
        anchors.top: parent.top
        anchors.left: parent.left
        color: Colors.slateGray
        font.pixelSize: root.__textInputFontSize
        font.underline: false
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    TextInput {
        id: valueInput
        objectName: root.inputName

        anchors.top: parent.top
        anchors.left: prefixText.right
        width: {
            if (root.fixedInputWidth > 0)
                return root.fixedInputWidth
            const least = root.prefix === "" ? root.minimumInputWidth : Math.ceil(dashWidth.advanceWidth)
            return Math.max(Math.ceil(textWidth.advanceWidth) + 2, least)
        }
        text: root.shownText
        enabled: false
        focus: false
        color: Colors.slateGray
        font.pixelSize: Sizes.b2FontSize
        font.underline: false
        horizontalAlignment: TextInput.AlignHCenter
        verticalAlignment: TextInput.AlignVCenter
        inputMethodHints: Qt.ImhFormattedNumbersOnly
        validator: RegularExpressionValidator {
            id: inputValidator
        }

        TextMetrics {
            id: textWidth
            font: valueInput.font
            text: valueInput.text
        }

        TextMetrics {
            id: dashWidth
            font.pixelSize: root.__textInputFontSize
            text: placeholder.text
        }

        onTextEdited: root.__touched = true

        Keys.onReturnPressed: (event) => {
            event.accepted = true
            root.checkText()
        }
        Keys.onEnterPressed: (event) => {
            event.accepted = true
            root.checkText()
        }
        // Escape closes the field with its stored value and reports nothing.
        Keys.onEscapePressed: (event) => {
            event.accepted = true
            root.__revert()
            root.enableTextInput(false)
        }
        Keys.onTabPressed: (event) => {
            event.accepted = true
            if (root.deferTabCheck) {
                Qt.callLater(root.checkText)
            } else {
                root.checkText()
            }
            root.tabPushed()
        }

        // Another field took the focus, or the window was left.
        onActiveFocusChanged: {
            if (!activeFocus && root.__open)
                root.checkText()
        }

        Text {
            id: placeholder
            objectName: "placeholder"
            anchors.fill: parent
            text: "-"
            color: Colors.lightGray
            font.pixelSize: root.__textInputFontSize
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            visible: valueInput.text === "" && !valueInput.activeFocus
        }
    }

    Text {
        id: suffixText
        anchors.top: parent.top
        anchors.left: valueInput.right
        visible: text !== "" && valueInput.text !== ""
        color: Colors.slateGray
        font.pixelSize: root.__textInputFontSize
        font.underline: false
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    MouseArea {
        objectName: "pressArea"
        anchors.fill: parent
        enabled: root.editable
        cursorShape: root.editable ? Qt.IBeamCursor : Qt.ArrowCursor
        onPressed: root.enableTextInput(true)
    }
}
