pragma Singleton
import QtQuick
import BrenvikSolo.Testing 1.0

// Stands in for the C++ facade in screen tests, and may do no more than the real
// facade does (tst_fakefacade compares the two). Two kinds of members:
// - the facade's own: the same names, arguments and property types as on
//   MainController. Where the real method is still an empty placeholder, the fake
//   records the call and does nothing else; a test that needs the later effect
//   emits the signal itself (MainController.databaseUpdated()).
// - test knobs, whose names start with `test`: what steers the fake (testPinInForce,
//   testLoginFileExists, ...) and what it recorded (testCalls, testCallsNamed).
//   Screens never use them.
// Every call is recorded in `testCalls` ({name, args}) so a test can check what a
// screen asked for.
// A getter answers from its knobs through testUntracked: a binding that calls a real
// getter is not evaluated again when the state behind it changes, and so a screen that
// keeps such a copy fails its test here as it fails its user. Only the properties that
// the real facade announces (bluetoothStatus, dataUsagePolicy, currentLanguage, ...)
// are followed.
FakeFacadeBase {
    id: fake

    property var testCalls: []
    function testRecord(name, args) {
        testUntracked("testCalls").push({ name: name, args: Array.prototype.slice.call(args) })
    }
    function testReset() {
        testCalls = []
        testEmitBluetoothStatus(0, "", "", "")
        testSetDatabaseStatus(1)
        testSetPairedDevicesList("")
        testNoLocalAdapter = false
        testCurrentLanguage = "EN"
        testDataUsagePolicy = 0
        testCloudGatewayConfigured = false
        testLanguageValidation = ({})
        testDeviceShadow = "{}"
        testLoginFileExists = true
        testPinInForce = "1234"
        testPinStoreFails = false
        testLoginFileDamaged = false
        testTextExportFails = false
        testDetailedResultsRequestId = 0
        testScreeningMode = false
        testScreeningPopUp = false
        testResetRecords()

        testPdfReportRequestId = 0
        testPdfReportPageCount = 1

        testSettingsGoOut = true
        testAlias = ""
        testDbSynced = true
        testSyncFault = 0
        testSyncWaitsForRoom = false
        testLastSync = ""
        testPatientDatabaseFault = 0
        testPatientDatabaseLoading = false

        testUnitDisplayOptions = testDefaultUnitDisplayOptions
        testDetailedResultsFolderUrl = ""

        testPdfReportRequestId = 0
        testPdfReportPageCount = 1

        testScreeningMode = false
        testScreeningPopUp = false
    }
    function testCallsNamed(name) {
        return testCalls.filter(c => c.name === name)
    }

    property string testCurrentLanguage: "EN"
    property int testDataUsagePolicy: 0
    property bool testCloudGatewayConfigured: false

    readonly property int dataUsagePolicy: testDataUsagePolicy

    signal inactivityLogout()

    function getCurrentLanguage(): string {
        testRecord("getCurrentLanguage", arguments)
        return testUntracked("testCurrentLanguage")
    }
    function setCurrentLanguage(code: string) {
        testRecord("setCurrentLanguage", arguments)
        testCurrentLanguage = code
        languageValuesSet()
    }
    function getDataUsagePolicy(): int {
        testRecord("getDataUsagePolicy", arguments)
        return testUntracked("testDataUsagePolicy")
    }
    function getPatientsDir(): string { testRecord("getPatientsDir", arguments); return "" }

    // --- the shell: start-up, language options, device session, firmware, deletions ---
    property var testLanguageValidation: ({})
    property string testDeviceShadow: "{}"

    signal getLanguageValidationConfigurationResults(var results)
    signal technicalSupportBusyChanged(bool busy)
    signal deviceShadowUpdated()
    signal dbStatusChanged(int status, string lastSync)
    signal databaseUpdated()
    signal bluetoothSecurityRequested()
    signal badSecurityCode()
    signal firmwareAvailable(string version, string newFeatures)
    signal firmwareNetworkError()
    signal firmwareServerError()
    signal firmwareOfflineAvailable()
    signal firmwareUpdateCancel()

    // The fake has no database to open: recorded only. A test steers whether one is
    // being opened.
    function loadDatabase() { testRecord("loadDatabase", arguments) }
    property bool testPatientDatabaseLoading: false
    readonly property bool patientDatabaseLoading: testPatientDatabaseLoading
    // The deletions change the records store and announce it, as the real ones do.
    function dbDeleteRecord(patientId: int, serialNumber: string, resetIndex: int) {
        testRecord("dbDeleteRecord", arguments)
        if (testPatientDatabaseFault !== 0) // an unusable database is never written
            return
        testResultSets = testResultSets.filter(r => r.patientId !== patientId || r.serialNumber !== serialNumber
                                                    || r.resetIndex !== resetIndex)
        databaseUpdated()
    }
    function dbDeletePatient(studyId: string) {
        testRecord("dbDeletePatient", arguments)
        if (testPatientDatabaseFault !== 0) // an unusable database is never written
            return
        testPatients = testPatients.filter(p => p.studyID !== studyId)
        testResultSets = testResultSets.map(r => r.studyID === studyId ? Object.assign({}, r, { studyID: "" }) : r)
        databaseUpdated()
    }

    function getLanguageValidationOptions() {
        testRecord("getLanguageValidationOptions", arguments)
        getLanguageValidationConfigurationResults(testLanguageValidation)
    }
    function buildLanguageOptions(results) {
        testRecord("buildLanguageOptions", arguments)
        const names = [
            ["EN", "English"], ["ES", "Español"], ["NL", "Nederlands"], ["FR", "Français"], ["DE", "Deutsch"],
            ["IT", "Italiano"], ["NO", "Norsk"], ["PT", "Português"], ["SV", "Svenska"], ["ZH", "中文 (简体)"],
            ["ZHT", "中文 (繁體)"], ["JA", "日本語"], ["AR", "العربية"], ["PL", "Polski"], ["EL", "Ελληνικά"],
            ["TR", "Türkçe"], ["DK", "Danish"]
        ]
        return names.map(([code, name]) => ({ value: name, valid: results[code] === true }))
    }
    function resetInactivityTimer() { testRecord("resetInactivityTimer", arguments) }
    function disconnectFromDevice() {
        testRecord("disconnectFromDevice", arguments)
        testEmitBluetoothStatus(1, "", "", "")
    }
    function sendBtSecurityCode(code: string) { testRecord("sendBtSecurityCode", arguments) }
    function getDeviceShadow(): string { testRecord("getDeviceShadow", arguments); return testUntracked("testDeviceShadow") }
    // The real facade has one overload per value type (bool, int, string) and answers
    // whether the change went out; testSettingsGoOut plays a link that is up or not.
    // Like the real one it refuses an erase until the device's results are all stored.
    function updateSettings(key: string, value): bool {
        testRecord("updateSettings", arguments)
        if (key === "eraseData" && value && !testUntracked("isDbSynced"))
            return false
        return testUntracked("testSettingsGoOut")
    }
    function cancelFirmwareUpdate() { testRecord("cancelFirmwareUpdate", arguments) }

    // --- device discovery: the link's Bluetooth controls. Outcomes of a connection
    // (PAIRING, CONNECTED, a security request, an error) come later or never on the
    // real link: tests emit them with testEmitBluetoothStatus and the signals. ---
    property bool testNoLocalAdapter: false

    signal startScanningStarted()
    signal btConnectionErrorOccurred(int error)
    signal btScanErrorOccurred(int error)

    // A new scan, whatever the state: the found devices are forgotten, then SCANNING.
    function startScanning() {
        testRecord("startScanning", arguments)
        startScanningStarted()
        testEmitBluetoothStatus(3, "", "", "")
    }
    function connectToDevice(macAddress: string) { testRecord("connectToDevice", arguments) }
    // The paired list is rewritten and announced before the call returns; an
    // address that is not paired changes nothing.
    function deletePairedDevice(macAddress: string) {
        testRecord("deletePairedDevice", arguments)
        const entries = pairedDevicesList === "" ? [] : pairedDevicesList.split(";")
        const kept = entries.filter(entry => entry.split(",")[1] !== macAddress)
        if (kept.length !== entries.length)
            testSetPairedDevicesList(kept.join(";"))
    }
    function isNoLocalAdapterAvailable(): bool {
        testRecord("isNoLocalAdapterAvailable", arguments)
        return testUntracked("testNoLocalAdapter")
    }
    function isDeviceNotConnectedPageActive(isActive: bool) { testRecord("isDeviceNotConnectedPageActive", arguments) }
    function setDataUsagePolicy(dataUsage: int) {
        testRecord("setDataUsagePolicy", arguments)
        testDataUsagePolicy = dataUsage
    }
    function isCloudGatewayConfigured(): bool {
        testRecord("isCloudGatewayConfigured", arguments)
        return testUntracked("testCloudGatewayConfigured")
    }

    // --- PIN login: answers at once; a test sets the PIN in force or makes storing fail ---
    property bool testLoginFileExists: true
    property string testPinInForce: "1234"
    property bool testPinStoreFails: false
    property bool testLoginFileDamaged: false

    // Twelve upper-case hexadecimal digits derived from the PIN, like the real code.
    function testRecoveryCodeFor(pin) { return Qt.md5("salt" + pin).substring(0, 12).toUpperCase() }
    function checkifLoginFileExists(): bool {
        testRecord("checkifLoginFileExists", arguments)
        return testUntracked("testLoginFileExists")
    }
    function loginFileDamaged(): bool {
        testRecord("loginFileDamaged", arguments)
        return testUntracked("testLoginFileDamaged")
    }
    function checkPIN(pin: string): bool {
        testRecord("checkPIN", arguments)
        return testUntracked("testLoginFileExists") && pin === testUntracked("testPinInForce")
    }
    function checkPUK(code: string): bool {
        testRecord("checkPUK", arguments)
        return testUntracked("testLoginFileExists")
                && code.trim() === testRecoveryCodeFor(testUntracked("testPinInForce"))
    }
    // An empty text when the login file cannot be written: the PIN is then not set.
    function generatePUK(pin: string): string {
        testRecord("generatePUK", arguments)
        if (testUntracked("testPinStoreFails"))
            return ""
        testPinInForce = pin
        testLoginFileExists = true
        return testRecoveryCodeFor(pin)
    }

    // --- patient records: the records store (empty unless a test fills it) ---
    // A file that another program holds locked is not read: every reader answers what a
    // read that finds nothing answers.
    function testUnreadable(): bool {
        return testUntracked("testPatientDatabaseFault") === 9 /* STORAGE_IN_USE */
    }
    function getFilteredRecords(patientsTab: bool, filter: string, connectedSN: string, connectedResetIdx: int,
                                snFilter: string, dateFrom: string, dateTo: string): var {
        testRecord("getFilteredRecords", arguments)
        if (testUnreadable())
            return []
        return testListedRows(patientsTab, connectedSN, snFilter)
    }
    function loadFilteredRecords(model: QtObject, patientsTab: bool, filter: string, connectedSN: string,
                                 connectedResetIdx: int, snFilter: string, dateFrom: string, dateTo: string) {
        testRecord("loadFilteredRecords", arguments)
        model.reset(testUnreadable() ? [] : testListedRows(patientsTab, connectedSN, snFilter))
    }
    // The sets of no patient whose serial number, four-digit device patient id or
    // date holds the query, in any case; the date of a set without its time.
    function getUnassignedFilteredRecords(filter: string): var {
        testRecord("getUnassignedFilteredRecords", arguments)
        if (testUnreadable())
            return []
        const query = filter.toLowerCase()
        return testUntracked("testResultSets").filter(r => r.studyID === "" || r.studyID === "-")
            .map(r => ({ patientId: r.patientId, patientName: "-", date: r.date.split(" ")[0],
                         resetIndex: r.resetIndex, serialNumber: r.serialNumber, studyID: r.studyID,
                         isConnected: false }))
            .filter(r => [r.serialNumber, String(r.patientId).padStart(4, "0"), r.date]
                    .some(text => String(text).toLowerCase().includes(query)))
    }
    function getDistinctSerialNumbers(dateFrom: string, dateTo: string): var {
        testRecord("getDistinctSerialNumbers", arguments)
        if (testUnreadable())
            return []
        return [...new Set(testUntracked("testResultSets").map(r => r.serialNumber))].sort()
    }
    function getConnectedResetIndex(serialNumber: string): int {
        testRecord("getConnectedResetIndex", arguments)
        if (testUnreadable())
            return 0
        return testUntracked("testResultSets").filter(r => serialNumber !== "" && r.serialNumber === serialNumber)
            .reduce((highest, r) => Math.max(highest, r.resetIndex), 0)
    }
    // A patient's columns: the study id and name, then what the test stored in `record`.
    function getPatient(plainStudyId: string): var {
        testRecord("getPatient", arguments)
        if (testUnreadable())
            return ({})
        const patient = testUntracked("testPatients").find(p => p.studyID === plainStudyId)
        return patient ? Object.assign({ study_ID: patient.studyID, patient_name: patient.patientName },
                                       patient.record ?? {})
                       : ({})
    }
    function getAllPatients(): var {
        testRecord("getAllPatients", arguments)
        if (testUnreadable())
            return []
        return testUntracked("testPatients").map(p => ({ StudyId: p.studyID, PatientName: p.patientName }))
    }
    // A patient's sets, oldest first; no patient ("" or "-") owns none.
    function getInfoRowsByStudyId(plainStudyId: string): var {
        testRecord("getInfoRowsByStudyId", arguments)
        if (testUnreadable())
            return []
        if (plainStudyId === "" || plainStudyId === "-")
            return []
        return testUntracked("testResultSets").filter(r => r.studyID === plainStudyId)
            .sort((x, y) => testDateKey(x.date).localeCompare(testDateKey(y.date)))
            .map(r => ({ patientId: r.patientId, serialNumber: r.serialNumber, resetIndex: r.resetIndex }))
    }
    // One eye's stored results of a set (`right` and `left` of the set), the latest
    // stored first, completed as the real query completes them.
    function getResultsForEye(eye: string, patientId: int, serialNumber: string, resetIndex: int): var {
        testRecord("getResultsForEye", arguments)
        if (testUnreadable())
            return []
        const set = testFindSet(patientId, serialNumber, resetIndex)
        const stored = set ? (eye === "OD" ? set.right : set.left) ?? [] : []
        return stored.map(entry => Object.assign(testStoredResult(set), entry)).reverse()
    }
    function getStudyIdForPatient(serialNumber: string, patientId: int, resetIndex: int): string {
        testRecord("getStudyIdForPatient", arguments)
        if (testUnreadable())
            return "-"
        const set = testFindSet(patientId, serialNumber, resetIndex)
        return set ? set.studyID : "-"
    }
    function studyIdExistsInPatients(plainStudyId: string): bool {
        testRecord("studyIdExistsInPatients", arguments)
        if (testUnreadable())
            return false
        return testUntracked("testPatients").some(p => p.studyID === plainStudyId)
    }
    function isStudyResultAssignedToPatient(studyId: string): bool {
        testRecord("isStudyResultAssignedToPatient", arguments)
        if (testUnreadable())
            return false
        return testUntracked("testResultSets").some(r => r.studyID !== "" && r.studyID === studyId)
    }
    // The next free study id, as the real facade generates them from "00001".
    function addPatient(): string {
        testRecord("addPatient", arguments)
        if (testUntracked("testPatientDatabaseFault") !== 0) // an unusable database is never written
            return ""
        const patients = testUntracked("testPatients")
        let number = patients.length + 1
        while (patients.some(p => p.studyID === String(number).padStart(5, "0")))
            ++number
        const studyId = String(number).padStart(5, "0")
        testPatients = [{ studyID: studyId, patientName: "", date: "" }].concat(patients)
        return studyId
    }
    // An empty id gets the next free one; an existing id (or testCreatePatientFails)
    // creates nothing and gives "".
    function createPatient(plainStudyId: string): string {
        testRecord("createPatient", arguments)
        if (testUntracked("testPatientDatabaseFault") !== 0) // an unusable database is never written
            return ""
        const patients = testUntracked("testPatients")
        let studyId = plainStudyId
        for (let number = patients.length + 1; studyId === ""; ++number) {
            const candidate = String(number).padStart(5, "0")
            if (!patients.some(p => p.studyID === candidate))
                studyId = candidate
        }
        if (testUntracked("testCreatePatientFails") || patients.some(p => p.studyID === studyId))
            return ""
        testPatients = [{ studyID: studyId, patientName: "", date: "" }].concat(patients)
        return studyId
    }
    // The patient columns that the card writes one by one, as the database takes them;
    // any other column (or none) is refused and nothing is stored.
    readonly property var testCardColumns: ["patient_name", "patient_birthday", "patient_gender", "patient_ethnicity",
        "patient_occupation", "patient_student_current_grade", "patient_academic_qualification", "patient_phone",
        "patient_email", "organization_name", "organization_site", "other_eye_health_conditions", "correction_given",
        "additional_comments"]
    function updatePatientField(field: string, value: string, plainStudyId: string) {
        testRecord("updatePatientField", arguments)
        const patient = testPatients.find(p => p.studyID === plainStudyId)
        if (!patient || testCardColumns.indexOf(field) === -1)
            return
        if (field === "patient_name")
            patient.patientName = value
        else
            patient.record = Object.assign({}, patient.record ?? {}, { [field]: value })
    }
    function updatePatientGlasses(data: var, plainStudyId: string) { testRecord("updatePatientGlasses", arguments) }
    function updatePatientPrescription(data: var, plainStudyId: string) {
        testRecord("updatePatientPrescription", arguments)
    }
    function updatePatientAddress(address: var, plainStudyId: string) { testRecord("updatePatientAddress", arguments) }
    function updatePatientVaUncorrected(od: string, os: string, bino: string, plainStudyId: string) {
        testRecord("updatePatientVaUncorrected", arguments)
    }
    function updatePatientEyeConditions(conditions: var, plainStudyId: string) {
        testRecord("updatePatientEyeConditions", arguments)
    }
    function updatePatientStudyId(newPlainId: string, oldPlainId: string) {
        testRecord("updatePatientStudyId", arguments)
        if (testPatientDatabaseFault !== 0) // an unusable database is never written
            return
        testPatients = testPatients.map(p => p.studyID === oldPlainId ? Object.assign({}, p, { studyID: newPlainId })
                                                                       : p)
        testSetStudyId(r => r.studyID === oldPlainId, newPlainId)
    }
    function updatePdfCounter(patientId: int, serialNumber: string, resetIndex: int, datetime: string, eye: string,
                              measureMode: string, softwareVersion: string) {
        testRecord("updatePdfCounter", arguments)
    }
    function getAndUpdateQuickstart(): int { testRecord("getAndUpdateQuickstart", arguments); return 0 }
    function copyPatientInfo(plainStudyId: string) { testRecord("copyPatientInfo", arguments) }
    function assignResultToPatient(plainStudyId: string, patientId: int, serialNumber: string, resetIndex: int) {
        testRecord("assignResultToPatient", arguments)
        if (testPatientDatabaseFault !== 0) // an unusable database is never written
            return
        if (!testPatients.some(p => p.studyID === plainStudyId))
            testPatients = [{ studyID: plainStudyId, patientName: "", date: "" }].concat(testPatients)
        testSetStudyId(r => testIsSet(r, patientId, serialNumber, resetIndex), plainStudyId)
    }
    // The patient page's form of the overload; the date form is not offered to fake screens.
    function unassignResult(patientId: int, serialNumber: string, resetIndex: int) {
        testRecord("unassignResult", arguments)
        if (testPatientDatabaseFault !== 0) // an unusable database is never written
            return
        testSetStudyId(r => testIsSet(r, patientId, serialNumber, resetIndex), "")
    }
    function dbRestore() {
        testRecord("dbRestore", arguments)
        if (testPatientDatabaseFault !== 0) // an unusable database is never written
            return
        databaseUpdated()
    }
    function updateOldDB() { testRecord("updateOldDB", arguments) }

    // --- options menu: the device shadow's display settings and the text export ---
    // Shadows of a connected device, for testDeviceShadow: the model with
    // keratometry and the basic model, each with display settings of its own.
    function testShadowFixture(withKeratometry) {
        const settings = withKeratometry
            ? { diopter_precision: 1, axis_precision: 2, cyl_notation: 1, eye_notation: 1, keratometryUnit: 1,
                keratometricIdx: 2, va_notation: 3 }
            : { diopter_precision: 2, axis_precision: 0, cyl_notation: 0, eye_notation: 0, keratometryUnit: 0,
                keratometricIdx: 3, va_notation: 1 }
        Object.assign(settings, { language: "EN", screen_timeout: 1, shutdown_time: 2, screening_mode: false })
        return JSON.stringify({
            serialNumber: withKeratometry ? "K2300117" : "S2300042",
            resetIndex: 0,
            softwareVersion: "8.1.0",
            deviceModel: withKeratometry ? 1 : 0,
            battery: { batteryLevel: 80, isCharging: false },
            settings: settings,
            screening_cfg: {}
        }, null, 4)
    }
    // The real facade writes the file; the fake only records the call, and fails it
    // while testTextExportFails is set.
    property bool testTextExportFails: false
    function exportToTextFile(filename: string, content: string): bool {
        testRecord("exportToTextFile", arguments)
        return !testUntracked("testTextExportFails")
    }

    // --- connected-device page ---
    function manualDisconnectCheck() { testRecord("manualDisconnectCheck", arguments) }
    // Whole months to today; an empty, malformed or future birthday is the unknown age, 60.
    function patientAgeMonths(birthday: string): int {
        testRecord("patientAgeMonths", arguments)
        const parts = /^(\d{2})\/(\d{2})\/(\d{4})$/.exec(birthday)
        const born = parts ? new Date(+parts[3], +parts[2] - 1, +parts[1]) : null
        const today = new Date()
        if (!born || born.getDate() !== +parts[1] || born > today)
            return 60
        let months = (today.getFullYear() - born.getFullYear()) * 12 + today.getMonth() - born.getMonth()
        if (today.getDate() < born.getDate())
            --months
        return months
    }

    // --- detailed results: a request gets the next id; a test answers with the two signals ---
    property int testDetailedResultsRequestId: 0

    signal sendSurfaces2QML(var surface, var LOA_surface, var HOA_surface, real arcmin, real axisWM,
                            real axisWM_LOA, real axisWM_HOA, var zernikeList, int requestId)
    signal detailedResultsImagesSaved(int requestId)

    function getDetailedResults(zernikeCoefficients: var, autorrefractionOneEye: var,
                                subjectiveRefractionOneEye: var, currentGlassesOneEye: var, pupilSize: real,
                                cylinderNotation: int): int {
        testRecord("getDetailedResults", arguments)
        const id = testUntracked("testDetailedResultsRequestId") + 1
        testDetailedResultsRequestId = id
        return id
    }

    // --- PDF report: a request gets the next id; a test answers with pdfReportFinished ---
    property int testPdfReportRequestId: 0
    property int testPdfReportPageCount: 1

    signal pdfReportFinished(bool ok, string message, int requestId)

    function generatePdfReport(patientName: string, patientID: string, patientBirthday: string,
                               patientGender: string, patientEthnicity: string, patientOccupation: string,
                               patientStudentCurrentGrade: string, patientAcademicQualification: string,
                               patientPhone: string, patientEmail: string, patientAddress: var,
                               organizationName: string, organizationSite: string, patientUncorrectedVA: var,
                               patientOcularConditions: var, patientOtherOcularConditions: string,
                               patientCorrectionGiven: bool, patientAdditionalComments: string,
                               selectedResultsOD: var, selectedResultsOS: var, subjectiveRefractionOD: var,
                               subjectiveRefractionOS: var, currentGlassesOD: var, currentGlassesOS: var,
                               vaNotation: int, cylynderNotation: int, pdfPath: string, jpgPaths: var,
                               dicomPath: string, componentList: var, useSubjRefr: bool, needPDF: bool,
                               needJPG: bool, needDicom: bool, dicomWithPDF: bool, dicomWithJPG: bool): int {
        testRecord("generatePdfReport", arguments)
        const id = testUntracked("testPdfReportRequestId") + 1
        testPdfReportRequestId = id
        return id
    }
    function pdfReportPageCount(componentList: var, selectedResultsOD: var, selectedResultsOS: var): int {
        testRecord("pdfReportPageCount", arguments)
        return testUntracked("testPdfReportPageCount")
    }

    // The stored unit display options (settings.ini on the real facade), answered at once.
    readonly property var testDefaultUnitDisplayOptions: ({ DiopterPrecision: 0, AxisPrecision: 1, CylinderNotation: 0,
                                                            EyeNotation: 0, KeratometryUnit: 0, KeratometryIndex: 3,
                                                            MatchCurrentDevice: 0, VaNotation: 0 })
    property var testUnitDisplayOptions: testDefaultUnitDisplayOptions
    // Where the analysis' pictures are; a test points it at a folder of its own.
    property string testDetailedResultsFolderUrl: ""

    signal getUnitDisplayConfigurationResults(var results)

    function getUnitDisplayOptions() {
        testRecord("getUnitDisplayOptions", arguments)
        getUnitDisplayConfigurationResults(testUnitDisplayOptions)
    }
    // A value outside its options (-1: not loaded) keeps the stored one.
    function setUnitDisplayConfiguration(diopterPrecision: int, axisPrecision: int, cylinderNotation: int,
                                         eyeNotation: int, keratometryUnit: int, keratometryIndex: int,
                                         matchCurrentDevice: int, vaNotation: int) {
        testRecord("setUnitDisplayConfiguration", arguments)
        const names = ["DiopterPrecision", "AxisPrecision", "CylinderNotation", "EyeNotation", "KeratometryUnit",
                       "KeratometryIndex", "MatchCurrentDevice", "VaNotation"]
        const stored = Object.assign({}, testUnitDisplayOptions)
        names.forEach((name, i) => { if (arguments[i] >= 0) stored[name] = arguments[i] })
        testUnitDisplayOptions = stored
        setUnitDisplayConfigurationResults()
    }
    function detailedResultsFolderUrl(): string {
        testRecord("detailedResultsFolderUrl", arguments)
        return testUntracked("testDetailedResultsFolderUrl")
    }

    // --- report settings, working folders and the DICOM outcome ---
    // testResetReportSettings() restores these knobs.
    property var testPdfConfig: ({ storeName: "", storeAddress: "", storeLogoDir: "", visualExamHandle1: 1,
                                   visualExamHandle2: 1, customMessage: "", customMessageCheck: 0 })
    property bool testSettingsSaveFails: false
    property bool testLogoCopyFails: false
    property string testReportWorkFolder: "/tmp/pdfReport/work-1"

    signal readFinished(var results)
    signal saveFinished(bool status)
    signal dicomReportFinished(bool success, string message)
    signal pdfReportStart()

    function testResetReportSettings() {
        testPdfConfig = { storeName: "", storeAddress: "", storeLogoDir: "", visualExamHandle1: 1,
                          visualExamHandle2: 1, customMessage: "", customMessageCheck: 0 }
        testSettingsSaveFails = false
        testLogoCopyFails = false
        testReportWorkFolder = "/tmp/pdfReport/work-1"
    }
    function getPdfConfig() {
        testRecord("getPdfConfig", arguments)
        readFinished(testPdfConfig)
    }
    function setPdfConfig(storeName: string, storeAddress: string, storeLogoDir: string, visualExamHandle1: real,
                          visualExamHandle2: real, customMessage: string, customMessageCheck: int) {
        testRecord("setPdfConfig", arguments)
        if (!testSettingsSaveFails)
            testPdfConfig = { storeName: storeName, storeAddress: storeAddress, storeLogoDir: storeLogoDir,
                              visualExamHandle1: visualExamHandle1, visualExamHandle2: visualExamHandle2,
                              customMessage: customMessage, customMessageCheck: customMessageCheck }
        saveFinished(!testSettingsSaveFails)
    }
    function copyStoreLogoToLocalFolder(sourcePath: string): bool {
        testRecord("copyStoreLogoToLocalFolder", arguments)
        const fails = testUntracked("testLogoCopyFails")
        if (fails)
            saveFinished(false)
        return !fails
    }
    function newReportWorkFolder(): string {
        testRecord("newReportWorkFolder", arguments)
        return testUntracked("testReportWorkFolder")
    }

    // --- cloud services: a job answers only when a test emits its signals ---
    signal appAvailable(string version, string newFeatures)
    signal appNetworkError()
    signal appServerError()
    signal getApp()
    signal getFirmware()
    signal getLanguage()
    signal langNetworkError()
    signal langServerError()
    signal sendComplainFormToWrikeFinishedToQML()
    signal ticketNetworkError(bool mayHaveArrived)
    signal ticketServerError()
    signal ticketAttachmentChanged()

    function updateApp() { testRecord("updateApp", arguments) }
    function downloadApp() {
        testRecord("downloadApp", arguments)
        getApp()
    }
    function cancelAppUpdate() { testRecord("cancelAppUpdate", arguments) }
    function updateFirmware() { testRecord("updateFirmware", arguments) }
    function downloadFirmware() {
        testRecord("downloadFirmware", arguments)
        getFirmware()
    }
    function updateLanguageValidation() { testRecord("updateLanguageValidation", arguments) }
    function cancelLangUpdate() { testRecord("cancelLangUpdate", arguments) }
    function sendComplainFormToWrike(formData: string, uploadedFilepaths: string) {
        testRecord("sendComplainFormToWrike", arguments)
    }
    // The start-up upload tells the screens nothing: recorded, nothing else.
    function uploadPatientDbsToAWS() { testRecord("uploadPatientDbsToAWS", arguments) }
    // The exports end later with databaseSaved or exportFailed, which a test emits itself.
    signal databaseSaved()
    signal exportFailed(int fault)
    function dbDownload() { testRecord("dbDownload", arguments) }
    function exportSelectionToCSV(list: var) { testRecord("exportSelectionToCSV", arguments) }
    function saveDatabase(path: string) { testRecord("saveDatabase", arguments) }

    // --- support tab: the Bluetooth status answer, the device transfers and the
    // countries. The status is answered inside the call, as on the real facade; a
    // transfer's progress and end come when a test emits them. ---
    property var testCountries: []
    property var testWebAddresses: ({ manual: "", contact: "", store: "", manualsPage: "", onlineProbe: "" })
    property string testDeviceLogsArchivePath: "/tmp/brenvik-test/deviceLogs/deviceLogs.enc"

    signal bluetoothStatusRetrieved(int _btStatus)
    signal technicalSupportProgressChanged(int progressPercent)
    signal exportFileFinished(bool ok)
    signal importFileFinished(bool ok)
    signal sendWorldCountriesListToQML(var countryList)

    function getBluetoothStatus() {
        testRecord("getBluetoothStatus", arguments)
        bluetoothStatusRetrieved(bluetoothStatus)
    }
    function obtainWorldCountriesList() {
        testRecord("obtainWorldCountriesList", arguments)
        sendWorldCountriesListToQML(testCountries)
    }
    function requestLogsExport(filePath: string) { testRecord("requestLogsExport", arguments) }
    function requestConfigurationImport(filePath: string) { testRecord("requestConfigurationImport", arguments) }
    function cancelLogsExportRequest() { testRecord("cancelLogsExportRequest", arguments) }
    function getSupportWebAddresses(): var {
        testRecord("getSupportWebAddresses", arguments)
        return testUntracked("testWebAddresses")
    }
    function getDeviceLogsArchivePath(): string {
        testRecord("getDeviceLogsArchivePath", arguments)
        return testUntracked("testDeviceLogsArchivePath")
    }

    // --- screening options: stored and answered inside the call, as the real facade does ---
    property bool testScreeningMode: false
    property bool testScreeningPopUp: false

    signal getScreeningConfigurationResults(var results)
    signal setScreeningConfigurationResults()
    function getScreeningOptions() {
        testRecord("getScreeningOptions", arguments)
        getScreeningConfigurationResults({ SCREENING_MODE: testScreeningMode, SCREENING_POP_UP: testScreeningPopUp })
    }
    function setScreeningConfiguration(enable: bool, showPopUp: bool) {
        testRecord("setScreeningConfiguration", arguments)
        testScreeningMode = enable
        testScreeningPopUp = showPopUp
        setScreeningConfigurationResults()
    }

    // --- records page: the records store, the option answers and the streamed rows ---
    // The store's result sets {patientId, serialNumber, resetIndex, date, studyID, and
    // optionally right and left: the stored results of each eye, oldest first} and
    // patients {studyID, patientName, date, optionally record: more of its columns},
    // newest first, as the queries list them.
    property var testResultSets: []
    property var testPatients: []

    signal patientLogRecordsArrived(var records)

    property bool testCreatePatientFails: false

    function testIsSet(r, patientId, serialNumber, resetIndex) {
        return r.patientId === patientId && r.serialNumber === serialNumber && r.resetIndex === resetIndex
    }
    function testFindSet(patientId, serialNumber, resetIndex) {
        return testUntracked("testResultSets").find(r => testIsSet(r, patientId, serialNumber, resetIndex))
    }
    function testSetStudyId(matches, studyId) {
        testResultSets = testResultSets.map(r => matches(r) ? Object.assign({}, r, { studyID: studyId }) : r)
    }
    // "dd/MM/yyyy HH:mm" in an order that sorts as text.
    function testDateKey(date) {
        const parts = /^(\d{2})\/(\d{2})\/(\d{4})(.*)$/.exec(date)
        return parts ? parts[3] + parts[2] + parts[1] + parts[4] : date
    }
    // A stored result of a set as getResultsForEye gives it before the test's values.
    function testStoredResult(set) {
        const entry = { display: true, goodResultNumber: 1, s: 0, c: 0, a: 0, se: 0, dateTime: set.date,
                        kErrorType: 0, k1Mm: 7.5, k2Mm: 7.6, k1Diopter: 45, k2Diopter: 44.41, k1Axis: 0, k2Axis: 90,
                        kAvgMm: 7.55, kAvgDiopter: 44.7, kCylDiopter: 0.59, kCylAxis: 0, kPupilSize: 4,
                        kPupilSizeMax: 4, kPupilSizeMin: 4, kPupilSizeSTD: 0, spotSize: 4, serialNumber: set.serialNumber,
                        measureMode: 0, softwareVersion: "8.1.0", patientId: set.patientId,
                        resetIndex: set.resetIndex, isFoggingResult: 0, screeningAvailable: true, hyperopia: 0,
                        myopia: 0, astigmatism: 0, anisometropia: 0, strabismus: 0, kAnisometropia: 0,
                        kAstigmatism: 0, rmshoa: 0, anisometropiaAvailable: false, kAnisometropiaAvailable: false,
                        rmshoaAvailable: false }
        for (let z = 0; z <= 20; ++z)
            entry["zk" + z] = 0
        return entry
    }
    function testResetRecords() {
        testResultSets = []
        testPatients = []
        testCreatePatientFails = false
        testScreeningMode = false
        testScreeningPopUp = false
    }
    // What the records query returns for a tab: every result set of the connected
    // serial number is marked; the serial filter keeps one device's sets.
    function testListedRows(patientsTab, connectedSN, snFilter) {
        if (patientsTab) {
            return testUntracked("testPatients").map(p => ({ patientId: 0, patientName: p.patientName, date: p.date, resetIndex: 0,
                                            serialNumber: "", studyID: p.studyID, isConnected: false }))
        }
        return testUntracked("testResultSets").filter(r => snFilter === "" || r.serialNumber === snFilter)
            .map(r => ({ patientId: r.patientId, patientName: "-", date: r.date, resetIndex: r.resetIndex,
                         serialNumber: r.serialNumber, studyID: r.studyID,
                         isConnected: connectedSN !== "" && r.serialNumber === connectedSN }))
    }

    // The serial number of the shadow's device.
    function connectedDatabase(): string {
        testRecord("connectedDatabase", arguments)
        try {
            const shadow = JSON.parse(testUntracked("testDeviceShadow"))
            return shadow.serialNumber ? String(shadow.serialNumber) : ""
        } catch (error) {
            return ""
        }
    }
    function updateScreeningCfg(screeningCfg: var) { testRecord("updateScreeningCfg", arguments) }

    // --- device settings pages: the alias, the synchronisation state, the factory reset ---
    property bool testSettingsGoOut: true
    property string testAlias: ""
    property bool testDbSynced: true
    property int testSyncFault: 0
    property bool testSyncWaitsForRoom: false
    property string testLastSync: ""
    property int testPatientDatabaseFault: 0
    // As the real facade: a device below 8.1.0 is never synchronised, and its erase
    // waits for nothing.
    readonly property bool isDbSynced: testDbSynced || testNeverSynchronised(testDeviceShadow)
    readonly property string lastSync: testLastSync
    readonly property int syncFault: testSyncFault
    // As the real facade: only a synchronisation failed on a full disk waits for room.
    readonly property bool syncWaitsForRoom: databaseStatus === 2 /* SYNC_FAILED */ && testSyncFault === 1 /* STORAGE_FULL */
                                             && testSyncWaitsForRoom
    // As the real facade: refused while a synchronisation runs, and after one that failed
    // with its cause in syncFault.
    readonly property int eraseRefusal: isDbSynced ? 0 /* ERASE_ALLOWED */
                                                   : databaseStatus === 2 /* SYNC_FAILED */
                                                     ? 2 /* ERASE_NOT_ALL_STORED */ : 1 /* ERASE_WHILE_SYNCING */
    function testNeverSynchronised(shadowText) {
        let version = ""
        try {
            version = String(JSON.parse(shadowText).softwareVersion ?? "").trim()
        } catch (error) {
            return false
        }
        if (version === "")
            return false
        const parts = String(version).replace(/[^0-9.]/g, "").split(".")
        const minimum = [8, 1, 0]
        for (let i = 0; i < 3; ++i) {
            const part = parseInt(parts[i] ?? "", 10) || 0
            if (part !== minimum[i])
                return part < minimum[i]
        }
        return false
    }
    // What the real facade announces when its synchronisation changes state: the time
    // of the last finished one, the cause of a failure (only while failed), the status.
    function testPublishSyncStatus(status: int, lastSync: string, fault: int, waitsForRoom) {
        testLastSync = lastSync
        testSyncFault = status === 2 /* SYNC_FAILED */ ? fault : 0
        testSyncWaitsForRoom = waitsForRoom === true
        testSetDatabaseStatus(status)
        dbStatusChanged(status, lastSync)
    }

    signal newAlias(string alias)

    function getAlias(): string { testRecord("getAlias", arguments); return testUntracked("testAlias") }
    function setAlias(alias: string) {
        testRecord("setAlias", arguments)
        testAlias = alias
        newAlias(alias)
    }
    function getIsDbSynced(): bool { testRecord("getIsDbSynced", arguments); return testUntracked("isDbSynced") }
    signal patientDatabaseFaultChanged()
    function patientDatabaseFault(): int {
        testRecord("patientDatabaseFault", arguments)
        return testUntracked("testPatientDatabaseFault")
    }
    function restoreSettings(): bool {
        testRecord("restoreSettings", arguments)
        return testUntracked("isDbSynced") && testUntracked("testSettingsGoOut")
    }
    // A connected device's shadow for the settings pages: its model, firmware and
    // settings, with `changes` over the defaults.
    function testSettingsShadow(model: int, firmware: string, changes: var): string {
        const settings = {
            language: "EN", screen_timeout: 1, shutdown_time: 2, usageReminder: true, measurementTips: false,
            foggingLensSuggestion: true, detailedResults: false, cyl_notation: 0, diopter_precision: 1,
            axis_precision: 0, eye_notation: 0, keratometryUnit: 1, keratometricIdx: 3, va_notation: 2,
            screening_mode: true, screening_pop_up: false, save_to_disk: false, serviceMode: false,
            showHelp: true, modelEye: false, updateFolder: "Release", eraseData: false
        }
        Object.assign(settings, changes ?? {})
        return JSON.stringify({
            serialNumber: model === 1 ? "K2300117" : "S2300042",
            resetIndex: 1,
            softwareVersion: firmware,
            deviceModel: model,
            availableMemory: 2.675,
            battery: { batteryLevel: 85, isCharging: false },
            settings: settings,
            screening_cfg: {}
        })
    }
}
