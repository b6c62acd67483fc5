import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import BrenvikSolo.Cpp.Extensions 1.0
import "../../../global/."
import "../../../store/."
import "../../Layout/."
import "../../HamburgerMenu/."
import "../../UI/."

// The header of the detailed results page: the way back, which result is shown (the
// patient's study identifier or the device's patient number, the eye, the test and
// the date) and the options menu. It owns no data; the menu's choices go up unchanged.
ToolBar {
    id: root

    required property string studyID
    required property int patientID
    required property string patientEye
    required property string patientTest
    required property string patientDate
    required property bool zernikesFromShadow
    required property int diopterPrecision
    required property int axisPrecision
    required property int cylinderNotation
    required property int eyeNotation
    required property int keratometryUnit
    required property int keratometryIndex
    required property int matchCurrentDevice
    required property int deviceModel
    required property int vaNotation
    required property bool deviceConnected
    required property string language
    required property ListModel languageOptions

    signal returnBtnClicked()
    signal languageSelectedChanged(string newLanguageID)
    signal displayConfigurationChanged(int diopterPrecision, int axisPrecision, int cylinderNotation,
                                       int eyeNotation, int keratometryUnit, int keratometryIndex,
                                       int matchCurrentDevice, int vaNotation)
    signal signOutBtnClicked()

    readonly property int __backBtnHeight: 50
    readonly property int __sectionNameContainerHeight: 35
    readonly property bool __large: ViewportStore.screenType === Sizes.ScreenSize.Large
    readonly property string __eyeLabel: patientEye === "OD"
        ? (eyeNotation === 0 ? VxLanguage.translatedText.PatientRecord.OD : VxLanguage.translatedText.Settings.R)
        : (eyeNotation === 0 ? VxLanguage.translatedText.PatientRecord.OS : VxLanguage.translatedText.Settings.L)
    readonly property string __eyeAndTest: __eyeLabel + " " + VxLanguage.translatedText.PatientRecord.Test + " "
                                           + patientTest

    // The options pane hangs over the page below the bar.
    z: 1
    width: parent ? parent.width : 0
    height: Sizes.topNavBarMinHeight + dateSection.height + (__large ? 0 : __sectionNameContainerHeight)
    Material.elevation: 4

    background: ElevatedBarBackground {
        elevation: root.Material.elevation
    }

    TopNavBarContent {
        id: content
        anchors.rightMargin: 0

        Column {
            anchors.fill: parent

            Item {
                id: backBtnContainer
                objectName: "backBtnContainer"
                width: childrenRect.width
                height: root.__backBtnHeight

                Image {
                    id: backBtnIcon
                    objectName: "backBtnIcon"
                    anchors.verticalCenter: parent.verticalCenter
                    source: "qrc:/assets/images/ReturnArrowGray.svg"
                    sourceSize: Qt.size(Sizes.b2FontSize, Sizes.b2FontSize)
                    fillMode: Image.PreserveAspectFit
                }

                Text {
                    id: backBtnText
                    objectName: "backBtnText"
                    anchors.left: backBtnIcon.right
                    height: parent.height
                    leftPadding: 5
                    text: VxLanguage.translatedText.PatientRecord.Back
                    verticalAlignment: Text.AlignVCenter
                    color: Colors.slateGray
                    font.pixelSize: Sizes.b2FontSize
                }

                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.returnBtnClicked()
                }
            }

            Item {
                id: headerContainer
                objectName: "headerContainer"
                anchors.left: parent.left
                anchors.right: parent.right
                height: root.__sectionNameContainerHeight

                Text {
                    id: boldSectionName
                    objectName: "boldSectionName"
                    height: parent.height
                    verticalAlignment: Text.AlignVCenter
                    font.pixelSize: Sizes.h1FontSize
                    font.family: Sizes.fontBold.font.family
                    color: Colors.darkGray
                    clip: true
                    text: root.studyID !== "-"
                          ? VxLanguage.translatedText.PatientLog.Patient + " " + root.studyID
                          : VxLanguage.translatedText.PatientLog.DeviceID + " " + String(root.patientID).padStart(4, "0")
                }

                Text {
                    objectName: "boldSectionPatientInfo"
                    visible: root.__large
                    anchors.left: boldSectionName.right
                    anchors.leftMargin: 10
                    anchors.right: parent.right
                    height: parent.height
                    verticalAlignment: Text.AlignVCenter
                    font.pixelSize: Sizes.h1FontSize
                    color: Colors.darkGray
                    clip: true
                    text: root.__eyeAndTest
                }
            }

            Text {
                objectName: "boldSectionPatientInfoDown"
                visible: !root.__large
                width: parent.width
                height: visible ? root.__sectionNameContainerHeight : 0
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: Sizes.h1FontSize
                color: Colors.darkGray
                text: root.__eyeAndTest
            }

            Text {
                id: dateSection
                objectName: "dateSection"
                width: parent.width
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: Sizes.b2FontSize
                color: Colors.darkGray
                text: root.patientDate
            }
        }

        HamburgerMenu {
            id: hamburgerMenu
            objectName: "hamburgerMenu"
            anchors.fill: parent
            page: root.zernikesFromShadow ? ENUMS.SUPPORT_PAGE : ENUMS.DETAILED_RESULTS_PAGE
            language: root.language
            languageOptions: root.languageOptions
            deviceModel: root.deviceModel
            diopterPrecision: root.diopterPrecision
            axisPrecision: root.axisPrecision
            cylinderNotation: root.cylinderNotation
            eyeNotation: root.eyeNotation
            keratometryUnit: root.keratometryUnit
            keratometryIndex: root.keratometryIndex
            vaNotation: root.vaNotation
            matchCurrentDevice: root.matchCurrentDevice
            deviceConnected: root.deviceConnected

            onLanguageSelectedChanged: newLanguageID => root.languageSelectedChanged(newLanguageID)
            onSignOutBtnClicked: root.signOutBtnClicked()
            onDisplayConfigurationChanged: (diopterPrecision, axisPrecision, cylinderNotation, eyeNotation,
                                            keratometryUnit, keratometryIndex, matchCurrentDevice, vaNotation) =>
                root.displayConfigurationChanged(diopterPrecision, axisPrecision, cylinderNotation, eyeNotation,
                                                 keratometryUnit, keratometryIndex, matchCurrentDevice, vaNotation)
        }
    }
}
