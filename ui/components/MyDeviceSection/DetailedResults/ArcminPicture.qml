import QtQuick
import QtQuick.Layouts
import "../../../global/."

// A picture of the retina under a title, framed by a left and a bottom axis in
// arcminutes: the far ends read arcminValue and its negation, the middles 0. The
// simulated picture's square leaves room for its labels; the perfect eye's square
// leaves room for the two axes only and sits against its left axis.
Item {
    id: root

    required property string title
    required property int arcminValue
    required property bool perfectEye
    property alias image: picture
    readonly property int __ArcMinMargin: 3
    readonly property int __axisWidth: 25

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

        readonly property real side: root.perfectEye
            ? Math.min(width - root.__axisWidth, height - root.__axisWidth)
            : Math.min(width - rightLabel.width - 10, height - rightLabel.height - bottomTitle.height)

        Rectangle {
            id: square
            objectName: "pictureSquare"
            anchors.centerIn: parent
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
            anchors.verticalCenter: parent.verticalCenter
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
            AxisLabel {
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                width: 10
                horizontalAlignment: Text.AlignHCenter
                rotation: -90
                text: "arcmin"
            }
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
