import QtQuick
import QtQuick.Controls
import BrenvikSolo.Cpp.Extensions 1.0
import "../../global/."
import "../Messages/."
import "../UI/."

// The options menu's page of the unit display options. It keeps nothing: it shows
// the eight values it is given and reports every change with all eight, once it
// has settled after its creation. "Match current device settings" copies the
// connected device's own display settings.
Item {
    id: root

    required property int diopterPrecision
    required property int axisPrecision
    required property int cylinderNotation
    required property int eyeNotation
    required property int keratometryUnit
    required property int keratometryIndex
    required property int matchCurrentDevice
    required property int vaNotation
    required property int deviceModel
    required property bool deviceConnected

    signal displayConfigurationChanged(int diopterPrecision, int axisPrecision, int cylinderNotation,
                                       int eyeNotation, int keratometryUnit, int keratometryIndex,
                                       int matchCurrentDevice, int vaNotation)

    property bool __isInitialized: false
    property bool __completed: false
    readonly property int __sectionHeight: 70
    readonly property int __sectionSpacing: 10
    readonly property int __leftMargin: 20
    readonly property bool __keratometryShown: deviceModel === ENUMS.BVSOLO_MAX_KERATOMETRY

    // The device's display settings, copied one by one; each copy is reported as
    // any other change. A member that is no whole number is left as it is.
    function loadShadow() {
        if (!deviceConnected)
            return
        let settings
        try {
            settings = JSON.parse(MainController.getDeviceShadow())[SHADOW_KEYS.settings]
        } catch (error) {
            return
        }
        if (!settings)
            return
        const value = (key, current) => Number.isInteger(settings[key]) ? settings[key] : current
        diopterPrecision = value(SHADOW_KEYS.diopter_precision, diopterPrecision)
        axisPrecision = value(SHADOW_KEYS.axis_precision, axisPrecision)
        cylinderNotation = value(SHADOW_KEYS.cyl_notation, cylinderNotation)
        eyeNotation = value(SHADOW_KEYS.eye_notation, eyeNotation)
        keratometryUnit = value(SHADOW_KEYS.keratometryUnit, keratometryUnit)
        keratometryIndex = value(SHADOW_KEYS.keratometricIdx, keratometryIndex)
        vaNotation = value(SHADOW_KEYS.va_notation, vaNotation)
    }

    function __reportChange(value, selector) {
        if (!__isInitialized || value === -1)
            return
        displayConfigurationChanged(diopterPrecision, axisPrecision, cylinderNotation, eyeNotation, keratometryUnit,
                                    keratometryIndex, matchCurrentDevice, vaNotation)
        if (selector)
            selector.selectedIndex = value
    }

    function __pick(setValue) {
        setValue()
        matchCurrentDevice = 0
    }

    onDiopterPrecisionChanged: __reportChange(diopterPrecision, diopterPrecisionSection)
    onAxisPrecisionChanged: __reportChange(axisPrecision, axisPrecisionSection)
    onCylinderNotationChanged: __reportChange(cylinderNotation, cylinderNotationSection)
    onEyeNotationChanged: __reportChange(eyeNotation, eyeNotationSection)
    onKeratometryUnitChanged: __reportChange(keratometryUnit, keratometryUnitSection)
    onKeratometryIndexChanged: __reportChange(keratometryIndex, keratometryIndexSection)
    onVaNotationChanged: __reportChange(vaNotation, visualAqcuityNotationIndexSection)
    // The check box follows the value after the value's own report, so that a
    // switch-on is reported before the values it copies. It starts once all eight
    // inputs are in: a copy made earlier would be overwritten by those that follow.
    onMatchCurrentDeviceChanged: {
        __reportChange(matchCurrentDevice, null)
        if (__completed)
            matchCurrentDeviceCheckBox.checked = matchCurrentDevice === 1
    }

    Component.onCompleted: {
        __completed = true
        matchCurrentDeviceCheckBox.checked = matchCurrentDevice === 1
        Qt.callLater(() => root.__isInitialized = true)
    }

    Text {
        id: titleNameText
        objectName: "titleNameText"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: root.__leftMargin
        anchors.rightMargin: root.__leftMargin
        text: VxLanguage.translatedText.PatientRecord.UnitDisplayOptions
        color: Colors.darkGray
        font.pixelSize: Sizes.h2FontSize
        font.family: Sizes.fontBold.font.family
        wrapMode: Text.WordWrap
    }

    ScrollView {
        id: scrollView
        objectName: "scrollView"
        anchors.top: titleNameText.bottom
        anchors.topMargin: 10
        anchors.left: parent.left
        anchors.leftMargin: root.__leftMargin
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentWidth: availableWidth
        contentHeight: sectionsContainer.height
        clip: true
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
        ScrollBar.vertical: ScrollBarDefault {
            parent: scrollView
            anchors.right: parent.right
            visible: scrollView.contentHeight > scrollView.availableHeight
        }

        Item {
            id: sectionsContainer
            objectName: "sectionsContainer"
            width: scrollView.availableWidth
            height: visualAqcuityNotationIndexSection.y + visualAqcuityNotationIndexSection.height + 15

            Item {
                id: matchCurrentDeviceContainer
                objectName: "matchCurrentDeviceContainer"
                y: root.__sectionSpacing
                width: parent.width
                height: visible ? 25 : 0
                visible: root.deviceConnected

                Rectangle {
                    id: matchCurrentDeviceCheckBox
                    objectName: "matchCurrentDeviceCheckBox"

                    property bool checked: false

                    width: 25
                    height: 25
                    radius: 5
                    border.width: 2
                    border.color: Colors.vxOrange
                    color: root.matchCurrentDevice === 1 ? Colors.vxOrange : Colors.vxWhite

                    onCheckedChanged: {
                        if (checked) {
                            root.matchCurrentDevice = 1
                            root.loadShadow()
                        } else {
                            root.matchCurrentDevice = 0
                        }
                    }

                    Image {
                        anchors.centerIn: parent
                        width: parent.width - 2 * parent.border.width - 8
                        height: width
                        sourceSize.width: width
                        sourceSize.height: height
                        source: "qrc:/assets/images/WhiteWideTick.svg"
                        visible: root.matchCurrentDevice === 1
                    }

                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root.matchCurrentDevice = root.matchCurrentDevice === 1 ? 0 : 1
                    }
                }

                Text {
                    anchors.left: matchCurrentDeviceCheckBox.right
                    anchors.leftMargin: 10
                    anchors.right: parent.right
                    anchors.verticalCenter: matchCurrentDeviceCheckBox.verticalCenter
                    text: VxLanguage.translatedText.PatientRecord.MatchDeviceSettings
                    color: Colors.darkGray
                    font.pixelSize: Sizes.b3FontSize
                    wrapMode: Text.WordWrap
                }
            }

            ComboBoxPrecisionPrescriptionSettings {
                id: diopterPrecisionSection
                objectName: "diopterPrecisionSection"
                anchors.top: matchCurrentDeviceContainer.bottom
                anchors.topMargin: root.__sectionSpacing
                width: parent.width
                height: root.__sectionHeight
                titleName: VxLanguage.translatedText.Settings.DiopterPrecision
                optionNames: [VxLanguage.translatedText.Settings.DiopterPrecision_025,
                    VxLanguage.translatedText.Settings.DiopterPrecision_0125,
                    VxLanguage.translatedText.Settings.DiopterPrecision_001]
                selectedIndex: root.diopterPrecision
                onPrecisionBtnClicked: (index) => root.__pick(() => root.diopterPrecision = index)
            }

            ComboBoxPrecisionPrescriptionSettings {
                id: axisPrecisionSection
                objectName: "axisPrecisionSection"
                anchors.top: diopterPrecisionSection.bottom
                anchors.topMargin: root.__sectionSpacing
                width: parent.width
                height: root.__sectionHeight
                titleName: VxLanguage.translatedText.Settings.AxisPrecision
                optionNames: [VxLanguage.translatedText.Settings.AxisPrecision_1,
                    VxLanguage.translatedText.Settings.AxisPrecision_5,
                    VxLanguage.translatedText.Settings.AxisPrecision_10]
                selectedIndex: root.axisPrecision
                onPrecisionBtnClicked: (index) => root.__pick(() => root.axisPrecision = index)
            }

            ComboBoxPrecisionPrescriptionSettings {
                id: cylinderNotationSection
                objectName: "cylinderNotationSection"
                anchors.top: axisPrecisionSection.bottom
                anchors.topMargin: root.__sectionSpacing
                width: parent.width
                height: root.__sectionHeight
                titleName: VxLanguage.translatedText.Settings.CylinderNotation
                optionNames: [VxLanguage.translatedText.Settings.CylinderNotation_Minus,
                    VxLanguage.translatedText.Settings.CylinderNotation_Plus]
                selectedIndex: root.cylinderNotation
                onPrecisionBtnClicked: (index) => root.__pick(() => root.cylinderNotation = index)
            }

            ComboBoxPrecisionPrescriptionSettings {
                id: eyeNotationSection
                objectName: "eyeNotationSection"
                anchors.top: cylinderNotationSection.bottom
                anchors.topMargin: root.__sectionSpacing
                width: parent.width
                height: root.__sectionHeight
                titleName: VxLanguage.translatedText.Settings.EyeNotation
                optionNames: [VxLanguage.translatedText.PatientRecord.OD + " / " + VxLanguage.translatedText.PatientRecord.OS,
                    VxLanguage.translatedText.Settings.R + " / " + VxLanguage.translatedText.Settings.L]
                selectedIndex: root.eyeNotation
                onPrecisionBtnClicked: (index) => root.__pick(() => root.eyeNotation = index)
            }

            ComboBoxPrecisionPrescriptionSettings {
                id: keratometryUnitSection
                objectName: "keratometryUnitSection"
                anchors.top: eyeNotationSection.bottom
                anchors.topMargin: visible ? root.__sectionSpacing : 0
                width: parent.width
                height: visible ? root.__sectionHeight : 0
                visible: root.__keratometryShown
                titleName: VxLanguage.translatedText.Settings.KeratometryUnit
                optionNames: [VxLanguage.translatedText.Settings.Millimeters + " (mm)",
                    VxLanguage.translatedText.PatientReportMenu.Diopters + " (D)"]
                selectedIndex: root.keratometryUnit
                onPrecisionBtnClicked: (index) => root.__pick(() => root.keratometryUnit = index)
            }

            ComboBoxPrecisionPrescriptionSettings {
                id: keratometryIndexSection
                objectName: "keratometryIndexSection"
                anchors.top: keratometryUnitSection.bottom
                anchors.topMargin: visible ? root.__sectionSpacing : 0
                width: parent.width
                height: visible ? root.__sectionHeight * 1.6 : 0
                visible: root.__keratometryShown
                titleName: VxLanguage.translatedText.Settings.KeratometryIdx
                optionNames: ["1.3315", "1.332", "1.336", "1.3375", "1.338"]
                selectedIndex: root.keratometryIndex
                onPrecisionBtnClicked: (index) => {
                    keratometryIndexWarningMsg.index = index
                    keratometryIndexWarningMsg.open()
                }
            }

            ComboBoxPrecisionPrescriptionSettings {
                id: visualAqcuityNotationIndexSection
                objectName: "visualAqcuityNotationIndexSection"
                anchors.top: keratometryIndexSection.bottom
                anchors.topMargin: root.__sectionSpacing
                width: parent.width
                height: root.__sectionHeight * 1.5
                titleName: VxLanguage.translatedText.Settings.VisualAcuityNotation
                optionNames: [VxLanguage.translatedText.PatientRecord.Decimal,
                    VxLanguage.translatedText.PatientRecord.LogMAR,
                    VxLanguage.translatedText.PatientRecord.SnellenFt,
                    VxLanguage.translatedText.PatientRecord.SnellenM]
                selectedIndex: root.vaNotation
                onPrecisionBtnClicked: (index) => root.__pick(() => root.vaNotation = index)
            }
        }
    }

    Message {
        id: keratometryIndexWarningMsg
        objectName: "keratometryIndexWarningMsg"

        property int index: -1

        msgType: Message.Type.Warning
        standardButtons: Message.Buttons.Ok | Message.Buttons.Cancel
        primaryInfo: ""
        secondaryInfo: VxLanguage.translatedText.Messages.KeratometryIdxWarningMessage

        onOkButtonClicked: {
            root.__pick(() => root.keratometryIndex = index)
            close()
        }
        onCancelButtonClicked: {
            keratometryIndexSection.selectedIndex = root.keratometryIndex
            close()
        }
    }
}
