import QtQuick
import BrenvikSolo.Cpp.Extensions 1.0
import "../../../global/."
import "../../../store/."
import "../../Messages/."

// Prescription settings: how the device shows refraction, keratometry and visual
// acuity. Shows the device's codes as texts and reports the row the user picks;
// the keratometric index is picked only after a warning. The keratometry rows
// exist on the keratometry model only.
Item {
    id: root

    required property int cylinderNotation
    required property int diopterPrecision
    required property int axisPrecision
    required property int eyeNotation
    required property int deviceModel
    property int keratometryUnit: 0
    property int keratometricIdx: 0
    property int vaNotation: 0

    signal cylinderNotationUpdated(int newCylinderNotation)
    signal diopterPrecisionUpdated(int newDiopterPrecision)
    signal axisPrecisionUpdated(int newAxisPrecision)
    signal eyeNotationUpdated(int newEyeNotation)
    signal keratometryUnitUpdated(int newkeratometryUnit)
    signal keratometricIdxUpdated(int newkeratometricIdx)
    signal vaNotationUpdated(int newvaNotation)

    readonly property bool __keratometry: deviceModel === ENUMS.BVSOLO_MAX_KERATOMETRY
    readonly property var __keratometricIndices: ["1.3315", "1.332", "1.336", "1.3375", "1.338"]

    readonly property var words: {
        const t = VxLanguage.translatedText.Settings
        const texts = [t.PrescriptionSettings, t.CylinderNotation, t.DiopterPrecision, t.AxisPrecision,
                       t.EyeNotation]
        if (__keratometry)
            texts.push(t.KeratometryUnit, t.KeratometryIdx)
        texts.push(t.VisualAcuityNotation)
        return texts.map(text => String(text ?? "").toLowerCase())
    }

    // The option texts of each row code, in code order (the codes the device stores).
    function __optionTexts(type) {
        const s = VxLanguage.translatedText.Settings
        const p = VxLanguage.translatedText.PatientRecord
        switch (type) {
        case 1: return [s.CylinderNotation_Minus, s.CylinderNotation_Plus]
        case 2: return [s.DiopterPrecision_025, s.DiopterPrecision_0125, s.DiopterPrecision_001]
        case 3: return [s.AxisPrecision_1, s.AxisPrecision_5, s.AxisPrecision_10]
        case 4: return [p.OD + " / " + p.OS, s.R + " / " + s.L]
        case 5: return [s.Millimeters + " (mm)", VxLanguage.translatedText.PatientReportMenu.Diopters + " (D)"]
        case 6: return __keratometricIndices
        case 7: return [p.Decimal, p.LogMAR, p.SnellenFt, p.SnellenM]
        }
        return []
    }
    function __valueText(type, code) {
        const texts = __optionTexts(type)
        if (code >= 0 && code < texts.length)
            return texts[code]
        return type === 7 ? texts[3] : "Unknown"
    }
    function __fill(model, type) {
        model.clear()
        for (const text of __optionTexts(type))
            model.append({ value: text })
    }
    function __fillTranslated() {
        __fill(cylinderNotationOptions, 1)
        __fill(diopterPrecisionOptions, 2)
        __fill(axisPrecisionOptions, 3)
        __fill(eyeNotationOptions, 4)
        __fill(keratoUnitOptions, 5)
        __fill(vaNotationOptions, 7)
    }

    function showMenu(options, title, type) {
        floatingMenu.title = title
        floatingMenu.optionsList = options
        floatingMenu.type = type
        floatingMenu.open()
    }
    function showMsg(secondaryInfo, type) {
        if (type !== 6)
            return
        keratometryIndexWarningMsg.msgType = Message.Type.Warning
        keratometryIndexWarningMsg.primaryInfo = ""
        keratometryIndexWarningMsg.secondaryInfo = secondaryInfo
        keratometryIndexWarningMsg.open()
    }

    implicitHeight: (__keratometry ? 8 : 6) * ViewportStore.settingsOptHeight

    Component.onCompleted: {
        __fillTranslated()
        __fill(keratometricIdxOptions, 6)
    }

    Connections {
        target: VxLanguage
        function onTranslatedTextChanged() {
            root.__fillTranslated()
        }
    }

    ListModel { id: cylinderNotationOptions }
    ListModel { id: diopterPrecisionOptions }
    ListModel { id: axisPrecisionOptions }
    ListModel { id: eyeNotationOptions }
    ListModel { id: keratoUnitOptions }
    ListModel { id: keratometricIdxOptions }
    ListModel { id: vaNotationOptions }

    component OptionRow: SettingsComponent {
        required property int type
        required property ListModel options
        required property int code
        value: root.__valueText(type, code)
        onClicked: root.showMenu(options, key, type)
    }

    Column {
        anchors.fill: parent

        SettingsSectionTitle {
            objectName: "prescriptionSettingsTitle"
            text: VxLanguage.translatedText.Settings.PrescriptionSettings
        }

        OptionRow {
            objectName: "cylinderNotationMenu"
            type: 1
            options: cylinderNotationOptions
            code: root.cylinderNotation
            key: VxLanguage.translatedText.Settings.CylinderNotation
        }

        OptionRow {
            objectName: "diopterPrecisionMenu"
            type: 2
            options: diopterPrecisionOptions
            code: root.diopterPrecision
            key: VxLanguage.translatedText.Settings.DiopterPrecision
        }

        OptionRow {
            objectName: "axisPrecisionMenu"
            type: 3
            options: axisPrecisionOptions
            code: root.axisPrecision
            key: VxLanguage.translatedText.Settings.AxisPrecision
        }

        OptionRow {
            objectName: "eyeNotationMenu"
            type: 4
            options: eyeNotationOptions
            code: root.eyeNotation
            key: VxLanguage.translatedText.Settings.EyeNotation
        }

        OptionRow {
            objectName: "keratoUnitMenu"
            visible: root.__keratometry
            type: 5
            options: keratoUnitOptions
            code: root.keratometryUnit
            key: VxLanguage.translatedText.Settings.KeratometryUnit
        }

        SettingsComponent {
            id: keratometricIdxMenu
            objectName: "keratometricIdxMenu"
            visible: root.__keratometry
            property int type: 6
            property ListModel options: keratometricIdxOptions
            property string secondaryInfo: VxLanguage.translatedText.Messages.KeratometryIdxWarningMessage
            key: VxLanguage.translatedText.Settings.KeratometryIdx
            value: root.__valueText(6, root.keratometricIdx)
            onClicked: root.showMsg(secondaryInfo, type)
        }

        OptionRow {
            objectName: "vaNotationMenu"
            type: 7
            options: vaNotationOptions
            code: root.vaNotation
            key: VxLanguage.translatedText.Settings.VisualAcuityNotation
        }
    }

    SettingsFloatingMenu {
        id: floatingMenu
        objectName: "prescriptionMenu"
        type: 0
        optionsList: ListModel {}
        title: ""

        onOptionClicked: (opt, type) => {
            switch (type) {
            case 1: root.cylinderNotationUpdated(opt); break
            case 2: root.diopterPrecisionUpdated(opt); break
            case 3: root.axisPrecisionUpdated(opt); break
            case 4: root.eyeNotationUpdated(opt); break
            case 5: root.keratometryUnitUpdated(opt); break
            case 6: root.keratometricIdxUpdated(opt); break
            case 7: root.vaNotationUpdated(opt); break
            }
        }
    }

    Message {
        id: keratometryIndexWarningMsg
        objectName: "keratometryIndexWarningMsg"
        standardButtons: Message.Buttons.Ok | Message.Buttons.Cancel

        onOkButtonClicked: {
            close()
            root.showMenu(keratometricIdxOptions, keratometricIdxMenu.key, 6)
        }
        onCancelButtonClicked: close()
    }
}
