.pragma library

// Which receiver shows a failure of the screening store: the newest open screening
// editor, or the main window's receiver while no editor is open. One list per engine.
var editors = []

function register(editor) {
    editors.push(editor)
}

function unregister(editor) {
    const position = editors.indexOf(editor)
    if (position >= 0)
        editors.splice(position, 1)
}

function presenter() {
    return editors.length > 0 ? editors[editors.length - 1] : null
}
