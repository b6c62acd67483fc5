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
FakeFacadeBase {
    id: fake

    property var testCalls: []
    // No change signal: screens call the facade inside bindings, and a signal here
    // would make every such binding evaluate itself again.
    function testRecord(name, args) {
        testCalls.push({ name: name, args: Array.prototype.slice.call(args) })
    }
    function testReset() {
        testCalls = []
        testEmitBluetoothStatus(0, "", "", "")
        testSetDatabaseStatus(1)
        testSetPairedDevicesList("")
        testNoLocalAdapter = false
        testCurrentLanguage = "EN"
        testDataUsagePolicy = 0
        testLanguageValidation = ({})
        testDeviceShadow = "{}"
        testLoginFileExists = true
        testPinInForce = "1234"
        testPinStoreFails = false
        testDetailedResultsRequestId = 0
    }
    function testCallsNamed(name) {
        return testCalls.filter(c => c.name === name)
    }

    property string testCurrentLanguage: "EN"
    property int testDataUsagePolicy: 0

    signal languageValuesSet()
    signal inactivityLogout()

    function getCurrentLanguage(): string { testRecord("getCurrentLanguage", arguments); return testCurrentLanguage }
    function setCurrentLanguage(code: string) {
        testRecord("setCurrentLanguage", arguments)
        testCurrentLanguage = code
        languageValuesSet()
    }
    function getDataUsagePolicy(): int { testRecord("getDataUsagePolicy", arguments); return testDataUsagePolicy }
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

    // Placeholders on the real facade: recorded, nothing else.
    function loadDatabase() { testRecord("loadDatabase", arguments) }
    function uploadPatientDbsToAWS() { testRecord("uploadPatientDbsToAWS", arguments) }
    function dbDeleteRecord(patientId: int, serialNumber: string, resetIndex: int) {
        testRecord("dbDeleteRecord", arguments)
    }
    function dbDeletePatient(studyId: string) { testRecord("dbDeletePatient", arguments) }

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
    function getDeviceShadow(): string { testRecord("getDeviceShadow", arguments); return testDeviceShadow }
    // The real facade has one overload per value type (bool, int, string).
    function updateSettings(key: string, value) { testRecord("updateSettings", arguments) }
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
        return testNoLocalAdapter
    }
    function isDeviceNotConnectedPageActive(isActive: bool) { testRecord("isDeviceNotConnectedPageActive", arguments) }
    function setDataUsagePolicy(dataUsage: int) {
        testRecord("setDataUsagePolicy", arguments)
        testDataUsagePolicy = dataUsage
    }

    // --- PIN login: answers at once; a test sets the PIN in force or makes storing fail ---
    property bool testLoginFileExists: true
    property string testPinInForce: "1234"
    property bool testPinStoreFails: false

    // Twelve upper-case hexadecimal digits derived from the PIN, like the real code.
    function testRecoveryCodeFor(pin) { return Qt.md5("salt" + pin).substring(0, 12).toUpperCase() }
    function checkifLoginFileExists(): bool {
        testRecord("checkifLoginFileExists", arguments)
        return testLoginFileExists
    }
    function checkPIN(pin: string): bool {
        testRecord("checkPIN", arguments)
        return testLoginFileExists && pin === testPinInForce
    }
    function checkPUK(code: string): bool {
        testRecord("checkPUK", arguments)
        return testLoginFileExists && code.trim() === testRecoveryCodeFor(testPinInForce)
    }
    // An empty text when the login file cannot be written: the PIN is then not set.
    function generatePUK(pin: string): string {
        testRecord("generatePUK", arguments)
        if (testPinStoreFails)
            return ""
        testPinInForce = pin
        testLoginFileExists = true
        return testRecoveryCodeFor(pin)
    }

    // --- patient records: the database is empty ---
    function getFilteredRecords(patientsTab: bool, filter: string, connectedSN: string, connectedResetIdx: int,
                                snFilter: string, dateFrom: string, dateTo: string): var {
        testRecord("getFilteredRecords", arguments)
        return []
    }
    function getUnassignedFilteredRecords(filter: string): var {
        testRecord("getUnassignedFilteredRecords", arguments)
        return []
    }
    function getDistinctSerialNumbers(dateFrom: string, dateTo: string): var {
        testRecord("getDistinctSerialNumbers", arguments)
        return []
    }
    function getConnectedResetIndex(serialNumber: string): int {
        testRecord("getConnectedResetIndex", arguments)
        return 0
    }
    function getPatient(plainStudyId: string): var { testRecord("getPatient", arguments); return ({}) }
    function getAllPatients(): var { testRecord("getAllPatients", arguments); return [] }
    function getInfoRowsByStudyId(plainStudyId: string): var { testRecord("getInfoRowsByStudyId", arguments); return [] }
    function getResultsForEye(eye: string, patientId: int, serialNumber: string, resetIndex: int): var {
        testRecord("getResultsForEye", arguments)
        return []
    }
    function getStudyIdForPatient(serialNumber: string, patientId: int, resetIndex: int): string {
        testRecord("getStudyIdForPatient", arguments)
        return "-"
    }
    function studyIdExistsInPatients(plainStudyId: string): bool {
        testRecord("studyIdExistsInPatients", arguments)
        return false
    }
    function isStudyResultAssignedToPatient(studyId: string): bool {
        testRecord("isStudyResultAssignedToPatient", arguments)
        return false
    }
    function addPatient(): string { testRecord("addPatient", arguments); return "" }
    function createPatient(plainStudyId: string): string { testRecord("createPatient", arguments); return "" }
    function updatePatientField(field: string, value: string, plainStudyId: string) {
        testRecord("updatePatientField", arguments)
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
    }
    function updatePdfCounter(patientId: int, serialNumber: string, resetIndex: int, datetime: string, eye: string,
                              measureMode: string, softwareVersion: string) {
        testRecord("updatePdfCounter", arguments)
    }
    function getAndUpdateQuickstart(): int { testRecord("getAndUpdateQuickstart", arguments); return 0 }
    function copyPatientInfo(plainStudyId: string) { testRecord("copyPatientInfo", arguments) }
    function assignResultToPatient(plainStudyId: string, patientId: int, serialNumber: string, resetIndex: int) {
        testRecord("assignResultToPatient", arguments)
    }
    // The patient page's form of the overload; the date form is not offered to fake screens.
    function unassignResult(patientId: int, serialNumber: string, resetIndex: int) {
        testRecord("unassignResult", arguments)
    }
    function dbRestore() {
        testRecord("dbRestore", arguments)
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
    // The real facade writes the file; the fake only records the call.
    function exportToTextFile(filename: string, content: string): bool {
        testRecord("exportToTextFile", arguments)
        return true
    }

    // --- connected-device page: unit, screening and report options answered inside the
    // call, as the real facade does; a record store of one patient table for the page ---
    property var testUnitDisplayOptions: ({ DiopterPrecision: 0, AxisPrecision: 0, CylinderNotation: 0,
                                            EyeNotation: 0, KeratometryUnit: 0, KeratometryIndex: 3,
                                            MatchCurrentDevice: 1, VaNotation: 0 })
    property var testScreeningOptions: ({ SCREENING_MODE: false, SCREENING_POP_UP: false })
    property string testAlias: ""
    property var testPdfConfig: ({ storeName: "", storeAddress: "", storeLogoDir: "", visualExamHandle1: 1,
                                   visualExamHandle2: 3, customMessage: "", customMessageCheck: 0 })

    signal newAlias(string alias)
    signal getUnitDisplayConfigurationResults(var results)
    signal setScreeningConfigurationResults()
    signal getScreeningConfigurationResults(var results)
    signal readFinished(var data)

    function getUnitDisplayOptions() {
        testRecord("getUnitDisplayOptions", arguments)
        getUnitDisplayConfigurationResults(testUnitDisplayOptions)
    }
    function getAlias(): string { testRecord("getAlias", arguments); return testAlias }
    function setScreeningConfiguration(enable: bool, showPopUp: bool) {
        testRecord("setScreeningConfiguration", arguments)
        testScreeningOptions = { SCREENING_MODE: enable, SCREENING_POP_UP: showPopUp }
        setScreeningConfigurationResults()
    }
    function getScreeningOptions() {
        testRecord("getScreeningOptions", arguments)
        getScreeningConfigurationResults(testScreeningOptions)
    }
    function getPdfConfig() {
        testRecord("getPdfConfig", arguments)
        readFinished(testPdfConfig)
    }
    function setPdfConfig(storeName: string, storeAddress: string, storeLogoDir: string, visualExamHandle1: real,
                          visualExamHandle2: real, customMessage: string, customMessageCheck: int) {
        testRecord("setPdfConfig", arguments)
        testPdfConfig = { storeName: storeName, storeAddress: storeAddress, storeLogoDir: storeLogoDir,
                          visualExamHandle1: visualExamHandle1, visualExamHandle2: visualExamHandle2,
                          customMessage: customMessage, customMessageCheck: customMessageCheck }
    }
    function copyStoreLogoToLocalFolder(sourcePath: string) { testRecord("copyStoreLogoToLocalFolder", arguments) }
    function updateScreeningCfg(screeningCfg: var) { testRecord("updateScreeningCfg", arguments) }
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
        return months < 1 ? 60 : months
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
        return ++testDetailedResultsRequestId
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
    signal ticketNetworkError()
    signal ticketServerError()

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
    // The exports end later with databaseSaved or exportFailed, which a test emits itself.
    signal databaseSaved()
    signal exportFailed()
    function dbDownload() { testRecord("dbDownload", arguments) }
    function exportSelectionToCSV(list: var) { testRecord("exportSelectionToCSV", arguments) }
    function saveDatabase(path: string) { testRecord("saveDatabase", arguments) }
}
