import QtQuick
import "../../global/."

// "Try again in <n> seconds" under a locked login entry.
Text {
    required property int countdownValue

    text: VxLanguage.translatedText.Login.TryAgainIn + " " + countdownValue + " "
          + VxLanguage.translatedText.Login.Seconds
    color: Colors.lightGray
    font.pixelSize: Sizes.b1FontSize
    horizontalAlignment: Text.AlignHCenter
    wrapMode: Text.WordWrap
}
