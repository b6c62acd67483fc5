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

    // Escape, also from the code field, cancels; the error variant's Return is its Ok.
    function test_keys() {
        const msg = show(BtSecurityMessage.Type.Request)
        typeCode(msg, "12")
        keyClick(Qt.Key_Escape)
        compare([okSpy.count, cancelSpy.count], [0, 1])
        const error = show(BtSecurityMessage.Type.Error)
        keyClick(Qt.Key_Return)
        compare(okSpy.count, 1)
        compare(okSpy.signalArguments[0][0], "0")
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
