import QtQuick
import QtQuick.Controls
import BrenvikSolo.Cpp.Extensions 1.0
import "../global/."
import "../store/."
import "../components/UI/."
import "../components/Messages/."
import "../components/MyDeviceSection/DeviceConnected/."
import "../global/PatientFields.js" as PatientFields
import "../global/ResultLists.js" as ResultLists

// What the pages that show one patient's record share: the patient card and the
// results timeline one above the other, the patient read from the patient database,
// the result sets prepared for the timeline with their screening values, the card's
// edits and study-id links stored through the facade, and the report request. A page
// built on it reads its own result sets and patient (loadDatabase), says which result
// set the card's study id links (__openSet) and answers the timeline's buttons
// (__showDetailedResult, __showScreeningResult, __askUnlink).
Page {
    id: root

    // The records tab the record comes from: "Patients" or "Results".
    property string headerSelected: "Results"
    property string studyID: ""

    // A study id was renamed, or the open result set was linked or unlinked: the id the
    // record now goes by ("" for none).
    signal studyIdUpdated(string studyId)

    // The result set that a study id chosen on the card links: {patientId,
    // serialNumber, resetIndex}.
    property var __openSet: ({})
    // The patient page numbers the stored results of each set from its count down to 1;
    // the device's results keep their own numbers.
    property bool __renumber: false
    property int __deviceModel: 0
    property int __patientId: 0
    property int __resetIndex: 0
    property string __softwareVersion: ""
    // Extra room under the content, below the card and the timeline.
    property int __scrollTail: 2 * Sizes.lateralPadding

    // --- display options ---
    property int __diopterPrecision: -1
    property int __axisPrecision: -1
    property int __cylinderNotation: -1
    property int __eyeNotation: -1
    property int __keratometryUnit: -1
    property int __keratometryIndex: -1
    property int __matchCurrentDevice: -1
    property int __vaNotation: -1

    // --- results ---
    property ListModel __rightResults: ListModel {}
    property ListModel __leftResults: ListModel {}
    property ListModel __rightResultsFiltered: __rightResults
    property ListModel __leftResultsFiltered: __leftResults
    property var __resultsGrouped: ({})
    property string __date: ""
    property bool __folded: true
    property bool __pendingReload: false
    // Flipped at each new reading: the timeline's carousels go back to their first card.
    property bool __newShadow: false

    // --- the patient ---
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
    property string __storedConditions: ""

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

    readonly property bool __isLarge: ViewportStore.screenType === Sizes.ScreenSize.Large

    // The patient database's fault: while one stands the page says why, and the card and
    // the timeline offer nothing that would write into the database.
    property int __databaseFault: MainController.patientDatabaseFault()
    readonly property bool __databaseWritable: __databaseFault === ENUMS.STORAGE_OK

    // --- result sets ---

    function createListModel() {
        return listModelComponent.createObject(root)
    }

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

    // The seven unit options of the device shadow's settings.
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

    function __displaySettings(renumber) {
        return { diopterPrecision: __diopterPrecision, axisPrecision: __axisPrecision,
                 cylinderNotation: __cylinderNotation, keratometryIndex: __keratometryIndex,
                 deviceModel: __deviceModel, renumber: renumber }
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
        return ResultLists.groupResults(__leftResults, __rightResults, __displaySettings(__renumber), createListModel,
                                        __deriveValues)
    }

    function orderResults() {
        return ResultLists.orderResults(__resultsGrouped)
    }

    // The page-wide lists in display units, after the sets took their copies.
    function __prepareEyeLists() {
        const settings = __displaySettings(__renumber)
        __rightResultsFiltered = ResultLists.setDisplayConfiguration(
                    ResultLists.sortResults(ResultLists.filterResults(__rightResults, __renumber)), settings)
        __leftResultsFiltered = ResultLists.setDisplayConfiguration(
                    ResultLists.sortResults(ResultLists.filterResults(__leftResults, __renumber)), settings)
    }

    function __group(patientId, serialNumber, resetIndex) {
        return __resultsGrouped[patientId + "_" + serialNumber + "_" + resetIndex]
    }

    // --- the patient ---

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

    function getPatientAgeMonths(birthday) {
        return MainController.patientAgeMonths(birthday)
    }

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

    // Rebuilds the card from the page's values; while the user works in the card the
    // rebuild waits until the focus leaves it.
    function reload() {
        const card = patientInfoLoader.item
        if (card && card.hasInputFocus) {
            __pendingReload = true
            return
        }
        __pendingReload = false
        patientInfoLoader.active = false
        patientInfoLoader.active = true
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

    // --- study ids and links ---

    function isEmptyId(id) {
        return id === "" || id === "-" || id === "--"
    }

    function createPatient(studyId) {
        return MainController.createPatient(studyId)
    }

    function assignResult(studyId, patientId, serialNumber, resetIndex) {
        MainController.assignResultToPatient(studyId, patientId, serialNumber, resetIndex)
        loadDatabase()
    }

    // Unlinks one result set, named by its patient number, serial number and reset
    // index: a date names no set for sure.
    function unassignResult(resultSet) {
        MainController.unassignResult(Number(resultSet.patientId), String(resultSet.serialNumber),
                                      Number(resultSet.resetIndex))
        const own = Number(resultSet.patientId) === Number(__openSet.patientId)
                    && String(resultSet.serialNumber) === String(__openSet.serialNumber)
                    && Number(resultSet.resetIndex) === Number(__openSet.resetIndex)
        if (own && headerSelected !== "Patients")
            studyIdUpdated("")
        loadDatabase()
    }

    function __idField() {
        return patientInfoLoader.item ? patientInfoLoader.item.idTextInput : null
    }

    function updateStudyId(newId, index) {
        if (headerSelected === "Patients")
            __renameStudyId(newId)
        else
            __linkStudyId(newId, index)
    }

    // The Patients tab: the patient takes another study id, which no other patient has.
    function __renameStudyId(newId) {
        const currentId = __studyID
        if (newId === currentId)
            return
        if (MainController.studyIdExistsInPatients(newId)) {
            duplicatedIdMsg.open()
            reload()
            return
        }
        // A page without a patient has no study id to rename.
        if (isEmptyId(newId) || isEmptyId(currentId)) {
            emptyIdMsg.open()
            reload()
            return
        }
        studyID = newId
        MainController.updatePatientStudyId(newId, currentId)
        studyIdUpdated(newId)
        loadDatabase()
    }

    // The Results tab: the open result set is linked to an existing patient or to one
    // created here; a set that already has a patient asks first.
    function __linkStudyId(newId, index) {
        const currentId = __studyID
        const field = __idField()
        const typed = field ? field.text : newId
        const requested = index < 1 ? (typed !== currentId || isEmptyId(typed)) : newId !== currentId
        if (!requested) {
            if (field) {
                field.text = index < 1 ? typed : newId
                field.focus = false
            }
            return
        }
        if (isEmptyId(index < 1 ? typed : newId) && index !== 0) {
            emptyIdMsg.open()
            reload()
            return
        }
        if (index === -1 && !MainController.studyIdExistsInPatients(typed)) {
            createPatientMsg.open()
            reload()
            return
        }
        if (!isEmptyId(currentId)) {
            if (field)
                field.text = index < 1 ? typed : newId
            // A second commit of the same question only renews what the answer links.
            reassignMsg.pendingId = newId
            reassignMsg.pendingText = typed
            reassignMsg.pendingIndex = index
            reassignMsg.open()
            return
        }
        __changeStudyId(newId, typed, index)
        reload()
    }

    function __changeStudyId(newId, typed, index) {
        let id = index < 1 ? typed : newId
        if (index === 0 && (isEmptyId(id) || !MainController.studyIdExistsInPatients(id))) {
            id = createPatient(isEmptyId(id) ? "" : id)
            if (id === "") {
                // The store could not create the patient: nothing to link to.
                createPatientFailedMsg.open()
                return
            }
        }
        studyID = id
        studyIdUpdated(id)
        assignResult(id, __openSet.patientId, __openSet.serialNumber, __openSet.resetIndex)
    }

    // --- report request ---

    // The counter update of a chosen result: its own set, date, eye and firmware.
    function __pdfCounterCall(entry, eye) {
        return { patientId: Number(entry.patientId), serialNumber: String(entry.serialNumber),
                 resetIndex: Number(entry.resetIndex), datetime: ResultLists.storedTimestamp(entry.dateTime),
                 eye: eye, measureMode: String(entry.measureMode), softwareVersion: String(entry.softwareVersion) }
    }

    function __raisePdfCounters(calls) {
        for (const call of calls) {
            MainController.updatePdfCounter(call.patientId, call.serialNumber, call.resetIndex, call.datetime,
                                            call.eye, call.measureMode, call.softwareVersion)
        }
    }

    // 0-based positions in the page-wide lists, -1 for no result of that eye.
    function updatePdfCounterRecord(odSelected, osSelected) {
        const calls = []
        if (osSelected >= 0 && osSelected < __leftResultsFiltered.count)
            calls.push(__pdfCounterCall(__leftResultsFiltered.get(osSelected), "OS"))
        if (odSelected >= 0 && odSelected < __rightResultsFiltered.count)
            calls.push(__pdfCounterCall(__rightResultsFiltered.get(odSelected), "OD"))
        __raisePdfCounters(calls)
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

    // The report of the chosen OD and OS results (empty objects for none), the sections'
    // rows with their "checked" flags, the output paths and choices. Returns the
    // facade's request id; the chosen results' report counters rise when that request
    // ends with a written report.
    function requestPdfReport(resultOD, resultOS, useSubjRefr, componentList, pdfPath, jpgPaths, dicomPath, needPDF,
                             needJPG, needDicom, dicomWithPDF, dicomWithJPG) {
        const plain = entry => entry && Object.keys(entry).length > 0 ? ResultLists.plainEntry(entry) : ({})
        __autorrefractionOD = plain(resultOD)
        __autorrefractionOS = plain(resultOS)
        __subjectiveRefractionOD = __column(__subjectiveRefraction, "OD")
        __currentGlassesOD = __column(__currentGlasses, "OD")
        __subjectiveRefractionOS = __column(__subjectiveRefraction, "OS")
        __currentGlassesOS = __column(__currentGlasses, "OS")
        __componentList = __rows(componentList).map(row => ({ checked: row.checked === true }))
        __patientOcularConditions = __rows(__eyeHealthConditions).map(row => ({ key: row.key,
                                                                                  checked: row.checked === true }))
        const counters = []
        if (Object.keys(__autorrefractionOS).length > 0)
            counters.push(__pdfCounterCall(__autorrefractionOS, "OS"))
        if (Object.keys(__autorrefractionOD).length > 0)
            counters.push(__pdfCounterCall(__autorrefractionOD, "OD"))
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

    // A device that carries no configuration leaves the application's in use; the
    // store refuses an invalid one and keeps an unchanged one.
    function __adoptScreeningConfig(config) {
        if (config && typeof config === "object" && Object.keys(config).length > 0)
            BVScreening.save(config)
    }

    // The toolbar's text export; a file that could not be written is said so.
    function exportTextFile(path, content) {
        if (!MainController.exportToTextFile(path, content))
            exportTextFailedMsg.open()
    }

    function showScreeningVersionBlockedMsg() {
        screeningVersionBlockedMsg.open()
    }

    Connections {
        target: MainController

        function onPatientDatabaseFaultChanged() {
            root.__databaseFault = MainController.patientDatabaseFault()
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
    }

    Connections {
        target: patientInfoLoader.item
        enabled: root.__pendingReload
        function onHasInputFocusChanged() {
            if (patientInfoLoader.item && !patientInfoLoader.item.hasInputFocus)
                root.reload()
        }
    }

    Component {
        id: listModelComponent
        ListModel {}
    }

    background: Rectangle {
        color: Colors.backgroundGray
    }

    ScrollView {
        id: scroll
        objectName: "scroll"
        anchors.fill: parent
        contentWidth: availableWidth
        contentHeight: colContainer.height + root.__scrollTail
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
        ScrollBar.vertical: ScrollBarDefault {
            parent: scroll
            anchors.right: parent.right
            height: scroll.availableHeight
            visible: scroll.height < scroll.contentHeight
        }

        Item {
            id: colContainer
            objectName: "colContainer"
            x: Sizes.lateralPadding
            y: Sizes.lateralPadding
            width: scroll.width - 2 * Sizes.lateralPadding
            height: (root.__isLarge ? (root.__folded ? 1330 : 1890)
                                    : Sizes.itemNavBarHeight + (root.__folded ? 1060 : 3250))
                    + (databaseFaultMessage.visible ? databaseFaultMessage.height + widgetsContainer.spacing : 0)

            Column {
                id: widgetsContainer
                anchors.fill: parent
                spacing: 20

                readonly property int maximumWidth: root.__isLarge ? Sizes.connectedColumnMaximumWidthLarge
                                                                   : Sizes.connectedColumnMaximumWidthSmall
                readonly property int minimumWidth: root.__isLarge ? 740 : (Qt.platform.os === "android" ? 10 : 200)
                readonly property int columnWidth: Math.max(minimumWidth, Math.min(width, maximumWidth))

                Text {
                    id: databaseFaultMessage
                    objectName: "databaseFaultMessage"
                    width: widgetsContainer.columnWidth
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: !root.__databaseWritable
                    text: root.__databaseWritable ? "" : VxLanguage.storageFaultText(root.__databaseFault, false)
                    wrapMode: Text.WordWrap
                    color: Colors.darkGray
                    font.pixelSize: Sizes.b1FontSize
                    horizontalAlignment: Text.AlignHCenter
                }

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
                    height: Math.max(implicitHeight, widgetsContainer.height - patientInfoLoader.height - 20
                                                     - (databaseFaultMessage.visible ? databaseFaultMessage.height + 20
                                                                                     : 0))
                    anchors.horizontalCenter: parent.horizontalCenter
                    // A set without a patient has nothing to unlink.
                    studyId: root.isEmptyId(root.__studyID) ? "" : root.__studyID
                    date: root.__date
                    headerSelected: root.headerSelected
                    newShadow: root.__newShadow
                    keratometry: root.__deviceModel === ENUMS.BVSOLO_MAX_KERATOMETRY
                    keratometryMm: root.__keratometryUnit === 0
                    eyeNotation: root.__eyeNotation
                    resultsGrouped: root.orderResults()
                    patientAge: root.getPatientAgeMonths(root.__patientBirthday)
                    screeningEnabled: root.__screeningEnabled
                    editable: root.__databaseWritable

                    onDetailedResultBtnPressed: (eye, test, date, patientId, serialNumber, resetIndex) => {
                        const group = root.__group(patientId, serialNumber, resetIndex)
                        if (group)
                            root.__showDetailedResult(group, eye, test, date)
                    }
                    onScreeningResultBtnPressed: (eye, test, date, patientId, serialNumber, resetIndex) => {
                        if (root.__screeningBlocked()) {
                            root.showScreeningVersionBlockedMsg()
                            return
                        }
                        const group = root.__group(patientId, serialNumber, resetIndex)
                        if (group)
                            root.__showScreeningResult(group, eye, test, date, serialNumber)
                    }
                    onUnassignResultBtnPressed: (date) => {
                        unassignMsg.__date = root.__unlinkDate(date)
                        unassignMsg.__set = root.__openSet
                        unassignMsg.open()
                    }
                    onUnassignSetPressed: (date, resultSet) => unassignMsg.__set = resultSet
                    onAddResultBtnClicked: root.__addResult()
                }
            }
        }
    }

    // Screening actions need firmware that screens; the pages say when a device blocks them.
    function __screeningBlocked() {
        return !__screeningVersionValid
    }

    function __addResult() {
    }

    // The date the unlink question keeps, as the page shows it.
    function __unlinkDate(date) {
        return date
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
            headerSelected: root.headerSelected
            editable: root.__databaseWritable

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
        id: screeningVersionBlockedMsg
        objectName: "screeningVersionBlockedMsg"
        msgType: Message.Type.Warning
        primaryInfo: VxLanguage.translatedText.Messages.InvalidSoftwareVersion
        secondaryInfo: VxLanguage.translatedText.Messages.UpdateYourDevice
        standardButtons: Message.Buttons.Ok
        onOkButtonClicked: close()
    }

    Message {
        id: exportTextFailedMsg
        objectName: "exportTextFailedMsg"
        msgType: Message.Type.Error
        primaryInfo: VxLanguage.translatedText.Messages.ExportTextFailedMsg
        standardButtons: Message.Buttons.Ok
        onOkButtonClicked: close()
    }

    Message {
        id: duplicatedIdMsg
        objectName: "duplicatedIdMsg"
        msgType: Message.Type.Warning
        primaryInfo: VxLanguage.translatedText.Messages.DuplicatedIDMsg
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

    // One question at a time: the answer links what the last commit asked for, once.
    Message {
        id: reassignMsg
        objectName: "reassignMsg"

        property string pendingId: ""
        property string pendingText: ""
        property int pendingIndex: -1

        signal resultReturned(bool accepted)

        msgType: Message.Type.Warning
        primaryInfo: VxLanguage.translatedText.Messages.ReassignMsg
        secondaryInfo: VxLanguage.translatedText.Messages.ReassignMsg2
        standardButtons: Message.Buttons.Ok | Message.Buttons.Cancel
        onOkButtonClicked: {
            close()
            resultReturned(true)
            root.__changeStudyId(pendingId, pendingText, pendingIndex)
            root.reload()
        }
        onCancelButtonClicked: {
            close()
            resultReturned(false)
            root.reload()
        }
    }

    Message {
        id: unassignMsg
        objectName: "unassignMsg"

        property string __date: ""
        property var __set: ({})

        msgType: Message.Type.Warning
        primaryInfo: VxLanguage.translatedText.Messages.UnassignMsg
        secondaryInfo: VxLanguage.translatedText.Messages.UnassignMsg2
        standardButtons: Message.Buttons.Ok | Message.Buttons.Cancel
        onOkButtonClicked: {
            close()
            root.unassignResult(__set)
        }
        onCancelButtonClicked: close()
    }
}
