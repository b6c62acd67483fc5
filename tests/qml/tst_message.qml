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
            { tag: "None is both", buttons: Message.Buttons.None, ok: true, cancel: true },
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
        const msg = openMessage({ standardButtons: Message.Buttons.Ok | Message.Buttons.Cancel })
        keyClick(Qt.Key_Escape)
        mouseClick(this, 5, 5)
        verify(msg.opened)
        compare(okSpy.count + cancelSpy.count, 0)
        compare(msg.width, 300)
    }

    // The item that had the keyboard before the message opened.
    Item {
        id: behind
        property int keys: 0
        Keys.onPressed: (event) => ++keys
    }

    // The message takes the keyboard when it opens. Return and Enter press the focused
    // button, else the highlighted one: Cancel where Cancel shows, Ok where Ok alone
    // shows. Escape presses nothing. The message only reports: its owner closes it.
    function test_keysPressItsButtons_data() {
        const B = Message.Buttons
        return [
            { tag: "Ok, Return", buttons: B.Ok, keys: [Qt.Key_Return], ok: 1, cancel: 0 },
            { tag: "Ok, Enter", buttons: B.Ok, keys: [Qt.Key_Enter], ok: 1, cancel: 0 },
            { tag: "Ok, Escape", buttons: B.Ok, keys: [Qt.Key_Escape], ok: 0, cancel: 0 },
            { tag: "question, Return", buttons: B.Ok | B.Cancel, keys: [Qt.Key_Return], ok: 0, cancel: 1 },
            { tag: "question, Enter", buttons: B.Ok | B.Cancel, keys: [Qt.Key_Enter], ok: 0, cancel: 1 },
            { tag: "question, Escape", buttons: B.Ok | B.Cancel, keys: [Qt.Key_Escape], ok: 0, cancel: 0 },
            { tag: "question, Tab to Ok, Return", buttons: B.Ok | B.Cancel,
              keys: [Qt.Key_Tab, Qt.Key_Return], ok: 1, cancel: 0 },
            { tag: "question, Tab to Cancel, Return", buttons: B.Ok | B.Cancel,
              keys: [Qt.Key_Tab, Qt.Key_Tab, Qt.Key_Return], ok: 0, cancel: 1 },
            { tag: "Cancel, Return", buttons: B.Cancel, keys: [Qt.Key_Return], ok: 0, cancel: 1 },
            { tag: "no button", buttons: 0, keys: [Qt.Key_Return, Qt.Key_Escape], ok: 0, cancel: 0 }
        ]
    }

    function test_keysPressItsButtons(data) {
        behind.keys = 0
        behind.forceActiveFocus()
        const msg = openMessage({ standardButtons: data.buttons, primaryInfo: "Title" })
        verify(!behind.activeFocus)
        for (const key of data.keys)
            keyClick(key)
        compare([okSpy.count, cancelSpy.count], [data.ok, data.cancel])
        compare(behind.keys, 0)
        verify(msg.opened)
    }

    // A message opened again starts with no button focused, whatever had the focus when
    // it last closed: Return then presses the highlighted Cancel, never the Ok.
    function test_reopenedMessageFocusesNoButton() {
        const B = Message.Buttons
        const msg = openMessage({ standardButtons: B.Ok | B.Cancel, primaryInfo: "Erase?" })
        keyClick(Qt.Key_Tab)
        verify(button(msg, "okBtn").activeFocus)
        msg.close()
        tryCompare(msg, "visible", false)
        okSpy.clear()
        cancelSpy.clear()
        msg.open()
        tryCompare(msg, "opened", true)
        keyClick(Qt.Key_Return)
        compare([okSpy.count, cancelSpy.count], [0, 1])
    }
}
