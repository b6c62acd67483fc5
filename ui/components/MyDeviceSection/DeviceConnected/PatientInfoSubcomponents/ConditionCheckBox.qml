import QtQuick
import QtQuick.Controls.Fusion
import "../../../../global/."

// The patient card's check box: an orange square with a white tick when `ticked`,
// a white square with a dark border otherwise. The look follows `ticked`, which the
// owner binds to its stored state, not the box's own `checked`.
CheckBox {
    id: box

    property bool ticked: false

    width: 25
    height: 25
    text: ""
    checked: ticked
    // A click has told the owner, which has stored the state: follow it again.
    onToggled: checked = Qt.binding(() => ticked)

    indicator: Rectangle {
        objectName: "indicator"
        width: 17
        height: 17
        anchors.centerIn: parent
        radius: 3
        border.width: 1
        border.color: box.ticked ? "transparent" : Colors.slateGray
        color: box.ticked ? Colors.vxOrange : Colors.vxWhite

        Image {
            anchors.centerIn: parent
            width: 17
            height: 17
            sourceSize.width: 17
            sourceSize.height: 17
            fillMode: Image.PreserveAspectFit
            source: "qrc:/assets/images/TickWhite.svg"
            visible: box.ticked
        }
    }
}
