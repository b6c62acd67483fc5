import QtQuick
import QtTest
import "../../ui/global"
import "../../ui/store"
import "../../ui/global/PatientFields.js" as PatientFields
import "../../ui/components/MyDeviceSection/DeviceConnected/PatientInfoSubcomponents"

// The additional-information, address, comments and ocular-health sections on their
// own: the one-line fields (display cut, blank values, limits, validators), each
// section's header, the comments box, the acuity fields, the conditions pop-up and
// the correction box.
TestCase {
    id: testCase
    name: "PatientInfoSections"
    when: windowShown
    visible: true
    width: 700
    height: 700

    Component {
        id: infoComponent
        PatientAdditionalInfo {
            width: 300
            folded: false
            ethnicity: ""
            occupation: ""
            studentCurrentGrade: ""
            academicQualification: ""
            phone: ""
            email: ""
            addressEmpty: true
        }
    }

    Component {
        id: addressComponent
        PatientAddressInfo {
            width: 300
            folded: false
            address: ({ AddressLine1: "", AddressLine2: "", PostalCode: "", City: "", Country: "" })
            organizationName: ""
            organizationSite: ""
        }
    }

    Component {
        id: commentsComponent
        PatientAdditionalComments {
            width: 300
            folded: false
            comments: ""
        }
    }

    Component {
        id: healthComponent
        PatientEyesHealthInfo {
            width: 300
            folded: false
            vaUncorrected: ({ OD: "", OS: "", Bino: "" })
            eyeConditions: ListModel {}
            otherEyeConditions: ""
            correctionGiven: false
            vaNotation: 0
        }
    }

    Component {
        id: conditionsComponent
        ListModel {}
    }

    // Takes the focus when clicked.
    TextInput {
        id: elsewhere
        x: 650
        width: 20
        height: 20
    }

    function initTestCase() {
        VxLanguage.updateLanguage("EN")
    }

    function init() {
        failOnWarning(/./)
        log = []
    }

    function cleanup() {
        ViewportStore.screenType = Sizes.ScreenSize.Large
    }

    property var log: []

    // Creates a section and records its signals as [name, value, empty at emission].
    function create(component, props, signals) {
        const section = createTemporaryObject(component, testCase, props || {})
        verify(section)
        for (const name of signals)
            section[name].connect(value => log.push({ section: section, report: [name, value, section.empty] }))
        waitForRendering(section)
        return section
    }

    function reportsOf(section) {
        return log.filter(entry => entry.section === section).map(entry => entry.report)
    }

    function part(section, name) {
        const found = findChild(section, name)
        verify(found, name)
        return found
    }

    // Opens a one-line field by a click and types into it; null keeps its text.
    function typeInto(section, stem, text) {
        mouseClick(part(section, stem + "ClickArea"))
        const input = part(section, stem + "TextInput")
        verify(input.activeFocus, stem)
        if (text !== null) {
            input.selectAll()
            keyClick(Qt.Key_Delete)
            for (const ch of text)
                keyClick(ch)
        }
        return input
    }

    readonly property var infoSignals: ["ethnicityUpdated", "occupationUpdated", "studentCurrentGradeUpdated",
                                        "academicQualificationUpdated", "phoneUpdated", "emailUpdated"]

    function createInfo(props) {
        return create(infoComponent, props, infoSignals)
    }

    // One-line fields

    function test_displayCut_data() {
        return [
            { tag: "14 characters", value: "abcdefghijklmn", shown: "abcdefghijklmn" },
            { tag: "15 characters", value: "abcdefghijklmno", shown: "abcdefghijklmn..." },
            { tag: "blank", value: "-", shown: "--" }
        ]
    }

    function test_displayCut(data) {
        const section = createInfo({ studentCurrentGrade: data.value })
        const input = part(section, "studentCurrentGradeTextInput")
        compare(input.text, data.shown)
        compare(part(section, "studentCurrentGradeHeader").color,
                data.shown === "--" ? Colors.lightGray : Colors.darkGray)
        typeInto(section, "studentCurrentGrade", null)
        compare(input.text, data.value === "-" ? "" : data.value)
        keyClick(Qt.Key_Escape)
        mouseClick(elsewhere)
        tryCompare(input, "text", data.shown)
    }

    function test_blankCommits_data() {
        return [
            { tag: "emptied", typed: "" },
            { tag: "one dash", typed: "-" },
            { tag: "two dashes", typed: "--" }
        ]
    }

    // A blank commit stores no value: the address object holds null, a text row the
    // empty text, and the row shows "--".
    function test_blankCommits(data) {
        const section = createInfo({ occupation: "Nurse" })
        const input = typeInto(section, "occupation", data.typed)
        keyClick(Qt.Key_Return)
        compare(reportsOf(section), [["occupationUpdated", "", true]])
        compare(section.occupation, "")
        tryCompare(input, "text", "--")

        const address = create(addressComponent, { address: { AddressLine1: "Main St 1", City: "Oslo" } },
                               ["addressUpdated"])
        typeInto(address, "city", data.typed)
        keyClick(Qt.Key_Return)
        compare(address.address.City, null)
        compare(reportsOf(address).length, 1)
        tryCompare(part(address, "cityTextInput"), "text", "--")
    }

    function test_oneReportPerCommit() {
        const section = createInfo({ email: "a@b.c" })
        const input = typeInto(section, "email", null)
        keyClick(Qt.Key_Return)
        typeInto(section, "email", "x")
        mouseClick(elsewhere)
        compare(reportsOf(section), [["emailUpdated", "a@b.c", false], ["emailUpdated", "x", false]])
        verify(!input.enabled)
    }

    function test_phone_data() {
        return [
            { tag: "digits and a leading plus", typed: "+4712", kept: "+4712" },
            { tag: "a second plus", typed: "+4+7", kept: "+47" },
            { tag: "a plus not first", typed: "47+1", kept: "471" },
            { tag: "letters, blanks, dashes", typed: "1a 2-3", kept: "123" },
            { tag: "sixteen digits", typed: "1234567890123456", kept: "123456789012345" }
        ]
    }

    function test_phone(data) {
        const section = createInfo()
        compare(typeInto(section, "phone", data.typed).text, data.kept)
        keyClick(Qt.Key_Return)
        compare(reportsOf(section), [["phoneUpdated", data.kept, false]])
    }

    // A blank stored as "-" or "--" opens empty, so the validator takes the field.
    function test_storedDashPhoneIsEditable_data() {
        return [{ tag: "-", phone: "-" }, { tag: "--", phone: "--" }]
    }

    function test_storedDashPhoneIsEditable(data) {
        const section = createInfo({ phone: data.phone })
        const input = typeInto(section, "phone", null)
        compare(input.text, "")
        keyClick(Qt.Key_1)
        mouseClick(elsewhere)
        compare(reportsOf(section), [["phoneUpdated", "1", false]])
        verify(!input.enabled)
    }

    // A stored text the validator refuses: leaving the field closes it, unchanged.
    function test_refusedStoredPhoneClosesWithoutCommit() {
        const section = createInfo({ phone: "+47 22 00" })
        const input = typeInto(section, "phone", null)
        keyClick(Qt.Key_A)
        mouseClick(elsewhere)
        tryVerify(() => !input.enabled)
        compare(reportsOf(section), [])
        compare(input.text, "+47 22 00")
    }

    function test_overLimitStoredValueSurvives() {
        const stored = "a-stored-address@an-example-domain.org"
        verify(stored.length > 35)
        const section = createInfo({ email: stored })
        const input = typeInto(section, "email", null)
        keyClick(Qt.Key_End)
        keyClick(Qt.Key_X)
        compare(input.text, stored)
        keyClick(Qt.Key_Return)
        compare(reportsOf(section), [["emailUpdated", stored, false]])
        // Shortened, it may not grow again past its new length.
        typeInto(section, "email", null)
        keyClick(Qt.Key_End)
        keyClick(Qt.Key_Backspace)
        keyClick(Qt.Key_X)
        compare(input.text, stored.substring(0, stored.length - 1))
        keyClick(Qt.Key_Return)
    }

    function test_typingTurnsTheLabelDark() {
        const section = createInfo()
        typeInto(section, "ethnicity", "a")
        compare(part(section, "ethnicityHeader").color, Colors.darkGray)
        compare(part(section, "ethnicityTextInput").color, Colors.lightGray)
        keyClick(Qt.Key_Return)
    }

    // The additional-information header stands for the address as well.
    function test_infoHeader_data() {
        return [
            { tag: "all blank", addressEmpty: true, empty: true },
            { tag: "an address", addressEmpty: false, empty: false },
            { tag: "a phone", addressEmpty: true, phone: "1", empty: false },
            { tag: "blanks only", addressEmpty: true, email: "  ", empty: false }
        ]
    }

    function test_infoHeader(data) {
        const section = createInfo({ addressEmpty: data.addressEmpty, phone: data.phone || "", email: data.email || "" })
        compare(section.empty, data.empty)
        compare(part(section, "headerText").color, data.empty ? Colors.lightGray : Colors.darkGray)
        compare(part(section, "headerText").text, "Additional information")
        compare(part(section, "headerIcon").source, Qt.url(data.empty ? "qrc:/assets/images/InfoLightGray.svg"
                                                                     : "qrc:/assets/images/InfoDarkGray.svg"))
        compare(section.height, 245)
    }

    function test_infoHeaderFollowsCommits() {
        const section = createInfo()
        typeInto(section, "occupation", "Nurse")
        keyClick(Qt.Key_Return)
        typeInto(section, "occupation", "")
        section.addressEmpty = false
        keyClick(Qt.Key_Return)
        compare(reportsOf(section).map(report => report[2]), [false, false])
        section.addressEmpty = true
        typeInto(section, "occupation", null)
        keyClick(Qt.Key_Return)
        compare(reportsOf(section)[2][2], true)
    }

    function test_foldingHides() {
        const section = createInfo()
        section.folded = true
        verify(!section.visible)
        section.folded = false
        verify(section.visible)
    }

    // Address

    function test_semicolonRefusedInTheAddressLines_data() {
        return ["addressLine1", "addressLine2", "city", "country"].map(stem => ({ tag: stem, stem: stem }))
    }

    function test_semicolonRefusedInTheAddressLines(data) {
        const section = create(addressComponent, {}, ["addressUpdated"])
        compare(typeInto(section, data.stem, "a;b").text, "ab")
        keyClick(Qt.Key_Return)
        compare(reportsOf(section).length, 1)
    }

    function test_postalCodeTakesDigitsOnly() {
        const section = create(addressComponent, {}, ["addressUpdated"])
        compare(typeInto(section, "postalCode", "12 a-3;4567890123456").text, "123456789012345")
        keyClick(Qt.Key_Return)
        compare(section.address.PostalCode, "123456789012345")
    }

    function test_emptyingTheOnlyValue() {
        const address = { AddressLine1: "", AddressLine2: "Flat 2", PostalCode: "", City: "", Country: "" }
        const section = create(addressComponent, { address: address }, ["addressUpdated"])
        verify(!section.empty)
        typeInto(section, "addressLine2", "")
        keyClick(Qt.Key_Return)
        compare(reportsOf(section).length, 1)
        const reported = reportsOf(section)[0][1]
        verify(reported === section.address)
        compare(reported.AddressLine2, null)
        compare(reported.AddressLine1, "", "the other keys as they were")
        compare(reportsOf(section)[0][2], true, "empty before the signal")
    }

    function test_addressEmptiness_data() {
        return [
            { tag: "no keys", address: {}, empty: true },
            { tag: "no patient", address: PatientFields.noPatientAddress(), empty: true },
            { tag: "organisation", address: {}, organizationName: "Org", empty: false },
            { tag: "a line", address: { City: "Oslo" }, empty: false }
        ]
    }

    function test_addressEmptiness(data) {
        const section = create(addressComponent, { address: data.address,
                                                   organizationName: data.organizationName || "" }, [])
        compare(section.empty, data.empty)
        compare(part(section, "addressLine1TextInput").text, "--")
        verify(!part(section, "headerText").visible)
        compare(section.height, 320)
    }

    function test_organisationCommits() {
        const section = create(addressComponent, { organizationName: "Org" },
                               ["organizationNameUpdated", "organizationSiteUpdated"])
        typeInto(section, "organizationSite", "North")
        keyClick(Qt.Key_Return)
        typeInto(section, "organizationName", "--")
        keyClick(Qt.Key_Return)
        compare(reportsOf(section), [["organizationSiteUpdated", "North", false],
                                  ["organizationNameUpdated", "", false]])
    }

    // Comments

    function openComments(section) {
        mouseClick(part(section, "commentsClickArea"))
        const edit = part(section, "commentsTextInput")
        verify(edit.activeFocus)
        return edit
    }

    function test_commentsLimit() {
        const section = create(commentsComponent, { comments: "x".repeat(250) }, ["commentsUpdated"])
        const edit = openComments(section)
        for (const ch of "abcdefg")
            keyClick(ch)
        compare(edit.length, 255)
        compare(part(section, "characterCounterText").text, "255/255")
        // A paste into the middle keeps the first 255 characters.
        edit.cursorPosition = 10
        edit.insert(10, "y".repeat(30))
        compare(edit.length, 255)
        compare(edit.cursorPosition, 255)
        compare(edit.text.substring(10, 40), "y".repeat(30))
        keyClick(Qt.Key_Return)
        compare(reportsOf(section)[0][1].length, 255)
    }

    function test_longerStoredCommentSurvives() {
        const stored = "z".repeat(300)
        const section = create(commentsComponent, { comments: stored }, ["commentsUpdated"])
        const edit = part(section, "commentsTextInput")
        compare(edit.text, stored)
        openComments(section)
        keyClick(Qt.Key_End)
        keyClick(Qt.Key_A)
        compare(edit.length, 300)
        keyClick(Qt.Key_Return)
        compare(reportsOf(section), [["commentsUpdated", stored, false]])
    }

    function test_commentsReturnCommitsWithoutALineBreak() {
        const section = create(commentsComponent, { comments: "" }, ["commentsUpdated"])
        compare(part(section, "headerText").color, Colors.lightGray)
        openComments(section)
        keyClick(Qt.Key_A)
        keyClick(Qt.Key_Return)
        compare(reportsOf(section), [["commentsUpdated", "a", false]])
        compare(part(section, "headerText").color, Colors.darkGray)
        const edit = openComments(section)
        keyClick(Qt.Key_Backspace)
        mouseClick(elsewhere)
        compare(reportsOf(section)[1], ["commentsUpdated", "", true])
        verify(edit.readOnly)
    }

    // Escape restores the comment held before and closes the box with no report, as
    // in the card's other fields; the next opening edits the stored comment.
    function test_commentsEscapeRestores() {
        const section = create(commentsComponent, { comments: "note" }, ["commentsUpdated"])
        const edit = openComments(section)
        keyClick(Qt.Key_Backspace)
        keyClick(Qt.Key_X)
        keyClick(Qt.Key_Escape)
        compare(edit.text, "note")
        verify(edit.readOnly)
        verify(!edit.activeFocus)
        mouseClick(elsewhere)
        compare(reportsOf(section), [])
        openComments(section)
        keyClick(Qt.Key_Y)
        keyClick(Qt.Key_Return)
        compare(reportsOf(section), [["commentsUpdated", "notey", false]])
    }

    function test_commentsBoxSize_data() {
        const S = Sizes.ScreenSize
        return [
            { tag: "large", screen: S.Large, box: 85, section: 150 },
            { tag: "medium", screen: S.Medium, box: 185, section: 250 },
            { tag: "small", screen: S.Small, box: 185, section: 250 }
        ]
    }

    function test_commentsBoxSize(data) {
        ViewportStore.screenType = data.screen
        const section = create(commentsComponent, { comments: "  " }, [])
        compare(part(section, "container").height, data.box)
        compare(section.implicitHeight, data.section)
        verify(!section.empty, "blanks are a comment")
    }

    // Ocular health

    function conditionsModel(stored) {
        const model = createTemporaryObject(conditionsComponent, testCase)
        for (const element of PatientFields.parseEyeHealthConditions(stored))
            model.append(element)
        return model
    }

    readonly property var healthSignals: ["vaUncorrectedUpdated", "eyeConditionsUpdated",
                                          "otherEyeConditionsUpdated", "correctionGivenUpdated"]

    function createHealth(props) {
        return create(healthComponent, props, healthSignals)
    }

    function test_healthEmptiness_data() {
        return [
            { tag: "nothing", props: {}, empty: true },
            { tag: "no patient", props: { vaUncorrected: { OD: "-", OS: "-", Bino: "-" } }, empty: true },
            { tag: "an acuity", props: { vaUncorrected: { OD: "", OS: "0.1000", Bino: "" } }, empty: false },
            { tag: "a condition", props: { conditions: "Cataracts" }, empty: false },
            { tag: "other conditions", props: { otherEyeConditions: "x" }, empty: false },
            { tag: "correction", props: { correctionGiven: true }, empty: false }
        ]
    }

    function test_healthEmptiness(data) {
        const props = Object.assign({}, data.props)
        props.eyeConditions = conditionsModel(props.conditions || "")
        delete props.conditions
        const section = createHealth(props)
        compare(section.empty, data.empty)
        compare(part(section, "headerIcon").source, Qt.url(data.empty ? "qrc:/assets/images/EyeLightGray.svg"
                                                                     : "qrc:/assets/images/EyeDarkGray.svg"))
        compare(part(section, "vaOD").input.text, "")
        compare(section.height, 320)
    }

    function test_acuityCommitAndTab() {
        const va = { OD: "", OS: "", Bino: "" }
        const section = createHealth({ vaUncorrected: va })
        mouseClick(part(section, "vaOD"))
        keyClick(Qt.Key_1)
        keyClick(Qt.Key_Tab)
        compare(reportsOf(section), [["vaUncorrectedUpdated", section.vaUncorrected, false]])
        compare(section.vaUncorrected.OD, "0.0000")
        verify(part(section, "vaOS").input.activeFocus)
        keyClick(Qt.Key_Tab)
        keyClick(Qt.Key_Tab)
        verify(part(section, "vaOD").input.activeFocus)
        part(section, "vaOD").input.selectAll()
        keyClick(Qt.Key_Delete)
        keyClick(Qt.Key_Return)
        compare(reportsOf(section).length, 2)
        compare(section.vaUncorrected.OD, "")
        compare(reportsOf(section)[1][2], true, "empty again before the signal")
    }

    function test_eyeHeadings_data() {
        return [
            { tag: "not set", notation: undefined, both: "OU" },
            { tag: "OD OS OU", notation: 0, both: "OU" },
            { tag: "R L", notation: 1, both: "R+L" }
        ]
    }

    function test_eyeHeadings(data) {
        const props = { eyeConditions: conditionsModel("") }
        if (data.notation !== undefined)
            props.eyeNotation = data.notation
        const section = createHealth(props)
        compare(part(section, "bothEyesHeading").text, data.both)
    }

    function openConditions(section) {
        mouseClick(part(section, "eyeConditionsButtonArea"))
        const popup = part(section, "eyeConditionsPopup")
        tryCompare(popup, "opened", true)
        return popup
    }

    function conditionRows(section) {
        const list = part(section, "eyeConditionsList")
        const rows = []
        for (let i = 0; i < list.count; ++i) {
            list.positionViewAtIndex(i, ListView.Contain)
            rows.push(list.itemAtIndex(i))
        }
        list.positionViewAtBeginning()
        return rows
    }

    function test_conditionsListShowsTheStoredTicks() {
        const section = createHealth({ eyeConditions: conditionsModel("Glaucoma;DryEye") })
        const popup = openConditions(section)
        const rows = conditionRows(section)
        compare(rows.length, 10)
        compare(rows.map(row => findChild(row, "eyeConditionBox").checked).map((t, i) => t ? i + 1 : 0)
                    .filter(n => n > 0), [4, 5])
        compare(findChild(rows[5], "eyeConditionText").text, "High intraocular pressure (IOP)")
        compare(findChild(rows[3], "indicator").color, Colors.vxOrange)
        compare(findChild(rows[0], "indicator").border.color, Colors.slateGray)
        const button = part(section, "eyeConditionsButton")
        compare(popup.width, button.width + 80)
        compare(popup.x, -80)
        compare(popup.height, 200)
        keyClick(Qt.Key_Escape)
        tryCompare(popup, "visible", false)
    }

    function test_closingReportsOnce() {
        const model = conditionsModel("")
        const section = createHealth({ eyeConditions: model })
        const popup = openConditions(section)
        const box = findChild(conditionRows(section)[0], "eyeConditionBox")
        mouseClick(box)
        compare(model.get(0).checked, true)
        compare(part(section, "eyeConditionsHeader").color, Colors.darkGray)
        verify(section.empty, "the header waits for the close")
        mouseClick(box)
        mouseClick(box)
        keyClick(Qt.Key_Escape)
        tryCompare(popup, "visible", false)
        compare(reportsOf(section), [["eyeConditionsUpdated", model, false]])
        compare(model.get(0).checked, true)
        // Opened and closed untouched: one report all the same.
        openConditions(section)
        keyClick(Qt.Key_Escape)
        tryCompare(popup, "visible", false)
        compare(reportsOf(section).length, 2)
    }

    function test_correctionBox() {
        const section = createHealth({ eyeConditions: conditionsModel("") })
        const box = part(section, "correctionGivenCheckBox")
        mouseClick(box)
        mouseClick(box)
        compare(reportsOf(section), [["correctionGivenUpdated", true, false], ["correctionGivenUpdated", false, true]])
        section.correctionGiven = true
        compare(part(section, "correctionGivenHeader").color, Colors.darkGray)
        section.correctionGiven = false
        compare(reportsOf(section).length, 2, "values the card passes in are not reported")
        verify(!box.checked)
    }

    function test_otherConditions() {
        const section = createHealth({ eyeConditions: conditionsModel(""), otherEyeConditions: "Floaters" })
        verify(!section.empty)
        compare(typeInto(section, "otherConditions", "x".repeat(31)).text.length, 30)
        typeInto(section, "otherConditions", "")
        keyClick(Qt.Key_Return)
        compare(reportsOf(section), [["otherEyeConditionsUpdated", "", true]])
    }
}
