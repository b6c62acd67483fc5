import QtQuick

// The detailed results of a made-up result, to be drawn once just outside the window
// while the login shows (the main window places it there), then destroyed (`done`). Under a software renderer the first frame
// of the screen's panes, chart and pictures compiles their shaders, which held the
// window up for a third of a second at the first opening; afterwards the compiled
// shaders are kept and a real opening draws at once. Nothing is stored: the page asks
// only for the analysis of the made-up result, as an opening does.
Item {
    id: warmUp
    objectName: "detailedResultsWarmUp"

    // The page has been drawn with its analysis, or could not be within the time given.
    signal done

    enabled: false

    // Frames drawn since the page said it was ready.
    property int __readyFrames: 0

    ListModel { id: resultModel }
    ListModel { id: glassesModel }
    ListModel { id: languages }

    Component.onCompleted: {
        // A moderate myope with the usual higher-order terms, over a 4.5 mm pupil.
        const row = { s: "-2.50", c: "-0.75", a: "10", se: "-2.88", measureMode: 0, kErrorType: 0, spotSize: "4.5",
                      k1Mm: 7.8, k2Mm: 7.62, kAvgMm: 7.71, k1Diopter: 43.27, k2Diopter: 44.29, kAvgDiopter: 43.77,
                      kCylDiopter: -1.02, k1Axis: 12, k2Axis: 102, kCylAxis: 12, kPupilSize: 4.62,
                      kPupilSizeMax: 4.9, kPupilSizeMin: 4.31, kPupilSizeSTD: 0.14 }
        const z = [-0.1637, 2.5936, -0.4496, 0.04, -0.09, 0.06, -0.03, 0.02, 0.02, 0.08, -0.02, 0.01, 0, 0.01,
                   -0.01, 0.005, 0, 0.01]
        for (let j = 3; j <= 20; ++j)
            row["zk" + j] = String(z[j - 3])
        resultModel.append(row)
        for (let i = 0; i < 8; ++i)
            glassesModel.append({ OD: "-", OS: "-", Bino: "-" })
        pageLoader.active = true
    }

    Loader {
        id: pageLoader
        anchors.fill: parent
        active: false
        sourceComponent: DetailedResults {
            result: resultModel
            eye: "OD"
            test: 1
            date: ""
            nTest: 1
            patientId: -1
            studyId: ""
            deviceModel: true
            currentGlasses: glassesModel
            subjectiveRefraction: glassesModel
            zernikesFromShadow: false
            language: "EN"
            languageOptions: languages
            isDevicePage: false
        }
    }

    Connections {
        target: pageLoader.item && pageLoader.item.ready ? warmUp.Window.window : null

        // The 3-D view takes its points a few frames after the page is ready.
        function onFrameSwapped() {
            if (++warmUp.__readyFrames === 6)
                warmUp.done()
            else
                warmUp.Window.window.update()
        }
    }

    Timer {
        interval: 10000
        running: true
        onTriggered: warmUp.done()
    }
}
