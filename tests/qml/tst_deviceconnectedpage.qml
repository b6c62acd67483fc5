import QtQuick
import QtTest
import BrenvikSolo.Cpp.Extensions
import "../../ui/global"
import "../../ui/store"
import "../../ui/screens/MyDeviceSection"
import "menufixtures.js" as Fixtures

// The connected-device page over device-shadow fixtures: results into result sets and
// cards in the device's units, a new device patient, the screening gate and message,
// the toolbar's screening switch, unlinking the page's own result set.
TestCase {
    id: testCase
    name: "DeviceConnectedPage"
    when: windowShown
    visible: true
    width: 1300
    height: 900

    ListModel {
        id: languages
    }

    // The report wizard's sections, as its list hands them over.
    ListModel {
        id: sections
        ListElement { name: "patient"; checked: true }
        ListElement { name: "results"; checked: false }
        ListElement { name: "prescription"; checked: true }
        ListElement { name: "acuity"; checked: false }
    }

    Component {
        id: pageComponent
        DeviceConnectedPage {
            width: 1280
            height: 900
            studyID: ""
            prevPatientID: 0
            language: "EN"
            languageOptions: languages
            active: true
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

    function init() {
        MainController.testReset()
    }

    function cleanup() {
        ViewportStore.screenType = screenAtStart
    }

    function good(number, extra) {
        return Object.assign({ display: true, resultNumber: number + 1, goodResultNumber: number, s: 1.12, c: -0.75,
                               a: 175, se: 0.75, dateTime: "2025-03-14 10:2" + number + ":05", kErrorType: 0,
                               k1Mm: 7.5, k2Mm: 7.8, k1Diopter: 45, k2Diopter: 43.27, k1Axis: 10, k2Axis: 100,
                               kAvgMm: 7.65, kAvgDiopter: 44.12, kCylinder_D: 1.73, kCylinder_A: 10,
                               kPupilSize: 4, measure_mode: 0, z3: 0.01, spotSize: 4.5, softwareVersion: "8.1.0",
                               isFoggingResult: false }, extra || {})
    }

    function shadow(extra) {
        return JSON.stringify(Object.assign({
            serialNumber: "K2300117", resetIndex: 3, softwareVersion: "8.1.0", deviceModel: 1,
            battery: { batteryLevel: 80, isCharging: false }, availableMemory: 12.5,
            settings: { diopter_precision: 0, axis_precision: 2, cyl_notation: 1, eye_notation: 0,
                        keratometryUnit: 1, keratometricIdx: 3, va_notation: 0, screening_mode: false,
                        screening_pop_up: false },
            screening_cfg: {},
            results: { patientID: 5,
                       rightEye: [good(0), { display: false, resultNumber: 2, errorType: 4,
                                             dateTime: "2025-03-14 10:21:00" }, good(1)],
                       leftEye: [good(0, { kErrorType: 7 })] }
        }, extra || {}))
    }

    function makePage(properties, shadowText) {
        MainController.testDeviceShadow = shadowText === undefined ? shadow() : shadowText
        const page = createTemporaryObject(pageComponent, testCase, properties || {})
        verify(page)
        return page
    }

    function spyOn(target, signalName) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: signalName })
    }

    function test_resultsBecomeOneSetInTheDevicesUnits() {
        const page = makePage()
        const groups = page.orderResults()
        compare(groups.length, 1)
        const set = groups[0]
        compare(set.patientId, "5")
        compare(set.serialNumber, "K2300117")
        compare(set.resetIndex, "3")
        compare(set.nRightTests, 2)
        compare(set.nLeftTests, 1)
        compare(set.rawRightResults.count, 3)
        // Newest first; 1.12 / -0.75 x 175 in plus cylinder at 1/4 D and 10 degrees.
        compare(set.rightResults.get(0).goodResultNumber, 2)
        compare(set.rightResults.get(1).goodResultNumber, 1)
        compare(set.rightResults.get(0).s, "0.25")
        compare(set.rightResults.get(0).c, "0.75")
        compare(set.rightResults.get(0).a, "90")
        compare(set.rightResults.get(0).k1Diopter, 45)
        // The screening store derived the values the guidelines read.
        compare(set.rightResults.get(0).astigmatism, 0.75)
        compare(set.rightResults.get(0).anisometropiaAvailable, true)
        compare(set.rightResults.get(1).anisometropiaAvailable, false)
        compare(page.__date, "2025-03-14 10:21:05")
        compare(page.__anyResults, true)
        compare(page.__rightResultsFiltered.count, 2)
    }

    function test_noResultsNoSet() {
        const page = makePage({}, shadow({ results: { patientID: 5, rightEye: [], leftEye: [] } }))
        compare(page.orderResults().length, 0)
        compare(page.__anyResults, false)
        compare(page.__date, "")
    }

    function test_aNewDevicePatientAsksForANewPage() {
        const page = makePage({ prevPatientID: 5 })
        const refresh = spyOn(page, "refreshPage")
        MainController.testDeviceShadow = shadow({ results: { patientID: 6, rightEye: [good(0)], leftEye: [] } })
        MainController.deviceShadowUpdated()
        compare(refresh.count, 1)
        compare(page.prevPatientID, 6)
    }

    function test_theFirstPatientNumberIsOnlyRemembered() {
        const page = makePage({ prevPatientID: 0 })
        compare(page.prevPatientID, 5)
        compare(page.studyID, "")
    }

    function test_screeningMessageOncePerDevice() {
        const on = shadow({ settings: { diopter_precision: 0, axis_precision: 0, cyl_notation: 0, eye_notation: 0,
                                        keratometryUnit: 0, keratometricIdx: 3, va_notation: 0,
                                        screening_mode: true, screening_pop_up: true } })
        let page = makePage({}, on)
        compare(MainController.testCallsNamed("setScreeningConfiguration").length, 1)
        verify(findChild(page, "screeningConfigChangedMsg").visible)
        compare(page.__pendingScreeningCheck, false)
        page.destroy()
        page = makePage({ lastScreeningPopUpSN: "K2300117" }, on)
        verify(!findChild(page, "screeningConfigChangedMsg").visible)
        // The options stored already: an unchanged shadow stores nothing.
        compare(MainController.testCallsNamed("setScreeningConfiguration").length, 1)
    }

    function test_aDeviceWithoutConfigurationLeavesTheApplicationsInUse() {
        const refused = spyOn(BVScreening, "errorOccurred")
        const adopted = spyOn(BVScreening, "configChangedShadow")
        makePage()
        compare(refused.count, 0)
        compare(adopted.count, 0)
    }

    function test_oldFirmwareClosesTheScreeningGate() {
        const page = makePage({}, shadow({ softwareVersion: "7.9.9" }))
        compare(page.__screeningVersionValid, false)
        compare(MainController.testCallsNamed("setScreeningConfiguration").length, 0)
        findChild(page, "topNavBar").screeningConfigurationChanged(true)
        verify(findChild(page, "screeningVersionBlockedMsg").visible)
        compare(MainController.testCallsNamed("updateSettings").length, 0)
        compare(page.__screeningEnabled, false)
    }

    function test_screeningSwitchGoesToTheDevice() {
        const page = makePage()
        findChild(page, "topNavBar").screeningConfigurationChanged(true)
        const calls = MainController.testCallsNamed("updateSettings")
        compare(calls.length, 1)
        compare(calls[0].args[0], "screening_mode")
        compare(calls[0].args[1], true)
        compare(page.__screeningEnabled, true)
    }

    function test_unlinkNamesThePagesSet() {
        const page = makePage()
        findChild(page, "testResults").unassignResultBtnPressed("2025-03-14 10:21:05")
        const message = findChild(page, "unassignMsg")
        compare(message.__date, "14/03/2025 10:21")
        message.okButtonClicked()
        const calls = MainController.testCallsNamed("unassignResult")
        compare(calls.length, 1)
        compare([...calls[0].args], [5, "K2300117", 3])
    }

    // With the patient database unusable the page says why, and neither the card nor the
    // timeline offers an edit.
    function test_anUnusableDatabaseIsShownAndNotWritten_data() {
        return [
            { tag: "usable", fault: ENUMS.STORAGE_OK, message: "" },
            { tag: "not writable", fault: ENUMS.STORAGE_NOT_WRITABLE,
              message: "The patient database or its folder cannot be written. It was left unchanged." }
        ]
    }

    function test_anUnusableDatabaseIsShownAndNotWritten(data) {
        MainController.testPatientDatabaseFault = data.fault
        const page = makePage()
        page.__studyID = "P-1"
        const writable = data.fault === ENUMS.STORAGE_OK
        const message = findChild(page, "databaseFaultMessage")
        compare(message.visible, !writable)
        compare(message.text, data.message)
        compare(findChild(findChild(page, "patientInfoLoader").item, "cardFields").enabled, writable)
        compare(findChild(findChild(page, "testResults"), "iconWrapper").visible, writable)
    }

    function test_detailedResultsCarryTheRawList() {
        const page = makePage({ studyID: "" })
        const spy = spyOn(page, "detailedResultBtnPressed")
        findChild(page, "testResults").detailedResultBtnPressed("OD", 2, "2025-03-14 10:21:05", "5", "K2300117", "3")
        compare(spy.count, 1)
        const args = spy.signalArguments[0]
        compare(args[1].count, 3)
        compare(args[2], "OD")
        compare(args[3], 1)
        compare(args[5], 2)
        compare(args[6], 5)
        compare(args[7], 1)
    }

    function test_deviceValuesReachTheToolbar() {
        MainController.testAlias = "Clinic room 2"
        const page = makePage()
        const bar = findChild(page, "topNavBar")
        compare(findChild(bar, "deviceName").text, "Clinic room 2")
        compare(findChild(bar, "serialNumberText").text, "Serial no. K2300117")
        compare(findChild(bar, "batteryText").text, "80%")
        MainController.newAlias("Room 3")
        compare(findChild(bar, "deviceName").text, "Room 3")
    }

    function test_studyIdChangesAreRefusedWhenEmptyOrUnknown() {
        const page = makePage()
        page.updateStudyId("--", -1)
        verify(findChild(page, "emptyIdMsg").visible)
        findChild(page, "emptyIdMsg").close()
        findChild(page, "patientInfoLoader").item.idTextInput.text = "P-77"
        page.updateStudyId("P-77", -1)
        verify(findChild(page, "createPatientMsg").visible)
        compare(MainController.testCallsNamed("assignResultToPatient").length, 0)
    }

    function test_aFailedCreationLinksNothing() {
        MainController.testCreatePatientFails = true
        const page = makePage()
        findChild(page, "patientInfoLoader").item.idTextInput.text = ""
        page.updateStudyId("Create patient", 0)
        compare(MainController.testCallsNamed("createPatient").length, 1)
        verify(findChild(page, "createPatientFailedMsg").visible)
        compare(MainController.testCallsNamed("assignResultToPatient").length, 0)
    }

    function test_aFailedTextExportIsShown_data() {
        return [ { tag: "written", fails: false }, { tag: "not written", fails: true } ]
    }
    function test_aFailedTextExportIsShown(data) {
        MainController.testTextExportFails = data.fails
        const page = makePage()
        findChild(page, "topNavBar").exportedToTextFile("/tmp/results.txt", "text")
        compare(MainController.testCallsNamed("exportToTextFile")[0].args[0], "/tmp/results.txt")
        const message = findChild(page, "exportTextFailedMsg")
        compare(message.visible, data.fails)
        if (data.fails)
            compare(message.primaryInfo, "The text file could not be written. Please try again.")
    }

    function test_aDeletedPatientIsNotLinkedAgain() {
        const page = makePage({ studyID: "" })
        page.__newPatient = false
        page.studyID = "P-1"
        MainController.databaseUpdated()
        compare(MainController.testCallsNamed("studyIdExistsInPatients").length, 1)
        compare(MainController.testCallsNamed("assignResultToPatient").length, 0)
        compare(page.studyID, "")
    }

    function test_toolbarHeightFollowsTheColumns() {
        const page = makePage()
        const bar = findChild(page, "topNavBar")
        bar.__nColumns = 2
        compare(bar.height, 110)
        bar.__nColumns = 1
        compare(bar.height, 135)
    }

    // --- report request, patient age, study-id reassignment ---

    function twoLeftResults() {
        return shadow({ results: { patientID: 5, rightEye: [good(0)],
                                   leftEye: [good(0), good(1, { measure_mode: 1, softwareVersion: "8.2.0" })] } })
    }

    function requestReport(page, resultOD, resultOS) {
        return page.requestPdfReport(resultOD, resultOS, true, sections, "file:///tmp/r.pdf",
                                     ["file:///tmp/r-1.jpg"], "", true, true, false, false, false)
    }

    function test_reportRequestCarriesTheChosenResults() {
        const page = makePage({}, twoLeftResults())
        const id = requestReport(page, {}, page.__leftResultsFiltered.get(1))
        verify(id > 0)
        const calls = MainController.testCallsNamed("generatePdfReport")
        compare(calls.length, 1)
        const args = calls[0].args
        compare(args.length, 36)
        compare(Object.keys(args[18]).length, 0)
        compare(args[19].goodResultNumber, page.__leftResultsFiltered.get(1).goodResultNumber)
        compare(args[19].dateTime, page.__leftResultsFiltered.get(1).dateTime)
        // A set linked to no patient: every prescription row is "-".
        compare(args[1], "-")
        compare([...args[20]], ["-", "-", "-", "-", "-", "-", "-", "-"])
        compare(args[23].length, 8)
        compare(args[29].map(row => row.checked), [true, false, true, false])
        compare(args[14].length, page.__eyeHealthConditions.count)
        compare(args[26], "file:///tmp/r.pdf")
        compare([...args[27]], ["file:///tmp/r-1.jpg"])
        compare([args[30], args[31], args[32], args[33]], [true, true, true, false])
    }

    function test_reportCountersRiseOnlyAfterThatReportIsWritten() {
        const page = makePage({}, twoLeftResults())
        const first = requestReport(page, {}, page.__leftResultsFiltered.get(1))
        const second = requestReport(page, page.__rightResultsFiltered.get(0), {})
        compare(MainController.testCallsNamed("updatePdfCounter").length, 0)
        // Another request's success and this request's failure raise nothing.
        MainController.pdfReportFinished(true, "", second + 100)
        MainController.pdfReportFinished(false, "No space left", second)
        compare(MainController.testCallsNamed("updatePdfCounter").length, 0)
        MainController.pdfReportFinished(true, "", first)
        const calls = MainController.testCallsNamed("updatePdfCounter")
        compare(calls.length, 1)
        const entry = page.__leftResultsFiltered.get(1)
        const stamp = entry.dateTime.replace(/^(\d{4})-(\d{2})-(\d{2}) (\d{2}:\d{2}).*$/, "$3/$2/$1 $4")
        compare([...calls[0].args], [5, "K2300117", 3, stamp, "OS", String(entry.measureMode), "8.1.0"])
        // Each request counts once.
        MainController.pdfReportFinished(true, "", first)
        compare(MainController.testCallsNamed("updatePdfCounter").length, 1)
    }

    function test_counterRecordTakesZeroBasedPositions() {
        const page = makePage({}, twoLeftResults())
        page.updatePdfCounterRecord(-1, 0)
        const calls = MainController.testCallsNamed("updatePdfCounter")
        compare(calls.length, 1)
        compare(calls[0].args[4], "OS")
        compare(calls[0].args[3], "14/03/2025 10:21")
        compare(calls[0].args[5], "1")
        compare(calls[0].args[6], "8.2.0")
    }

    function test_theToolbarForwardsTheWizardsRequestAndPulsesItsEnd() {
        const page = makePage()
        const bar = findChild(page, "topNavBar")
        const menu = findChild(bar, "hamburgerMenu")
        menu.generatePdfReport(1, 1, false, sections, "/tmp/a.pdf", [], "/tmp/a.dcm", true, false, true, true, false)
        compare(MainController.testCallsNamed("generatePdfReport").length, 1)
        // The wizard follows the outcome of the request the page made.
        compare(menu.pdfReportRequestId, MainController.testPdfReportRequestId)
        verify(menu.pdfReportRequestId > 0)
        const pulse = spyOn(menu, "pdfFinishedChanged")
        MainController.pdfReportFinished(true, "", 1)
        compare(pulse.count, 2)
        compare(menu.pdfFinished, false)
    }

    // Two result sets: the wizard lists each set's rows in turn, and the page reports the
    // measurement of the row ticked, not the one at that position in its own list.
    function test_theReportTakesTheRowTheWizardShowed() {
        const page = makePage()
        const row = (number, day, resetIndex) => Fixtures.result({
            goodResultNumber: number, dateTime: "2025-03-" + day + " 10:2" + number + ":05", display: true,
            serialNumber: "K2300117", patientId: 5, resetIndex: resetIndex, softwareVersion: "8.1.0", kPupilSize: 4 })
        const older = Fixtures.resultGroups(testCase, [{ right: [row(5, 14, 3), row(4, 14, 3), row(3, 14, 3)],
                                                          left: [row(1, 14, 3)] }])[0]
        const newer = Fixtures.resultGroups(testCase, [{ right: [row(2, 15, 4), row(1, 15, 4)], left: [] }])[0]
        page.__resultsGrouped = { "5_K2300117_3": Object.assign(older, { sortKey: "2025-03-14", date: "14/03/2025" }),
                                  "5_K2300117_4": Object.assign(newer, { sortKey: "2025-03-15", date: "15/03/2025" }) }
        const menu = findChild(findChild(page, "topNavBar"), "hamburgerMenu")
        mouseClick(findChild(menu, "menuButton"))
        waitForRendering(findChild(menu, "moreOptionsPane"))
        mouseClick(findChild(menu, "pdfReportBtn"))
        tryVerify(() => findChild(menu, "pdfMainPopUp") !== null)
        const wizard = findChild(menu, "pdfMainPopUp")
        wizard.opensDialogs = false
        const wizardStack = findChild(wizard, "pdfStackView")
        tryVerify(() => !wizardStack.busy && wizardStack.currentItem.isMeasurementsSelectionPage)
        compare(wizard.rightTests.count, 5)
        compare(wizard.rightTests.get(3).text.split("\n")[0], "Test 2/3")
        wizard.rightTests.setProperty(0, "checked", false)
        wizard.rightTests.setProperty(3, "checked", true)
        wizardStack.currentItem.nextButtonClicked()
        tryVerify(() => !wizardStack.busy && wizardStack.currentItem.isCustomizationScreenPage)
        const customization = wizardStack.currentItem
        customization.startExportDialogs()
        customization.pdfAccepted("file:///tmp/connected-page-report-test/r.pdf")

        const calls = MainController.testCallsNamed("generatePdfReport")
        compare(calls.length, 1)
        compare(calls[0].args[18].dateTime, "2025-03-14 10:24:05")
        compare(calls[0].args[18].resetIndex, 3)
        compare(calls[0].args[19].dateTime, "2025-03-14 10:21:05")
        compare(menu.pdfReportRequestId, MainController.testPdfReportRequestId)
        // The counters of those two measurements rise once the report is written.
        MainController.pdfReportFinished(true, "", menu.pdfReportRequestId)
        const counted = MainController.testCallsNamed("updatePdfCounter").map(call => [call.args[2], call.args[3],
                                                                                      call.args[4]])
        compare(counted, [[3, "14/03/2025 10:21", "OS"], [3, "14/03/2025 10:24", "OD"]])
    }

    function test_theTimelineTakesThePatientsAge() {
        const page = makePage()
        const today = new Date()
        const born = new Date(today.getFullYear(), today.getMonth() - 38, 1)
        const two = n => String(n).padStart(2, "0")
        page.__patientBirthday = two(born.getDate()) + "/" + two(born.getMonth() + 1) + "/" + born.getFullYear()
        compare(findChild(page, "testResults").patientAge, 38)
        page.__patientBirthday = ""
        compare(findChild(page, "testResults").patientAge, 60)
    }

    function test_reassigningAsksFirstAndCancelKeepsTheLink() {
        const page = makePage()
        page.__studyID = "P-1"
        page.updateStudyId("P-2", 2)
        const message = findChild(page, "reassignMsg")
        verify(message.visible)
        compare(MainController.testCallsNamed("assignResultToPatient").length, 0)
        message.cancelButtonClicked()
        tryCompare(message, "visible", false)
        compare(MainController.testCallsNamed("assignResultToPatient").length, 0)
        compare(page.__studyID, "P-1")

        page.updateStudyId("P-2", 2)
        verify(message.visible)
        message.okButtonClicked()
        const calls = MainController.testCallsNamed("assignResultToPatient")
        compare(calls.length, 1)
        compare([...calls[0].args], ["P-2", 5, "K2300117", 3])
        compare(MainController.testCallsNamed("createPatient").length, 0)
    }

    // --- the study id by keys, as a user types it ---

    function typeKeys(text) {
        for (const character of text)
            keyClick(character)
    }

    // The large screen class, where the folded card's study id opens too.
    function openStudyId(page) {
        const card = findChild(page, "patientInfoLoader").item
        waitForRendering(card)
        mouseClick(findChild(card, "idClickArea"))
        verify(card.idTextInput.activeFocus)
        keyClick(Qt.Key_A, Qt.ControlModifier)
        return card
    }

    // The suggestions take no keys: Return, or leaving the field, commits the typed id
    // and the page decides. An id that names a patient links the set to that patient;
    // one that only begins a patient's id, an unknown one and an empty one are refused,
    // whatever the arrows were pressed before.
    function test_aTypedStudyIdIsTheHostsToResolve_data() {
        return [
            { tag: "a whole id, Return", typed: "PT-100", keys: [Qt.Key_Return], linked: "PT-100" },
            { tag: "a whole id, then the focus leaves", typed: "PT-1", leave: true, linked: "PT-1" },
            { tag: "a prefix, Return", typed: "pt-10", keys: [Qt.Key_Return], refused: "createPatientMsg" },
            { tag: "a prefix, Down, Return", typed: "pt-10", keys: [Qt.Key_Down, Qt.Key_Down, Qt.Key_Return],
              refused: "createPatientMsg" },
            { tag: "an unknown id, Return", typed: "NEW-1", keys: [Qt.Key_Return], refused: "createPatientMsg" },
            { tag: "an unknown id, then the focus leaves", typed: "NEW-1", leave: true, refused: "createPatientMsg" },
            { tag: "an empty id, Return", typed: "", keys: [Qt.Key_Return], refused: "emptyIdMsg" }
        ]
    }

    function test_aTypedStudyIdIsTheHostsToResolve(data) {
        MainController.testPatients = [{ studyID: "QX-7", patientName: "Bo Ek", date: "" },
                                       { studyID: "PT-100", patientName: "Ana Lind", date: "" },
                                       { studyID: "PT-1", patientName: "Cy Holm", date: "" }]
        ViewportStore.screenType = Sizes.ScreenSize.Large
        const page = makePage()
        const scroll = findChild(page, "scroll").contentItem
        const card = openStudyId(page)
        typeKeys(data.typed)
        tryCompare(findChild(card, "autoComplete"), "visible", true)
        for (const key of data.keys || [])
            keyClick(key)
        if (data.leave)
            testCase.forceActiveFocus()
        compare(scroll.contentY, 0)
        const links = MainController.testCallsNamed("assignResultToPatient").map(call => call.args[0])
        compare(MainController.testCallsNamed("createPatient").length, 0)
        if (data.refused) {
            const message = findChild(page, data.refused)
            verify(message.visible)
            compare(links, [])
            return
        }
        compare(links, [data.linked])
    }

    // The messages by keys: Return presses the focused button, else the highlighted one
    // (the refusal's Ok, the question's Cancel); Escape presses nothing.
    function test_messagesByKeys_data() {
        return [
            { tag: "refusal, Return", keys: [Qt.Key_Return], closes: true },
            { tag: "refusal, Escape", keys: [Qt.Key_Escape], closes: false },
            { tag: "question, Return keeps", keys: [Qt.Key_Return], closes: true, linked: false, question: true },
            { tag: "question, Escape keeps", keys: [Qt.Key_Escape], closes: false, linked: false, question: true },
            { tag: "question, Tab to Ok, Return links", keys: [Qt.Key_Tab, Qt.Key_Return], closes: true,
              linked: true, question: true }
        ]
    }

    function test_messagesByKeys(data) {
        MainController.testPatients = [{ studyID: "PT-100", patientName: "Ana Lind", date: "" },
                                       { studyID: "QX-7", patientName: "Bo Ek", date: "" }]
        ViewportStore.screenType = Sizes.ScreenSize.Large
        const page = makePage()
        if (data.question)
            page.__studyID = "QX-7"
        openStudyId(page)
        typeKeys(data.question ? "PT-100" : "NEW-1")
        keyClick(Qt.Key_Return)
        const message = findChild(page, data.question ? "reassignMsg" : "createPatientMsg")
        tryCompare(message, "opened", true)
        for (const key of data.keys)
            keyClick(key)
        if (data.closes)
            tryCompare(message, "visible", false)
        else
            verify(message.opened)
        if (data.question)
            compare(MainController.testCallsNamed("assignResultToPatient").length, data.linked ? 1 : 0)
    }
}
