import QtQuick
import QtQuick.Controls
import QtTest
import "../../ui/global"
import "../../ui/components/Messages"

TestCase {
    name: "Message"
    when: windowShown
    width: 600
    height: 600

    Component {
        id: messageComponent
        Message {}
    }

    SignalSpy { id: okSpy; signalName: "okButtonClicked" }
    SignalSpy { id: cancelSpy; signalName: "cancelButtonClicked" }

    function openMessage(props) {
        const msg = createTemporaryObject(messageComponent, this, props)
        okSpy.target = msg
        cancelSpy.target = msg
        okSpy.clear()
        cancelSpy.clear()
        msg.open()
        tryCompare(msg, "opened", true)
        return msg
    }

    function button(msg, name) {
        return findChild(msg.contentItem, name)
    }

    function test_buttonSets_data() {
        return [
            { tag: "Ok", buttons: Message.Buttons.Ok, ok: true, cancel: false },
            { tag: "Cancel", buttons: Message.Buttons.Cancel, ok: false, cancel: true },
            { tag: "Ok | Cancel", buttons: Message.Buttons.Ok | Message.Buttons.Cancel, ok: true, cancel: true },
            { tag: "None", buttons: Message.Buttons.None, ok: false, cancel: false },
            { tag: "other bits are ignored", buttons: 4 | Message.Buttons.Ok, ok: true, cancel: false }
        ]
    }

    function test_buttonSets(data) {
        const msg = openMessage({ standardButtons: data.buttons })
        compare(button(msg, "okBtn").visible, data.ok)
        compare(button(msg, "cancelBtn").visible, data.cancel)
    }

    function test_theLowestButtonCarriesTheHighlight_data() {
        return [
            { tag: "standard, Ok", type: Message.Type.Standard, buttons: Message.Buttons.Ok,
              ok: Colors.vxOrange, icon: "" },
            { tag: "error, Ok and Cancel", type: Message.Type.Error,
              buttons: Message.Buttons.Ok | Message.Buttons.Cancel, ok: Colors.lightGray, cancel: Colors.vxError,
              icon: "qrc:/assets/images/ErrorRed.svg" },
            { tag: "warning, Ok", type: Message.Type.Warning, buttons: Message.Buttons.Ok, ok: Colors.vxWarning,
              icon: "qrc:/assets/images/WarningPink.svg" }
        ]
    }

    function test_theLowestButtonCarriesTheHighlight(data) {
        const msg = openMessage({ msgType: data.type, standardButtons: data.buttons, primaryInfo: "Title" })
        verify(Qt.colorEqual(msg.__okBtnColor, data.ok))
        if (data.cancel !== undefined)
            verify(Qt.colorEqual(msg.__cancelBtnColor, data.cancel))
        compare(msg.__iconSource, data.icon)
    }

    function test_buttonsOnlyReport() {
        const msg = openMessage({ standardButtons: Message.Buttons.Ok | Message.Buttons.Cancel })
        mouseClick(button(msg, "okBtn"))
        mouseClick(button(msg, "cancelBtn"))
        compare(okSpy.count, 1)
        compare(cancelSpy.count, 1)
        verify(msg.opened)
    }

    function test_escapeAndPressesOutsideLeaveItOpen() {
        const msg = openMessage({ standardButtons: Message.Buttons.Ok })
        keyClick(Qt.Key_Escape)
        mouseClick(this, 5, 5)
        verify(msg.opened)
        compare(okSpy.count + cancelSpy.count, 0)
        compare(msg.width, 300)
    }
}
