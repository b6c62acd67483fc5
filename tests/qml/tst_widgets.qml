import QtQuick
import QtQuick.Controls
import QtTest
import "../../ui/global"
import "../../ui/components/UI"
import "../../ui/components/Messages"

TestCase {
    id: testCase
    name: "Widgets"
    when: windowShown
    visible: true
    width: 800
    height: 700

    Component {
        id: quickStartComponent
        QuickStartMessage {
            parent: testCase
            visible: false
        }
    }

    Component {
        id: batteryComponent
        BatteryLevelIndicator {
            batteryLevelPerc: 50
            isCharging: false
        }
    }

    Component {
        id: searchComponent
        SearchBarTopNavigation {}
    }

    Component {
        id: buttonComponent
        StandardButton {
            width: 200
            text: "Go"
        }
    }

    // The bold family the screens name is one the font database holds (a name that
    // matches none draws in some other face).
    function test_boldFamilyIsInTheFontDatabase() {
        verify(Qt.fontFamilies().includes(Sizes.fontBold.font.family), Sizes.fontBold.font.family)
    }

    function test_quickStartSlideSets_data() {
        return [
            { tag: "Windows 11", os: "Windows 11 Version 23H2", slides: 7 },
            { tag: "Windows 10", os: "Windows 10 Version 22H2", slides: 6 },
            { tag: "another system", os: "Debian GNU/Linux 12", slides: 6 }
        ]
    }

    function test_quickStartSlideSets(data) {
        const guide = createTemporaryObject(quickStartComponent, testCase, { osName: data.os })
        guide.open()
        tryCompare(guide, "opened", true)
        const list = findChild(guide.contentItem, "pairingInstructionsList")
        compare(list.count, data.slides)
        compare(findChild(guide.contentItem, "progressBar").to, data.slides - 1)
    }

    function test_quickStartClosesItselfAfterTheLastSlide() {
        const guide = createTemporaryObject(quickStartComponent, testCase, { osName: "Windows 10" })
        guide.open()
        tryCompare(guide, "opened", true)
        const list = findChild(guide.contentItem, "pairingInstructionsList")
        const next = findChild(guide.contentItem, "buttonNext")
        const back = findChild(guide.contentItem, "buttonPrevious")
        verify(!back.visible)
        for (let slide = 1; slide < 6; ++slide)
            mouseClick(next)
        compare(list.currentIndex, 5)
        verify(back.visible)
        verify(guide.opened)
        mouseClick(next)
        tryCompare(guide, "visible", false)
        compare(next.width, guide.width < 465 ? 60 : 120)
    }

    function test_batteryFill_data() {
        return [
            { tag: "14.9 %", level: 14.9, color: Colors.vxWarning },
            { tag: "15 %", level: 15, color: Colors.slateGray },
            { tag: "80 %", level: 80, color: Colors.slateGray }
        ]
    }

    function test_batteryFill(data) {
        const battery = createTemporaryObject(batteryComponent, testCase, { batteryLevelPerc: data.level, width: 35 })
        compare(battery.height, 14)
        compare(findChild(battery, "body").value, data.level / 100)
        verify(Qt.colorEqual(findChild(battery, "fill").color, data.color))
    }

    function test_batteryReturnsToTheLevelWhenChargingEnds() {
        const battery = createTemporaryObject(batteryComponent, testCase, { batteryLevelPerc: 80, isCharging: true })
        const body = findChild(battery, "body")
        wait(200)
        battery.isCharging = false
        compare(body.value, 0.8)
        battery.batteryLevelPerc = 79
        compare(body.value, 0.79)
    }

    function test_searchBarReportsEveryChange() {
        const bar = createTemporaryObject(searchComponent, testCase, { text: "" })
        spy.signalName = "searchTextChanged"
        spy.target = bar
        spy.clear()
        mouseClick(bar)
        keyClick("a")
        keyClick("b")
        compare(spy.count, 2)
        compare(spy.signalArguments[1][0], "ab")
        compare(bar.text, "")
        bar.text = "xy"
        compare(spy.signalArguments[2][0], "xy")
        keyClick(Qt.Key_Return)
        verify(Qt.colorEqual(bar.border.color, Colors.lightGray))
    }

    function test_disabledButtonStillClicks() {
        const button = createTemporaryObject(buttonComponent, testCase, { disabled: true })
        spy.signalName = "clicked"
        spy.target = button
        spy.clear()
        compare(button.opacity, 0.6)
        mouseClick(button)
        compare(spy.count, 1)
    }

    SignalSpy { id: spy }
}
