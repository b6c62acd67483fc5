import QtQuick
import "../../global/."
import "../Messages/."

// The buttons along the bottom of a service-request page: grey on the left,
// orange on the right.
Row {
    id: root

    property string leftText: ""
    property string rightText: ""
    property int buttonWidth: 120

    signal leftClicked()
    signal rightClicked()

    height: left.height

    StandardButton {
        id: left
        objectName: "formLeftButton"
        width: root.buttonWidth
        text: root.leftText
        bkgColor: Colors.lightGray
        fontSize: Sizes.b1FontSize
        onClicked: root.leftClicked()
    }
    Item {
        width: root.width - 2 * root.buttonWidth
        height: 1
    }
    StandardButton {
        objectName: "formRightButton"
        width: root.buttonWidth
        text: root.rightText
        bkgColor: Colors.vxOrange
        fontSize: Sizes.b1FontSize
        onClicked: root.rightClicked()
    }
}
