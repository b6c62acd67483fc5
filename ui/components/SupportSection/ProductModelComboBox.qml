import QtQuick
import QtQuick.Controls
import "../../global/."

// The product model of a service request. A stored model decides; without one a
// serial number that begins with "K" or "N" chooses the model by itself.
ComboBox {
    id: root

    property string storedModel: ""
    property string serialNumber: ""

    signal modelChosen(string name)

    readonly property var __models: ["Brenvik Solo Max Keratometry", "Brenvik Solo"]

    function indexFor(stored, serial) {
        const byName = __models.indexOf(stored)
        if (byName >= 0)
            return byName
        if (serial.startsWith("K"))
            return 0
        if (serial.startsWith("N"))
            return 1
        return -1
    }

    model: __models
    currentIndex: indexFor(storedModel, serialNumber)
    // Stored after the change has settled: storing re-evaluates the index.
    onCurrentIndexChanged: {
        const name = currentIndex >= 0 ? __models[currentIndex] : ""
        if (name !== "" && name !== storedModel)
            Qt.callLater(modelChosen, name)
    }
    onActivated: (index) => modelChosen(__models[index])

    contentItem: Text {
        leftPadding: 10
        text: root.currentIndex >= 0 ? root.__models[root.currentIndex] : "Select product model..."
        font.pixelSize: 14
        color: Colors.darkGray
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    delegate: ItemDelegate {
        id: modelDelegate
        required property int index
        required property string modelData
        width: root.width
        height: 40
        highlighted: false
        contentItem: Text {
            leftPadding: 10
            text: modelDelegate.modelData
            font.pixelSize: 14
            color: modelDelegate.pressed ? Colors.vxWhite : Colors.darkGray
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            color: modelDelegate.pressed || modelDelegate.hovered ? Colors.lightGray : Colors.background
        }
    }

    popup: Popup {
        y: root.height
        width: root.width
        implicitHeight: Math.min(contentItem.implicitHeight + 2, 300)
        padding: 1
        background: Rectangle {
            color: Colors.background
            border.color: Colors.darkGray
            radius: 4
        }
        contentItem: ListView {
            clip: true
            implicitHeight: contentHeight
            boundsBehavior: Flickable.StopAtBounds
            model: root.popup.visible ? root.delegateModel : null
        }
    }
}
