import QtQuick
import "../../global/."
import "../Messages/."

// "Read and understood" with its countdown: the button acts only once the number
// has counted down from `countdownStart` to 0 and the tick after that has passed.
Row {
    id: root

    required property int countdownStart
    required property int tickInterval

    signal readAndUnderstoodClicked()

    spacing: 5

    StandardButton {
        id: understoodBtn
        objectName: "understoodBtn"

        property bool counterTriggered: false

        width: 150
        text: VxLanguage.translatedText.Login.ReadAndUnderstood
        bkgColor: counterTriggered ? Colors.vxOrange : Colors.lightGray

        onClicked: {
            if (counterTriggered)
                root.readAndUnderstoodClicked()
        }
    }

    Text {
        id: countDownText
        objectName: "countDownText"

        property int countdownValue: root.countdownStart

        anchors.verticalCenter: parent.verticalCenter
        text: countdownValue
        color: Colors.lightGray
        font.pointSize: Sizes.b1FontSize
        // Hidden by opacity: the row keeps its width.
        opacity: understoodBtn.counterTriggered ? 0 : 1
    }

    Timer {
        id: countdownTimer
        objectName: "countdownTimer"
        interval: root.tickInterval
        repeat: true
        running: true

        onTriggered: {
            if (countDownText.countdownValue > 0) {
                countDownText.countdownValue -= 1
                understoodBtn.counterTriggered = false
            } else {
                stop()
                understoodBtn.counterTriggered = true
            }
        }
    }
}
