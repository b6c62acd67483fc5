import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Fusion as Fusion
import "../../global/."
import "../Messages/."

// A modal "busy" pop-up: a running indicator, a short text and a Cancel button.
// It decides nothing: its owner opens it, handles the Cancel press and closes it.
Popup {
    id: root

    property string info: ""
    property int botMargin: 10

    signal cancelButtonClicked()

    readonly property int __windowWidth: 300
    readonly property int __windowHeight: 350
    readonly property int __cornerRadius: 25
    readonly property int __indicatorSize: 60
    readonly property int __cancelButtonWidth: 260

    width: __windowWidth
    height: __windowHeight
    anchors.centerIn: Overlay.overlay
    padding: 0
    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose

    background: Rectangle {
        color: Colors.vxWhite
        radius: root.__cornerRadius
    }

    contentItem: Item {
        Fusion.BusyIndicator {
            id: indicator
            objectName: "busyIndicator"
            anchors.horizontalCenter: parent.horizontalCenter
            y: root.height / 4
            width: root.__indicatorSize
            height: root.__indicatorSize
            running: true
        }

        Text {
            id: infoText
            objectName: "infoText"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: indicator.bottom
            anchors.topMargin: 20
            width: 0.8 * root.width
            text: root.info
            color: Colors.slateGray
            font.pixelSize: Sizes.h3FontSize
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }

        StandardButton {
            id: cancelBtn
            objectName: "cancelBtn"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: root.botMargin
            width: root.__cancelButtonWidth
            text: VxLanguage.translatedText.PatientLog.Cancel
            bkgColor: Colors.lightGray

            onClicked: root.cancelButtonClicked()
        }
    }
}
