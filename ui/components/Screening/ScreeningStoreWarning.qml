import QtQuick
import "../../global/."
import "../Messages/."
import "ScreeningWarnings.js" as Warnings

// Shows the screening store's failures (an import or export refused, the
// configuration file not written) in a warning with the store's own text, and an
// unusable configuration file found at start in the user's language. Each open
// screening editor has one; the main window has the `fallback` one, which speaks only
// while no editor is open, so that every failure is shown once.
Message {
    id: root

    property bool fallback: false
    property bool __fileUnusable: false
    property string __storeMessage: ""

    function show(message) {
        __fileUnusable = false
        __storeMessage = message
        if (!opened)
            open()
    }

    function showFileUnusable() {
        __fileUnusable = true
        if (!opened)
            open()
    }

    msgType: Message.Type.Warning
    primaryInfo: __fileUnusable ? VxLanguage.translatedText.Messages.ScreeningFileUnusableMsg : ""
    secondaryInfo: __fileUnusable ? VxLanguage.translatedText.Messages.ScreeningFileUnusableMsg_2
                                  : __storeMessage
    standardButtons: Message.Buttons.Ok

    onOkButtonClicked: close()

    function __speaks() {
        const presenter = Warnings.presenter()
        return fallback ? presenter === null : presenter === root
    }

    Component.onCompleted: {
        if (!fallback)
            Warnings.register(root)
    }
    Component.onDestruction: Warnings.unregister(root)

    Connections {
        target: BVScreening

        function onErrorOccurred(message) {
            if (root.__speaks())
                root.show(message)
        }
        function onConfigFileUnusable() {
            if (root.__speaks())
                root.showFileUnusable()
        }
    }
}
