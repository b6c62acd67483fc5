import QtQuick
import BrenvikSolo.Cpp.Extensions 1.0
import "qrc:/global/."
import "qrc:/components/Layout/."
import "qrc:/components/HamburgerMenu/."

// A page toolbar for the screenshots: the options menu of any page, over the page
// shown below it, with results, glasses and unit options as the patient page
// would hand them. A new `page` makes a new menu, as each toolbar sets it once.
Item {
    id: stage
    objectName: "menuStage"

    // The section area the toolbar spans (right of the side bar on large windows).
    property Item area: null
    property int page: ENUMS.LOGIN_PAGE
    property bool withResults: true
    property int deviceModel: 1
    property bool deviceConnected: true
    property string headerSelected: "Results"

    x: area ? area.x : 0
    width: area ? area.width : (parent ? parent.width : 0)
    height: Sizes.topNavBarMinHeight
    z: 10

    onPageChanged: {
        menuLoader.active = false
        menuLoader.active = true
    }

    ListModel { id: stageLanguages }
    ListModel { id: stageGlasses }
    ListModel { id: stageSubjectiveRefraction }

    property var __groups: []

    function __model(rows) {
        const model = Qt.createQmlObject("import QtQuick; ListModel {}", stage)
        for (const row of rows)
            model.append(row)
        return model
    }

    function __result(dateTime, s, c, a, mode) {
        return { dateTime: dateTime, s: s, c: c, a: a, se: s + c / 2, measureMode: mode, kErrorType: 0, k1Mm: 7.81,
                 k2Mm: 7.62, kAvgMm: 7.71, k1Diopter: 43.21, k2Diopter: 44.29, kAvgDiopter: 43.75,
                 kCylDiopter: -1.08, k1Axis: 178, k2Axis: 88, kCylAxis: 178 }
    }

    Component.onCompleted: {
        for (const option of MainController.buildLanguageOptions({ EN: true, ES: true, FR: true, DE: true }))
            stageLanguages.append(option)
        for (const row of [["-1.25", "-1.00"], ["-0.50", "-0.75"], ["90", "85"], ["-1.50", "-1.37"], ["-", "-"],
                           ["-", "-"], ["-", "-"], ["-", "-"]])
            stageGlasses.append({ OD: row[0], OS: row[1] })
        __groups = [
            { nRightTests: 2, nLeftTests: 1,
              rightResults: __model([__result("14/03/2024 09:12:40", -1.25, -0.5, 90, ENUMS.AR_K_MODE),
                                     __result("14/03/2024 09:11:05", -1.5, -0.5, 85, ENUMS.AR_K_MODE)]),
              leftResults: __model([__result("14/03/2024 09:13:22", -1.0, -0.75, 80, ENUMS.AR_K_MODE)]) },
            { nRightTests: 1, nLeftTests: 1,
              rightResults: __model([__result("02/11/2023 16:40:03", -1.0, -0.5, 90, ENUMS.AR_MODE)]),
              leftResults: __model([__result("02/11/2023 16:41:17", -0.75, -0.5, 80, ENUMS.AR_MODE)]) }
        ]
    }

    Rectangle {
        anchors.fill: parent
        color: Colors.background

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 1
            color: Colors.cloudGray
        }
    }

    TopNavBarContent {
        anchors.rightMargin: 0

        Text {
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            width: parent.width - Sizes.topNavBarButtonSize - 2 * Sizes.lateralPadding
            text: VxLanguage.translatedText.PatientRecord.PatientRecord
            color: Colors.slateGray
            font.pixelSize: Sizes.h1FontSize
            font.family: Sizes.fontBold.font.family
            elide: Text.ElideRight
        }

        Loader {
            id: menuLoader
            anchors.fill: parent
            sourceComponent: HamburgerMenu {
                objectName: "hamburgerMenu"
                page: stage.page
                language: MainController.getCurrentLanguage()
                languageOptions: stageLanguages
                dataUsagePolicy: 1
                resultsGrouped: stage.withResults ? stage.__groups : undefined
                serialNumber: "K2300117"
                patientId: 12
                studyId: "MX-0412"
                headerSelected: stage.headerSelected
                diopterPrecision: 0
                axisPrecision: 1
                cylinderNotation: 0
                eyeNotation: 0
                keratometryUnit: 0
                keratometryIndex: 3
                matchCurrentDevice: 0
                vaNotation: 0
                deviceModel: stage.deviceModel
                deviceConnected: stage.deviceConnected
                subjectiveRefraction: stageSubjectiveRefraction
                currentGlasses: stageGlasses
                screeningEnabled: true
            }
        }
    }
}
