import QtQuick
import QtQuick.Controls
import "../../global/."
import "../Messages/."
import "../UI/."

// The wizard's first page: at most one test per eye for the report.
Item {
    id: root

    required property ListModel rightTestsSelection
    required property ListModel leftTestsSelection
    required property bool subjRefrAvailable
    required property bool useSubjRefr
    property string studyId: ""
    property int eyeNotation: 0

    property bool odSelected: false
    property bool osSelected: false

    readonly property int __headerHeight: 20
    readonly property int __topMargin: 20
    readonly property int __spacingMargin: 15
    readonly property int __leftMargin: 15

    signal nextButtonClicked()
    signal goToSettingsScreen()
    signal goBack()

    // The label drops the text after its last space (the time of day).
    function __rowLabel(text) {
        const parts = String(text).split(" ")
        parts.pop()
        return parts.join(" ")
    }

    function __anyChecked(model) {
        for (let i = 0; i < model.count; ++i) {
            if (model.get(i).checked)
                return true
        }
        return false
    }

    // Returns the eye's flag after the click.
    function __toggle(model, index) {
        if (model.get(index).checked) {
            model.setProperty(index, "checked", false)
            return false
        }
        for (let i = 0; i < model.count; ++i)
            model.setProperty(i, "checked", false)
        model.setProperty(index, "checked", true)
        return true
    }

    Component.onCompleted: {
        odSelected = __anyChecked(rightTestsSelection)
        osSelected = __anyChecked(leftTestsSelection)
    }

    Text {
        id: title
        width: parent.width
        height: root.__headerHeight
        text: VxLanguage.translatedText.PatientReportMenu.PatientReport
        color: Colors.darkGray
        font.pixelSize: Sizes.h2FontSize
        font.family: Sizes.fontBold.font.family
        wrapMode: Text.WordWrap
    }

    Column {
        anchors.top: title.bottom
        anchors.topMargin: root.__topMargin / 2
        width: parent.width
        height: parent.height - root.__topMargin
        spacing: root.__topMargin

        ReportSettingsLink {
            onClicked: root.goToSettingsScreen()
        }

        Text {
            width: parent.width
            text: VxLanguage.translatedText.PatientReportMenu.SelectData
            wrapMode: Text.WordWrap
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: Sizes.b1FontSize
            color: Colors.darkGray
        }

        Row {
            width: parent.width
            height: 160

            Repeater {
                model: [
                    { rightEye: true, rows: root.rightTestsSelection },
                    { rightEye: false, rows: root.leftTestsSelection }
                ]

                Column {
                    id: eyeColumn
                    required property var modelData
                    readonly property bool rightEye: modelData.rightEye

                    width: parent.width / 2
                    height: parent.height
                    spacing: root.__spacingMargin

                    Text {
                        id: eyeTitle
                        objectName: eyeColumn.rightEye ? "odTitle" : "osTitle"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        font.pixelSize: Sizes.h3FontSize
                        color: Colors.slateGray
                        text: root.eyeNotation === 0
                              ? (eyeColumn.rightEye ? VxLanguage.translatedText.PatientRecord.OD
                                                    : VxLanguage.translatedText.PatientRecord.OS)
                              : (eyeColumn.rightEye ? VxLanguage.translatedText.Settings.R
                                                    : VxLanguage.translatedText.Settings.L)
                    }

                    ListView {
                        id: list
                        objectName: eyeColumn.rightEye ? "rightList" : "leftList"
                        width: parent.width
                        height: parent.height - eyeTitle.height - root.__spacingMargin
                        clip: true
                        spacing: root.__spacingMargin
                        model: eyeColumn.modelData.rows
                        interactive: contentHeight > height
                        boundsBehavior: Flickable.StopAtBounds
                        ScrollBar.vertical: ScrollBarDefault {
                            visible: list.contentHeight > list.height
                        }

                        delegate: Rectangle {
                            id: row
                            required property int index
                            required property bool checked
                            required property string text
                            required property bool valid

                            objectName: "testRow" + index
                            width: 140
                            height: Math.max(25, label.implicitHeight)
                            x: eyeColumn.rightEye ? 0 : list.width - width - 10
                            color: Colors.vxWhite
                            enabled: valid

                            Item {
                                id: box
                                objectName: "checkBox"
                                width: 25
                                height: 25
                                x: eyeColumn.rightEye ? 0 : row.width - width
                                anchors.verticalCenter: parent.verticalCenter

                                ReportCheckMark {
                                    anchors.centerIn: parent
                                    checked: row.checked
                                    valid: row.valid
                                }
                                MouseArea {
                                    anchors.fill: parent
                                    cursorShape: Qt.PointingHandCursor
                                    onClicked: {
                                        const selected = root.__toggle(eyeColumn.modelData.rows, row.index)
                                        if (eyeColumn.rightEye)
                                            root.odSelected = selected
                                        else
                                            root.osSelected = selected
                                    }
                                }
                            }

                            Text {
                                id: label
                                objectName: "rowLabel"
                                width: 100
                                x: eyeColumn.rightEye ? 40 : 0
                                anchors.verticalCenter: parent.verticalCenter
                                horizontalAlignment: eyeColumn.rightEye ? Text.AlignLeft : Text.AlignRight
                                text: root.__rowLabel(row.text)
                                font.pixelSize: Sizes.b3FontSize
                                color: row.valid ? Colors.slateGray : Colors.lightGray
                            }
                        }
                    }
                }
            }
        }

        StandardButton {
            id: nextButton
            objectName: "nextButton"
            width: parent.width
            text: VxLanguage.translatedText.PatientReportMenu.Next
            bkgColor: Colors.vxOrange
            opacity: (root.odSelected || root.osSelected) ? 1 : 0.6
            onClicked: {
                if (opacity === 1)
                    root.nextButtonClicked()
            }
        }
    }
}
