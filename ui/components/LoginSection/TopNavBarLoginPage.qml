import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import BrenvikSolo.Cpp.Extensions 1.0
import "../../global/."
import "../Layout/."
import "../HamburgerMenu/."
import "../UI/."

// The header of the login pages: the page title and the options menu, which on
// these pages offers only the language. A chosen language goes up unchanged.
ToolBar {
    id: root

    required property string language
    required property ListModel languageOptions
    property string text: VxLanguage.translatedText.Login.Login

    signal languageSelectedChanged(string newLanguageID)

    readonly property int __sectionNameContainerHeight: 35

    // The options pane hangs over the page below the bar.
    z: 1
    height: Sizes.topNavBarMinHeight
    Material.elevation: 2

    background: ElevatedBarBackground {
        elevation: root.Material.elevation
    }

    TopNavBarContent {
        id: content
        anchors.topMargin: Sizes.topNavBarPadding - 5
        anchors.rightMargin: 0

        Text {
            objectName: "loginTitle"
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            width: content.width - Sizes.topNavBarButtonSize - Sizes.lateralPadding
            height: root.__sectionNameContainerHeight
            text: root.text
            color: Colors.darkGray
            font.pixelSize: Sizes.h1FontSize
            font.family: Sizes.fontBold.font.family
            verticalAlignment: Text.AlignBottom
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        }

        HamburgerMenu {
            id: hamburgerMenu
            objectName: "hamburgerMenu"
            anchors.fill: parent
            page: ENUMS.LOGIN_PAGE
            language: root.language
            languageOptions: root.languageOptions

            onLanguageSelectedChanged: (newLanguageID) => root.languageSelectedChanged(newLanguageID)
        }
    }
}
