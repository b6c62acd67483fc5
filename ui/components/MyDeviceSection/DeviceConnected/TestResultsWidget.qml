import QtQuick
import QtQuick.Controls
import "../../../global/."
import "PatientInfoSubcomponents/."
import "TestResultsSubcomponents/."

// A patient's result sets on a horizontal timeline: right-eye cards above the bar,
// left-eye cards below, the newest set at the left. Shared by the connected-device
// page and the patient page; it keeps no data and reports the user's actions.
Item {
    id: root

    required property var resultsGrouped
    required property string date
    required property string studyId
    required property string headerSelected
    property bool newShadow: false
    required property bool keratometry
    required property bool keratometryMm
    required property int eyeNotation
    required property int patientAge
    required property bool screeningEnabled
    // False while the patient database cannot be written: no result set is added or unlinked.
    property bool editable: true

    readonly property int __eyeHeaderWidth: 60
    readonly property int __eyeHeaderHeight: 30
    readonly property int __itemHeight: 45
    readonly property real __iconHeight: __itemHeight * 0.7

    signal detailedResultBtnPressed(string eye, int test, string date, string patientId, string serialNumber,
                                    string resetIndex)
    signal screeningResultBtnPressed(string eye, int test, string date, string patientId, string serialNumber,
                                     string resetIndex)
    signal unassignResultBtnPressed(string date)
    // A group's badge names its result set too, {patientId, serialNumber, resetIndex}:
    // dates do not tell sets apart. Follows the badge's unassignResultBtnPressed.
    signal unassignSetPressed(string date, var resultSet)
    signal addResultBtnClicked()

    function __groupWidth(nRight, nLeft) {
        const n = Math.max(nRight, nLeft, 1)
        return n * (Sizes.resultCardWidth + 15) - 5 * n + 30
    }

    implicitHeight: titleTextContainer.height + testResultsContainer.height

    Item {
        id: titleTextContainer
        objectName: "titleTextContainer"
        width: parent.width
        height: Sizes.widgetHeaderHeight

        Row {
            height: parent.height
            spacing: 8

            Text {
                height: parent.height
                verticalAlignment: Text.AlignVCenter
                text: VxLanguage.translatedText.PatientRecord.TestResults
                font.family: Sizes.fontBold.font.family
                font.pixelSize: Sizes.b1FontSize
                color: Colors.slateGray
            }

            Item {
                id: iconWrapper
                objectName: "iconWrapper"
                anchors.verticalCenter: parent.verticalCenter
                width: root.__iconHeight * 0.6
                height: width
                visible: root.editable && (root.headerSelected === "Patients" || root.studyId !== "")

                Image {
                    id: addResultIcon
                    objectName: "addResultIcon"
                    anchors.fill: parent
                    fillMode: Image.PreserveAspectFit
                    sourceSize.width: width
                    sourceSize.height: height
                    source: root.headerSelected === "Patients" ? "qrc:/assets/images/AddDarkGray.svg"
                                                               : "qrc:/assets/images/UnassignDarkGray.svg"
                }

                MouseArea {
                    id: addResultArea
                    objectName: "addResultArea"
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: {
                        if (root.headerSelected === "Patients")
                            root.addResultBtnClicked()
                        else
                            root.unassignResultBtnPressed(root.date)
                    }
                    onEntered: addResultBtnToolTip.visible = true
                    onExited: addResultBtnToolTip.visible = false
                }

                CopyToolTip {
                    id: addResultBtnToolTip
                    timeout: 3000
                    text: root.headerSelected === "Patients" ? VxLanguage.translatedText.PatientRecord.AddResult
                                                             : VxLanguage.translatedText.PatientRecord.UnassignRecord
                }
            }
        }
    }

    ScrollBar {
        id: dateScrollBar
        objectName: "dateScrollBar"
        anchors.top: titleTextContainer.bottom
        width: parent.width
        height: 5
        orientation: Qt.Horizontal
        policy: ScrollBar.AlwaysOn
        visible: dateScroll.contentWidth > root.width
        size: dateScroll.width / Math.max(dateScroll.contentWidth, 1)
        position: dateScroll.contentX / Math.max(dateScroll.contentWidth, 1)
        onPositionChanged: if (active) dateScroll.contentX = position * dateScroll.contentWidth
    }

    Item {
        id: testResultsContainer
        objectName: "testResultsContainer"
        anchors.top: dateScrollBar.bottom
        width: parent.width
        height: root.keratometry ? Sizes.testResultsWidgetKeratometryHeight : Sizes.testResultsWidgetHeight

        Rectangle {
            id: timeline
            width: parent.width
            height: 20
            anchors.verticalCenter: parent.verticalCenter
            color: Colors.darkGray
        }

        Flickable {
            id: dateScroll
            objectName: "dateScroll"
            anchors.fill: parent
            clip: true
            contentWidth: dateRow.width
            contentHeight: height
            flickableDirection: Flickable.HorizontalFlick
            interactive: dateRow.width > width

            Row {
                id: dateRow
                height: parent.height

                Repeater {
                    model: root.resultsGrouped

                    delegate: Item {
                        required property var modelData

                        objectName: "dateGroup"

                        width: root.__groupWidth(modelData.nRightTests, modelData.nLeftTests)
                        height: dateRow.height

                        DateTest {
                            width: parent.width
                            height: timeline.height
                            headerSelected: root.headerSelected
                            date: modelData.date
                            rightResults: modelData.rightResults
                            leftResults: modelData.leftResults
                            nRightTests: modelData.nRightTests
                            nLeftTests: modelData.nLeftTests
                            keratometry: root.keratometry
                            keratometryMm: root.keratometryMm
                            eyeNotation: root.eyeNotation
                            newShadow: root.newShadow
                            patientAge: root.patientAge
                            screeningEnabled: root.screeningEnabled
                            unlinkable: root.editable
                            onDetailedResultBtnPressed: (eye, test, date, patientId, serialNumber, resetIndex) =>
                                root.detailedResultBtnPressed(eye, test, date, patientId, serialNumber, resetIndex)
                            onScreeningResultBtnPressed: (eye, test, date, patientId, serialNumber, resetIndex) =>
                                root.screeningResultBtnPressed(eye, test, date, patientId, serialNumber, resetIndex)
                            onUnassignResultBtnPressed: date => {
                                root.unassignResultBtnPressed(date)
                                root.unassignSetPressed(date, { patientId: modelData.patientId,
                                                                serialNumber: modelData.serialNumber,
                                                                resetIndex: modelData.resetIndex })
                            }
                        }
                    }
                }

                Item {
                    objectName: "placeholderGroup"
                    width: visible ? root.__groupWidth(0, 0) : 0
                    height: dateRow.height
                    visible: !root.resultsGrouped || root.resultsGrouped.length === 0

                    ListModel { id: emptyRight }
                    ListModel { id: emptyLeft }

                    DateTest {
                        width: parent.width
                        height: timeline.height
                        headerSelected: root.headerSelected
                        date: root.date
                        rightResults: emptyRight
                        leftResults: emptyLeft
                        nRightTests: 0
                        nLeftTests: 0
                        keratometry: root.keratometry
                        keratometryMm: root.keratometryMm
                        eyeNotation: root.eyeNotation
                        newShadow: root.newShadow
                        patientAge: root.patientAge
                        screeningEnabled: root.screeningEnabled
                    }
                }
            }
        }

        Item {
            id: odosheader
            width: parent.width
            height: 20
            anchors.verticalCenter: parent.verticalCenter

            component EyeLabel: Text {
                width: root.__eyeHeaderWidth
                height: root.__eyeHeaderHeight
                verticalAlignment: Text.AlignVCenter
                font.family: Sizes.fontBold.font.family
                font.pixelSize: Sizes.b1FontSize
                color: Colors.darkGray
            }

            EyeLabel {
                objectName: "odLabel"
                anchors.bottom: parent.top
                text: root.eyeNotation === 0 ? VxLanguage.translatedText.PatientRecord.OD
                                             : VxLanguage.translatedText.Settings.R
            }

            EyeLabel {
                objectName: "osLabel"
                anchors.top: parent.bottom
                text: root.eyeNotation === 0 ? VxLanguage.translatedText.PatientRecord.OS
                                             : VxLanguage.translatedText.Settings.L
            }
        }
    }
}
