import QtQuick
import QtQuick.Controls
import BrenvikSolo.Cpp.Extensions 1.0
import "qrc:/global/."
import "qrc:/store/."
import "qrc:/components/Screening/."

// The screening screens for the screenshots, laid over the section area of the main
// view: the results page of a keratometry-model measurement, as a section would
// host it, with its options menu's screening editor, and the screening block of the
// device settings. seed() puts a measurement, an age and user guidelines into the
// application's BVScreening; the screenshot runner calls the functions.
Item {
    id: preview

    property string view: "results"
    readonly property bool __large: ViewportStore.screenType === Sizes.ScreenSize.Large

    anchors.top: parent ? parent.top : undefined
    anchors.right: parent ? parent.right : undefined
    width: parent ? (__large ? parent.width - Sizes.sideNavBarWidth : parent.width) : 0
    height: parent ? (__large ? parent.height : parent.height - Sizes.itemNavBarHeight) : 0
    z: 20

    ListModel { id: languages }

    function __find(item, name) {
        const children = item.data
        for (let i = 0; children && i < children.length; ++i) {
            if (children[i].objectName === name)
                return children[i]
            const found = __find(children[i], name)
            if (found)
                return found
        }
        return null
    }

    // A user guideline per category besides the built-in ones: refraction with
    // separate cut-offs below and above 60 months and one factor switched off,
    // aberrometry with its only factor.
    function __addGuideline(category, id, adjust) {
        const factors = BVScreening.defaultRiskFactors(category)
        adjust(factors)
        BVScreening.createGuideline(category, { id: id, name: "Custom 1", selected: true, editable: true,
                                                riskFactors: factors })
        BVScreening.selectGuideline(category, id, false)
    }

    function seed() {
        __addGuideline("refraction", "refraction_custom_1", factors => {
            const cutoffs = [[3.5, 2.25], [-1.25, -1.5], [1.75, 1.5], [1.5, 1.5], [8, 6]]
            for (let i = 0; i < factors.length; ++i) {
                factors[i].cutoffLower = cutoffs[i][0]
                factors[i].cutoffUpper = cutoffs[i][1]
            }
            factors[4].active = false
        })
        __addGuideline("aberrometry", "aberrometry_custom_1", factors => {
            factors[0].cutoffLower = 0.3
            factors[0].cutoffUpper = 0.3
        })
        BVScreening.setCategoryActive("refraction", true)
        BVScreening.setCategoryActive("keratometry", true)
        BVScreening.setCategoryActive("aberrometry", true)
        // One eye of the keratometry model, with the values screening derives from it.
        BVScreening.setMeasurements({
            serialNumber: "K2300117", measureMode: 0, kErrorType: 0, s: -1.25, c: -0.5, a: 90, se: -1.5,
            hyperopia: -1.25, myopia: -1.75, astigmatism: 0.5, strabismus: 0, anisometropia: 0,
            anisometropiaAvailable: false, kAvgDiopter: 43.75, k1Diopter: 42.55, k2Diopter: 44.95,
            kCylDiopter: -2.4, kAstigmatism: 2.4, k1Axis: 45, k2Axis: 135, kAnisometropia: 0.375,
            kAnisometropiaAvailable: true, rmshoa: 0.4125, rmshoaAvailable: true, spotSize: 4.2
        })
        BVScreening.setPatientAge(48)
        MainController.setScreeningConfiguration(true, false)
    }

    function setLanguage(code) {
        VxLanguage.updateLanguage(code)
    }

    function showResults() {
        view = "results"
        resultsLoader.active = false
        resultsLoader.active = true
    }

    function showSettings() {
        view = "settings"
    }

    function openEditor() {
        const menu = __find(resultsLoader.item, "hamburgerMenu")
        menu.menuClicked()
        __find(menu, "screeningBtn").clicked()
    }

    function openCategory(index) {
        __find(resultsLoader.item, "screeningMainPage").changeScreeningPage(index)
    }

    function closeEditor() {
        __find(resultsLoader.item, "hamburgerMenu").menuClicked()
    }

    Component.onCompleted: {
        for (const option of MainController.buildLanguageOptions({ EN: true, DE: true }))
            languages.append(option)
    }

    Rectangle {
        anchors.fill: parent
        color: Colors.background
    }

    Loader {
        id: resultsLoader
        anchors.fill: parent
        visible: preview.view === "results"
        sourceComponent: ScreeningResultsPage {
            eye: "OD"
            test: 1
            date: "14/03/2024 09:12:40"
            nTest: 3
            patientId: 7
            studyId: "STUDY-0042"
            deviceModel: true
            isDevicePage: false
            serialNumber: "K2300117"
            language: "EN"
            languageOptions: languages
        }
    }

    Rectangle {
        anchors.fill: parent
        visible: preview.view === "settings"
        color: Colors.backgroundGray

        ScreeningSettings {
            objectName: "screeningSettings"
            x: Sizes.lateralPadding
            y: Sizes.lateralPadding
            width: Math.min(parent.width - 2 * Sizes.lateralPadding, Sizes.settingsColumnMaximumWidth)
            screeningEnabled: true
            screeningShowPopUp: false
        }
    }
}
