import QtQuick
import QtTest
import "../../ui/global"
import "../../ui/store"

TestCase {
    name: "ViewportStore"

    SignalSpy { id: typeSpy; target: ViewportStore; signalName: "screenTypeChanged" }

    function init() {
        ViewportStore.updateScreenType(Sizes.preferredDesktopWidth, Sizes.preferredDesktopHeight)
        ViewportStore.updateHeight(Sizes.preferredDesktopHeight)
        typeSpy.clear()
    }

    function test_screenClassByWidth_data() {
        return [
            { tag: "420", width: 420, type: Sizes.ScreenSize.Small },
            { tag: "576", width: 576, type: Sizes.ScreenSize.Small },
            { tag: "577", width: 577, type: Sizes.ScreenSize.Medium },
            { tag: "1050", width: 1050, type: Sizes.ScreenSize.Medium },
            { tag: "1051", width: 1051, type: Sizes.ScreenSize.Large },
            { tag: "1920", width: 1920, type: Sizes.ScreenSize.Large }
        ]
    }

    function test_screenClassByWidth(data) {
        ViewportStore.updateScreenType(data.width, 880)
        compare(ViewportStore.screenType, data.type)
        compare(ViewportStore.viewportWidth, data.width)
    }

    function test_classChangesAreAnnouncedOnlyWhenTheClassChanges() {
        ViewportStore.updateScreenType(1100, 500)
        ViewportStore.updateScreenType(1200, 600)
        compare(typeSpy.count, 0)
        compare(ViewportStore.viewportWidth, 1200)
        // updateScreenType never touches the height
        compare(ViewportStore.viewportHeight, Sizes.preferredDesktopHeight)
        ViewportStore.updateScreenType(1050, 600)
        compare(typeSpy.count, 1)
        compare(ViewportStore.screenType, Sizes.ScreenSize.Medium)
    }

    function test_heightChangesLeaveTheRowHeightOnDesktop() {
        ViewportStore.updateHeight(1200)
        compare(ViewportStore.viewportHeight, 1200)
        compare(ViewportStore.settingsOptHeight, 51)
    }
}
