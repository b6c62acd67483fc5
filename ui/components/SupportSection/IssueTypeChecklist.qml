import QtQuick
import QtQuick.Controls
import "../../global/."

// The issue types of the service request, one check box each. A toggle writes
// the row's `selected` and asks the page to rebuild its joined selection.
Rectangle {
    id: root

    required property ListModel issues

    signal selectionChanged()

    color: "transparent"
    implicitHeight: column.implicitHeight
    height: implicitHeight

    Column {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        spacing: 16

        Text {
            text: VxLanguage.translatedText.TechnicalSupport.IssueType + "*"
            color: Colors.darkGray
            font.pixelSize: Sizes.h3FontSize
        }
        Text {
            width: parent.width
            text: VxLanguage.translatedText.TechnicalSupport.IssueTypeExplanatoryText
            font.pixelSize: Sizes.b3FontSize
            color: Colors.darkGray
            wrapMode: Text.WordWrap
        }
        Column {
            width: parent.width
            spacing: 16

            Repeater {
                model: root.issues

                Row {
                    id: issueRow
                    required property int index
                    required property string label
                    required property bool selected
                    width: column.width
                    height: Math.max(box.implicitHeight, labelText.implicitHeight)
                    spacing: 16

                    CheckBox {
                        id: box
                        objectName: "issueCheckBox" + issueRow.index
                        width: 25
                        height: 25
                        padding: 0
                        anchors.verticalCenter: parent.verticalCenter
                        checked: issueRow.selected
                        onToggled: {
                            root.issues.setProperty(issueRow.index, "selected", checked)
                            root.selectionChanged()
                        }
                        indicator: Rectangle {
                            width: 17
                            height: 17
                            anchors.centerIn: parent
                            radius: 3
                            border.width: 1
                            border.color: issueRow.selected ? "transparent" : Colors.slateGray
                            color: issueRow.selected ? Colors.vxOrange : Colors.vxWhite

                            Image {
                                anchors.centerIn: parent
                                visible: issueRow.selected
                                source: "qrc:/assets/images/TickWhite.svg"
                                sourceSize.width: 17
                                sourceSize.height: 17
                                fillMode: Image.PreserveAspectFit
                            }
                        }
                    }
                    Text {
                        id: labelText
                        width: issueRow.width - 25 - 16
                        anchors.verticalCenter: parent.verticalCenter
                        text: issueRow.label
                        wrapMode: Text.WordWrap
                        font.pixelSize: Sizes.b2FontSize
                        color: Colors.darkGray
                    }
                }
            }
        }
    }
}
