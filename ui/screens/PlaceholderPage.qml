import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import "../global/."
import "../components/Layout/."

// The frame of a page whose screen is still to come: a toolbar with its heading
// (and an optional second line) above an empty body.
Page {
    id: root

    property string heading: ""
    property string subheading: ""

    background: Rectangle {
        color: Colors.background
    }

    header: Rectangle {
        implicitHeight: Sizes.topNavBarMinHeight
        color: Colors.background

        TopNavBarContent {
            Column {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 5

                Text {
                    width: parent.width
                    text: root.heading
                    color: Colors.slateGray
                    font.pixelSize: Sizes.h1FontSize
                    font.family: Sizes.fontBold.font.family
                    elide: Text.ElideRight
                }

                Text {
                    width: parent.width
                    text: root.subheading
                    color: Colors.vxGray
                    font.pixelSize: Sizes.b2FontSize
                    elide: Text.ElideRight
                    visible: text !== ""
                }
            }
        }

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 1
            color: Colors.cloudGray
        }
    }
}
