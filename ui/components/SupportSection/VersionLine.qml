import QtQuick
import "../../global/."

// "Version 4.1.0" along the bottom of a support page.
Item {
    height: 60
    anchors.left: parent.left
    anchors.right: parent.right
    anchors.bottom: parent.bottom

    Text {
        objectName: "versionText"
        anchors.fill: parent
        text: VxLanguage.translatedText.Support.Version + " " + Qt.application.version
        font.pixelSize: Sizes.b3FontSize
        color: Colors.darkGray
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
