import QtQuick
import QtQuick.Controls

// The previous and next arrows that page one eye's row of result cards; the host
// moves the row.
Item {
    id: root

    readonly property int __btnHeight: 15

    signal leftPressed()
    signal rightPressed()

    width: parent ? parent.width : 0
    height: __btnHeight

    component ArrowButton: Button {
        id: arrow

        required property string iconSource
        required property string pressedIcon

        width: root.__btnHeight
        height: root.__btnHeight
        padding: 0
        hoverEnabled: false
        background: Item {}
        contentItem: Image {
            source: arrow.pressed ? arrow.pressedIcon : arrow.iconSource
            fillMode: Image.PreserveAspectFit
            sourceSize.width: root.__btnHeight * 0.8
            sourceSize.height: root.__btnHeight * 0.8
        }

        HoverHandler {
            cursorShape: Qt.PointingHandCursor
        }
    }

    ArrowButton {
        id: returnBtn
        objectName: "returnBtn"
        anchors.left: parent.left
        iconSource: "qrc:/assets/images/ReturnArrowGray.svg"
        pressedIcon: "qrc:/assets/images/ReturnArrowOrange.svg"
        onClicked: root.leftPressed()
    }

    ArrowButton {
        id: forwardBtn
        objectName: "forwardBtn"
        anchors.right: parent.right
        iconSource: "qrc:/assets/images/ForwardArrowGray.svg"
        pressedIcon: "qrc:/assets/images/ForwardArrowOrange.svg"
        onClicked: root.rightPressed()
    }
}
