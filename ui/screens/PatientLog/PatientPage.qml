import QtQuick
import QtQuick.Controls
import BrenvikSolo.Cpp.Extensions 1.0
import "../../global/."
import "../../components/PatientLogSection/."
import "../../components/MyDeviceSection/DeviceConnected/."
import "../."
import "../../global/ResultLists.js" as ResultLists

// One record of the patient log: a patient with all of its result sets (opened from
// the Patients tab) or one result set (opened from the Results tab). The page holds
// nothing between loads: every change of the database, the units or the device reads
// the record again.
PatientRecordPage {
    id: root
    objectName: "patientPage"

    required headerSelected
    required studyID
    required property int patientId
    required property string serialNumber
    required property int resetIndex
    required property string language
    required property ListModel languageOptions
    required property bool active

    signal backToRecords()
    signal deleteBtnClicked(string studyId, int patientId, string serialNumber, int resetIndex)
    signal detailedResultBtnPressed(ListModel results, string eye, int test, string date, int nTest, string patientId,
                                    int deviceModel, ListModel currentGlasses, ListModel subjectiveRefraction)
    signal screeningResultBtnPressed(string eye, int test, string date, int nTest, string patientId, int deviceModel,
                                     string serialNumber, bool deviceConnected)
    signal languageSelectedChanged(string newLanguageID)
    signal signOutBtnClicked()

    property string __deviceSerialNumber: ""
    property bool __deviceConnected: false
    // The first load of the page, which the device's state does not hold back.
    property bool __loaded: false
    // The unit options just read: the Bluetooth status that they ask for loads the page.
    property bool __unitsJustRead: false

    __renumber: true
    __deviceModel: ENUMS.BVSOLO
    __openSet: ({ patientId: __patientId, serialNumber: __deviceSerialNumber, resetIndex: __resetIndex })
    __scrollTail: __isLarge ? 0 : Sizes.itemNavBarHeight + 40

    // --- loading ---

    function loadDatabase() {
        __deviceSerialNumber = serialNumber
        __patientId = patientId
        __resetIndex = resetIndex
        let rows = []
        if (headerSelected === "Patients") {
            // A page without a patient (a failed creation) shows no one's result sets.
            __studyID = isEmptyId(studyID) ? "" : studyID
            rows = __studyID === "" ? [] : MainController.getInfoRowsByStudyId(studyID)
        } else if (headerSelected === "Results") {
            rows = [{ patientId: patientId, serialNumber: serialNumber, resetIndex: resetIndex }]
            const plainId = MainController.getStudyIdForPatient(serialNumber, patientId, resetIndex)
            studyID = plainId
            __studyID = plainId === "-" || plainId === "" ? "" : plainId
        }
        loadPatient(__studyID)
        __rightResults.clear()
        __leftResults.clear()
        for (let i = rows.length - 1; i >= 0; --i) {
            const row = rows[i]
            loadResults("OD", row.patientId, row.serialNumber, row.resetIndex)
            loadResults("OS", row.patientId, row.serialNumber, row.resetIndex)
            if (String(row.serialNumber || "").startsWith("K"))
                __deviceModel = ENUMS.BVSOLO_MAX_KERATOMETRY
        }
        __resultsGrouped = groupResults()
        __prepareEyeLists()
        __newShadow = !__newShadow
        __date = __firstSetDate(__date)
        __patients = MainController.getAllPatients()
        __loaded = true
        reload()
    }

    // The refraction and Zernike values go into the lists as decimal text, as the
    // display units write them back; a value the record lacks as "NaN".
    function loadResults(eye, patientId, serialNumber, resetIndex) {
        const target = eye === "OD" ? __rightResults : __leftResults
        for (const entry of MainController.getResultsForEye(eye, patientId, serialNumber, resetIndex))
            target.append(ResultLists.storedResultEntry(entry))
    }

    // The date of the first set read (the last the facade lists): its newest OD result,
    // or its newest OS result.
    function __firstSetDate(previous) {
        const first = __leftResults.count > 0 ? __leftResults.get(0)
                                              : (__rightResults.count > 0 ? __rightResults.get(0) : null)
        const group = first ? __group(first.patientId, first.serialNumber, first.resetIndex) : null
        if (!group)
            return previous
        return group.rightResults.count > 0 ? group.rightResults.get(0).dateTime : group.leftResults.get(0).dateTime
    }

    // --- the device: units, screening state and its gate ---

    function __readShadow(withUnits) {
        if (!__deviceConnected)
            return
        const shadow = __shadow()
        __softwareVersion = shadow.softwareVersion ? String(shadow.softwareVersion) : "0.0.0"
        __screeningVersionValid = isVersionAtLeast(__softwareVersion, "8.0.0")
        if (withUnits)
            __applyDeviceUnits(shadow.settings)
        if (!__screeningVersionValid) {
            __screeningEnabled = false
            __screeningShowPopUp = false
            return
        }
        const settings = shadow.settings || {}
        const mode = settings.screening_mode === true
        const popUp = settings.screening_pop_up === true
        // The device's options become the stored ones; unchanged ones are not stored again.
        if (mode !== __screeningEnabled || popUp !== __screeningShowPopUp) {
            __screeningEnabled = mode
            __screeningShowPopUp = popUp
            MainController.setScreeningConfiguration(mode, popUp)
        }
        __adoptScreeningConfig(shadow.screening_cfg)
    }

    function loadShadowUnits() {
        __readShadow(true)
    }

    function loadShadowScreening() {
        __readShadow(false)
    }

    function __screeningBlocked() {
        return __deviceConnected && !__screeningVersionValid
    }

    function __deviceState() {
        return JSON.stringify([__deviceConnected, __diopterPrecision, __axisPrecision, __cylinderNotation,
                               __eyeNotation, __keratometryUnit, __keratometryIndex, __vaNotation,
                               __screeningEnabled, __screeningShowPopUp, __screeningVersionValid])
    }

    // The link state as the facade reports it: the device's units (when the user
    // follows the device) and screening state are read again, and the page loads again
    // only when one of them, or the connection, changed.
    function __followDevice(status, mustLoad) {
        const before = __deviceState()
        __deviceConnected = status === ENUMS.CONNECTED
        loadShadowScreening()
        if (__matchCurrentDevice === 1)
            loadShadowUnits()
        if (mustLoad || !__loaded || __deviceState() !== before)
            loadDatabase()
    }

    // --- the timeline's buttons ---

    function __showDetailedResult(group, eye, test, date) {
        const right = eye === "OD"
        detailedResultBtnPressed(right ? group.rawRightResults : group.rawLeftResults, eye, test, date,
                                 right ? group.nRightTests : group.nLeftTests, String(patientId), __deviceModel,
                                 __currentGlasses, __subjectiveRefraction)
    }

    function __showScreeningResult(group, eye, test, date, serialNumber) {
        screeningResultBtnPressed(eye, test, date, eye === "OD" ? group.nRightTests : group.nLeftTests,
                                  String(patientId), __deviceModel, serialNumber, __deviceConnected)
    }

    // A patient's page adds result sets no patient owns; a page without a patient has
    // no one to add them to.
    function __addResult() {
        if (isEmptyId(__studyID))
            return
        addResultPopup.open()
    }

    // The stored unit options, when they differ from the page's; the Bluetooth status
    // they ask for loads the page.
    function __takeStoredUnits(results) {
        if (ResultLists.sameUnitOptions(results, [__diopterPrecision, __axisPrecision, __cylinderNotation,
                                                  __eyeNotation, __keratometryUnit, __keratometryIndex,
                                                  __matchCurrentDevice, __vaNotation]))
            return
        __diopterPrecision = results.DiopterPrecision
        __axisPrecision = results.AxisPrecision
        __cylinderNotation = results.CylinderNotation
        __eyeNotation = results.EyeNotation
        __keratometryUnit = results.KeratometryUnit
        __keratometryIndex = results.KeratometryIndex
        __matchCurrentDevice = results.MatchCurrentDevice
        __vaNotation = results.VaNotation
        __unitsJustRead = true
        MainController.getBluetoothStatus()
    }

    // --- the toolbar's choices ---

    function __changeUnits(options) {
        __diopterPrecision = options[0]
        __axisPrecision = options[1]
        __cylinderNotation = options[2]
        __eyeNotation = options[3]
        __keratometryUnit = options[4]
        __keratometryIndex = options[5]
        __matchCurrentDevice = options[6]
        __vaNotation = options[7]
        if (options.includes(-1))
            return
        MainController.setUnitDisplayConfiguration(options[0], options[1], options[2], options[3], options[4],
                                                   options[5], options[6], options[7])
        if (__matchCurrentDevice === 1)
            loadShadowUnits()
        loadDatabase()
    }

    function __switchScreening(enabled) {
        if (!__deviceConnected) {
            MainController.setScreeningConfiguration(enabled, __screeningShowPopUp)
            return
        }
        if (!__screeningVersionValid) {
            showScreeningVersionBlockedMsg()
            return
        }
        MainController.updateSettings(SHADOW_KEYS.screening_mode, enabled)
        __screeningEnabled = enabled
    }

    // A patients page without a patient has nothing to delete.
    function __confirmDelete() {
        if (headerSelected === "Patients" && isEmptyId(__studyID))
            return
        deleteBtnClicked(__studyID, __patientId, __deviceSerialNumber, resetIndex)
    }

    // --- start and the facade's answers ---

    Component.onCompleted: {
        MainController.getUnitDisplayOptions()
        MainController.getScreeningOptions()
        MainController.getBluetoothStatus()
    }

    onActiveChanged: {
        if (!active)
            return
        if (__matchCurrentDevice === 1)
            loadShadowUnits()
        else
            loadDatabase()
    }
    on__FoldedChanged: if (!__folded) loadDatabase()

    Connections {
        target: MainController

        function onDatabaseUpdated() {
            root.loadDatabase()
        }
        function onGetUnitDisplayConfigurationResults(results) {
            root.__takeStoredUnits(results)
        }
        // Options stored by any screen, this one's own included.
        function onSetUnitDisplayConfigurationResults() {
            root.__takeStoredUnits(MainController.unitDisplayOptions)
        }
        function onGetScreeningConfigurationResults(results) {
            if (root.__screeningBlocked()) {
                root.__screeningEnabled = false
                root.__screeningShowPopUp = false
                return
            }
            root.__screeningEnabled = results.SCREENING_MODE === true
            root.__screeningShowPopUp = results.SCREENING_POP_UP === true
        }
        function onSetScreeningConfigurationResults() {
            MainController.getScreeningOptions()
        }
        function onBluetoothStatusRetrieved(status) {
            const mustLoad = root.__unitsJustRead
            root.__unitsJustRead = false
            root.__followDevice(status, mustLoad)
        }
        function onDeviceShadowUpdated() {
            MainController.getBluetoothStatus()
        }
        function onBluetoothStatusChanged(status, name, mac, error) {
            if (status === ENUMS.CONNECTED)
                return
            root.__deviceConnected = false
            MainController.getScreeningOptions()
        }
    }

    header: TopNavBarPatient {
        id: topNavBar
        objectName: "topNavBar"
        serialNumber: root.__deviceSerialNumber
        patientId: root.__patientId
        studyId: root.__studyID
        resultsGrouped: root.orderResults()
        subjectiveRefraction: root.__subjectiveRefraction
        currentGlasses: root.__currentGlasses
        headerSelected: root.headerSelected
        configStoreName: root.__configStoreName
        configStoreAddress: root.__configStoreAddress
        configStoreLogoDir: root.__configStoreLogoDir
        configVisualExamHandle1: root.__configVisualExamHandle1
        configVisualExamHandle2: root.__configVisualExamHandle2
        configCustomMessage: root.__configCustomMessage
        configCustomMessageCheck: root.__configCustomMessageCheck
        saveStatusPdfReport: false
        diopterPrecision: root.__diopterPrecision
        axisPrecision: root.__axisPrecision
        cylinderNotation: root.__cylinderNotation
        eyeNotation: root.__eyeNotation
        keratometryUnit: root.__keratometryUnit
        keratometryIndex: root.__keratometryIndex
        matchCurrentDevice: root.__matchCurrentDevice
        vaNotation: root.__vaNotation
        deviceModel: root.__deviceModel === ENUMS.BVSOLO_MAX_KERATOMETRY ? 1 : 0
        deviceConnected: root.__deviceConnected
        language: root.language
        languageOptions: root.languageOptions
        screeningEnabled: root.__screeningEnabled
        screeningInteractionEnabled: root.__deviceConnected ? root.__screeningVersionValid : true

        onReturnBtnClicked: root.backToRecords()
        onDeleteBtnClicked: root.__confirmDelete()
        // The wizard resolved the ticked results over its own list of the sets; the page
        // reports those, and the wizard follows the request by its id.
        onGeneratePdfReport: (odSelection, osSelection, useSubjRefr, componentList, pdfPath, jpgPaths, dicomPath,
                              needPDF, needJPG, needDicom, dicomWithPDF, dicomWithJPG) => {
            topNavBar.pdfReportRequestId = root.requestPdfReport(topNavBar.pdfReportResultOD,
                                                                 topNavBar.pdfReportResultOS, useSubjRefr,
                                                                 componentList, pdfPath, jpgPaths, dicomPath, needPDF,
                                                                 needJPG, needDicom, dicomWithPDF, dicomWithJPG)
        }
        onReadSettings: MainController.getPdfConfig()
        onSendSettings: (storeName, storeAddress, storeLogoDir, handle1, handle2, message, messageCheck) =>
            MainController.setPdfConfig(storeName, storeAddress, storeLogoDir, handle1, handle2, message, messageCheck)
        onSendStoreLogoDir: (dir) => MainController.copyStoreLogoToLocalFolder(ScreenFileUrls.localPath(dir))
        onDisplayConfigurationChanged: (diopterPrecision, axisPrecision, cylinderNotation, eyeNotation,
                                        keratometryUnit, keratometryIndex, matchCurrentDevice, vaNotation) =>
            root.__changeUnits([diopterPrecision, axisPrecision, cylinderNotation, eyeNotation, keratometryUnit,
                                keratometryIndex, matchCurrentDevice, vaNotation])
        onLanguageSelectedChanged: (newLanguageID) => root.languageSelectedChanged(newLanguageID)
        onExportedToTextFile: (fileName, content) => root.exportTextFile(ScreenFileUrls.localPath(fileName), content)
        onSignOutBtnClicked: root.signOutBtnClicked()
        onScreeningConfigurationChanged: (enabled) => root.__switchScreening(enabled)
        onScreeningInteractionBlocked: root.showScreeningVersionBlockedMsg()
    }

    AddResultPopup {
        id: addResultPopup
        objectName: "addResultPopup"
        studyId: root.__studyID
        onRecordAssigned: (patientId, serialNumber, resetIndex) =>
            root.assignResult(root.__studyID, patientId, serialNumber, resetIndex)
    }
}
