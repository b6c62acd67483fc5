import QtQuick
import QtQuick.Window
import BrenvikSolo.Cpp.Extensions 1.0

Window {
    id: mainWindow
    width: 1280
    height: 800
    visible: true
    title: "Brenvik Solo Duzurarov"
    color: "#ffffff"

    // The first calls the screens make into the facade.
    Component.onCompleted: {
        void MainController.bluetoothStatus
        void MainController.getCurrentLanguage()
        void MainController.getDataUsagePolicy()
    }
}
