import QtQuick
import QtQuick.Layouts
import "../../../../global/."
import "../../../../global/PatientFields.js" as PatientFields

// One labelled one-line value of an additional-information section: "--" when blank,
// at most 14 characters and "..." at rest, edited in place on a click. A commit
// reports the value, or null for a blank one. The stem names the row's parts:
// "phone" gives phoneContainer, phoneHeader and phoneTextInput.
Rectangle {
    id: row

    required property string stem
    required property string label
    required property var value
    // The most characters the user may type.
    property int typedLimit: 100
    property alias validator: textInput.validator
    readonly property alias textInput: textInput

    signal committed(var value)

    objectName: stem + "Container"
    Layout.fillWidth: true
    Layout.alignment: Qt.AlignHCenter | Qt.AlignTop
    Layout.preferredHeight: childrenRect.height
    Layout.minimumHeight: childrenRect.height
    implicitHeight: childrenRect.height

    Text {
        id: header
        objectName: row.stem + "Header"
        width: row.width / 2
        anchors.top: parent.top
        anchors.left: parent.left
        text: row.label
        font.pixelSize: Sizes.b2FontSize
        font.family: Sizes.fontBold.font.family
        color: PatientFields.isBlank(textInput.text) ? Colors.lightGray : Colors.darkGray
        // A word longer than the half breaks rather than running into the field.
        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        verticalAlignment: Text.AlignBottom
    }

    InlineTextInput {
        id: textInput
        objectName: row.stem + "TextInput"
        width: row.width / 2 - anchors.leftMargin
        height: header.height
        anchors.top: parent.top
        anchors.left: header.right
        anchors.leftMargin: 10
        fullText: PatientFields.isBlank(row.value) ? "" : row.value
        sizeText: 14
        typedLimit: row.typedLimit
        font.pixelSize: Sizes.b2FontSize
        color: PatientFields.isBlank(fullText) ? Colors.lightGray : Colors.darkGray
        verticalAlignment: TextInput.AlignBottom
        onCommitFinished: row.committed(PatientFields.isBlank(fullText) ? null : fullText)
    }

    MouseArea {
        objectName: row.stem + "ClickArea"
        anchors.fill: textInput
        cursorShape: Qt.IBeamCursor
        onClicked: textInput.setEditing(true)
    }
}
