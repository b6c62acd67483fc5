import QtQuick
import "../../../global/."
import "../../../store/."

// The firmware section: one row whose button asks for the firmware update check.
Item {
    id: root

    signal showUpdateMsg()

    readonly property var words: [
        VxLanguage.translatedText.Settings.FirmwareSettings,
        VxLanguage.translatedText.Settings.UpdateTxt
    ].map(text => String(text ?? "").toLowerCase())

    function showMsg() {
        showUpdateMsg()
    }

    implicitHeight: 2 * ViewportStore.settingsOptHeight

    Column {
        anchors.fill: parent

        SettingsSectionTitle {
            objectName: "firmwareSettingsTitle"
            text: VxLanguage.translatedText.Settings.FirmwareSettings
        }

        SettingsComponent {
            objectName: "firmwareUpdateRow"
            btnDarkMode: true
            key: VxLanguage.translatedText.Settings.UpdateTxt
            value: VxLanguage.translatedText.Messages.Update
            onClicked: root.showMsg()
        }
    }
}
