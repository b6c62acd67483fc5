import QtQuick
import BrenvikSolo.Cpp.Extensions 1.0
import "../../global/."
import "../../components/Messages/."
import "../."

// Stands in for the device discovery page until it is built; it already answers
// the device's security-code request.
PlaceholderPage {
    id: root

    required property string language
    required property ListModel languageOptions
    required property int dataUsagePolicy

    signal languageSelectedChanged(string newLanguageID)
    signal signOutBtnClicked()

    property string __title: "DeviceNotConnectedPage"

    heading: VxLanguage.translatedText.Device.Device

    BtSecurityMessage {
        id: btSecurityMsg
        objectName: "btSecurityMsg"

        onOkButtonClicked: (code) => {
            if (msgType === BtSecurityMessage.Type.Request)
                MainController.sendBtSecurityCode(code)
            else
                MainController.disconnectFromDevice()
            close()
        }
        onCancelButtonClicked: {
            MainController.disconnectFromDevice()
            close()
        }
    }

    Connections {
        target: MainController
        function onBluetoothSecurityRequested() {
            btSecurityMsg.msgType = BtSecurityMessage.Type.Request
            btSecurityMsg.open()
        }
        function onBadSecurityCode() {
            btSecurityMsg.msgType = BtSecurityMessage.Type.Error
            btSecurityMsg.open()
        }
        function onBluetoothStatusChanged() {
            btSecurityMsg.close()
        }
    }
}
