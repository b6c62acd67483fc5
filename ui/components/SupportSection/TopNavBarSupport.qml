import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import BrenvikSolo.Cpp.Extensions 1.0
import "../../global/."
import "../Layout/."
import "../HamburgerMenu/."
import "../UI/."

// The header of the support tab: the title, a back control while the technical
// support page is open, and the options menu. Every choice leaves as a signal.
ToolBar {
    id: root

    required property string language
    required property ListModel languageOptions
    required property bool enableBackButton
    required property int dataUsagePolicy

    signal returnBtnClicked()
    signal languageSelectedChanged(string newLanguageID)
    signal signOutBtnClicked()
    signal dataPolicyChanged(int status)

    readonly property int __backBtnHeight: 50
    readonly property int __sectionNameContainerHeight: 35

    // The options pane hangs over the page below the bar.
    z: 1
    width: parent ? parent.width : 0
    height: Sizes.topNavBarMinHeight
    Material.elevation: 4

    background: ElevatedBarBackground {
        elevation: root.Material.elevation
    }

    TopNavBarContent {
        id: content
        anchors.topMargin: Sizes.topNavBarPadding - 5
        anchors.rightMargin: 0

        Rectangle {
            id: backControl
            objectName: "supportBackControl"
            anchors.left: parent.left
            anchors.top: parent.top
            height: root.__backBtnHeight
            width: backRow.width
            color: "transparent"
            visible: root.enableBackButton

            Row {
                id: backRow
                height: parent.height

                Image {
                    anchors.verticalCenter: parent.verticalCenter
                    source: "qrc:/assets/images/ReturnArrowGray.svg"
                    sourceSize.width: Sizes.b2FontSize
                    sourceSize.height: Sizes.b2FontSize
                    fillMode: Image.PreserveAspectFit
                }
                Text {
                    leftPadding: 5
                    height: parent.height
                    text: VxLanguage.translatedText.PatientRecord.Back
                    color: Colors.slateGray
                    font.pixelSize: Sizes.b2FontSize
                    verticalAlignment: Text.AlignVCenter
                }
            }

            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: root.returnBtnClicked()
            }
        }

        // Starts at the left as the other sections' titles do, also in a right-to-left
        // language, and wraps short of the options button.
        Text {
            objectName: "supportTitle"
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            width: content.width - Sizes.topNavBarButtonSize - 2 * Sizes.lateralPadding
            height: Math.max(root.__sectionNameContainerHeight, implicitHeight)
            text: VxLanguage.translatedText.Support.Support
            color: Colors.darkGray
            font.pixelSize: Sizes.h1FontSize
            font.family: Sizes.fontBold.font.family
            horizontalAlignment: Text.AlignLeft
            verticalAlignment: Text.AlignBottom
            wrapMode: Text.Wrap
        }

        HamburgerMenu {
            id: hamburgerMenu
            objectName: "hamburgerMenu"
            anchors.fill: parent
            page: ENUMS.SUPPORT_PAGE
            language: root.language
            languageOptions: root.languageOptions
            dataUsagePolicy: root.dataUsagePolicy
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
