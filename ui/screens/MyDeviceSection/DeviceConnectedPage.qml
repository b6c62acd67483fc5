import QtQuick
import QtQuick.Controls
import BrenvikSolo.Cpp.Extensions 1.0
import "../../global/."
import "../../store/."
import "../../components/UI/."
import "../../components/Messages/."
import "../../components/MyDeviceSection/DeviceConnected/."
import "../../global/ResultLists.js" as ResultLists
import "../."

// The My Device tab while a device is connected: the device's name, serial number and
// battery in the header, the patient linked to the device's current result set on its
// card, and that set's results on the timeline. Everything about the device comes
// from its shadow; the patient comes from the patient database.
PatientRecordPage {
    id: root
    objectName: "deviceConnectedPage"

    required studyID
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
    property int __batteryLevel: 0
    property bool __batteryIsCharging: false
    property real __availableMemory: 0
    property bool __anyResults: false
    property bool __newPatient: true

    // --- screening ---
    property bool __pendingScreeningCheck: false
    // The options last stored, so that an unchanged shadow stores nothing.
    property var __storedScreeningOptions: null
    property bool __readingStoredScreeningOptions: false

    __openSet: ({ patientId: __patientId, serialNumber: __connectedDeviceSerialNumber, resetIndex: __resetIndex })

    // --- device shadow ---

    function loadShadowUnits() {
        __applyDeviceUnits(__shadow().settings)
    }

    function __fillEye(list, elements, serialNumber) {
        list.clear()
        for (const element of elements || [])
            list.append(ResultLists.resultEntryFromShadow(element, serialNumber, __patientId, __resetIndex))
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
        __prepareEyeLists()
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
        __adoptScreeningConfig(shadow.screening_cfg)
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

    function __unlinkDate(date) {
        return ResultLists.convertToDisplay(date.substring(0, date.length - 3))
    }

    function __showDetailedResult(group, eye, test, date) {
        const right = eye === "OD"
        const nTests = right ? group.nRightTests : group.nLeftTests
        detailedResultBtnPressed(__studyID, right ? group.rawRightResults : group.rawLeftResults, eye, nTests - test + 1,
                                 date, nTests, __patientId, __deviceModel, __currentGlasses, __subjectiveRefraction)
    }

    function __showScreeningResult(group, eye, test, date, serialNumber) {
        const nTests = eye === "OD" ? group.nRightTests : group.nLeftTests
        screeningResultBtnPressed(__studyID, eye, nTests - test + 1, date, nTests, __patientId, __deviceModel,
                                  serialNumber, true)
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

    header: TopNavBarConnected {
        id: topNavBar
        objectName: "topNavBar"
        deviceName: root.__alias
        serialNumber: root.__connectedDeviceSerialNumber
        batteryLevelPercentage: root.__batteryLevel
        chargingState: root.__batteryIsCharging
        patientId: root.__patientId
        studyId: root.__studyID
        headerSelected: root.headerSelected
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
        onExportedToTextFile: (fileName, content) => root.exportTextFile(fileName, content)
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
}
