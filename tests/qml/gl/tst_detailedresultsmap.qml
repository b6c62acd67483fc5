import QtQuick
import QtTest
import BrenvikSolo.Cpp.Extensions 1.0
import BrenvikSolo.Testing 1.0
import "../../../ui/global"
import "../../../ui/store"
import "../../../ui/screens/MyDeviceSection"
import "../chartfixtures.js" as Fixtures

// The detailed results screen with its 3-D wavefront view (OpenGL, tst_qml_gl): the
// screen's own analysis answer reaches the view, another request's does not, and a
// result that gets no points shows its own amplitude range.
TestCase {
    id: testCase
    name: "DetailedResultsMap"
    when: windowShown
    visible: true
    width: 1280
    height: 900

    ListModel { id: resultModel }
    ListModel { id: tableModel }
    ListModel { id: languages }

    Component {
        id: screenComponent
        DetailedResults {
            width: testCase.width
            height: testCase.height
            result: resultModel
            eye: "OD"
            test: 1
            date: "05/03/2024 10:15"
            nTest: 1
            patientId: 7
            studyId: "-"
            deviceModel: false
            currentGlasses: tableModel
            subjectiveRefraction: tableModel
            zernikesFromShadow: false
            language: "EN"
            languageOptions: languages
            isDevicePage: false
        }
    }

    readonly property bool openGL: testCase.GraphicsInfo.api === GraphicsInfo.OpenGL

    function init() {
        if (!openGL)
            skip("needs OpenGL (run by tst_qml_gl)")
        MainController.testReset()
        ViewportStore.screenType = Sizes.ScreenSize.Large
        VxLanguage.updateLanguage("EN")
    }

    function pointsInView(screen) {
        const view = findChild(findChild(screen, "wavefrontMapSection"), "scatter3DView")
        tryVerify(() => view.item !== null, 10000)
        const graph = view.item
        return graph.seriesList[0].dataProxy.itemCount
    }

    function send(requestId, zernikes) {
        const answer = AnalysisFixture.detailedResults(zernikes, Fixtures.typicalPupil)
        MainController.sendSurfaces2QML(answer.surface, answer.LOA_surface, answer.HOA_surface, answer.arcmin,
                                        answer.axisWM, answer.axisWM_LOA, answer.axisWM_HOA, answer.zernikeList,
                                        requestId)
        return answer
    }

    // The 3-D view is made only after the page has shown a frame, and the page stays
    // busy until it is there, even when its analysis has answered before that.
    function test_busyUntilTheViewIsMade() {
        const row = { s: "-2.50", c: "-0.75", a: "10", se: "-2.88", measureMode: 1, kErrorType: 0, spotSize: "5" }
        resultModel.clear()
        resultModel.append(row)
        tableModel.clear()
        for (let i = 0; i < 8; ++i)
            tableModel.append({ OD: "-", OS: "-", Bino: "-" })
        const screen = createTemporaryObject(screenComponent, testCase)
        const view = findChild(findChild(screen, "wavefrontMapSection"), "scatter3DView")
        compare(view.item, null)
        send(screen.__requestId, Fixtures.typicalEye)
        MainController.detailedResultsImagesSaved(screen.__requestId)
        verify(!screen.ready)
        verify(findChild(screen, "detailedResultsBusy").visible)
        tryVerify(() => screen.ready, 10000)
        verify(view.item !== null)
        verify(!findChild(screen, "detailedResultsBusy").visible)
    }

    function test_ownAnswerReachesTheView() {
        const row = { s: "-2.50", c: "-0.75", a: "10", se: "-2.88", measureMode: 1, kErrorType: 0, spotSize: "5" }
        for (let j = 3; j <= 20; ++j)
            row["zk" + j] = Fixtures.typicalEye[j]
        resultModel.clear()
        resultModel.append(row)
        tableModel.clear()
        for (let i = 0; i < 8; ++i)
            tableModel.append({ OD: "-", OS: "-", Bino: "-" })
        const screen = createTemporaryObject(screenComponent, testCase)
        waitForRendering(screen)
        compare(pointsInView(screen), 0)
        send(screen.__requestId + 1, Fixtures.mixedAstigmatism)
        compare(pointsInView(screen), 0)
        const answer = send(screen.__requestId, Fixtures.typicalEye)
        tryVerify(() => pointsInView(screen) === answer.surface.length, 5000, "the view holds the surface")
    }
    function test_aResultWithoutPointsShowsItsOwnRange_data() {
        return [
            { tag: "no pupil diameter", spotSize: "", analysisFails: false },
            { tag: "the analysis fails", spotSize: "5", analysisFails: true }
        ]
    }

    // The view comes from the shelf with the range of the result shown before it. That
    // range may stay while a result's points are on their way, but a result that gets
    // none shows its own, the selected maximum and its negation, as soon as that is known.
    function test_aResultWithoutPointsShowsItsOwnRange(data) {
        const row = { s: "-2.50", c: "-0.75", a: "10", se: "-2.88", measureMode: 1, kErrorType: 0, spotSize: "5" }
        resultModel.clear()
        resultModel.append(row)
        tableModel.clear()
        for (let i = 0; i < 8; ++i)
            tableModel.append({ OD: "-", OS: "-", Bino: "-" })
        const first = createTemporaryObject(screenComponent, testCase)
        const answer = send(first.__requestId, Fixtures.mixedAstigmatism)
        MainController.detailedResultsImagesSaved(first.__requestId)
        tryVerify(() => pointsInView(first) === answer.surface.length, 5000, "the view holds the surface")
        const view = findChild(findChild(first, "wavefrontMapSection"), "scatter3DView").item
        const shown = () => [view.axisY.min, view.axisY.max]
        const firstRange = shown()
        first.destroy()
        tryVerify(() => view.parent && view.parent.objectName === "wavefrontGraphShelf", 5000)

        resultModel.setProperty(0, "spotSize", data.spotSize)
        const second = createTemporaryObject(screenComponent, testCase)
        const card = findChild(second, "wavefrontMapSection")
        compare(pointsInView(second), 0)
        compare(findChild(card, "scatter3DView").item, view)
        const m = card.__selectedMaximum
        verify(m !== firstRange[1], "the same range for both results: " + m)
        if (data.analysisFails) {
            compare(MainController.testCallsNamed("getDetailedResults").length, 2)
            MainController.detailedResultsImagesSaved(second.__requestId)
        }
        compare(shown(), [-m, m])
        compare(pointsInView(second), 0)
    }
}
