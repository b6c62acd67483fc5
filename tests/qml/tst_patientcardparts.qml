import QtQuick
import QtQuick.Controls
import QtTest
import "../../ui/global"
import "../../ui/components/MyDeviceSection/DeviceConnected"
import "../../ui/components/MyDeviceSection/DeviceConnected/PatientInfoSubcomponents"

// The card's parts on their own: a date part input, the date-of-birth pop-up with
// its calendar checks, and the study-id suggestion list with its highlighting.
TestCase {
    id: testCase
    name: "PatientCardParts"
    when: windowShown
    visible: true
    width: 800
    height: 700

    Item {
        id: partHolder
        width: 300
        height: 200
    }

    Component {
        id: datePartComponent
        DateComponent {
            placeHolder: "DD"
            dateHeader: "Day"
            dateText: ""
            dateValidator: IntValidator {
                bottom: 1
                top: 31
            }
            dateMaximumLength: 2
        }
    }

    Component {
        id: birthdayComponent
        BirthdayFloatingMenu {
            today: new Date(2026, 11, 16)
        }
    }

    Component {
        id: suggestionsComponent
        AutoCompleteWidget {
            width: 300
            searchText: ""
            filteredModel: ListModel {}
        }
    }

    SignalSpy { id: finishedSpy; signalName: "editingFinished" }
    SignalSpy { id: tabSpy; signalName: "tabPushed" }
    SignalSpy { id: acceptableSpy; signalName: "acceptableInput" }
    SignalSpy { id: dateSpy; signalName: "dateChanged" }
    SignalSpy { id: pickSpy; signalName: "idUpdated" }

    function initTestCase() {
        VxLanguage.updateLanguage("EN")
    }

    // Date part input

    function createPart(props) {
        const part = createTemporaryObject(datePartComponent, partHolder, props || {})
        for (const spy of [finishedSpy, tabSpy, acceptableSpy]) {
            spy.target = part
            spy.clear()
        }
        return part
    }

    function typeInto(part, text) {
        mouseClick(findChild(part, "dateInputTextContainer"))
        const input = findChild(part, "dateTextInput")
        verify(input.activeFocus)
        input.selectAll()
        keyClick(Qt.Key_Delete)
        for (const ch of text)
            keyClick(ch)
        return input
    }

    function test_tabPadsReportsAndMovesOn() {
        const order = []
        const part = createPart()
        part.editingFinished.connect(value => order.push("finished " + value))
        part.tabPushed.connect(() => order.push("tab"))
        const input = typeInto(part, "7")
        keyClick(Qt.Key_Tab)
        compare(order, ["finished 07", "tab"])
        compare(input.text, "07")
        verify(!input.enabled)
        verify(!part.forceFocus)
    }

    function test_endingEditing_data() {
        return [
            { tag: "month 3, return", top: 12, typed: "3", key: Qt.Key_Return, text: "03", finished: ["03"] },
            { tag: "day 0, return", top: 31, typed: "0", key: Qt.Key_Return, text: "", finished: [] },
            { tag: "day 32, return", top: 31, typed: "32", key: Qt.Key_Return, text: "", finished: [] },
            { tag: "month 13, enter", top: 12, typed: "13", key: Qt.Key_Enter, text: "", finished: [] },
            { tag: "letters refused", top: 31, typed: "a1b", key: Qt.Key_Return, text: "01", finished: ["01"] },
            { tag: "minus refused", top: 31, typed: "-5", key: Qt.Key_Return, text: "05", finished: ["05"] }
        ]
    }

    function test_endingEditing(data) {
        const validator = Qt.createQmlObject("import QtQuick; IntValidator { bottom: 1; top: " + data.top + " }",
                                             partHolder)
        const part = createPart({ dateValidator: validator })
        const input = typeInto(part, data.typed)
        keyClick(data.key)
        compare(input.text, data.text)
        compare(finishedSpy.signalArguments.map(args => args[0]), data.finished)
        verify(!input.enabled)
        validator.destroy()
    }

    function test_unacceptableYearStillMovesOn() {
        const validator = Qt.createQmlObject("import QtQuick; IntValidator { bottom: 1900; top: 2030 }", partHolder)
        const part = createPart({ dateValidator: validator, dateMaximumLength: 4 })
        let input = typeInto(part, "199")
        keyClick(Qt.Key_Tab)
        compare(input.text, "")
        compare(finishedSpy.count, 0)
        compare(tabSpy.count, 1)
        input = typeInto(part, "1990")
        keyClick(Qt.Key_Tab)
        compare(Array.from(finishedSpy.signalArguments[0]), ["1990"])
        validator.destroy()
    }

    function test_visibilityReportsAcceptabilityThenReloads() {
        const part = createPart({ dateText: "12" })
        partHolder.visible = false
        partHolder.visible = true
        typeInto(part, "")
        partHolder.visible = false
        part.dateText = "09"
        partHolder.visible = true
        // Each report speaks of the text held before the showing reloads it.
        compare(acceptableSpy.signalArguments.map(args => args[0]), [true, true, false, false])
        compare(findChild(part, "dateTextInput").text, "09")
    }

    // Date-of-birth pop-up: what a closing reports, by what the parts hold then.

    function openBirthday(stored, props) {
        const popup = createTemporaryObject(birthdayComponent, testCase,
                                            Object.assign({ day: stored[0], month: stored[1], year: stored[2] },
                                                          props || {}))
        dateSpy.target = popup
        dateSpy.clear()
        popup.open()
        tryCompare(popup, "opened", true)
        return popup
    }

    function datePart(popup, name) {
        return findChild(popup.contentItem, name)
    }

    function closeAndRead(popup) {
        keyClick(Qt.Key_Escape)
        tryCompare(popup, "visible", false)
        return dateSpy.signalArguments.map(args => Array.from(args))
    }

    // Escape and a press outside close the pop-up, and every closing is its
    // confirmation, whether a part is being edited or not; there is no cancel. Return
    // and Enter only finish the part being edited: the pop-up stays open.
    function test_closing_data() {
        const changed = [["05", "03", "1991"]]
        return [
            { tag: "escape while typing", keys: [Qt.Key_Escape], sent: changed },
            { tag: "escape after tab", tab: true, keys: [Qt.Key_Escape], sent: changed },
            { tag: "press outside", sent: changed },
            { tag: "return, then escape", keys: [Qt.Key_Return, Qt.Key_Escape], openAfter: 1, sent: changed },
            { tag: "enter after tab, then press outside", tab: true, keys: [Qt.Key_Enter], outside: true,
              openAfter: 1, sent: changed }
        ]
    }

    function test_closing(data) {
        const popup = openBirthday(["05", "03", "1990"])
        const year = datePart(popup, "yearText")
        mouseClick(findChild(year, "dateInputTextContainer"))
        keyClick(Qt.Key_A, Qt.ControlModifier)
        for (const digit of "1991")
            keyClick(digit)
        if (data.tab)
            keyClick(Qt.Key_Tab)
        const keys = data.keys || []
        for (let i = 0; i < keys.length; ++i) {
            keyClick(keys[i])
            if (i < (data.openAfter || 0)) {
                wait(50)
                verify(popup.opened, "closed by a key that only finishes the part")
                compare(dateSpy.count, 0)
            }
        }
        if (!data.keys || data.outside)
            mouseClick(testCase, 5, 5)
        tryCompare(popup, "visible", false)
        compare(dateSpy.signalArguments.map(args => Array.from(args)), data.sent)
        // The host stored nothing: the next opening shows the stored date, and closing
        // it untouched reports that date again.
        popup.open()
        tryCompare(popup, "opened", true)
        compare(findChild(year, "dateTextInput").text, "1990")
        dateSpy.clear()
        keyClick(Qt.Key_Escape)
        tryCompare(popup, "visible", false)
        compare(dateSpy.signalArguments.map(args => Array.from(args)), [["05", "03", "1990"]])
    }

    function test_dates_data() {
        const none = []
        return [
            { tag: "unchanged", stored: ["05", "03", "1990"], sent: [["05", "03", "1990"]] },
            { tag: "29/02/2000", stored: ["01", "01", "1990"], typed: ["29", "02", "2000"], sent: [["29", "02", "2000"]] },
            { tag: "29/02/2024", stored: ["01", "01", "1990"], typed: ["29", "02", "2024"], sent: [["29", "02", "2024"]] },
            { tag: "29/02/1900", stored: ["01", "01", "1990"], typed: ["29", "02", "1900"], sent: none },
            { tag: "29/02/2023", stored: ["01", "01", "1990"], typed: ["29", "02", "2023"], sent: none },
            { tag: "31/04", stored: ["01", "01", "1990"], typed: ["31", "04", null], sent: none },
            { tag: "7 padded", stored: ["", "", ""], typed: ["7", "2", "2001"], sent: [["07", "02", "2001"]] },
            { tag: "all cleared", stored: ["05", "03", "1990"], typed: ["", "", ""], sent: [["", "", ""]] },
            { tag: "nothing stored", stored: ["", "", ""], sent: [["", "", ""]] },
            { tag: "one cleared", stored: ["05", "03", "1990"], typed: [null, "", null], sent: none },
            { tag: "two cleared", stored: ["05", "03", "1990"], typed: ["", null, ""], sent: none },
            { tag: "day 32", stored: ["05", "03", "1990"], typed: ["32", null, null], sent: none },
            { tag: "month 13", stored: ["05", "03", "1990"], typed: [null, "13", null], sent: none },
            { tag: "year 1899", stored: ["05", "03", "1990"], typed: [null, null, "1899"], sent: none },
            { tag: "stored year 1850", stored: ["05", "03", "1850"], sent: none },
            { tag: "2031 above the bound", stored: ["05", "03", "1990"], typed: [null, null, "2031"], bound: 2030,
              sent: none },
            { tag: "2030 at the bound", stored: ["05", "03", "1990"], typed: [null, null, "2030"], bound: 2030,
              today: new Date(2030, 11, 31), sent: [["05", "03", "2030"]] },
            { tag: "tomorrow", stored: ["05", "03", "1990"], typed: ["17", "12", "2026"], sent: none },
            { tag: "today", stored: ["05", "03", "1990"], typed: ["16", "12", "2026"], sent: [["16", "12", "2026"]] },
            { tag: "next year", stored: ["05", "03", "1990"], typed: [null, null, "2027"], sent: none }
        ]
    }

    function test_dates(data) {
        const props = {}
        if (data.bound !== undefined)
            props.maximumYear = data.bound
        if (data.today !== undefined)
            props.today = data.today
        const popup = openBirthday(data.stored, props)
        const names = ["dayText", "monthText", "yearText"]
        for (let i = 0; data.typed && i < 3; ++i) {
            if (data.typed[i] !== null)
                typeInto(datePart(popup, names[i]), data.typed[i])
        }
        compare(closeAndRead(popup), data.sent)
    }

    function test_currentYearIsTheDefaultBound() {
        const popup = createTemporaryObject(birthdayComponent, testCase, { day: "", month: "", year: "",
                                                                          today: new Date() })
        compare(popup.maximumYear, new Date().getFullYear())
    }

    function test_tabWalksThroughTheParts() {
        const popup = openBirthday(["05", "03", "1990"])
        const input = name => findChild(datePart(popup, name), "dateTextInput")
        typeInto(datePart(popup, "yearText"), "1991")
        keyClick(Qt.Key_Tab)
        verify(input("dayText").activeFocus)
        keyClick(Qt.Key_Tab)
        verify(input("monthText").activeFocus)
        compare(closeAndRead(popup), [["05", "03", "1991"]])
    }

    // The pop-up opens with the keyboard in the day: a date typed right away, moving on
    // with Tab, is the date reported.
    function test_typingRightAfterOpeningFillsTheDay_data() {
        return [
            { tag: "nothing stored", stored: ["", "", ""], sent: [["05", "02", "2001"]] },
            { tag: "a stored date", stored: ["17", "11", "1980"], sent: [["05", "02", "2001"]] }
        ]
    }

    function test_typingRightAfterOpeningFillsTheDay(data) {
        const popup = openBirthday(data.stored)
        const day = findChild(datePart(popup, "dayText"), "dateTextInput")
        verify(day.activeFocus)
        keyClick(Qt.Key_A, Qt.ControlModifier)
        keyClick("5")
        keyClick(Qt.Key_Tab)
        keyClick(Qt.Key_A, Qt.ControlModifier)
        keyClick("2")
        keyClick(Qt.Key_Tab)
        keyClick(Qt.Key_A, Qt.ControlModifier)
        for (const digit of "2001")
            keyClick(digit)
        compare(closeAndRead(popup), data.sent)
        popup.open()
        tryCompare(popup, "opened", true)
        verify(day.activeFocus)
        keyClick(Qt.Key_Escape)
    }

    // An entry that was not reported does not come back at the next opening.
    function test_reopeningShowsTheStoredDate() {
        const popup = openBirthday(["05", "03", "1990"])
        typeInto(datePart(popup, "dayText"), "")
        closeAndRead(popup)
        popup.open()
        tryCompare(popup, "opened", true)
        compare(findChild(datePart(popup, "dayText"), "dateTextInput").text, "05")
        compare(closeAndRead(popup), [["05", "03", "1990"]])
    }

    function test_popUpSize() {
        const popup = openBirthday(["", "", ""])
        compare([popup.width, popup.height], [300, 300])
        compare(datePart(popup, "dayText").dateHeader, "Day")
        keyClick(Qt.Key_Escape)
    }

    // Suggestions

    function createSuggestions(search, rows) {
        const list = createTemporaryObject(suggestionsComponent, testCase, { searchText: search })
        list.filteredModel.append({ StudyId: "Create patient", PatientName: "" })
        for (const row of rows)
            list.filteredModel.append(row)
        pickSpy.target = list
        pickSpy.clear()
        return list
    }

    function test_highlighting_data() {
        return [
            { tag: "each match in its own case", text: "xAbyab", search: "ab", result: "x<b>Ab</b>y<b>ab</b>" },
            { tag: "a full stop matches a full stop", text: "XA.BY", search: "a.b", result: "X<b>A.B</b>Y" },
            { tag: "a full stop matches nothing else", text: "axb", search: "a.b", result: "axb" },
            { tag: "no overlap", text: "aaa", search: "aa", result: "<b>aa</b>a" },
            { tag: "parentheses", text: "a(1)b", search: "(1)", result: "a<b>(1)</b>b" },
            { tag: "backslash", text: "c\\d", search: "\\", result: "c<b>\\</b>d" },
            { tag: "brackets, braces, dollar", text: "[x]{y}$z", search: "]{y}$", result: "[x<b>]{y}$</b>z" },
            { tag: "no search", text: "abc", search: "", result: "abc" },
            { tag: "empty text", text: "", search: "a", result: "" },
            { tag: "create row", text: "Create patient", search: "zz", index: 0, result: "<b>Create patient</b>" },
            { tag: "markup is text", text: "<i>x</i>&", search: "", result: "&lt;i&gt;x&lt;/i&gt;&amp;" },
            { tag: "matched markup is text", text: "a<b>", search: "<b", result: "a<b>&lt;b</b>&gt;" },
            { tag: "quotes", text: "O'Neil \"Jr\"", search: "neil", result: "O&apos;<b>Neil</b> &quot;Jr&quot;" },
            { tag: "an image tag", text: "<img src=\"x.png\">", search: "img",
              result: "&lt;<b>img</b> src=&quot;x.png&quot;&gt;" }
        ]
    }

    function test_highlighting(data) {
        const list = createSuggestions("", [])
        compare(list.highlightMatch(data.text, data.search, data.index === undefined ? 2 : data.index), data.result)
    }

    // A name made of markup shows as the characters it holds.
    function test_markupInANameShowsLiterally() {
        const list = createSuggestions("", [{ StudyId: "S-1", PatientName: "<i>x</i>&" }])
        const view = findChild(list, "patientList")
        tryVerify(() => view.itemAtIndex(1) !== null)
        const label = findChild(view.itemAtIndex(1), "nameLabel")
        compare(label.textFormat, Text.StyledText)
        const plain = Qt.createQmlObject("import QtQuick; Text { textFormat: Text.PlainText }", testCase)
        plain.font = label.font
        plain.text = "<i>x</i>&"
        compare(label.implicitWidth, plain.implicitWidth)
        plain.destroy()
    }

    function test_heightAndScrollBar_data() {
        return [
            { tag: "create row only", rows: 0, height: 40, bar: false },
            { tag: "five rows", rows: 4, height: 200, bar: false },
            { tag: "six rows", rows: 5, height: 200, bar: true },
            { tag: "hidden", rows: 5, hidden: true, height: 0, bar: false }
        ]
    }

    function test_heightAndScrollBar(data) {
        const rows = []
        for (let i = 0; i < data.rows; ++i)
            rows.push({ StudyId: "S-" + i, PatientName: "P" + i })
        const list = createSuggestions("S", rows)
        list.visible = !data.hidden
        compare(list.height, data.height)
        compare(findChild(list, "suggestionScrollBar").visible, data.bar)
    }

    function test_clickReportsRowAndIndex() {
        const list = createSuggestions("S", [{ StudyId: "S-1", PatientName: "A" }, { StudyId: "S-2", PatientName: "B" },
                                             { StudyId: "S-3", PatientName: "C" }])
        const view = findChild(list, "patientList")
        tryVerify(() => view.itemAtIndex(3) !== null)
        mouseClick(view.itemAtIndex(3))
        mouseClick(view.itemAtIndex(0))
        compare(pickSpy.signalArguments.map(args => Array.from(args)), [["S-3", 3], ["Create patient", 0]])
        compare(findChild(view.itemAtIndex(0), "createLabel").text, "<b>Create patient</b>")
        compare(findChild(view.itemAtIndex(2), "studyIdLabel").text, "<b>S</b>-2")
    }
}
