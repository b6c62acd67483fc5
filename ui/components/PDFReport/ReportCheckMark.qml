import QtQuick
import "../../global/."

// The wizard's square tick mark, drawn from a model value rather than a control's own state.
Rectangle {
    property bool checked: false
    property bool valid: true

    width: 17
    height: 17
    radius: 3
    border.width: 2
    color: checked ? Colors.vxOrange : Colors.vxWhite
    border.color: !valid ? Colors.lightGray : (checked ? "transparent" : Colors.slateGray)

    Image {
        anchors.fill: parent
        visible: parent.checked
        source: "qrc:/assets/images/TickWhite.svg"
        sourceSize: Qt.size(17, 17)
        fillMode: Image.PreserveAspectFit
    }
}
