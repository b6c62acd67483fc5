import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Fusion
import QtQuick.Layouts
import "../../../../global/."
import "../../../UI/."

// The patient's ocular health on the patient card: the uncorrected visual acuity of
// each eye and both, the ocular conditions ticked in a pop-up list, other conditions,
// and whether a correction was given. The acuity record and the conditions list are
// the host's own objects, edited in place and reported whole.
CardSection {
    id: root

    required property var vaUncorrected
    required property ListModel eyeConditions
    required property string otherEyeConditions
    required property bool correctionGiven
    required property int vaNotation
    property int eyeNotation: 0

    signal vaUncorrectedUpdated(var vaUncorrected)
    signal eyeConditionsUpdated(ListModel eyeConditions)
    signal otherEyeConditionsUpdated(string otherEyeConditions)
    signal correctionGivenUpdated(bool correctionGiven)

    readonly property int __rowHeaderWidth: Sizes.rowHeaderWidth
    readonly property int __rowHeaderHeight: Sizes.rowHeaderHeight

    // True while no condition is ticked.
    function isEmptyModel(myModel): bool {
        for (let i = 0; myModel && i < myModel.count; ++i) {
            if (myModel.get(i).checked)
                return false
        }
        return true
    }

    function isEmpty(): bool {
        return isEmptyVar(vaUncorrected) && isEmptyModel(eyeConditions) && isEmptyField(otherEyeConditions)
                && !correctionGiven
    }

    function __acuity(key) {
        const value = vaUncorrected ? vaUncorrected[key] : undefined
        return value === undefined || value === null || value === "-" ? "" : value
    }

    function __acuityCommitted(key, value) {
        vaUncorrected[key] = value
        empty = isEmpty()
        vaUncorrectedUpdated(vaUncorrected)
    }

    function __conditionsClosed() {
        empty = isEmpty()
        eyeConditionsUpdated(eyeConditions)
    }

    emptyIcon: "qrc:/assets/images/EyeLightGray.svg"
    filledIcon: "qrc:/assets/images/EyeDarkGray.svg"
    title: VxLanguage.translatedText.PatientRecord.OcularHealthInfo
    implicitHeight: headerIconContainer.height + container.height + 20

    Component.onCompleted: empty = isEmpty()

    component HeadingCell: Rectangle {
        property alias text: headingText.text

        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.preferredWidth: root.__rowHeaderWidth
        Layout.preferredHeight: root.__rowHeaderHeight

        Text {
            id: headingText
            anchors.top: parent.top
            anchors.horizontalCenter: parent.horizontalCenter
            font.pixelSize: Sizes.b2FontSize
            font.family: Sizes.fontBold.font.family
            color: Colors.darkGray
        }
    }

    component Acuity: VisualAcuityTextInput {
        Layout.alignment: Qt.AlignCenter
        Layout.fillHeight: true
        vaNotation: root.vaNotation
    }

    GridLayout {
        id: container
        objectName: "container"
        width: root.width
        height: 240
        anchors.top: root.headerTextContainer.bottom
        anchors.topMargin: 20
        columns: 1
        rowSpacing: 10

        Rectangle {
            id: vaUncorrectedContainer
            objectName: "vaUncorrectedContainer"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignHCenter | Qt.AlignTop
            Layout.preferredHeight: childrenRect.height
            Layout.minimumHeight: childrenRect.height

            Text {
                id: vaUncorrectedHeader
                objectName: "vaUncorrectedHeader"
                width: parent.width
                anchors.top: parent.top
                anchors.left: parent.left
                text: VxLanguage.translatedText.PatientRecord.UncorrectedVisualAcuity
                font.pixelSize: Sizes.b2FontSize
                font.family: Sizes.fontBold.font.family
                wrapMode: Text.WordWrap
                verticalAlignment: Text.AlignBottom
                color: root.isEmptyVar(root.vaUncorrected) ? Colors.lightGray : Colors.darkGray
            }

            GridLayout {
                width: parent.width
                anchors.top: vaUncorrectedHeader.bottom
                anchors.topMargin: 10
                columns: 4
                columnSpacing: 20
                rowSpacing: 5

                Rectangle {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                }
                HeadingCell {
                    text: root.eyeNotation === 0 ? VxLanguage.translatedText.PatientRecord.OD
                                                 : VxLanguage.translatedText.Settings.R
                }
                HeadingCell {
                    text: root.eyeNotation === 0 ? VxLanguage.translatedText.PatientRecord.OS
                                                 : VxLanguage.translatedText.Settings.L
                }
                HeadingCell {
                    objectName: "bothEyesHeading"
                    text: root.eyeNotation === 0 ? VxLanguage.translatedText.PatientRecord.OU
                                                 : VxLanguage.translatedText.Settings.R + "+"
                                                   + VxLanguage.translatedText.Settings.L
                }

                Rectangle {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredWidth: root.__rowHeaderWidth
                    Layout.preferredHeight: root.__rowHeaderHeight

                    Text {
                        anchors.top: parent.top
                        anchors.left: parent.left
                        text: "VA"
                        textFormat: Text.RichText
                        font.pixelSize: Sizes.b2FontSize
                        color: Colors.darkGray
                        verticalAlignment: Text.AlignVCenter
                    }

                    MouseArea {
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.WhatsThisCursor
                        onEntered: vaToolTip.visible = true
                        onExited: vaToolTip.visible = false
                    }

                    ToolTip {
                        id: vaToolTip
                        delay: 400
                        timeout: 3000
                        contentItem: Text {
                            text: VxLanguage.translatedText.PatientRecord.VAToolTip
                            font.pixelSize: Sizes.b3FontSize
                            color: Colors.darkGray
                        }
                        background: Rectangle {
                            border.color: Colors.darkGray
                            color: Colors.backgroundGray
                            radius: 10
                        }
                    }
                }
                Acuity {
                    id: vaOD
                    objectName: "vaOD"
                    vaLogMAR: root.__acuity("OD")
                    onEditingFinished: (value) => root.__acuityCommitted("OD", value)
                    onTabPushed: vaOS.forceFocus = true
                }
                Acuity {
                    id: vaOS
                    objectName: "vaOS"
                    vaLogMAR: root.__acuity("OS")
                    onEditingFinished: (value) => root.__acuityCommitted("OS", value)
                    onTabPushed: vaBino.forceFocus = true
                }
                Acuity {
                    id: vaBino
                    objectName: "vaBino"
                    vaLogMAR: root.__acuity("Bino")
                    onEditingFinished: (value) => root.__acuityCommitted("Bino", value)
                    onTabPushed: vaOD.forceFocus = true
                }
            }
        }

        Rectangle {
            id: eyeConditionsContainer
            objectName: "eyeConditionsContainer"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignHCenter | Qt.AlignTop
            Layout.preferredHeight: childrenRect.height
            Layout.minimumHeight: childrenRect.height

            Text {
                id: eyeConditionsHeader
                objectName: "eyeConditionsHeader"
                width: parent.width / 2
                anchors.top: parent.top
                anchors.left: parent.left
                text: VxLanguage.translatedText.PatientRecord.OcularConditions
                font.pixelSize: Sizes.b2FontSize
                font.family: Sizes.fontBold.font.family
                // A word longer than the half ("Augenerkrankungen:") breaks rather than
                // running into the button.
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                verticalAlignment: Text.AlignBottom
                color: root.isEmptyModel(root.eyeConditions) ? Colors.lightGray : Colors.darkGray
            }

            Rectangle {
                id: eyeConditionsButton
                objectName: "eyeConditionsButton"
                width: parent.width / 2 - anchors.leftMargin
                height: eyeConditionsHeader.height
                anchors.top: parent.top
                anchors.left: eyeConditionsHeader.right
                anchors.leftMargin: 10
                color: Colors.fadeGray
                border.color: Colors.slateGray
                border.width: 1
                radius: 3

                MouseArea {
                    objectName: "eyeConditionsButtonArea"
                    anchors.fill: parent
                    onClicked: eyeConditionsPopup.open()
                }

                Text {
                    anchors.fill: parent
                    text: VxLanguage.translatedText.PatientRecord.Select
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font.pixelSize: Sizes.b3FontSize
                    color: Colors.darkGray
                }

                Popup {
                    id: eyeConditionsPopup
                    objectName: "eyeConditionsPopup"
                    width: eyeConditionsButton.width + 80
                    height: Math.min(200, eyeConditionsList.contentHeight)
                    x: -80
                    modal: false
                    focus: true
                    dim: false
                    onClosed: root.__conditionsClosed()

                    background: Rectangle {
                        color: Colors.fadeGray
                        border.color: Colors.slateGray
                        radius: 3
                    }

                    contentItem: ListView {
                        id: eyeConditionsList
                        objectName: "eyeConditionsList"
                        model: root.eyeConditions
                        clip: true
                        spacing: 5
                        interactive: height < contentHeight

                        ScrollBar.vertical: ScrollBarDefault {
                            anchors.right: parent.right
                            visible: eyeConditionsList.height < eyeConditionsList.contentHeight
                        }

                        delegate: Rectangle {
                            id: conditionRow

                            required property int index
                            required property string key
                            required property bool checked

                            width: ListView.view.width
                            height: Math.max(eyeConditionBox.height, eyeConditionText.height)
                            color: "transparent"

                            ConditionCheckBox {
                                id: eyeConditionBox
                                objectName: "eyeConditionBox"
                                anchors.left: parent.left
                                anchors.verticalCenter: parent.verticalCenter
                                ticked: conditionRow.checked
                                onCheckedChanged: {
                                    if (checked !== conditionRow.checked)
                                        root.eyeConditions.setProperty(conditionRow.index, "checked", checked)
                                }
                            }

                            Text {
                                id: eyeConditionText
                                objectName: "eyeConditionText"
                                width: conditionRow.width - eyeConditionBox.width - 10
                                anchors.left: eyeConditionBox.right
                                anchors.verticalCenter: parent.verticalCenter
                                text: VxLanguage.translatedText.PatientRecord[conditionRow.key] ?? ""
                                wrapMode: Text.WordWrap
                                verticalAlignment: Text.AlignVCenter
                                horizontalAlignment: Text.AlignLeft
                                font.pixelSize: Sizes.b3FontSize
                                color: Colors.darkGray
                            }
                        }
                    }
                }
            }
        }

        InfoTextRow {
            id: otherConditionsRow
            stem: "otherConditions"
            label: VxLanguage.translatedText.PatientRecord.OtherOcularConditions
            value: root.otherEyeConditions
            typedLimit: 30
            onCommitted: (value) => {
                root.otherEyeConditions = value
                root.empty = root.isEmpty()
                root.otherEyeConditionsUpdated(root.otherEyeConditions)
            }
        }

        Rectangle {
            id: correctionGivenContainer
            objectName: "correctionGivenContainer"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignHCenter | Qt.AlignTop
            Layout.preferredHeight: childrenRect.height
            Layout.minimumHeight: childrenRect.height

            Text {
                id: correctionGivenHeader
                objectName: "correctionGivenHeader"
                width: parent.width / 2
                anchors.top: parent.top
                anchors.left: parent.left
                text: VxLanguage.translatedText.PatientRecord.CorrectionGiven
                font.pixelSize: Sizes.b2FontSize
                font.family: Sizes.fontBold.font.family
                wrapMode: Text.WordWrap
                verticalAlignment: Text.AlignBottom
                color: root.correctionGiven ? Colors.darkGray : Colors.lightGray
            }

            ConditionCheckBox {
                id: correctionGivenCheckBox
                objectName: "correctionGivenCheckBox"
                anchors.top: parent.top
                anchors.verticalCenter: correctionGivenHeader.verticalCenter
                anchors.left: correctionGivenHeader.right
                anchors.leftMargin: 10
                ticked: root.correctionGiven
                onCheckedChanged: {
                    if (checked === root.correctionGiven)
                        return
                    root.correctionGiven = checked
                    root.empty = root.isEmpty()
                    root.correctionGivenUpdated(root.correctionGiven)
                }
            }
        }
    }
}
