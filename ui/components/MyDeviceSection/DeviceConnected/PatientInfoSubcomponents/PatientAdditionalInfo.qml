import QtQuick
import "../../../../global/."

// Stand-in for the additional-information section: its interface and its title.
Item {
    required property string ethnicity
    required property string occupation
    required property string studentCurrentGrade
    required property string academicQualification
    required property string phone
    required property string email
    required property bool addressEmpty
    required property bool folded

    signal ethnicityUpdated(string ethnicity)
    signal occupationUpdated(string occupation)
    signal studentCurrentGradeUpdated(string studentCurrentGrade)
    signal academicQualificationUpdated(string academicQualification)
    signal phoneUpdated(string phone)
    signal emailUpdated(string email)

    implicitHeight: 245
    visible: !folded

    StandInTitle {
        text: VxLanguage.translatedText.PatientRecord.AdditionalInfo
    }
}
