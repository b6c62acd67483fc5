.pragma library

// The keys of a message: Return and Enter press the button that has the keyboard
// focus, else the confirming one (Ok), else the only one shown; Escape presses
// Cancel, else the only button shown. The button's own click handler then answers,
// so the owner closes the message as after a click. A message without such a button
// still takes these keys, so nothing behind it reacts to them.
function handle(event, okButton, cancelButton) {
    const shown = [okButton, cancelButton].filter(button => button && button.visible)
    let target = null
    if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
        target = shown.find(button => button.activeFocus) || shown[0] || null
    else if (event.key === Qt.Key_Escape)
        target = cancelButton && cancelButton.visible ? cancelButton : (shown.length === 1 ? shown[0] : null)
    else
        return
    event.accepted = true
    if (target)
        target.clicked()
}
