import QtQuick
import QtQuick.Controls
import QtTest
import BrenvikSolo.Cpp.Extensions 1.0
import "../../ui/global"
import "../../ui/navigation_sections"
import "../../ui/components/Messages"
import "../../ui/components/SupportSection"

// The support tab: the update row's prompts, the online probe in front of the
// technical support page, and the top bar's back control.
TestCase {
    id: testCase
    name: "SupportSection"
    when: windowShown
    visible: true
    width: 900
    height: 800

    ListModel { id: options }

    Component {
        id: sectionComponent
        SupportSection {
            anchors.fill: parent
            language: "EN"
            languageOptions: options
            dataUsagePolicy: 0
        }
    }

    property var section: null

    function initTestCase() {
        VxLanguage.updateLanguage("EN")
    }

    function cleanup() {
        if (VxLanguage.translatedText.Support.Support !== "Support")
            VxLanguage.updateLanguage("EN")
    }

    function makeSection(probe) {
        MainController.testReset()
        MainController.testWebAddresses = { manual: "", contact: "", store: "", manualsPage: "", onlineProbe: probe }
        section = createTemporaryObject(sectionComponent, testCase)
        waitForRendering(section)
    }

    function child(name) {
        return findChild(section, name)
    }

    function clickRow(type) {
        mouseClick(child("supportRowButton" + type))
    }

    function test_checkAtCreationShowsOnlyANewerVersion() {
        makeSection("")
        compare(MainController.testCallsNamed("updateApp").length, 1)
        MainController.appAvailable("upToDate", "")
        MainController.appNetworkError()
        wait(50)
        verify(!child("supportUpdateMsg").visible)
        MainController.appAvailable("4.2.0", "faster")
        tryCompare(child("supportUpdateMsg"), "opened", true)
        compare(child("supportUpdateMsg").msgType, UpdateMessage.Type.Update)
        compare(child("supportUpdateMsg").version, "4.2.0")
    }

    function test_updateRow_data() {
        return [
            { tag: "up to date", answer: () => MainController.appAvailable("upToDate", ""),
              type: UpdateMessage.Type.UpToDate },
            { tag: "newer", answer: () => MainController.appAvailable("9.0.0", "x"), type: UpdateMessage.Type.Update },
            { tag: "network error", answer: () => MainController.appNetworkError(),
              type: UpdateMessage.Type.NetworkError },
            { tag: "server error", answer: () => MainController.appServerError(),
              type: UpdateMessage.Type.ServerError }
        ]
    }
    function test_updateRow(data) {
        makeSection("")
        for (let round = 0; round < 2; ++round) {
            clickRow(3)
            tryCompare(child("supportCheckMsg"), "opened", true)
            data.answer()
            tryCompare(child("supportCheckMsg"), "visible", false)
            tryCompare(child("supportUpdateMsg"), "opened", true)
            compare(child("supportUpdateMsg").msgType, data.type)
            child("supportUpdateMsg").close()
            tryCompare(child("supportUpdateMsg"), "visible", false)
            // Once shown, an error is not shown again without another click.
            if (data.type === UpdateMessage.Type.NetworkError || data.type === UpdateMessage.Type.ServerError) {
                MainController.appNetworkError()
                wait(50)
                verify(!child("supportUpdateMsg").visible)
            }
        }
        compare(MainController.testCallsNamed("updateApp").length, 3)
    }

    function test_cancelStopsTheCheck() {
        makeSection("")
        clickRow(3)
        tryCompare(child("supportCheckMsg"), "opened", true)
        child("supportCheckMsg").cancelButtonClicked()
        compare(MainController.testCallsNamed("cancelAppUpdate").length, 1)
        tryCompare(child("supportCheckMsg"), "visible", false)
    }

    function test_probe_data() {
        return [
            { tag: "204 opens the page", probe: SupportFixture.answers204, opens: true, waitMs: 5000 },
            { tag: "500 is offline", probe: SupportFixture.answers500, opens: false, waitMs: 5000 },
            { tag: "no answer in 3000 ms is offline", probe: SupportFixture.neverAnswers, opens: false,
              waitMs: 8000 },
            { tag: "no address is offline", probe: "", opens: false, waitMs: 5000 }
        ]
    }
    function test_probe(data) {
        makeSection(data.probe)
        const before = SupportFixture.requests
        const stack = child("supportStackView")
        verify(!child("supportBackControl").visible)
        clickRow(4)
        if (data.opens) {
            tryCompare(stack, "depth", 2, data.waitMs)
            tryCompare(child("supportBackControl"), "visible", true)
            mouseClick(child("supportBackControl"))
            tryCompare(stack, "depth", 1)
            verify(!child("supportBackControl").visible)
        } else {
            tryCompare(child("supportNoInternetMsg"), "opened", true, data.waitMs)
            compare(stack.depth, 1)
            // The message comes once: the probe ended for good.
            child("supportNoInternetMsg").close()
            tryCompare(child("supportNoInternetMsg"), "visible", false)
            wait(data.probe === SupportFixture.neverAnswers ? 1500 : 100)
            verify(!child("supportNoInternetMsg").visible)
            compare(MainController.testCallsNamed("getBluetoothStatus").length, 0)
        }
        compare(SupportFixture.requests - before, data.probe === "" ? 0 : 1)
    }

    // The deployment file can change while the program runs: the probe asks the address
    // the facade gives when the row is clicked, not the one it gave at creation.
    function test_probeAsksTheAddressOfTheMomentOfUse() {
        makeSection("")
        MainController.testWebAddresses = { manual: "", contact: "", store: "", manualsPage: "",
                                            onlineProbe: SupportFixture.answers204 }
        const before = SupportFixture.requests
        clickRow(4)
        tryCompare(child("supportStackView"), "depth", 2)
        compare(SupportFixture.requests - before, 1)
    }

    function test_barRelaysItsSignals() {
        makeSection("")
        const spy = createTemporaryObject(signalSpy, testCase, { target: section, signalName: "signOutBtnClicked" })
        child("topNavBarSupport").signOutBtnClicked()
        compare(spy.count, 1)
        child("topNavBarSupport").dataPolicyChanged(1)
        compare(MainController.testCallsNamed("setDataUsagePolicy")[0].args[0], 1)
        compare(child("versionText").text, "Version " + Qt.application.version)
    }

    Component {
        id: barComponent
        TopNavBarSupport {
            language: "AR"
            languageOptions: options
            dataUsagePolicy: 0
            enableBackButton: false
        }
    }

    // The bar's title starts where the other sections' titles do, in a right-to-left
    // language too, and is neither cut nor laid under the options button at any width.
    function test_titleKeepsClearOfTheOptionsButton_data() {
        const rows = []
        for (const language of ["AR", "DE", "EL"])
            for (const width of [420, 800, 1280])
                rows.push({ tag: language + " " + width, language: language, width: width })
        return rows
    }
    function test_titleKeepsClearOfTheOptionsButton(data) {
        VxLanguage.updateLanguage(data.language)
        const holder = createTemporaryObject(itemComponent, testCase, { width: data.width, height: 200 })
        const bar = createTemporaryObject(barComponent, holder, { language: data.language })
        waitForRendering(bar)
        const title = findChild(bar, "supportTitle")
        const button = findChild(bar, "menuButton")
        verify(title.text !== "")
        compare(title.effectiveHorizontalAlignment, Text.AlignLeft)
        verify(!title.truncated)
        const right = title.mapToItem(bar, title.contentWidth, 0).x
        const buttonLeft = button.mapToItem(bar, 0, 0).x
        verify(right + 10 <= buttonLeft, right + " runs into the button at " + buttonLeft)
        verify(title.mapToItem(bar, 0, 0).y >= 0)
    }

    Component {
        id: itemComponent
        Item {}
    }

    Component {
        id: signalSpy
        SignalSpy {}
    }
}
