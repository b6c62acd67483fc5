pragma Singleton
import QtQuick
import BrenvikSolo.Testing 1.0

// Stands in for the C++ facade in screen tests. Screens read its properties and
// call its functions; every call is recorded in `calls` ({name, args}) so a test
// can check what a screen asked for, and a test emits the facade's signals
// directly (MainController.languageValuesSet()). Add what new screens use.
FakeFacadeBase {
    id: fake

    property var calls: []
    // No change signal: screens call the facade inside bindings, and a signal here
    // would make every such binding evaluate itself again.
    function record(name, args) {
        calls.push({ name: name, args: Array.prototype.slice.call(args) })
    }
    function reset() {
        calls = []
        bluetoothStatus = 0
        databaseStatus = 1
        pairedDevicesList = "[]"
        currentLanguage = "EN"
        dataUsagePolicy = 0
        languageValidation = ({})
        deviceShadow = "{}"
        loginFileExists = true
        pinInForce = "1234"
        pinStoreFails = false
    }
    function callsNamed(name) {
        return calls.filter(c => c.name === name)
    }

    property string currentLanguage: "EN"
    property int dataUsagePolicy: 0

    signal languageValuesSet()
    signal inactivityLogout()

    function getCurrentLanguage() { record("getCurrentLanguage", arguments); return currentLanguage }
    function setCurrentLanguage(code) { record("setCurrentLanguage", arguments); currentLanguage = code; languageValuesSet() }
    function getDataUsagePolicy() { record("getDataUsagePolicy", arguments); return dataUsagePolicy }
    function getPatientsDir() { record("getPatientsDir", arguments); return "" }

    // --- the shell: start-up, language options, device session, firmware, deletions ---
    readonly property var __languageNames: [
        ["EN", "English"], ["ES", "Español"], ["NL", "Nederlands"], ["FR", "Français"], ["DE", "Deutsch"],
        ["IT", "Italiano"], ["NO", "Norsk"], ["PT", "Português"], ["SV", "Svenska"], ["ZH", "中文 (简体)"],
        ["ZHT", "中文 (繁體)"], ["JA", "日本語"], ["AR", "العربية"], ["PL", "Polski"], ["EL", "Ελληνικά"],
        ["TR", "Türkçe"], ["DK", "Danish"]
    ]
    property var languageValidation: ({})
    property string deviceShadow: "{}"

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

    function loadDatabase() { record("loadDatabase", arguments) }
    function updateLanguageValidation() { record("updateLanguageValidation", arguments) }
    function getLanguageValidationOptions() {
        record("getLanguageValidationOptions", arguments)
        getLanguageValidationConfigurationResults(languageValidation)
    }
    function buildLanguageOptions(results) {
        record("buildLanguageOptions", arguments)
        return __languageNames.map(([code, name]) => ({ value: name, valid: results[code] === true }))
    }
    function uploadPatientDbsToAWS() { record("uploadPatientDbsToAWS", arguments) }
    function resetInactivityTimer() { record("resetInactivityTimer", arguments) }
    function disconnectFromDevice() {
        record("disconnectFromDevice", arguments)
        emitBluetoothStatus(1, "", "", "")
    }
    function sendBtSecurityCode(code) { record("sendBtSecurityCode", arguments) }
    function getDeviceShadow() { record("getDeviceShadow", arguments); return deviceShadow }
    function updateSettings(key, value) { record("updateSettings", arguments) }
    function updateFirmware() { record("updateFirmware", arguments) }
    function downloadFirmware() { record("downloadFirmware", arguments) }
    function cancelFirmwareUpdate() { record("cancelFirmwareUpdate", arguments) }
    function dbDeleteRecord(patientId, serialNumber, resetIndex) {
        record("dbDeleteRecord", arguments)
        databaseUpdated()
    }
    // --- PIN login: answers at once; a test sets the PIN in force or makes storing fail ---
    property bool loginFileExists: true
    property string pinInForce: "1234"
    property bool pinStoreFails: false

    // Twelve upper-case hexadecimal digits derived from the PIN, like the real code.
    function recoveryCodeFor(pin) { return Qt.md5("salt" + pin).substring(0, 12).toUpperCase() }
    function checkifLoginFileExists() { record("checkifLoginFileExists", arguments); return loginFileExists }
    function checkPIN(pin) {
        record("checkPIN", arguments)
        return loginFileExists && pin === pinInForce
    }
    function checkPUK(code) {
        record("checkPUK", arguments)
        return loginFileExists && code.trim() === recoveryCodeFor(pinInForce)
    }
    function generatePUK(pin) {
        record("generatePUK", arguments)
        if (pinStoreFails)
            return ""
        pinInForce = pin
        loginFileExists = true
        return recoveryCodeFor(pin)
    }

    function dbDeletePatient(studyId) {
        record("dbDeletePatient", arguments)
        databaseUpdated()
    }

    // --- patient records: the database is empty ---
    function getFilteredRecords(patientsTab: bool, filter: string, connectedSN: string, connectedResetIdx: int,
                                snFilter: string, dateFrom: string, dateTo: string): var {
        record("getFilteredRecords", arguments)
        return []
    }
    function getUnassignedFilteredRecords(filter: string): var {
        record("getUnassignedFilteredRecords", arguments)
        return []
    }
    function getDistinctSerialNumbers(dateFrom: string, dateTo: string): var {
        record("getDistinctSerialNumbers", arguments)
        return []
    }
    function getConnectedResetIndex(serialNumber: string): int {
        record("getConnectedResetIndex", arguments)
        return 0
    }
    function getPatient(plainStudyId: string): var { record("getPatient", arguments); return ({}) }
    function getAllPatients(): var { record("getAllPatients", arguments); return [] }
    function getInfoRowsByStudyId(plainStudyId: string): var { record("getInfoRowsByStudyId", arguments); return [] }
    function getResultsForEye(eye: string, patientId: int, serialNumber: string, resetIndex: int): var {
        record("getResultsForEye", arguments)
        return []
    }
    function getStudyIdForPatient(serialNumber: string, patientId: int, resetIndex: int): string {
        record("getStudyIdForPatient", arguments)
        return "-"
    }
    function studyIdExistsInPatients(plainStudyId: string): bool {
        record("studyIdExistsInPatients", arguments)
        return false
    }
    function isStudyResultAssignedToPatient(studyId: string): bool {
        record("isStudyResultAssignedToPatient", arguments)
        return false
    }
    function addPatient(): string { record("addPatient", arguments); return "" }
    function createPatient(plainStudyId: string): string { record("createPatient", arguments); return "" }
    function updatePatientField(field: string, value: string, plainStudyId: string) {
        record("updatePatientField", arguments)
    }
    function updatePatientGlasses(data: var, plainStudyId: string) { record("updatePatientGlasses", arguments) }
    function updatePatientPrescription(data: var, plainStudyId: string) {
        record("updatePatientPrescription", arguments)
    }
    function updatePatientAddress(address: var, plainStudyId: string) { record("updatePatientAddress", arguments) }
    function updatePatientVaUncorrected(od: string, os: string, bino: string, plainStudyId: string) {
        record("updatePatientVaUncorrected", arguments)
    }
    function updatePatientEyeConditions(conditions: var, plainStudyId: string) {
        record("updatePatientEyeConditions", arguments)
    }
    function updatePatientStudyId(newPlainId: string, oldPlainId: string) {
        record("updatePatientStudyId", arguments)
    }
    function updatePdfCounter(patientId: int, serialNumber: string, resetIndex: int, datetime: string, eye: string,
                              measureMode: string, softwareVersion: string) {
        record("updatePdfCounter", arguments)
    }
    function getAndUpdateQuickstart(): int { record("getAndUpdateQuickstart", arguments); return 0 }
    function copyPatientInfo(plainStudyId: string) { record("copyPatientInfo", arguments) }
    function assignResultToPatient(plainStudyId: string, patientId: int, serialNumber: string, resetIndex: int) {
        record("assignResultToPatient", arguments)
    }
    // Both forms of the facade's overload: (date) and (patientId, serialNumber, resetIndex).
    function unassignResult(dateOrPatientId, serialNumber, resetIndex) { record("unassignResult", arguments) }
    function dbRestore() {
        record("dbRestore", arguments)
        databaseUpdated()
    }
    function updateOldDB() { record("updateOldDB", arguments) }
}
