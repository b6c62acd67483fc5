import QtQuick
import "../../../global/."
import "../../../store/."

// A setting row: the setting's name at the left, its value (or the action) on a
// button at the right. A click on the button is reported; the owner acts.
Item {
    id: root

    property string key: ""
    property string value: ""
    property bool btnDarkMode: false

    signal clicked()

    readonly property int __btnWidth: 140
    readonly property int __btnHeight: 34
    readonly property int __btnRadius: 12
    readonly property int __shadowRadius: 3

    width: parent ? parent.width : 0
    height: ViewportStore.settingsOptHeight

    Text {
        objectName: "settingKey"
        anchors.left: parent.left
        width: root.width - root.__btnWidth - 2 * root.__shadowRadius
        height: root.height
        text: root.key
        color: "black"
        font.pixelSize: Sizes.b2FontSize
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.WordWrap
    }

    SettingsButton {
        objectName: "settingButton"
        value: root.value
        btnDarkMode: root.btnDarkMode
        btnWidth: root.__btnWidth
        btnHeight: root.__btnHeight
        btnRadius: root.__btnRadius

        onClicked: root.clicked()
    }
}
