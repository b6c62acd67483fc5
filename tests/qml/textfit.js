.pragma library

// Texts that a user sees cut: every Text shown under `root` that is elided, that is
// wider than its own box, or whose drawn lines a clipping item around it cuts. A clip
// across the lines, by an item that scrolls that way (the rows of a list at its edge,
// a page at the window's bottom), is no cut, nor is a text scrolled wholly out of
// sight; a clip along the lines takes letters off, whatever the item, and is one: a
// title turned upright and crossing the bottom of a page loses its first letters.
// Each finding names the text, its parents' object names and what cut it.

function __isText(item) {
    return item.truncated !== undefined && item.elide !== undefined && item.contentWidth !== undefined
           && typeof item.text === "string" && item.lineCount !== undefined
}

function __opacity(item) {
    let opacity = 1
    for (let i = item; i; i = i.parent)
        opacity *= i.opacity
    return opacity
}

function __path(item) {
    const names = []
    for (let i = item; i; i = i.parent) {
        if (i.objectName)
            names.unshift(i.objectName)
    }
    return names.join("/")
}

// The drawn lines of a Text in its own coordinates.
function __drawnRect(text) {
    const width = text.contentWidth
    const height = text.contentHeight
    let x = text.leftPadding
    const free = text.width - text.leftPadding - text.rightPadding - width
    if (text.effectiveHorizontalAlignment === 4 /* AlignHCenter */)
        x += free / 2
    else if (text.effectiveHorizontalAlignment === 2 /* AlignRight */)
        x += free
    let y = text.topPadding
    const freeHeight = text.height - text.topPadding - text.bottomPadding - height
    if (text.verticalAlignment === 128 /* AlignVCenter */)
        y += freeHeight / 2
    else if (text.verticalAlignment === 64 /* AlignBottom */)
        y += freeHeight
    return { x: x, y: y, width: width, height: height }
}

// Whether `item` (a flickable, or a scroll view around one) scrolls its content that way.
function __scrolls(item, vertical) {
    const isFlickable = candidate => candidate && candidate.contentY !== undefined
                                     && candidate.flickableDirection !== undefined
    const flickable = isFlickable(item) ? item : (isFlickable(item.contentItem) ? item.contentItem : null)
    if (!flickable)
        return false
    return vertical ? flickable.contentHeight > flickable.height + 1 : flickable.contentWidth > flickable.width + 1
}

function __check(text, found) {
    const what = "\"" + text.text + "\" (" + __path(text) + ")"
    if (text.truncated) {
        found.push(what + " is elided")
        return
    }
    if (text.contentWidth > text.width - text.leftPadding - text.rightPadding + 1) {
        found.push(what + " is " + Math.ceil(text.contentWidth) + " px wide in a box of " + Math.floor(text.width))
        return
    }
    const drawn = __drawnRect(text)
    for (let clip = text; clip; clip = clip.parent) {
        if (!clip.clip || clip.width <= 0 || clip.height <= 0)
            continue
        const r = text.mapToItem(clip, drawn.x, drawn.y, drawn.width, drawn.height)
        const outside = r.x + r.width <= 0 || r.x >= clip.width || r.y + r.height <= 0 || r.y >= clip.height
        if (outside)
            return
        const origin = text.mapToItem(clip, 0, 0)
        const along = text.mapToItem(clip, 1, 0)
        const upright = Math.abs(along.y - origin.y) > Math.abs(along.x - origin.x)
        const cutX = (r.x < -1 || r.x + r.width > clip.width + 1) && (!upright || !__scrolls(clip, false))
        const cutY = (r.y < -1 || r.y + r.height > clip.height + 1) && (upright || !__scrolls(clip, true))
        if (cutX || cutY) {
            found.push(what + " is cut " + (cutX !== upright ? "along its lines" : "across its lines") + " by "
                       + (clip.objectName || String(clip)))
            return
        }
    }
}

function __walk(item, found) {
    if (!item || !item.visible || __opacity(item) <= 0.01)
        return
    if (__isText(item) && item.text !== "")
        __check(item, found)
    for (let i = 0; i < item.children.length; ++i)
        __walk(item.children[i], found)
}

function cutTexts(root) {
    const found = []
    __walk(root, found)
    return found
}
