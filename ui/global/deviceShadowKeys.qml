pragma Singleton
import QtQuick

// Keys of the device-shadow JSON. The screens use SHADOW_KEYS; this set is kept
// beside the other singletons of this folder.
QtObject {
    // device information and state
    readonly property string serialNumber: "serialNumber"
    readonly property string softwareVersion: "softwareVersion"
    readonly property string currentState: "currentState"
    readonly property string resetIndex: "resetIndex"
    // battery
    readonly property string batteryLevel: "batteryLevel"
    readonly property string isCharging: "isCharging"
    // temperature
    readonly property string cpuTemperature: "cpuTemperature"
    readonly property string devTemperature: "devTemperature"
    readonly property string lastTemperatureReading: "lastTemperatureReading"
    // results
    readonly property string results: "results"
    readonly property string patientID: "patientID"
    readonly property string leftEye: "leftEye"
    readonly property string rightEye: "rightEye"
    // Bluetooth
    readonly property string bluetooth: "bluetooth"
    readonly property string bt_status: "bt_status"
    readonly property string connectedDevName: "connectedDevName"
    readonly property string connectedDevMac: "connectedDevMac"
    // settings
    readonly property string settings: "settings"
    readonly property string language: "language"
    readonly property string nightmode: "nightmode"
    readonly property string screenBrightness: "screenBrightness"
    readonly property string eye_notation: "eye_notation"
    readonly property string screen_timeout: "screen_timeout"
    readonly property string shutdown_time: "shutdown_time"
    readonly property string va_notation: "va_notation"
    readonly property string acquisition_time: "acquisition_time"
    readonly property string cyl_notation: "cyl_notation"
    readonly property string diopter_precision: "diopter_precision"
    readonly property string axis_precision: "axis_precision"
    readonly property string save_to_disk: "save_to_disk"
    readonly property string bt_printerName: "bt_printerName"
    readonly property string bt_printerMac: "bt_printerMac"
    readonly property string bt_port: "bt_port"
    readonly property string screening_mode: "screening_mode"
    readonly property string screening_pop_up: "screening_pop_up"
    // screening configuration
    readonly property string screening_cfg: "screening_cfg"
}
