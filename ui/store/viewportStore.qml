pragma Singleton
import QtQuick
import "../global/."

// The current screen class and the window's content size. The main window is
// the only writer; screens bind to the properties.
QtObject {
    objectName: "viewportStore"

    property int screenType: Sizes.ScreenSize.Small
    property int viewportWidth: Sizes.preferredDesktopWidth
    property int viewportHeight: Sizes.preferredDesktopHeight
    // A binding until the first updateHeight(), which takes over.
    property int settingsOptHeight: __optionHeight(screenType, viewportHeight)

    function __optionHeight(type, height) {
        if (Qt.platform.os === "android" && type === Sizes.ScreenSize.Large)
            return Math.trunc(40 + 0.1 * (height - 584))
        return 51
    }

    function updateScreenType(nWidth, nHeight) {
        viewportWidth = nWidth
        let type = Sizes.ScreenSize.Large
        if (nWidth <= Sizes.mediaBreakpointSmall)
            type = Sizes.ScreenSize.Small
        else if (nWidth <= Sizes.mediaBreakpointMedium)
            type = Sizes.ScreenSize.Medium
        if (type !== screenType)
            screenType = type
    }

    function updateHeight(nHeight) {
        viewportHeight = nHeight
        settingsOptHeight = __optionHeight(screenType, nHeight)
    }
}
