import QtQuick
import "../../../../global/PatientFields.js" as PatientFields

// A dioptre field of a prescription grid (sphere, cylinder, addition, prism, and the
// read-only spherical equivalent): signed values with at most two integer digits and
// two decimals, reported in quarter steps with two decimals ("1.13" gives "1.25").
InlineValueField {
    id: root

    required property string diopterValue
    property bool prism: false

    shownText: diopterValue === "-" ? "" : diopterValue
    inputName: "diopterInput"
    fixedInputWidth: 40
    maximumLength: 6
    pattern: /^$|^-?(?:[0-9]{1,2})(?:\.[0-9]{1,2})?$/
    suffix: prism ? qsTr(" Δ") : qsTr(" D")
    suffixFamily: "Arial"
    deferTabCheck: true
    // Values stored with a decimal comma are read with a point.
    prepare: text => text.replace(",", ".")
    normalise: text => PatientFields.quarterRound(text)
}
