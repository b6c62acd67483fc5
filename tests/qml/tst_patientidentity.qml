import QtQuick
import QtTest
import "../../ui/global"
import "../../ui/store"

// The identity section inside the card: the name and study-id fields (one report
// per edit, what they show at rest and while edited), the suggestions, the date of
// birth with the age, and the gender row.
TestCase {
    id: testCase
    name: "PatientIdentity"
    when: windowShown
    visible: true
    width: 1000
    height: 1100

    Component {
        id: hostComponent
        PatientCardHost {
            width: testCase.width
        }
    }

    Item {
        id: elsewhere
        width: 10
        height: 10
    }

    function initTestCase() {
        VxLanguage.updateLanguage("EN")
    }

    function init() {
        ViewportStore.screenType = Sizes.ScreenSize.Large
    }

    function cleanup() {
        ViewportStore.screenType = Sizes.ScreenSize.Large
        if (VxLanguage.selectedLanguage !== "EN")
            VxLanguage.updateLanguage("EN")
    }

    function createHost(props) {
        const host = createTemporaryObject(hostComponent, testCase, props || {})
        verify(host.card)
        waitForRendering(host.card)
        return host
    }

    function part(host, name) {
        const found = findChild(host.card, name)
        verify(found, name)
        return found
    }

    function typeText(text) {
        for (const ch of text)
            keyClick(ch)
    }

    function clearField(field) {
        field.selectAll()
        keyClick(Qt.Key_Delete)
    }

    function fillSuggestions(host, rows) {
        host.filteredPatients.clear()
        host.filteredPatients.append({ StudyId: "Create patient", PatientName: "" })
        for (const row of rows)
            host.filteredPatients.append(row)
    }

    // Name

    function test_nameCommits_data() {
        return [
            { tag: "emptied", typed: "", sent: "-", shown: "--" },
            { tag: "one dash", typed: "-", sent: "-", shown: "--" },
            { tag: "two dashes", typed: "--", sent: "-", shown: "--" },
            { tag: "spaces kept", typed: "  Ann  Lee ", sent: "  Ann  Lee ", shown: "  Ann  Lee " },
            { tag: "markup as text", typed: "<b>Bo</b>", sent: "<b>Bo</b>", shown: "<b>Bo</b>" }
        ]
    }

    function test_nameCommits(data) {
        const host = createHost()
        const field = part(host, "nameTextInput")
        mouseClick(part(host, "nameClickArea"))
        clearField(field)
        typeText(data.typed)
        keyClick(Qt.Key_Return)
        compare(host.reportsNamed("nameUpdated").map(report => report.args[0]), [data.sent])
        verify(!field.enabled)
        verify(!field.activeFocus)
        tryCompare(field, "text", data.shown)
    }

    function test_nameCommitsOnceHoweverEditingEnds_data() {
        return [{ tag: "return", key: Qt.Key_Return }, { tag: "enter", key: Qt.Key_Enter }, { tag: "focus loss" }]
    }

    function test_nameCommitsOnceHoweverEditingEnds(data) {
        const host = createHost()
        mouseClick(part(host, "nameClickArea"))
        if (data.key)
            keyClick(data.key)
        else
            elsewhere.forceActiveFocus()
        compare(host.reportsNamed("nameUpdated").map(report => report.args[0]), ["Ada Lovelace"])
    }

    function test_escapeDropsTheTypedName() {
        const host = createHost()
        const field = part(host, "nameTextInput")
        mouseClick(part(host, "nameClickArea"))
        typeText(" Byron")
        keyClick(Qt.Key_Escape)
        verify(!field.enabled)
        elsewhere.forceActiveFocus()
        compare(host.reportsNamed("nameUpdated").length, 0)
        tryCompare(field, "text", "Ada Lovelace")
    }

    function test_nameShortenedAtRest_data() {
        const S = Sizes.ScreenSize
        return [
            { tag: "large 16", screen: S.Large, name: "A".repeat(16), shown: "A".repeat(16) },
            { tag: "large 17", screen: S.Large, name: "ABCDEFGHIJKLMNOPQ", shown: "ABCDEFGHIJKLMNOP..." },
            { tag: "medium 22", screen: S.Medium, name: "B".repeat(22), shown: "B".repeat(22) },
            { tag: "small 23", screen: S.Small, name: "C".repeat(23), shown: "C".repeat(22) + "..." },
            { tag: "empty", screen: S.Large, name: "", shown: "--" },
            { tag: "dashes", screen: S.Large, name: "--", shown: "--" }
        ]
    }

    function test_nameShortenedAtRest(data) {
        ViewportStore.screenType = data.screen
        const host = createHost({ patientName: data.name })
        const field = part(host, "nameTextInput")
        compare(field.text, data.shown)
        mouseClick(part(host, "nameClickArea"))
        compare(field.text, data.shown === "--" ? "" : data.name)
        const empty = data.shown === "--"
        compare(findChild(host.card, "nameIcon").source.toString(),
                "qrc:/assets/images/Name" + (empty ? "Light" : "Dark") + "Gray.svg")
    }

    // Older records may hold more than the field lets a user type: opening and
    // leaving such a name keeps it whole, and typing cannot make it longer.
    function test_longStoredNameStaysWhole() {
        const stored = "N".repeat(60) + "M".repeat(60)
        const host = createHost({ patientName: stored })
        const field = part(host, "nameTextInput")
        mouseClick(part(host, "nameClickArea"))
        compare(field.text, stored)
        keyClick(Qt.Key_End)
        keyClick(Qt.Key_X)
        compare(field.text, stored)
        keyClick(Qt.Key_Backspace)
        keyClick(Qt.Key_X)
        compare(field.text.length, 119)
        elsewhere.forceActiveFocus()
        compare(host.reportsNamed("nameUpdated")[0].args, [stored.substring(0, 119)])

        const again = createHost({ patientName: stored })
        mouseClick(part(again, "nameClickArea"))
        keyClick(Qt.Key_Return)
        compare(again.reportsNamed("nameUpdated")[0].args, [stored])
    }

    function test_typedNameIsLimitedTo100() {
        const host = createHost({ patientName: "" })
        mouseClick(part(host, "nameClickArea"))
        typeText("x".repeat(105))
        keyClick(Qt.Key_Return)
        compare(host.reportsNamed("nameUpdated")[0].args[0].length, 100)
    }

    function test_nameToolTipShowsTheWholeName() {
        const host = createHost({ patientName: "ABCDEFGHIJKLMNOPQRSTU" })
        const container = part(host, "nameTextContainer")
        mouseMove(container, 100, 30)
        const tip = findChild(container, "nameToolTip")
        tryCompare(tip, "visible", true)
        compare(tip.text, "ABCDEFGHIJKLMNOPQRSTU")
    }

    // Study id

    // Return, Enter and leaving the field report the typed study id once, in both
    // tabs; Escape restores the stored id and reports nothing.
    function test_typedStudyIdIsReportedOnce_data() {
        return [
            { tag: "return", key: Qt.Key_Return, typed: "7", sent: [["S-10017", -1]], shown: "S-10017" },
            { tag: "enter", key: Qt.Key_Enter, typed: "7", sent: [["S-10017", -1]], shown: "S-10017" },
            { tag: "unchanged", key: Qt.Key_Return, typed: "", sent: [["S-1001", -1]], shown: "S-1001" },
            { tag: "cleared", key: Qt.Key_Return, clear: true, typed: "", sent: [["", -1]], shown: "--" },
            { tag: "focus loss", typed: "7", sent: [["S-10017", -1]], shown: "S-10017" },
            { tag: "escape", key: Qt.Key_Escape, typed: "7", sent: [], shown: "S-1001" },
            { tag: "escape, patients", header: "Patients", key: Qt.Key_Escape, clear: true, typed: "PTX9", sent: [],
              shown: "S-1001" },
            { tag: "focus loss, patients", header: "Patients", clear: true, typed: "PTX9", sent: [["PTX9", -1]],
              shown: "PTX9" }
        ]
    }

    function test_typedStudyIdIsReportedOnce(data) {
        const host = createHost({ headerSelected: data.header || "Results" })
        const field = part(host, "idTextInput")
        mouseClick(part(host, "idClickArea"))
        if (data.clear)
            clearField(field)
        typeText(data.typed)
        if (data.key)
            keyClick(data.key)
        elsewhere.forceActiveFocus()
        compare(host.reportsNamed("idUpdated").map(report => report.args), data.sent)
        verify(!field.enabled)
        tryCompare(field, "text", data.shown)
        compare(field.fullText, data.shown === "--" ? "" : data.shown)
    }

    // A click on another field of the card is the user leaving the study id: the typed
    // id is reported as Return reports it.
    function test_clickOnAnotherFieldReportsTheTypedStudyId() {
        const host = createHost()
        mouseClick(part(host, "idClickArea"))
        typeText("7")
        mouseClick(part(host, "nameClickArea"))
        compare(host.reportsNamed("idUpdated").map(report => report.args), [["S-10017", -1]])
        verify(part(host, "nameTextInput").activeFocus)
    }

    function test_pickReportsTheRowAndSilencesTheEndOfEditing() {
        const host = createHost()
        fillSuggestions(host, [{ StudyId: "S-2002", PatientName: "Bo" }, { StudyId: "S-3003", PatientName: "Cy" },
                               { StudyId: "S-4004", PatientName: "Di" }])
        const field = part(host, "idTextInput")
        mouseClick(part(host, "idClickArea"))
        const list = findChild(part(host, "autoComplete"), "patientList")
        tryCompare(part(host, "autoComplete"), "visible", true)
        tryVerify(() => list.itemAtIndex(3) !== null)
        mouseClick(list.itemAtIndex(0))
        compare(host.reportsNamed("idUpdated").map(report => report.args), [["Create patient", 0]])
        verify(!field.enabled)
        verify(!field.activeFocus)
        verify(!part(host, "autoComplete").visible)
        keyClick(Qt.Key_Return)
        compare(host.reportsNamed("idUpdated").length, 1)

        // The next edit reports again; a pick of a patient sends its id and row.
        mouseClick(part(host, "idClickArea"))
        tryVerify(() => list.itemAtIndex(3) !== null)
        // Clicks synthesised in quick succession can be taken for a double click.
        wait(Qt.styleHints.mouseDoubleClickInterval + 50)
        mouseClick(list.itemAtIndex(3))
        elsewhere.forceActiveFocus()
        compare(host.reportsNamed("idUpdated").map(report => report.args),
                [["Create patient", 0], ["S-4004", 3]])
    }

    // The suggestions take no keys: Return reports the typed id with -1 (whether or
    // not a patient's id begins with it), the arrows leave the list and the field as
    // they are, Escape drops the typed id; the list goes and the name row takes the
    // next click.
    function test_suggestionsTakeNoKeys_data() {
        return [
            { tag: "return", keys: [Qt.Key_Return], sent: [["S-10017", -1]], shown: "S-10017" },
            { tag: "down, return", keys: [Qt.Key_Down, Qt.Key_Return], sent: [["S-10017", -1]], shown: "S-10017" },
            { tag: "up, down, enter", keys: [Qt.Key_Up, Qt.Key_Down, Qt.Key_Enter], sent: [["S-10017", -1]],
              shown: "S-10017" },
            { tag: "escape", keys: [Qt.Key_Escape], sent: [], shown: "S-1001" }
        ]
    }

    function test_suggestionsTakeNoKeys(data) {
        const host = createHost()
        fillSuggestions(host, [{ StudyId: "S-100170", PatientName: "Bo" }, { StudyId: "S-10017X", PatientName: "Cy" }])
        const field = part(host, "idTextInput")
        mouseClick(part(host, "idClickArea"))
        typeText("7")
        tryCompare(part(host, "autoComplete"), "visible", true)
        for (const key of data.keys)
            keyClick(key)
        compare(host.reportsNamed("idUpdated").map(report => report.args), data.sent)
        verify(!part(host, "autoComplete").visible)
        verify(!field.enabled)
        tryCompare(field, "text", data.shown)
        mouseClick(part(host, "nameClickArea"))
        verify(part(host, "nameTextInput").activeFocus)
    }

    // While the host handles the report it may write the field and take its focus;
    // what it wrote is committed, and the report comes once.
    function test_textWrittenByTheHostIsCommitted() {
        const host = createHost()
        host.card.idUpdated.connect((newId, index) => {
            host.card.idTextInput.text = "HOST-9"
            host.card.idTextInput.focus = false
        })
        const field = part(host, "idTextInput")
        mouseClick(part(host, "idClickArea"))
        typeText("1")
        keyClick(Qt.Key_Return)
        compare(host.reportsNamed("idUpdated").map(report => report.args), [["S-10011", -1]])
        compare(field.fullText, "HOST-9")
        verify(!field.enabled)
        tryCompare(field, "text", "HOST-9")
    }

    function test_suggestionsShowOnlyInResultsWithFocus_data() {
        return [
            { tag: "results, focused", header: "Results", focus: true, rows: 1, shown: true },
            { tag: "patients, focused", header: "Patients", focus: true, rows: 1, shown: false },
            { tag: "results, not focused", header: "Results", focus: false, rows: 1, shown: false },
            { tag: "results, no rows", header: "Results", focus: true, rows: 0, shown: false },
            { tag: "results, no model", header: "Results", focus: true, rows: -1, shown: false }
        ]
    }

    function test_suggestionsShowOnlyInResultsWithFocus(data) {
        const host = createHost({ headerSelected: data.header })
        if (data.rows > 0)
            fillSuggestions(host, [])
        if (data.rows < 0)
            host.filteredPatients = null
        if (data.focus)
            mouseClick(part(host, "idClickArea"))
        const list = part(host, "autoComplete")
        compare(list.visible, data.shown)
        compare(list.height, data.shown ? 40 : 0)
    }

    function test_studyIdShortenedAtRest_data() {
        const S = Sizes.ScreenSize
        return [
            { tag: "large 9", screen: S.Large, id: "123456789", shown: "123456789" },
            { tag: "large 10", screen: S.Large, id: "1234567890", shown: "123456789..." },
            { tag: "small 14", screen: S.Small, id: "ABCDEFGHIJKLMN", shown: "ABCDEFGHIJKLMN" },
            { tag: "medium 15", screen: S.Medium, id: "ABCDEFGHIJKLMNO", shown: "ABCDEFGHIJKLMN..." },
            { tag: "empty", screen: S.Large, id: "-", shown: "--" }
        ]
    }

    function test_studyIdShortenedAtRest(data) {
        ViewportStore.screenType = data.screen
        const host = createHost({ studyID: data.id })
        const field = part(host, "idTextInput")
        compare(field.text, data.shown)
        compare(part(host, "idHeader").visible, data.screen !== Sizes.ScreenSize.Large)
        mouseClick(part(host, "idClickArea"))
        compare(field.text, data.shown === "--" ? "" : data.id)
    }

    function test_foldedSmallCardDoesNotOpenTheStudyId() {
        ViewportStore.screenType = Sizes.ScreenSize.Small
        const host = createHost({ folded: true })
        mouseClick(part(host, "idItem"))
        verify(!part(host, "idTextInput").enabled)
    }

    // Date of birth and age

    function test_birthdayDisplay_data() {
        return [
            { tag: "none", stored: "", parts: ["DD", "MM", "YYYY"], age: "(--)", dark: false },
            { tag: "a date", stored: "05/03/1990", parts: ["05", "03", "1990"], age: "(36)", dark: true },
            { tag: "one dash", stored: "-", parts: ["-", "", ""], age: "(--)", dark: true },
            { tag: "letters", stored: "aa/bb/cc", parts: ["aa", "bb", "cc"], age: "(--)", dark: true },
            { tag: "four parts", stored: "01/02/2000/9", parts: ["01", "02", "2000"], age: "(--)", dark: true },
            { tag: "no such day", stored: "31/04/2000", parts: ["31", "04", "2000"], age: "(--)", dark: true },
            { tag: "tomorrow", stored: "17/12/2026", parts: ["17", "12", "2026"], age: "(--)", dark: true },
            { tag: "birthday today", stored: "16/12/1990", parts: ["16", "12", "1990"], age: "(36)", dark: true },
            { tag: "birthday tomorrow", stored: "17/12/1990", parts: ["17", "12", "1990"], age: "(35)", dark: true },
            { tag: "born today", stored: "16/12/2026", parts: ["16", "12", "2026"], age: "(0)", dark: true }
        ]
    }

    function test_birthdayDisplay(data) {
        const host = createHost({ patientBirthday: data.stored })
        part(host, "basicInfoComponent").today = new Date(2026, 11, 16)
        compare(["dayContainer", "monthContainer", "yearContainer"].map(name => part(host, name).value), data.parts)
        compare(part(host, "ageText").text, data.age)
        verify(Qt.colorEqual(part(host, "dayContainer").valueColor, data.dark ? Colors.darkGray : Colors.lightGray))
        compare(findChild(host.card, "birthdayIcon").source.toString(),
                "qrc:/assets/images/Birthday" + (data.dark ? "Dark" : "Light") + "Gray.svg")
        const popup = part(host, "bdayFloatingMenu")
        compare([popup.day, popup.month, popup.year], data.stored === "" ? ["", "", ""] : data.parts)
    }

    function test_ageAroundALeapDay_data() {
        return [
            { tag: "28 February", today: new Date(2027, 1, 28), age: "(26)" },
            { tag: "1 March", today: new Date(2027, 2, 1), age: "(27)" },
            { tag: "29 February of a leap year", today: new Date(2028, 1, 29), age: "(28)" }
        ]
    }

    function test_ageAroundALeapDay(data) {
        const host = createHost({ patientBirthday: "29/02/2000" })
        part(host, "basicInfoComponent").today = data.today
        compare(part(host, "ageText").text, data.age)
    }

    function test_popUpAnswerBecomesTheBirthday_data() {
        return [
            { tag: "a date", answer: ["05", "03", "1990"], sent: "05/03/1990" },
            { tag: "deleted", answer: ["", "", ""], sent: "" },
            { tag: "no day", answer: ["", "03", "1990"], sent: "" }
        ]
    }

    function test_popUpAnswerBecomesTheBirthday(data) {
        const host = createHost()
        part(host, "bdayFloatingMenu").dateChanged(data.answer[0], data.answer[1], data.answer[2])
        compare(host.reportsNamed("birthdayUpdated").map(report => report.args[0]), [data.sent])
    }

    // Gender

    function test_genderRow_data() {
        return [
            { tag: "none", stored: "", text: "Select gender", dark: false, highlighted: [false, false, false] },
            { tag: "female", stored: "Female", text: "Female", dark: true, highlighted: [false, true, false] },
            { tag: "other case", stored: "female", text: "", dark: true, highlighted: [false, false, false] },
            { tag: "another text id", stored: "Select", text: "Select", dark: true,
              highlighted: [false, false, false] }
        ]
    }

    function test_genderRow(data) {
        const host = createHost({ patientGender: data.stored })
        const text = part(host, "genderText")
        compare(text.text, data.text === "Select" ? VxLanguage.translatedText.PatientRecord.Select : data.text)
        verify(Qt.colorEqual(text.color, data.dark ? Colors.darkGray : Colors.lightGray))
        mouseClick(part(host, "genderClickArea"))
        const chooser = part(host, "genderFloatingMenu")
        tryCompare(chooser, "opened", true)
        compare(chooser.width, 300)
        compare(chooser.height, 255)
        const view = findChild(chooser.contentItem, "optionsView")
        const options = [0, 1, 2].map(i => view.itemAtIndex(i))
        compare(options.map(option => option.translatedText), ["Male", "Female", "Other"])
        compare(options.map(option => option.highlighted), data.highlighted)
        verify(options[0].y < options[1].y && options[1].y < options[2].y)
    }

    function test_genderChoice_data() {
        return [
            { tag: "another value", stored: "Female", click: 0, sent: "Male" },
            { tag: "the stored value clears", stored: "Female", click: 1, sent: "" },
            { tag: "from none", stored: "", click: 2, sent: "Other" },
            { tag: "unknown stored value", stored: "M", click: 0, sent: "Male" }
        ]
    }

    function test_genderChoice(data) {
        const host = createHost({ patientGender: data.stored })
        mouseClick(part(host, "genderIcon"))
        const chooser = part(host, "genderFloatingMenu")
        tryCompare(chooser, "opened", true)
        mouseClick(findChild(chooser.contentItem, "optionsView").itemAtIndex(data.click))
        compare(host.reportsNamed("genderUpdated").map(report => report.args[0]), [data.sent])
        tryCompare(chooser, "visible", false)
        compare(part(host, "genderText").text, data.stored === "" ? "Select gender" : part(host, "genderText").text)
    }

    function test_genderChooserClosesSilently() {
        const host = createHost()
        const chooser = part(host, "genderFloatingMenu")
        mouseClick(part(host, "genderClickArea"))
        tryCompare(chooser, "opened", true)
        keyClick(Qt.Key_Escape)
        tryCompare(chooser, "visible", false)
        mouseClick(part(host, "genderClickArea"))
        tryCompare(chooser, "opened", true)
        mouseClick(testCase, 5, testCase.height - 5)
        tryCompare(chooser, "visible", false)
        compare(host.reports.length, 0)
    }

    // By keys: the chooser opens with no option focused, so Return alone asks for
    // nothing; Tab walks the options, the focused one shows a frame, and Return, Enter
    // or Space pick it as a click does.
    function test_genderChooserByKeys_data() {
        return [
            { tag: "tab, return", stored: "", keys: [Qt.Key_Tab, Qt.Key_Return], focused: 0, sent: ["Male"] },
            { tag: "tab twice, space", stored: "", keys: [Qt.Key_Tab, Qt.Key_Tab, Qt.Key_Space], focused: 1,
              sent: ["Female"] },
            { tag: "three tabs, enter", stored: "Female", keys: [Qt.Key_Tab, Qt.Key_Tab, Qt.Key_Tab, Qt.Key_Enter],
              focused: 2, sent: ["Other"] },
            { tag: "the stored one clears", stored: "Female", keys: [Qt.Key_Tab, Qt.Key_Tab, Qt.Key_Return],
              focused: 1, sent: [""] },
            { tag: "return alone", stored: "Female", keys: [Qt.Key_Return], focused: -1, sent: [] }
        ]
    }

    function test_genderChooserByKeys(data) {
        const host = createHost({ patientGender: data.stored })
        mouseClick(part(host, "genderClickArea"))
        const chooser = part(host, "genderFloatingMenu")
        tryCompare(chooser, "opened", true)
        const view = findChild(chooser.contentItem, "optionsView")
        const buttons = [0, 1, 2].map(i => findChild(view.itemAtIndex(i), "itemBtn"))
        const last = data.keys.length - 1
        for (let i = 0; i < last; ++i)
            keyClick(data.keys[i])
        compare(buttons.map(button => button.activeFocus), [0, 1, 2].map(i => i === data.focused))
        compare(buttons.map(button => button.background.border.width > 0), [0, 1, 2].map(i => i === data.focused))
        keyClick(data.keys[last])
        compare(host.reportsNamed("genderUpdated").map(report => report.args[0]), data.sent)
        if (data.sent.length > 0) {
            tryCompare(chooser, "visible", false)
        } else {
            verify(chooser.opened)
            keyClick(Qt.Key_Escape)
            tryCompare(chooser, "visible", false)
        }
    }

    function test_languageChangeKeepsOrderAndHighlight() {
        const host = createHost({ patientGender: "Other" })
        mouseClick(part(host, "genderClickArea"))
        const chooser = part(host, "genderFloatingMenu")
        tryCompare(chooser, "opened", true)
        VxLanguage.updateLanguage("ES")
        const view = findChild(chooser.contentItem, "optionsView")
        tryVerify(() => view.itemAtIndex(0) && view.itemAtIndex(0).translatedText === "Masculino")
        const options = [0, 1, 2].map(i => view.itemAtIndex(i))
        compare(options.map(option => option.translatedText), ["Masculino", "Femenino", "Otro"])
        compare(options.map(option => option.highlighted), [false, false, true])
        compare(part(host, "genderText").text, "Otro")
        keyClick(Qt.Key_Escape)
    }
}
