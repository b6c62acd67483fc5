import QtQuick

// One cell of the Zernike card's hover grid, over bar `index` of `cells`: entering it
// shows that bar's value (the plain chart's calculateToolTipPosition).
Rectangle {
    id: cell

    required property int index
    required property int cells

    signal entered(int index)

    width: parent ? parent.width / cells : 0
    height: parent ? parent.height : 0
    color: "transparent"

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        onEntered: cell.entered(cell.index)
    }
}
