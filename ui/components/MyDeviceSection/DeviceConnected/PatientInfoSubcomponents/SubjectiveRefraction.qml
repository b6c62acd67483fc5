import QtQuick
import "../../../../global/."

// The patient's subjective refraction on the patient card.
PrescriptionSection {
    id: root

    required property ListModel subjectiveRefraction
    // The table every edit goes into: always the one currently given.
    readonly property ListModel __newPrescription: subjectiveRefraction

    signal subRefractionUpdated(ListModel newPrescription)

    table: __newPrescription
    title: VxLanguage.translatedText.PatientRecord.SubjectiveRx
    emptyIcon: "qrc:/assets/images/RefractionLightGray.svg"
    filledIcon: "qrc:/assets/images/RefractionDarkGray.svg"
    headerName: "subjectiveRef"
    onTableUpdated: (table) => subRefractionUpdated(table)
}
