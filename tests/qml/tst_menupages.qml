import QtQuick
import QtTest
import "../../ui/global"
import "../../ui/components/Messages"
import "../../ui/components/HamburgerMenu"

// The options menu's entry row, its message page and the data protection page.
TestCase {
    id: testCase
    name: "MenuPages"
    when: windowShown
    visible: true
    width: 360
    height: 500

    Component {
        id: entryComponent
        HamburgerMenuButton {
            width: 300
            buttonText: "Unit display options"
            iconUp: "qrc:/assets/images/TrashLightGray.svg"
            iconDown: "qrc:/assets/images/TrashDarkGray.svg"
        }
    }

    Component {
        id: messageComponent
        TopNavBarMessageOption {
            width: 320
            height: 300
        }
    }

    Component {
        id: policyComponent
        DataProtectionPage {
            width: 320
            height: 450
        }
    }

    Component {
        id: policyHolderComponent
        Item {
            property var reports: []
            property int policy: 0
            property alias page: policyPage

            DataProtectionPage {
                id: policyPage
                width: 320
                height: 450
                dataUsagePolicy: parent.policy
                onDataPolicyChanged: (status) => parent.reports.push(status)
            }
        }
    }

    SignalSpy { id: clickSpy; signalName: "clicked" }
    SignalSpy { id: okSpy; signalName: "okButtonClicked" }
    SignalSpy { id: cancelSpy; signalName: "cancelButtonClicked" }
    SignalSpy { id: policySpy; signalName: "dataPolicyChanged" }

    function initTestCase() {
        VxLanguage.updateLanguage("EN")
    }

    // --- entry row ---
    function createEntry() {
        const entry = createTemporaryObject(entryComponent, testCase)
        clickSpy.target = entry
        clickSpy.clear()
        return entry
    }

    function isPressedLook(entry) {
        const icon = findChild(entry, "icon")
        const pressed = icon.source.toString() === entry.iconDown
        compare(Qt.colorEqual(findChild(entry, "label").color, Colors.slateGray), pressed)
        return pressed
    }

    function test_entryPressedLookAndClick() {
        const entry = createEntry()
        let pressedWhenClicked = true
        entry.clicked.connect(() => pressedWhenClicked = isPressedLook(entry))
        verify(!isPressedLook(entry))
        mousePress(entry)
        verify(isPressedLook(entry))
        mouseRelease(entry)
        compare(clickSpy.count, 1)
        verify(!pressedWhenClicked)
        verify(!isPressedLook(entry))
        compare(entry.height, 50)
    }

    function test_entryReleaseOffTheRow() {
        const entry = createEntry()
        mousePress(entry, 10, 10)
        mouseMove(entry, 10, 200)
        mouseRelease(entry, 10, 200)
        compare(clickSpy.count, 0)
        verify(!isPressedLook(entry))
        mousePress(entry, 10, 10)
        mouseMove(entry, 10, 200)
        mouseMove(entry, 20, 20)
        mouseRelease(entry, 20, 20)
        compare(clickSpy.count, 1)
    }

    function test_entryIgnoresOtherButtons() {
        const entry = createEntry()
        mousePress(entry, 10, 10, Qt.RightButton)
        verify(!isPressedLook(entry))
        mouseRelease(entry, 10, 10, Qt.RightButton)
        mouseClick(entry, 10, 10, Qt.MiddleButton)
        compare(clickSpy.count, 0)
    }

    function test_entryLongTextWraps() {
        const entry = createEntry()
        entry.buttonText = "A rather long entry text that cannot fit on one line of the row"
        const label = findChild(entry, "label")
        verify(label.lineCount > 1)
        compare(label.width, 300 - 80)
        compare(entry.height, 50)
    }

    // --- message page ---
    function createMessage(properties) {
        const page = createTemporaryObject(messageComponent, testCase, properties)
        okSpy.target = page
        cancelSpy.target = page
        okSpy.clear()
        cancelSpy.clear()
        return page
    }

    function test_messageLooks_data() {
        return [
            { tag: "report error", type: Message.Type.Error, buttons: Message.Buttons.Ok,
              icon: "qrc:/assets/images/ErrorRed.svg", ok: Colors.vxError, cancel: null },
            { tag: "delete confirmation", type: Message.Type.Warning,
              buttons: Message.Buttons.Ok | Message.Buttons.Cancel, icon: "qrc:/assets/images/WarningPink.svg",
              ok: Colors.lightGray, cancel: Colors.vxWarning },
            { tag: "export confirmation", type: Message.Type.Standard,
              buttons: Message.Buttons.Ok | Message.Buttons.Cancel, icon: "", ok: Colors.lightGray,
              cancel: Colors.vxOrange },
            { tag: "cancel alone", type: Message.Type.Warning, buttons: Message.Buttons.Cancel,
              icon: "qrc:/assets/images/WarningPink.svg", ok: Colors.lightGray, cancel: Colors.vxWarning }
        ]
    }

    function test_messageLooks(data) {
        const page = createMessage({ msgType: data.type, standardButtons: data.buttons, primaryInfo: "Title" })
        compare(page.__iconSource, data.icon)
        compare(findChild(page, "msgIcon").visible, data.type !== Message.Type.Standard)
        compare(findChild(page, "okBtn").visible, (data.buttons & Message.Buttons.Ok) !== 0)
        compare(findChild(page, "cancelBtn").visible, data.cancel !== null)
        if ((data.buttons & Message.Buttons.Ok) !== 0)
            verify(Qt.colorEqual(page.__okBtnColor, data.ok))
        if (data.cancel !== null)
            verify(Qt.colorEqual(page.__cancelBtnColor, data.cancel))
    }

    function test_messageWithoutInputs() {
        const page = createMessage({})
        verify(!findChild(page, "msgIcon").visible)
        verify(!findChild(page, "primaryText").visible)
        verify(!findChild(page, "secondaryText").visible)
        verify(!findChild(page, "cancelBtn").visible)
        const ok = findChild(page, "okBtn")
        compare(ok.y, 10 + 25)
        verify(Qt.colorEqual(page.__okBtnColor, Colors.vxOrange))
    }

    function test_messageOnlyReports() {
        const page = createMessage({ msgType: Message.Type.Warning, standardButtons: 3, primaryInfo: "Delete?" })
        mouseClick(findChild(page, "okBtn"))
        mouseClick(findChild(page, "okBtn"))
        mouseClick(findChild(page, "cancelBtn"))
        compare(okSpy.count, 2)
        compare(cancelSpy.count, 1)
        verify(page.visible)
        // The colours stay those picked at creation.
        page.msgType = Message.Type.Error
        verify(findChild(page, "msgIcon").visible)
        verify(Qt.colorEqual(page.__cancelBtnColor, Colors.vxWarning))
    }

    function test_messageHeadlineBoxAndDetail() {
        const page = createMessage({ primaryInfo: "", secondaryInfo: "\nPlease, take at least one measurement" })
        const detail = findChild(page, "secondaryText")
        compare(detail.y, 10)
        const titled = createMessage({ primaryInfo: "Not enough measurements", secondaryInfo: "Detail" })
        compare(findChild(titled, "secondaryText").y, 10 + 50)
    }

    // --- data protection page ---
    function box(page) {
        return findChild(page, "acceptPoliciesCheckBox")
    }

    function test_policyAtCreation_data() {
        return [
            { tag: "accepted", policy: 1, checked: true },
            { tag: "not accepted", policy: 0, checked: false },
            { tag: "2", policy: 2, checked: false },
            { tag: "-1", policy: -1, checked: false }
        ]
    }

    // The page shows the consent it opens with and reports nothing: opening writes nothing.
    function test_policyAtCreation(data) {
        const holder = createTemporaryObject(policyHolderComponent, testCase, { policy: data.policy })
        compare(holder.reports, [])
        const indicator = box(holder.page).indicator
        compare(box(holder.page).checked, data.checked)
        verify(Qt.colorEqual(indicator.color, data.checked ? Colors.vxOrange : Colors.vxWhite))
        verify(Qt.colorEqual(indicator.border.color, data.checked ? "transparent" : Colors.slateGray))
        compare(indicator.children[0].visible, data.checked)
    }

    function test_policyClicksAndInputChanges() {
        const page = createTemporaryObject(policyComponent, testCase, { dataUsagePolicy: 0 })
        policySpy.target = page
        policySpy.clear()
        mouseClick(box(page))
        mouseClick(box(page))
        compare(policySpy.count, 2)
        compare(policySpy.signalArguments[0][0], 1)
        compare(policySpy.signalArguments[1][0], 0)
        // The sentence is a plain label.
        mouseClick(findChild(page, "acceptPoliciesText"))
        compare(policySpy.count, 2)

        // A new stored policy sets the box by the rule and is not reported back.
        page.dataUsagePolicy = 1
        verify(box(page).checked)
        page.dataUsagePolicy = 0
        verify(!box(page).checked)
        page.dataUsagePolicy = 2
        verify(!box(page).checked)
        compare(policySpy.count, 2)
        // After a click, a change of the input still sets the box by the rule.
        mouseClick(box(page))
        verify(box(page).checked)
        compare(policySpy.signalArguments[2][0], 1)
        page.dataUsagePolicy = -1
        verify(!box(page).checked)
        compare(policySpy.count, 3)
        // The space key toggles the box as a click does.
        box(page).forceActiveFocus()
        keyClick(Qt.Key_Space)
        verify(box(page).checked)
        compare(policySpy.count, 4)
        compare(policySpy.signalArguments[3][0], 1)
    }

    function test_policyTextAndScrollBar() {
        const page = createTemporaryObject(policyComponent, testCase, { dataUsagePolicy: 0 })
        compare(findChild(page, "complianceTextArea").text, "(To be defined)")
        VxLanguage.updateLanguage("ES")
        compare(findChild(page, "complianceTextArea").text, "")
        VxLanguage.updateLanguage("EN")
    }
}
