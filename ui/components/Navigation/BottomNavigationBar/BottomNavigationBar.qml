import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import "../../../global/."

// The section switcher of Small and Medium screens. The bar is turned by 180
// degrees so that the style's current-tab line runs along its top edge; the
// tabs are therefore declared right to left (Support, My Device, Patient Log)
// and a tab's index here is 2 - its section index.
TabBar {
    id: root

    property real __tabIconSize: 0.5 * height
    property real __tabLabelFontSize: Sizes.b3FontSize
    property real __iconTopMargin: 0.1 * height

    contentWidth: parent ? parent.width : 0
    contentHeight: Sizes.itemNavBarHeight
    Material.accent: Colors.vxOrange
    Material.background: Colors.background
    Material.elevation: 2
    rotation: 180

    component BottomTab: TabButton {
        id: tab

        required property string selectedIcon
        required property string notSelectedIcon
        required property string tabText
        property int tabIndex: TabBar.index
        readonly property bool __current: root.currentIndex === tabIndex

        rotation: 180
        padding: 0

        background: Rectangle {
            color: tab.down ? Colors.activeBkgd : Colors.background
        }

        contentItem: Item {
            Image {
                id: icon
                anchors.top: parent.top
                anchors.topMargin: root.__iconTopMargin
                anchors.horizontalCenter: parent.horizontalCenter
                width: root.__tabIconSize
                height: root.__tabIconSize
                fillMode: Image.PreserveAspectFit
                sourceSize.width: root.__tabIconSize
                sourceSize.height: root.__tabIconSize
                source: tab.__current ? tab.selectedIcon : tab.notSelectedIcon
            }

            Text {
                anchors.top: icon.bottom
                anchors.horizontalCenter: parent.horizontalCenter
                text: tab.tabText
                font.pixelSize: root.__tabLabelFontSize
                wrapMode: Text.NoWrap
                color: tab.__current ? Colors.vxOrange : Colors.lightGray
            }
        }

        HoverHandler {
            cursorShape: Qt.PointingHandCursor
        }
    }

    BottomTab {
        id: supportTab
        objectName: "supportTab"
        selectedIcon: "qrc:/assets/images/SupportSelected.svg"
        notSelectedIcon: "qrc:/assets/images/SupportNotSelected.svg"
        tabText: VxLanguage.translatedText.Support.Support
    }

    BottomTab {
        id: myDeviceTab
        objectName: "myDeviceTab"
        selectedIcon: "qrc:/assets/images/MyDeviceSelected.svg"
        notSelectedIcon: "qrc:/assets/images/MyDeviceNotSelected.svg"
        tabText: VxLanguage.translatedText.Device.Device
    }

    BottomTab {
        id: patientLogTab
        objectName: "patientLogTab"
        selectedIcon: "qrc:/assets/images/PatientLogSelected.svg"
        notSelectedIcon: "qrc:/assets/images/PatientLogNotSelected.svg"
        tabText: VxLanguage.translatedText.PatientLog.Log
    }
}
