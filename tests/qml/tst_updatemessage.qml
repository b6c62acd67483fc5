import QtQuick
import QtQuick.Controls
import QtTest
import "../../ui/global"
import "../../ui/components/Messages"

TestCase {
    name: "UpdateMessage"
    when: windowShown
    width: 600
    height: 800

    Component {
        id: updateComponent
        UpdateMessage {}
    }

    function initTestCase() {
        VxLanguage.updateLanguage("EN")
    }

    function show(props) {
        const msg = createTemporaryObject(updateComponent, this, props)
        msg.open()
        tryCompare(msg, "opened", true)
        return msg
    }

    function item(msg, name) {
        return findChild(msg.contentItem, name)
    }

    function test_types_data() {
        const F = UpdateMessage.Target.Firmware
        const D = UpdateMessage.Target.Duzurarov
        return [
            { tag: "check", type: UpdateMessage.Type.Check, target: F, ok: false, cancel: true,
              cancelText: "Cancel", main: "Checking for updates...", highlight: Colors.vxWarning },
            { tag: "update, optional", type: UpdateMessage.Type.Update, target: F, ok: true, cancel: true,
              okText: "Update", cancelText: "Remind me later", main: "A new version is available",
              highlight: Colors.vxWarning, features: true },
            { tag: "update, mandatory", type: UpdateMessage.Type.Update, target: F, mandatory: true, ok: true,
              cancel: false, okText: "Update", highlight: Colors.vxWarning, features: true },
            { tag: "update, application", type: UpdateMessage.Type.Update, target: D, ok: true, cancel: true,
              title: "Duzurarov App software update", highlight: Colors.vxOrange, features: true },
            { tag: "up to date", type: UpdateMessage.Type.UpToDate, target: F, ok: true, cancel: false,
              okText: "Ok", main: "Your software is up to date", highlight: Colors.vxWarning },
            { tag: "network error", type: UpdateMessage.Type.NetworkError, target: D, ok: true, cancel: false,
              main: "NETWORK ERROR", info: "Check your connection and try again", highlight: Colors.vxError },
            { tag: "server error", type: UpdateMessage.Type.ServerError, target: F, ok: true, cancel: false,
              main: "SERVER ERROR", info: "Try again later", highlight: Colors.vxError },
            { tag: "installing", type: UpdateMessage.Type.Installing, target: F, ok: false, cancel: true,
              main: "Installing new firmware", highlight: Colors.vxWarning },
            { tag: "installing, mandatory", type: UpdateMessage.Type.Installing, target: F, mandatory: true,
              ok: false, cancel: false },
            { tag: "installing, downloading", type: UpdateMessage.Type.Installing, target: F, downloading: true,
              ok: false, cancel: false }
        ]
    }

    function test_types(data) {
        const msg = show({ msgType: data.type, msgTarget: data.target, forceUpdateMandatory: !!data.mandatory,
                           isDownloading: !!data.downloading, version: "8.2.0", newFeatures: "a\nb\nc" })
        const ok = item(msg, "okBtn")
        const cancel = item(msg, "cancelBtn")
        compare(ok.visible, data.ok, "first button")
        compare(cancel.visible, data.cancel, "second button")
        if (data.okText !== undefined)
            compare(ok.text, data.okText)
        if (data.cancelText !== undefined)
            compare(cancel.text, data.cancelText)
        if (data.main !== undefined)
            compare(msg.__subheaderText, data.main)
        if (data.info !== undefined)
            compare(msg.__infoText, data.info)
        if (data.title !== undefined)
            compare(msg.__headerText, data.title)
        if (data.highlight !== undefined) {
            verify(Qt.colorEqual(msg.__highlightColor, data.highlight))
            verify(Qt.colorEqual(msg.__okBtnColor, data.highlight))
            verify(Qt.colorEqual(msg.__cancelBtnColor, Colors.lightGray))
        }
        compare(item(msg, "listViewContainer").visible, !!data.features)
    }

    function test_featuresListFollowsTheText() {
        const msg = show({ msgType: UpdateMessage.Type.Update, version: "8.2.0", newFeatures: "one\ntwo\nthree" })
        compare(item(msg, "versionText").text, "v8.2.0")
        compare(msg.__newFeaturesList.count, 3)
        compare(msg.__newFeaturesList.get(2).feature, "three")
        msg.newFeatures = "only\n"
        compare(msg.__newFeaturesList.count, 2)
        compare(msg.__newFeaturesList.get(1).feature, "")
        msg.newFeatures = ""
        compare(msg.__newFeaturesList.count, 1)
    }

    function test_downloadingHidesTheSecondButtonAtOnce() {
        const msg = show({ msgType: UpdateMessage.Type.Check })
        const cancel = item(msg, "cancelBtn")
        verify(cancel.visible)
        msg.isDownloading = true
        verify(!cancel.visible)
        msg.isDownloading = false
        verify(cancel.visible)
    }

    function test_aTypeChangeWhileOpenKeepsTheTextsOfTheOpening() {
        const msg = show({ msgType: UpdateMessage.Type.NetworkError })
        msg.msgType = UpdateMessage.Type.Update
        compare(item(msg, "okBtn").text, "Update")
        compare(msg.__subheaderText, "NETWORK ERROR")
        verify(Qt.colorEqual(msg.__highlightColor, Colors.vxError))
    }

    // Escape presses nothing. Return presses the highlighted first button where it shows
    // alone, and neither "Update" beside "Remind me later" nor a lone Cancel (the check,
    // the installation) unless the user moved the focus to it. The message itself stays
    // open for its owner to close.
    function test_keysPressItsButtons_data() {
        const T = UpdateMessage.Type
        return [
            { tag: "check, Escape", type: T.Check, keys: [Qt.Key_Escape], ok: 0, cancel: 0 },
            { tag: "check, Return", type: T.Check, keys: [Qt.Key_Return], ok: 0, cancel: 0 },
            { tag: "installing, Return", type: T.Installing, keys: [Qt.Key_Return], ok: 0, cancel: 0 },
            { tag: "offer, Return", type: T.Update, keys: [Qt.Key_Return], ok: 0, cancel: 0 },
            { tag: "offer, Enter", type: T.Update, keys: [Qt.Key_Enter], ok: 0, cancel: 0 },
            { tag: "offer, Escape", type: T.Update, keys: [Qt.Key_Escape], ok: 0, cancel: 0 },
            { tag: "offer, Tab to Update, Return", type: T.Update, keys: [Qt.Key_Tab, Qt.Key_Return], ok: 1,
              cancel: 0 },
            { tag: "offer, Tab to Remind me later, Return", type: T.Update,
              keys: [Qt.Key_Tab, Qt.Key_Tab, Qt.Key_Return], ok: 0, cancel: 1 },
            { tag: "mandatory offer, Return", type: T.Update, mandatory: true, keys: [Qt.Key_Return], ok: 1,
              cancel: 0 },
            { tag: "up to date, Return", type: T.UpToDate, keys: [Qt.Key_Return], ok: 1, cancel: 0 },
            { tag: "error, Escape", type: T.NetworkError, keys: [Qt.Key_Escape], ok: 0, cancel: 0 }
        ]
    }

    function test_keysPressItsButtons(data) {
        const msg = show({ msgType: data.type, forceUpdateMandatory: !!data.mandatory })
        const ok = createTemporaryObject(spyComponent, this, { target: msg, signalName: "okButtonClicked" })
        const cancel = createTemporaryObject(spyComponent, this, { target: msg, signalName: "cancelButtonClicked" })
        for (const key of data.keys)
            keyClick(key)
        compare([ok.count, cancel.count], [data.ok, data.cancel])
        verify(msg.opened)
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }
}
