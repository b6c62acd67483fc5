import QtQuick
import "../../global/."

// A control of the records filter row under its orange label.
Column {
    id: root

    property string label: ""
    default property alias content: controlHolder.data

    spacing: 3

    Text {
        width: root.width
        height: Sizes.b3FontSize
        text: root.label
        color: Colors.vxOrange
        font.pixelSize: Sizes.b3FontSize
        verticalAlignment: Text.AlignBottom
        elide: Text.ElideRight
    }

    Item {
        id: controlHolder
        width: root.width
        height: childrenRect.height
    }
}
