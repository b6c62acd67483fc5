.pragma library

// The keys of a message. Return and Enter press the shown button that has the
// keyboard focus; with none focused, the highlighted one, unless that is the Ok of a
// message that shows Cancel too: Ok there is pressed only where the user put the
// focus, so that no key confirms a deletion by itself. Escape presses nothing. The
// message takes these keys, so nothing behind it reacts to them.
function handle(event, okButton, cancelButton, highlighted) {
    if (event.key === Qt.Key_Escape) {
        event.accepted = true
        return
    }
    if (event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter)
        return
    event.accepted = true
    const shown = button => !!button && button.visible
    let target = [okButton, cancelButton].find(button => shown(button) && button.activeFocus)
    if (!target && shown(highlighted) && !(highlighted === okButton && shown(cancelButton)))
        target = highlighted
    if (target)
        target.clicked()
}
