import QtQuick
import "../../../global/."

// The back control of the settings toolbars: the arrow and "Back", one click area.
Item {
    id: root

    signal clicked()

    width: backArrow.width + 5 + backText.implicitWidth
    height: 50

    Image {
        id: backArrow
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        width: Sizes.b2FontSize
        height: Sizes.b2FontSize
        source: "qrc:/assets/images/ReturnArrowGray.svg"
        sourceSize.width: Sizes.b2FontSize
        sourceSize.height: Sizes.b2FontSize
        fillMode: Image.PreserveAspectFit
    }

    Text {
        id: backText
        anchors.left: backArrow.right
        anchors.leftMargin: 5
        height: parent.height
        text: VxLanguage.translatedText.PatientRecord.Back
        color: Colors.slateGray
        font.pixelSize: Sizes.b2FontSize
        verticalAlignment: Text.AlignVCenter
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }
}
