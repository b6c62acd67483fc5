import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "qrc:/global/."
import "qrc:/store/."
import "qrc:/screens/."
import "qrc:/components/MyDeviceSection/DeviceConnected/."
import "qrc:/global/PatientFields.js" as PatientFields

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

    // --- prescriptions and additional information: the record's values as a page
    // loads them, a filled record or none, the two notations and the conditions list ---
    property var record: ({})
    property int vaNotation: 0
    property int eyeNotation: 0
    property var __address: PatientFields.noPatientAddress()
    property var __uncorrectedVa: ({ OD: "-", OS: "-", Bino: "-" })
    property ListModel __conditions: ListModel {}
    property ListModel __subjective: ListModel {}
    property ListModel __glasses: ListModel {}
    readonly property var __filledRecord: ({
        subjective_sphere_right: "-2.00", subjective_sphere_left: "-1.75", subjective_cylinder_right: "-0.75",
        subjective_cylinder_left: "-0.50", subjective_axis_right: "90", subjective_axis_left: "175",
        subjective_se_right: "-2.50", subjective_se_left: "-2.00", subjective_add_right: "1.50",
        subjective_add_left: "1.50", subjective_prism_right: "0.50", subjective_prism_left: "-",
        subjective_va_near_right: "0.0969", subjective_va_near_left: "0.1761", subjective_va_near_bino: "0.0000",
        subjective_va_far_right: "0.3010", subjective_va_far_left: "-0.1000", subjective_va_far_bino: "-0.3010",
        glasses_sphere_right: "-1.50", glasses_sphere_left: "-1.25", glasses_cylinder_right: "-0.50",
        glasses_cylinder_left: "-", glasses_axis_right: "85", glasses_axis_left: "-", glasses_se_right: "-1.75",
        glasses_se_left: "-1.25", glasses_add_right: "-", glasses_add_left: "-", glasses_prism_right: "-",
        glasses_prism_left: "-", glasses_va_near_right: "0.2000", glasses_va_near_left: "0.2000",
        glasses_va_near_bino: "0.1000", glasses_va_far_right: "1.0000", glasses_va_far_left: "0.4771",
        glasses_va_far_bino: "-", patient_ethnicity: "Basque", patient_occupation: "Secondary school teacher",
        patient_student_current_grade: "", patient_academic_qualification: "Master's degree",
        patient_phone: "+34943123456", patient_email: "maria.fernandez@example.org",
        patient_address: "Calle de San Marcial 12, 3º izquierda;;20005;Donostia-San Sebastián;Spain",
        organization_name: "Optika Zurriola", organization_site: "Gros",
        uncorrected_va_right: "0.6990", uncorrected_va_left: "0.5229", uncorrected_va_bino: "-",
        eye_health_conditions: "DryEye;Presbyopia", other_eye_health_conditions: "Floaters in the left eye",
        correction_given: "1",
        additional_comments: "Prefers appointments in the morning. Reports glare when driving at night; "
                             + "review the anti-reflective coating at the next visit."
    })

    function __text(column) {
        const value = record[column]
        return value === undefined || value === null ? "" : value
    }

    function __loadRecord() {
        const hasPatient = Object.keys(record).length > 0
        __address = hasPatient ? PatientFields.parseAddress(record.patient_address) : PatientFields.noPatientAddress()
        __uncorrectedVa = hasPatient ? { OD: __text("uncorrected_va_right"), OS: __text("uncorrected_va_left"),
                                         Bino: __text("uncorrected_va_bino") }
                                     : { OD: "-", OS: "-", Bino: "-" }
        __conditions.clear()
        for (const element of PatientFields.parseEyeHealthConditions(record.eye_health_conditions))
            __conditions.append(element)
        __subjective.clear()
        PatientFields.fillPrescriptionTable(__subjective, record, "subjective")
        __glasses.clear()
        PatientFields.fillPrescriptionTable(__glasses, record, "glasses")
        cardLoader.active = false
        cardLoader.active = true
    }

    function showFilledRecord() {
        record = __filledRecord
        __loadRecord()
    }

    function showEmptyRecord() {
        record = {}
        __loadRecord()
    }

    function openConditions() {
        __find(cardLoader.item, "eyeConditionsPopup").open()
    }

    function closeConditions() {
        __find(cardLoader.item, "eyeConditionsPopup").close()
    }
    // --- end of prescriptions and additional information ---

    anchors.top: parent ? parent.top : undefined
    anchors.right: parent ? parent.right : undefined
    width: parent ? (__large ? parent.width - Sizes.sideNavBarWidth : parent.width) : 0
    height: parent ? (__large ? parent.height : parent.height - Sizes.itemNavBarHeight) : 0
    z: 1
    heading: page === "connected" ? VxLanguage.translatedText.Device.Device
                                  : VxLanguage.translatedText.PatientRecord.PatientRecord
    subheading: page === "patient" ? studyID : ""

    Component.onCompleted: {
        showPatient()
        __loadRecord()
    }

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
            patientEthnicity: preview.__text("patient_ethnicity")
            patientOccupation: preview.__text("patient_occupation")
            patientStudentCurrentGrade: preview.__text("patient_student_current_grade")
            patientAcademicQualification: preview.__text("patient_academic_qualification")
            patientPhone: preview.__text("patient_phone")
            patientEmail: preview.__text("patient_email")
            patientAddress: preview.__address
            organizationName: preview.__text("organization_name")
            organizationSite: preview.__text("organization_site")
            uncorrectedVa: preview.__uncorrectedVa
            eyeHealthConditions: preview.__conditions
            otherEyeHealthConditions: preview.__text("other_eye_health_conditions")
            correctionGiven: preview.__text("correction_given") === "1"
            additionalComments: preview.__text("additional_comments")
            eyeNotation: preview.eyeNotation
            vaNotation: preview.vaNotation
            subjectiveRefraction: preview.__subjective
            currentGlasses: preview.__glasses
            folded: preview.folded
            filteredPatients: preview.filterPatients(idTextInput.text)
            headerSelected: preview.page === "connected" ? "Results" : "Patients"

            onFoldWidget: (newFoldedState) => preview.folded = newFoldedState
        }
    }
}
