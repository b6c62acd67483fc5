import QtQuick
import "../../../global/."

// Whether Bluetooth is on: a round badge with the Bluetooth symbol, the state
// under it and, while Bluetooth is off, a hint to turn it on. It only shows.
Item {
    id: root

    required property bool bluetoothStatus

    readonly property real __buttonHeight: 90
    readonly property real __buttonMargin: __buttonHeight / 6

    implicitHeight: content.height

    Column {
        id: content
        width: parent.width

        Item {
            id: badgeArea
            anchors.horizontalCenter: parent.horizontalCenter
            width: root.__buttonHeight + 2 * root.__buttonMargin
            height: width

            Rectangle {
                id: badge
                objectName: "badge"
                anchors.centerIn: parent
                width: root.__buttonHeight
                height: root.__buttonHeight
                radius: root.__buttonHeight / 2
                color: root.bluetoothStatus ? Colors.vxOrange : Colors.darkGray

                Image {
                    anchors.centerIn: parent
                    width: 0.6 * badge.height
                    height: width
                    sourceSize.width: width
                    sourceSize.height: height
                    fillMode: Image.PreserveAspectFit
                    source: "qrc:/assets/images/BluetoothWhite.svg"
                }
            }
        }

        Text {
            objectName: "statusText"
            width: parent.width
            text: root.bluetoothStatus ? VxLanguage.translatedText.Device.BTON : VxLanguage.translatedText.Device.BTOFF
            color: Colors.slateGray
            font.pixelSize: Sizes.h3FontSize
            font.family: Sizes.fontBold.font.family
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }

        Text {
            objectName: "hintText"
            width: parent.width
            topPadding: 10
            text: VxLanguage.translatedText.Device.TurnBtOn
            color: Colors.darkGray
            font.pixelSize: Sizes.b1FontSize
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            visible: !root.bluetoothStatus
        }
    }
}
