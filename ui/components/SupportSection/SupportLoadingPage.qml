import QtQuick
import QtQuick.Controls
import "../../global/."
import "../Messages/."

// Covers the technical support page while a transfer or a service request runs:
// a spinner, "Obtaining device information ... (40%)" and Cancel.
Rectangle {
    id: root

    property int progressPercent: -1

    signal cancelClicked()

    color: Colors.vxWhite

    // Takes the clicks meant for the page below.
    MouseArea {
        anchors.fill: parent
    }

    BusyIndicator {
        width: 60
        height: 60
        running: root.visible
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: loadingText.top
        anchors.bottomMargin: 30
    }

    Text {
        id: loadingText
        objectName: "loadingText"
        anchors.centerIn: parent
        width: parent.width
        text: VxLanguage.translatedText.Messages.ObtainingDeviceInformation
              + (root.progressPercent >= 0 ? " (" + root.progressPercent + "%)" : "")
        color: Colors.slateGray
        font.pixelSize: Sizes.h3FontSize
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
    }

    StandardButton {
        objectName: "loadingCancelButton"
        anchors.top: loadingText.bottom
        anchors.topMargin: 30
        anchors.horizontalCenter: parent.horizontalCenter
        width: 260
        text: VxLanguage.translatedText.PatientLog.Cancel
        bkgColor: Colors.lightGray
        onClicked: root.cancelClicked()
    }
}
