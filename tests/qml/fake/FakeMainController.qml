pragma Singleton
import QtQuick
import BrenvikSolo.Testing 1.0

// Stands in for the C++ facade in screen tests. Screens read its properties and
// call its functions; every call is recorded in `calls` ({name, args}) so a test
// can check what a screen asked for, and a test emits the facade's signals
// directly (MainController.languageValuesSet()). Add what new screens use.
FakeFacadeBase {
    id: fake

    property var calls: []
    function record(name, args) {
        calls.push({ name: name, args: Array.prototype.slice.call(args) })
        callsChanged()
    }
    function reset() {
        calls = []
        bluetoothStatus = 0
        databaseStatus = 1
        pairedDevicesList = "[]"
        currentLanguage = "EN"
        dataUsagePolicy = 0
    }
    function callsNamed(name) {
        return calls.filter(c => c.name === name)
    }

    property string currentLanguage: "EN"
    property int dataUsagePolicy: 0

    signal languageValuesSet()
    signal inactivityLogout()

    function getCurrentLanguage() { record("getCurrentLanguage", arguments); return currentLanguage }
    function setCurrentLanguage(code) { record("setCurrentLanguage", arguments); currentLanguage = code; languageValuesSet() }
    function getDataUsagePolicy() { record("getDataUsagePolicy", arguments); return dataUsagePolicy }
    function getPatientsDir() { record("getPatientsDir", arguments); return "" }
}
