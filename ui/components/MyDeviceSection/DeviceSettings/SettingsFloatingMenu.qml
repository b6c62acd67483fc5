import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import "../../../global/."
import "../../UI/."

// A modal list of options; a click reports the row and the host's type, then
// the menu closes. A click outside or Escape closes it without a choice.
Popup {
    id: root

    required property ListModel optionsList
    required property string title
    required property int type

    signal optionClicked(int opt, int type)

    readonly property int __rowHeight: 44
    readonly property int __visibleRows: 5

    width: 300
    anchors.centerIn: Overlay.overlay
    padding: 20
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    background: Rectangle {
        color: Colors.vxWhite
        radius: 25
    }

    contentItem: Column {
        spacing: 10

        Text {
            width: parent.width
            text: root.title
            color: Colors.slateGray
            font.pixelSize: Sizes.h2FontSize
            font.family: Sizes.fontBold.font.family
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }

        ListView {
            id: optionsView
            objectName: "optionsView"
            width: parent.width
            height: Math.min(count, root.__visibleRows) * root.__rowHeight
            clip: true
            model: root.optionsList
            boundsBehavior: Flickable.StopAtBounds
            interactive: count > root.__visibleRows

            ScrollBar.vertical: ScrollBarDefault {
                anchors.right: parent.right
                active: optionsView.count > root.__visibleRows
                visible: optionsView.count > root.__visibleRows
            }

            delegate: ItemDelegate {
                id: option
                required property int index
                required property string value
                width: optionsView.width
                height: root.__rowHeight

                contentItem: Text {
                    text: option.value
                    color: Colors.darkGray
                    font.pixelSize: Sizes.b1FontSize
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                }

                background: Rectangle {
                    color: option.down || option.hovered ? Colors.activeBkgd : "transparent"
                    radius: 10
                }

                onClicked: {
                    root.optionClicked(option.index, root.type)
                    root.close()
                }
            }
        }
    }
}
