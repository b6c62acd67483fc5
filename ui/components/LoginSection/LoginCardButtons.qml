import QtQuick
import "../../global/."
import "../Messages/."

// Back at the left and OK at the right of a login card's bottom row.
Item {
    id: root

    property string okColor: Colors.vxOrange

    signal backButtonClicked()
    signal okButtonClicked()

    readonly property int __buttonWidth: 125
    readonly property int __buttonHeight: 52

    implicitHeight: __buttonHeight

    StandardButton {
        objectName: "backButton"
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        width: root.__buttonWidth
        height: root.__buttonHeight
        text: VxLanguage.translatedText.PatientRecord.Back
        bkgColor: Colors.lightGray

        onClicked: root.backButtonClicked()
    }

    StandardButton {
        objectName: "okButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        width: root.__buttonWidth
        height: root.__buttonHeight
        text: VxLanguage.translatedText.PatientLog.Ok
        bkgColor: root.okColor

        onClicked: root.okButtonClicked()
    }
}
