import QtQuick
import QtTest
import BrenvikSolo.Cpp.Extensions 1.0
import "../../ui/global"
import "../../ui/components/Screening"

// The guideline page of one category against the real screening store: what it
// shows on opening, the numbering, renaming and deletion of user guidelines, the
// read-only built-ins, reloads without store calls, and clicks that end an edit
// in one row and land on a control of another.
TestCase {
    id: testCase
    name: "ScreeningCategory"
    when: windowShown
    visible: true
    width: 700
    height: 900

    Component {
        id: pageComponent
        ScreeningCategoryPage {
            width: 330
            height: 800
            categoryKey: "refraction"
        }
    }

    SignalSpy { id: selectedSpy; target: BVScreening; signalName: "guidelineSelected" }
    SignalSpy { id: renamedSpy; target: BVScreening; signalName: "guidelineNameChanged" }
    SignalSpy { id: changedSpy; target: BVScreening; signalName: "configChanged" }

    function initTestCase() {
        VxLanguage.updateLanguage("EN")
    }

    function init() {
        MainController.testReset()
        ScreeningFixture.reset()
    }

    function cleanup() {
        VxLanguage.updateLanguage("EN")
    }

    function addGuideline(category, id, name, selected) {
        BVScreening.createGuideline(category, { id: id, name: name, selected: selected, editable: true,
                                                riskFactors: BVScreening.defaultRiskFactors(category) })
    }

    function createPage(properties) {
        const page = createTemporaryObject(pageComponent, testCase, properties || {})
        verify(page)
        waitForRendering(page)
        for (const spy of [selectedSpy, renamedSpy, changedSpy])
            spy.clear()
        return page
    }

    function part(item, name) {
        const found = findChild(item, name)
        verify(found, name)
        return found
    }

    function shownName(page) {
        return part(page, "shownName").text
    }

    function selectedId(category) {
        return BVScreening.selectedGuidelineId(category)
    }

    function rows(page) {
        const repeater = part(page, "riskFactorRows")
        const list = []
        for (let i = 0; i < repeater.count; ++i)
            list.push(repeater.itemAt(i))
        return list
    }

    function test_openingShowsTheMarkedGuidelineWithoutStoreCalls() {
        const page = createPage()
        compare(shownName(page), "Modified Orinda (Brenvik Solo)")
        compare(selectedSpy.count, 0)
        compare(rows(page).length, 4)

        // With no guideline marked, the first is shown and the store stays as it was.
        BVScreening.selectGuideline("refraction", "none", false)
        const unmarked = createPage()
        compare(shownName(unmarked), "AAPOS (Brenvik Solo)")
        compare(selectedId("refraction"), "")
        compare(selectedSpy.count, 0)
    }

    function test_builtInGuidelinesAreReadOnly() {
        const page = createPage()
        compare(part(page, "shownName").color, Colors.lightGray)
        verify(!part(page, "nameInput").enabled)
        verify(!part(page, "nameOpenArea").visible)
        verify(!part(page, "deleteBtn").enabled)
        compare(part(page, "deleteBtn").opacity, 0.4)
        for (const row of rows(page))
            verify(!row.enabled)
    }

    function test_emptyCategory() {
        const page = createPage({ categoryKey: "aberrometry" })
        const combo = part(page, "guidelineCombo")
        compare(combo.count, 1)
        compare(combo.currentIndex, -1)
        compare(shownName(page), "")
        compare(rows(page).length, 0)
        verify(!part(page, "deleteBtn").enabled)
        combo.currentIndex = 0
        tryCompare(part(page, "addMsg"), "opened", true)
        part(page, "addMsg").okButtonClicked()
        compare(shownName(page), "Custom 1")
        compare(rows(page).length, 1)
    }

    function test_newGuidelineFillsTheGapInTheNumbers() {
        addGuideline("refraction", "c1", "Custom 1", false)
        addGuideline("refraction", "c3", "Custom 3", false)
        BVScreening.selectGuideline("refraction", "Modified_Orinda_BVS", false)
        const page = createPage()
        const combo = part(page, "guidelineCombo")
        compare(combo.textAt(combo.count - 1), "+ Add new")
        combo.currentIndex = combo.count - 1
        tryCompare(part(page, "addMsg"), "opened", true)
        part(page, "addMsg").okButtonClicked()

        compare(shownName(page), "Custom 2")
        const created = BVScreening.guidelinesForCategory("refraction").find(g => g.name === "Custom 2")
        compare(selectedId("refraction"), created.id)
        verify(created.editable)
        verify(part(page, "nameInput").enabled)
        compare(rows(page).length, 5)
        verify(rows(page).every(row => row.enabled && row.active))
    }

    function test_rename_data() {
        return [
            { tag: "trimmed", typed: "  Clinic  ", stored: "Clinic", calls: 1 },
            { tag: "blank", typed: "   ", stored: "Mine", calls: 0 },
            { tag: "unchanged", typed: " Mine ", stored: "Mine", calls: 0 },
            { tag: "another guideline's name", typed: "AAPOS (Brenvik Solo)", stored: "AAPOS (Brenvik Solo)",
              calls: 1 }
        ]
    }

    function test_rename(data) {
        addGuideline("refraction", "mine", "Mine", true)
        const page = createPage()
        mouseClick(part(page, "nameOpenArea"))
        const input = part(page, "nameInput")
        verify(input.activeFocus)
        input.text = data.typed
        keyClick(Qt.Key_Return)
        verify(!input.activeFocus)
        compare(renamedSpy.count, data.calls)
        compare(BVScreening.guidelinesForCategory("refraction").find(g => g.id === "mine").name, data.stored)
        if (data.calls > 0)
            compare(shownName(page), data.stored)
    }

    function test_deletingTheShownGuidelineShowsTheFirst() {
        addGuideline("refraction", "mine", "Mine", true)
        const page = createPage()
        mouseClick(part(page, "deleteBtn"))
        const message = part(page, "deleteMsg")
        tryCompare(message, "opened", true)
        message.cancelButtonClicked()
        tryCompare(message, "visible", false)
        compare(BVScreening.guidelinesForCategory("refraction").length, 3)

        mouseClick(part(page, "deleteBtn"))
        tryCompare(message, "opened", true)
        message.okButtonClicked()
        compare(BVScreening.guidelinesForCategory("refraction").length, 2)
        compare(shownName(page), "AAPOS (Brenvik Solo)")
        compare(selectedId("refraction"), "AAPOS_BVS")
    }

    function test_languageAndDeviceCopyReloadWithoutStoreCalls() {
        addGuideline("refraction", "mine", "Mine", true)
        const page = createPage()
        const combo = part(page, "guidelineCombo")
        VxLanguage.updateLanguage("DE")
        compare(combo.textAt(combo.count - 1), "+ Neu hinzufügen")
        compare(combo.currentIndex, 2)
        compare(shownName(page), "Mine")

        const config = BVScreening.config
        for (const guideline of config.refraction.guidelines)
            guideline.selected = guideline.id === "AAPOS_BVS"
        verify(BVScreening.save(config))
        compare(shownName(page), "AAPOS (Brenvik Solo)")
        compare(combo.currentIndex, 0)
        compare(selectedSpy.count, 0)
        compare(changedSpy.count, 0)
    }

    function test_aStoreSignalOfAnotherCategoryIsIgnored() {
        const page = createPage()
        addGuideline("keratometry", "k", "K", true)
        compare(shownName(page), "Modified Orinda (Brenvik Solo)")
        compare(selectedSpy.signalArguments.filter(args => args[0] === "refraction").length, 0)
    }

    function test_aRiskFactorEditGoesToTheStoreAndSelectsAgain() {
        addGuideline("refraction", "mine", "Mine", true)
        const page = createPage()
        const first = rows(page)[0]
        first.cutoffUpperUpdated(2.5)
        compare(BVScreening.guidelinesForCategory("refraction")[2].riskFactors[0].cutoffUpper, 2.5)
        compare(changedSpy.count, 2)
        compare(rows(page)[0], first)
        compare(first.cutoffUpper, 2.5)
    }

    // Ending an edit with a click elsewhere commits it, and the click still does
    // what it was for: the rows are updated in place, not made anew.
    function test_aClickThatEndsAnEditReachesTheControlUnderIt() {
        addGuideline("refraction", "mine", "Mine", true)
        const page = createPage()
        let list = rows(page)
        mouseClick(part(part(list[0], "lowerField"), "openArea"))
        keyClick("5")
        mouseClick(part(list[1], "riskFactorSwitch"))
        tryVerify(() => BVScreening.guidelinesForCategory("refraction")[2].riskFactors[1].active === false)
        compare(BVScreening.guidelinesForCategory("refraction")[2].riskFactors[0].cutoffLower, 5)

        list = rows(page)
        mouseClick(part(part(list[0], "upperField"), "openArea"))
        keyClick("2")
        mouseClick(part(part(list[2], "lowerField"), "openArea"))
        compare(BVScreening.guidelinesForCategory("refraction")[2].riskFactors[0].cutoffUpper, 2)
        verify(part(part(list[2], "lowerField"), "valueInput").activeFocus)
    }

    function test_pendingSwitchReportGoesOutBeforeAnotherGuidelineIsShown() {
        addGuideline("refraction", "mine", "Mine", true)
        const page = createPage()
        mouseClick(part(rows(page)[3], "riskFactorSwitch"))
        part(page, "guidelineCombo").currentIndex = 0
        compare(shownName(page), "AAPOS (Brenvik Solo)")
        compare(selectedId("refraction"), "AAPOS_BVS")
        compare(BVScreening.guidelinesForCategory("refraction")[2].riskFactors[3].active, false)
    }
}
