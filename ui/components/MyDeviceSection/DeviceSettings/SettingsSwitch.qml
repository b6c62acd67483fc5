import QtQuick
import QtQuick.Controls.Basic
import "../../../global/."

// The on/off switch of the settings pages: an orange track when on, grey when
// off. It shows `value`; a click flips it and reports the new state, and
// showValue() puts it back on `value` (the device's state) whatever the clicks did.
Switch {
    id: root

    property bool value: false

    signal switched(bool state)

    function showValue() {
        checked = Qt.binding(() => root.value)
    }

    checked: value
    implicitWidth: 48
    implicitHeight: 26
    padding: 0
    text: ""

    onClicked: switched(checked)

    indicator: Rectangle {
        x: root.leftPadding
        y: root.topPadding + (root.availableHeight - height) / 2
        implicitWidth: 48
        implicitHeight: 26
        radius: 13
        color: root.checked ? Colors.vxOrange : Colors.lightGray
        border.color: root.checked ? Colors.vxOrange : Colors.lightGray

        Rectangle {
            x: root.checked ? parent.width - width : 0
            width: 26
            height: 26
            radius: 13
            color: Colors.vxWhite
            border.color: root.checked ? Colors.vxOrange : Colors.lightGray
        }
    }

    contentItem: Item {}
}
