import QtQuick
import QtQuick.Layouts
import "../../../global/."

// A picture of the retina under a title, framed by a left and a bottom axis in
// arcminutes: the far ends read arcminValue and its negation, the middles 0. The
// square leaves room inside the block for both axes with their labels and titles, so
// that nothing of them lies over the next block or outside the card; the perfect
// eye's square sits against its left axis. Both axis titles stand level (the left
// one above its axis): an upright title loses its first letters wherever the page's
// edge crosses it.
Item {
    id: root

    required property string title
    required property int arcminValue
    required property bool perfectEye
    property alias image: picture
    readonly property int __ArcMinMargin: 3
    readonly property int __axisWidth: 25
    readonly property int __leftRoom: __axisWidth + (perfectEye ? 0 : __ArcMinMargin)

    Layout.fillWidth: true
    Layout.fillHeight: true
    Layout.preferredWidth: 200
    Layout.preferredHeight: 200
    Layout.alignment: Qt.AlignHCenter | Qt.AlignVCenter

    component AxisLabel: Text {
        font.pixelSize: Sizes.b2FontSize
    }

    Text {
        id: titleText
        objectName: "pictureTitle"
        text: root.title
        font.pixelSize: Sizes.b1FontSize
        color: Colors.darkGray
        verticalAlignment: Text.AlignVCenter
    }

    Item {
        id: area
        anchors.bottom: parent.bottom
        width: parent.width
        height: parent.height - titleText.height

        // Right of the square only half the right-end label; above it the left title;
        // below it the labels and the title, which starts 13 px under the square.
        readonly property real rightRoom: rightLabel.width / 2
        readonly property real topRoom: leftTitle.height + 2
        readonly property real bottomRoom: 13 + bottomTitle.height
        readonly property real side: Math.max(0, Math.min(width - root.__leftRoom - rightRoom,
                                                          height - topRoom - bottomRoom))

        Rectangle {
            id: square
            objectName: "pictureSquare"
            x: root.__leftRoom + (area.width - root.__leftRoom - area.rightRoom - area.side) / 2
            y: area.topRoom + (area.height - area.topRoom - area.bottomRoom - area.side) / 2
            width: area.side
            height: area.side
            color: root.perfectEye ? "white" : "transparent"

            Image {
                id: picture
                objectName: "picture"
                anchors.fill: parent
                fillMode: Image.PreserveAspectFit
                sourceSize: Qt.size(300, 300)
                antialiasing: true
                cache: false
            }
        }

        Item {
            id: leftAxis
            width: root.__axisWidth
            height: area.side
            anchors.verticalCenter: square.verticalCenter
            anchors.right: square.left
            anchors.rightMargin: root.perfectEye ? 0 : root.__ArcMinMargin

            AxisLabel {
                anchors.verticalCenter: parent.verticalCenter
                anchors.right: parent.right
                anchors.rightMargin: root.__ArcMinMargin
                width: 10
                text: "0"
            }
            AxisLabel {
                objectName: "bottomArcMinLeft"
                anchors.bottom: parent.bottom
                anchors.right: parent.right
                anchors.rightMargin: root.__ArcMinMargin
                text: String(root.arcminValue)
            }
            AxisLabel {
                objectName: "topArcMinLeft"
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.rightMargin: root.__ArcMinMargin
                text: String(-root.arcminValue + 0)
            }
        }

        AxisLabel {
            id: leftTitle
            objectName: "leftArcMinTitle"
            anchors.left: leftAxis.left
            anchors.bottom: square.top
            anchors.bottomMargin: 2
            text: "arcmin"
        }

        Item {
            width: area.side + root.__axisWidth
            height: root.__axisWidth
            anchors.right: square.right
            anchors.top: square.bottom

            readonly property int squareWidth: Math.trunc(area.side) || 0

            AxisLabel {
                id: rightLabel
                objectName: "rightArcMinBottom"
                anchors.top: parent.top
                anchors.topMargin: root.__ArcMinMargin
                anchors.horizontalCenter: parent.right
                text: String(-root.arcminValue + 0)
            }
            AxisLabel {
                objectName: "leftArcMinBottom"
                anchors.top: parent.top
                anchors.topMargin: root.__ArcMinMargin
                x: root.__axisWidth
                text: String(root.arcminValue)
            }
            AxisLabel {
                id: centerLabel
                anchors.top: parent.top
                anchors.topMargin: root.__ArcMinMargin
                x: parent.squareWidth / 2 + root.__axisWidth
                height: 10
                text: "0"
            }
            AxisLabel {
                id: bottomTitle
                anchors.horizontalCenter: centerLabel.horizontalCenter
                anchors.top: centerLabel.bottom
                text: "arcmin"
            }
        }
    }
}
