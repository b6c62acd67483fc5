import QtQuick
import "../../../../global/PatientFields.js" as PatientFields

// A visual-acuity field: the value is stored as LogMAR and shown and typed in the
// user's notation (0 decimal, 1 LogMAR, 2 Snellen feet "20/", 3 Snellen metres "6/";
// any other acts as metres). Opening and closing it without typing changes nothing:
// a value shown in another notation than it was typed in would not come back the same.
InlineValueField {
    id: root

    required property string vaLogMAR
    required property int vaNotation

    shownText: PatientFields.vaShownText(vaLogMAR, vaNotation)
    inputName: "visualAcuityInput"
    maximumLength: 5
    pattern: new RegExp(PatientFields.vaPattern(vaNotation))
    prefix: PatientFields.vaPrefix(vaNotation)
    reportUntouched: false
    storedForm: text => PatientFields.vaStoredValue(text, vaNotation)
}
