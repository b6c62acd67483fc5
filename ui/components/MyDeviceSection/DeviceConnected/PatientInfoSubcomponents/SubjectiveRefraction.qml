import QtQuick
import "../../../../global/."

// Stand-in for the subjective-refraction section: its interface and its title.
Item {
    required property ListModel subjectiveRefraction
    required property int eyeNotation
    required property int vaNotation

    signal subRefractionUpdated(ListModel newPrescription)

    implicitHeight: 320

    StandInTitle {
        text: VxLanguage.translatedText.PatientRecord.SubjectiveRx
    }
}
