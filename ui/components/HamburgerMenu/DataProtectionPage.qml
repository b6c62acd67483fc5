import QtQuick
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
// After Material: the controls are Fusion's; Material gives only the card's look.
import QtQuick.Controls.Fusion
import "../../global/."
import "../UI/."

// The data protection and privacy policy with the consent check box. A pure view:
// the box shows whether the policy given is 1, and a click on it is reported at once.
// Only the user's click is reported: opening the page, or a new policy given to it,
// writes nothing.
Item {
    id: root

    required property int dataUsagePolicy

    signal dataPolicyChanged(int status)

    readonly property int __headerHeight: 30
    readonly property int __topMargin: 10
    readonly property int __leftMargin: 20

    Text {
        id: dataProtectionTabPageHeader
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: root.__leftMargin
        anchors.rightMargin: root.__leftMargin
        height: root.__headerHeight
        text: VxLanguage.translatedText.Login.DataProtectionTitle
        color: Colors.darkGray
        font.pixelSize: Sizes.h2FontSize
        font.family: Sizes.fontBold.font.family
        wrapMode: Text.WordWrap
    }

    Item {
        id: complianceContainer
        anchors.left: parent.left
        anchors.leftMargin: root.__leftMargin
        anchors.bottom: parent.bottom
        width: parent.width - root.__leftMargin
        height: parent.height - dataProtectionTabPageHeader.y - dataProtectionTabPageHeader.contentHeight
                - root.__topMargin

        Pane {
            id: paneContainer
            objectName: "paneContainer"

            property real radius: 5

            width: parent.width - 10
            // The consent sentence below keeps the room its lines need (four in German).
            height: Math.min(parent.height * 0.8, parent.height - rowContainer.height - 3 * root.__topMargin)
            Material.background: Colors.vxWhite
            Material.elevation: 4

            background: Rectangle {
                color: paneContainer.Material.background
                radius: paneContainer.radius
                layer.enabled: paneContainer.enabled && paneContainer.Material.elevation > 0
                layer.effect: ElevationEffect {
                    elevation: paneContainer.Material.elevation
                }
            }

            ScrollView {
                id: scrollView
                anchors.fill: parent
                clip: true
                ScrollBar.vertical: ScrollBarDefault {
                    parent: scrollView
                    anchors.right: parent.right
                    visible: scrollView.height < scrollView.contentHeight
                }

                TextArea {
                    id: complianceTextArea
                    objectName: "complianceTextArea"
                    width: scrollView.availableWidth
                    readOnly: true
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.WrapAtWordBoundaryOrAnywhere
                    font.pointSize: Sizes.b4FontSize
                    color: Colors.slateGray
                    text: VxLanguage.translatedText.Login.DataProtectionContent
                }
            }
        }

        Row {
            id: rowContainer
            anchors.top: paneContainer.bottom
            anchors.topMargin: 2 * root.__topMargin
            width: parent.width
            height: acceptPoliciesText.contentHeight
            spacing: 10

            CheckBox {
                id: acceptPoliciesCheckBox
                objectName: "acceptPoliciesCheckBox"
                anchors.verticalCenter: parent.verticalCenter
                width: 25
                height: 25
                padding: 0
                checked: root.dataUsagePolicy === 1

                onToggled: root.dataPolicyChanged(checked ? 1 : 0)

                indicator: Rectangle {
                    anchors.centerIn: parent
                    width: 17
                    height: 17
                    radius: 3
                    border.width: 1
                    border.color: acceptPoliciesCheckBox.checked ? "transparent" : Colors.slateGray
                    color: acceptPoliciesCheckBox.checked ? Colors.vxOrange : Colors.vxWhite

                    Image {
                        anchors.centerIn: parent
                        width: 17
                        height: 17
                        sourceSize.width: 17
                        sourceSize.height: 17
                        fillMode: Image.PreserveAspectFit
                        source: "qrc:/assets/images/TickWhite.svg"
                        visible: acceptPoliciesCheckBox.checked
                    }
                }
                contentItem: Item {}
            }

            Text {
                id: acceptPoliciesText
                objectName: "acceptPoliciesText"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 35
                text: VxLanguage.translatedText.Login.AcceptMessage
                color: Colors.slateGray
                font.pointSize: Sizes.b4FontSize
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignLeft
            }
        }
    }
}
