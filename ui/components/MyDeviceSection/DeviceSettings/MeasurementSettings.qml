import QtQuick
import BrenvikSolo.Cpp.Extensions 1.0
import "../../../global/."
import "../../../store/."

// Measurement settings: the device's on/off measurement options, one switch each.
// A click flips the switch and reports the new state; showInputs() puts every
// switch back on the device's values (the page calls it when a change did not go
// out and whenever the device reports its settings). The fogging-lens row exists
// from firmware 8.1.0 on, the advanced-metrics row on the keratometry model.
Item {
    id: root

    required property bool usageReminder
    required property bool measurementTips
    required property bool foggingLensSuggestions
    required property bool detailedResults
    required property int deviceModel
    required property bool foggingSuggestionsAvailable

    signal usageReminderUpdated(bool newUsageReminder)
    signal measurementTipsUpdated(bool newMeasurementTips)
    signal foggingLensSuggestionsUpdated(bool newFoggingLensSuggestions)
    signal detailedResultsUpdated(bool newDetailedResults)

    readonly property var words: [
        VxLanguage.translatedText.Settings.MeasurementSettings,
        VxLanguage.translatedText.Settings.UsageReminders,
        VxLanguage.translatedText.Settings.MeasurementTips
    ].map(text => String(text ?? "").toLowerCase())
    readonly property bool __detailedResultsAvailable: deviceModel === ENUMS.BVSOLO_MAX_KERATOMETRY
    readonly property int __optionCount: 3 + (foggingSuggestionsAvailable ? 1 : 0)
                                         + (__detailedResultsAvailable ? 1 : 0)

    function showInputs() {
        for (const slot of [usageReminderMenu, measurementTipsMenu, foggingSuggestionsMenu, detailedResultsMenu]) {
            if (slot.item)
                slot.item.showValue()
        }
    }

    implicitHeight: ViewportStore.settingsOptHeight * __optionCount

    Component {
        id: toggleComponent

        Item {
            id: row

            readonly property int type: parent ? parent.type : 0
            readonly property string key: parent ? parent.key : ""
            readonly property bool value: parent ? parent.value : false

            function showValue() {
                rowSwitch.showValue()
            }

            Text {
                objectName: "settingLabel"
                anchors.left: parent.left
                width: row.width - rowSwitch.width - 20
                height: row.height
                text: row.key
                font.pixelSize: Sizes.b2FontSize
                horizontalAlignment: Text.AlignLeft
                verticalAlignment: Text.AlignVCenter
                wrapMode: Text.WordWrap
            }

            SettingsSwitch {
                id: rowSwitch
                objectName: "settingSwitch"
                anchors.right: parent.right
                anchors.rightMargin: 40
                anchors.verticalCenter: parent.verticalCenter
                value: row.value

                onSwitched: (state) => {
                    switch (row.type) {
                    case 1: root.usageReminderUpdated(state); break
                    case 2: root.measurementTipsUpdated(state); break
                    case 3: root.foggingLensSuggestionsUpdated(state); break
                    case 4: root.detailedResultsUpdated(state); break
                    }
                }
            }
        }
    }

    Column {
        anchors.fill: parent

        SettingsSectionTitle {
            objectName: "measurementSettingsTitle"
            text: VxLanguage.translatedText.Settings.MeasurementSettings
        }

        Loader {
            id: usageReminderMenu
            objectName: "usageReminderMenu"
            property int type: 1
            property string key: VxLanguage.translatedText.Settings.UsageReminders
            property bool value: root.usageReminder
            width: parent.width
            height: ViewportStore.settingsOptHeight
            sourceComponent: toggleComponent
        }

        Loader {
            id: measurementTipsMenu
            objectName: "measurementTipsMenu"
            property int type: 2
            property string key: VxLanguage.translatedText.Settings.MeasurementTips
            property bool value: root.measurementTips
            width: parent.width
            height: ViewportStore.settingsOptHeight
            sourceComponent: toggleComponent
        }

        Loader {
            id: foggingSuggestionsMenu
            objectName: "foggingSuggestionsMenu"
            property int type: 3
            property string key: VxLanguage.translatedText.Settings.FoggingLensSuggestion
            property bool value: root.foggingLensSuggestions
            width: parent.width
            height: active ? ViewportStore.settingsOptHeight : 0
            visible: active
            active: root.foggingSuggestionsAvailable
            sourceComponent: toggleComponent
        }

        Loader {
            id: detailedResultsMenu
            objectName: "detailedResultsMenu"
            property int type: 4
            property string key: VxLanguage.translatedText.DetailedResults.DetailedResults
            property bool value: root.detailedResults
            width: parent.width
            height: active ? ViewportStore.settingsOptHeight : 0
            visible: active
            active: root.__detailedResultsAvailable
            sourceComponent: toggleComponent
        }
    }
}
