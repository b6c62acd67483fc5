import QtQuick
import "../../../../global/."

// The icon at the start of a row of the identity section, in its 60-px container;
// a click on the picture itself (not the container) is reported.
Image {
    id: icon

    signal clicked()

    readonly property int __side: Math.trunc(0.8 * Sizes.devIconHeight)

    width: __side
    height: __side
    anchors.left: parent.left
    anchors.verticalCenter: parent.verticalCenter
    fillMode: Image.PreserveAspectFit
    sourceSize.width: __side
    sourceSize.height: __side

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: icon.clicked()
    }
}
