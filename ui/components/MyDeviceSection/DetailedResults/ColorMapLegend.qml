import QtQuick
import "../../../global/."

// The colour legend of the wavefront surface: the colour bar, yellow at the top to
// blue-violet at the bottom, beside nine values from `maximumValue` through 0.0 to
// `minimumValue`, under the unit header. Each label stands in the middle of its
// ninth of the height. The placer sets the size.
Item {
    id: root

    required property real maximumValue
    required property real minimumValue

    // Label k (0 at the top): its id and its value, the quarter steps of each half
    // computed product first. The middle label is a fixed zero.
    readonly property var __labelIds: ["maximumValue", "highValue", "highMediumValue", "highLowmediumValue",
        "zeroValue", "lowhighmediumValue", "lowMediumValue", "lowValue", "minimumValue"]

    function __labelText(k, maximum, minimum) {
        if (k < 4)
            return ((4 - k) * maximum / 4).toFixed(1)
        if (k === 4)
            return "0.0"
        return ((k - 4) * minimum / 4).toFixed(1)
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
                model: 9

                Text {
                    required property int index

                    objectName: root.__labelIds[index]
                    x: 0
                    y: (index + 0.5) / 9 * valuesContainerRect.height
                    width: valuesContainerRect.width
                    horizontalAlignment: Text.AlignHCenter
                    text: root.__labelText(index, root.maximumValue, root.minimumValue)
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
