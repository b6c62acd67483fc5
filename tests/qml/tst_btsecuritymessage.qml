import QtQuick
import QtQuick.Controls
import QtTest
import "../../ui/global"
import "../../ui/components/Messages"

TestCase {
    name: "BtSecurityMessage"
    when: windowShown
    width: 600
    height: 600

    Component {
        id: securityComponent
        BtSecurityMessage {}
    }

    SignalSpy { id: okSpy; signalName: "okButtonClicked" }
    SignalSpy { id: cancelSpy; signalName: "cancelButtonClicked" }

    function initTestCase() {
        VxLanguage.updateLanguage("EN")
    }

    function show(type) {
        const msg = createTemporaryObject(securityComponent, this, { msgType: type })
        okSpy.target = msg
        cancelSpy.target = msg
        okSpy.clear()
        cancelSpy.clear()
        msg.open()
        tryCompare(msg, "opened", true)
        return msg
    }

    function item(msg, name) {
        return findChild(msg.contentItem, name)
    }

    function typeCode(msg, code) {
        const field = item(msg, "securityCode")
        mouseClick(field)
        for (const ch of code)
            keyClick(ch)
        return field
    }

    // Every code the device can show is four digits, leading zeros included.
    function test_codes_data() {
        return [
            { tag: "0000", code: "0000", valid: true },
            { tag: "0123", code: "0123", valid: true },
            { tag: "1000", code: "1000", valid: true },
            { tag: "9999", code: "9999", valid: true },
            { tag: "999", code: "999", valid: false },
            { tag: "12", code: "12", valid: false },
            { tag: "empty", code: "", valid: false }
        ]
    }

    function test_codes(data) {
        const msg = show(BtSecurityMessage.Type.Request)
        const field = typeCode(msg, data.code)
        const submit = item(msg, "okBtn")
        compare(submit.opacity, data.valid ? 1 : 0.6)
        mouseClick(submit)
        compare(okSpy.count, data.valid ? 1 : 0)
        if (data.valid) {
            compare(okSpy.signalArguments[0][0], data.code)
            compare(field.text, "")
        } else {
            compare(field.text, data.code)
        }
    }

    function test_letterAndFifthDigitAreRefused() {
        const msg = show(BtSecurityMessage.Type.Request)
        const field = typeCode(msg, "12a345")
        compare(field.text, "1234")
    }

    function test_returnAndEnterSubmitAValidCode_data() {
        return [{ tag: "Return", key: Qt.Key_Return }, { tag: "Enter", key: Qt.Key_Enter }]
    }

    function test_returnAndEnterSubmitAValidCode(data) {
        const msg = show(BtSecurityMessage.Type.Request)
        const field = typeCode(msg, "0042")
        keyClick(data.key)
        compare(okSpy.count, 1)
        compare(okSpy.signalArguments[0][0], "0042")
        compare(field.text, "")
        typeCode(msg, "42")
        keyClick(data.key)
        compare(okSpy.count, 1)
    }

    // Escape never refuses the pairing, from the code field or not; outside the field
    // Return presses no Cancel; the error variant's Return is its only button, Ok.
    function test_keys_data() {
        return [
            { tag: "Escape in the field", typed: "12", keys: [Qt.Key_Escape], ok: 0, cancel: 0 },
            { tag: "Escape with a valid code", typed: "4711", keys: [Qt.Key_Escape], ok: 0, cancel: 0 },
            { tag: "Escape, as opened", keys: [Qt.Key_Escape], ok: 0, cancel: 0 },
            { tag: "Return, as opened", keys: [Qt.Key_Return], ok: 0, cancel: 0 },
            { tag: "error, Escape", error: true, keys: [Qt.Key_Escape], ok: 0, cancel: 0 },
            { tag: "error, Return", error: true, keys: [Qt.Key_Return], ok: 1, cancel: 0 }
        ]
    }

    function test_keys(data) {
        const msg = show(data.error ? BtSecurityMessage.Type.Error : BtSecurityMessage.Type.Request)
        if (data.typed)
            typeCode(msg, data.typed)
        for (const key of data.keys)
            keyClick(key)
        compare([okSpy.count, cancelSpy.count], [data.ok, data.cancel])
        if (data.ok)
            compare(okSpy.signalArguments[0][0], "0")
        if (data.typed)
            compare(item(msg, "securityCode").text, data.typed)
        verify(msg.opened)
    }

    function test_cancelClearsTheField() {
        const msg = show(BtSecurityMessage.Type.Request)
        const field = typeCode(msg, "12")
        mouseClick(item(msg, "cancelBtn"))
        compare(cancelSpy.count, 1)
        compare(okSpy.count, 0)
        compare(field.text, "")
    }

    function test_requestAndErrorVariants() {
        const request = show(BtSecurityMessage.Type.Request)
        compare(item(request, "okBtn").text, "Submit")
        verify(item(request, "cancelBtn").visible)
        verify(item(request, "securityCode").visible)
        verify(Qt.colorEqual(request.__highlightColor, Colors.vxOrange))

        const error = show(BtSecurityMessage.Type.Error)
        compare(item(error, "okBtn").text, "Ok")
        compare(item(error, "okBtn").opacity, 1)
        verify(!item(error, "cancelBtn").visible)
        verify(!item(error, "securityCode").visible)
        compare(error.__subheaderText, "WRONG CODE")
        verify(Qt.colorEqual(error.__highlightColor, Colors.vxError))
        mouseClick(item(error, "okBtn"))
        compare(okSpy.count, 1)
        compare(okSpy.signalArguments[0][0], "0")
    }
}
