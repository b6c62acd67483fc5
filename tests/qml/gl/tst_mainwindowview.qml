import QtQuick
import QtTest
import BrenvikSolo.Cpp.Extensions 1.0
import BrenvikSolo.Testing 1.0
import "../chartfixtures.js" as Fixtures
import "../../../ui/components/MyDeviceSection/DetailedResults/wavefrontGraphShelf.js" as Shelf

// The main window on OpenGL (tst_qml_gl): after its first frame, while the login shows,
// it makes the wavefront map's 3-D view and draws it once out of sight, and draws the
// detailed results of a made-up result once out of sight, so that the first opening
// of the detailed results neither sets the view up nor compiles the page's shaders.
TestCase {
    id: testCase
    name: "MainWindowView"
    when: windowShown

    property var win: null

    function cleanup() {
        if (win)
            win.destroy()
        win = null
    }

    function test_aViewIsMadeAndDrawnWhileTheLoginShows() {
        if (testCase.GraphicsInfo.api !== GraphicsInfo.OpenGL)
            skip("needs OpenGL (run by tst_qml_gl)")
        MainController.testReset()
        const component = Qt.createComponent(Qt.resolvedUrl("../../../ui/main.qml"))
        verify(component.status === Component.Ready, component.errorString())
        win = component.createObject(null)
        verify(win)
        waitForRendering(win.contentItem)
        const shelf = Shelf.of(win)
        tryVerify(() => shelf.__drawnOnce && Array.from(shelf.children).some(view => view.made), 10000,
                  "a view was made and put on the stage")
        const stage = findChild(win.contentItem, "wavefrontGraphStage")
        tryCompare(stage.children, "length", 0, 5000, "the view left the stage once drawn")
        const view = Array.from(shelf.children).find(view => view.made)
        verify(view)
        compare(view.seriesList[0].dataProxy.itemCount, 0, "the points it was drawn with are gone")
        compare(findChild(win.contentItem, "stack").currentItem.objectName, "loginSection")
    }

    // Drawn beside the window, not in it, with its analysis, then gone; it stores nothing.
    function test_theDetailedResultsAreDrawnOnceOutOfSight() {
        if (testCase.GraphicsInfo.api !== GraphicsInfo.OpenGL)
            skip("needs OpenGL (run by tst_qml_gl)")
        MainController.testReset()
        const component = Qt.createComponent(Qt.resolvedUrl("../../../ui/main.qml"))
        verify(component.status === Component.Ready, component.errorString())
        win = component.createObject(null)
        verify(win)
        let warmUp = null
        tryVerify(() => (warmUp = findChild(win.contentItem, "detailedResultsWarmUp")) !== null, 10000)
        verify(warmUp.mapToItem(win.contentItem, 0, 0).x >= win.width, "it lies right of the window")
        compare(warmUp.width, win.width)
        // What the window asked at its start is asked by then.
        const before = MainController.testCalls.length
        tryVerify(() => MainController.testCallsNamed("getDetailedResults").length === 1, 5000)
        const requestId = MainController.testDetailedResultsRequestId
        const answer = AnalysisFixture.detailedResults(Fixtures.typicalEye, Fixtures.typicalPupil)
        MainController.sendSurfaces2QML(answer.surface, answer.LOA_surface, answer.HOA_surface, answer.arcmin,
                                        answer.axisWM, answer.axisWM_LOA, answer.axisWM_HOA, answer.zernikeList,
                                        requestId)
        MainController.detailedResultsImagesSaved(requestId)
        tryVerify(() => findChild(win.contentItem, "detailedResultsWarmUp") === null, 10000, "it is gone once drawn")
        const asked = MainController.testCalls.slice(before).map(call => call.name)
        compare(asked.filter(name => !/^get|^detailedResultsFolderUrl$/.test(name)), [], "nothing but questions: " + asked)
        compare(findChild(win.contentItem, "stack").currentItem.objectName, "loginSection")
        const shelf = Shelf.of(win)
        tryVerify(() => Array.from(shelf.children).some(view => view.made), 5000, "the 3-D view is back on its shelf")
    }
}
