import QtQuick
import QtQuick.Controls
import "../../global/."

// One caption of a column-header row. As the add-patient button it is orange,
// takes clicks and explains itself in a tool tip.
Rectangle {
    id: root

    required property string componentText
    required property bool isButton

    signal addPatientBtnClicked()

    height: parent ? parent.height : 0
    color: "transparent"

    Text {
        id: text
        objectName: "captionText"
        width: root.width - 5
        height: root.height
        text: root.componentText
        color: root.isButton ? Colors.vxOrange : Colors.slateGray
        font.pixelSize: Sizes.b2FontSize
        font.family: Sizes.fontBold.font.family
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: Text.AlignLeft
        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        clip: true

        MouseArea {
            id: addPatientArea
            objectName: "addPatientArea"
            anchors.fill: parent
            enabled: root.isButton
            hoverEnabled: root.isButton
            cursorShape: root.isButton ? Qt.PointingHandCursor : Qt.ArrowCursor
            onClicked: root.addPatientBtnClicked()
            onEntered: addPatientBtnToolTip.visible = true
            onExited: addPatientBtnToolTip.visible = false
        }

        ToolTip {
            id: addPatientBtnToolTip
            objectName: "addPatientBtnToolTip"
            parent: text
            enabled: root.isButton
            visible: false
            delay: 400
            timeout: 3000

            contentItem: Text {
                text: VxLanguage.translatedText.PatientLog.AddPatient
                font.pixelSize: Sizes.b3FontSize
            }
            background: Rectangle {
                radius: 10
                border.color: Colors.darkGray
                color: Colors.backgroundGray
            }
        }
    }
}
