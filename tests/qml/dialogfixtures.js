.pragma library

// Qt's own file dialog as a user drives it in the screen tests.

// The shown button reading `text` below `item`.
function buttonNamed(item, text) {
    for (let i = 0; i < item.children.length; ++i) {
        const child = item.children[i]
        if (child.checkable !== undefined && child.text === text && child.visible)
            return child
        const found = buttonNamed(child, text)
        if (found)
            return found
    }
    return null
}

// The button reading `text` of the open dialog whose name field is `nameField`, the
// dialog lying in `overlay`.
function dialogButton(nameField, overlay, text) {
    let dialogRoot = nameField
    while (dialogRoot.parent && dialogRoot.parent !== overlay)
        dialogRoot = dialogRoot.parent
    return buttonNamed(dialogRoot, text)
}
