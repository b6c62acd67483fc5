import QtQuick
import "../../../global/."
import "displayRules.js" as Rules

// The wavefront refraction of the shown result: sphere, cylinder, spherical equivalent
// and axis, as the screen's display rules made them. A value that is not a number
// shows "-"; so does the axis when there is no cylinder.
ResultPaneCard {
    id: root

    required property real s
    required property real c
    required property real a
    required property real se

    title: VxLanguage.translatedText.DetailedResults.Refraction
    toolTipText: VxLanguage.translatedText.DetailedResults.RefractionTooltip
    cardName: "refractionPane"

    PaneValueColumns {
        leftNames: ["S", "C"]
        leftValues: [Rules.fixed(root.s, 2) + " D", Rules.fixed(root.c, 2) + " D"]
        rightNames: ["SE", "A"]
        rightValues: [Rules.fixed(root.se, 2) + " D ", Rules.cylinderAxisText(root.c, root.a)]
    }
}
