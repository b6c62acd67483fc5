import QtQuick
import QtQuick.Controls
import BrenvikSolo.Cpp.Extensions 1.0
import "../../global/."
import "../../store/."
import "../../components/UI/."
import "../../components/Messages/."
import "../../components/MyDeviceSection/DeviceConnected/."
import "../../global/PatientFields.js" as PatientFields
import "../../global/ResultLists.js" as ResultLists

// The My Device tab while a device is connected: the device's name, serial number and
// battery in the header, the patient linked to the device's current result set on its
// card, and that set's results on the timeline. Everything about the device comes
// from its shadow; the patient comes from the patient database.
Page {
    id: root
    objectName: "deviceConnectedPage"

    required property string studyID
    required property int prevPatientID
    required property string language
    required property ListModel languageOptions
    required property bool active
    property bool refresh: false
    property string lastScreeningPopUpSN: ""

    signal showSettingsScreen()
    signal detailedResultBtnPressed(string studyID, ListModel results, string eye, int test, string date, int nTest,
                                    int patientId, int deviceModel, ListModel currentGlasses,
                                    ListModel subjectiveRefraction)
    signal screeningResultBtnPressed(string studyID, string eye, int test, string date, int nTest, int patientId,
                                     int deviceModel, string serialNumber, bool deviceConnected)
    signal refreshPage()
    signal screeningConfigMsgShown(string sn)
    signal languageSelectedChanged(string newLanguageID)
    signal signOutBtnClicked()
    signal batteryLevelChanged(int batteryLevel)
    signal batteryIsChargingChanged(bool batteryIsCharging)
    signal availableMemoryChanged(real availableMemory)

    property string __title: "DeviceConnectedPage"

    // --- the device ---
    property string __alias: ""
    property string __connectedDeviceSerialNumber: ""
    property int __resetIndex: 0
    property int __deviceModel: 0
    property int __batteryLevel: 0
    property bool __batteryIsCharging: false
    property real __availableMemory: 0
    property int __patientId: 0
    property string __softwareVersion: ""

    // --- display options: the stored ones, then the device's ---
    property int __diopterPrecision: -1
    property int __axisPrecision: -1
    property int __cylinderNotation: -1
    property int __eyeNotation: -1
    property int __keratometryUnit: -1
    property int __keratometryIndex: -1
    property int __matchCurrentDevice: -1
    property int __vaNotation: -1

    // --- the device patient's results ---
    property ListModel __rightResults: ListModel {}
    property ListModel __leftResults: ListModel {}
    property ListModel __rightResultsFiltered: __rightResults
    property ListModel __leftResultsFiltered: __leftResults
    property var __resultsGrouped: ({})
    property string __date: ""
    property bool __newShadow: false
    property bool __anyResults: false
    property bool __newPatient: true
    readonly property string __headerSelected: "Results"
    property bool __folded: true

    // --- the linked patient ---
    property string __studyID: ""
    property string __patientName: ""
    property string __patientBirthday: ""
    property string __patientGender: ""
    property string __patientEthnicity: ""
    property string __patientOccupation: ""
    property string __patientStudentCurrentGrade: ""
    property string __patientAcademicQualification: ""
    property string __patientPhone: ""
    property string __patientEmail: ""
    property var __patientAddress: ({})
    property string __organizationName: ""
    property string __organizationSite: ""
    property var __uncorrectedVa: ({})
    property ListModel __subjectiveRefraction: ListModel {}
    property ListModel __currentGlasses: ListModel {}
    property ListModel __eyeHealthConditions: ListModel {}
    property string __otherEyeHealthConditions: ""
    property bool __correctionGiven: false
    property string __additionalComments: ""
    property var __patients: []

    // --- report settings ---
    property string __configStoreName: ""
    property string __configStoreAddress: ""
    property string __configStoreLogoDir: ""
    property double __configVisualExamHandle1: 1
    property double __configVisualExamHandle2: 3
    property string __configCustomMessage: ""
    property int __configCustomMessageCheck: 0

    // --- the last report request: what it handed to the facade ---
    property var __autorrefractionOD: ({})
    property var __autorrefractionOS: ({})
    property var __subjectiveRefractionOD: []
    property var __subjectiveRefractionOS: []
    property var __currentGlassesOD: []
    property var __currentGlassesOS: []
    property var __componentList: []
    property var __patientOcularConditions: []
    // The report counters of each request still running, by its request id: they rise
    // only once that request's report has been written.
    property var __pendingReportCounters: ({})

    // --- screening ---
    property bool __screeningEnabled: false
    property bool __screeningShowPopUp: false
    property bool __screeningVersionValid: false
    property bool __pendingScreeningCheck: false
    // The options last stored, so that an unchanged shadow stores nothing.
    property var __storedScreeningOptions: null
    property bool __readingStoredScreeningOptions: false

    readonly property bool __isLarge: ViewportStore.screenType === Sizes.ScreenSize.Large

    // --- device shadow ---

    function isVersionAtLeast(currentVersion, minimumVersion) {
        return ResultLists.isVersionAtLeast(currentVersion, minimumVersion)
    }

    function __shadow() {
        try {
            return JSON.parse(MainController.getDeviceShadow())
        } catch (error) {
            return {}
        }
    }

    function __applyDeviceUnits(settings) {
        if (!settings)
            return
        __diopterPrecision = settings.diopter_precision
        __axisPrecision = settings.axis_precision
        __cylinderNotation = settings.cyl_notation
        __eyeNotation = settings.eye_notation
        __keratometryUnit = settings.keratometryUnit
        __keratometryIndex = settings.keratometricIdx
        __vaNotation = settings.va_notation
    }

    function loadShadowUnits() {
        __applyDeviceUnits(__shadow().settings)
    }

    function __displaySettings(renumber) {
        return { diopterPrecision: __diopterPrecision, axisPrecision: __axisPrecision,
                 cylinderNotation: __cylinderNotation, keratometryIndex: __keratometryIndex,
                 deviceModel: __deviceModel, renumber: renumber }
    }

    function __fillEye(list, elements, serialNumber) {
        list.clear()
        for (const element of elements || [])
            list.append(ResultLists.resultEntryFromShadow(element, serialNumber, __patientId, __resetIndex))
    }

    function __prism(eye) {
        return __subjectiveRefraction.count > 5 ? __subjectiveRefraction.get(5)[eye] : ""
    }

    // The screening store derives the values the guidelines read from the set's
    // converted lists.
    function __deriveValues(group) {
        const derived = BVScreening.derivedValues(ResultLists.screeningRows(group.leftResults),
                                                  ResultLists.screeningRows(group.rightResults), __prism("OS"),
                                                  __prism("OD"))
        ResultLists.writeDerivedValues(group.leftResults, derived.left)
        ResultLists.writeDerivedValues(group.rightResults, derived.right)
    }

    function groupResults() {
        return ResultLists.groupResults(__leftResults, __rightResults, __displaySettings(false), createListModel,
                                        __deriveValues)
    }

    function orderResults() {
        return ResultLists.orderResults(__resultsGrouped)
    }

    function createListModel() {
        return listModelComponent.createObject(root)
    }

    function loadShadow() {
        const shadow = __shadow()
        __softwareVersion = shadow.softwareVersion ? String(shadow.softwareVersion) : "0.0.0"
        __screeningVersionValid = isVersionAtLeast(__softwareVersion, "8.0.0")
        __connectedDeviceSerialNumber = shadow.serialNumber || ""
        __deviceModel = shadow.deviceModel || 0
        __resetIndex = shadow.resetIndex || 0
        const battery = shadow.battery || {}
        __batteryLevel = battery.batteryLevel || 0
        __batteryIsCharging = battery.isCharging === true
        const results = shadow.results || {}
        __patientId = results.patientID || 0
        __availableMemory = shadow.availableMemory || 0
        __applyDeviceUnits(shadow.settings)
        __loadScreening(shadow)
        __fillEye(__rightResults, results.rightEye, __connectedDeviceSerialNumber)
        __fillEye(__leftResults, results.leftEye, __connectedDeviceSerialNumber)
        __resultsGrouped = groupResults()
        const settings = __displaySettings(false)
        ResultLists.setDisplayConfiguration(ResultLists.sortResults(ResultLists.filterResults(__rightResults)), settings)
        ResultLists.setDisplayConfiguration(ResultLists.sortResults(ResultLists.filterResults(__leftResults)), settings)
        __newShadow = !__newShadow
        const groups = orderResults()
        __anyResults = groups.length > 0
        if (__anyResults) {
            const set = groups[0]
            __date = set.rightResults.count > 0 ? set.rightResults.get(0).dateTime
                                                : set.leftResults.count > 0 ? set.leftResults.get(0).dateTime : ""
        }
    }

    // --- screening ---

    function __loadScreening(shadow) {
        if (!__screeningVersionValid) {
            __screeningEnabled = false
            __screeningShowPopUp = false
            return
        }
        const settings = shadow.settings || {}
        __screeningEnabled = settings.screening_mode === true
        __screeningShowPopUp = settings.screening_pop_up === true
        if (!__storedScreeningOptions) {
            __readingStoredScreeningOptions = true
            MainController.getScreeningOptions()
            __readingStoredScreeningOptions = false
        }
        const stored = __storedScreeningOptions
        if (!stored || stored.mode !== __screeningEnabled || stored.popUp !== __screeningShowPopUp)
            MainController.setScreeningConfiguration(__screeningEnabled, __screeningShowPopUp)
        else
            __pendingScreeningCheck = false
        // A device that carries no configuration leaves the application's in use; the
        // store refuses an invalid one and keeps an unchanged one.
        const config = shadow.screening_cfg
        if (config && typeof config === "object" && Object.keys(config).length > 0)
            BVScreening.save(config)
    }

    function showScreeningVersionBlockedMsg() {
        screeningVersionBlockedMsg.open()
    }

    function showConfirmDisconnectionMessage() {
        msg.msgType = Message.Type.Warning
        msg.primaryInfo = VxLanguage.translatedText.Messages.DisconnectMsg
        msg.secondaryInfo = ""
        msg.standardButtons = Message.Buttons.Ok | Message.Buttons.Cancel
        msg.open()
    }

    function disconnectFromDevice() {
        MainController.manualDisconnectCheck()
        MainController.disconnectFromDevice()
    }

    // --- the linked patient ---

    function loadDatabase() {
        const id = MainController.getStudyIdForPatient(__connectedDeviceSerialNumber, __patientId, __resetIndex)
        studyID = id === "-" || id === "" ? "" : id
        __studyID = studyID
        loadPatient(__studyID)
        __patients = MainController.getAllPatients()
        reload()
    }

    function loadPatient(studyId) {
        const subjective = createListModel()
        const glasses = createListModel()
        const record = studyId !== "" && studyId !== "-" ? MainController.getPatient(studyId) : {}
        const hasPatient = Object.keys(record).length > 0
        const text = column => record[column] === undefined || record[column] === null ? "" : String(record[column])
        __studyID = text("study_ID") !== "" ? text("study_ID") : "-"
        const name = text("patient_name")
        __patientName = name === "-" ? "" : name
        __patientBirthday = text("patient_birthday")
        __patientGender = text("patient_gender")
        __patientEthnicity = text("patient_ethnicity")
        __patientOccupation = text("patient_occupation")
        __patientStudentCurrentGrade = text("patient_student_current_grade")
        __patientAcademicQualification = text("patient_academic_qualification")
        __patientPhone = text("patient_phone")
        __patientEmail = text("patient_email")
        __organizationName = text("organization_name")
        __organizationSite = text("organization_site")
        __otherEyeHealthConditions = text("other_eye_health_conditions")
        __additionalComments = text("additional_comments")
        __patientAddress = hasPatient ? PatientFields.parseAddress(record.patient_address)
                                      : PatientFields.noPatientAddress()
        __uncorrectedVa = hasPatient ? { OD: text("uncorrected_va_right"), OS: text("uncorrected_va_left"),
                                         Bino: text("uncorrected_va_bino") }
                                     : { OD: "-", OS: "-", Bino: "-" }
        const conditions = createListModel()
        if (hasPatient) {
            for (const element of PatientFields.parseEyeHealthConditions(record.eye_health_conditions))
                conditions.append(element)
        }
        __eyeHealthConditions = conditions
        __correctionGiven = parseInt(text("correction_given"), 10) === 1
        PatientFields.fillPrescriptionTable(subjective, record, "subjective")
        PatientFields.fillPrescriptionTable(glasses, record, "glasses")
        __subjectiveRefraction = subjective
        __currentGlasses = glasses
        __storedConditions = text("eye_health_conditions")
    }
    property string __storedConditions: ""

    function filterPatients(text) {
        const t = (text || "").toLowerCase()
        const list = createListModel()
        list.append({ StudyId: "Create patient", PatientName: "" })
        for (const patient of __patients) {
            const id = patient.StudyId || ""
            const name = patient.PatientName || ""
            if (id.toLowerCase().includes(t) || name.toLowerCase().includes(t))
                list.append({ StudyId: id, PatientName: name })
        }
        return list
    }

    function createPatient(studyId) {
        return MainController.createPatient(studyId)
    }

    function assignResult(studyId, patientId, serialNumber, resetIndex) {
        MainController.assignResultToPatient(studyId, patientId, serialNumber, resetIndex)
        loadDatabase()
    }

    // Unlinks the page's own result set, named by its patient number, serial number
    // and reset index: a date names no set for sure.
    function unassignResult() {
        MainController.unassignResult(__patientId, __connectedDeviceSerialNumber, __resetIndex)
        loadDatabase()
    }

    function __isEmptyId(id) {
        return id === "" || id === "-" || id === "--"
    }

    function __idField() {
        return patientInfoLoader.item ? patientInfoLoader.item.idTextInput : null
    }

    function updateStudyId(newId, index) {
        const currentId = __studyID
        const field = __idField()
        const newIdText = field ? field.text : newId
        const requested = index < 1 ? (newIdText !== currentId || __isEmptyId(newIdText)) : newId !== currentId
        if (!requested) {
            if (field) {
                field.text = index < 1 ? newIdText : newId
                field.focus = false
            }
            return
        }
        if (__isEmptyId(index < 1 ? newIdText : newId) && index !== 0) {
            emptyIdMsg.open()
            reload()
            return
        }
        if (index === -1 && !MainController.studyIdExistsInPatients(newIdText)) {
            createPatientMsg.open()
            reload()
            return
        }
        if (!__isEmptyId(currentId)) {
            if (field)
                field.text = index < 1 ? newIdText : newId
            reassignMsg.pendingId = newId
            reassignMsg.pendingText = newIdText
            reassignMsg.pendingIndex = index
            reassignMsg.open()
            return
        }
        __changeStudyId(newId, newIdText, index)
        reload()
    }

    function __changeStudyId(newId, newIdText, index) {
        let id = index < 1 ? newIdText : newId
        if (index === 0 && (__isEmptyId(id) || !MainController.studyIdExistsInPatients(id))) {
            id = createPatient(__isEmptyId(id) ? "" : id)
            if (id === "") {
                // The store could not create the patient: nothing to link to.
                createPatientFailedMsg.open()
                return
            }
        }
        studyID = id
        assignResult(id, __patientId, __connectedDeviceSerialNumber, __resetIndex)
    }

    function reload() {
        patientInfoLoader.active = false
        patientInfoLoader.active = true
    }

    function __storeField(column, value) {
        MainController.updatePatientField(column, value, __studyID)
        loadDatabase()
    }

    function __storeCardEdit(name, value) {
        if (name === "subRefractionUpdated")
            MainController.updatePatientPrescription(PatientFields.prescriptionForStore(value), __studyID)
        else if (name === "glassesUpdated")
            MainController.updatePatientGlasses(PatientFields.prescriptionForStore(value), __studyID)
        else if (name === "addressUpdated")
            MainController.updatePatientAddress(value, __studyID)
        else if (name === "vaUncorrectedUpdated")
            MainController.updatePatientVaUncorrected(value.OD, value.OS, value.Bino, __studyID)
        else if (name === "eyeConditionsUpdated")
            MainController.updatePatientEyeConditions(PatientFields.eyeConditionsForStore(value, __storedConditions),
                                                      __studyID)
        else
            MainController.updatePatientField(PatientFields.cardFieldColumns[name], PatientFields.cardFieldText(value),
                                              __studyID)
        loadDatabase()
    }

    function getPatientAgeMonths(birthday) {
        return MainController.patientAgeMonths(birthday)
    }

    // --- report request ---

    // The counter updates of the chosen results (an empty map or none for an eye
    // without a choice), left eye first; each result counts in its own result set.
    function __pdfCounterCallsFor(resultOD, resultOS) {
        const calls = []
        const add = (entry, eye) => {
            if (!entry || entry.dateTime === undefined)
                return
            calls.push({ patientId: entry.patientId !== undefined ? Number(entry.patientId) : __patientId,
                         serialNumber: entry.serialNumber !== undefined ? String(entry.serialNumber)
                                                                         : __connectedDeviceSerialNumber,
                         resetIndex: entry.resetIndex !== undefined ? Number(entry.resetIndex) : __resetIndex,
                         datetime: ResultLists.storedTimestamp(entry.dateTime), eye: eye,
                         measureMode: String(entry.measureMode), softwareVersion: String(entry.softwareVersion) })
        }
        add(resultOS, "OS")
        add(resultOD, "OD")
        return calls
    }

    // The same for 0-based positions in the filtered lists, -1 for no result of that eye.
    function __pdfCounterCalls(odSelected, osSelected) {
        const at = (list, position) => position >= 0 && position < list.count ? list.get(position) : null
        return __pdfCounterCallsFor(at(__rightResultsFiltered, odSelected), at(__leftResultsFiltered, osSelected))
    }

    function __raisePdfCounters(calls) {
        for (const call of calls) {
            MainController.updatePdfCounter(call.patientId, call.serialNumber, call.resetIndex, call.datetime,
                                            call.eye, call.measureMode, call.softwareVersion)
        }
    }

    function updatePdfCounterRecord(odSelected, osSelected) {
        __raisePdfCounters(__pdfCounterCalls(odSelected, osSelected))
    }

    function __column(table, eye) {
        const values = []
        for (let row = 0; row < 8; ++row) {
            const cell = row < table.count ? table.get(row)[eye] : undefined
            values.push(cell === undefined ? "-" : cell)
        }
        return values
    }

    function __rows(list) {
        const rows = []
        const count = list ? (list.count !== undefined ? list.count : list.length) : 0
        for (let i = 0; i < count; ++i)
            rows.push(list.get !== undefined ? list.get(i) : list[i])
        return rows
    }

    // The report wizard's request as its host hands it on: the OD and OS results the
    // wizard resolved from the rows it showed (an empty map for an eye without a
    // choice), the sections' rows with their "checked" flags, the output paths and
    // choices. Returns the facade's request id; the chosen results' report counters rise
    // when that request ends with a written report.
    function requestPdfReport(resultOD, resultOS, useSubjRefr, componentList, pdfPath, jpgPaths, dicomPath,
                              needPDF, needJPG, needDicom, dicomWithPDF, dicomWithJPG) {
        __autorrefractionOD = resultOD ? ResultLists.plainEntry(resultOD) : ({})
        __autorrefractionOS = resultOS ? ResultLists.plainEntry(resultOS) : ({})
        __subjectiveRefractionOD = __column(__subjectiveRefraction, "OD")
        __currentGlassesOD = __column(__currentGlasses, "OD")
        __subjectiveRefractionOS = __column(__subjectiveRefraction, "OS")
        __currentGlassesOS = __column(__currentGlasses, "OS")
        __componentList = __rows(componentList).map(row => ({ checked: row.checked === true }))
        __patientOcularConditions = __rows(__eyeHealthConditions).map(row => ({ key: row.key,
                                                                                  checked: row.checked === true }))
        const counters = __pdfCounterCallsFor(__autorrefractionOD, __autorrefractionOS)
        const paths = __rows(jpgPaths).map(path => String(path))
        const requestId = MainController.generatePdfReport(
                __patientName, __studyID, __patientBirthday, __patientGender, __patientEthnicity, __patientOccupation,
                __patientStudentCurrentGrade, __patientAcademicQualification, __patientPhone, __patientEmail,
                __patientAddress, __organizationName, __organizationSite, __uncorrectedVa, __patientOcularConditions,
                __otherEyeHealthConditions, __correctionGiven, __additionalComments, __autorrefractionOD,
                __autorrefractionOS, __subjectiveRefractionOD, __subjectiveRefractionOS, __currentGlassesOD,
                __currentGlassesOS, __vaNotation, __cylinderNotation, String(pdfPath), paths, String(dicomPath),
                __componentList, useSubjRefr === true, needPDF === true, needJPG === true, needDicom === true,
                dicomWithPDF === true, dicomWithJPG === true)
        __pendingReportCounters[requestId] = counters
        return requestId
    }

    function __group(patientId, serialNumber, resetIndex) {
        return __resultsGrouped[patientId + "_" + serialNumber + "_" + resetIndex]
    }

    // --- start and the facade's answers ---

    Component.onCompleted: {
        MainController.getUnitDisplayOptions()
        __alias = MainController.getAlias()
        loadShadow()
        loadDatabase()
    }

    onRefreshChanged: loadDatabase()
    onActiveChanged: if (active) loadDatabase()
    on__AnyResultsChanged: if (__anyResults) loadDatabase()
    on__ConnectedDeviceSerialNumberChanged: {
        __pendingScreeningCheck = true
        MainController.updateFirmware()
    }
    on__BatteryLevelChanged: batteryLevelChanged(__batteryLevel)
    on__BatteryIsChargingChanged: batteryIsChargingChanged(__batteryIsCharging)
    on__AvailableMemoryChanged: availableMemoryChanged(__availableMemory)
    on__PatientIdChanged: {
        if (__patientId !== prevPatientID && prevPatientID !== 0) {
            __newPatient = true
            studyID = "-"
            refreshPage()
            loadDatabase()
        }
        if (__patientId !== prevPatientID)
            prevPatientID = __patientId
    }
    on__ScreeningEnabledChanged: {
        if (__pendingScreeningCheck && __screeningVersionValid && __screeningEnabled
                && __connectedDeviceSerialNumber !== lastScreeningPopUpSN) {
            screeningConfigChangedMsg.open()
            screeningConfigMsgShown(__connectedDeviceSerialNumber)
        }
    }

    Connections {
        target: MainController

        function onDeviceShadowUpdated() {
            root.loadShadow()
            if (root.__newPatient && root.studyID !== "-" && root.__anyResults)
                root.__newPatient = false
        }
        function onNewAlias(alias) { root.__alias = alias }
        function onDatabaseUpdated() {
            if (!root.__newPatient) {
                if (root.studyID === "" || root.studyID === "-")
                    root.studyID = "-"
                // Only a patient that still exists takes the results synchronised later.
                if (root.studyID !== "-" && MainController.studyIdExistsInPatients(root.studyID)) {
                    root.assignResult(root.studyID, root.__patientId, root.__connectedDeviceSerialNumber,
                                      root.__resetIndex)
                    return
                }
            }
            root.loadDatabase()
        }
        function onPdfReportFinished(ok, message, requestId) {
            const counters = root.__pendingReportCounters[requestId]
            if (counters === undefined)
                return
            delete root.__pendingReportCounters[requestId]
            if (ok)
                root.__raisePdfCounters(counters)
        }
        function onReadFinished(data) {
            root.__configStoreName = data.storeName
            root.__configStoreAddress = data.storeAddress
            root.__configStoreLogoDir = data.storeLogoDir
            root.__configVisualExamHandle1 = data.visualExamHandle1
            root.__configVisualExamHandle2 = data.visualExamHandle2
            root.__configCustomMessage = data.customMessage
            root.__configCustomMessageCheck = data.customMessageCheck
        }
        function onGetUnitDisplayConfigurationResults(results) {
            root.__diopterPrecision = results.DiopterPrecision
            root.__axisPrecision = results.AxisPrecision
            root.__cylinderNotation = results.CylinderNotation
            root.__eyeNotation = results.EyeNotation
            root.__keratometryUnit = results.KeratometryUnit
            root.__keratometryIndex = results.KeratometryIndex
            root.__matchCurrentDevice = results.MatchCurrentDevice
            root.__vaNotation = results.VaNotation
            root.loadShadowUnits()
            root.loadDatabase()
        }
        function onSetScreeningConfigurationResults() { MainController.getScreeningOptions() }
        function onGetScreeningConfigurationResults(results) {
            root.__storedScreeningOptions = { mode: results.SCREENING_MODE === true,
                                              popUp: results.SCREENING_POP_UP === true }
            if (root.__readingStoredScreeningOptions)
                return
            if (root.__screeningVersionValid) {
                root.__screeningEnabled = results.SCREENING_MODE === true
                root.__screeningShowPopUp = results.SCREENING_POP_UP === true
            } else {
                root.__screeningEnabled = false
                root.__screeningShowPopUp = false
            }
            root.__pendingScreeningCheck = false
        }
    }

    Connections {
        target: BVScreening
        function onConfigChanged(isShadow) {
            if (!isShadow && root.active)
                MainController.updateScreeningCfg(BVScreening.config)
        }
    }

    Component {
        id: listModelComponent
        ListModel {}
    }

    header: TopNavBarConnected {
        id: topNavBar
        objectName: "topNavBar"
        deviceName: root.__alias
        serialNumber: root.__connectedDeviceSerialNumber
        batteryLevelPercentage: root.__batteryLevel
        chargingState: root.__batteryIsCharging
        patientId: root.__patientId
        studyId: root.__studyID
        headerSelected: root.__headerSelected
        resultsGrouped: root.orderResults()
        subjectiveRefraction: root.__subjectiveRefraction
        currentGlasses: root.__currentGlasses
        configStoreName: root.__configStoreName
        configStoreAddress: root.__configStoreAddress
        configStoreLogoDir: root.__configStoreLogoDir
        configVisualExamHandle1: root.__configVisualExamHandle1
        configVisualExamHandle2: root.__configVisualExamHandle2
        configCustomMessage: root.__configCustomMessage
        configCustomMessageCheck: root.__configCustomMessageCheck
        saveStatusPdfReport: false
        eyeNotation: root.__eyeNotation
        keratometryUnit: root.__keratometryUnit
        vaNotation: root.__vaNotation
        deviceModel: root.__deviceModel
        language: root.language
        languageOptions: root.languageOptions
        screeningEnabled: root.__screeningEnabled
        screeningInteractionEnabled: root.__screeningVersionValid

        onSettingsBtnClicked: root.showSettingsScreen()
        onDisconnectBtnClicked: root.showConfirmDisconnectionMessage()
        onGeneratePdfReport: (odSelection, osSelection, useSubjRefr, componentList, pdfPath, jpgPaths, dicomPath,
                              needPDF, needJPG, needDicom, dicomWithPDF, dicomWithJPG) => {
            // The wizard resolved its rows into results; its positions are its own.
            topNavBar.pdfReportRequestId = root.requestPdfReport(
                        topNavBar.pdfReportResultOD, topNavBar.pdfReportResultOS, useSubjRefr, componentList, pdfPath,
                        jpgPaths, dicomPath, needPDF, needJPG, needDicom, dicomWithPDF, dicomWithJPG)
        }
        onReadSettings: MainController.getPdfConfig()
        onSendSettings: (storeName, storeAddress, storeLogoDir, handle1, handle2, message, messageCheck) =>
            MainController.setPdfConfig(storeName, storeAddress, storeLogoDir, handle1, handle2, message, messageCheck)
        onSendStoreLogoDir: (dir) => MainController.copyStoreLogoToLocalFolder(dir)
        onLanguageSelectedChanged: (newLanguageID) => root.languageSelectedChanged(newLanguageID)
        onExportedToTextFile: (fileName, content) => MainController.exportToTextFile(fileName, content)
        onSignOutBtnClicked: root.signOutBtnClicked()
        onScreeningInteractionBlocked: root.showScreeningVersionBlockedMsg()
        onScreeningConfigurationChanged: (enabled) => {
            if (!root.__screeningVersionValid) {
                root.showScreeningVersionBlockedMsg()
                return
            }
            MainController.updateSettings(SHADOW_KEYS.screening_mode, enabled)
            root.__screeningEnabled = enabled
        }
    }

    background: Rectangle {
        color: Colors.backgroundGray
    }

    ScrollView {
        id: scroll
        objectName: "scroll"
        anchors.fill: parent
        contentWidth: availableWidth
        contentHeight: colContainer.height + 2 * Sizes.lateralPadding
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
        ScrollBar.vertical: ScrollBarDefault {
            parent: scroll
            anchors.right: parent.right
            height: scroll.availableHeight
            visible: scroll.height < scroll.contentHeight
        }

        Item {
            id: colContainer
            x: Sizes.lateralPadding
            y: Sizes.lateralPadding
            width: scroll.width - 2 * Sizes.lateralPadding
            height: root.__isLarge ? (root.__folded ? 1330 : 1890)
                                   : Sizes.itemNavBarHeight + (root.__folded ? 1060 : 3250)

            Column {
                id: widgetsContainer
                anchors.fill: parent
                spacing: 20

                readonly property int maximumWidth: root.__isLarge ? Sizes.connectedColumnMaximumWidthLarge
                                                                   : Sizes.connectedColumnMaximumWidthSmall
                readonly property int minimumWidth: root.__isLarge ? 740 : (Qt.platform.os === "android" ? 10 : 200)
                readonly property int columnWidth: Math.max(minimumWidth, Math.min(width, maximumWidth))

                Loader {
                    id: patientInfoLoader
                    objectName: "patientInfoLoader"
                    width: widgetsContainer.columnWidth
                    anchors.horizontalCenter: parent.horizontalCenter
                    active: true
                    sourceComponent: patientInfoComponent
                }

                TestResultsWidget {
                    id: testResults
                    objectName: "testResults"
                    width: widgetsContainer.columnWidth
                    height: Math.max(implicitHeight, widgetsContainer.height - patientInfoLoader.height - 20)
                    anchors.horizontalCenter: parent.horizontalCenter
                    studyId: root.__studyID
                    date: root.__date
                    headerSelected: root.__headerSelected
                    newShadow: root.__newShadow
                    keratometry: root.__deviceModel === ENUMS.BVSOLO_MAX_KERATOMETRY
                    keratometryMm: root.__keratometryUnit === 0
                    eyeNotation: root.__eyeNotation
                    resultsGrouped: root.orderResults()
                    patientAge: root.getPatientAgeMonths(root.__patientBirthday)
                    screeningEnabled: root.__screeningEnabled

                    onDetailedResultBtnPressed: (eye, test, date, patientId, serialNumber, resetIndex) => {
                        const group = root.__group(patientId, serialNumber, resetIndex)
                        if (!group)
                            return
                        const right = eye === "OD"
                        const nTests = right ? group.nRightTests : group.nLeftTests
                        root.detailedResultBtnPressed(root.__studyID, right ? group.rawRightResults
                                                                             : group.rawLeftResults, eye,
                                                      nTests - test + 1, date, nTests, root.__patientId,
                                                      root.__deviceModel, root.__currentGlasses,
                                                      root.__subjectiveRefraction)
                    }
                    onScreeningResultBtnPressed: (eye, test, date, patientId, serialNumber, resetIndex) => {
                        if (!root.__screeningVersionValid) {
                            root.showScreeningVersionBlockedMsg()
                            return
                        }
                        const group = root.__group(patientId, serialNumber, resetIndex)
                        if (!group)
                            return
                        const nTests = eye === "OD" ? group.nRightTests : group.nLeftTests
                        root.screeningResultBtnPressed(root.__studyID, eye, nTests - test + 1, date, nTests,
                                                       root.__patientId, root.__deviceModel, serialNumber, true)
                    }
                    onUnassignResultBtnPressed: (date) => {
                        unassignMsg.__date = ResultLists.convertToDisplay(date.substring(0, date.length - 3))
                        unassignMsg.open()
                    }
                }
            }
        }
    }

    Component {
        id: patientInfoComponent

        PatientInfoWidget {
            studyID: root.__studyID
            patientName: root.__patientName
            patientBirthday: root.__patientBirthday
            patientGender: root.__patientGender
            patientEthnicity: root.__patientEthnicity
            patientOccupation: root.__patientOccupation
            patientStudentCurrentGrade: root.__patientStudentCurrentGrade
            patientAcademicQualification: root.__patientAcademicQualification
            patientPhone: root.__patientPhone
            patientEmail: root.__patientEmail
            patientAddress: root.__patientAddress
            organizationName: root.__organizationName
            organizationSite: root.__organizationSite
            uncorrectedVa: root.__uncorrectedVa
            eyeHealthConditions: root.__eyeHealthConditions
            otherEyeHealthConditions: root.__otherEyeHealthConditions
            correctionGiven: root.__correctionGiven
            additionalComments: root.__additionalComments
            eyeNotation: root.__eyeNotation
            vaNotation: root.__vaNotation
            subjectiveRefraction: root.__subjectiveRefraction
            currentGlasses: root.__currentGlasses
            folded: root.__folded
            filteredPatients: root.filterPatients(idTextInput.text)
            headerSelected: root.__headerSelected

            onIdUpdated: (newId, index) => root.updateStudyId(newId, index)
            onFoldWidget: (newFoldedState) => root.__folded = newFoldedState
            onNameUpdated: (value) => root.__storeCardEdit("nameUpdated", value)
            onBirthdayUpdated: (value) => root.__storeCardEdit("birthdayUpdated", value)
            onGenderUpdated: (value) => root.__storeCardEdit("genderUpdated", value)
            onEthnicityUpdated: (value) => root.__storeCardEdit("ethnicityUpdated", value)
            onOccupationUpdated: (value) => root.__storeCardEdit("occupationUpdated", value)
            onStudentCurrentGradeUpdated: (value) => root.__storeCardEdit("studentCurrentGradeUpdated", value)
            onAcademicQualificationUpdated: (value) => root.__storeCardEdit("academicQualificationUpdated", value)
            onPhoneUpdated: (value) => root.__storeCardEdit("phoneUpdated", value)
            onEmailUpdated: (value) => root.__storeCardEdit("emailUpdated", value)
            onOrganizationNameUpdated: (value) => root.__storeCardEdit("organizationNameUpdated", value)
            onOrganizationSiteUpdated: (value) => root.__storeCardEdit("organizationSiteUpdated", value)
            onOtherEyeConditionsUpdated: (value) => root.__storeCardEdit("otherEyeConditionsUpdated", value)
            onCommentsUpdated: (value) => root.__storeCardEdit("commentsUpdated", value)
            onCorrectionGivenUpdated: (value) => root.__storeCardEdit("correctionGivenUpdated", value)
            onAddressUpdated: (value) => root.__storeCardEdit("addressUpdated", value)
            onVaUncorrectedUpdated: (value) => root.__storeCardEdit("vaUncorrectedUpdated", value)
            onSubRefractionUpdated: (value) => root.__storeCardEdit("subRefractionUpdated", value)
            onGlassesUpdated: (value) => root.__storeCardEdit("glassesUpdated", value)
            onEyeConditionsUpdated: (value) => root.__storeCardEdit("eyeConditionsUpdated", value)
        }
    }

    Message {
        id: msg
        objectName: "msg"
        onOkButtonClicked: {
            root.screeningConfigMsgShown("")
            root.disconnectFromDevice()
        }
        onCancelButtonClicked: close()
    }

    Message {
        id: screeningConfigChangedMsg
        objectName: "screeningConfigChangedMsg"
        msgType: Message.Type.Standard
        secondaryInfo: VxLanguage.translatedText.Screening.ScreeningConfigChangedMsg
        standardButtons: Message.Buttons.Ok
        onOkButtonClicked: close()
    }

    Message {
        id: screeningVersionBlockedMsg
        objectName: "screeningVersionBlockedMsg"
        msgType: Message.Type.Warning
        primaryInfo: VxLanguage.translatedText.Messages.InvalidSoftwareVersion
        secondaryInfo: VxLanguage.translatedText.Messages.UpdateYourDevice
        standardButtons: Message.Buttons.Ok
        onOkButtonClicked: close()
    }

    Message {
        id: emptyIdMsg
        objectName: "emptyIdMsg"
        msgType: Message.Type.Warning
        primaryInfo: VxLanguage.translatedText.Messages.EmptyIDMsg
        standardButtons: Message.Buttons.Ok
        onOkButtonClicked: close()
    }

    Message {
        id: createPatientMsg
        objectName: "createPatientMsg"
        msgType: Message.Type.Warning
        primaryInfo: VxLanguage.translatedText.Messages.InvalidIDMsg
        standardButtons: Message.Buttons.Ok
        onOkButtonClicked: close()
    }

    Message {
        id: createPatientFailedMsg
        objectName: "createPatientFailedMsg"
        msgType: Message.Type.Error
        primaryInfo: VxLanguage.translatedText.Messages.CreatePatientFailedMsg
        standardButtons: Message.Buttons.Ok
        onOkButtonClicked: close()
    }

    Message {
        id: reassignMsg
        objectName: "reassignMsg"

        property string pendingId: ""
        property string pendingText: ""
        property int pendingIndex: -1

        msgType: Message.Type.Warning
        primaryInfo: VxLanguage.translatedText.Messages.ReassignMsg
        secondaryInfo: VxLanguage.translatedText.Messages.ReassignMsg2
        standardButtons: Message.Buttons.Ok | Message.Buttons.Cancel
        onOkButtonClicked: {
            close()
            root.__changeStudyId(pendingId, pendingText, pendingIndex)
            root.reload()
        }
        onCancelButtonClicked: {
            close()
            root.reload()
        }
    }

    Message {
        id: unassignMsg
        objectName: "unassignMsg"

        property string __date: ""

        msgType: Message.Type.Warning
        primaryInfo: VxLanguage.translatedText.Messages.UnassignMsg
        secondaryInfo: VxLanguage.translatedText.Messages.UnassignMsg2
        standardButtons: Message.Buttons.Ok | Message.Buttons.Cancel
        onOkButtonClicked: {
            close()
            root.unassignResult()
        }
        onCancelButtonClicked: close()
    }
}
