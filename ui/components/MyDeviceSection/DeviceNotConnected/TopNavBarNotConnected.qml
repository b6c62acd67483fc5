import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import BrenvikSolo.Cpp.Extensions 1.0
import "../../../global/."
import "../../Layout/."
import "../../HamburgerMenu/."
import "../../UI/."

// The header of the device discovery page: the page title and the options menu.
// The menu's signals go up unchanged; the page acts on them.
ToolBar {
    id: root

    required property string language
    required property ListModel languageOptions
    required property int dataUsagePolicy

    signal languageSelectedChanged(string newLanguageID)
    signal signOutBtnClicked()
    signal dataPolicyChanged(int status)

    readonly property int __sectionNameContainerHeight: 35

    // The options pane hangs over the page below the bar.
    z: 1
    width: parent ? parent.width : 0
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
            objectName: "notConnectedTitle"
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            width: content.width - Sizes.topNavBarButtonSize - Sizes.lateralPadding
            height: root.__sectionNameContainerHeight
            text: VxLanguage.translatedText.Device.Add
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
            page: ENUMS.NOT_CONNECTED_PAGE
            language: root.language
            languageOptions: root.languageOptions

            // The data-usage value reaches menus that take it.
            Component.onCompleted: {
                if ("dataUsagePolicy" in hamburgerMenu)
                    hamburgerMenu.dataUsagePolicy = Qt.binding(() => root.dataUsagePolicy)
            }
        }

        // Menus that lack an entry lack its signal too.
        Connections {
            target: hamburgerMenu
            ignoreUnknownSignals: true

            function onLanguageSelectedChanged(newLanguageID) {
                root.languageSelectedChanged(newLanguageID)
            }
            function onSignOutBtnClicked() {
                root.signOutBtnClicked()
            }
            function onDataPolicyChanged(status) {
                root.dataPolicyChanged(status)
            }
        }
    }
}
