import QtQuick
import "../../ui/components/MyDeviceSection/DeviceConnected"

// Hosts one patient card as the two pages do: every input bound from a property of
// the host, the card built by a Loader, every signal recorded in `reports` as
// {name, args}. With `storeEdits`, an identity edit is stored into the host's
// property and the card is built anew inside the signal's handler, as the pages do
// after they have stored an edit.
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
            onSubRefractionUpdated: (value) => host.__record("subRefractionUpdated", [value])
            onGlassesUpdated: (value) => host.__record("glassesUpdated", [value])
            onEthnicityUpdated: (value) => host.__record("ethnicityUpdated", [value])
            onOccupationUpdated: (value) => host.__record("occupationUpdated", [value])
            onStudentCurrentGradeUpdated: (value) => host.__record("studentCurrentGradeUpdated", [value])
            onAcademicQualificationUpdated: (value) => host.__record("academicQualificationUpdated", [value])
            onPhoneUpdated: (value) => host.__record("phoneUpdated", [value])
            onEmailUpdated: (value) => host.__record("emailUpdated", [value])
            onAddressUpdated: (value) => host.__record("addressUpdated", [value])
            onOrganizationNameUpdated: (value) => host.__record("organizationNameUpdated", [value])
            onOrganizationSiteUpdated: (value) => host.__record("organizationSiteUpdated", [value])
            onVaUncorrectedUpdated: (value) => host.__record("vaUncorrectedUpdated", [value])
            onEyeConditionsUpdated: (value) => host.__record("eyeConditionsUpdated", [value])
            onOtherEyeConditionsUpdated: (value) => host.__record("otherEyeConditionsUpdated", [value])
            onCorrectionGivenUpdated: (value) => host.__record("correctionGivenUpdated", [value])
            onCommentsUpdated: (value) => host.__record("commentsUpdated", [value])
        }
    }
}
