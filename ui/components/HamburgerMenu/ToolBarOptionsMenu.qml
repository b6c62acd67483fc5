import QtQuick
import "../../global/."

// The options menu as a page toolbar hosts it. Every input of the toolbar that
// the menu has too feeds the menu under that name, as a binding, and every choice
// made in the menu leaves at once as the toolbar's signal of the same name, with
// the menu's arguments unchanged. An input the toolbar lacks keeps the menu's
// value (the toolbar may set it here), and a choice the toolbar has no signal for
// goes unanswered.
HamburgerMenu {
    id: menu

    required property Item toolbar

    readonly property var __inputs: ["resultsGrouped", "serialNumber", "patientId", "studyId", "headerSelected",
                                     "diopterPrecision", "axisPrecision", "cylinderNotation", "eyeNotation",
                                     "keratometryUnit", "keratometryIndex", "matchCurrentDevice", "vaNotation",
                                     "deviceModel", "deviceConnected", "dataUsagePolicy", "configStoreName",
                                     "configStoreAddress", "configStoreLogoDir", "configVisualExamHandle1",
                                     "configVisualExamHandle2", "configCustomMessage", "configCustomMessageCheck",
                                     "saveStatusPdfReport", "subjectiveRefraction", "currentGlasses",
                                     "pdfReportRequestId", "screeningEnabled", "screeningInteractionEnabled"]
    readonly property var __choices: ["generatePdfReport", "readSettings", "sendSettings", "sendStoreLogoDir",
                                      "displayConfigurationChanged", "languageSelectedChanged",
                                      "exportedToTextFile", "deleteBtnClicked", "exportBtnClicked",
                                      "signOutBtnClicked", "dataPolicyChanged", "screeningConfigurationChanged",
                                      "screeningInteractionBlocked"]

    anchors.fill: parent
    language: toolbar.language
    languageOptions: toolbar.languageOptions

    Component.onCompleted: {
        for (const name of __inputs) {
            if (name in toolbar)
                menu[name] = Qt.binding(() => menu.toolbar[name])
        }
        for (const name of __choices) {
            if (typeof toolbar[name] === "function")
                menu[name].connect(toolbar[name])
        }
    }
}
