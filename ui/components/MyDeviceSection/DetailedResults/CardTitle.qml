import QtQuick
import QtQuick.Controls
import "../../../global/."

// The title of a chart card followed by its info button. The info tool tip shows
// while the pointer is over the button or while `showToolTip` holds; a press on
// the button is reported with `infoPressed`. The item is as high as the title text.
Item {
    id: header

    required property string title
    required property string toolTipText
    required property bool showToolTip

    signal infoPressed

    width: titleText.width + infoLogoContainer.width
    height: titleText.height

    Text {
        id: titleText
        objectName: "titleText"
        text: header.title
        font.pixelSize: Sizes.h2FontSize
        font.family: Sizes.fontBold.font.family
        font.bold: false
        verticalAlignment: Text.AlignVCenter
        color: Colors.slateGray
    }

    Rectangle {
        id: infoLogoContainer
        objectName: "infoLogoContainer"
        anchors.left: titleText.right
        anchors.verticalCenter: titleText.verticalCenter
        width: infoBttn.width
        height: infoBttn.height
        color: "transparent"

        Button {
            id: infoBttn
            objectName: "infoBttn"
            anchors.centerIn: parent
            width: 0.4 * Sizes.devIconHeight
            height: width
            onPressed: header.infoPressed()

            background: Rectangle {
                color: "transparent"

                HoverHandler {
                    id: hover
                    cursorShape: Qt.PointingHandCursor
                }
            }

            Image {
                id: infoLogo
                anchors.centerIn: parent
                width: 0.25 * Sizes.devIconHeight
                height: width
                source: "qrc:/assets/images/InfoIconDb.svg"
                sourceSize: Qt.size(Math.trunc(width), Math.trunc(height))
                fillMode: Image.PreserveAspectFit
                opacity: 0.6
            }
        }

        Rectangle {
            id: toolTipCenter
            width: infoBttn.width
            height: infoBttn.height
            y: infoLogoContainer.height + infoLogoContainer.height / 3
            color: "transparent"

            ToolTip {
                id: infoToolTip
                objectName: "infoToolTip"
                anchors.centerIn: parent
                width: Math.min(implicitWidth, 360)
                delay: 200
                timeout: 5000
                visible: hover.hovered || header.showToolTip

                contentItem: Text {
                    text: header.toolTipText
                    wrapMode: Text.WordWrap
                    font.pixelSize: Sizes.b3FontSize
                    color: Colors.slateGray
                }

                background: Rectangle {
                    color: Colors.backgroundGray
                    border.color: Colors.darkGray
                    radius: 10
                }
            }
        }
    }
}
