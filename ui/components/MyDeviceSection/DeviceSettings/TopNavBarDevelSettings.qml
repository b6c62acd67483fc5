import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import "../../../global/."
import "../../Layout/."
import "../../UI/."

// The developer settings page's toolbar: back and the title.
ToolBar {
    id: root

    signal returnBtnClicked()

    readonly property int __backBtnHeight: 50
    readonly property int __sectionNameContainerHeight: 35

    width: parent ? parent.width : 0
    height: Sizes.topNavBarMinHeight
    Material.background: Colors.background
    Material.elevation: 4

    background: ElevatedBarBackground {
        elevation: root.Material.elevation
    }

    TopNavBarContent {
        anchors.topMargin: Sizes.topNavBarPadding - 5

        TopNavBarBackButton {
            id: backButton
            objectName: "develBackButton"
            onClicked: root.returnBtnClicked()
        }

        Text {
            objectName: "develSettingsTitle"
            anchors.top: backButton.bottom
            height: root.__sectionNameContainerHeight
            text: VxLanguage.translatedText.Settings.Developer
            color: Colors.darkGray
            font.pixelSize: Sizes.h1FontSize
            font.family: Sizes.fontBold.font.family
            verticalAlignment: Text.AlignVCenter
        }
    }
}
