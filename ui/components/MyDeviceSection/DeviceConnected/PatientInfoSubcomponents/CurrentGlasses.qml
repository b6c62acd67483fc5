import QtQuick
import "../../../../global/."

// Stand-in for the current-glasses section: its interface and its title.
Item {
    required property ListModel currentGlasses
    required property int eyeNotation
    required property int vaNotation

    signal glassesUpdated(ListModel newGlasses)

    implicitHeight: 320

    StandInTitle {
        text: VxLanguage.translatedText.PatientRecord.CurrentGlasses
    }
}
