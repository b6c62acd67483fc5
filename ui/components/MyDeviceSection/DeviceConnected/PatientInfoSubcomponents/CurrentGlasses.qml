import QtQuick
import "../../../../global/."

// The patient's current glasses on the patient card.
PrescriptionSection {
    id: root

    required property ListModel currentGlasses
    // The table every edit goes into: always the one currently given.
    readonly property ListModel __newGlasses: currentGlasses

    signal glassesUpdated(ListModel newGlasses)

    table: __newGlasses
    title: VxLanguage.translatedText.PatientRecord.CurrentGlasses
    emptyIcon: "qrc:/assets/images/GlassesLightGray.svg"
    filledIcon: "qrc:/assets/images/GlassesDarkGray.svg"
    headerName: "curGlasses"
    onTableUpdated: (table) => glassesUpdated(table)
}
