.pragma library

// Component.Ready: a library sees no QML types.
const kComponentReady = 1

// The shelf of 3-D views of a window (WavefrontGraphShelf), made the first time one
// of its cards asks. It is made from here rather than by a card so that it, and the
// views it makes, do not end with that card.
function of(window) {
    if (!window)
        return null
    const content = window.contentItem
    for (let i = 0; i < content.children.length; ++i) {
        if (content.children[i].objectName === "wavefrontGraphShelf")
            return content.children[i]
    }
    const component = Qt.createComponent("WavefrontGraphShelf.qml")
    if (component.status !== kComponentReady) {
        console.warn("the 3-D view's shelf could not be made:", component.errorString())
        return null
    }
    return component.createObject(content)
}
