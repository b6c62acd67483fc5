import QtQuick
import QtQuick.Controls
import BrenvikSolo.Cpp.Extensions 1.0
import "../../global/."
import "../../store/."
import "../../components/UI/."
import "../../components/Messages/."
import "../../components/Screening/."
import "../../components/MyDeviceSection/DeviceSettings/."

// The connected device's settings, as its shadow holds them. Every change goes to
// the device as a request; a shown value changes only when the device reports it
// in its next shadow. Erasing and the factory reset wait until every result of the
// device is stored (the facade refuses them before); a request that could not go out
// is put back (switches) or reported (erase, factory reset).
Page {
    id: root
    objectName: "deviceSettingsPage"

    signal closeSettingsScreen()
    signal openDeveloperSettings()
    signal showMsgs()

    property string __title: "DeviceSettingsPage"

    property string __alias: ""
    property string __deviceSerialNumber: ""
    property int __deviceModel: ENUMS.BVSOLO
    property int __batteryLevel: 0
    property string __softwareVersion: "0.0.0"
    property real __availableMemory: 0
    property int __screenTimeout: 0
    property int __shutdownTime: 0
    property string __language: ""
    property bool __usageReminder: false
    property bool __measurementTips: false
    property bool __foggingLensSuggestions: false
    property bool __detailedResults: false
    property int __cylNotation: 0
    property int __diopterPrecision: 0
    property int __axisPrecision: 0
    property int __eyeNotation: 0
    property int __keratometryUnit: 0
    property int __keratometricIdx: 0
    property int __vaNotation: 0
    property bool __screeningEnabled: false
    property bool __screeningShowPopUp: false

    property bool __screeningVersionValid: false
    property bool __foggingSuggestionsVersionValid: false
    readonly property bool __dbIsSynced: MainController.isDbSynced
    property int __nColumns: 1

    readonly property var __languageCodes: ["EN", "ES", "NL", "FR", "DE", "IT", "NO", "PT", "SV", "ZH", "ZHT", "JA",
                                             "AR", "PL", "EL", "TR", "DK"]

    // The first run of digits and dots ("v8.1.0-beta" gives "8.1.0"); empty when none.
    function softwareVersionOf(text) {
        const found = String(text ?? "").match(/[0-9.]+/)
        return found ? found[0] : ""
    }

    function isVersionAtLeast(current, minimum) {
        const parts = version => String(version === "" ? "0.0.0" : version).replace(/[^0-9.]/g, "").split(".")
                                                                            .map(part => Number(part) || 0)
        const a = parts(current)
        const b = parts(minimum)
        for (let i = 0; i < Math.max(a.length, b.length); ++i) {
            const x = a[i] ?? 0
            const y = b[i] ?? 0
            if (x !== y)
                return x > y
        }
        return true
    }

    // ASCII digits whatever the locale: the device reads this text.
    function localTimeText(date) {
        const two = n => String(n).padStart(2, "0")
        return String(date.getFullYear()).padStart(4, "0") + "-" + two(date.getMonth() + 1) + "-"
                + two(date.getDate()) + " " + two(date.getHours()) + ":" + two(date.getMinutes())
    }

    function loadShadow() {
        let shadow = {}
        try {
            shadow = JSON.parse(MainController.getDeviceShadow()) ?? {}
        } catch (error) {
            shadow = {}
        }
        const settings = shadow.settings ?? {}
        const battery = shadow.battery ?? {}
        __deviceSerialNumber = shadow.serialNumber ?? ""
        __deviceModel = shadow.deviceModel ?? ENUMS.BVSOLO
        __batteryLevel = typeof battery === "object" ? (battery.batteryLevel ?? 0) : (shadow.batteryLevel ?? 0)
        __softwareVersion = softwareVersionOf(shadow.softwareVersion)
        __screeningVersionValid = isVersionAtLeast(__softwareVersion, "8.0.0")
        __foggingSuggestionsVersionValid = isVersionAtLeast(__softwareVersion, "8.1.0")
        __availableMemory = shadow.availableMemory ?? 0
        __screenTimeout = settings[SHADOW_KEYS.screen_timeout] ?? 0
        __shutdownTime = settings[SHADOW_KEYS.shutdown_time] ?? 0
        __language = settings[SHADOW_KEYS.language] ?? ""
        __usageReminder = settings[SHADOW_KEYS.usageReminder] ?? false
        __measurementTips = settings[SHADOW_KEYS.measurementTips] ?? false
        __foggingLensSuggestions = settings[SHADOW_KEYS.foggingLensSuggestion] ?? false
        __detailedResults = settings[SHADOW_KEYS.detailedResults] ?? false
        __cylNotation = settings[SHADOW_KEYS.cyl_notation] ?? 0
        __diopterPrecision = settings[SHADOW_KEYS.diopter_precision] ?? 0
        __axisPrecision = settings[SHADOW_KEYS.axis_precision] ?? 0
        __eyeNotation = settings[SHADOW_KEYS.eye_notation] ?? 0
        __keratometryUnit = settings[SHADOW_KEYS.keratometryUnit] ?? 0
        __keratometricIdx = settings[SHADOW_KEYS.keratometricIdx] ?? 0
        __vaNotation = settings[SHADOW_KEYS.va_notation] ?? 0
        __screeningEnabled = settings[SHADOW_KEYS.screening_mode] ?? false
        __screeningShowPopUp = settings[SHADOW_KEYS.screening_pop_up] ?? false
        // Unchanged values raise no change: a switch a click left elsewhere returns too.
        measurementSettings.showInputs()
    }

    function updateNColumns() {
        __nColumns = ViewportStore.screenType === Sizes.ScreenSize.Large ? 3 : 1
    }

    function __sendSwitch(key, state) {
        if (!MainController.updateSettings(key, state))
            measurementSettings.showInputs()
    }

    function __sendScreeningSwitch(key, state) {
        if (!__screeningVersionValid) {
            firmwareWarningMsg.open()
            return
        }
        MainController.updateSettings(key, state)
    }

    function __eraseData() {
        if (!__dbIsSynced) {
            syncWarningMsg.open()
            return
        }
        if (!MainController.updateSettings(SHADOW_KEYS.eraseData, true))
            notSentMsg.open()
    }

    function __restoreSettings() {
        if (!__dbIsSynced) {
            syncWarningMsg.open()
            return
        }
        if (!MainController.restoreSettings())
            notSentMsg.open()
    }

    // Scrolls when exactly one section has a label starting with the query.
    function searchSettings(query) {
        const lowered = String(query).toLowerCase()
        const sections = [basicSettings, measurementSettings, prescriptionSettings, advancedSettings,
                          firmwareManagement]
        const matched = sections.filter(section => section.words.some(word => word.startsWith(lowered)))
        if (matched.length === 1)
            scrollToSection(matched[0])
    }

    function scrollToSection(section) {
        const top = section.mapToItem(settingsView.contentItem, 0, 0).y
        settingsView.contentY = Math.max(0, Math.min(top, settingsView.contentHeight - settingsView.height))
    }

    Component.onCompleted: {
        updateNColumns()
        loadShadow()
        __alias = MainController.getAlias()
    }

    Connections {
        target: MainController
        function onDeviceShadowUpdated() {
            root.loadShadow()
        }
        function onNewAlias(alias) {
            root.__alias = MainController.getAlias()
        }
    }

    Connections {
        target: ViewportStore
        function onScreenTypeChanged() {
            root.updateNColumns()
        }
    }

    background: Rectangle {
        color: Colors.background
    }

    header: TopNavBarSettings {
        id: topNavBar
        objectName: "topNavBarSettings"
        searchBarVisible: root.__nColumns === 1

        onReturnBtnClicked: root.closeSettingsScreen()
        onSearchSettingsChanged: (query) => root.searchSettings(query)
    }

    Flickable {
        id: settingsView
        objectName: "settingsView"
        anchors.fill: parent
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        contentWidth: width
        contentHeight: settingsGrid.height + Sizes.lateralPadding
                       + (root.__nColumns === 1 ? Sizes.itemNavBarHeight + 40 : 0)

        ScrollBar.vertical: ScrollBarDefault {
            objectName: "settingsScrollBar"
            anchors.right: parent.right
            policy: root.__nColumns === 1 ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
        }

        // One column (the right sections under the left ones) or two with a gap; as
        // high as the sections it holds.
        Item {
            id: settingsGrid
            objectName: "settingsGrid"
            readonly property real __gapWidth: Math.max(Sizes.settingsColumnSpacing,
                                                        Math.min(3 * Sizes.settingsColumnSpacing,
                                                                 width - 2 * Sizes.settingsColumnMaximumWidth))
            readonly property real __columnWidth: root.__nColumns === 1 ? width : (width - __gapWidth) / 2
            readonly property real __minimumBlockWidth: Qt.platform.os === "android"
                                                        ? 40 : Sizes.settingsColumnMinimumWidth
            readonly property real __blockWidth: Math.max(__minimumBlockWidth,
                                                          Math.min(Sizes.settingsColumnMaximumWidth, __columnWidth))

            x: Sizes.lateralPadding
            y: Sizes.lateralPadding
            width: settingsView.width - 2 * Sizes.lateralPadding
            height: root.__nColumns === 1 ? leftColumn.height + rightColumn.height
                                           : Math.max(leftColumn.height, rightColumn.height)

            Item {
                id: leftColumn
                width: settingsGrid.__columnWidth
                height: leftBlock.implicitHeight

                Column {
                    id: leftBlock
                    // Centred in one column; against the gap in two.
                    x: root.__nColumns === 1 ? (parent.width - width) / 2 : parent.width - width
                    width: settingsGrid.__blockWidth

                    DeviceStateSettings {
                        id: deviceStateSettings
                        objectName: "deviceStateSettings"
                        width: parent.width
                        alias: root.__alias
                        serialNumber: root.__deviceSerialNumber
                        batteryLevel: root.__batteryLevel
                        availableMemory: root.__availableMemory
                        softwareVersion: root.__softwareVersion

                        onAliasUpdated: (newAlias) => MainController.setAlias(newAlias)
                        onOpenDeveloperSettings: root.openDeveloperSettings()
                    }

                    HorizontalSeparator { width: parent.width }

                    BasicSettings {
                        id: basicSettings
                        objectName: "basicSettings"
                        width: parent.width
                        height: implicitHeight
                        screenTimeout: root.__screenTimeout
                        shutdownTime: root.__shutdownTime
                        language: root.__language

                        onScreenTimeoutUpdated: (code) => MainController.updateSettings(SHADOW_KEYS.screen_timeout, code)
                        onShutdownTimeUpdated: (code) => MainController.updateSettings(SHADOW_KEYS.shutdown_time, code)
                        onLanguageUpdated: (row) => MainController.updateSettings(SHADOW_KEYS.language,
                                                                                  root.__languageCodes[row] ?? "EN")
                        onSync: MainController.updateSettings(SHADOW_KEYS.localTime, root.localTimeText(new Date()))
                        onEraseData: root.__eraseData()
                        onRestoreSettings: root.__restoreSettings()
                    }

                    HorizontalSeparator { width: parent.width }

                    MeasurementSettings {
                        id: measurementSettings
                        objectName: "measurementSettings"
                        width: parent.width
                        height: implicitHeight
                        usageReminder: root.__usageReminder
                        measurementTips: root.__measurementTips
                        foggingLensSuggestions: root.__foggingLensSuggestions
                        detailedResults: root.__detailedResults
                        deviceModel: root.__deviceModel
                        foggingSuggestionsAvailable: root.__foggingSuggestionsVersionValid

                        onUsageReminderUpdated: (state) => root.__sendSwitch(SHADOW_KEYS.usageReminder, state)
                        onMeasurementTipsUpdated: (state) => root.__sendSwitch(SHADOW_KEYS.measurementTips, state)
                        onFoggingLensSuggestionsUpdated: (state) => root.__sendSwitch(SHADOW_KEYS.foggingLensSuggestion,
                                                                                      state)
                        onDetailedResultsUpdated: (state) => root.__sendSwitch(SHADOW_KEYS.detailedResults, state)
                    }

                    HorizontalSeparator { width: parent.width }

                    FirmwareManagement {
                        id: firmwareManagement
                        objectName: "firmwareManagement"
                        width: parent.width
                        height: implicitHeight

                        onShowUpdateMsg: root.showMsgs()
                    }

                    HorizontalSeparator {
                        width: parent.width
                        visible: root.__nColumns === 1
                    }
                }
            }

            Item {
                id: rightColumn
                x: root.__nColumns === 1 ? 0 : settingsGrid.__columnWidth + settingsGrid.__gapWidth
                y: root.__nColumns === 1 ? leftColumn.height : 0
                width: settingsGrid.__columnWidth
                height: rightBlock.implicitHeight

                Column {
                    id: rightBlock
                    x: root.__nColumns === 1 ? (parent.width - width) / 2 : 0
                    width: settingsGrid.__blockWidth

                    PrescriptionDisplaySettings {
                        id: prescriptionSettings
                        objectName: "prescriptionSettings"
                        width: parent.width
                        height: implicitHeight
                        cylinderNotation: root.__cylNotation
                        diopterPrecision: root.__diopterPrecision
                        axisPrecision: root.__axisPrecision
                        eyeNotation: root.__eyeNotation
                        keratometryUnit: root.__keratometryUnit
                        keratometricIdx: root.__keratometricIdx
                        vaNotation: root.__vaNotation
                        deviceModel: root.__deviceModel

                        onCylinderNotationUpdated: (code) => MainController.updateSettings(SHADOW_KEYS.cyl_notation, code)
                        onDiopterPrecisionUpdated: (code) => MainController.updateSettings(SHADOW_KEYS.diopter_precision,
                                                                                           code)
                        onAxisPrecisionUpdated: (code) => MainController.updateSettings(SHADOW_KEYS.axis_precision, code)
                        onEyeNotationUpdated: (code) => MainController.updateSettings(SHADOW_KEYS.eye_notation, code)
                        onKeratometryUnitUpdated: (code) => MainController.updateSettings(SHADOW_KEYS.keratometryUnit,
                                                                                          code)
                        onKeratometricIdxUpdated: (code) => MainController.updateSettings(SHADOW_KEYS.keratometricIdx,
                                                                                          code)
                        onVaNotationUpdated: (code) => MainController.updateSettings(SHADOW_KEYS.va_notation, code)
                    }

                    HorizontalSeparator { width: parent.width }

                    ScreeningSettings {
                        id: screeningSettings
                        objectName: "screeningSettings"
                        width: parent.width
                        height: implicitHeight
                        screeningEnabled: root.__screeningEnabled
                        screeningShowPopUp: root.__screeningShowPopUp
                        interactionEnabled: root.__screeningVersionValid

                        onScreeningEnabledUpdated: (state) => root.__sendScreeningSwitch(SHADOW_KEYS.screening_mode,
                                                                                         state)
                        onScreeningShowPopUpUpdated: (state) => root.__sendScreeningSwitch(
                                                         SHADOW_KEYS.screening_pop_up, state)
                        onScreeningInteractionBlocked: firmwareWarningMsg.open()
                    }

                    HorizontalSeparator { width: parent.width }

                    AdvancedSettings {
                        id: advancedSettings
                        objectName: "advancedSettings"
                        width: parent.width
                        height: implicitHeight

                        onEraseData: root.__eraseData()
                        onRestoreSettings: root.__restoreSettings()
                    }
                }
            }
        }
    }

    Message {
        id: syncWarningMsg
        objectName: "syncWarningMsg"
        msgType: Message.Type.Warning
        primaryInfo: VxLanguage.translatedText.Messages.SyncingWarning1
        // The facade's reason: a synchronisation that runs, or the cause of the one that failed.
        secondaryInfo: MainController.eraseRefusal === ENUMS.ERASE_NOT_ALL_STORED
                       ? [VxLanguage.translatedText.Messages.EraseNotAllStored,
                          VxLanguage.storageFaultText(MainController.syncFault, true,
                                                      MainController.syncWaitsForRoom)].filter(line => line).join("\n")
                       : VxLanguage.translatedText.Messages.SyncingWarning1_2
        standardButtons: Message.Buttons.Ok
        onOkButtonClicked: close()
    }

    Message {
        id: firmwareWarningMsg
        objectName: "firmwareWarningMsg"
        msgType: Message.Type.Warning
        primaryInfo: VxLanguage.translatedText.Messages.InvalidSoftwareVersion
        secondaryInfo: VxLanguage.translatedText.Messages.UpdateYourDevice
        standardButtons: Message.Buttons.Ok
        onOkButtonClicked: close()
    }

    // Erase or factory reset confirmed, but the link was down or busy: nothing went out.
    Message {
        id: notSentMsg
        objectName: "notSentMsg"
        msgType: Message.Type.Warning
        primaryInfo: VxLanguage.translatedText.Messages.BTError3
        secondaryInfo: VxLanguage.translatedText.Messages.UpdateMsg4_2
        standardButtons: Message.Buttons.Ok
        onOkButtonClicked: close()
    }
}
