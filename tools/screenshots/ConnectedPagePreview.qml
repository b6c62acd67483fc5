import QtQuick
import QtQuick.Controls
import "qrc:/global/."
import "qrc:/store/."
import "qrc:/screens/MyDeviceSection/."

// The connected-device page over a device of the runner's own: the page reads its
// shadow from shadowObject() instead of a connected device. The runner sets the model,
// the screening mode, the fold state and the scroll, and opens the messages.
DeviceConnectedPage {
    id: preview

    property int model: 1
    property bool screening: false
    property real scrollY: 0
    readonly property bool __large: ViewportStore.screenType === Sizes.ScreenSize.Large

    function good(number, eye, extra) {
        return Object.assign({ display: true, resultNumber: number + 1, goodResultNumber: number,
                               s: eye === "OD" ? -1.62 + number * 0.25 : -0.87, c: eye === "OD" ? -0.5 : -0.75,
                               a: eye === "OD" ? 92 : 178, se: eye === "OD" ? -1.87 + number * 0.25 : -1.25,
                               dateTime: "2025-03-14 10:2" + number + ":05", kErrorType: 0, k1Mm: 7.8, k2Mm: 7.62,
                               k1Diopter: 43.27, k2Diopter: 44.29, k1Axis: 12, k2Axis: 102, kAvgMm: 7.71,
                               kAvgDiopter: 43.77, kCylinder_D: -1.02, kCylinder_A: 12, kPupilSize: 4.2,
                               measure_mode: 0, spotSize: 4.5, z7: 0.9, z8: 0.4, z12: 0.3, softwareVersion: "8.2.0",
                               isFoggingResult: number === 1 }, extra || {})
    }

    // Built at each read: a binding could still hold the previous model inside the
    // model's change handler.
    function shadowObject() {
        return {
        serialNumber: model === 1 ? "K2300117" : "S2300042", resetIndex: 3, softwareVersion: "8.2.0",
        deviceModel: model, battery: { batteryLevel: 72, isCharging: false }, availableMemory: 61.5,
        settings: { diopter_precision: 0, axis_precision: 0, cyl_notation: 0, eye_notation: 0, keratometryUnit: 1,
                    keratometricIdx: 3, va_notation: 0, screening_mode: screening, screening_pop_up: false },
        screening_cfg: {},
        results: { patientID: 5,
                   rightEye: [good(0, "OD"), { display: false, resultNumber: 2, errorType: 4,
                                                dateTime: "2025-03-14 10:21:00" }, good(1, "OD"),
                              good(2, "OD", { measure_mode: 2 })],
                   leftEye: [good(0, "OS", { kErrorType: 7 }), good(1, "OS", { measure_mode: 1 })] }
        }
    }

    function __shadow() {
        return shadowObject()
    }

    function reloadShadow() {
        loadShadow()
        loadDatabase()
    }

    function openDisconnectMessage() {
        showConfirmDisconnectionMessage()
    }

    function openBlockedMessage() {
        showScreeningVersionBlockedMsg()
    }

    function openUnlinkMessage() {
        findItem(preview, "testResults").unassignResultBtnPressed("2025-03-14 10:21:05")
    }

    function closeMessages() {
        for (const name of ["msg", "screeningVersionBlockedMsg", "unassignMsg", "screeningConfigChangedMsg"]) {
            const message = findMessage(name)
            if (message)
                message.close()
        }
    }

    function findMessage(name) {
        for (const list of [preview.contentData, preview.data]) {
            for (let i = 0; i < list.length; ++i) {
                if (list[i] && list[i].objectName === name)
                    return list[i]
            }
        }
        return findItem(preview, name)
    }

    function findItem(item, name) {
        const children = item ? item.children : null
        for (let i = 0; children && i < children.length; ++i) {
            if (children[i].objectName === name)
                return children[i]
            const found = findItem(children[i], name)
            if (found)
                return found
        }
        return null
    }

    studyID: ""
    prevPatientID: 0
    language: "EN"
    languageOptions: ListModel {}
    active: true

    anchors.top: parent ? parent.top : undefined
    anchors.right: parent ? parent.right : undefined
    width: parent ? (__large ? parent.width - Sizes.sideNavBarWidth : parent.width) : 0
    height: parent ? parent.height : 0
    z: 10

    onScrollYChanged: {
        const scroll = findScroll(preview)
        if (scroll)
            scroll.contentItem.contentY = scrollY
    }
    onModelChanged: reloadShadow()
    onScreeningChanged: reloadShadow()

    function findScroll(item) {
        const children = item ? item.children : null
        for (let i = 0; children && i < children.length; ++i) {
            if (children[i].objectName === "scroll")
                return children[i]
            const found = findScroll(children[i])
            if (found)
                return found
        }
        return null
    }
}
