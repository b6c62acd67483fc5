import QtQuick
import QtTest
import "../../ui/global"
import "../../ui/components/MyDeviceSection/DeviceConnected/PatientInfoSubcomponents"

// The small value fields of the prescription grids on their own: what each reports
// for a commit by Return, Enter, Tab or the loss of focus, what typing it refuses, and
// how it opens and closes.
TestCase {
    id: testCase
    name: "PrescriptionFields"
    when: windowShown
    visible: true
    width: 400
    height: 300

    Component {
        id: diopterComponent
        DiopterTextInput {
            diopterValue: ""
        }
    }

    Component {
        id: axisComponent
        AxisTextInput {
            axisValue: ""
        }
    }

    Component {
        id: acuityComponent
        VisualAcuityTextInput {
            vaLogMAR: ""
            vaNotation: 0
        }
    }

    SignalSpy { id: finishedSpy; signalName: "editingFinished" }
    SignalSpy { id: tabSpy; signalName: "tabPushed" }

    function initTestCase() {
        VxLanguage.updateLanguage("EN")
    }

    function init() {
        failOnWarning(/./)
    }

    function create(component, props, y) {
        const field = createTemporaryObject(component, testCase, Object.assign({ x: 20, y: y || 20 }, props || {}))
        finishedSpy.target = field
        finishedSpy.clear()
        tabSpy.target = field
        tabSpy.clear()
        return field
    }

    function sent() {
        return finishedSpy.signalArguments.map(args => args[0])
    }

    // Opens the field by a press and replaces its text by typing, key by key; null
    // leaves the text as it is.
    function typeInto(field, text) {
        mouseClick(field)
        verify(field.input.activeFocus)
        if (text !== null) {
            field.input.selectAll()
            keyClick(Qt.Key_Delete)
            for (const ch of text)
                keyClick(ch)
        }
        return field.input
    }

    // Dioptre

    function test_diopterCommits_data() {
        return [
            { tag: "1.13 return", typed: "1.13", key: Qt.Key_Return, sent: ["1.25"], shown: "1.25" },
            { tag: "1.62 enter", typed: "1.62", key: Qt.Key_Enter, sent: ["1.50"], shown: "1.50" },
            { tag: "-0.12", typed: "-0.12", key: Qt.Key_Return, sent: ["0.00"], shown: "0.00" },
            { tag: "-0.13", typed: "-0.13", key: Qt.Key_Return, sent: ["-0.25"], shown: "-0.25" },
            { tag: "05.5", typed: "05.5", key: Qt.Key_Return, sent: ["5.50"], shown: "5.50" },
            { tag: "99.9 held at 99.75", typed: "99.9", key: Qt.Key_Return, sent: ["99.75"], shown: "99.75" },
            { tag: "-99.99 held at -99.75", typed: "-99.99", key: Qt.Key_Return, sent: ["-99.75"], shown: "-99.75" },
            { tag: "emptied", stored: "2.00", typed: "", key: Qt.Key_Return, sent: [""], shown: "" },
            { tag: "a dash keeps the stored value", stored: "2.00", typed: "-", key: Qt.Key_Return, sent: [],
              shown: "2.00" },
            { tag: "12. keeps the stored value", stored: "2.00", typed: "12.", key: Qt.Key_Enter, sent: [],
              shown: "2.00" },
            { tag: "untouched +1.25 kept", stored: "+1.25", typed: null, key: Qt.Key_Return, sent: [],
              shown: "+1.25" },
            { tag: "a stored comma", stored: "1,3", typed: null, key: Qt.Key_Return, sent: ["1.25"], shown: "1.25" },
            { tag: "typing refuses +, a third digit, a comma", typed: "+1,234", key: Qt.Key_Return,
              sent: ["12.00"], shown: "12.00" },
            { tag: "a third decimal refused", typed: "1.234", key: Qt.Key_Return, sent: ["1.25"], shown: "1.25" }
        ]
    }

    function test_diopterCommits(data) {
        const field = create(diopterComponent, { diopterValue: data.stored || "" })
        const input = typeInto(field, data.typed)
        keyClick(data.key)
        compare(sent(), data.sent)
        compare(input.text, data.shown)
        verify(!input.enabled)
        verify(!input.activeFocus)
    }

    // Tab asks the owner for the next field first; the entry is settled either way.
    function test_diopterTab_data() {
        return [
            { tag: "complete, next opened", typed: "1.13", next: true, sent: ["1.25"] },
            { tag: "incomplete, next opened", typed: "-", next: true, sent: [] },
            { tag: "complete, no next field", typed: "1.13", next: false, sent: ["1.25"] },
            { tag: "incomplete, no next field", typed: "12.", next: false, sent: [] }
        ]
    }

    function test_diopterTab(data) {
        const field = create(diopterComponent, { diopterValue: "3.00" })
        const next = create(diopterComponent, { diopterValue: "" }, 60)
        finishedSpy.target = field
        tabSpy.target = field
        const order = []
        field.editingFinished.connect(value => order.push(value))
        field.tabPushed.connect(() => {
            order.push("tab")
            if (data.next)
                next.forceFocus = true
        })
        typeInto(field, data.typed)
        keyClick(Qt.Key_Tab)
        tryVerify(() => !field.input.enabled)
        wait(0)
        compare(sent(), data.sent)
        compare(order[0], "tab")
        compare(field.input.text, data.sent.length ? data.sent[0] : "3.00")
        compare(next.input.activeFocus, data.next)
        verify(!field.forceFocus)
    }

    function test_diopterLosingTheFocus_data() {
        return [
            { tag: "complete", typed: "1.13", sent: ["1.25"], shown: "1.25" },
            { tag: "incomplete", typed: "-3.", sent: [], shown: "3.00" }
        ]
    }

    function test_diopterLosingTheFocus(data) {
        const field = create(diopterComponent, { diopterValue: "3.00" })
        const other = create(diopterComponent, { diopterValue: "" }, 60)
        finishedSpy.target = field
        typeInto(field, data.typed)
        mouseClick(other)
        verify(other.input.activeFocus)
        compare(sent(), data.sent)
        compare(field.input.text, data.shown)
        verify(!field.input.enabled)
    }

    // Escape drops the typed value, whatever the field: nothing is reported and the
    // stored value shows again.
    function test_escapeDropsTheEntry_data() {
        return [
            { tag: "dioptre", component: diopterComponent, props: { diopterValue: "3.00" }, typed: "1.25",
              shown: "3.00" },
            { tag: "acuity", component: acuityComponent, props: { vaLogMAR: "0.1" }, typed: "0.3" }
        ]
    }

    function test_escapeDropsTheEntry(data) {
        const field = create(data.component, data.props)
        const before = field.input.text
        const input = typeInto(field, data.typed)
        keyClick(Qt.Key_Escape)
        verify(!input.enabled)
        testCase.forceActiveFocus()
        compare(sent(), [])
        compare(input.text, data.shown || before)
    }

    function test_diopterLook() {
        const field = create(diopterComponent, { diopterValue: "-" })
        const placeholder = findChild(field, "placeholder")
        compare(field.input.text, "")
        verify(placeholder.visible)
        compare(field.width, 40)
        field.diopterValue = "1.25"
        compare(field.input.text, "1.25")
        verify(!placeholder.visible)
        verify(field.width > 40)
        field.prism = true
        compare(field.suffix, " Δ")
        // Not editable: a press does nothing, forceFocus still opens the field.
        field.editable = false
        mouseClick(field)
        verify(!field.input.enabled)
        compare(findChild(field, "pressArea").cursorShape, Qt.ArrowCursor)
        field.forceFocus = true
        verify(field.input.activeFocus)
        keyClick(Qt.Key_Return)
        verify(!field.forceFocus)
        compare(sent(), ["1.25"])
    }

    // Axis

    function test_axisTyping_data() {
        return [
            { tag: "0", typed: "0", kept: "0" },
            { tag: "18", typed: "18", kept: "18" },
            { tag: "180", typed: "180", kept: "180" },
            { tag: "181", typed: "181", kept: "18" },
            { tag: "05", typed: "05", kept: "0" },
            { tag: "1.5", typed: "1.5", kept: "15" },
            { tag: "-5", typed: "-5", kept: "5" }
        ]
    }

    function test_axisTyping(data) {
        const field = create(axisComponent)
        const input = typeInto(field, data.typed)
        compare(input.text, data.kept)
        keyClick(Qt.Key_Return)
        compare(sent(), [data.kept])
    }

    function test_axisClearedByItsOwner() {
        const field = create(axisComponent, { axisValue: "45" })
        const order = []
        field.editingFinished.connect(value => {
            order.push(value)
            field.clear()
        })
        field.tabPushed.connect(() => order.push("tab"))
        typeInto(field, "90")
        keyClick(Qt.Key_Tab)
        compare(order, ["90", "", "tab"])
        compare(field.input.text, "")
        verify(!field.input.enabled)
    }

    function test_axisUnacceptableStoredValueIsKept() {
        const field = create(axisComponent, { axisValue: "181" })
        compare(field.input.text, "181")
        typeInto(field, null)
        keyClick(Qt.Key_Return)
        compare(sent(), [])
        compare(field.input.text, "181")
        compare(field.suffix, "º")
    }

    // Visual acuity

    function test_acuityTyping_data() {
        return [
            { tag: "decimal 0.5", notation: 0, typed: "0.5", kept: "0.5", sent: ["0.3010"] },
            { tag: "decimal 0.00 refused", notation: 0, typed: "0.00", kept: "0.0", sent: [] },
            { tag: "decimal 2.01 refused", notation: 0, typed: "2.01", kept: "2.0", sent: ["-0.3010"] },
            { tag: "decimal 0. is not complete", notation: 0, typed: "0.", kept: "0.", sent: [] },
            { tag: "decimal 0 is not complete", notation: 0, typed: "0", kept: "0", sent: [] },
            { tag: "LogMAR -0.31 refused", notation: 1, typed: "-0.31", kept: "-0.3", sent: ["-0.3000"] },
            { tag: "LogMAR -0.30", notation: 1, typed: "-0.30", kept: "-0.30", sent: ["-0.3000"] },
            { tag: "LogMAR -", notation: 1, typed: "-", kept: "-", sent: [] },
            { tag: "feet 2000", notation: 2, typed: "2000", kept: "2000", sent: ["2.0000"] },
            { tag: "feet 2001 refused", notation: 2, typed: "2001", kept: "200", sent: ["1.0000"] },
            { tag: "feet 9 is not complete", notation: 2, typed: "9", kept: "9", sent: [] },
            { tag: "metres 700 refused", notation: 3, typed: "700", kept: "70", sent: ["1.0669"] },
            { tag: "metres 600", notation: 3, typed: "600", kept: "600", sent: ["2.0000"] },
            { tag: "metres 2 is not complete", notation: 3, typed: "2", kept: "2", sent: [] },
            { tag: "notation 4 acts as metres", notation: 4, typed: "700", kept: "70", sent: ["1.0669"] },
            { tag: "emptied", notation: 0, typed: "", kept: "", sent: [""] }
        ]
    }

    // An entry that is not complete goes back to the stored value and sends nothing.
    function test_acuityTyping(data) {
        const field = create(acuityComponent, { vaLogMAR: "1.0000", vaNotation: data.notation })
        const shown = field.input.text
        const input = typeInto(field, data.typed)
        compare(input.text, data.kept)
        keyClick(Qt.Key_Return)
        compare(sent(), data.sent)
        if (data.sent.length === 0)
            compare(input.text, shown)
        verify(!input.enabled)
    }

    function test_acuityUntouchedSendsNothing_data() {
        return [
            { tag: "in the typed span", stored: "0.0969", notation: 3, shown: "7" },
            { tag: "outside the typed span", stored: "-1.0000", notation: 0, shown: "10.00" }
        ]
    }

    function test_acuityUntouchedSendsNothing(data) {
        const field = create(acuityComponent, { vaLogMAR: data.stored, vaNotation: data.notation })
        const next = create(acuityComponent, { vaLogMAR: "", vaNotation: 0 }, 60)
        finishedSpy.target = field
        tabSpy.target = field
        field.tabPushed.connect(() => next.forceFocus = true)
        typeInto(field, null)
        keyClick(Qt.Key_Tab)
        compare(sent(), [])
        compare(tabSpy.count, 1)
        compare(field.input.text, data.shown)
        verify(next.input.activeFocus)
        mouseClick(field)
        mouseClick(next)
        compare(sent(), [])
    }

    function test_acuityNotationSwap() {
        const field = create(acuityComponent, { vaLogMAR: "0.3010", vaNotation: 0 })
        const shown = []
        for (const notation of [0, 1, 2, 3, -1]) {
            field.vaNotation = notation
            shown.push(field.prefix + field.input.text)
        }
        compare(shown, ["0.50", "0.30", "20/40", "6/12", "6/12"])
        field.vaLogMAR = "-"
        compare(field.input.text, "")
        verify(findChild(field, "placeholder").visible)
    }

    function test_acuityLosingTheFocusCommitsOnce() {
        const field = create(acuityComponent, { vaLogMAR: "", vaNotation: 2 })
        const other = create(acuityComponent, { vaLogMAR: "", vaNotation: 2 }, 60)
        finishedSpy.target = field
        typeInto(field, "40")
        mouseClick(other)
        compare(sent(), ["0.3010"])
        verify(!field.input.enabled)
        verify(!field.forceFocus)
    }
}
