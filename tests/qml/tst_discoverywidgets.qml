import QtQuick
import QtQuick.Controls
import QtTest
import BrenvikSolo.Cpp.Extensions 1.0
import "../../ui/global"
import "../../ui/store"
import "../../ui/components/Loaders"
import "../../ui/components/MyDeviceSection/DeviceNotConnected"

// The smaller parts of the device discovery page: the Bluetooth state strip, the
// busy pop-up and the toolbar.
TestCase {
    id: testCase
    name: "DiscoveryWidgets"
    when: windowShown
    visible: true
    width: 800
    height: 800

    ListModel { id: languages }

    Component {
        id: stateComponent
        BluetoothState {
            width: 200
            bluetoothStatus: true
        }
    }

    Component {
        id: busyComponent
        LoadingIndicator {}
    }

    Component {
        id: toolbarComponent
        TopNavBarNotConnected {
            language: "EN"
            languageOptions: languages
            dataUsagePolicy: 1
        }
    }

    SignalSpy { id: cancelSpy; signalName: "cancelButtonClicked" }
    SignalSpy { id: languageSpy; signalName: "languageSelectedChanged" }

    function initTestCase() {
        VxLanguage.updateLanguage("EN")
    }

    function init() {
        ViewportStore.updateScreenType(testCase.width, testCase.height)
    }

    function test_stripShowsTheState() {
        const strip = createTemporaryObject(stateComponent, testCase)
        const onHeight = strip.implicitHeight
        compare(findChild(strip, "statusText").text, "Bluetooth ON")
        verify(Qt.colorEqual(findChild(strip, "badge").color, Colors.vxOrange))
        verify(!findChild(strip, "hintText").visible)

        strip.bluetoothStatus = false
        compare(findChild(strip, "statusText").text, "Bluetooth OFF")
        verify(Qt.colorEqual(findChild(strip, "badge").color, Colors.darkGray))
        verify(findChild(strip, "hintText").visible)
        compare(findChild(strip, "hintText").text, "Turn on bluetooth to connect to device")
        tryVerify(() => strip.implicitHeight > onHeight)

        strip.bluetoothStatus = true
        tryCompare(strip, "implicitHeight", onHeight)
    }

    function test_longTextsWrapInsideTheStrip() {
        const strip = createTemporaryObject(stateComponent, testCase, { bluetoothStatus: false })
        const hint = findChild(strip, "hintText")
        const oneLine = hint.height
        strip.width = 80
        verify(hint.height > oneLine)
        compare(hint.width, 80)
    }

    function openBusy(properties) {
        const busy = createTemporaryObject(busyComponent, testCase, properties || {})
        cancelSpy.target = busy
        cancelSpy.clear()
        busy.open()
        tryCompare(busy, "opened", true)
        return busy
    }

    function test_busyPopupOnlyReports() {
        const busy = openBusy({ info: "Connecting..." })
        keyClick(Qt.Key_Escape)
        mouseClick(testCase, 5, 5)
        verify(busy.visible)
        const cancel = findChild(busy.contentItem, "cancelBtn")
        mouseClick(cancel)
        mouseClick(cancel)
        compare(cancelSpy.count, 2)
        verify(busy.visible)
        verify(findChild(busy.contentItem, "busyIndicator").running)
    }

    function test_busyPopupGeometry() {
        const busy = openBusy({ height: 500, botMargin: 50 })
        const indicator = findChild(busy.contentItem, "busyIndicator")
        compare(indicator.y, 125)
        compare(indicator.width, 60)
        const cancel = findChild(busy.contentItem, "cancelBtn")
        compare(cancel.y + cancel.height, 500 - 50)
        compare(cancel.width, 260)
        const info = findChild(busy.contentItem, "infoText")
        compare(info.width, 0.8 * busy.width)
    }

    function test_busyPopupWrapsLongTexts() {
        const busy = openBusy({ info: "Connecting to the device over a link that takes its time to answer" })
        const info = findChild(busy.contentItem, "infoText")
        verify(info.lineCount > 1)
        const cancel = findChild(busy.contentItem, "cancelBtn")
        compare(cancel.y + cancel.height, busy.height - busy.botMargin)
    }

    function test_toolbarRelaysTheMenu() {
        const toolbar = createTemporaryObject(toolbarComponent, testCase)
        compare(findChild(toolbar, "notConnectedTitle").text, "Add device")
        const menu = findChild(toolbar, "hamburgerMenu")
        compare(menu.page, ENUMS.NOT_CONNECTED_PAGE)
        compare(menu.language, "EN")
        languageSpy.target = toolbar
        languageSpy.clear()
        menu.languageSelectedChanged("FR")
        compare(languageSpy.count, 1)
        compare(languageSpy.signalArguments[0][0], "FR")
        compare(toolbar.height, Sizes.topNavBarMinHeight)
    }
}
