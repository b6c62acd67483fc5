import QtQuick

// The cylinder axis of one eye in a prescription grid: whole degrees from 0 to 180.
InlineValueField {
    id: root

    required property string axisValue

    // Empties the field; its owner does so when it refuses or removes the axis.
    function clear() {
        input.text = ""
    }

    shownText: axisValue
    inputName: "axisInput"
    fixedInputWidth: 40
    maximumLength: 6
    pattern: /^$|^([1-9]?[0-9]|1[0-7][0-9]|180)$/
    suffix: qsTr("º")
}
