import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import "../../../global/."

// A slider of the wavefront card's camera, drawn by the card: a bar of one colour
// and a round handle. A rotation handle is a white disc in a ring that is grey at
// rest and orange while the slider is pressed; the zoom handle (`lens`) is an
// orange lens on a white disc in an orange ring.
Slider {
    id: control

    property color barColor: Colors.cloudGray
    property bool lens: false

    Material.accent: Material.Grey

    background: Rectangle {
        anchors.verticalCenter: control.horizontal ? parent.verticalCenter : undefined
        anchors.horizontalCenter: control.horizontal ? undefined : parent.horizontalCenter
        width: control.horizontal ? control.width : 10
        height: control.horizontal ? 10 : control.height
        radius: 5
        color: control.barColor
    }

    handle: Rectangle {
        id: outerHandle

        x: control.leftPadding + (control.horizontal ? control.visualPosition * (control.availableWidth - width)
                                                     : (control.availableWidth - width) / 2)
        y: control.topPadding + (control.horizontal ? (control.availableHeight - height) / 2
                                                    : control.visualPosition * (control.availableHeight - height))
        implicitWidth: 26
        implicitHeight: 26
        radius: width / 2
        color: control.lens || control.pressed ? Colors.vxOrange : Colors.cloudGray

        Rectangle {
            id: innerHandle
            anchors.centerIn: parent
            width: control.lens ? 24 : outerHandle.width - 6
            height: control.lens ? 24 : outerHandle.height - 6
            radius: width / 2
            color: Colors.vxWhite

            Image {
                anchors.centerIn: parent
                visible: control.lens
                width: 15
                height: 15
                source: control.lens ? "qrc:/assets/images/ZoomHandLens.svg" : ""
                sourceSize: Qt.size(15, 15)
            }
        }
    }
}
