import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import QtQuick.Layouts
import "../../../global/."
import "../../../store/."
import "../../UI/."
import "../../Messages/."
import "PatientInfoSubcomponents/."

// The patient card: a foldable card that shows one patient record and lets the
// user edit it in place. It stores nothing and calls nothing: the host binds the
// record in, turns each edit signal into a stored edit, and builds the card anew.
// While the record has no study id, only the study id can be edited.
Rectangle {
    id: root

    required property string studyID
    required property string patientBirthday
    required property string patientGender
    required property string patientName
    required property string patientEthnicity
    required property string patientOccupation
    required property string patientStudentCurrentGrade
    required property string patientAcademicQualification
    required property string patientPhone
    required property string patientEmail
    required property var patientAddress
    required property string organizationName
    required property string organizationSite
    required property var uncorrectedVa
    required property ListModel eyeHealthConditions
    required property string otherEyeHealthConditions
    required property bool correctionGiven
    required property string additionalComments
    required property int eyeNotation
    required property int vaNotation
    required property ListModel subjectiveRefraction
    required property ListModel currentGlasses
    required property bool folded
    required property ListModel filteredPatients
    required property string headerSelected
    // False while the patient database cannot be written: the card shows its values and
    // takes no edits, its study id included; it still folds.
    property bool editable: true

    signal genderUpdated(string newGender)
    signal birthdayUpdated(string newBirth)
    signal idUpdated(string newId, int index)
    signal subRefractionUpdated(ListModel newPrescription)
    signal glassesUpdated(ListModel newGlasses)
    signal nameUpdated(string newName)
    signal foldWidget(bool newFoldedState)
    signal ethnicityUpdated(string ethnicity)
    signal occupationUpdated(string occupation)
    signal studentCurrentGradeUpdated(string studentCurrentGrade)
    signal academicQualificationUpdated(string academicQualification)
    signal phoneUpdated(string phone)
    signal emailUpdated(string email)
    signal addressUpdated(var address)
    signal organizationNameUpdated(string organizationName)
    signal organizationSiteUpdated(string organizationSite)
    signal vaUncorrectedUpdated(var vaUncorrected)
    signal eyeConditionsUpdated(ListModel eyeConditions)
    signal otherEyeConditionsUpdated(string otherEyeConditions)
    signal correctionGivenUpdated(bool correctionGiven)
    signal commentsUpdated(string comments)

    property alias idTextInput: basicInfoComponent.idTextInput
    // A field of the card is being edited. A committed field leaves the focus with the
    // pane itself, which holds nothing typed: the card may then be rebuilt at once.
    readonly property bool hasInputFocus: info.activeFocus && Window.activeFocusItem !== info

    readonly property int __minGridWidth: 230
    readonly property int __maxGridWidth: 300
    readonly property int __gridHeightMobileFolded: 80
    readonly property int __gridHeightMobileTop: 1025
    readonly property int __gridHeightMobileMiddle: 925
    readonly property int __gridHeightMobileBottom: 320
    readonly property int __gridHeightDesktopTop: 350
    readonly property int __gridHeightDesktopMiddle: 350
    readonly property int __gridHeightDesktopBottom: 210
    readonly property int __verticalMargin: 10

    readonly property bool __large: ViewportStore.screenType === Sizes.ScreenSize.Large
    readonly property bool __studyIdEmpty: studyID === "" || studyID === "-" || studyID === "--"

    // A row's fixed height: its height base less the column's two margins.
    function __rowHeight(largeBase, unfoldedBase) {
        if (__large)
            return largeBase - 2 * __verticalMargin
        return (folded ? __gridHeightMobileFolded : unfoldedBase) - 2 * __verticalMargin
    }

    color: "transparent"
    implicitHeight: titleTextContainer.height + info.height

    Rectangle {
        id: titleTextContainer
        width: parent.width
        height: Sizes.widgetHeaderHeight
        anchors.top: parent.top
        color: "transparent"

        Text {
            id: titleText
            anchors.fill: parent
            text: VxLanguage.translatedText.PatientRecord.PatientInfo
            font.pixelSize: Sizes.b1FontSize
            font.family: Sizes.fontBold.font.family
            color: Colors.slateGray
            verticalAlignment: Text.AlignVCenter
        }
    }

    Pane {
        id: info
        objectName: "info"

        property int radius: 20

        anchors.top: titleTextContainer.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        focus: true
        Material.elevation: 4
        Material.background: Colors.background
        contentHeight: {
            if (!root.__large)
                return root.folded ? root.__gridHeightMobileFolded
                                   : root.__gridHeightMobileTop + root.__gridHeightMobileMiddle
                                     + root.__gridHeightMobileBottom
            return root.folded ? root.__gridHeightDesktopTop
                               : root.__gridHeightDesktopTop + root.__gridHeightDesktopMiddle
                                 + root.__gridHeightDesktopBottom
        }

        background: Rectangle {
            color: info.Material.background
            radius: info.radius
            layer.enabled: info.enabled && info.Material.elevation > 0
            layer.effect: ElevationEffect {
                elevation: info.Material.elevation
            }
        }

        ColumnLayout {
            objectName: "cardFields"
            anchors.fill: parent
            enabled: root.editable
            anchors.topMargin: root.__verticalMargin
            anchors.bottomMargin: root.__verticalMargin

            GridLayout {
                id: colContainer
                objectName: "colContainer"
                Layout.preferredWidth: parent.width
                Layout.alignment: Qt.AlignTop
                Layout.minimumHeight: root.__rowHeight(root.__gridHeightDesktopTop, root.__gridHeightMobileTop)
                Layout.maximumHeight: Layout.minimumHeight
                flow: root.__large ? GridLayout.LeftToRight : GridLayout.TopToBottom

                PatientBasicInfo {
                    id: basicInfoComponent
                    objectName: "basicInfoComponent"
                    Layout.fillWidth: true
                    Layout.minimumWidth: root.__minGridWidth
                    Layout.maximumWidth: root.__maxGridWidth
                    Layout.alignment: Qt.AlignHCenter | Qt.AlignTop
                    folded: root.folded
                    studyID: root.studyID
                    patientName: root.patientName
                    patientGender: root.patientGender
                    patientBirthday: root.patientBirthday
                    filteredPatients: root.filteredPatients
                    headerSelected: root.headerSelected
                    separatorWidth: spacerHor1.width
                    onBirthdayUpdated: (newBirthday) => root.birthdayUpdated(newBirthday)
                    onGenderUpdated: (newGender) => root.genderUpdated(newGender)
                    onIdUpdated: (newId, index) => root.idUpdated(newId, index)
                    onNameUpdated: (newName) => root.nameUpdated(newName)
                    onEmptyStudyId: msg.open()
                }

                HorizontalSeparator {
                    visible: !root.__large && !root.folded
                    Layout.fillWidth: true
                    Layout.minimumWidth: root.__minGridWidth
                    Layout.maximumWidth: root.__maxGridWidth
                    Layout.alignment: Qt.AlignCenter
                }

                VerticalSeparator {
                    visible: root.__large
                    Layout.fillHeight: true
                    Layout.maximumHeight: root.__gridHeightDesktopTop - 2 * root.__verticalMargin
                    Layout.alignment: Qt.AlignTop
                }

                SubjectiveRefraction {
                    id: subjectiveRefraction
                    objectName: "subjectiveRefraction"
                    visible: root.__large || !root.folded
                    Layout.fillWidth: true
                    Layout.minimumWidth: root.__minGridWidth
                    Layout.maximumWidth: root.__maxGridWidth
                    Layout.alignment: Qt.AlignHCenter | Qt.AlignTop
                    subjectiveRefraction: root.subjectiveRefraction
                    eyeNotation: root.eyeNotation
                    vaNotation: root.vaNotation
                    onSubRefractionUpdated: (newPrescription) => root.subRefractionUpdated(newPrescription)

                    EditGuard {
                        visible: root.__studyIdEmpty
                        onClicked: msg.open()
                    }
                }

                HorizontalSeparator {
                    id: spacerHor1
                    visible: !root.__large && !root.folded
                    Layout.fillWidth: true
                    Layout.minimumWidth: root.__minGridWidth
                    Layout.maximumWidth: root.__maxGridWidth
                    Layout.alignment: Qt.AlignCenter
                }

                VerticalSeparator {
                    visible: root.__large
                    Layout.fillHeight: true
                    Layout.maximumHeight: root.__gridHeightDesktopTop - 2 * root.__verticalMargin
                    Layout.alignment: Qt.AlignTop
                }

                CurrentGlasses {
                    objectName: "currentGlasses"
                    visible: root.__large || !root.folded
                    Layout.fillWidth: true
                    Layout.minimumWidth: root.__minGridWidth
                    Layout.maximumWidth: root.__maxGridWidth
                    Layout.alignment: Qt.AlignHCenter | Qt.AlignTop
                    currentGlasses: root.currentGlasses
                    eyeNotation: root.eyeNotation
                    vaNotation: root.vaNotation
                    onGlassesUpdated: (newGlasses) => root.glassesUpdated(newGlasses)

                    EditGuard {
                        visible: root.__studyIdEmpty
                        onClicked: msg.open()
                    }
                }
            }

            HorizontalSeparator {
                objectName: "upperSeparator"
                visible: !root.folded
                Layout.fillWidth: true
                Layout.minimumWidth: root.__minGridWidth
                Layout.maximumWidth: root.__large ? colContainer2.gridWidth : root.__maxGridWidth
                Layout.alignment: Qt.AlignCenter
            }

            GridLayout {
                id: colContainer2
                objectName: "colContainer2"

                // The span of the row's content, from the left edge of its first cell
                // to the right edge of its last.
                property int gridWidth: {
                    const span = patientEyesHealthlInfo.x + patientEyesHealthlInfo.width - patientAdditionalInfo.x
                    return isNaN(span) ? 0 : Math.trunc(span)
                }

                Layout.preferredWidth: parent.width
                Layout.alignment: Qt.AlignTop
                Layout.minimumHeight: root.__rowHeight(root.__gridHeightDesktopMiddle, root.__gridHeightMobileMiddle)
                Layout.maximumHeight: Layout.minimumHeight
                flow: root.__large ? GridLayout.LeftToRight : GridLayout.TopToBottom

                PatientAdditionalInfo {
                    id: patientAdditionalInfo
                    objectName: "patientAdditionalInfo"
                    Layout.fillWidth: true
                    Layout.minimumWidth: root.__minGridWidth
                    Layout.maximumWidth: root.__maxGridWidth
                    Layout.alignment: Qt.AlignHCenter | Qt.AlignTop
                    folded: root.folded
                    ethnicity: root.patientEthnicity
                    occupation: root.patientOccupation
                    studentCurrentGrade: root.patientStudentCurrentGrade
                    academicQualification: root.patientAcademicQualification
                    phone: root.patientPhone
                    email: root.patientEmail
                    addressEmpty: patientAddressInfo.empty
                    onEthnicityUpdated: (ethnicity) => root.ethnicityUpdated(ethnicity)
                    onOccupationUpdated: (occupation) => root.occupationUpdated(occupation)
                    onStudentCurrentGradeUpdated: (grade) => root.studentCurrentGradeUpdated(grade)
                    onAcademicQualificationUpdated: (qualification) => root.academicQualificationUpdated(qualification)
                    onPhoneUpdated: (phone) => root.phoneUpdated(phone)
                    onEmailUpdated: (email) => root.emailUpdated(email)

                    EditGuard {
                        visible: root.__studyIdEmpty
                        onClicked: msg.open()
                    }
                }

                VerticalSeparator {
                    separatorColor: "transparent"
                    visible: root.__large && !root.folded
                    Layout.fillHeight: true
                    Layout.maximumHeight: root.__gridHeightDesktopMiddle - 2 * root.__verticalMargin
                    Layout.alignment: Qt.AlignTop
                }

                PatientAddressInfo {
                    id: patientAddressInfo
                    objectName: "patientAddressInfo"
                    Layout.fillWidth: true
                    Layout.minimumWidth: root.__minGridWidth
                    Layout.maximumWidth: root.__maxGridWidth
                    Layout.alignment: Qt.AlignHCenter | Qt.AlignTop
                    folded: root.folded
                    address: root.patientAddress
                    organizationName: root.organizationName
                    organizationSite: root.organizationSite
                    onAddressUpdated: (address) => root.addressUpdated(address)
                    onOrganizationNameUpdated: (name) => root.organizationNameUpdated(name)
                    onOrganizationSiteUpdated: (site) => root.organizationSiteUpdated(site)

                    EditGuard {
                        visible: root.__studyIdEmpty
                        onClicked: msg.open()
                    }
                }

                HorizontalSeparator {
                    visible: !root.__large && !root.folded
                    Layout.fillWidth: true
                    Layout.minimumWidth: root.__minGridWidth
                    Layout.maximumWidth: root.__maxGridWidth
                    Layout.alignment: Qt.AlignCenter
                }

                VerticalSeparator {
                    visible: root.__large && !root.folded
                    Layout.fillHeight: true
                    Layout.maximumHeight: root.__gridHeightDesktopMiddle - 2 * root.__verticalMargin
                    Layout.alignment: Qt.AlignTop
                }

                PatientEyesHealthInfo {
                    id: patientEyesHealthlInfo
                    objectName: "patientEyesHealthlInfo"
                    Layout.fillWidth: true
                    Layout.minimumWidth: root.__minGridWidth
                    Layout.maximumWidth: root.__maxGridWidth
                    Layout.alignment: Qt.AlignHCenter | Qt.AlignTop
                    folded: root.folded
                    vaNotation: root.vaNotation
                    eyeNotation: root.eyeNotation
                    vaUncorrected: root.uncorrectedVa
                    eyeConditions: root.eyeHealthConditions
                    otherEyeConditions: root.otherEyeHealthConditions
                    correctionGiven: root.correctionGiven
                    onVaUncorrectedUpdated: (vaUncorrected) => root.vaUncorrectedUpdated(vaUncorrected)
                    onEyeConditionsUpdated: (eyeConditions) => root.eyeConditionsUpdated(eyeConditions)
                    onOtherEyeConditionsUpdated: (conditions) => root.otherEyeConditionsUpdated(conditions)
                    onCorrectionGivenUpdated: (correctionGiven) => root.correctionGivenUpdated(correctionGiven)

                    EditGuard {
                        visible: root.__studyIdEmpty
                        onClicked: msg.open()
                    }
                }
            }

            HorizontalSeparator {
                objectName: "lowerSeparator"
                visible: !root.folded
                Layout.fillWidth: true
                Layout.minimumWidth: root.__minGridWidth
                Layout.maximumWidth: root.__large ? colContainer2.gridWidth : root.__maxGridWidth
                Layout.alignment: Qt.AlignCenter
            }

            GridLayout {
                id: colContainer3
                objectName: "colContainer3"
                Layout.preferredWidth: parent.width
                Layout.alignment: Qt.AlignTop
                Layout.minimumHeight: root.__rowHeight(root.__gridHeightDesktopBottom, root.__gridHeightMobileBottom)
                Layout.maximumHeight: Layout.minimumHeight
                flow: root.__large ? GridLayout.LeftToRight : GridLayout.TopToBottom

                Rectangle {
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    Layout.maximumWidth: root.__maxGridWidth
                    Layout.alignment: Qt.AlignHCenter | Qt.AlignTop
                }

                PatientAdditionalComments {
                    id: patientAdditionalComments
                    objectName: "patientAdditionalComments"
                    Layout.fillWidth: true
                    Layout.minimumWidth: root.__minGridWidth
                    Layout.maximumWidth: colContainer2.gridWidth
                    Layout.alignment: Qt.AlignHCenter | Qt.AlignTop
                    folded: root.folded
                    comments: root.additionalComments
                    onCommentsUpdated: (comments) => root.commentsUpdated(comments)

                    EditGuard {
                        visible: root.__studyIdEmpty
                        onClicked: msg.open()
                    }
                }

                Rectangle {
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    Layout.maximumWidth: root.__maxGridWidth
                    Layout.alignment: Qt.AlignHCenter | Qt.AlignTop
                }
            }
        }

        Item {
            id: unfoldIndicator
            objectName: "unfoldIndicator"
            width: Sizes.b1FontSize
            height: Sizes.b1FontSize
            anchors.right: parent.right
            anchors.bottom: parent.bottom

            Image {
                width: Sizes.b1FontSize
                height: Sizes.b1FontSize
                anchors.centerIn: parent
                fillMode: Image.PreserveAspectFit
                sourceSize.width: Sizes.b1FontSize
                sourceSize.height: Sizes.b1FontSize
                source: "qrc:/assets/images/ReturnArrowGray.svg"
                rotation: root.folded ? 270 : 90
            }

            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: {
                    root.foldWidget(!root.folded)
                    info.focus = false
                }
            }
        }
    }

    Message {
        id: msg
        objectName: "msg"
        msgType: Message.Type.Warning
        primaryInfo: ""
        secondaryInfo: VxLanguage.translatedText.Messages.PatientInfoBlockedMsg2
        standardButtons: Message.Buttons.Ok
        onOkButtonClicked: msg.close()
        onCancelButtonClicked: msg.close()
    }
}
