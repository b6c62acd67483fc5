import QtQuick
import "../../global/."
import "../Messages/."
import "ScreeningWarnings.js" as Warnings

// Shows the screening store's failures (an import or export refused, the
// configuration file not written) in a warning with the store's own text. Each
// open screening editor has one; the main window has the `fallback` one, which
// speaks only while no editor is open, so that every failure is shown once.
Message {
    id: root

    property bool fallback: false

    function show(message) {
        secondaryInfo = message
        if (!opened)
            open()
    }

    msgType: Message.Type.Warning
    primaryInfo: ""
    standardButtons: Message.Buttons.Ok

    onOkButtonClicked: close()

    Component.onCompleted: {
        if (!fallback)
            Warnings.register(root)
    }
    Component.onDestruction: Warnings.unregister(root)

    Connections {
        target: BVScreening

        function onErrorOccurred(message) {
            const presenter = Warnings.presenter()
            if (root.fallback ? presenter === null : presenter === root)
                root.show(message)
        }
    }
}
