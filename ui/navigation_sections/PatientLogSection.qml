import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import BrenvikSolo.Cpp.Extensions 1.0
import "../global/."
import "../screens/PatientLog/."
import "../screens/MyDeviceSection/."
import "../components/Screening/."

// The Patient Log tab: the records list, one patient above it, and the results
// pages of one result in the patient page's place. It keeps what the pages hand
// to each other and carries out their deletions.
StackView {
    id: root

    required property bool backPressed
    required property bool refresh
    required property string language
    required property ListModel languageOptions
    required property bool active
    required property int dataUsagePolicy

    signal stackRoot(bool state)
    signal sendQuickstarter(int value)
    signal languageSelectedChanged(string newLanguageID)
    signal signOutBtnClicked()

    property string __studyID: ""
    property int __resetIndex: 0
    property string __filter: ""
    // The synchronisation as the facade holds it now, also for a section made after it
    // began or ended (a new login).
    readonly property int __dbStatus: MainController.databaseStatus
    readonly property string __lastSync: MainController.lastSync
    readonly property int __syncFault: MainController.syncFault
    readonly property bool __syncWaitsForRoom: MainController.syncWaitsForRoom
    // A failure is told by its cause; one without a cause is shown as any synchronisation
    // that ended before its end: by the last complete one.
    readonly property bool __syncFailureShown: __dbStatus === ENUMS.SYNC_FAILED && __syncFault !== ENUMS.STORAGE_OK
    property string __statusText: __dbStatus === ENUMS.SYNCING
                                  ? VxLanguage.translatedText.PatientLog.Syncing
                                  : __syncFailureShown
                                    ? VxLanguage.storageFaultText(__syncFault, true, __syncWaitsForRoom)
                                    : (__lastSync === "" ? VxLanguage.translatedText.PatientLog.NoSyncedYet
                                                         : VxLanguage.translatedText.PatientLog.LastSync)
    property int __patientIndex: 0
    property string __serialNumber: ""
    property string __headerSelected: "Results"
    property ListModel __result: ListModel {}
    property ListModel __currentGlasses: ListModel {}
    property ListModel __subjectiveRefracion: ListModel {}
    property string __eye: ""
    property string __date: ""
    property int __test: -1
    property int __nTest: -1
    property int __patientId: 0
    property int __deviceModel: -1
    property bool __deviceConnected: false

    initialItem: recordsScreen

    onDepthChanged: {
        if (depth === 1)
            stackRoot(true)
        else if (depth === 2)
            stackRoot(false)
    }

    // Back to the records list: a new records page in the patient page's place.
    function __showNewRecordsPage() {
        if (depth > 1)
            pop()
        replace(recordsScreen)
    }

    function __showNewPatientPage() {
        if (depth > 1)
            pop()
        replace(patientScreen)
    }

    Component {
        id: recordsScreen

        RecordsPage {
            filter: root.__filter
            statusText: root.__statusText
            // A failure's text stands alone: the time of the last complete sync is not its.
            lastSync: root.__syncFailureShown ? "" : root.__lastSync
            lastIdSelected: root.__patientIndex
            lastHeaderSelected: root.__headerSelected
            dataUsagePolicy: root.dataUsagePolicy
            language: root.language
            languageOptions: root.languageOptions
            active: root.active

            onRecordSelected: (studyID, recordId, patientIndex, serialNumber, resetIndex, headerSelected) => {
                root.__studyID = studyID
                root.__patientId = recordId
                root.__patientIndex = patientIndex
                root.__serialNumber = serialNumber
                root.__resetIndex = resetIndex
                root.__headerSelected = headerSelected
                root.push(patientScreen)
            }
            onSendQuickstart: (quickStartValue) => root.sendQuickstarter(quickStartValue)
            onFilterApplied: (newfilter) => root.__filter = newfilter
            onDeleteRecord: (patientId, serialNumber, resetIndex) =>
                MainController.dbDeleteRecord(patientId, serialNumber, resetIndex)
            onDeletePatient: (studyId) => MainController.dbDeletePatient(studyId)
            onLanguageSelectedChanged: (newLanguageID) => root.languageSelectedChanged(newLanguageID)
            onSignOutBtnClicked: root.signOutBtnClicked()
        }
    }

    Component {
        id: patientScreen

        PatientPage {
            headerSelected: root.__headerSelected
            patientId: root.__patientId
            studyID: root.__studyID
            serialNumber: root.__serialNumber
            resetIndex: root.__resetIndex
            language: root.language
            languageOptions: root.languageOptions
            active: root.active

            onBackToRecords: root.__showNewRecordsPage()
            // The next patient page, after a results page, finds the record under the id
            // it goes by now.
            onStudyIdUpdated: (studyId) => root.__studyID = studyId
            // The list the user returns to is a new one, in the patient page's
            // place, so that repeated deletions do not pile up records pages.
            onDeleteBtnClicked: (studyId, patientId, serialNumber, resetIndex) => {
                root.__showNewRecordsPage()
                if (root.__headerSelected === "Results")
                    MainController.dbDeleteRecord(patientId, serialNumber, resetIndex)
                else if (root.__headerSelected === "Patients")
                    MainController.dbDeletePatient(studyId)
            }
            onDetailedResultBtnPressed: (results, eye, test, date, nTest, patientId, deviceModel, currentGlasses,
                                         subjectiveRefraction) => {
                const row = results.get(results.count - test)
                // The row replaces the previous result whole: no role of it stays behind.
                if (row) {
                    root.__result.clear()
                    root.__result.append(row)
                }
                root.__eye = eye
                root.__test = test
                root.__date = date
                root.__nTest = nTest
                root.__patientId = parseInt(patientId)
                root.__deviceModel = deviceModel
                root.__currentGlasses = currentGlasses
                root.__subjectiveRefracion = subjectiveRefraction
                root.replace(detailedResultsPage)
            }
            onScreeningResultBtnPressed: (eye, test, date, nTest, patientId, deviceModel, serialNumber,
                                          deviceConnected) => {
                root.__eye = eye
                root.__test = test
                root.__date = date
                root.__nTest = nTest
                root.__patientId = parseInt(patientId)
                root.__deviceModel = deviceModel
                root.__serialNumber = serialNumber
                root.__deviceConnected = deviceConnected
                root.replace(screeningResultsPage)
            }
            onLanguageSelectedChanged: (newLanguageID) => root.languageSelectedChanged(newLanguageID)
            onSignOutBtnClicked: root.signOutBtnClicked()

            Connections {
                target: root
                function onBackPressedChanged() {
                    root.__showNewRecordsPage()
                }
            }
        }
    }

    Component {
        id: detailedResultsPage

        DetailedResults {
            result: root.__result
            eye: root.__eye
            test: root.__test
            date: root.__date
            nTest: root.__nTest
            patientId: root.__patientId
            studyId: root.__studyID
            deviceModel: root.__deviceModel === ENUMS.BVSOLO_MAX_KERATOMETRY
            currentGlasses: root.__currentGlasses
            subjectiveRefraction: root.__subjectiveRefracion
            zernikesFromShadow: false
            language: root.language
            languageOptions: root.languageOptions
            isDevicePage: false

            onReturnBtnClicked: root.__showNewPatientPage()
            onLanguageSelectedChanged: (newLanguageID) => root.languageSelectedChanged(newLanguageID)
            onSignOutBtnClicked: root.signOutBtnClicked()
        }
    }

    Component {
        id: screeningResultsPage

        ScreeningResultsPage {
            eye: root.__eye
            test: root.__test
            date: root.__date
            nTest: root.__nTest
            patientId: root.__patientId
            studyId: root.__studyID
            deviceModel: root.__deviceModel === ENUMS.BVSOLO_MAX_KERATOMETRY
            serialNumber: root.__serialNumber
            deviceConnected: root.__deviceConnected
            language: root.language
            languageOptions: root.languageOptions
            isDevicePage: false

            onReturnBtnClicked: root.__showNewPatientPage()
            onLanguageSelectedChanged: (newLanguageID) => root.languageSelectedChanged(newLanguageID)
            onSignOutBtnClicked: root.signOutBtnClicked()
        }
    }
}
