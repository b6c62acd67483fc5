import QtQuick
import "../../../../global/."
import "../../../../global/PatientFields.js" as PatientFields

// The frame of the patient card's additional-information sections: hidden while the
// card is folded, and a header (icon and title) drawn light grey while the section
// holds no value. `empty` is the section's own: it sets it when it is completed and
// at each of its commits, never from a change of its inputs.
Item {
    id: root

    required property bool folded
    property bool empty: true
    property url emptyIcon
    property url filledIcon
    property string title
    property bool showsHeader: true
    readonly property int __devIconHeight: Sizes.devIconHeight
    readonly property alias headerIconContainer: headerIconContainer
    readonly property alias headerTextContainer: headerTextContainer

    function isEmptyField(myText): bool {
        return PatientFields.isBlank(myText)
    }

    // True when every value of the object is blank, or it has none.
    function isEmptyVar(myVar): bool {
        for (const key in myVar) {
            if (!isEmptyField(myVar[key]))
                return false
        }
        return true
    }

    function enableTextInput(enableState: bool, textInput) {
        textInput.setEditing(enableState)
    }

    visible: !folded

    Rectangle {
        id: headerIconContainer
        width: root.__devIconHeight
        height: root.__devIconHeight
        anchors.top: parent.top
        anchors.left: parent.left
        color: "transparent"

        RowIcon {
            objectName: "headerIcon"
            visible: root.showsHeader
            source: root.empty ? root.emptyIcon : root.filledIcon
            enabled: false
        }
    }

    Rectangle {
        id: headerTextContainer
        width: root.width - headerIconContainer.width
        height: root.__devIconHeight
        anchors.top: parent.top
        anchors.left: headerIconContainer.right
        color: "transparent"

        Text {
            objectName: "headerText"
            anchors.fill: parent
            visible: root.showsHeader
            text: root.title
            font.family: Sizes.fontBold.font.family
            font.pixelSize: Sizes.b1FontSize
            color: root.empty ? Colors.lightGray : Colors.darkGray
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.WordWrap
        }
    }
}
