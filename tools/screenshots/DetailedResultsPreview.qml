import QtQuick
import BrenvikSolo.Cpp.Extensions 1.0
import "qrc:/global/."
import "qrc:/store/."
import "qrc:/screens/MyDeviceSection/."
import "fixtures/detailedresults.js" as Fixtures

// The detailed results screen as the device section opens it, laid over the section
// area of the main view, with a result of the fixtures and the program's own analysis.
// The screenshot runner sets `measureMode` and `withoutPupil` (a new screen at each
// change), waits for `saved` and sets `scrollY`.
Item {
    id: preview

    property int measureMode: -1
    // The result holds no pupil diameter: no analysis is asked for.
    property bool withoutPupil: false
    property real scrollY: 0
    // The screen says it is ready: its analysis has shown its pictures and its 3-D view
    // is made (or no analysis was asked for).
    property bool saved: false
    readonly property bool __large: ViewportStore.screenType === Sizes.ScreenSize.Large

    anchors.top: parent ? parent.top : undefined
    anchors.right: parent ? parent.right : undefined
    width: parent ? (__large ? parent.width - Sizes.sideNavBarWidth : parent.width) : 0
    height: parent ? (__large ? parent.height : parent.height - Sizes.itemNavBarHeight) : 0
    z: 2

    onMeasureModeChanged: __open()
    onWithoutPupilChanged: __open()

    function __open() {
        screen.active = false
        resultModel.clear()
        const row = Fixtures.row(measureMode)
        if (withoutPupil)
            row.spotSize = "0"
        resultModel.append(row)
        saved = false
        screen.active = measureMode >= 0
        saved = screen.item !== null && screen.item.ready
    }
    onScrollYChanged: {
        const scroll = screen.item ? findScroll(screen.item) : null
        if (scroll)
            scroll.contentY = Math.max(0, Math.min(scrollY, scroll.contentHeight - scroll.height))
    }

    function findScroll(item) {
        for (let i = 0; i < item.children.length; ++i) {
            const child = item.children[i]
            const found = child.objectName === "scroll" ? child : findScroll(child)
            if (found)
                return found
        }
        return null
    }

    ListModel { id: resultModel }
    ListModel { id: subjectiveModel }
    ListModel { id: glassesModel }
    ListModel { id: languageModel }

    Component.onCompleted: {
        Fixtures.fillPrescription(subjectiveModel, Fixtures.subjective)
        Fixtures.fillPrescription(glassesModel, Fixtures.glasses)
    }

    Connections {
        target: screen.item

        function onReadyChanged() {
            if (screen.item.ready)
                preview.saved = true
        }
    }

    Loader {
        id: screen
        objectName: "detailedResultsLoader"
        anchors.fill: parent
        active: false

        sourceComponent: DetailedResults {
            result: resultModel
            eye: "OD"
            test: 1
            date: "14-03-2024 09:00"
            nTest: 2
            patientId: 7
            studyId: "-"
            deviceModel: true
            currentGlasses: glassesModel
            subjectiveRefraction: subjectiveModel
            zernikesFromShadow: true
            language: "EN"
            languageOptions: languageModel
            isDevicePage: true
        }
    }
}
