import QtQuick
import "../../../../global/."

// Stand-in for the ocular-health section: its interface and its title.
Item {
    required property var vaUncorrected
    required property ListModel eyeConditions
    required property string otherEyeConditions
    required property bool correctionGiven
    required property bool folded
    required property int vaNotation

    signal vaUncorrectedUpdated(var vaUncorrected)
    signal eyeConditionsUpdated(ListModel eyeConditions)
    signal otherEyeConditionsUpdated(string otherEyeConditions)
    signal correctionGivenUpdated(bool correctionGiven)

    implicitHeight: 320
    visible: !folded

    StandInTitle {
        text: VxLanguage.translatedText.PatientRecord.OcularHealthInfo
    }
}
