import QtQuick
import QtTest
import "../../ui/global"
import "../../ui/components/Screening"

// One risk-factor row on its own: what typed text commits, the axis rows' whole
// degrees, the comparison selector, the delayed switch report, the names and
// the read-only and inactive modes.
TestCase {
    id: testCase
    name: "RiskFactorRow"
    when: windowShown
    visible: true
    width: 330
    height: 200

    Component {
        id: rowComponent
        RiskFactorRowComponent {
            width: testCase.width
            variableKey: "finalS"
            ageCutoffMonths: 60
            cutoffLower: 1.5
            cutoffUpper: 1.0
            comparison: ">"
            unit: "D"
            isBinocular: false
            active: true
            editable: true
            index: 0
        }
    }

    SignalSpy { id: ageSpy; signalName: "ageCutoffMonthsUpdated" }
    SignalSpy { id: lowerSpy; signalName: "cutoffLowerUpdated" }
    SignalSpy { id: upperSpy; signalName: "cutoffUpperUpdated" }
    SignalSpy { id: comparisonSpy; signalName: "comparisonUpdated" }
    SignalSpy { id: activeSpy; signalName: "activeUpdated" }

    readonly property var spies: [ageSpy, lowerSpy, upperSpy, comparisonSpy, activeSpy]

    function initTestCase() {
        VxLanguage.updateLanguage("EN")
    }

    function createRow(properties) {
        // "id" can only be given as a created object's property.
        const row = createTemporaryObject(rowComponent, testCase, Object.assign({ id: "hyperopia" }, properties))
        verify(row)
        for (const spy of spies) {
            spy.target = row
            spy.clear()
        }
        waitForRendering(row)
        return row
    }

    function part(item, name) {
        const found = findChild(item, name)
        verify(found, name)
        return found
    }

    function input(row, field) {
        return part(part(row, field), "valueInput")
    }

    // Opens the field with a click, types the keys one by one and leaves with Return.
    function type(row, field, keys) {
        mouseClick(part(part(row, field), "openArea"))
        verify(input(row, field).activeFocus)
        for (const key of keys)
            keyClick(key)
        keyClick(Qt.Key_Return)
        verify(!input(row, field).activeFocus)
    }

    function committed(spy) {
        return spy.count === 0 ? null : spy.signalArguments[spy.count - 1][0]
    }

    function test_typedTextCommits_data() {
        return [
            { tag: "age 036", field: "ageField", keys: "036", spy: "age", value: 36 },
            { tag: "age 35 is unfinished", field: "ageField", keys: "35", spy: "age", value: null },
            { tag: "age 36", field: "ageField", keys: "36", spy: "age", value: 36 },
            { tag: "age 999", field: "ageField", keys: "999", spy: "age", value: 999 },
            { tag: "age 1000", field: "ageField", keys: "1000", spy: "age", value: 100 },
            { tag: "age as stored", field: "ageField", keys: "60", spy: "age", value: null },
            { tag: "cut-off 5", field: "lowerField", keys: "5", spy: "lower", value: 5, text: "5.00" },
            { tag: "cut-off -.5", field: "upperField", keys: "-.5", spy: "upper", value: -0.5, text: "-0.50" },
            { tag: "comma refused", field: "lowerField", keys: "2,5", spy: "lower", value: 25 },
            { tag: "plus refused", field: "lowerField", keys: "+2", spy: "lower", value: 2 },
            { tag: "third decimal refused", field: "lowerField", keys: "1.255", spy: "lower", value: 1.25 },
            { tag: "third digit refused", field: "lowerField", keys: "123", spy: "lower", value: 12 },
            { tag: "minus inside refused", field: "lowerField", keys: "2-", spy: "lower", value: 2 },
            { tag: "lone minus", field: "lowerField", keys: "-", spy: "lower", value: null },
            { tag: "lone point", field: "lowerField", keys: ".", spy: "lower", value: null },
            { tag: "minus point", field: "lowerField", keys: "-.", spy: "lower", value: null },
            { tag: "emptied", field: "lowerField", keys: [Qt.Key_Backspace], spy: "lower", value: null },
            { tag: "-0", field: "upperField", keys: "-0", spy: "upper", value: 0 },
            { tag: "as stored", field: "lowerField", keys: "1.50", spy: "lower", value: null },
            { tag: "axis 90", axis: true, field: "upperField", keys: "90", spy: "upper", value: 90, text: "90" },
            { tag: "axis 91", axis: true, field: "upperField", keys: "91", spy: "upper", value: 9 },
            { tag: "axis 05", axis: true, field: "upperField", keys: "05", spy: "upper", value: 0 },
            { tag: "axis sign and point", axis: true, field: "lowerField", keys: "-4.5", spy: "lower", value: 45,
              text: "45" },
            { tag: "axis emptied", axis: true, field: "lowerField", keys: [Qt.Key_Backspace], spy: "lower",
              value: null }
        ]
    }

    function test_typedTextCommits(data) {
        const row = createRow(data.axis ? { id: "oblique_astigmatism_1", cutoffLower: 30, cutoffUpper: 60,
                                             comparison: ">=", unit: "º" } : {})
        const spy = { age: ageSpy, lower: lowerSpy, upper: upperSpy }[data.spy]
        type(row, data.field, data.keys)
        compare(committed(spy), data.value)
        compare(spy.count, data.value === null ? 0 : 1)
        if (data.text !== undefined)
            compare(input(row, data.field).text, data.text)
    }

    // A committed axis keeps a text its own pattern accepts: reopening and leaving
    // the field sends nothing more, and retyping works.
    function test_axisFieldKeepsWholeDegrees() {
        const row = createRow({ id: "oblique_astigmatism_2", cutoffLower: 60, cutoffUpper: 60, comparison: "<=",
                                unit: "º" })
        compare(part(part(row, "upperField"), "shownValue").text, "≤60")
        type(row, "upperField", "45")
        compare(committed(upperSpy), 45)
        compare(input(row, "upperField").text, "45")
        compare(input(row, "upperField").acceptableInput, true)
        row.cutoffUpper = 45
        type(row, "upperField", [])
        compare(upperSpy.count, 1)
        compare(part(part(row, "upperField"), "shownValue").text, "≤45")
    }

    function test_enterAndLeavingWithUnfinishedAge() {
        const row = createRow()
        mouseClick(part(part(row, "ageField"), "openArea"))
        keyClick("7")
        keyClick("2")
        keyClick(Qt.Key_Enter, Qt.KeypadModifier)
        compare(committed(ageSpy), 72)

        type(row, "ageField", [Qt.Key_Backspace, Qt.Key_Backspace, "4"])
        compare(ageSpy.count, 1)
        compare(part(part(row, "ageField"), "shownValue").text, "60")
    }

    function test_comparisonSelector_data() {
        return [
            { tag: "pick another", stored: ">", shown: "&gt;", pick: 0, sent: "<" },
            { tag: "pick the stored form", stored: ">=", shown: "≥", pick: 2, sent: null },
            { tag: "stored symbol", stored: "≥", shown: "≥", pick: 2, sent: ">=" },
            { tag: "unknown shows <", stored: "=>", shown: "<", pick: 0, sent: "<" },
            { tag: "less or equal", stored: "<", shown: "<", pick: 1, sent: "<=" }
        ]
    }

    function test_comparisonSelector(data) {
        const row = createRow({ comparison: data.stored })
        const combo = part(row, "symbolCombo")
        compare(combo.displayText, data.shown === "&gt;" ? ">" : data.shown)
        compare(part(part(row, "lowerField"), "shownValue").text, combo.displayText + "1.50")
        combo.currentIndex = data.pick
        combo.activated(data.pick)
        compare(committed(comparisonSpy), data.sent)
        compare(comparisonSpy.count, data.sent === null ? 0 : 1)
    }

    function test_switchReportsOnceWithTheStateAfterTheLastClick() {
        const row = createRow()
        const toggle = part(row, "riskFactorSwitch")
        mouseClick(toggle)
        verify(!toggle.checked)
        mouseClick(toggle)
        compare(activeSpy.count, 0)
        activeSpy.wait()
        wait(150)
        compare(activeSpy.count, 1)
        compare(committed(activeSpy), true)

        mouseClick(toggle)
        activeSpy.wait()
        compare(committed(activeSpy), false)
        // The stored state moves the switch again.
        row.active = false
        row.active = true
        verify(toggle.checked)
    }

    function test_modes() {
        const row = createRow({ active: false })
        compare(part(row, "riskFactorName").color, Colors.lightGray)
        verify(!part(part(row, "lowerField"), "openArea").visible)
        mouseClick(part(row, "riskFactorSwitch"))
        activeSpy.wait()
        compare(committed(activeSpy), true)

        const readOnly = createRow({ editable: false })
        compare(readOnly.opacity, 0.6)
        verify(!part(part(readOnly, "lowerField"), "openArea").visible)
        mouseClick(part(readOnly, "riskFactorSwitch"))
        wait(150)
        compare(activeSpy.count, 0)
    }

    function test_names_data() {
        return [
            { tag: "hyperopia", id: "hyperopia", name: "Hyperopia" },
            { tag: "flat cornea", id: "flat_cornea", name: "Flat Cornea" },
            { tag: "rms", id: "rms_hoa", name: "HOA RMS" },
            { tag: "oblique 1", id: "oblique_astigmatism_1", name: "Oblique Astigmatism 1" },
            { tag: "oblique 2", id: "oblique_astigmatism_2", name: "Oblique Astigmatism 2" },
            { tag: "unknown", id: "pupil_size_ratio", name: "Pupil Size Ratio" },
            { tag: "empty", id: "", name: "" }
        ]
    }

    function test_names(data) {
        const row = createRow({ id: data.id, unit: "º" })
        compare(part(row, "riskFactorName").text, data.name)
        compare(part(row, "cutoffLabel").text, "Cutoff (º):")
        compare(part(row, "youngerCaption").text, "<60")
        compare(part(row, "olderCaption").text, "≥60")
    }
}
