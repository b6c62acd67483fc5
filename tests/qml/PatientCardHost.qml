import QtQuick
import BrenvikSolo.Cpp.Extensions 1.0
import "../../ui/global/PatientFields.js" as PatientFields
import "../../ui/components/MyDeviceSection/DeviceConnected"

// Hosts one patient card as the two pages do: every input bound from a property of
// the host, the card built by a Loader, every signal recorded in `reports` as
// {name, args}. With `storeEdits`, an identity edit is stored into the host's
// property and the card is built anew inside the signal's handler, as the pages do
// after they have stored an edit. The other sections' edits go, as the pages send
// them, to the facade and into `record`, which stands for the stored patient row
// (what getPatient would return); the card is then loaded from it and built anew.
Item {
    id: host

    property string studyID: "S-1001"
    property string patientBirthday: "05/03/1990"
    property string patientGender: "Female"
    property string patientName: "Ada Lovelace"
    property string patientEthnicity: ""
    property string patientOccupation: ""
    property string patientStudentCurrentGrade: ""
    property string patientAcademicQualification: ""
    property string patientPhone: ""
    property string patientEmail: ""
    property var patientAddress: ({ AddressLine1: "", AddressLine2: "", PostalCode: "", City: "", Country: "" })
    property string organizationName: ""
    property string organizationSite: ""
    property var uncorrectedVa: ({ OD: "", OS: "", Bino: "" })
    property ListModel eyeHealthConditions: ListModel {}
    property string otherEyeHealthConditions: ""
    property bool correctionGiven: false
    property string additionalComments: ""
    property int eyeNotation: 0
    property int vaNotation: 0
    property ListModel subjectiveRefraction: ListModel {}
    property ListModel currentGlasses: ListModel {}
    property bool folded: false
    property ListModel filteredPatients: ListModel {}
    property string headerSelected: "Results"

    property bool storeEdits: false
    property var reports: []
    readonly property alias card: loader.item
    property int builds: 0

    function reportsNamed(name) {
        return reports.filter(report => report.name === name)
    }

    function clearReports() {
        reports = []
    }

    function reload() {
        loader.active = false
        loader.active = true
    }

    // The stored patient row; {} is no patient.
    property var record: ({})

    function createListModel() {
        return tableComponent.createObject(host)
    }

    // Fills the card's inputs from `record`, as the pages load a patient.
    function loadRecord() {
        const row = record
        const hasPatient = Object.keys(row).length > 0
        const text = column => row[column] === undefined || row[column] === null ? "" : row[column]
        patientEthnicity = text("patient_ethnicity")
        patientOccupation = text("patient_occupation")
        patientStudentCurrentGrade = text("patient_student_current_grade")
        patientAcademicQualification = text("patient_academic_qualification")
        patientPhone = text("patient_phone")
        patientEmail = text("patient_email")
        patientAddress = hasPatient ? PatientFields.parseAddress(row.patient_address)
                                    : PatientFields.noPatientAddress()
        organizationName = text("organization_name")
        organizationSite = text("organization_site")
        uncorrectedVa = hasPatient ? { OD: text("uncorrected_va_right"), OS: text("uncorrected_va_left"),
                                       Bino: text("uncorrected_va_bino") }
                                   : { OD: "-", OS: "-", Bino: "-" }
        const conditions = createListModel()
        if (hasPatient) {
            for (const element of PatientFields.parseEyeHealthConditions(row.eye_health_conditions))
                conditions.append(element)
        }
        eyeHealthConditions = conditions
        otherEyeHealthConditions = text("other_eye_health_conditions")
        correctionGiven = text("correction_given") === "1"
        additionalComments = text("additional_comments")
        const subjective = createListModel()
        PatientFields.fillPrescriptionTable(subjective, row, "subjective")
        const glasses = createListModel()
        PatientFields.fillPrescriptionTable(glasses, row, "glasses")
        subjectiveRefraction = subjective
        currentGlasses = glasses
    }

    function __reloadRecord(changes) {
        record = Object.assign({}, record, changes)
        loadRecord()
        reload()
    }

    // What the database does with each call (the patient's row is the one there is).
    function __storePrescription(name, prefix, table) {
        const list = PatientFields.prescriptionForStore(table)
        if (name === "subRefractionUpdated")
            MainController.updatePatientPrescription(list, studyID)
        else
            MainController.updatePatientGlasses(list, studyID)
        if (list.length < 8)
            return __reloadRecord({})
        const changes = {}
        const cell = value => value === "" ? "-" : value
        PatientFields.prescriptionRowWords.forEach((word, i) => {
            changes[prefix + "_" + word + "_right"] = cell(list[i].OD)
            changes[prefix + "_" + word + "_left"] = cell(list[i].OS)
            if (i >= PatientFields.firstBinocularRow)
                changes[prefix + "_" + word + "_bino"] = cell(list[i].Bino)
        })
        __reloadRecord(changes)
    }

    function __storeField(name, value) {
        const column = PatientFields.cardFieldColumns[name]
        const stored = PatientFields.cardFieldText(value)
        MainController.updatePatientField(column, stored, studyID)
        __reloadRecord({ [column]: stored === null ? "" : stored })
    }

    function __storeAddress(address) {
        MainController.updatePatientAddress(address, studyID)
        const parts = PatientFields.addressKeys.map(key => address[key] ?? "")
        __reloadRecord({ patient_address: parts.join(";"), country: parts[4] })
    }

    function __storeAcuity(va) {
        MainController.updatePatientVaUncorrected(va.OD, va.OS, va.Bino, studyID)
        const cell = value => value === "" ? "-" : value
        __reloadRecord({ uncorrected_va_right: cell(va.OD), uncorrected_va_left: cell(va.OS),
                         uncorrected_va_bino: cell(va.Bino) })
    }

    function __storeConditions(model) {
        const list = PatientFields.eyeConditionsForStore(model, record.eye_health_conditions)
        MainController.updatePatientEyeConditions(list, studyID)
        __reloadRecord({ eye_health_conditions: list.filter(c => c.checked).map(c => c.key).join(";") })
    }

    function __report(name, value) {
        __record(name, [value])
        if (!storeEdits)
            return
        if (name === "subRefractionUpdated")
            __storePrescription(name, "subjective", value)
        else if (name === "glassesUpdated")
            __storePrescription(name, "glasses", value)
        else if (name === "addressUpdated")
            __storeAddress(value)
        else if (name === "vaUncorrectedUpdated")
            __storeAcuity(value)
        else if (name === "eyeConditionsUpdated")
            __storeConditions(value)
        else
            __storeField(name, value)
    }

    function __record(name, args) {
        reports.push({ name: name, args: args })
    }

    function __store(property, value) {
        if (!storeEdits)
            return
        host[property] = value
        reload()
    }

    width: 1000
    height: 2400

    Loader {
        id: loader
        width: parent.width
        sourceComponent: cardComponent
        onLoaded: host.builds++
    }

    Component {
        id: tableComponent
        ListModel {}
    }

    Component {
        id: cardComponent

        PatientInfoWidget {
            studyID: host.studyID
            patientBirthday: host.patientBirthday
            patientGender: host.patientGender
            patientName: host.patientName
            patientEthnicity: host.patientEthnicity
            patientOccupation: host.patientOccupation
            patientStudentCurrentGrade: host.patientStudentCurrentGrade
            patientAcademicQualification: host.patientAcademicQualification
            patientPhone: host.patientPhone
            patientEmail: host.patientEmail
            patientAddress: host.patientAddress
            organizationName: host.organizationName
            organizationSite: host.organizationSite
            uncorrectedVa: host.uncorrectedVa
            eyeHealthConditions: host.eyeHealthConditions
            otherEyeHealthConditions: host.otherEyeHealthConditions
            correctionGiven: host.correctionGiven
            additionalComments: host.additionalComments
            eyeNotation: host.eyeNotation
            vaNotation: host.vaNotation
            subjectiveRefraction: host.subjectiveRefraction
            currentGlasses: host.currentGlasses
            folded: host.folded
            filteredPatients: host.filteredPatients
            headerSelected: host.headerSelected

            onGenderUpdated: (newGender) => {
                host.__record("genderUpdated", [newGender])
                host.__store("patientGender", newGender)
            }
            onBirthdayUpdated: (newBirth) => {
                host.__record("birthdayUpdated", [newBirth])
                host.__store("patientBirthday", newBirth)
            }
            onIdUpdated: (newId, index) => {
                host.__record("idUpdated", [newId, index])
                host.__store("studyID", index === -1 ? newId : host.studyID)
            }
            onNameUpdated: (newName) => {
                host.__record("nameUpdated", [newName])
                host.__store("patientName", newName)
            }
            onFoldWidget: (newFoldedState) => {
                host.__record("foldWidget", [newFoldedState])
                host.folded = newFoldedState
            }
            onSubRefractionUpdated: (value) => host.__report("subRefractionUpdated", value)
            onGlassesUpdated: (value) => host.__report("glassesUpdated", value)
            onEthnicityUpdated: (value) => host.__report("ethnicityUpdated", value)
            onOccupationUpdated: (value) => host.__report("occupationUpdated", value)
            onStudentCurrentGradeUpdated: (value) => host.__report("studentCurrentGradeUpdated", value)
            onAcademicQualificationUpdated: (value) => host.__report("academicQualificationUpdated", value)
            onPhoneUpdated: (value) => host.__report("phoneUpdated", value)
            onEmailUpdated: (value) => host.__report("emailUpdated", value)
            onAddressUpdated: (value) => host.__report("addressUpdated", value)
            onOrganizationNameUpdated: (value) => host.__report("organizationNameUpdated", value)
            onOrganizationSiteUpdated: (value) => host.__report("organizationSiteUpdated", value)
            onVaUncorrectedUpdated: (value) => host.__report("vaUncorrectedUpdated", value)
            onEyeConditionsUpdated: (value) => host.__report("eyeConditionsUpdated", value)
            onOtherEyeConditionsUpdated: (value) => host.__report("otherEyeConditionsUpdated", value)
            onCorrectionGivenUpdated: (value) => host.__report("correctionGivenUpdated", value)
            onCommentsUpdated: (value) => host.__report("commentsUpdated", value)
        }
    }
}
