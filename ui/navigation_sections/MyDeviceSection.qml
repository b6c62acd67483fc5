import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import BrenvikSolo.Cpp.Extensions 1.0
import "../global/."
import "../screens/MyDeviceSection/."
import "../components/Screening/."
import "../components/Messages/."

// The My Device tab: the discovery page or the connected page by Bluetooth
// status, the settings pages above the connected page and the results pages of
// one result in its place. It also runs the device's firmware-update prompts.
StackView {
    id: root

    required property bool backPressed
    required property bool refresh
    required property string language
    required property ListModel languageOptions
    required property bool active
    required property int dataUsagePolicy

    signal deviceStackRoot(bool state)
    signal languageSelectedChanged(string newLanguageID)
    signal signOutBtnClicked()

    property int __btStatus: ENUMS.BTOFF
    property ListModel __result: ListModel {}
    property ListModel __currentGlasses: ListModel {}
    property ListModel __subjectiveRefracion: ListModel {}
    property string __eye: ""
    property string __date: ""
    property int __test: -1
    property int __nTest: -1
    property int __patientId: 0
    property int __deviceModel: -1
    property string __studyId: ""
    property string __serialNumber: ""
    property bool __deviceConnected: false
    property bool showUpToDateMsg: false
    property bool showErrorMsg: false
    property bool __forceFirmwareUpdate: false
    property bool __mandatoryFirmwarePromptShown: false
    property int __batteryLevel: 0
    property bool __batteryIsCharging: false
    property real __availableMemory: 0.0
    property bool __isDownloading: false
    property string __lastScreeningPopUpSN: ""
    // The facade reports failures of the result upload and of support tickets
    // with the same signals as firmware failures: an error is shown only while a
    // firmware check or download that this section asked for awaits its answer.
    property bool __firmwareCheckPending: false
    property bool __firmwareDownloadPending: false

    readonly property string __modernFirmware: "8.1.0"

    initialItem: devNotConnectedPage

    onDepthChanged: deviceStackRoot(depth === 1)

    function __currentTitle() {
        return currentItem && currentItem.__title !== undefined ? currentItem.__title : ""
    }

    function updateBluetoothStatus(status, name, mac, error) {
        const title = __currentTitle()
        if (status === __btStatus) {
            const disconnected = status === ENUMS.BTON || status === ENUMS.BTOFF || status === ENUMS.SCANNING
            if (disconnected && title === "DeviceConnectedPage")
                replace(devNotConnectedPage)
            else if (status === ENUMS.CONNECTED && title !== "DeviceConnectedPage")
                replace(devConnectedPage)
            return
        }
        if (!(__forceFirmwareUpdate && status === ENUMS.CONNECTED))
            updateMsg.close()
        __btStatus = status
        __isDownloading = false
        __firmwareDownloadPending = false
        switch (status) {
        case ENUMS.BTOFF:
        case ENUMS.BTON:
            __forceFirmwareUpdate = false
            __mandatoryFirmwarePromptShown = false
            __lastScreeningPopUpSN = ""
            if (title !== "DeviceNotConnectedPage")
                replace(devNotConnectedPage)
            break
        case ENUMS.SCANNING:
            __forceFirmwareUpdate = false
            __mandatoryFirmwarePromptShown = false
            if (currentItem && title !== "DeviceNotConnectedPage")
                replace(devNotConnectedPage)
            break
        case ENUMS.CONNECTED:
            __mandatoryFirmwarePromptShown = false
            if (title !== "DeviceConnectedPage")
                replace(devConnectedPage)
            break
        }
    }

    // Versions compare by their first three numeric parts; anything but digits
    // and dots is dropped first, and a missing part counts as 0.
    function isVersionLowerThan(version, minimum) {
        const parts = (v) => {
            const pieces = String(v ? v : "0.0.0").replace(/[^0-9.]/g, "").split(".")
            return [0, 1, 2].map(i => (pieces[i] === undefined || pieces[i] === "") ? 0 : parseInt(pieces[i], 10))
        }
        const a = parts(version)
        const b = parts(minimum)
        for (let i = 0; i < 3; ++i) {
            if (a[i] !== b[i])
                return a[i] < b[i]
        }
        return false
    }

    function tryForceFirmwareUpdate() {
        if (__btStatus !== ENUMS.CONNECTED || __mandatoryFirmwarePromptShown)
            return
        let version = ""
        try {
            version = JSON.parse(MainController.getDeviceShadow()).softwareVersion
        } catch (e) {
            version = ""
        }
        if (!version)
            version = "0.0.0"
        if (!isVersionLowerThan(version, __modernFirmware)) {
            __forceFirmwareUpdate = false
            return
        }
        __forceFirmwareUpdate = true
        __mandatoryFirmwarePromptShown = true
        showErrorMsg = true
        __firmwareCheckPending = true
        MainController.updateFirmware()
    }

    // Shows the update message with the texts and buttons of `type`, reopening it
    // when it is open so that it works them out again.
    function showMsg(type) {
        updateMsg.msgType = type
        if (updateMsg.visible)
            updateMsg.close()
        updateMsg.open()
    }

    function showOfflineUpdateMessage() {
        offlineUpdateMsg.msgType = Message.Type.Warning
        offlineUpdateMsg.primaryInfo = VxLanguage.translatedText.Messages.OfflineMsg1
        offlineUpdateMsg.secondaryInfo = VxLanguage.translatedText.Messages.OfflineMsg1_2
        offlineUpdateMsg.standardButtons = Message.Buttons.Ok
        offlineUpdateMsg.open()
    }

    function __showFirmwareError(type) {
        const downloadFailed = __firmwareDownloadPending
        const checkFailed = __firmwareCheckPending && showErrorMsg
        __firmwareCheckPending = false
        __firmwareDownloadPending = false
        if (!downloadFailed && !checkFailed)
            return
        // A failed download always ends with a message the user can close, also
        // when the installing message has no button.
        __isDownloading = false
        checkMsg.close()
        showMsg(type)
        MainController.updateSettings("updateFirmware", false)
        showErrorMsg = false
    }

    function __showNewConnectedPage() {
        if (depth > 1)
            pop()
        replace(devConnectedPage)
    }

    Connections {
        target: MainController

        function onBluetoothStatusChanged(status, name, mac, error) {
            root.updateBluetoothStatus(status, name, mac, error)
        }
        function onDeviceShadowUpdated() {
            root.tryForceFirmwareUpdate()
            // Shadow traffic shows the control connection is alive.
            if (root.__btStatus !== ENUMS.CONNECTED && MainController.bluetoothStatus === ENUMS.CONNECTED)
                root.updateBluetoothStatus(ENUMS.CONNECTED, "", "", "")
        }
        function onFirmwareAvailable(version, newFeatures) {
            root.__firmwareCheckPending = false
            checkMsg.close()
            if (version === "upToDate") {
                if (root.showUpToDateMsg) {
                    root.showMsg(UpdateMessage.Type.UpToDate)
                    root.showUpToDateMsg = false
                }
                return
            }
            updateMsg.version = version
            updateMsg.newFeatures = newFeatures
            updateMsg.forceUpdateMandatory = root.__forceFirmwareUpdate
            root.showMsg(UpdateMessage.Type.Update)
        }
        function onFirmwareNetworkError() {
            root.__showFirmwareError(UpdateMessage.Type.NetworkError)
        }
        function onFirmwareServerError() {
            root.__showFirmwareError(UpdateMessage.Type.ServerError)
        }
        function onFirmwareOfflineAvailable() {
            root.showOfflineUpdateMessage()
        }
        function onFirmwareUpdateCancel() {
            root.__firmwareDownloadPending = false
            updateMsg.close()
        }
    }

    Component {
        id: devNotConnectedPage

        DeviceNotConnectedPage {
            language: root.language
            languageOptions: root.languageOptions
            dataUsagePolicy: root.dataUsagePolicy

            onLanguageSelectedChanged: (newLanguageID) => root.languageSelectedChanged(newLanguageID)
            onSignOutBtnClicked: root.signOutBtnClicked()
        }
    }

    Component {
        id: devConnectedPage

        DeviceConnectedPage {
            studyID: root.__studyId
            prevPatientID: root.__patientId
            language: root.language
            languageOptions: root.languageOptions
            refresh: root.refresh
            active: root.active
            lastScreeningPopUpSN: root.__lastScreeningPopUpSN

            onShowSettingsScreen: root.push(devSettingsPage)
            onDetailedResultBtnPressed: (studyID, results, eye, test, date, nTest, patientId, deviceModel,
                                         currentGlasses, subjectiveRefraction) => {
                root.__studyId = studyID
                const displayed = []
                for (let i = 0; i < results.count; ++i) {
                    if (results.get(i).display === true)
                        displayed.push(results.get(i))
                }
                let row = displayed[displayed.length - test]
                if (row === undefined)
                    row = results.get(results.count - test)
                // The row replaces the previous result whole: no role of it stays behind.
                if (row) {
                    root.__result.clear()
                    root.__result.append(row)
                }
                root.__eye = eye
                root.__test = test
                root.__date = date
                root.__nTest = nTest
                root.__patientId = patientId
                root.__deviceModel = deviceModel
                root.__currentGlasses = currentGlasses
                root.__subjectiveRefracion = subjectiveRefraction
                root.replace(detailedResultsPage)
            }
            onScreeningResultBtnPressed: (studyID, eye, test, date, nTest, patientId, deviceModel, serialNumber,
                                          deviceConnected) => {
                root.__studyId = studyID
                root.__eye = eye
                root.__test = test
                root.__date = date
                root.__nTest = nTest
                root.__patientId = patientId
                root.__deviceModel = deviceModel
                root.__serialNumber = serialNumber
                root.__deviceConnected = deviceConnected
                root.replace(screeningResultsPage)
            }
            onRefreshPage: root.__showNewConnectedPage()
            onScreeningConfigMsgShown: (sn) => root.__lastScreeningPopUpSN = sn
            onBatteryLevelChanged: (batteryLevel) => root.__batteryLevel = batteryLevel
            onBatteryIsChargingChanged: (batteryIsCharging) => root.__batteryIsCharging = batteryIsCharging
            onAvailableMemoryChanged: (availableMemory) => root.__availableMemory = availableMemory
            onLanguageSelectedChanged: (newLanguageID) => root.languageSelectedChanged(newLanguageID)
            onSignOutBtnClicked: root.signOutBtnClicked()
        }
    }

    Component {
        id: devSettingsPage

        DeviceSettingsPage {
            onCloseSettingsScreen: root.pop()
            onOpenDeveloperSettings: root.push(develSettingsPage)
            onShowMsgs: {
                root.showUpToDateMsg = true
                root.showErrorMsg = true
                checkMsg.open()
                root.__firmwareCheckPending = true
                MainController.updateFirmware()
            }

            Connections {
                target: root
                function onBackPressedChanged() {
                    root.pop()
                }
            }
        }
    }

    Component {
        id: develSettingsPage

        DevelSettingsPage {
            onCloseDevelSettingsScreen: root.pop()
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
            studyId: root.__studyId
            deviceModel: root.__deviceModel === ENUMS.BVSOLO_MAX_KERATOMETRY
            currentGlasses: root.__currentGlasses
            subjectiveRefraction: root.__subjectiveRefracion
            zernikesFromShadow: true
            language: root.language
            languageOptions: root.languageOptions
            isDevicePage: true

            onReturnBtnClicked: root.__showNewConnectedPage()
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
            studyId: root.__studyId
            deviceModel: root.__deviceModel === ENUMS.BVSOLO_MAX_KERATOMETRY
            serialNumber: root.__serialNumber
            deviceConnected: root.__deviceConnected
            language: root.language
            languageOptions: root.languageOptions
            isDevicePage: true

            onReturnBtnClicked: root.__showNewConnectedPage()
            onLanguageSelectedChanged: (newLanguageID) => root.languageSelectedChanged(newLanguageID)
            onSignOutBtnClicked: root.signOutBtnClicked()
        }
    }

    UpdateMessage {
        id: checkMsg
        objectName: "checkMsg"
        msgType: UpdateMessage.Type.Check
        msgTarget: UpdateMessage.Target.Firmware

        onCancelButtonClicked: {
            close()
            root.__firmwareCheckPending = false
            MainController.cancelFirmwareUpdate()
        }
    }

    UpdateMessage {
        id: updateMsg
        objectName: "updateMsg"
        msgTarget: UpdateMessage.Target.Firmware
        isDownloading: root.__isDownloading

        onOkButtonClicked: {
            if (msgType !== UpdateMessage.Type.Update) {
                close()
                return
            }
            const conditionsMet = root.__batteryLevel >= 40 && root.__batteryIsCharging
                                  && root.__availableMemory >= 1.0
            if (!conditionsMet) {
                batteryMsg.open()
                return
            }
            root.__isDownloading = true
            forceUpdateMandatory = root.__forceFirmwareUpdate
            root.showMsg(UpdateMessage.Type.Installing)
            root.__firmwareDownloadPending = true
            MainController.updateSettings("updateFirmware", true)
            MainController.downloadFirmware()
        }
        onCancelButtonClicked: {
            if (root.__forceFirmwareUpdate)
                return
            close()
            root.__firmwareCheckPending = false
            root.__firmwareDownloadPending = false
            MainController.cancelFirmwareUpdate()
        }
    }

    Message {
        id: batteryMsg
        objectName: "batteryMsg"
        z: 1
        msgType: Message.Type.Warning
        primaryInfo: ""
        secondaryInfo: VxLanguage.translatedText.Messages.CannotUpdate2
        standardButtons: Message.Buttons.Ok
        onOkButtonClicked: close()
    }

    Message {
        id: offlineUpdateMsg
        objectName: "offlineUpdateMsg"
        z: 1
        onOkButtonClicked: close()
    }
}
