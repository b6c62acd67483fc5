import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "qrc:/global/."
import "qrc:/store/."
import "qrc:/screens/."
import "qrc:/components/MyDeviceSection/DeviceConnected/."

// The patient card as the connected-device page ("connected") and the patient page
// ("patient") will host it, laid over the section area of the main view: the page
// frame with its toolbar, a scroll area set in by the lateral padding, and the card
// in a Loader as wide as those pages make it. The screenshot runner sets the
// properties and calls the functions.
PlaceholderPage {
    id: preview

    property string page: "connected"
    property bool folded: false
    property string studyID: ""
    property string patientName: ""
    property string patientBirthday: ""
    property string patientGender: ""
    property real scrollY: 0
    readonly property bool __large: ViewportStore.screenType === Sizes.ScreenSize.Large
    readonly property var __patients: [
        { StudyId: "STUDY-0042", PatientName: "Maria Fernández Aguirre" },
        { StudyId: "STUDY-0043", PatientName: "Jon Arrieta" },
        { StudyId: "STUDY-0107", PatientName: "Noor <Ali> & Sons" },
        { StudyId: "ST-0100", PatientName: "Ana Study" }
    ]

    // The suggestions for the typed text: the create row, then every patient whose
    // id or name holds it.
    function filterPatients(text) {
        filtered.clear()
        filtered.append({ StudyId: "Create patient", PatientName: "" })
        const search = text.toLowerCase()
        for (const patient of __patients) {
            if (search !== "" && (patient.StudyId.toLowerCase().includes(search)
                                  || patient.PatientName.toLowerCase().includes(search)))
                filtered.append(patient)
        }
        return filtered
    }

    function __find(item, name) {
        const children = item.data
        for (let i = 0; children && i < children.length; ++i) {
            if (children[i].objectName === name)
                return children[i]
            const found = __find(children[i], name)
            if (found)
                return found
        }
        return null
    }

    // Results that no patient record holds yet: no study id, nothing to show.
    function showUnlinkedResults() {
        studyID = ""
        patientName = ""
        patientBirthday = ""
        patientGender = ""
    }

    function showPatient() {
        studyID = "STUDY-0042"
        patientName = "Maria Fernández Aguirre"
        patientBirthday = "14/07/1986"
        patientGender = "Female"
    }

    function openWarning() {
        __find(cardLoader.item, "msg").open()
    }

    function closeWarning() {
        __find(cardLoader.item, "msg").close()
    }

    function showSuggestions() {
        __find(cardLoader.item, "idItem").enableIdTextInput(true)
        cardLoader.item.idTextInput.text = "st"
    }

    function endEditing() {
        cardLoader.item.idTextInput.focus = false
        cardLoader.active = false
        cardLoader.active = true
    }

    function editName() {
        __find(cardLoader.item, "nameTextContainer").enableNameTextInput(true)
    }

    anchors.top: parent ? parent.top : undefined
    anchors.right: parent ? parent.right : undefined
    width: parent ? (__large ? parent.width - Sizes.sideNavBarWidth : parent.width) : 0
    height: parent ? (__large ? parent.height : parent.height - Sizes.itemNavBarHeight) : 0
    z: 1
    heading: page === "connected" ? VxLanguage.translatedText.Device.Device
                                  : VxLanguage.translatedText.PatientRecord.PatientRecord
    subheading: page === "patient" ? studyID : ""

    Component.onCompleted: showPatient()

    ListModel {
        id: filtered
    }

    Flickable {
        id: scroll
        anchors.fill: parent
        contentWidth: width
        contentHeight: colContainer.height + 2 * Sizes.lateralPadding
        contentY: Math.max(0, Math.min(preview.scrollY, contentHeight - height))
        clip: true

        Rectangle {
            width: scroll.width
            height: Math.max(scroll.height, scroll.contentHeight)
            color: preview.page === "patient" ? Colors.backgroundGray : Colors.background
        }

        Item {
            id: colContainer
            x: Sizes.lateralPadding
            y: Sizes.lateralPadding
            width: scroll.width - 2 * Sizes.lateralPadding
            height: widgetsContainer.implicitHeight

            ColumnLayout {
                id: widgetsContainer
                width: parent.width
                spacing: 20

                Loader {
                    id: cardLoader
                    Layout.fillWidth: true
                    Layout.maximumWidth: preview.__large ? Sizes.connectedColumnMaximumWidthLarge
                                                         : Sizes.connectedColumnMaximumWidthSmall
                    Layout.minimumWidth: preview.__large ? 740 : 200
                    Layout.alignment: Qt.AlignTop | Qt.AlignHCenter
                    sourceComponent: cardComponent
                }
            }
        }
    }

    Component {
        id: cardComponent

        PatientInfoWidget {
            objectName: "patientInfo"
            studyID: preview.studyID
            patientBirthday: preview.patientBirthday
            patientGender: preview.patientGender
            patientName: preview.patientName
            patientEthnicity: ""
            patientOccupation: ""
            patientStudentCurrentGrade: ""
            patientAcademicQualification: ""
            patientPhone: ""
            patientEmail: ""
            patientAddress: ({ AddressLine1: "", AddressLine2: "", PostalCode: "", City: "", Country: "" })
            organizationName: ""
            organizationSite: ""
            uncorrectedVa: ({ OD: "", OS: "", Bino: "" })
            eyeHealthConditions: ListModel {}
            otherEyeHealthConditions: ""
            correctionGiven: false
            additionalComments: ""
            eyeNotation: 0
            vaNotation: 0
            subjectiveRefraction: ListModel {}
            currentGlasses: ListModel {}
            folded: preview.folded
            filteredPatients: preview.filterPatients(idTextInput.text)
            headerSelected: preview.page === "connected" ? "Results" : "Patients"

            onFoldWidget: (newFoldedState) => preview.folded = newFoldedState
        }
    }
}
