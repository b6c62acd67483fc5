import QtQuick
import QtQuick.Controls
import "../../global/."

// The labelled multi-line description of the service-request form.
Rectangle {
    id: root

    property string fieldLabel: ""
    property string fieldPlaceholder: ""
    property bool readOnlyField: false
    property string initialValue: ""
    readonly property alias fieldText: textArea.text

    signal edited(string text)

    height: 210
    color: Colors.background
    radius: 8
    clip: true

    Column {
        anchors.fill: parent
        spacing: 16

        Text {
            id: label
            width: parent.width
            text: root.fieldLabel + " *"
            color: Colors.darkGray
            font.pixelSize: Sizes.b2FontSize
        }

        ScrollView {
            width: parent.width
            height: root.height - label.height - 8 - 16
            clip: true
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

            TextArea {
                id: textArea
                objectName: "descriptionTextArea"
                width: parent.width
                wrapMode: Text.Wrap
                font.pixelSize: Sizes.b2FontSize
                padding: 6
                color: Colors.darkGray
                selectByMouse: true
                readOnly: root.readOnlyField
                cursorVisible: !root.readOnlyField && activeFocus
                text: root.initialValue
                background: Rectangle {
                    color: Colors.fadeGray
                    radius: 8
                }
                onTextChanged: {
                    if (text !== root.initialValue)
                        root.edited(text)
                }

                // The style's placeholder keeps to one line; this one wraps.
                Text {
                    objectName: "descriptionPlaceholder"
                    anchors.fill: parent
                    anchors.margins: textArea.padding
                    visible: textArea.text === "" && !textArea.activeFocus
                    text: root.fieldPlaceholder
                    font: textArea.font
                    color: Colors.lightGray
                    wrapMode: Text.WordWrap
                }
            }
        }
    }
}
