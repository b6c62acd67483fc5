import QtQuick
import QtQuick.Layouts
import "../../../../global/."

// The patient's additional information on the patient card: ethnicity, occupation,
// student grade, academic qualification, phone and e-mail. Its header stands for the
// address section too, so it is light grey only while both sections are blank.
CardSection {
    id: root

    required property string ethnicity
    required property string occupation
    required property string studentCurrentGrade
    required property string academicQualification
    required property string phone
    required property string email
    required property bool addressEmpty

    signal ethnicityUpdated(string ethnicity)
    signal occupationUpdated(string occupation)
    signal studentCurrentGradeUpdated(string studentCurrentGrade)
    signal academicQualificationUpdated(string academicQualification)
    signal phoneUpdated(string phone)
    signal emailUpdated(string email)

    function isEmpty(): bool {
        return isEmptyField(ethnicity) && isEmptyField(occupation) && isEmptyField(studentCurrentGrade)
                && isEmptyField(academicQualification) && isEmptyField(phone) && isEmptyField(email) && addressEmpty
    }

    // A committed row: its value is stored, the header settled, then the value reported.
    function __commit(property, value, report) {
        root[property] = value
        empty = isEmpty()
        report(root[property])
    }

    emptyIcon: "qrc:/assets/images/InfoLightGray.svg"
    filledIcon: "qrc:/assets/images/InfoDarkGray.svg"
    title: VxLanguage.translatedText.PatientRecord.AdditionalInfo
    implicitHeight: headerIconContainer.height + container.height + 20 - 75

    Component.onCompleted: empty = isEmpty()

    GridLayout {
        id: container
        objectName: "container"
        width: root.width
        height: 240
        anchors.top: root.headerTextContainer.bottom
        anchors.topMargin: 20
        columns: 1
        rowSpacing: 10

        InfoTextRow {
            stem: "ethnicity"
            label: VxLanguage.translatedText.PatientRecord.Ethnicity
            value: root.ethnicity
            typedLimit: 30
            onCommitted: (value) => root.__commit("ethnicity", value, root.ethnicityUpdated)
        }
        InfoTextRow {
            stem: "occupation"
            label: VxLanguage.translatedText.PatientRecord.Occupation
            value: root.occupation
            typedLimit: 30
            onCommitted: (value) => root.__commit("occupation", value, root.occupationUpdated)
        }
        InfoTextRow {
            stem: "studentCurrentGrade"
            label: VxLanguage.translatedText.PatientRecord.StudentCurrentGrade
            value: root.studentCurrentGrade
            typedLimit: 15
            onCommitted: (value) => root.__commit("studentCurrentGrade", value, root.studentCurrentGradeUpdated)
        }
        InfoTextRow {
            stem: "academicQualification"
            label: VxLanguage.translatedText.PatientRecord.AcademicQualification
            value: root.academicQualification
            typedLimit: 20
            onCommitted: (value) => root.__commit("academicQualification", value, root.academicQualificationUpdated)
        }
        InfoTextRow {
            stem: "phone"
            label: VxLanguage.translatedText.PatientRecord.PhoneNumber
            value: root.phone
            typedLimit: 15
            validator: RegularExpressionValidator {
                regularExpression: /^[+]?[0-9]*$/
            }
            onCommitted: (value) => root.__commit("phone", value, root.phoneUpdated)
        }
        InfoTextRow {
            stem: "email"
            label: VxLanguage.translatedText.PatientRecord.Email
            value: root.email
            typedLimit: 35
            onCommitted: (value) => root.__commit("email", value, root.emailUpdated)
        }
    }
}
