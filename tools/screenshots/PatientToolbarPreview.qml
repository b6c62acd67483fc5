import QtQuick
import BrenvikSolo.Cpp.Extensions 1.0
import "qrc:/global/."
import "qrc:/store/."
import "qrc:/components/PatientLogSection/."
import "qrc:/components/MyDeviceSection/DeviceConnected/."

// The patient page's toolbar and its add-result pop-up over the Patient Log section,
// as the patient page will host them, against the program's own facade (the pop-up
// lists the unassigned result sets of the patient database). The runner picks the
// tab, the serial number, the pop-up's query and opens the pop-up.
Item {
    id: preview

    property string headerSelected: "Results"
    property string serialNumber: "K2300117"
    readonly property bool __large: ViewportStore.screenType === Sizes.ScreenSize.Large

    function openAddResult() {
        addResultPopup.open()
    }

    function closeAddResult() {
        addResultPopup.close()
    }

    // The query as if typed, so the field shows it too.
    function search(text) {
        findItem(addResultPopup.contentItem, "searchBar").text = text
    }

    function findItem(item, name) {
        const children = item ? item.children : null
        for (let i = 0; children && i < children.length; ++i) {
            if (children[i].objectName === name)
                return children[i]
            const found = findItem(children[i], name)
            if (found)
                return found
        }
        return null
    }

    anchors.top: parent ? parent.top : undefined
    anchors.right: parent ? parent.right : undefined
    width: parent ? (__large ? parent.width - Sizes.sideNavBarWidth : parent.width) : 0
    height: parent ? parent.height : 0
    z: 10

    ListModel { id: previewLanguages }
    ListModel { id: previewGlasses }

    Component.onCompleted: {
        for (const option of MainController.buildLanguageOptions({ EN: true, ES: true }))
            previewLanguages.append(option)
        for (let i = 0; i < 8; ++i)
            previewGlasses.append({ OD: "-", OS: "-" })
    }

    Rectangle {
        anchors.fill: parent
        color: Colors.backgroundGray

        // The records page lies below: the pointer reaches none of its rows.
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
        }
    }

    TopNavBarPatient {
        id: topNavBar
        objectName: "patientToolbar"
        patientId: 7
        resultsGrouped: []
        serialNumber: preview.serialNumber
        headerSelected: preview.headerSelected
        studyId: preview.headerSelected === "Results" ? "-" : "SCH-2025-0147"
        configStoreName: ""
        configStoreAddress: ""
        configStoreLogoDir: ""
        configVisualExamHandle1: 0
        configVisualExamHandle2: 0
        configCustomMessage: ""
        configCustomMessageCheck: 0
        saveStatusPdfReport: false
        subjectiveRefraction: previewGlasses
        currentGlasses: previewGlasses
        diopterPrecision: 0
        axisPrecision: 0
        cylinderNotation: 0
        eyeNotation: 0
        keratometryUnit: 0
        keratometryIndex: 0
        matchCurrentDevice: 0
        vaNotation: 0
        deviceConnected: false
        deviceModel: 1
        language: "EN"
        languageOptions: previewLanguages
    }

    AddResultPopup {
        id: addResultPopup
        objectName: "addResultPopup"
        studyId: "SCH-2025-0147"
    }
}
