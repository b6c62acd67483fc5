import QtQuick
import QtTest
import BrenvikSolo.Cpp.Extensions 1.0

TestCase {
    name: "RegisteredNames"

    readonly property var shadowKeys: [
        "serialNumber", "deviceModel", "softwareVersion", "currentState", "availableMemory", "resetIndex", "battery", "batteryLevel",
        "isCharging", "temperature", "cpuTemperature", "devTemperature", "lastTemperatureReading", "results", "patientID", "leftEye",
        "rightEye", "display", "resultNumber", "goodResultNumber", "errorType", "s", "c", "a",
        "se", "dateTime", "kErrorType", "k1Mm", "k2Mm", "k1Diopter", "k2Diopter", "k1Axis",
        "k2Axis", "kAvgMm", "kAvgDiopter", "kCylinder_D", "kCylinder_A", "kPupilSize", "kPupilSizeMax", "kPupilSizeMin",
        "kPupilSizeStd", "z0", "z1", "z2", "z3", "z4", "z5", "z6",
        "z7", "z8", "z9", "z10", "z11", "z12", "z13", "z14",
        "z15", "z16", "z17", "z18", "z19", "z20", "distance", "spotSize",
        "measure_mode", "isFoggingResult", "bluetooth", "bt_status", "connectedDevName", "connectedDevMac", "settings", "language",
        "nightmode", "screenBrightness", "eye_notation", "screen_timeout", "shutdown_time", "usageReminder", "measurementTips", "foggingLensSuggestion",
        "acquisition_time", "localTime", "cyl_notation", "diopter_precision", "axis_precision", "keratometricIdx", "keratometryUnit", "va_notation",
        "save_to_disk", "eraseData", "factoryReset", "updateFirmware", "bt_printerName", "bt_printerMac", "bt_port", "serviceMode",
        "autoSendingMode", "showHelp", "modelEye", "updateFolder", "detailedResults", "screening_mode", "screening_pop_up", "screening_cfg",
    ]

    function test_enumerations_data() {
        return [
            { tag: "BluetoothStates", values: { BTOFF: 0, BTON: 1, PAIRING: 2, SCANNING: 3, CONNECTED: 4 } },
            { tag: "BluetoothConnectionError", values: { PAIRING_ERROR: 0, NO_HOST_AVAILABLE: 1, READ_WRITE_ERROR: 2,
                HOST_CLOSED_CONNECTION: 3, UNKOWN_CONN_ERROR: 4 } },
            { tag: "BluetoothScanError", values: { POWERED_OFF_ERROR: 0, INPUT_OUTPUT_ERROR: 1, UNSUPPORTED_PLATFORM: 2,
                UNSUPPORTED_DISCOVERY: 3, LOCATION_IS_OFF: 4, UNKNOWN_SCAN_ERROR: 5, NO_LOCAL_ADAPTER: 6 } },
            { tag: "DeviceState", values: { STANDBY: 0, SLEEP: 1, ACQUIRING: 2, INSTALLING: 3 } },
            { tag: "DatabaseStatus", values: { SYNCING: 0, SYNCED: 1 } },
            { tag: "Model", values: { BVSOLO: 0, BVSOLO_MAX_KERATOMETRY: 1, BVSOLO_DUZURAROV_APP: 2 } },
            { tag: "AberrometryMode", values: { LOAHOA: 1, LOA: 2, HOA: 3 } },
            { tag: "ShadowDBTimeCheck", values: { SHADOW_AHEAD: 0, SHADOW_EQUAL: 1, SHADOW_BEHIND: 2 } },
            { tag: "GuiPage", values: { PATIENT_PAGE: 1, RECORDS_PAGE: 2, CONNECTED_PAGE: 3, NOT_CONNECTED_PAGE: 4,
                DETAILED_RESULTS_PAGE: 5, SUPPORT_PAGE: 6, LOGIN_PAGE: 7, SCREENING_RESULTS_PAGE: 8 } },
            { tag: "MeasureMode", values: { AR_K_MODE: 0, AR_MODE: 1, K_MODE: 2 } }
        ]
    }

    function test_enumerations(data) {
        for (const key in data.values)
            compare(ENUMS[key], data.values[key], key)
    }

    function test_shadowKeysHoldTheirOwnNames() {
        compare(shadowKeys.length, 104)
        for (const key of shadowKeys)
            compare(SHADOW_KEYS[key], key)
    }

    function test_screensCompareWithTheKeys() {
        const bluetoothStatus = 4
        verify(bluetoothStatus === ENUMS.CONNECTED)
        verify(3 !== ENUMS.CONNECTED)
    }

    function test_fakeFacadeRecordsCalls() {
        MainController.testReset()
        MainController.setCurrentLanguage("DK")
        compare(MainController.getCurrentLanguage(), "DK")
        compare(MainController.testCallsNamed("setCurrentLanguage").length, 1)
        compare(MainController.testCallsNamed("setCurrentLanguage")[0].args[0], "DK")
    }
}
