import QtQuick
import QtTest
import BrenvikSolo.Cpp.Extensions 1.0

// The main window's start in an engine of its own (this file's): what it compiles before
// its first frame.
TestCase {
    name: "MainWindowStart"
    when: windowShown

    function test_theMainViewIsCompiledAfterTheFirstFrame() {
        MainController.testReset()
        const component = Qt.createComponent(Qt.resolvedUrl("../../ui/main.qml"))
        verify(component.status === Component.Ready, component.errorString())
        const win = component.createObject(null)
        verify(win)
        verify(DocumentLog.requested("LoginSection.qml"))
        for (const name of ["MainView.qml", "PatientLogSection.qml", "MyDeviceSection.qml", "SupportSection.qml",
                            "SideNavigationBar.qml"])
            verify(!DocumentLog.requested(name), name + " waits for the first frame")

        waitForRendering(win.contentItem)
        tryVerify(() => win.__mainView && win.__mainView.status === Component.Ready, 10000)
        verify(DocumentLog.requested("PatientLogSection.qml"))
        const stack = findChild(win.contentItem, "stack")
        stack.currentItem.login()
        tryCompare(stack, "busy", false)
        compare(stack.currentItem.objectName, "mainView")
        verify(findChild(stack.currentItem, "myDeviceSection"))
        win.destroy()
    }
}
