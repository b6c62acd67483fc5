import QtQuick
import "../../global/."

// The "Report settings" shortcut of the wizard's pages: only the icon takes clicks.
Item {
    id: root

    signal clicked()

    width: parent ? parent.width : Sizes.topNavBarButtonSize
    height: Sizes.topNavBarButtonSize

    Rectangle {
        id: iconBox
        objectName: "settingsIcon"
        width: Sizes.topNavBarButtonSize
        height: Sizes.topNavBarButtonSize
        color: Colors.vxWhite

        Image {
            anchors.fill: parent
            source: "qrc:/assets/images/SettingsDarkGray.svg"
            sourceSize: Qt.size(Sizes.topNavBarButtonSize, Sizes.topNavBarButtonSize)
            fillMode: Image.PreserveAspectFit
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: root.clicked()
        }
    }

    Text {
        objectName: "settingsLabel"
        anchors.left: iconBox.right
        anchors.leftMargin: 10
        anchors.right: parent.right
        anchors.verticalCenter: iconBox.verticalCenter
        text: VxLanguage.translatedText.PatientReportMenu.ReportSettings
        color: Colors.slateGray
        font.pixelSize: Sizes.b1FontSize
        elide: Text.ElideRight
    }
}
