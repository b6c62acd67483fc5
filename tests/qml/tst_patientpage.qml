import QtQuick
import QtQuick.Controls
import QtTest
import BrenvikSolo.Cpp.Extensions
import "../../ui/global"
import "../../ui/store"
import "../../ui/screens/PatientLog"
import "../../ui/components/PDFReport"

// The patient page over a records store of the fake facade: a patient with two result
// sets, sets no patient owns, the study-id rules of both tabs, the add-result pop-up,
// the values of the timeline, the report of several sets, the units and the screening
// switch with and without a device.
TestCase {
    id: testCase
    name: "PatientPage"
    when: windowShown
    visible: true
    width: 1300
    height: 900

    ListModel {
        id: languages
    }

    ListModel {
        id: sections
        ListElement { key: "PatientReportMenu.PatientInfo"; checked: true }
        ListElement { key: "PatientReportMenu.Refraction"; checked: true }
    }

    ListModel {
        id: noSubjective
    }

    Component {
        id: pageComponent
        PatientPage {
            width: 1280
            height: 900
            headerSelected: "Patients"
            studyID: "P-1"
            patientId: 0
            serialNumber: ""
            resetIndex: 0
            language: "EN"
            languageOptions: languages
            active: true
        }
    }

    Component {
        id: wizardComponent
        PDFMainPopUp {
            width: 390
            height: 560
            studyId: "P-1"
            patientId: 0
            serialNumber: ""
            subjectiveRefraction: noSubjective
            pdfReportSavedStatus: false
            configStoreName: ""
            configStoreAddress: ""
            configStoreLogoDir: ""
            configVisualExamHandle1: 1
            configVisualExamHandle2: 1
            configCustomMessage: ""
            configCustomMessageCheck: 0
            saveStatusPdfReport: false
            pdfFinished: false
            platform: "linux"
            opensDialogs: false
        }
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    property int screenAtStart

    function initTestCase() {
        VxLanguage.updateLanguage("EN")
        screenAtStart = ViewportStore.screenType
    }

    function cleanup() {
        ViewportStore.screenType = screenAtStart
    }

    function init() {
        MainController.testReset()
        MainController.testPatients = [
            { studyID: "P-2", patientName: "Bo", date: "" },
            { studyID: "P-1", patientName: "Ana Lind", date: "",
              record: { patient_birthday: "15/06/2020", patient_address: "Main St 1;;1000;Springfield;Norway",
                        correction_given: "1", eye_health_conditions: "DryEye;Glaucoma",
                        subjective_sphere_right: "-1.00", subjective_prism_left: "2.5" } }
        ]
        MainController.testResultSets = [
            // The older set of P-1, two OD and one OS result.
            { patientId: 7, serialNumber: "K2300117", resetIndex: 1, date: "10/03/2025 09:00:00", studyID: "P-1",
              right: [result("10/03/2025 09:00:00", { s: -1.12 }), result("10/03/2025 09:01:00", { s: -2 })],
              left: [result("10/03/2025 09:00:30", { s: 0.5 })] },
            // The newer set of P-1.
            { patientId: 8, serialNumber: "K2300117", resetIndex: 1, date: "12/03/2025 10:00:00", studyID: "P-1",
              right: [result("12/03/2025 10:00:00", { s: 1 }), result("12/03/2025 10:01:00", { s: 1.5 }),
                      result("12/03/2025 10:02:00", { s: 2 })],
              left: [result("12/03/2025 10:00:30", { s: 0.25 })] },
            // Sets no patient owns.
            { patientId: 7, serialNumber: "S2300042", resetIndex: 2, date: "13/03/2025 11:00:00", studyID: "",
              right: [result("13/03/2025 11:00:00", { s: -0.5 })], left: [] },
            { patientId: 12, serialNumber: "s9000001", resetIndex: 0, date: "14/03/2025 08:00:00", studyID: "-",
              right: [result("14/03/2025 08:00:00")], left: [] }
        ]
    }

    function result(dateTime, extra) {
        return Object.assign({ dateTime: dateTime, s: 0, c: -0.5, a: 90, se: -0.25 }, extra || {})
    }

    function makePage(properties) {
        const page = createTemporaryObject(pageComponent, testCase, properties || {})
        verify(page)
        return page
    }

    function openResultSet(patientId, serialNumber, resetIndex) {
        return makePage({ headerSelected: "Results", studyID: "", patientId: patientId, serialNumber: serialNumber,
                          resetIndex: resetIndex })
    }

    function spyOn(target, signalName) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: signalName })
    }

    function card(page) {
        return findChild(page, "patientInfoLoader").item
    }

    function setOf(patientId, serialNumber, resetIndex) {
        return MainController.testResultSets.find(r => r.patientId === patientId && r.serialNumber === serialNumber
                                                  && r.resetIndex === resetIndex)
    }

    function dateGroups(item, found) {
        found = found || []
        for (let i = 0; i < item.children.length; ++i) {
            const child = item.children[i]
            if (child.objectName === "dateGroup")
                found.push(child)
            dateGroups(child, found)
        }
        return found
    }

    // --- loading ---

    function test_aPatientWithTwoSets() {
        const page = makePage()
        compare(page.__studyID, "P-1")
        compare(page.__patientName, "Ana Lind")
        compare(page.__patientAddress.City, "Springfield")
        compare(page.__correctionGiven, true)
        compare(page.__subjectiveRefraction.get(0).OD, "-1.00")
        const groups = page.orderResults()
        compare(groups.length, 2)
        // Newest first, each set numbered from its count down to 1.
        compare([groups[0].patientId, groups[1].patientId], ["8", "7"])
        compare(groups[0].nRightTests, 3)
        compare([0, 1, 2].map(i => groups[0].rightResults.get(i).goodResultNumber), [3, 2, 1])
        compare(groups[1].nRightTests, 2)
        // A "K" serial number: the keratometry timeline and toolbar.
        verify(findChild(page, "testResults").keratometry)
        compare(findChild(page, "topNavBar").deviceModel, 1)
        // The date of the set read first: the newest set's newest OD result.
        compare(page.__date, "12/03/2025 10:02:00")
        compare(dateGroups(findChild(page, "testResults")).length, 2)
    }

    function test_loading_data() {
        return [
            { tag: "a linked set", properties: { headerSelected: "Results", patientId: 8, serialNumber: "K2300117",
                                                 resetIndex: 1 }, studyID: "P-1", name: "Ana Lind", sets: 1,
              keratometry: true },
            { tag: "an unlinked set (empty id)", properties: { headerSelected: "Results", patientId: 7,
                                                               serialNumber: "S2300042", resetIndex: 2 },
              studyID: "-", name: "", sets: 1, keratometry: false },
            { tag: "an unlinked set (\"-\")", properties: { headerSelected: "Results", patientId: 12,
                                                           serialNumber: "s9000001", resetIndex: 0 },
              studyID: "-", name: "", sets: 1, keratometry: false },
            { tag: "an id without a patient row", properties: { headerSelected: "Results", patientId: 7,
                                                                serialNumber: "K2300117", resetIndex: 1 },
              studyID: "-", name: "", sets: 1, keratometry: true },
            { tag: "a patients page opened with an empty id", properties: { headerSelected: "Patients", studyID: "" },
              studyID: "-", name: "", sets: 0, keratometry: false },
            { tag: "a patients page opened with \"-\"", properties: { headerSelected: "Patients", studyID: "-" },
              studyID: "-", name: "", sets: 0, keratometry: false }
        ]
    }

    function test_loading(data) {
        if (data.tag === "an id without a patient row")
            MainController.testResultSets[0].studyID = "P-9"
        const page = makePage(data.properties)
        compare(page.__studyID, data.studyID)
        compare(page.__patientName, data.name)
        compare(page.orderResults().length, data.sets)
        compare(findChild(page, "testResults").keratometry, data.keratometry)
        if (data.studyID !== "-")
            return
        // The card without a patient: "-" in the address, acuity and every prescription cell.
        compare(page.__patientAddress.City, "-")
        compare(page.__uncorrectedVa.Bino, "-")
        compare(page.__eyeHealthConditions.count, 0)
        // A set without a patient offers no unlink; a patients page offers adding.
        compare(findChild(page, "iconWrapper").visible, data.properties.headerSelected === "Patients")
        for (let row = 0; row < 8; ++row)
            compare(page.__currentGlasses.get(row).OS, "-")
        if (data.properties.headerSelected === "Patients") {
            // No patient: no one's sets are read, and deleting deletes nothing.
            compare(MainController.testCallsNamed("getInfoRowsByStudyId").length, 0)
            const deletes = spyOn(page, "deleteBtnClicked")
            findChild(page, "topNavBar").deleteBtnClicked()
            compare(deletes.count, 0)
        }
    }

    // A load while the user types in the card leaves the card; it is rebuilt once, when
    // the focus leaves it.
    function test_theCardIsRebuiltWhenTheFocusLeavesIt() {
        const page = makePage()
        const typing = card(page)
        typing.idTextInput.setEditing(true)
        tryCompare(typing, "hasInputFocus", true)
        MainController.databaseUpdated()
        verify(card(page) === typing)
        testCase.forceActiveFocus()
        tryCompare(typing, "hasInputFocus", false)
        tryVerify(() => card(page) !== typing)
        const rebuilt = card(page)
        MainController.databaseUpdated()
        verify(card(page) !== rebuilt)
    }

    // --- identity: what the card takes by keys and clicks reaches the patient's columns ---

    function typeKeys(text) {
        for (const character of text)
            keyClick(character)
    }

    function test_nameBirthdayAndGenderAreStored() {
        ViewportStore.screenType = Sizes.ScreenSize.Large
        const page = makePage()
        // Each stored edit rebuilds the card.
        let shown = card(page)
        const rebuilt = () => {
            testCase.forceActiveFocus()
            tryVerify(() => card(page) !== shown)
            shown = card(page)
            waitForRendering(shown)
        }
        mouseClick(findChild(card(page), "nameClickArea"))
        keyClick(Qt.Key_A, Qt.ControlModifier)
        typeKeys("Eva Berg")
        keyClick(Qt.Key_Return)
        rebuilt()

        mouseClick(findChild(card(page), "dateClickArea"))
        const popup = findChild(card(page), "bdayFloatingMenu")
        tryCompare(popup, "opened", true)
        mouseClick(findChild(findChild(popup.contentItem, "dayText"), "dateInputTextContainer"))
        keyClick(Qt.Key_A, Qt.ControlModifier)
        typeKeys("5")
        keyClick(Qt.Key_Tab)
        keyClick(Qt.Key_A, Qt.ControlModifier)
        typeKeys("3")
        keyClick(Qt.Key_Tab)
        keyClick(Qt.Key_A, Qt.ControlModifier)
        typeKeys("1990")
        keyClick(Qt.Key_Escape)
        rebuilt()

        mouseClick(findChild(card(page), "genderClickArea"))
        const chooser = findChild(card(page), "genderFloatingMenu")
        tryCompare(chooser, "opened", true)
        mouseClick(findChild(chooser.contentItem, "optionsView").itemAtIndex(1))
        rebuilt()

        const stored = MainController.getPatient("P-1")
        compare([stored.patient_name, stored.patient_birthday, stored.patient_gender],
                ["Eva Berg", "05/03/1990", "Female"])
        compare(findChild(card(page), "nameTextInput").text, "Eva Berg")
        compare(["dayContainer", "monthContainer", "yearContainer"].map(name => findChild(card(page), name).value),
                ["05", "03", "1990"])
        compare(findChild(card(page), "genderText").text, "Female")
    }

    // The database takes only the card's columns: the fake refuses what it refuses.
    function test_anUnknownColumnIsRefused_data() {
        return [{ tag: "unknown", column: "patient_nickname" }, { tag: "none", column: undefined }]
    }

    function test_anUnknownColumnIsRefused(data) {
        MainController.updatePatientField(data.column, "x", "P-1")
        const stored = MainController.getPatient("P-1")
        compare(Object.keys(stored).filter(key => stored[key] === "x"), [])
    }

    // --- study ids: the Patients tab renames ---

    function test_renaming_data() {
        return [
            { tag: "another patient's id", newId: "P-2", message: "duplicatedIdMsg" },
            { tag: "an empty id", newId: "", message: "emptyIdMsg" },
            { tag: "\"--\"", newId: "--", message: "emptyIdMsg" },
            { tag: "the same id", newId: "P-1", message: "" }
        ]
    }

    function test_renaming(data) {
        const page = makePage()
        const announced = spyOn(page, "studyIdUpdated")
        page.updateStudyId(data.newId, -1)
        if (data.message !== "")
            verify(findChild(page, data.message).visible)
        compare(MainController.testCallsNamed("updatePatientStudyId").length, 0)
        compare(page.__studyID, "P-1")
        compare(announced.count, 0)
    }

    // Typed as a user does: a new study id is stored by Return and by leaving the
    // field, on the path Return takes; Escape, then going back, keeps the patient's id
    // in the database and on the card.
    function test_aTypedStudyIdIsStoredByReturnOrLeaving_data() {
        return [
            { tag: "escape, then back", keys: [Qt.Key_Escape], stored: "P-1" },
            { tag: "back without return", keys: [], stored: "PTX9" },
            { tag: "return", keys: [Qt.Key_Return], stored: "PTX9" }
        ]
    }

    function test_aTypedStudyIdIsStoredByReturnOrLeaving(data) {
        ViewportStore.screenType = Sizes.ScreenSize.Large
        const page = makePage()
        const back = spyOn(page, "backToRecords")
        waitForRendering(card(page))
        mouseClick(findChild(card(page), "idClickArea"))
        verify(card(page).idTextInput.activeFocus)
        keyClick(Qt.Key_A, Qt.ControlModifier)
        typeKeys("PTX9")
        for (const key of data.keys)
            keyClick(key)
        // The toolbar's return button, as a click leaves it: the focus goes with it.
        testCase.forceActiveFocus()
        findChild(page, "topNavBar").returnBtnClicked()
        compare(back.count, 1)
        compare(MainController.testCallsNamed("updatePatientStudyId").length, data.stored === "P-1" ? 0 : 1)
        compare(MainController.getAllPatients().map(patient => patient.StudyId).sort(), [data.stored, "P-2"].sort())
        compare(page.__studyID, data.stored)
        tryCompare(card(page).idTextInput, "text", data.stored)
    }

    function test_aRenameReloadsAndTellsTheSection() {
        const page = makePage()
        const announced = spyOn(page, "studyIdUpdated")
        page.updateStudyId("P-7", -1)
        compare([...MainController.testCallsNamed("updatePatientStudyId")[0].args], ["P-7", "P-1"])
        compare(announced.count, 1)
        compare(announced.signalArguments[0][0], "P-7")
        compare(page.studyID, "P-7")
        compare(page.__studyID, "P-7")
        compare(page.orderResults().length, 2)
    }

    // --- study ids: the Results tab links ---

    function commitId(page, typed, newId, index) {
        card(page).idTextInput.text = typed
        page.updateStudyId(newId, index)
    }

    function test_linkingAnUnlinkedSet_data() {
        return [
            { tag: "an existing id", typed: "P-2", newId: "P-2", index: -1, linked: "P-2", created: 0 },
            { tag: "an unknown id", typed: "P-5", newId: "P-5", index: -1, message: "createPatientMsg", created: 0 },
            { tag: "an empty field", typed: "", newId: "", index: -1, message: "emptyIdMsg", created: 0 },
            { tag: "create with an empty field", typed: "", newId: "Create patient", index: 0, linked: "00003",
              created: 1 },
            { tag: "create a new id", typed: "P-5", newId: "Create patient", index: 0, linked: "P-5", created: 1 },
            { tag: "create an existing id", typed: "P-2", newId: "Create patient", index: 0, linked: "P-2",
              created: 0 },
            { tag: "a picked patient", typed: "p", newId: "P-2", index: 2, linked: "P-2", created: 0 }
        ]
    }

    function test_linkingAnUnlinkedSet(data) {
        const page = openResultSet(7, "S2300042", 2)
        const announced = spyOn(page, "studyIdUpdated")
        commitId(page, data.typed, data.newId, data.index)
        compare(MainController.testCallsNamed("createPatient").length, data.created)
        compare(findChild(page, "reassignMsg").visible, false)
        if (data.message) {
            verify(findChild(page, data.message).visible)
            compare(MainController.testCallsNamed("assignResultToPatient").length, 0)
            compare(setOf(7, "S2300042", 2).studyID, "")
            return
        }
        compare(setOf(7, "S2300042", 2).studyID, data.linked)
        compare(page.__studyID, data.linked)
        compare(announced.signalArguments[0][0], data.linked)
    }

    function test_aFailedCreationStopsWithAnError() {
        MainController.testCreatePatientFails = true
        const page = openResultSet(7, "S2300042", 2)
        commitId(page, "", "Create patient", 0)
        verify(findChild(page, "createPatientFailedMsg").visible)
        compare(MainController.testCallsNamed("assignResultToPatient").length, 0)
        compare(setOf(7, "S2300042", 2).studyID, "")
    }

    function test_reassigningALinkedSetAsksFirst_data() {
        return [{ tag: "ok", accept: true, linked: "P-2" }, { tag: "cancel", accept: false, linked: "P-1" }]
    }

    function test_reassigningALinkedSetAsksFirst(data) {
        const page = openResultSet(8, "K2300117", 1)
        commitId(page, "P-2", "P-2", 2)
        const question = findChild(page, "reassignMsg")
        verify(question.visible)
        compare(setOf(8, "K2300117", 1).studyID, "P-1")
        if (data.accept)
            question.okButtonClicked()
        else
            question.cancelButtonClicked()
        compare(setOf(8, "K2300117", 1).studyID, data.linked)
        compare(page.__studyID, data.linked)
    }

    // Return pressed twice commits twice: one question, answered once.
    function test_aDoubleReturnResolvesOnce() {
        const page = openResultSet(8, "K2300117", 1)
        commitId(page, "P-2", "P-2", -1)
        commitId(page, "P-2", "P-2", -1)
        const question = findChild(page, "reassignMsg")
        const answers = spyOn(question, "resultReturned")
        question.okButtonClicked()
        compare(answers.count, 1)
        compare(MainController.testCallsNamed("assignResultToPatient").length, 1)
        compare(setOf(8, "K2300117", 1).studyID, "P-2")
    }

    // --- unlinking ---

    // Two sets whose dates read the same: the one whose badge was clicked is unlinked.
    function test_unlinkRemovesOnlyTheClickedGroup() {
        MainController.testResultSets[0].date = "12/03/2025 10:00:00"
        MainController.testResultSets[0].right = [result("12/03/2025 10:00:00")]
        MainController.testResultSets[0].left = []
        MainController.testResultSets[1].left = []
        const page = makePage()
        const groups = dateGroups(findChild(page, "testResults"))
        compare(groups.length, 2)
        const clicked = groups[1]
        const clickedSet = clicked.modelData
        mouseClick(findChild(clicked, "unassignResultBtn"))
        const question = findChild(page, "unassignMsg")
        verify(question.visible)
        question.okButtonClicked()
        const calls = MainController.testCallsNamed("unassignResult")
        compare(calls.length, 1)
        compare([...calls[0].args], [Number(clickedSet.patientId), clickedSet.serialNumber,
                                     Number(clickedSet.resetIndex)])
        compare(page.orderResults().length, 1)
        verify(page.orderResults()[0].patientId !== clickedSet.patientId)
    }

    function test_unlinkingTheOpenSetAndCancel() {
        const page = openResultSet(8, "K2300117", 1)
        const timeline = findChild(page, "testResults")
        const question = findChild(page, "unassignMsg")
        timeline.unassignResultBtnPressed(page.__date)
        question.cancelButtonClicked()
        compare(setOf(8, "K2300117", 1).studyID, "P-1")
        timeline.unassignResultBtnPressed(page.__date)
        question.okButtonClicked()
        compare(setOf(8, "K2300117", 1).studyID, "")
        compare(page.__studyID, "-")
        compare(setOf(7, "K2300117", 1).studyID, "P-1")
    }

    // --- an unusable patient database ---

    // The page says why and offers nothing that writes: the card's fields and study id,
    // adding a set and unlinking one. The card still folds; the page follows the fault
    // as it comes and goes.
    function test_anUnusableDatabaseIsShownAndNotWritten_data() {
        return [
            { tag: "damaged", fault: ENUMS.STORAGE_DAMAGED,
              text: "The patient database is damaged. It was left unchanged: replace or remove it." },
            { tag: "not opened", fault: ENUMS.STORAGE_NOT_OPENED,
              text: "The patient database could not be opened. It was left unchanged." },
            { tag: "disk full", fault: ENUMS.STORAGE_FULL,
              text: "The patient database could not be opened: the disk is full. It was left unchanged." }
        ]
    }

    function test_anUnusableDatabaseIsShownAndNotWritten(data) {
        const page = makePage()
        const message = findChild(page, "databaseFaultMessage")
        const timeline = findChild(page, "testResults")
        const offered = () => [findChild(card(page), "cardFields").enabled,
                               findChild(timeline, "iconWrapper").visible,
                               findChild(dateGroups(timeline)[0], "unassignIcon").visible]
        verify(!message.visible)
        compare(offered(), [true, true, true])

        MainController.testPatientDatabaseFault = data.fault
        MainController.patientDatabaseFaultChanged()
        verify(message.visible)
        compare(message.text, data.text)
        compare(offered(), [false, false, false])
        waitForRendering(page)
        mouseClick(findChild(card(page), "unfoldIndicator"))
        verify(!page.__folded)
        mouseClick(findChild(card(page), "idClickArea"))
        verify(!card(page).idTextInput.enabled)

        MainController.testPatientDatabaseFault = ENUMS.STORAGE_OK
        MainController.patientDatabaseFaultChanged()
        verify(!message.visible)
        compare(offered(), [true, true, true])
        mouseClick(findChild(card(page), "idClickArea"))
        verify(card(page).idTextInput.enabled)
    }

    // --- the add-result pop-up ---

    function test_addResultSearch_data() {
        return [
            { tag: "four digits", query: "0007", serials: ["S2300042"] },
            { tag: "two digits", query: "07", serials: ["S2300042"] },
            { tag: "capitals", query: "S9", serials: ["s9000001"] },
            { tag: "no match", query: "zz", serials: [] },
            { tag: "empty", query: "", serials: ["S2300042", "s9000001"] }
        ]
    }

    function test_addResultSearch(data) {
        const page = makePage()
        const popup = findChild(page, "addResultPopup")
        findChild(page, "testResults").addResultBtnClicked()
        verify(popup.opened || popup.visible)
        popup.filter = data.query
        popup.filterRecords()
        const serials = []
        for (let i = 0; i < popup.__myDeviceRecords.count; ++i)
            serials.push(popup.__myDeviceRecords.get(i).serialNumber)
        compare(serials.sort(), data.serials.sort())
        popup.close()
    }

    function test_escapeAssignsNothing() {
        const page = makePage()
        const popup = findChild(page, "addResultPopup")
        const picks = spyOn(popup, "recordAssigned")
        findChild(page, "testResults").addResultBtnClicked()
        tryCompare(popup, "opened", true)
        keyClick(Qt.Key_Escape)
        tryCompare(popup, "visible", false)
        compare(picks.count, 0)
        compare(MainController.testCallsNamed("assignResultToPatient").length, 0)
    }

    function test_aPickedSetAppearsOnTheTimeline() {
        const page = makePage()
        const popup = findChild(page, "addResultPopup")
        findChild(page, "testResults").addResultBtnClicked()
        popup.recordAssigned(7, "S2300042", 2)
        compare([...MainController.testCallsNamed("assignResultToPatient")[0].args], ["P-1", 7, "S2300042", 2])
        compare(page.orderResults().length, 3)
        compare(page.orderResults()[0].serialNumber, "S2300042")
        compare(dateGroups(findChild(page, "testResults")).length, 3)
    }

    function test_aPageWithoutPatientAddsNoSet() {
        const page = makePage({ studyID: "" })
        findChild(page, "testResults").addResultBtnClicked()
        compare(findChild(page, "addResultPopup").visible, false)
    }

    // --- the values the timeline shows ---

    function test_displayValues_data() {
        return [
            { tag: "-1.12 at 1/4 D", options: {}, stored: { s: -1.12 }, field: "s", value: "-1" },
            { tag: "-0.375 at 1/4 D", options: {}, stored: { se: -0.375 }, field: "se", value: "-0.5" },
            { tag: "85 at 10 degrees", options: { AxisPrecision: 2 }, stored: { a: 85 }, field: "a", value: "90" },
            { tag: "92.5 at 5 degrees", options: { AxisPrecision: 1 }, stored: { a: 92.5 }, field: "a", value: "90" },
            { tag: "plus cylinder sphere", options: { CylinderNotation: 1, AxisPrecision: 2 },
              stored: { s: -1.12, c: -0.37, a: 10 }, field: "s", value: "-1.5" },
            { tag: "plus cylinder cylinder", options: { CylinderNotation: 1, AxisPrecision: 2 },
              stored: { s: -1.12, c: -0.37, a: 10 }, field: "c", value: "0.25" },
            { tag: "plus cylinder axis", options: { CylinderNotation: 1, AxisPrecision: 2 },
              stored: { s: -1.12, c: -0.37, a: 10 }, field: "a", value: "100" },
            { tag: "index 0 at 7.5 mm", options: { KeratometryIndex: 0 }, stored: { k1Mm: 7.5 }, field: "k1Diopter",
              value: 44.2 }
        ]
    }

    function test_displayValues(data) {
        MainController.testUnitDisplayOptions = Object.assign({}, MainController.testDefaultUnitDisplayOptions,
                                                              data.options)
        MainController.testResultSets[1].right = [result("12/03/2025 10:00:00", data.stored)]
        const page = openResultSet(8, "K2300117", 1)
        const shown = page.orderResults()[0].rightResults.get(0)[data.field]
        if (typeof data.value === "number")
            fuzzyCompare(shown, data.value, 0.001)
        else
            compare(shown, data.value)
        // The raw copy keeps the stored value.
        compare(page.orderResults()[0].rawRightResults.get(0).dateTime, "12/03/2025 10:00:00")
    }

    function test_screeningMetrics() {
        // The basic model: the stored corneal powers are shown as they are.
        MainController.testResultSets.push({
            patientId: 30, serialNumber: "S1", resetIndex: 0, date: "01/04/2025 10:00:00", studyID: "",
            right: [result("01/04/2025 10:00:00", { s: -1, c: -0.5, kAvgDiopter: 43.25, spotSize: 2.99 })],
            left: [result("01/04/2025 10:00:30", { s: 0.5, c: -1, kAvgDiopter: 44, spotSize: 3 })]
        })
        const page = openResultSet(30, "S1", 0)
        const set = page.orderResults()[0]
        const right = set.rightResults.get(0)
        const left = set.leftResults.get(0)
        fuzzyCompare(right.anisometropia, 1.5, 1e-9)
        fuzzyCompare(left.anisometropia, 1.5, 1e-9)
        fuzzyCompare(right.kAnisometropia, 0.75, 1e-9)
        compare(right.rmshoaAvailable, false)
        compare(right.rmshoa, 0)
        compare(left.rmshoaAvailable, true)
        // The page-wide lists carry no screening values.
        compare(page.__rightResultsFiltered.get(0).anisometropiaAvailable, false)
    }

    function test_theAgeIsTheFacadesOne_data() {
        return [
            { tag: "malformed", birthday: "2020-06-15", age: 60 },
            { tag: "not a date", birthday: "aa/bb/cccc", age: 60 },
            { tag: "in the future", birthday: "01/01/2999", age: 60 }
        ]
    }

    function test_theAgeIsTheFacadesOne(data) {
        const page = makePage()
        page.__patientBirthday = data.birthday
        compare(findChild(page, "testResults").patientAge, data.age)
    }

    // --- the report ---

    // The wizard numbers the results over its own list of the sets, newest set first;
    // the second OD result it offers is the newest set's second one.
    function test_reportOfTwoSetsSendsTheTickedResult() {
        const page = makePage()
        const wizard = createTemporaryObject(wizardComponent, testCase, { resultsGrouped: page.orderResults() })
        wizard.populateResultsList()
        for (let i = 0; i < wizard.rightTests.count; ++i)
            wizard.rightTests.setProperty(i, "checked", i === 1)
        for (let i = 0; i < wizard.leftTests.count; ++i)
            wizard.leftTests.setProperty(i, "checked", false)
        wizard.__readSelections()
        compare(wizard.__odSelection, 2)
        const ticked = page.orderResults()[0].rightResults.get(1)

        const bar = findChild(page, "topNavBar")
        // What the options menu takes from its wizard when the wizard asks for the report.
        findChild(bar, "hamburgerMenu").__pdfReportResults = { od: wizard.chosenResult(true),
                                                               os: wizard.chosenResult(false) || {} }
        bar.generatePdfReport(2, 0, false, sections, "/tmp/r.pdf", [], "", true, false, false, false, false)
        const calls = MainController.testCallsNamed("generatePdfReport")
        compare(calls.length, 1)
        const args = calls[0].args
        compare(args[1], "P-1")
        compare(args[18].dateTime, ticked.dateTime)
        compare(args[18].patientId, 8)
        compare(Object.keys(args[19]).length, 0)
        compare(bar.pdfReportRequestId, MainController.testPdfReportRequestId)
        compare(MainController.testCallsNamed("updatePdfCounter").length, 0)
        MainController.pdfReportFinished(true, "", bar.pdfReportRequestId)
        const counters = MainController.testCallsNamed("updatePdfCounter")
        compare(counters.length, 1)
        compare([...counters[0].args], [8, "K2300117", 1, "12/03/2025 10:01:00", "OD", "0", "8.1.0"])
    }

    function test_exportAndLogoPathsAreLocal() {
        const page = makePage()
        const bar = findChild(page, "topNavBar")
        bar.exportedToTextFile("file:///tmp/patient%20one.txt", "text")
        compare(MainController.testCallsNamed("exportToTextFile")[0].args[0], "/tmp/patient one.txt")
        bar.sendStoreLogoDir("file:///tmp/logo.png")
        compare(MainController.testCallsNamed("copyStoreLogoToLocalFolder")[0].args[0], "/tmp/logo.png")
    }

    function test_aFailedTextExportIsShown_data() {
        return [ { tag: "written", fails: false }, { tag: "not written", fails: true } ]
    }
    function test_aFailedTextExportIsShown(data) {
        MainController.testTextExportFails = data.fails
        const page = makePage()
        findChild(page, "topNavBar").exportedToTextFile("file:///tmp/patient.txt", "text")
        compare(MainController.testCallsNamed("exportToTextFile").length, 1)
        const message = findChild(page, "exportTextFailedMsg")
        compare(message.visible, data.fails)
        if (data.fails)
            compare(message.primaryInfo, "The text file could not be written. Please try again.")
    }

    // --- units and the device ---

    function connect(shadowText) {
        MainController.testDeviceShadow = shadowText
        MainController.testEmitBluetoothStatus(ENUMS.CONNECTED, "", "", "")
    }

    function test_aUnitChangeStoresLoadsOnceAndKeepsTheToolbarBound() {
        const page = makePage()
        const bar = findChild(page, "topNavBar")
        const loadsBefore = MainController.testCallsNamed("getInfoRowsByStudyId").length
        bar.displayConfigurationChanged(2, 0, 1, 1, 1, 0, 1, 2)
        compare(MainController.testCallsNamed("setUnitDisplayConfiguration").length, 1)
        compare(MainController.testCallsNamed("getInfoRowsByStudyId").length, loadsBefore + 1)
        compare(bar.diopterPrecision, 2)
        compare(page.orderResults()[0].rightResults.get(0).c, "0.5")
        // With matching on, later units of the device still reach the toolbar.
        connect(MainController.testSettingsShadow(1, "8.1.0", { diopter_precision: 0, va_notation: 3 }))
        MainController.deviceShadowUpdated()
        compare(bar.diopterPrecision, 0)
        compare(bar.vaNotation, 3)
        // A change with a value not set is taken but neither stored nor loaded.
        bar.displayConfigurationChanged(1, -1, 0, 0, 0, 3, 0, 0)
        compare(MainController.testCallsNamed("setUnitDisplayConfiguration").length, 1)
        compare(bar.diopterPrecision, 1)
    }

    // Units stored on another screen (another section's detailed results) reach the page
    // while it stays open, without a records page beneath it to ask for them.
    function test_unitsStoredElsewhereReachThePage() {
        const page = makePage()
        const bar = findChild(page, "topNavBar")
        compare(bar.diopterPrecision, 0)
        MainController.setUnitDisplayConfiguration(2, 0, 1, 1, 1, 0, 0, 2)
        compare(bar.diopterPrecision, 2)
        compare(bar.vaNotation, 2)
        compare(page.orderResults()[0].rightResults.get(0).c, "0.5")
        // The page's own change is stored once and read once.
        const loads = MainController.testCallsNamed("getInfoRowsByStudyId").length
        bar.displayConfigurationChanged(1, 0, 1, 1, 1, 0, 0, 2)
        compare(MainController.testCallsNamed("getInfoRowsByStudyId").length, loads + 1)
    }

    function test_aShadowLoadsOnlyWhatChanged() {
        connect(MainController.testSettingsShadow(1, "8.1.0", { screening_mode: false }))
        const page = makePage()
        compare(page.__deviceConnected, true)
        const loads = () => MainController.testCallsNamed("getInfoRowsByStudyId").length
        const before = loads()
        MainController.deviceShadowUpdated()
        MainController.getBluetoothStatus()
        compare(loads(), before)
        MainController.testDeviceShadow = MainController.testSettingsShadow(1, "8.1.0", { screening_mode: true })
        MainController.deviceShadowUpdated()
        compare(loads(), before + 1)
        compare(page.__screeningEnabled, true)
        compare(MainController.testScreeningMode, true)
    }

    function test_theScreeningSwitch_data() {
        return [
            { tag: "connected", firmware: "8.1.0", device: true, updates: 1, stores: 0, blocked: false, on: true },
            { tag: "old firmware", firmware: "7.5.0", device: true, updates: 0, stores: 0, blocked: true, on: false },
            { tag: "no device", firmware: "", device: false, updates: 0, stores: 1, blocked: false, on: true }
        ]
    }

    function test_theScreeningSwitch(data) {
        if (data.device)
            connect(MainController.testSettingsShadow(1, data.firmware, { screening_mode: false }))
        const page = makePage()
        const bar = findChild(page, "topNavBar")
        compare(bar.screeningInteractionEnabled, !data.blocked)
        const storesBefore = MainController.testCallsNamed("setScreeningConfiguration").length
        bar.screeningConfigurationChanged(true)
        compare(MainController.testCallsNamed("updateSettings").length, data.updates)
        compare(MainController.testCallsNamed("setScreeningConfiguration").length - storesBefore, data.stores)
        compare(findChild(page, "screeningVersionBlockedMsg").visible, data.blocked)
        compare(page.__screeningEnabled, data.on)
    }

    function test_aDeviceScreeningConfigurationIsCheckedBeforeUse() {
        const before = JSON.stringify(BVScreening.config)
        const shadow = JSON.parse(MainController.testSettingsShadow(1, "8.1.0", {}))
        shadow.screening_cfg = { refraction: "not a category" }
        connect(JSON.stringify(shadow))
        makePage()
        compare(JSON.stringify(BVScreening.config), before)
    }
}
