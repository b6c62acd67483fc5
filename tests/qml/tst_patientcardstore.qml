import QtQuick
import QtTest
import BrenvikSolo.Cpp.Extensions 1.0
import "../../ui/global"
import "../../ui/store"

// Edits of the prescriptions and the additional information in the card as the pages
// host it: each edit reaches the facade call that stores it, with the arguments the
// page builds, and the card built anew from the stored record shows it.
TestCase {
    id: testCase
    name: "PatientCardStore"
    when: windowShown
    visible: true
    width: 1000
    height: 1100

    Component {
        id: hostComponent
        PatientCardHost {
            width: testCase.width
            storeEdits: true
        }
    }

    // Takes the focus when clicked.
    TextInput {
        id: elsewhere
        x: 980
        y: 1080
        width: 20
        height: 20
    }

    readonly property var patient: ({
        study_ID: "S-1001", glasses_cylinder_right: "-1.00", glasses_axis_right: "90", glasses_se_right: "-0.50",
        subjective_sphere_right: "", patient_address: "Main St 1;;1000;Springfield;Norway", country: "Norway",
        uncorrected_va_right: "-", uncorrected_va_left: "-", uncorrected_va_bino: "-",
        eye_health_conditions: "Retina;Glaucoma", correction_given: "0", additional_comments: ""
    })

    function initTestCase() {
        VxLanguage.updateLanguage("EN")
    }

    function init() {
        failOnWarning(/./)
        MainController.testReset()
        ViewportStore.screenType = Sizes.ScreenSize.Large
    }

    function createHost() {
        const host = createTemporaryObject(hostComponent, testCase, { record: patient })
        host.loadRecord()
        host.reload()
        verify(host.card)
        waitForRendering(host.card)
        return host
    }

    function part(host, name) {
        const found = findChild(host.card, name)
        verify(found, name)
        return found
    }

    function stored(name) {
        const calls = MainController.testCallsNamed(name)
        compare(calls.length, 1, name)
        return calls[0].args
    }

    function typeInto(field, text) {
        field.input.selectAll()
        keyClick(Qt.Key_Delete)
        for (const ch of text)
            keyClick(ch)
    }

    function editGrid(host, section, fieldName, text) {
        const field = findChild(part(host, section), fieldName)
        mouseClick(field)
        verify(field.input.activeFocus)
        typeInto(field, text)
        keyClick(Qt.Key_Return)
    }

    function editRow(host, stem, text) {
        mouseClick(part(host, stem + "ClickArea"))
        const input = part(host, stem + "TextInput")
        input.selectAll()
        keyClick(Qt.Key_Delete)
        for (const ch of text)
            keyClick(ch)
        keyClick(Qt.Key_Return)
    }

    function test_prescriptions_data() {
        return [
            { tag: "glasses", section: "currentGlasses", call: "updatePatientGlasses", prefix: "glasses" },
            { tag: "subjective", section: "subjectiveRefraction", call: "updatePatientPrescription",
              prefix: "subjective" }
        ]
    }

    function test_prescriptions(data) {
        const host = createHost()
        const builds = host.builds
        editGrid(host, data.section, "sOD", "-1")
        const [list, id] = stored(data.call)
        compare(id, "S-1001")
        compare(list.length, 8)
        compare(list[0].OD, "-1.00")
        compare(list[1].Bino, "", "no binocular cell in rows 0 to 5")
        compare(host.builds, builds + 1)
        compare(host.record[data.prefix + "_sphere_right"], "-1.00")
        const section = part(host, data.section)
        compare(findChild(section, "sOD").input.text, "-1.00")
        compare(findChild(section, "eOD").input.text, data.prefix === "glasses" ? "-1.50" : "-1.00")
    }

    // An emptied cell goes to the store as "" and comes back as "-", shown empty.
    function test_emptiedCylinderReadsBackEmpty() {
        const host = createHost()
        editGrid(host, "currentGlasses", "cOD", "")
        const [list] = stored("updatePatientGlasses")
        compare([list[1].OD, list[2].OD, list[3].OD], ["", "", ""])
        compare([list[0].OD, list[1].OS], ["-", "-"])
        compare([host.record.glasses_cylinder_right, host.record.glasses_axis_right], ["-", "-"])
        compare([host.currentGlasses.get(1).OD, host.currentGlasses.get(2).OD], ["-", "-"])
        compare(findChild(part(host, "currentGlasses"), "aOD").input.text, "")
    }

    function test_oneLineFields_data() {
        return [
            { tag: "ethnicity", stem: "ethnicity", typed: "Sami", column: "patient_ethnicity" },
            { tag: "phone", stem: "phone", typed: "+4712", column: "patient_phone" },
            { tag: "organisation", stem: "organizationName", typed: "Clinic", column: "organization_name" },
            { tag: "site emptied", stem: "organizationSite", typed: "", column: "organization_site" },
            { tag: "other conditions", stem: "otherConditions", typed: "Floaters",
              column: "other_eye_health_conditions" }
        ]
    }

    function test_oneLineFields(data) {
        const host = createHost()
        editRow(host, data.stem, data.typed)
        compare(stored("updatePatientField"), [data.column, data.typed, "S-1001"])
        tryCompare(part(host, data.stem + "TextInput"), "text", data.typed === "" ? "--" : data.typed)
    }

    function test_address() {
        const host = createHost()
        editRow(host, "city", "Oslo")
        const [address, id] = stored("updatePatientAddress")
        compare(address, { AddressLine1: "Main St 1", AddressLine2: "", PostalCode: "1000", City: "Oslo",
                           Country: "Norway" })
        compare(host.record.patient_address, "Main St 1;;1000;Oslo;Norway")
        tryCompare(part(host, "cityTextInput"), "text", "Oslo")
        compare(part(host, "postalCodeTextInput").text, "1000")
        verify(!part(host, "patientAddressInfo").empty)
    }

    function test_uncorrectedAcuity() {
        const host = createHost()
        compare(part(host, "vaOD").input.text, "")
        const field = part(host, "vaOD")
        mouseClick(field)
        typeInto(field, "0.5")
        keyClick(Qt.Key_Return)
        compare(stored("updatePatientVaUncorrected"), ["0.3010", "-", "-", "S-1001"])
        compare(part(host, "vaOD").input.text, "0.50")
        verify(!part(host, "patientEyesHealthlInfo").empty)
    }

    // The list is saved whole at each close, and the keys this program does not show
    // are kept.
    function test_conditionsKeepUnknownKeys() {
        const host = createHost()
        const builds = host.builds
        mouseClick(part(host, "eyeConditionsButtonArea"))
        const popup = part(host, "eyeConditionsPopup")
        tryCompare(popup, "opened", true)
        const list = part(host, "eyeConditionsList")
        tryVerify(() => list.itemAtIndex(0) !== null)
        mouseClick(findChild(list.itemAtIndex(0), "eyeConditionBox"))
        keyClick(Qt.Key_Escape)
        tryCompare(host, "builds", builds + 1)
        const [conditions] = stored("updatePatientEyeConditions")
        compare(conditions.length, 11)
        compare(conditions[10], { key: "Retina", checked: true })
        compare(host.record.eye_health_conditions, "Cataracts;Glaucoma;Retina")
        compare(host.eyeHealthConditions.get(0).checked, true)
        compare(host.eyeHealthConditions.get(4).checked, true)
    }

    function test_correctionAndComments() {
        const host = createHost()
        mouseClick(part(host, "correctionGivenCheckBox"))
        compare(stored("updatePatientField"), ["correction_given", "1", "S-1001"])
        verify(part(host, "correctionGivenCheckBox").checked)
        mouseClick(part(host, "commentsClickArea"))
        keyClick(Qt.Key_A)
        mouseClick(elsewhere)
        const calls = MainController.testCallsNamed("updatePatientField")
        compare(calls[1].args, ["additional_comments", "a", "S-1001"])
        compare(part(host, "commentsTextInput").text, "a")
    }
}
