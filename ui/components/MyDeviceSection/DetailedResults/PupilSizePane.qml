import QtQuick
import "../../../global/."
import "displayRules.js" as Rules

// The pupil diameter statistics of the shown result in millimetres, as stored; 0 means
// no value and shows a dash.
ResultPaneCard {
    id: root

    required property double kPupilSize
    required property double kPupilSizeStd
    required property double kPupilSizeMax
    required property double kPupilSizeMin

    title: VxLanguage.translatedText.DetailedResults.PupilSize
    toolTipText: VxLanguage.translatedText.DetailedResults.PupilSizeTooltip
    cardName: "pupilSizePane"

    PaneValueColumns {
        leftNames: ["Mean", "SD"]
        leftValues: [Rules.pupilText(root.kPupilSize), Rules.pupilText(root.kPupilSizeStd)]
        rightNames: ["Max", "Min"]
        rightValues: [Rules.pupilText(root.kPupilSizeMax), Rules.pupilText(root.kPupilSizeMin)]
    }
}
