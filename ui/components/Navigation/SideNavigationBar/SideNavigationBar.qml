import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import "../../../global/."
import "../../UI/."

// The section switcher of Large screens: three tabs, the language row and the
// maker's logo. currentIndex is the main view's section index (0 Patient Log,
// 1 My Device, 2 Support); the bar writes the user's choice into it.
Pane {
    id: root

    required property int currentIndex

    signal languageClicked()

    property real __tabItemSize: Sizes.itemNavBarHeight
    property real __tabIconSize: 0.8 * __tabItemSize
    readonly property string __makerSiteUrl: "https://www.tarnholm.example/"

    leftPadding: 0
    rightPadding: 0
    Material.background: Colors.background
    Material.elevation: 8

    // The style's pane background and shadow, without the style's layers.
    background: Item {
        ElevationShadow {
            source: paneGround
            elevation: root.enabled ? root.Material.elevation : 0
        }

        Rectangle {
            id: paneGround
            anchors.fill: parent
            color: root.Material.backgroundColor
            radius: 2
        }
    }

    Item {
        id: tabColumn
        anchors.top: parent.top
        anchors.left: parent.left
        width: root.width
        height: tabBar.count * root.__tabItemSize

        TabBar {
            id: tabBar

            anchors.fill: parent
            Material.background: "transparent"
            Material.accent: "transparent"
            currentIndex: root.currentIndex
            onCurrentIndexChanged: root.currentIndex = currentIndex

            // The tabs stack into a column: each hangs from the one above.
            SideNavTabButton {
                id: patientLogTab
                objectName: "patientLogTab"
                anchors.top: parent.top
                anchors.left: parent.left
                width: Sizes.sideNavBarWidth
                height: root.__tabItemSize
                tabIndex: TabBar.index
                isActive: root.currentIndex === tabIndex
                activeIconSource: "qrc:/assets/images/PatientLogSelected.svg"
                inactiveIconSource: "qrc:/assets/images/PatientLogNotSelected.svg"
                tabLabel: VxLanguage.translatedText.PatientLog.Log
            }

            SideNavTabButton {
                id: myDeviceTab
                objectName: "myDeviceTab"
                anchors.top: patientLogTab.bottom
                anchors.left: parent.left
                width: Sizes.sideNavBarWidth
                height: root.__tabItemSize
                tabIndex: TabBar.index
                isActive: root.currentIndex === tabIndex
                activeIconSource: "qrc:/assets/images/MyDeviceSelected.svg"
                inactiveIconSource: "qrc:/assets/images/MyDeviceNotSelected.svg"
                tabLabel: VxLanguage.translatedText.Device.Device
            }

            SideNavTabButton {
                id: supportTab
                objectName: "supportTab"
                anchors.top: myDeviceTab.bottom
                anchors.left: parent.left
                width: Sizes.sideNavBarWidth
                height: root.__tabItemSize
                tabIndex: TabBar.index
                isActive: root.currentIndex === tabIndex
                activeIconSource: "qrc:/assets/images/SupportSelected.svg"
                inactiveIconSource: "qrc:/assets/images/SupportNotSelected.svg"
                tabLabel: VxLanguage.translatedText.Support.Support
            }
        }
    }

    Item {
        id: languageBtn
        objectName: "languageBtn"
        anchors.top: tabColumn.bottom
        anchors.left: parent.left
        width: root.width
        height: root.__tabItemSize
        clip: true

        Image {
            id: languageIcon
            anchors.left: parent.left
            anchors.leftMargin: 0.2 * root.__tabItemSize
            anchors.verticalCenter: parent.verticalCenter
            width: root.__tabIconSize
            height: root.__tabIconSize
            fillMode: Image.PreserveAspectFit
            sourceSize.width: root.__tabIconSize
            sourceSize.height: root.__tabIconSize
            source: languageArea.pressed ? "qrc:/assets/images/LanguageDarkGray.svg"
                                         : "qrc:/assets/images/LanguageLightGray.svg"
        }

        Text {
            anchors.left: languageIcon.right
            anchors.leftMargin: 0.1 * Sizes.itemNavBarHeight
            anchors.right: parent.right
            anchors.rightMargin: 0.1 * root.__tabItemSize
            anchors.verticalCenter: parent.verticalCenter
            text: VxLanguage.translatedText.Settings.Language
            font.pixelSize: Sizes.h3FontSize
            color: languageArea.pressed ? Colors.darkGray : Colors.lightGray
            wrapMode: Text.NoWrap
            elide: Text.ElideNone
            clip: true
        }

        MouseArea {
            id: languageArea
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: root.languageClicked()
        }
    }

    Rectangle {
        id: logoContainer
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: root.width
        implicitHeight: 40
        color: "transparent"

        Image {
            id: logo
            anchors.bottom: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            width: 0.5 * logoContainer.width
            fillMode: Image.PreserveAspectFit
            sourceSize.width: 0.5 * logoContainer.width
            source: "qrc:/assets/images/Tarnholm2Logo.svg"

            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: Qt.openUrlExternally(root.__makerSiteUrl)
            }
        }
    }
}
