import QtCore
import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import BrenvikSolo.Cpp.Extensions 1.0
import "../../global/."
import "../../store/."
import "../../components/UI/."
import "../../components/Messages/."
import "../../components/PatientLogSection/."

// The first page of the Patient Log: the patients (Patients tab) or the result
// sets (Results tab) of the patient database, narrowed by the search text, a
// device, a range of days and, in screening mode, the screening outcome. Rows of
// the connected device are drawn in the accent colour; during a synchronisation
// the device's new result sets appear at the top before they are stored. Rows are
// selected to be deleted or exported; the whole database is exported or erased
// from the options menu.
//
// Every rebuild of the rows drops the selection, so a selection always names rows
// the user sees; while rows are selected the page makes no load of its own.
Page {
    id: root
    objectName: "recordsPage"

    required property string filter
    required property string statusText
    required property string lastSync
    required property int lastIdSelected
    required property string language
    required property ListModel languageOptions
    required property string lastHeaderSelected
    required property int dataUsagePolicy
    required property bool active

    signal recordSelected(string studyID, int recordId, int patientIndex, string serialNumber, int resetIndex,
                          string headerSelected)
    signal filterApplied(string newfilter)
    signal sendQuickstart(int quickStartValue)
    signal deleteRecord(int patientId, string serialNumber, int resetIndex)
    signal deletePatient(string studyId)
    signal languageSelectedChanged(string newLanguageID)
    signal signOutBtnClicked()

    property string __title: "RecordsPage"

    // --- rows ---
    // The rows stay in C++: a load of many thousands goes into the list without a
    // script object per row.
    property RecordsListModel __myDeviceRecords: RecordsListModel {
        connectedColor: root.__accentColor
        plainColor: root.__plainColor
    }
    // Whether a row shows follows from the outcome filter, the row's verdict and
    // these states, without a role of its own, so that a change of the filter costs
    // no pass over the rows:
    // - the rows of a load that started a batch wait, hidden while the filter is in
    //   force, until the batch has screened them all;
    // - verdicts of a batch that did not finish hide nothing;
    // - rows streamed in during a synchronisation show whatever the filter.
    property bool __awaitingBatch: false
    property bool __verdictsValid: false
    property int __passedCount: 0
    property int __streamedCount: 0
    readonly property int __hiddenCount: !__passFilterInForce ? 0
                                         : __awaitingBatch ? __myDeviceRecords.count - __streamedCount
                                         : !__verdictsValid ? 0
                                         : __screeningPassFilter === "pass"
                                           ? __myDeviceRecords.count - __streamedCount - __passedCount
                                           : __passedCount
    readonly property int __visibleCount: __myDeviceRecords.count - __hiddenCount
    // What the list shows of the rows (see shownRows).
    readonly property int __shown: !__passFilterInForce || (!__awaitingBatch && !__verdictsValid)
                                   ? ShownRecordsModel.All
                                   : __awaitingBatch ? ShownRecordsModel.Streamed
                                   : __screeningPassFilter === "pass" ? ShownRecordsModel.Passing
                                   : ShownRecordsModel.Failing
    property bool __patientsTab: false

    // --- device ---
    property int __btStatus: 0
    property bool __deviceConnected: false
    property string __connectedSerialNumber: ""
    property int __connectedResetIndex: 1
    property bool __quickstartChecked: false

    // --- unit display options, in their stored order ---
    property int __diopterPrecision: 0
    property int __axisPrecision: 0
    property int __cylinderNotation: 0
    property int __eyeNotation: 0
    property int __keratometryUnit: 0
    property int __keratometryIndex: 0
    property int __matchCurrentDevice: 0
    property int __vaNotation: 0

    // --- screening ---
    property bool __screeningEnabled: false
    property bool __screeningShowPopUp: false
    // The flags as the settings last reported them.
    property bool __storedScreeningMode: false
    property bool __storedScreeningPopUp: false
    property string __softwareVersion: ""
    property bool __screeningVersionValid: false
    // A batch screening of the listed rows runs.
    property bool __screeningLoading: false
    // A CSV export runs.
    property bool __exportLoading: false
    // The folder chosen last before the CSV save under way (null when none is): a
    // failed save gives it back.
    property var __folderBeforeSave: null
    readonly property bool __busy: __screeningLoading || __exportLoading
    // Batches are numbered; 0 while the listed rows have no batch of their own, and
    // then the controller's signals are not for them.
    property int __batchSerial: 0
    property int __activeBatch: 0
    property bool __shadowConfigAdopted: false

    // --- selection ---
    property int __nChecked: 0
    readonly property bool __anyChecked: __nChecked > 0
    property var __indexArray: []
    property var __exportList: []
    // What OK on the export note starts, or null.
    property var __exportAfterNote: null
    property int __lastCheckedIndex: -1

    // --- filters ---
    property string __snFilter: ""
    property string __dateFrom: ""
    property string __dateTo: ""
    property var __serialNumbers: []
    property string __screeningPassFilter: "all"
    // The outcome filter applies only in screening mode.
    readonly property bool __passFilterInForce: __screeningEnabled && __screeningPassFilter !== "all"
    readonly property bool __filterActive: __snFilter !== "" || __dateFrom !== "" || __dateTo !== ""
                                           || __passFilterInForce
    // The serial combos list the filtering serial number even when the day range
    // leaves it out, so that they always show what filters.
    readonly property var __serialEntries: ["All"].concat(__serialNumbers,
                                                          __snFilter !== "" && __serialNumbers.indexOf(__snFilter) < 0
                                                          ? [__snFilter] : [])
    readonly property int __serialIndex: __snFilter === "" ? 0 : __serialEntries.indexOf(__snFilter)
    readonly property int __passIndex: __screeningPassFilter === "pass" ? 1 : (__screeningPassFilter === "fail" ? 2 : 0)

    // --- loads held back while a handler runs several steps ---
    property int __loadsHeld: 0
    property bool __loadWanted: false
    // The patient database's fault: while one stands the page only reads, and offers no
    // control that would write into the database.
    property int __databaseFault: MainController.patientDatabaseFault()
    readonly property bool __databaseWritable: __databaseFault === ENUMS.STORAGE_OK

    // --- sizes ---
    readonly property real __itemHeight: 45
    readonly property real __iconHeight: 0.7 * __itemHeight
    readonly property real __checkHeight: 0.35 * __itemHeight
    // The width of each column by the name of its cells: a column of serial numbers,
    // device ids or days, and the screening column, is as wide as its caption and its
    // values need when the equal share is too narrow for them; the other columns share
    // what is left alike.
    readonly property var __columnWidths: {
        const texts = VxLanguage.translatedText
        const caption = text => Math.ceil(captionFont.advanceWidth(text)) + 10
        const value = text => Math.ceil(cellFont.advanceWidth(text)) + 10
        const columns = __patientsTab
            ? [{ cell: "studyIdCell", need: 0 },
               { cell: "screeningCell", need: caption(texts.Screening.Screening), shown: __screeningEnabled },
               { cell: "patientNameCell", need: 0 },
               { cell: "dateCell", need: Math.max(caption(texts.PatientLog.Date), value("00/00/0000")) }]
            : [{ cell: "serialNumberCell", need: Math.max(caption(texts.PatientLog.SerialNo), value("K00000000")),
                 shown: !__screeningEnabled },
               { cell: "patientIdCell", need: Math.max(caption(texts.PatientLog.DeviceID), value("00000")) },
               { cell: "screeningCell", need: caption(texts.Screening.Screening), shown: __screeningEnabled },
               { cell: "dateCell", need: Math.max(caption(texts.PatientLog.Date), value("00/00/0000")) },
               { cell: "resultStudyIdCell", need: 0 }]
        const shown = columns.filter(column => column.shown !== false)
        let free = contentContainer.width - __iconHeight
        const widths = {}
        // A column whose need passes the share of the columns not yet placed keeps its need.
        for (let placed = true; placed;) {
            placed = false
            const open = shown.filter(column => widths[column.cell] === undefined)
            for (const column of open) {
                if (column.need > free / open.length) {
                    widths[column.cell] = column.need
                    free -= column.need
                    placed = true
                    break
                }
            }
        }
        const open = shown.filter(column => widths[column.cell] === undefined)
        for (const column of open)
            widths[column.cell] = Math.max(0, free / open.length)
        return widths
    }
    readonly property bool __isSmall: ViewportStore.screenType === Sizes.ScreenSize.Small
    readonly property bool __isLarge: ViewportStore.screenType === Sizes.ScreenSize.Large
    readonly property string __accentColor: String(Colors.vxOrange)
    readonly property string __plainColor: String(Colors.slateGray)

    // ------------------------------------------------------------------ loading

    function isBtConnected() {
        return MainController.bluetoothStatus === ENUMS.CONNECTED
    }

    // True when the connected device's identity changed.
    function syncConnectedDeviceIdentity() {
        const serial = __connectedSerialNumber
        const resetIndex = __connectedResetIndex
        if (!isBtConnected()) {
            __connectedSerialNumber = ""
            return serial !== ""
        }
        __connectedSerialNumber = MainController.connectedDatabase()
        getConnectedResetIndex()
        return serial !== __connectedSerialNumber || resetIndex !== __connectedResetIndex
    }

    function getConnectedResetIndex() {
        __connectedResetIndex = MainController.getConnectedResetIndex(__connectedSerialNumber)
    }

    function loadSerialNumbers() {
        __serialNumbers = Array.from(MainController.getDistinctSerialNumbers(__dateFrom, __dateTo))
    }

    // The load: one query and one rebuild of the rows. A batch screening starts for
    // the new rows in screening mode, also while the frames of a synchronisation are
    // still fetched (its records are stored); the rows then wait for their verdicts
    // before the outcome filter shows them.
    function filterRecords() {
        if (!isBtConnected())
            __connectedSerialNumber = ""
        const startsBatch = __screeningEnabled
        // A new batch stops the running one itself.
        __dropBatch(!startsBatch)
        __nChecked = 0
        __indexArray = []
        __lastCheckedIndex = -1
        checkAllBtn.checked = false
        __passedCount = 0
        __streamedCount = 0
        __verdictsValid = false
        __awaitingBatch = startsBatch
        // The query's rows become the model's rows, unchecked and unscreened.
        MainController.loadFilteredRecords(__myDeviceRecords, __patientsTab, filter, __connectedSerialNumber,
                                           __connectedResetIndex, __patientsTab ? "" : __snFilter, __dateFrom,
                                           __dateTo)
        if (startsBatch)
            computeScreeningForRecords()
    }

    function loadDatabase() {
        if (!__quickstartChecked) {
            __quickstartChecked = true
            const quickStart = MainController.getAndUpdateQuickstart()
            sendQuickstart(quickStart)
            if (quickStart === 1)
                MainController.updateOldDB()
        }
        __reload()
    }

    function refreshRecordsFromDb() {
        __holdLoads(() => {
            syncConnectedDeviceIdentity()
            loadDatabase()
        })
        loadSerialNumbers()
    }

    // A load now, or once the running handler has finished its steps.
    function __reload() {
        if (__loadsHeld > 0)
            __loadWanted = true
        else
            filterRecords()
    }

    // Runs `steps` with loads held back; the loads they asked for become one.
    function __holdLoads(steps) {
        ++__loadsHeld
        try {
            steps()
        } finally {
            --__loadsHeld
        }
        if (__loadsHeld === 0 && __loadWanted) {
            __loadWanted = false
            filterRecords()
        }
    }

    // Takes the eight unit options (null leaves one as it is); true when any changed.
    function __setUnits(values) {
        const names = ["__diopterPrecision", "__axisPrecision", "__cylinderNotation", "__eyeNotation",
                       "__keratometryUnit", "__keratometryIndex", "__matchCurrentDevice", "__vaNotation"]
        let changed = false
        for (let i = 0; i < names.length; ++i) {
            const value = values[i]
            if (value === null || value === undefined || isNaN(Number(value)))
                continue
            if (root[names[i]] !== Number(value)) {
                root[names[i]] = Number(value)
                changed = true
            }
        }
        return changed
    }

    function __setScreeningMode(enabled) {
        if (__screeningEnabled === enabled)
            return
        __screeningEnabled = enabled
        if (enabled) {
            __reload()
        } else {
            __dropBatch()
            applyScreeningPassFilter()
        }
    }

    // Units, firmware version and screening flags of the connected device. The
    // device's screening configuration is adopted only through the store's checked
    // call. True when anything that the rows' screening depends on changed.
    function loadShadowUnits() {
        if (!__deviceConnected)
            return false
        let shadow = {}
        try {
            shadow = JSON.parse(MainController.getDeviceShadow()) || {}
        } catch (error) {
            shadow = {}
        }
        const version = shadow[SHADOW_KEYS.softwareVersion]
        __softwareVersion = version ? String(version) : "0.0.0"
        __screeningVersionValid = isVersionAtLeast(__softwareVersion, "8.0.0")
        const settings = shadow[SHADOW_KEYS.settings] || {}
        let changed = __setUnits([settings[SHADOW_KEYS.diopter_precision], settings[SHADOW_KEYS.axis_precision],
                                  settings[SHADOW_KEYS.cyl_notation], settings[SHADOW_KEYS.eye_notation],
                                  settings[SHADOW_KEYS.keratometryUnit], settings[SHADOW_KEYS.keratometricIdx],
                                  null, settings[SHADOW_KEYS.va_notation]])
        if (!__screeningVersionValid) {
            __screeningShowPopUp = false
            __setScreeningMode(false)
            return changed
        }
        const mode = settings[SHADOW_KEYS.screening_mode] === true
        const popUp = settings[SHADOW_KEYS.screening_pop_up] === true
        __screeningShowPopUp = popUp
        // Only a difference is stored; its answer sets the mode.
        if (mode !== __storedScreeningMode || popUp !== __storedScreeningPopUp)
            MainController.setScreeningConfiguration(mode, popUp)
        __setScreeningMode(mode)
        const config = shadow[SHADOW_KEYS.screening_cfg]
        if (config && typeof config === "object" && Object.keys(config).length > 0) {
            __shadowConfigAdopted = false
            BVScreening.save(config)
            changed = changed || __shadowConfigAdopted
        }
        return changed
    }

    // ------------------------------------------------------------------ streamed rows

    function addStreamedRecords(records) {
        if (__anyChecked || __patientsTab || !records || records.length === 0)
            return
        // The rows move down: a batch running for them would mark the wrong ones.
        __dropBatch()
        const atTop = recordsList.contentY - recordsList.originY <= 2
        const color = isBtConnected() ? __accentColor : __plainColor
        // Each record lands above the one before it: the batch goes in reversed, at once.
        // A result set listed already, or twice in the batch, is left out.
        const added = []
        const batchKeys = {}
        for (let i = 0; i < records.length; ++i) {
            const record = records[i]
            const key = record.patientId + "|" + record.serialNumber + "|" + record.resetIndex
            if (batchKeys[key] || __myDeviceRecords.hasSet(record.patientId, record.serialNumber,
                                                           record.resetIndex))
                continue
            batchKeys[key] = true
            added.push({
                patientId: record.patientId,
                patientName: record.patientName ? record.patientName : "-",
                date: record.date,
                resetIndex: record.resetIndex,
                serialNumber: record.serialNumber,
                studyID: record.studyID ? record.studyID : "",
                isConnected: record.isConnected === true,
                textColor: color,
                checked: false,
                screeningPassed: false,
                streamed: true
            })
        }
        if (added.length === 0)
            return
        __myDeviceRecords.insert(0, added.reverse())
        __streamedCount += added.length
        if (atTop)
            recordsList.positionViewAtBeginning()
    }

    // ------------------------------------------------------------------ selection

    function clearSelection() {
        for (const index of __indexArray) {
            if (index >= 0 && index < __myDeviceRecords.count)
                __myDeviceRecords.setProperty(index, "checked", false)
        }
        __nChecked = 0
        __indexArray = []
        __lastCheckedIndex = -1
        checkAllBtn.checked = false
    }

    // A click on a row's check box (Shift extends from the anchor), or a long press.
    function checkAction(index, modifiers) {
        if (index < 0 || index >= __myDeviceRecords.count || isRowHidden(index))
            return
        if ((modifiers & Qt.ShiftModifier) && __lastCheckedIndex >= 0 && __lastCheckedIndex !== index) {
            selectRange(__lastCheckedIndex, index)
            return
        }
        const checked = !__myDeviceRecords.get(index).checked
        __myDeviceRecords.setProperty(index, "checked", checked)
        if (checked) {
            __indexArray = __indexArray.concat([index])
            ++__nChecked
        } else {
            __indexArray = __indexArray.filter(i => i !== index)
            --__nChecked
        }
        __lastCheckedIndex = index
    }

    // Selects the shown rows between the two, both included; never clears a row.
    function selectRange(fromIndex, toIndex) {
        const start = Math.min(fromIndex, toIndex)
        const end = Math.max(fromIndex, toIndex)
        if (end >= __myDeviceRecords.count)
            return
        const added = []
        for (let i = Math.max(0, start); i <= end; ++i) {
            const row = __myDeviceRecords.get(i)
            if (!row.checked && !__rowHidden(row.screeningPassed, row.streamed)) {
                __myDeviceRecords.setProperty(i, "checked", true)
                added.push(i)
            }
        }
        __indexArray = __indexArray.concat(added)
        __nChecked += added.length
        __lastCheckedIndex = toIndex
    }

    // Selects every shown row; rows hidden by the outcome filter are not taken.
    function selectAllItems() {
        const selected = {}
        for (const index of __indexArray)
            selected[index] = true
        const added = []
        for (let i = 0; i < __myDeviceRecords.count; ++i) {
            if (selected[i] || isRowHidden(i))
                continue
            __myDeviceRecords.setProperty(i, "checked", true)
            added.push(i)
        }
        __indexArray = __indexArray.concat(added)
        __nChecked = __indexArray.length
    }

    // Clears the selection and catches up with the changes not loaded meanwhile.
    function deselectAllItems() {
        clearSelection()
        loadDatabase()
        getConnectedResetIndex()
    }

    on__NCheckedChanged: {
        if (__nChecked !== __visibleCount)
            checkAllBtn.checked = false
    }

    // ------------------------------------------------------------------ actions

    function addPatient() {
        const studyId = MainController.addPatient()
        loadDatabase()
        return studyId
    }

    function __addPatientAndOpen() {
        const studyId = addPatient()
        // A patient that could not be created is not opened.
        if (studyId !== "")
            recordSelected(studyId, 0, 0, "", 0, __patientsTab ? "Patients" : "Results")
    }

    function openRecord(index) {
        const row = __myDeviceRecords.get(index)
        recordSelected(row.studyID, row.patientId, index, row.serialNumber, row.resetIndex,
                       __patientsTab ? "Patients" : "Results")
    }

    function switchTab(patients) {
        __patientsTab = patients
        loadDatabase()
        clearSelection()
    }

    function showMsg(secondaryInfo, type) {
        msg.msgType = type === 2 ? Message.Type.Warning : Message.Type.Standard
        msg.primaryInfo = ""
        msg.secondaryInfo = secondaryInfo
        msg.open()
    }

    function showScreeningVersionBlockedMsg() {
        screeningVersionBlockedMsg.open()
    }

    // An export message; with `proceed` it is the note before an export, whose OK runs
    // `proceed` and whose Cancel drops the export.
    function __showExportMessage(type, text, proceed) {
        warningExportingCsvMsg.msgType = type
        warningExportingCsvMsg.secondaryInfo = text
        if (warningExportingCsvMsg.visible)
            warningExportingCsvMsg.close()
        __exportAfterNote = proceed || null
        warningExportingCsvMsg.standardButtons = proceed ? Message.Buttons.Ok | Message.Buttons.Cancel
                                                         : Message.Buttons.Ok
        warningExportingCsvMsg.open()
    }

    function __closeExportMessage(confirmed) {
        const proceed = __exportAfterNote
        __exportAfterNote = null
        warningExportingCsvMsg.close()
        if (confirmed && proceed)
            proceed()
    }

    function __deleteOrExportClicked(type) {
        if (!__anyChecked)
            return
        msg.type = type
        if (type === 0)
            showMsg(VxLanguage.translatedText.Messages.EraseSelectedMsg, 2)
        else
            showMsg(VxLanguage.translatedText.Messages.ExportSelectedMsg, 1)
    }

    // OK on the confirmation: the checked rows, highest index first. Indexes whose
    // rows are gone, unchecked or hidden are skipped.
    function confirmSelection() {
        const taken = []
        const seen = {}
        for (const index of __indexArray.slice().sort((a, b) => b - a)) {
            if (seen[index] || index < 0 || index >= __myDeviceRecords.count)
                continue
            seen[index] = true
            const row = __myDeviceRecords.get(index)
            if (!row.checked || __rowHidden(row.screeningPassed, row.streamed))
                continue
            taken.push({ patientId: row.patientId, serialNumber: row.serialNumber, resetIndex: row.resetIndex,
                         studyID: row.studyID })
        }
        if (msg.type === 0) {
            for (const row of taken) {
                if (__patientsTab)
                    deletePatient(row.studyID)
                else
                    deleteRecord(row.patientId, row.serialNumber, row.resetIndex)
            }
        } else {
            __exportSelection(taken)
        }
        deselectAllItems()
        msg.close()
    }

    function __exportSelection(taken) {
        let withoutResults = 0
        const list = []
        for (const row of taken) {
            if (__patientsTab && !MainController.isStudyResultAssignedToPatient(row.studyID))
                ++withoutResults
            list.push({ patientId: row.patientId, serialNumber: row.serialNumber === "" ? "%" : row.serialNumber,
                        resetIndex: row.resetIndex, studyId: row.studyID })
        }
        const start = () => {
            __exportLoading = true
            __folderBeforeSave = null
            MainController.exportSelectionToCSV(list)
        }
        // The note on the selected patients without results comes before the export,
        // and so before the save dialog that follows it.
        if (__patientsTab && taken.length === 1 && withoutResults === 1)
            __showExportMessage(Message.Type.Error, VxLanguage.translatedText.Messages.ExportCsvErrorMsg)
        else if (withoutResults > 0)
            __showExportMessage(Message.Type.Warning, VxLanguage.translatedText.Messages.ExportCsvWarningMsg, start)
        else if (taken.length > 0)
            start()
    }

    // The note on what the file holds comes first; OK on it exports and then asks
    // where to save.
    function exportDatabase() {
        __showExportMessage(Message.Type.Warning, VxLanguage.translatedText.Messages.ExportCsvAllNoteMsg, () => {
            __exportLoading = true
            __folderBeforeSave = null
            MainController.dbDownload()
        })
    }

    // Asks where the export goes: every time from the desktop folder, with no name
    // given; from the home folder where there is no desktop folder (a new profile).
    function __askWhereToSave() {
        const desktop = ScreenFileUrls.localPath(StandardPaths.writableLocation(StandardPaths.DesktopLocation))
        exportCSVFileDialog.startIn(ScreenFileUrls.isFolder(desktop)
                                    ? desktop
                                    : ScreenFileUrls.localPath(StandardPaths.writableLocation(StandardPaths.HomeLocation)))
        exportCSVFileDialog.open()
    }

    // The file the user chose, as the URL the dialog gives; an existing file is
    // replaced only after a Yes.
    function saveExportTo(fileUrl) {
        __folderBeforeSave = ScreenFileUrls.saveFolder
        const path = exportCSVFileDialog.chosenPath(fileUrl)
        replaceCsvQuestion.confirmThen(path, () => MainController.saveDatabase(path))
    }

    // ------------------------------------------------------------------ batch screening

    function computeScreeningForRecords() {
        __screeningLoading = true
        __activeBatch = ++__batchSerial
        __myDeviceRecords.startScreening(screeningController, !__patientsTab, __cylinderNotation,
                                         __diopterPrecision, __axisPrecision, __keratometryIndex)
    }

    // The listed rows lose their batch: its signals are no longer theirs, rows it was
    // to show come back, and unless `stopRunning` is false it is stopped.
    function __dropBatch(stopRunning) {
        if (__activeBatch === 0)
            return
        __activeBatch = 0
        __screeningLoading = false
        __awaitingBatch = false
        __verdictsValid = false
        if (stopRunning !== false)
            screeningController.cancel()
    }

    // Whether a row with this verdict is hidden by the outcome filter now.
    function __rowHidden(passed, streamed) {
        if (!__passFilterInForce || streamed)
            return false
        if (__awaitingBatch)
            return true
        return __verdictsValid && (__screeningPassFilter === "pass" ? !passed : passed)
    }

    function isRowHidden(index) {
        const row = __myDeviceRecords.get(index)
        return __rowHidden(row.screeningPassed, row.streamed)
    }

    // The filter shows and hides the rows by itself (see __rowHidden); a selected
    // row it hides leaves the selection.
    function applyScreeningPassFilter() {
        const hidden = __indexArray.filter(index => index < __myDeviceRecords.count && isRowHidden(index))
        if (hidden.length === 0)
            return
        for (const index of hidden)
            __myDeviceRecords.setProperty(index, "checked", false)
        __indexArray = __indexArray.filter(index => hidden.indexOf(index) < 0)
        __nChecked = __indexArray.length
        if (hidden.indexOf(__lastCheckedIndex) >= 0)
            __lastCheckedIndex = -1
    }

    function isVersionAtLeast(currentVersion, minimumVersion) {
        const current = String(currentVersion ? currentVersion : "0.0.0").replace(/[^0-9.]/g, "").split(".")
        const minimum = String(minimumVersion ? minimumVersion : "0.0.0").split(".")
        for (let i = 0; i < Math.max(current.length, minimum.length); ++i) {
            const a = i < current.length && current[i] !== "" ? Number(current[i]) : 0
            const b = i < minimum.length && minimum[i] !== "" ? Number(minimum[i]) : 0
            const left = isNaN(a) ? 0 : a
            const right = isNaN(b) ? 0 : b
            if (left > right)
                return true
            if (left < right)
                return false
        }
        return true
    }

    // ------------------------------------------------------------------ filters

    function isValidDate(dateStr) {
        const text = String(dateStr)
        if (text.length !== 10)
            return false
        const parts = text.split("-")
        if (parts.length !== 3 || parts.some(part => !/^[0-9]+$/.test(part)))
            return false
        const year = parseInt(parts[0], 10)
        const month = parseInt(parts[1], 10)
        const day = parseInt(parts[2], 10)
        if (month < 1 || month > 12 || day < 1 || day > 31)
            return false
        const leap = (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0
        const lengths = [31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31]
        return day <= lengths[month - 1]
    }

    // Digits only, at most eight, shown as yyyy-mm-dd.
    function formatDateDigits(text) {
        const digits = String(text).replace(/[^0-9]/g, "").substring(0, 8)
        if (digits.length <= 4)
            return digits
        if (digits.length <= 6)
            return digits.substring(0, 4) + "-" + digits.substring(4)
        return digits.substring(0, 4) + "-" + digits.substring(4, 6) + "-" + digits.substring(6)
    }

    // A day field the user edited: the text is formatted and mirrored into its twin;
    // an emptied field or a complete valid day sets the bound.
    function dayEdited(field, twin, isFrom) {
        const formatted = formatDateDigits(field.text)
        if (field.text !== formatted) {
            field.text = formatted
            field.cursorPosition = formatted.length
        }
        twin.text = formatted
        const digits = formatted.replace(/-/g, "")
        if (digits.length === 0 || (digits.length === 8 && isValidDate(formatted))) {
            clearSelection()
            if (isFrom)
                __dateFrom = formatted
            else
                __dateTo = formatted
            filterDebounce.restart()
        }
    }

    function serialChosen(index) {
        clearSelection()
        __snFilter = index <= 0 || index >= __serialEntries.length ? "" : __serialEntries[index]
        filterDebounce.restart()
    }

    function passFilterChosen(index) {
        __screeningPassFilter = index === 0 ? "all" : (index === 1 ? "pass" : "fail")
        applyScreeningPassFilter()
    }

    function resetFilters() {
        clearSelection()
        __snFilter = ""
        __dateFrom = ""
        __dateTo = ""
        __screeningPassFilter = "all"
        syncFilterUI()
    }

    function syncFilterUI() {
        for (const field of [dateFromField, dateFromFieldSm])
            field.text = __dateFrom
        for (const field of [dateToField, dateToFieldSm])
            field.text = __dateTo
        filterDebounce.restart()
    }

    function searchChanged(query) {
        clearSelection()
        filter = query
        filterApplied(query)
        filterDebounce.restart()
    }

    // ------------------------------------------------------------------ lifecycle

    Component.onCompleted: {
        // The main window's section stack, where the page has one.
        try {
            __sectionStack = mainstackLayout
        } catch (error) {
            __sectionStack = null
        }
        __btStatus = MainController.bluetoothStatus
        __holdLoads(() => {
            MainController.getUnitDisplayOptions()
            MainController.getScreeningOptions()
            MainController.getBluetoothStatus()
            syncConnectedDeviceIdentity()
            loadSerialNumbers()
            if (lastHeaderSelected === "Patients")
                __patientsTab = true
            else if (lastHeaderSelected === "Results")
                __patientsTab = false
            loadDatabase()
        })
        Qt.callLater(() => {
            const shown = shownRows.shownIndexOf(root.lastIdSelected)
            if (shown >= 0)
                recordsList.positionViewAtIndex(shown, ListView.Contain)
        })
    }

    Timer {
        id: filterDebounce
        objectName: "filterDebounce"
        interval: 300
        repeat: false
        onTriggered: {
            root.filterRecords()
            root.loadSerialNumbers()
        }
    }

    Connections {
        target: MainController

        function onPatientDatabaseFaultChanged() {
            root.__databaseFault = MainController.patientDatabaseFault()
        }
        // Also during a synchronisation: at the end of its records phase the records are
        // stored, and the rows with their verdicts replace the streamed ones.
        function onDatabaseUpdated() {
            if (root.__anyChecked)
                return
            root.refreshRecordsFromDb()
        }
        function onPatientLogRecordsArrived(records) {
            root.addStreamedRecords(records)
        }
        // A synchronisation that ended, finished or failed: the rows as stored.
        function onDbStatusChanged(status, lastSync) {
            if (status !== ENUMS.SYNCING && !root.__anyChecked)
                root.refreshRecordsFromDb()
        }
        function onBluetoothStatusChanged(status, name, mac, error) {
            const wasConnected = root.__deviceConnected || root.__btStatus === ENUMS.CONNECTED
            root.__btStatus = status
            if (status === ENUMS.CONNECTED) {
                root.__deviceConnected = true
                root.syncConnectedDeviceIdentity()
                if (!wasConnected && !root.__anyChecked)
                    root.loadDatabase()
                return
            }
            root.__deviceConnected = false
            root.__connectedSerialNumber = ""
            // Only a device that went away changes the list; scanning reports do not.
            if (!wasConnected)
                return
            root.__holdLoads(() => {
                root.__patientsTab = false
                root.loadDatabase()
                MainController.getScreeningOptions()
            })
        }
        function onBluetoothStatusRetrieved(status) {
            root.__btStatus = status
            if (status === ENUMS.CONNECTED) {
                root.__deviceConnected = true
                root.syncConnectedDeviceIdentity()
                return
            }
            root.__deviceConnected = false
            const hadSerial = root.__connectedSerialNumber !== ""
            root.__connectedSerialNumber = ""
            if (hadSerial)
                root.__reload()
        }
        function onDeviceShadowUpdated() {
            root.__holdLoads(() => {
                MainController.getBluetoothStatus()
                const changed = root.loadShadowUnits()
                if (changed && root.__screeningEnabled)
                    root.__reload()
                if (root.isBtConnected() && !root.__anyChecked && root.syncConnectedDeviceIdentity()
                        && MainController.databaseStatus !== ENUMS.SYNCING)
                    root.loadDatabase()
            })
        }
        function onGetUnitDisplayConfigurationResults(results) {
            root.__holdLoads(() => {
                let changed = root.__setUnits([results.DiopterPrecision, results.AxisPrecision,
                                               results.CylinderNotation, results.EyeNotation,
                                               results.KeratometryUnit, results.KeratometryIndex,
                                               results.MatchCurrentDevice, results.VaNotation])
                MainController.getBluetoothStatus()
                changed = root.loadShadowUnits() || changed
                if (changed && root.__screeningEnabled)
                    root.__reload()
            })
        }
        function onSetUnitDisplayConfigurationResults() {
            MainController.getUnitDisplayOptions()
        }
        function onGetScreeningConfigurationResults(results) {
            root.__storedScreeningMode = results.SCREENING_MODE === true
            root.__storedScreeningPopUp = results.SCREENING_POP_UP === true
            if (root.__deviceConnected && !root.__screeningVersionValid) {
                root.__screeningShowPopUp = false
                root.__setScreeningMode(false)
                return
            }
            root.__screeningShowPopUp = root.__storedScreeningPopUp
            root.__setScreeningMode(root.__storedScreeningMode)
        }
        function onSetScreeningConfigurationResults() {
            MainController.getScreeningOptions()
        }
        function onDatabaseSaved() {
            root.__exportLoading = false
            root.__askWhereToSave()
        }
        function onExportFailed(fault) {
            root.__exportLoading = false
            // A save that failed does not leave its folder as the one chosen last.
            if (root.__folderBeforeSave !== null)
                ScreenFileUrls.saveFolder = root.__folderBeforeSave
            root.__folderBeforeSave = null
            const cause = VxLanguage.exportFaultText(fault)
            root.__showExportMessage(Message.Type.Error, VxLanguage.translatedText.Messages.ExportCsvFailedMsg
                                     + (cause ? "\n" + cause : ""))
        }
    }

    Connections {
        target: BVScreening

        function onConfigChanged(isShadow) {
            if (isShadow) {
                if (root.__screeningEnabled)
                    root.__reload()
                return
            }
            if (!root.active)
                return
            MainController.updateScreeningCfg(BVScreening.config)
            if (root.__screeningEnabled)
                root.__reload()
        }
        function onConfigChangedShadow() {
            root.__shadowConfigAdopted = true
        }
    }

    Connections {
        target: screeningController

        // A block of verdicts, stored in one step; while they come, what the list shows
        // does not depend on them.
        function onResultsReady(indices, verdicts) {
            if (root.__activeBatch === 0)
                return
            root.__passedCount += root.__myDeviceRecords.setVerdicts(indices, verdicts)
        }
        function onFinished() {
            if (root.__activeBatch === 0)
                return
            root.__activeBatch = 0
            root.__screeningLoading = false
            root.__awaitingBatch = false
            root.__verdictsValid = true
            root.applyScreeningPassFilter()
        }
        function onErrorOccurred(message) {
            console.error("Screening error: " + message)
            if (root.__activeBatch !== 0)
                root.__screeningLoading = false
        }
    }

    // The main window's sections are made once; coming back re-reads the list.
    property var __sectionStack: null

    Connections {
        target: root.__sectionStack
        ignoreUnknownSignals: true

        function onCurrentIndexChanged() {
            root.__holdLoads(() => {
                root.loadDatabase()
                root.loadSerialNumbers()
            })
            recordsList.positionViewAtIndex(recordsList.currentIndex, ListView.Contain)
            root.clearSelection()
        }
    }

    Component.onDestruction: {
        if (__activeBatch !== 0)
            screeningController.cancel()
    }

    header: TopNavBarPatientLog {
        id: topNavBar
        objectName: "topNavBarPatientLog"
        elementsVisible: true
        searchText: root.filter
        dbStatusText: root.statusText
        lastSync: root.lastSync
        language: root.language
        languageOptions: root.languageOptions
        dataUsagePolicy: root.dataUsagePolicy
        diopterPrecision: root.__diopterPrecision
        axisPrecision: root.__axisPrecision
        cylinderNotation: root.__cylinderNotation
        eyeNotation: root.__eyeNotation
        keratometryUnit: root.__keratometryUnit
        keratometryIndex: root.__keratometryIndex
        matchCurrentDevice: root.__matchCurrentDevice
        vaNotation: root.__vaNotation
        deviceModel: 0
        deviceConnected: root.__deviceConnected
        screeningEnabled: root.__screeningEnabled
        screeningInteractionEnabled: root.__deviceConnected ? root.__screeningVersionValid : true

        onSearchRecordsChanged: (query) => root.searchChanged(query)
        onExportCSV: root.exportDatabase()
        onDeleteDB: MainController.dbRestore()
        onLanguageSelectedChanged: (newLanguageID) => root.languageSelectedChanged(newLanguageID)
        onSignOutBtnClicked: root.signOutBtnClicked()
        onDataPolicyChanged: (status) => MainController.setDataUsagePolicy(status)
        onDisplayConfigurationChanged: (diopterPrecision, axisPrecision, cylinderNotation, eyeNotation,
                                        keratometryUnit, keratometryIndex, matchCurrentDevice, vaNotation) => {
            const values = [diopterPrecision, axisPrecision, cylinderNotation, eyeNotation, keratometryUnit,
                            keratometryIndex, matchCurrentDevice, vaNotation]
            root.__holdLoads(() => {
                const changed = root.__setUnits(values)
                if (values.indexOf(-1) >= 0)
                    return
                MainController.setUnitDisplayConfiguration(diopterPrecision, axisPrecision, cylinderNotation,
                                                           eyeNotation, keratometryUnit, keratometryIndex,
                                                           matchCurrentDevice, vaNotation)
                if (changed && root.__screeningEnabled)
                    root.__reload()
            })
        }
        onScreeningConfigurationChanged: (screeningEnabled) => {
            if (root.__deviceConnected) {
                if (!root.__screeningVersionValid) {
                    root.showScreeningVersionBlockedMsg()
                    return
                }
                MainController.updateSettings(SHADOW_KEYS.screening_mode, screeningEnabled)
                root.__setScreeningMode(screeningEnabled)
                return
            }
            MainController.setScreeningConfiguration(screeningEnabled, root.__screeningShowPopUp)
        }
        onScreeningInteractionBlocked: root.showScreeningVersionBlockedMsg()
    }

    background: Rectangle {
        color: Colors.background
    }

    FontMetrics {
        id: captionFont
        font.pixelSize: Sizes.b2FontSize
        font.family: Sizes.fontBold.font.family
    }

    FontMetrics {
        id: cellFont
        font.pixelSize: Qt.platform.os === "android" ? Sizes.b2FontSize : Sizes.b1FontSize
    }

    Item {
        id: contentContainer
        objectName: "contentContainer"
        x: Sizes.lateralPadding / 2
        width: root.width - Sizes.lateralPadding
        // The page's content area, below the toolbar.
        height: parent.height
        focus: true

        // --- filter row ---
        Item {
            id: filterRow
            objectName: "filterRow"
            anchors.top: parent.top
            width: parent.width
            height: root.__isSmall ? 112 : 58

            Row {
                id: wideFilters
                objectName: "wideFilters"
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                spacing: 10
                visible: !root.__isSmall

                FilterColumn {
                    width: 150
                    label: "SN"
                    visible: !root.__patientsTab

                    FilterComboBox {
                        id: snFilterCombo
                        objectName: "snFilterCombo"
                        width: 150
                        entries: root.__serialEntries
                        selectedIndex: root.__serialIndex
                        onChoiceMade: (index) => root.serialChosen(index)
                    }
                }

                FilterColumn {
                    width: 130
                    label: "Result"
                    visible: root.__screeningEnabled

                    FilterComboBox {
                        id: screeningPassCombo
                        objectName: "screeningPassCombo"
                        width: 130
                        entries: ["All", "Pass", "Not Pass"]
                        selectedIndex: root.__passIndex
                        enabled: !root.__busy
                        onChoiceMade: (index) => root.passFilterChosen(index)
                    }
                }

                FilterColumn {
                    width: 120
                    label: "From"

                    DateFilterField {
                        id: dateFromField
                        objectName: "dateFromField"
                        width: 120
                        invalid: text.length === 10 && !root.isValidDate(text)
                        onEdited: root.dayEdited(dateFromField, dateFromFieldSm, true)
                    }
                }

                FilterColumn {
                    width: 120
                    label: "To"

                    DateFilterField {
                        id: dateToField
                        objectName: "dateToField"
                        width: 120
                        invalid: text.length === 10 && !root.isValidDate(text)
                        onEdited: root.dayEdited(dateToField, dateToFieldSm, false)
                    }
                }

                FilterColumn {
                    width: 24
                    visible: root.__filterActive

                    FilterResetButton {
                        id: resetBtn
                        objectName: "resetBtn"
                        onTapped: root.resetFilters()
                    }
                }
            }

            Column {
                id: smallFilters
                objectName: "smallFilters"
                anchors.bottom: parent.bottom
                width: parent.width
                spacing: 8
                visible: root.__isSmall

                readonly property int half: Math.floor((width - 10) / 2)
                readonly property int dayWidth: root.__filterActive ? Math.floor((width - 2 * 10 - 24) / 2) : half

                Row {
                    spacing: 10
                    visible: !root.__patientsTab || root.__screeningEnabled

                    FilterColumn {
                        width: root.__screeningEnabled ? smallFilters.half : smallFilters.width
                        label: "SN"
                        visible: !root.__patientsTab

                        FilterComboBox {
                            id: snFilterComboSm
                            objectName: "snFilterComboSm"
                            width: parent.width
                            entries: root.__serialEntries
                            selectedIndex: root.__serialIndex
                            onChoiceMade: (index) => root.serialChosen(index)
                        }
                    }

                    FilterColumn {
                        width: smallFilters.half
                        label: "Result"
                        visible: root.__screeningEnabled

                        FilterComboBox {
                            id: screeningPassComboSm
                            objectName: "screeningPassComboSm"
                            width: parent.width
                            entries: ["All", "Pass", "Not Pass"]
                            selectedIndex: root.__passIndex
                            enabled: !root.__busy
                            onChoiceMade: (index) => root.passFilterChosen(index)
                        }
                    }
                }

                Row {
                    spacing: 10

                    FilterColumn {
                        width: smallFilters.dayWidth
                        label: "From"

                        DateFilterField {
                            id: dateFromFieldSm
                            objectName: "dateFromFieldSm"
                            width: parent.width
                            invalid: text.length === 10 && !root.isValidDate(text)
                            onEdited: root.dayEdited(dateFromFieldSm, dateFromField, true)
                        }
                    }

                    FilterColumn {
                        width: smallFilters.dayWidth
                        label: "To"

                        DateFilterField {
                            id: dateToFieldSm
                            objectName: "dateToFieldSm"
                            width: parent.width
                            invalid: text.length === 10 && !root.isValidDate(text)
                            onEdited: root.dayEdited(dateToFieldSm, dateToField, false)
                        }
                    }

                    FilterColumn {
                        width: 24
                        visible: root.__filterActive

                        FilterResetButton {
                            id: resetBtnSm
                            objectName: "resetBtnSm"
                            onTapped: root.resetFilters()
                        }
                    }
                }
            }
        }

        // --- why the patient database cannot be used, above whatever is listed ---
        Item {
            id: databaseFaultBanner
            objectName: "databaseFaultBanner"
            anchors.top: filterRow.bottom
            width: parent.width
            visible: !root.__databaseWritable
            height: visible ? databaseFaultMessage.implicitHeight + 16 : 0

            Text {
                id: databaseFaultMessage
                objectName: "databaseFaultMessage"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                text: root.__databaseWritable ? "" : VxLanguage.storageFaultText(root.__databaseFault, false)
                wrapMode: Text.WordWrap
                color: Colors.darkGray
                font.pixelSize: Sizes.b1FontSize
                horizontalAlignment: Text.AlignHCenter
            }
        }

        // --- tabs and the delete and export buttons ---
        Item {
            id: tabHeaderContainer
            objectName: "tabHeaderContainer"
            anchors.top: databaseFaultBanner.bottom
            width: parent.width
            height: 40

            Item {
                id: tabsContainer
                anchors.left: parent.left
                anchors.right: exportBtn.left
                anchors.rightMargin: 20
                height: parent.height

                RecordsHeader {
                    id: patientsHeader
                    objectName: "patientsHeader"
                    anchors.left: parent.left
                    text: VxLanguage.translatedText.PatientLog.Patients
                    active: root.__patientsTab
                    enabled: true
                    onClicked: root.switchTab(true)
                }

                RecordsHeader {
                    id: allRecordsHeader
                    objectName: "allRecordsHeader"
                    anchors.left: patientsHeader.right
                    text: VxLanguage.translatedText.PatientLog.Results
                    active: !root.__patientsTab
                    enabled: true
                    onClicked: root.switchTab(false)
                }
            }

            RecordsActionButton {
                id: deleteBtn
                objectName: "deleteBtn"
                anchors.right: parent.right
                anchors.verticalCenter: tabsContainer.verticalCenter
                visible: root.__databaseWritable
                kind: "Delete"
                live: root.__anyChecked
                iconHeight: root.__iconHeight
                onClicked: root.__deleteOrExportClicked(0)
            }

            RecordsActionButton {
                id: exportBtn
                objectName: "exportBtn"
                anchors.right: deleteBtn.left
                anchors.rightMargin: 0.4 * root.__iconHeight
                anchors.verticalCenter: tabsContainer.verticalCenter
                kind: "Export"
                live: root.__anyChecked
                iconHeight: root.__iconHeight
                onClicked: root.__deleteOrExportClicked(1)
            }
        }

        // --- column headers and the check-all box ---
        Row {
            id: columnHeaderContainer
            objectName: "columnHeaderContainer"
            anchors.top: tabHeaderContainer.bottom
            width: parent.width
            height: 50

            ColumnHeader {
                objectName: "serialNumberHeader"
                width: visible ? root.__columnWidths.serialNumberCell || 0 : 0
                visible: !root.__patientsTab && !root.__screeningEnabled
                componentText: VxLanguage.translatedText.PatientLog.SerialNo
                isButton: false
            }

            ColumnHeader {
                id: patientHeader
                objectName: "patientHeader"
                width: root.__columnWidths[root.__patientsTab ? "studyIdCell" : "patientIdCell"] || 0
                componentText: root.__patientsTab ? VxLanguage.translatedText.PatientLog.Patient
                                                  : VxLanguage.translatedText.PatientLog.DeviceID
                isButton: root.__patientsTab && root.__databaseWritable
                onAddPatientBtnClicked: root.__addPatientAndOpen()
            }

            ColumnHeader {
                objectName: "screeningHeader"
                width: visible ? root.__columnWidths.screeningCell || 0 : 0
                visible: root.__screeningEnabled
                componentText: VxLanguage.translatedText.Screening.Screening
                isButton: false
            }

            ColumnHeader {
                objectName: "thirdHeader"
                width: root.__columnWidths[root.__patientsTab ? "patientNameCell" : "dateCell"] || 0
                componentText: root.__patientsTab ? VxLanguage.translatedText.PatientLog.Name
                                                  : VxLanguage.translatedText.PatientLog.Date
                isButton: false
            }

            ColumnHeader {
                objectName: "fourthHeader"
                width: root.__columnWidths[root.__patientsTab ? "dateCell" : "resultStudyIdCell"] || 0
                componentText: root.__patientsTab ? VxLanguage.translatedText.PatientLog.Date
                                                  : VxLanguage.translatedText.PatientLog.Patient
                isButton: false
            }

            Item {
                id: checkAllContainer
                objectName: "checkAllContainer"
                width: root.__iconHeight
                height: 50

                Rectangle {
                    id: checkAllBtn
                    objectName: "checkAllBtn"

                    property bool checked: false

                    anchors.centerIn: parent
                    width: root.__checkHeight
                    height: root.__checkHeight
                    visible: root.__anyChecked
                    color: checked ? Colors.vxOrange : Colors.vxWhite
                    border.width: 1
                    border.color: checked ? "transparent" : (checkAllArea.pressed ? Colors.vxOrange : Colors.slateGray)

                    Image {
                        anchors.centerIn: parent
                        width: root.__checkHeight
                        height: root.__checkHeight
                        fillMode: Image.PreserveAspectFit
                        sourceSize.width: root.__checkHeight
                        sourceSize.height: root.__checkHeight
                        source: "qrc:/assets/images/TickWhite.svg"
                        visible: checkAllBtn.checked
                    }
                }

                MouseArea {
                    id: checkAllArea
                    objectName: "checkAllArea"
                    anchors.fill: parent
                    cursorShape: checkAllBtn.visible ? Qt.PointingHandCursor : Qt.ArrowCursor
                    onClicked: {
                        if (!checkAllBtn.visible)
                            return
                        checkAllBtn.checked = !checkAllBtn.checked
                        if (checkAllBtn.checked)
                            root.selectAllItems()
                        else
                            root.deselectAllItems()
                    }
                }
            }
        }

        // --- the list ---
        Item {
            id: noRecordsMessageContainer
            objectName: "noRecordsMessageContainer"
            anchors.top: columnHeaderContainer.bottom
            anchors.topMargin: 5
            anchors.horizontalCenter: parent.horizontalCenter
            width: parent.width
            height: 50
            // A database that cannot be used is not an empty one: the banner says why.
            visible: root.__myDeviceRecords.count === 0 && root.__databaseWritable

            Text {
                id: noRecordsMessage
                objectName: "noRecordsMessage"
                anchors.fill: parent
                text: VxLanguage.translatedText.PatientLog.NoRecords
                wrapMode: Text.WordWrap
                color: Colors.darkGray
                font.pixelSize: Sizes.b1FontSize
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                clip: true
            }
        }

        Item {
            id: listViewContainer
            objectName: "listViewContainer"
            anchors.top: columnHeaderContainer.bottom
            anchors.topMargin: 5
            anchors.bottom: parent.bottom
            anchors.bottomMargin: root.__isLarge ? 0 : Sizes.itemNavBarHeight
            width: parent.width

            ListView {
                id: recordsList
                objectName: "recordsList"
                anchors.fill: parent
                spacing: 0
                clip: true
                model: shownRows
                delegate: Item {
                    id: rowItem

                    required property var model
                    required property int index

                    width: ListView.view ? ListView.view.width : 0
                    height: root.__itemHeight
                    clip: true

                    TestRecord {
                        objectName: "testRecord"
                        width: parent.width
                        height: root.__iconHeight
                        patientId: rowItem.model.patientId
                        studyID: rowItem.model.studyID
                        patientName: rowItem.model.patientName
                        date: rowItem.model.date
                        serialNumber: rowItem.model.serialNumber
                        textColor: rowItem.model.textColor
                        checked: rowItem.model.checked
                        anyChecked: root.__anyChecked
                        patientsRecordsActive: root.__patientsTab
                        popUp: false
                        columnWidths: root.__columnWidths
                        screeningEnabled: root.__screeningEnabled
                        screeningPassed: rowItem.model.screeningPassed

                        // The row's place among all the rows, at the moment of use.
                        onClicked: root.openRecord(shownRows.sourceRow(rowItem.index))
                        onCheckClicked: (modifiers) => root.checkAction(shownRows.sourceRow(rowItem.index), modifiers)
                        onLongPressed: root.checkAction(shownRows.sourceRow(rowItem.index), Qt.NoModifier)
                    }
                }
                cacheBuffer: Math.max(0, listViewContainer.height)
                interactive: contentHeight > height
                boundsBehavior: Flickable.StopAtBounds
                enabled: !root.__busy
                opacity: root.__busy ? 0.4 : 1

                ScrollBar.vertical: ScrollBarDefault {
                    anchors.right: parent.right
                    visible: recordsList.contentHeight > recordsList.height
                }

                add: Transition {
                    NumberAnimation {
                        property: "opacity"
                        from: 0
                        to: 1
                        duration: 250
                    }
                }
                remove: Transition {
                    NumberAnimation {
                        property: "opacity"
                        to: 0
                        duration: 250
                    }
                }
                removeDisplaced: Transition {
                    NumberAnimation {
                        properties: "x,y"
                        duration: 250
                    }
                }
            }

            AnimatedImage {
                id: animatedImg
                objectName: "animatedImg"
                anchors.centerIn: parent
                width: 2 * root.__iconHeight
                height: width
                source: "qrc:/assets/images/FadingLinesSpinnerAnimation.gif"
                visible: root.__busy
                playing: root.__busy
            }
        }

        // The rows that the outcome filter lets through: all of them, or while rows wait
        // for their batch the streamed ones only, or after it those that passed or did
        // not (streamed rows with either). A change of the filter picks another of
        // these and touches no row.
        ShownRecordsModel {
            id: shownRows
            rows: root.__myDeviceRecords
            shown: root.__shown
        }
    }

    // A tap anywhere on the page takes the focus from the fields; the tap itself
    // goes on to what lies under it.
    MouseArea {
        anchors.fill: parent
        z: 100
        onPressed: (mouse) => {
            contentContainer.forceActiveFocus()
            mouse.accepted = false
        }
    }

    Message {
        id: msg
        objectName: "msg"

        property int type: 0

        standardButtons: Message.Buttons.Ok | Message.Buttons.Cancel
        onOkButtonClicked: root.confirmSelection()
        onCancelButtonClicked: msg.close()
    }

    Message {
        id: warningExportingCsvMsg
        objectName: "warningExportingCsvMsg"
        primaryInfo: ""
        standardButtons: Message.Buttons.Ok
        onOkButtonClicked: root.__closeExportMessage(true)
        onCancelButtonClicked: root.__closeExportMessage(false)
    }

    Message {
        id: screeningVersionBlockedMsg
        objectName: "screeningVersionBlockedMsg"
        msgType: Message.Type.Warning
        primaryInfo: VxLanguage.translatedText.Messages.InvalidSoftwareVersion
        secondaryInfo: VxLanguage.translatedText.Messages.UpdateYourDevice
        standardButtons: Message.Buttons.Ok
        onOkButtonClicked: screeningVersionBlockedMsg.close()
        onCancelButtonClicked: screeningVersionBlockedMsg.close()
    }

    SaveFileDialog {
        id: exportCSVFileDialog
        objectName: "exportCSVFileDialog"
        title: VxLanguage.translatedText.PatientLog.CSVFileTitle
        nameFilters: ["CSV files (*.csv)"]
        onAccepted: root.saveExportTo(selectedFile)
    }

    ReplaceFileQuestion {
        id: replaceCsvQuestion
        objectName: "replaceCsvQuestion"
    }
}
