import QtQuick

// A one-line field of the patient card that shows a shortened text at rest and is
// edited in place. Its owner opens and closes it with setEditing() and reacts to a
// commit (Return, Enter or the loss of focus): commitStarted() comes while the field
// still holds the typed text, commitFinished() once that text is in fullText and the
// field is closed. Each opening ends in one commit, however many ways editing ends.
TextInput {
    id: field

    property string fullText: ""
    property int sizeText: 0
    // Shadows the text input's own displayText: the text shown while the field rests.
    property string displayText: {
        if (fullText === "" || fullText === "-" || fullText === "--")
            return "--"
        if (activeFocus || enabled || fullText.length <= sizeText)
            return fullText
        return fullText.substring(0, sizeText) + "..."
    }

    signal commitStarted()
    signal commitFinished()

    // What the user may type. A longer value stored before this limit stays whole:
    // the limit follows such a text down as the user shortens it, never up.
    readonly property int __typedLimit: 100
    property bool __committing: false

    function setEditing(enableState: bool) {
        if (enableState && !enabled) {
            __allowLength(fullText.length)
            enabled = true
            focus = true
            forceActiveFocus()
        } else if (!enableState && enabled) {
            enabled = false
            focus = false
        }
    }

    function __allowLength(length) {
        maximumLength = Math.max(__typedLimit, length)
    }

    function __showDisplayText() {
        text = displayText
    }

    enabled: false
    focus: false
    clip: true
    text: displayText
    maximumLength: __typedLimit
    font.underline: false
    inputMethodHints: Qt.ImhNoPredictiveText

    onActiveFocusChanged: {
        if (activeFocus) {
            __allowLength(fullText.length)
            text = fullText
            cursorPosition = text.length
        } else {
            Qt.callLater(__showDisplayText)
        }
    }

    onTextEdited: __allowLength(text.length)

    // Closing the field takes its focus, which ends editing a second time; a host
    // that clears the focus while it handles the commit does the same.
    onEditingFinished: {
        if (__committing)
            return
        __committing = true
        commitStarted()
        fullText = text
        cursorPosition = 0
        setEditing(false)
        __committing = false
        commitFinished()
    }
}
