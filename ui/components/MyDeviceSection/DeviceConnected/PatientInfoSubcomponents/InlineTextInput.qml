import QtQuick
import "../../../../global/PatientFields.js" as PatientFields

// A one-line field of the patient card that shows a shortened text at rest and is
// edited in place. Its owner opens and closes it with setEditing() and reacts to a
// commit (Return, Enter or the loss of focus): commitStarted() comes while the field
// still holds the typed text, commitFinished() once that text is in fullText and the
// field is closed. Each opening ends in one commit, however many ways editing ends;
// Escape closes the field without one and shows the committed text again, as does a
// validator that refuses the text when the focus leaves.
// A blank value ("", "-" or "--") opens as the empty text.
TextInput {
    id: field

    property string fullText: ""
    property int sizeText: 0
    // What the user may type. A longer value stored before this limit stays whole:
    // the limit follows such a text down as the user shortens it, never up.
    property int typedLimit: 100
    // Shadows the text input's own displayText: the text shown while the field rests.
    property string displayText: {
        if (PatientFields.isBlank(fullText))
            return "--"
        if (activeFocus || enabled || fullText.length <= sizeText)
            return fullText
        return fullText.substring(0, sizeText) + "..."
    }

    signal commitStarted()
    signal commitFinished()

    property bool __committing: false
    // The limit while the field is open; at rest the shown text is not cut.
    property int __editLimit: typedLimit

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

    // Closes the field without a commit: it shows its committed text again.
    function cancelEditing() {
        if (!enabled)
            return
        __committing = true
        text = PatientFields.isBlank(fullText) ? "" : fullText
        setEditing(false)
        __committing = false
    }

    function __allowLength(length) {
        __editLimit = Math.max(typedLimit, length)
    }

    function __showDisplayText() {
        if (enabled && !activeFocus)
            setEditing(false)
        text = displayText
    }

    enabled: false
    focus: false
    clip: true
    text: displayText
    maximumLength: enabled ? __editLimit : 32767
    font.underline: false
    inputMethodHints: Qt.ImhNoPredictiveText

    onActiveFocusChanged: {
        if (activeFocus) {
            __allowLength(fullText.length)
            text = PatientFields.isBlank(fullText) ? "" : fullText
            cursorPosition = text.length
        } else {
            Qt.callLater(__showDisplayText)
        }
    }

    onTextEdited: __allowLength(text.length)

    Keys.onEscapePressed: (event) => {
        if (!enabled) {
            event.accepted = false
            return
        }
        cancelEditing()
    }

    // Closing the field takes its focus, which ends editing a second time; a host
    // that clears the focus while it handles the commit does the same. Return and
    // Enter end editing while the field still has the focus.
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
