import QtQuick
import "../../../global/."
import "../../../store/."
import "../../Messages/."

// Restore data: erasing the device's patient data and the factory reset, each
// behind a confirmation. Only the confirmed action is reported; the page acts.
Item {
    id: root

    signal eraseData()
    signal restoreSettings()

    readonly property var words: [
        VxLanguage.translatedText.Settings.RestoreData,
        VxLanguage.translatedText.Settings.EraseData,
        VxLanguage.translatedText.Settings.FactoryReset
    ].map(text => String(text ?? "").toLowerCase())

    function showMsg(secondaryInfo, type) {
        confirmationMsg.msgType = Message.Type.Warning
        confirmationMsg.type = type
        confirmationMsg.primaryInfo = ""
        confirmationMsg.secondaryInfo = secondaryInfo
        confirmationMsg.open()
    }

    implicitHeight: 3 * ViewportStore.settingsOptHeight

    Column {
        anchors.fill: parent

        SettingsSectionTitle {
            objectName: "restoreDataTitle"
            text: VxLanguage.translatedText.Settings.RestoreData
        }

        SettingsComponent {
            objectName: "eraseDataRow"
            property int type: 2
            property string secondaryInfo: VxLanguage.translatedText.Messages.SettingsMsg1
            btnDarkMode: true
            key: VxLanguage.translatedText.Settings.EraseData
            value: VxLanguage.translatedText.Settings.Erase
            onClicked: root.showMsg(secondaryInfo, type)
        }

        SettingsComponent {
            objectName: "factoryResetRow"
            property int type: 0
            property string secondaryInfo: VxLanguage.translatedText.Messages.SettingsMsg2
            btnDarkMode: true
            key: VxLanguage.translatedText.Settings.FactoryReset
            value: VxLanguage.translatedText.Settings.Reset
            onClicked: root.showMsg(secondaryInfo, type)
        }
    }

    Message {
        id: confirmationMsg
        objectName: "restoreConfirmationMsg"
        property int type: 0
        standardButtons: Message.Buttons.Ok | Message.Buttons.Cancel

        onOkButtonClicked: {
            if (type === 0)
                root.restoreSettings()
            else if (type === 2)
                root.eraseData()
            close()
        }
        onCancelButtonClicked: close()
    }
}
