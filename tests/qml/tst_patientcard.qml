import QtQuick
import QtTest
import "../../ui/global"
import "../../ui/store"

// The patient card's frame in its host: heights by screen class and fold state,
// the fold arrow, the input-focus flag, the guard while the record has no study id,
// the relayed section signals, and the host building the card anew after each edit.
TestCase {
    id: testCase
    name: "PatientCard"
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

    function initTestCase() {
        VxLanguage.updateLanguage("EN")
    }

    function cleanup() {
        ViewportStore.screenType = Sizes.ScreenSize.Large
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

    function warning(host) {
        return part(host, "msg")
    }

    function test_heights_data() {
        const S = Sizes.ScreenSize
        return [
            { tag: "small folded", screen: S.Small, folded: true, content: 80, rows: [60, 60, 60] },
            { tag: "small unfolded", screen: S.Small, folded: false, content: 2270, rows: [1005, 905, 300] },
            { tag: "medium folded", screen: S.Medium, folded: true, content: 80, rows: [60, 60, 60] },
            { tag: "medium unfolded", screen: S.Medium, folded: false, content: 2270, rows: [1005, 905, 300] },
            { tag: "large folded", screen: S.Large, folded: true, content: 350, rows: [330, 330, 190] },
            { tag: "large unfolded", screen: S.Large, folded: false, content: 910, rows: [330, 330, 190] }
        ]
    }

    function test_heights(data) {
        ViewportStore.screenType = data.screen
        const host = createHost({ folded: data.folded })
        const info = part(host, "info")
        compare(info.contentHeight, data.content)
        compare(host.card.implicitHeight, Sizes.widgetHeaderHeight + info.topPadding + data.content + info.bottomPadding)
        const rows = ["colContainer", "colContainer2", "colContainer3"].map(name => part(host, name).height)
        compare(rows, data.rows)
        // Folded, the lower sections and separators hide; the identity section shows
        // its study-id row alone on the smaller screens.
        compare(part(host, "patientAdditionalInfo").visible, !data.folded)
        compare(part(host, "upperSeparator").visible, !data.folded)
        const small = data.screen !== Sizes.ScreenSize.Large
        compare(part(host, "subjectiveRefraction").visible, !(small && data.folded))
        compare(part(host, "basicInfoComponent").implicitHeight, small ? (data.folded ? 60 : 303) : 330)
    }

    function test_screenClassChangeRelaysOutAtOnce() {
        ViewportStore.screenType = Sizes.ScreenSize.Medium
        const host = createHost({ folded: false })
        const info = part(host, "info")
        compare(info.contentHeight, 2270)
        ViewportStore.screenType = Sizes.ScreenSize.Large
        compare(info.contentHeight, 910)
        tryCompare(part(host, "colContainer"), "height", 330)
        compare(host.folded, false)
    }

    function test_arrowAsksForTheOppositeAndTakesTheFocus_data() {
        return [
            { tag: "unfolded", folded: false, rotation: 90 },
            { tag: "folded", folded: true, rotation: 270 }
        ]
    }

    function test_arrowAsksForTheOppositeAndTakesTheFocus(data) {
        const host = createHost({ folded: data.folded })
        const arrow = part(host, "unfoldIndicator")
        compare(arrow.children[0].rotation, data.rotation)
        // Editing the name: the field holds the focus, and with it the pane.
        mouseClick(part(host, "nameClickArea"))
        verify(part(host, "nameTextInput").activeFocus)
        verify(host.card.hasInputFocus)
        host.clearReports()
        mouseClick(arrow)
        compare(host.reports[0].name, "foldWidget")
        compare(host.reports[0].args, [!data.folded])
        // The field lost the focus after the request and committed its name.
        verify(!host.card.hasInputFocus)
        verify(!part(host, "info").focus)
        compare(host.reportsNamed("nameUpdated").length, 1)
        compare(host.reportsNamed("foldWidget").length, 1)
    }

    // A committed name closes its field: the card holds nothing typed any longer.
    function test_aCommittedFieldLeavesNoInputFocus() {
        const host = createHost()
        mouseClick(part(host, "nameClickArea"))
        verify(host.card.hasInputFocus)
        keyClick(Qt.Key_Return)
        verify(!part(host, "nameTextInput").activeFocus)
        verify(!host.card.hasInputFocus)
    }

    function test_inputFocusFollowsTypingNotThePopUps() {
        const host = createHost()
        mouseClick(part(host, "nameClickArea"))
        keyClick(Qt.Key_X)
        verify(host.card.hasInputFocus)
        mouseClick(part(host, "dateClickArea"))
        const birthday = part(host, "bdayFloatingMenu")
        tryCompare(birthday, "opened", true)
        verify(!host.card.hasInputFocus)
        keyClick(Qt.Key_Escape)
        tryCompare(birthday, "visible", false)
        mouseClick(part(host, "genderClickArea"))
        const gender = part(host, "genderFloatingMenu")
        tryCompare(gender, "opened", true)
        verify(!host.card.hasInputFocus)
        keyClick(Qt.Key_Escape)
        tryCompare(gender, "visible", false)
    }

    // Every part of the card a user can click, beside the study-id row.
    readonly property var guardedParts: ["subjectiveRefraction", "currentGlasses", "patientAdditionalInfo",
                                         "patientAddressInfo", "patientEyesHealthlInfo", "patientAdditionalComments",
                                         "nameIcon", "nameClickArea", "birthdayIcon", "dateClickArea", "genderIcon",
                                         "genderClickArea"]

    function test_emptyStudyIdBlocksEverythingButTheStudyId_data() {
        return [{ tag: "empty", id: "" }, { tag: "one dash", id: "-" }, { tag: "two dashes", id: "--" }]
    }

    function test_emptyStudyIdBlocksEverythingButTheStudyId(data) {
        const host = createHost({ studyID: data.id, folded: false })
        const msg = warning(host)
        for (const name of guardedParts) {
            mouseClick(part(host, name))
            tryCompare(msg, "opened", true, 1000, name)
            verify(!part(host, "bdayFloatingMenu").visible, name)
            verify(!part(host, "genderFloatingMenu").visible, name)
            verify(!part(host, "nameTextInput").enabled, name)
            mouseClick(findChild(msg.contentItem, "okBtn"))
            tryCompare(msg, "visible", false)
        }
        compare(msg.secondaryInfo, "Please assign a patient ID before editing patient information.")
        compare(msg.primaryInfo, "")
        // The study id stays editable: the field opens empty.
        mouseClick(part(host, "idClickArea"))
        const field = part(host, "idTextInput")
        verify(field.activeFocus)
        compare(field.text, "")
        verify(!msg.visible)
        compare(host.reports.filter(report => report.name !== "idUpdated").length, 0)
    }

    function test_otherStudyIdsAreNotGuarded_data() {
        return [{ tag: "three dashes", id: "---" }, { tag: "a space", id: " " }]
    }

    function test_otherStudyIdsAreNotGuarded(data) {
        const host = createHost({ studyID: data.id })
        mouseClick(part(host, "subjectiveRefraction"))
        mouseClick(part(host, "patientAdditionalComments"))
        mouseClick(part(host, "nameClickArea"))
        verify(part(host, "nameTextInput").activeFocus)
        mouseClick(part(host, "genderClickArea"))
        tryCompare(part(host, "genderFloatingMenu"), "opened", true)
        verify(!warning(host).visible)
        keyClick(Qt.Key_Escape)
    }

    function test_sectionSignalsLeaveTheCardUnchanged_data() {
        const address = { AddressLine1: "1 Main St", AddressLine2: "", PostalCode: "", City: "", Country: "" }
        return [
            { tag: "subjective", section: "subjectiveRefraction", signal: "subRefractionUpdated", model: true },
            { tag: "glasses", section: "currentGlasses", signal: "glassesUpdated", model: true },
            { tag: "ethnicity", section: "patientAdditionalInfo", signal: "ethnicityUpdated", value: "" },
            { tag: "occupation", section: "patientAdditionalInfo", signal: "occupationUpdated", value: "Nurse" },
            { tag: "grade", section: "patientAdditionalInfo", signal: "studentCurrentGradeUpdated", value: "5" },
            { tag: "qualification", section: "patientAdditionalInfo", signal: "academicQualificationUpdated",
              value: "-" },
            { tag: "phone", section: "patientAdditionalInfo", signal: "phoneUpdated", value: "+34 600" },
            { tag: "email", section: "patientAdditionalInfo", signal: "emailUpdated", value: "a@b.c" },
            { tag: "address", section: "patientAddressInfo", signal: "addressUpdated", value: address },
            { tag: "organisation", section: "patientAddressInfo", signal: "organizationNameUpdated", value: "Org" },
            { tag: "site", section: "patientAddressInfo", signal: "organizationSiteUpdated", value: "" },
            { tag: "acuity", section: "patientEyesHealthlInfo", signal: "vaUncorrectedUpdated",
              value: { OD: "0.1000", OS: "", Bino: "-" } },
            { tag: "conditions", section: "patientEyesHealthlInfo", signal: "eyeConditionsUpdated", model: true },
            { tag: "other conditions", section: "patientEyesHealthlInfo", signal: "otherEyeConditionsUpdated",
              value: "x" },
            { tag: "correction", section: "patientEyesHealthlInfo", signal: "correctionGivenUpdated", value: true },
            { tag: "comments", section: "patientAdditionalComments", signal: "commentsUpdated", value: "" }
        ]
    }

    function test_sectionSignalsLeaveTheCardUnchanged(data) {
        const host = createHost()
        const value = data.model ? host.subjectiveRefraction : data.value
        part(host, data.section)[data.signal](value)
        compare(host.reports.length, 1)
        compare(host.reports[0].name, data.signal)
        verify(host.reports[0].args[0] === value, "the same value, not a copy")
    }

    function test_inputsReachTheSections() {
        const host = createHost({ patientEmail: "a@b.c", additionalComments: "note", correctionGiven: true })
        compare(part(host, "patientAdditionalInfo").email, "a@b.c")
        compare(part(host, "patientAdditionalComments").comments, "note")
        verify(part(host, "patientEyesHealthlInfo").eyeConditions === host.eyeHealthConditions)
        verify(part(host, "patientAddressInfo").address === host.patientAddress)
        verify(part(host, "subjectiveRefraction").subjectiveRefraction === host.subjectiveRefraction)
        compare(part(host, "patientAdditionalInfo").addressEmpty, part(host, "patientAddressInfo").empty)
        host.patientEmail = "c@d.e"
        compare(part(host, "patientAdditionalInfo").email, "c@d.e")
    }

    // The pages store each edit and build the card anew inside the signal's handler;
    // the old card finishes its own steps on objects that still exist.
    function test_hostRebuildsTheCardAfterEachEdit() {
        failOnWarning(/./)
        const host = createHost({ storeEdits: true })
        const builds = host.builds

        mouseClick(part(host, "nameClickArea"))
        keyClick(Qt.Key_End)
        keyClick(Qt.Key_Z)
        keyClick(Qt.Key_Return)
        compare(host.patientName, "Ada Lovelacez")
        compare(host.builds, builds + 1)
        tryCompare(part(host, "nameTextInput"), "text", "Ada Lovelacez")

        mouseClick(part(host, "dateClickArea"))
        const popup = part(host, "bdayFloatingMenu")
        tryCompare(popup, "opened", true)
        keyClick(Qt.Key_Escape)
        tryCompare(host, "builds", builds + 2)
        compare(host.reportsNamed("birthdayUpdated")[0].args, ["05/03/1990"])

        mouseClick(part(host, "genderClickArea"))
        const chooser = part(host, "genderFloatingMenu")
        tryCompare(chooser, "opened", true)
        mouseClick(findChild(chooser.contentItem, "optionsView").itemAtIndex(0))
        compare(host.patientGender, "Male")
        compare(host.builds, builds + 3)

        mouseClick(part(host, "idClickArea"))
        keyClick(Qt.Key_9)
        keyClick(Qt.Key_Return)
        compare(host.studyID, "S-10019")
        compare(host.reportsNamed("idUpdated").length, 1)
        compare(host.builds, builds + 4)
        wait(50)
        compare(part(host, "idTextInput").text, "S-10019")
    }
}
