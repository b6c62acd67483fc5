import QtQuick
import QtQuick.Controls.Basic
import "../../global/."

// A battery glyph filled in proportion to the charge; while charging, a bolt
// over a fill that sweeps from empty to full.
Item {
    id: root

    required property real batteryLevelPerc
    required property bool isCharging

    readonly property real __progressBarWidth: 0.95 * width
    readonly property real __endTipWidth: 0.05 * width
    readonly property int __lowLevelThreshold: 15

    width: 40
    height: width / 2.5

    ProgressBar {
        id: body
        objectName: "body"

        anchors.left: parent.left
        width: root.__progressBarWidth
        height: root.height
        padding: 2
        from: 0
        to: 1
        value: root.batteryLevelPerc / 100

        background: Rectangle {
            implicitWidth: body.width
            implicitHeight: body.height
            color: "transparent"
            border.width: 1
            border.color: Colors.slateGray
        }

        contentItem: Item {
            implicitWidth: body.availableWidth
            implicitHeight: body.availableHeight

            Rectangle {
                objectName: "fill"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                width: body.visualPosition * parent.width
                height: parent.height
                color: root.batteryLevelPerc < root.__lowLevelThreshold ? Colors.vxWarning : Colors.slateGray
            }

            Image {
                anchors.centerIn: parent
                width: parent.width
                height: parent.height
                source: "qrc:/assets/images/ChargingIconWhite.svg"
                fillMode: Image.PreserveAspectFit
                sourceSize.width: Math.floor(parent.width)
                sourceSize.height: Math.floor(parent.height)
                visible: root.isCharging
            }
        }

        PropertyAnimation on value {
            id: sweep
            from: 0
            to: 1
            duration: 3000
            loops: Animation.Infinite
            running: root.isCharging
            // When charging ends the fill shows the level again at once.
            onRunningChanged: {
                if (!running)
                    body.value = Qt.binding(() => root.batteryLevelPerc / 100)
            }
        }
    }

    Rectangle {
        anchors.left: body.right
        anchors.verticalCenter: body.verticalCenter
        width: root.__endTipWidth
        height: 4 * root.__endTipWidth
        color: Colors.slateGray
    }
}
