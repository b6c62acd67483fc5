import QtQuick
import QtQuick.Controls
import BrenvikSolo.Cpp.Extensions 1.0
import "../../global/."
import "MessageKeys.js" as MessageKeys

// Asks before a file named in a save dialog replaces one that is there, where the
// platform's dialog does not ask itself (Qt's own dialog). Yes goes on with what was
// to follow; Cancel drops it.
Popup {
    id: question

    // Whether the platform's save dialog asks before replacing a file.
    property bool dialogAsks: Qt.platform.os === "windows" || Qt.platform.os === "osx"
                              || Qt.platform.os === "android"
    // False when the caller answers through answer() instead of the pop-up.
    property bool opensQuestion: true
    property string fileName: ""
    property var __next: null

    // The question was asked about `fileName`.
    signal asked(string fileName)

    // Runs `next` at once when nothing is replaced or the dialog asked already, else
    // after a Yes.
    function confirmThen(path, next) {
        const slash = path.lastIndexOf("/")
        const name = path.substring(slash + 1)
        const exists = ScreenFileUrls.freeName(path.substring(0, slash), name, [""]) !== name
        if (dialogAsks || !exists) {
            next()
            return
        }
        __next = next
        fileName = name
        asked(name)
        if (opensQuestion)
            open()
    }

    function answer(yes) {
        const next = __next
        __next = null
        close()
        if (yes && next)
            next()
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width : 360, 360)
    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose
    // The keyboard goes back to the content at every opening: a button focused when the
    // message last closed must not be the one Return presses next time.
    onAboutToShow: if (contentItem) contentItem.focus = true
    padding: 20
    background: Rectangle {
        color: Colors.vxWhite
        radius: 10
        border.color: Colors.cloudGray
    }
    contentItem: Column {
        spacing: 15
        focus: true
        // As in every message, Escape leaves the question open; Return replaces only
        // from a focused Yes.
        Keys.onPressed: (event) => MessageKeys.handle(event, yesBtn, noBtn, yesBtn)

        Text {
            width: question.availableWidth
            text: VxLanguage.translatedText.Messages.ReplaceFileMsg + "\n" + question.fileName
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            color: Colors.slateGray
            font.pixelSize: Sizes.b1FontSize
        }
        StandardButton {
            id: yesBtn
            objectName: "replaceYes"
            width: question.availableWidth
            text: VxLanguage.translatedText.PatientReportMenu.Yes
            onClicked: question.answer(true)
        }
        StandardButton {
            id: noBtn
            objectName: "replaceNo"
            width: question.availableWidth
            bkgColor: Colors.lightGray
            text: VxLanguage.translatedText.PatientLog.Cancel
            onClicked: question.answer(false)
        }
    }
}
