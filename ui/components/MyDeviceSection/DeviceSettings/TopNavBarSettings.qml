import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import "../../../global/."
import "../../Layout/."
import "../../UI/."

// The device settings page's toolbar: back, the title and, in the one-column
// layout, the settings search. Every change of the search text is reported.
ToolBar {
    id: root

    required property bool searchBarVisible

    signal returnBtnClicked()
    signal searchSettingsChanged(string query)

    readonly property int __backBtnHeight: 50
    readonly property int __sectionNameContainerHeight: 35
    readonly property int __searchBarHeight: 30
    readonly property int __searchBarWidth: 250

    width: parent ? parent.width : 0
    height: Sizes.topNavBarMinHeight + (searchBarVisible ? __searchBarHeight + 10 : 0)
    Material.background: Colors.background
    Material.elevation: 4

    background: ElevatedBarBackground {
        elevation: root.Material.elevation
    }

    TopNavBarContent {
        anchors.topMargin: Sizes.topNavBarPadding - 5

        TopNavBarBackButton {
            id: backButton
            objectName: "settingsBackButton"
            onClicked: root.returnBtnClicked()
        }

        Text {
            objectName: "settingsTitle"
            anchors.top: backButton.bottom
            height: root.__sectionNameContainerHeight
            text: VxLanguage.translatedText.Settings.Settings
            color: Colors.darkGray
            font.pixelSize: Sizes.h1FontSize
            font.family: Sizes.fontBold.font.family
            verticalAlignment: Text.AlignVCenter
        }

        SearchBarTopNavigation {
            id: searchBar
            objectName: "settingsSearchBar"
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            width: root.__searchBarWidth
            height: root.__searchBarHeight
            visible: root.searchBarVisible
            placeHolderText: VxLanguage.translatedText.Settings.SearchSettings

            onSearchTextChanged: (searchStr) => root.searchSettingsChanged(searchStr)
        }
    }
}
