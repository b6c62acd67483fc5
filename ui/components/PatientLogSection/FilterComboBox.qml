import QtQuick
import QtQuick.Controls.Basic
import "../../global/."

// A drop-down list of the records filter row. The owner keeps the choice: it
// gives `selectedIndex` and hears `choiceMade`; a rebuilt list keeps showing
// the owner's choice.
ComboBox {
    id: root

    property var entries: []
    property int selectedIndex: 0

    signal choiceMade(int index)

    function __showSelection() {
        currentIndex = Math.max(0, Math.min(selectedIndex, count - 1))
    }

    height: 28
    model: entries
    font.pixelSize: Sizes.b3FontSize
    onActivated: (index) => choiceMade(index)
    onSelectedIndexChanged: __showSelection()
    onCountChanged: __showSelection()
    onModelChanged: __showSelection()
    Component.onCompleted: __showSelection()

    contentItem: Text {
        // The control already keeps the indicator's room free.
        leftPadding: 8
        text: root.displayText
        color: root.enabled ? Colors.darkGray : Colors.lightGray
        font.pixelSize: Sizes.b3FontSize
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Rectangle {
        radius: 4
        color: Colors.vxWhite
        border.width: 1
        border.color: root.hovered || root.visualFocus || root.popup.visible ? Colors.vxOrange : Colors.cloudGray
    }

    delegate: ItemDelegate {
        required property int index
        required property var modelData

        width: root.width
        height: 28
        highlighted: root.highlightedIndex === index
        contentItem: Text {
            text: parent.modelData
            color: Colors.darkGray
            font.pixelSize: Sizes.b3FontSize
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
        background: Rectangle {
            color: parent.highlighted || parent.hovered ? Colors.activeBkgd : Colors.vxWhite
        }
    }

    popup: Popup {
        y: root.height + 2
        width: root.width
        implicitHeight: contentItem.implicitHeight + 2
        padding: 1

        contentItem: ListView {
            clip: true
            implicitHeight: Math.min(contentHeight, 8 * 28)
            model: root.popup.visible ? root.delegateModel : null
            currentIndex: root.highlightedIndex
        }
        background: Rectangle {
            color: Colors.vxWhite
            border.width: 1
            border.color: Colors.cloudGray
        }
    }
}
