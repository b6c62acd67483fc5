import QtQuick
import BrenvikSolo.Cpp.Extensions 1.0
import "../../../global/."

// The colour legend of the wavefront surface: the colour bar, yellow at the top to
// blue-violet at the bottom, beside the values of the view's amplitude axis, top
// first. Each label starts in the middle of its share of the height. The placer sets
// the size.
Item {
    id: root

    // The axis's tick values from the top down (amplitudeScale in displayRules.js).
    required property var ticks

    // One decimal, and no minus sign on zero.
    function __labelText(value) {
        return DisplayUnits.fixed(Math.abs(value) < 1e-9 ? 0 : value, 1)
    }

    Rectangle {
        id: colorMapPane
        anchors.fill: parent
        color: Colors.cloudGray
        border.width: 0

        Image {
            id: colorMapImage
            objectName: "colorMapImage"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            width: root.width * 2 / 5
            height: root.height
            source: "qrc:/assets/images/ParulaColorMapGradient.png"
            sourceSize: Qt.size(34, 646)
            fillMode: Image.Stretch
        }

        Rectangle {
            id: valuesContainerRect
            objectName: "valuesContainerRect"
            anchors.left: colorMapImage.right
            anchors.verticalCenter: parent.verticalCenter
            width: root.width * 3 / 5
            height: root.height
            color: Colors.cloudGray

            Repeater {
                model: root.ticks

                Text {
                    required property int index
                    required property real modelData

                    objectName: "legendTick" + index
                    x: 0
                    y: (index + 0.5) / root.ticks.length * valuesContainerRect.height
                    width: valuesContainerRect.width
                    horizontalAlignment: Text.AlignHCenter
                    text: root.__labelText(modelData)
                    font.pixelSize: Sizes.b4FontSize
                    color: Colors.slateGray
                }
            }
        }

        Rectangle {
            id: unitHeaderContainer
            objectName: "unitHeaderContainer"
            anchors.right: valuesContainerRect.right
            anchors.top: parent.top
            width: root.width
            height: unitText.height + 5
            color: Colors.cloudGray

            Text {
                id: unitText
                anchors.left: parent.left
                anchors.top: parent.top
                text: "[µm]"
                font.pixelSize: Sizes.b4FontSize
                color: Colors.slateGray
            }
        }
    }
}
