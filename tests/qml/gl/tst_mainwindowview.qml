import QtQuick
import QtTest
import BrenvikSolo.Cpp.Extensions 1.0
import "../../../ui/components/MyDeviceSection/DetailedResults/wavefrontGraphShelf.js" as Shelf

// The main window on OpenGL (tst_qml_gl): after its first frame, while the login shows,
// it makes the wavefront map's 3-D view and draws it once out of sight, so that the
// first opening of the detailed results does not set it up.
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
}
