import QtQuick
import QtQuick.Controls
import QtTest
import BrenvikSolo.Cpp.Extensions 1.0
import "../../ui/global"
import "../../ui/store"
import "../../ui/components/HamburgerMenu"
import "menufixtures.js" as Fixtures

// The options menu: its entries by page, the heights of its pages, the Back rule
// with the two hosted pages, the confirmations, the report pre-checks and the
// relays of its pages' signals.
TestCase {
    id: testCase
    name: "HamburgerMenu"
    when: windowShown
    visible: true
    width: 700
    height: 800

    ListModel { id: languages }

    Component {
        id: menuComponent
        HamburgerMenu {
            width: testCase.width
            height: 80
            languageOptions: languages
        }
    }

    SignalSpy { id: deleteSpy; signalName: "deleteBtnClicked" }
    SignalSpy { id: exportSpy; signalName: "exportBtnClicked" }
    SignalSpy { id: languageSpy; signalName: "languageSelectedChanged" }
    SignalSpy { id: blockedSpy; signalName: "screeningInteractionBlocked" }
    SignalSpy { id: policySpy; signalName: "dataPolicyChanged" }
    SignalSpy { id: textSpy; signalName: "exportedToTextFile" }
    SignalSpy { id: unitSpy; signalName: "displayConfigurationChanged" }
    SignalSpy { id: signOutSpy; signalName: "signOutBtnClicked" }
    SignalSpy { id: readSettingsSpy; signalName: "readSettings" }

    readonly property var allEntries: ["pdfReportBtn", "exportToTextBtn", "deleteRecordBtn", "exportAllBtn",
                                       "deleteAllBtn", "unitDisplayOptionsBtn", "dataProtectionPageBtn",
                                       "signOutPageBtn", "languageBtn", "screeningBtn"]

    function initTestCase() {
        VxLanguage.updateLanguage("EN")
        ViewportStore.updateScreenType(testCase.width, testCase.height)
        const options = MainController.buildLanguageOptions({ EN: true, FR: true, ZHT: true, DE: true })
        for (const option of options)
            languages.append(option)
    }

    function cleanup() {
        MainController.testCloudGatewayConfigured = false
        MainController.testPatientDatabaseFault = ENUMS.STORAGE_OK
    }

    function createMenu(properties) {
        const menu = createTemporaryObject(menuComponent, testCase,
                                           Object.assign({ page: ENUMS.PATIENT_PAGE, language: "EN" }, properties))
        for (const spy of [deleteSpy, exportSpy, languageSpy, blockedSpy, policySpy, textSpy, unitSpy, signOutSpy,
                           readSettingsSpy]) {
            spy.target = menu
            spy.clear()
        }
        return menu
    }

    function stack(menu) {
        return findChild(menu, "menuStackView")
    }

    function pane(menu) {
        return findChild(menu, "moreOptionsPane")
    }

    function backVisible(menu) {
        return findChild(menu, "backBtnPaneContainer").visible
    }

    function settle(menu) {
        tryCompare(stack(menu), "busy", false)
    }

    function openMenu(menu) {
        mouseClick(findChild(menu, "menuButton"))
        verify(pane(menu).visible)
        // The entries take their places when the pane is first drawn.
        waitForRendering(pane(menu))
    }

    function openEntry(menu, entry) {
        openMenu(menu)
        mouseClick(findChild(menu, entry))
        settle(menu)
        return stack(menu).currentItem
    }

    function clickBack(menu) {
        mouseClick(findChild(menu, "backBtnPaneContainer"))
        settle(menu)
    }

    function visibleEntries(menu) {
        return allEntries.filter(name => findChild(menu, name).visible)
    }

    function validResults() {
        return Fixtures.resultGroups(testCase, [{ right: [Fixtures.result()], left: [Fixtures.result()] }])
    }

    function test_entriesAndHeightsByPage_data() {
        return [
            { tag: "patient", page: ENUMS.PATIENT_PAGE, list: 410,
              entries: ["pdfReportBtn", "exportToTextBtn", "deleteRecordBtn", "unitDisplayOptionsBtn",
                        "signOutPageBtn", "languageBtn", "screeningBtn"] },
            { tag: "records", page: ENUMS.RECORDS_PAGE, list: 355,
              entries: ["exportAllBtn", "deleteAllBtn", "unitDisplayOptionsBtn", "signOutPageBtn", "languageBtn",
                        "screeningBtn"] },
            { tag: "connected", page: ENUMS.CONNECTED_PAGE, list: 290,
              entries: ["pdfReportBtn", "exportToTextBtn", "signOutPageBtn", "languageBtn", "screeningBtn"] },
            { tag: "not connected", page: ENUMS.NOT_CONNECTED_PAGE, list: 120,
              entries: ["signOutPageBtn", "languageBtn"] },
            { tag: "detailed results", page: ENUMS.DETAILED_RESULTS_PAGE, list: 180,
              entries: ["unitDisplayOptionsBtn", "signOutPageBtn", "languageBtn"] },
            { tag: "support", page: ENUMS.SUPPORT_PAGE, list: 120, entries: ["signOutPageBtn", "languageBtn"] },
            { tag: "login", page: ENUMS.LOGIN_PAGE, list: 60, entries: ["languageBtn"] },
            { tag: "screening results", page: ENUMS.SCREENING_RESULTS_PAGE, list: 180,
              entries: ["signOutPageBtn", "languageBtn", "screeningBtn"] },
            { tag: "outside the enumeration", page: 42, list: 300, entries: ["signOutPageBtn", "languageBtn"] }
        ]
    }

    // With a cloud gateway host, the pages that store the consent offer its page.
    function test_dataProtectionEntryWithACloudHost_data() {
        return [
            { tag: "records", page: ENUMS.RECORDS_PAGE, list: 415,
              entries: ["exportAllBtn", "deleteAllBtn", "unitDisplayOptionsBtn", "dataProtectionPageBtn",
                        "signOutPageBtn", "languageBtn", "screeningBtn"] },
            { tag: "not connected", page: ENUMS.NOT_CONNECTED_PAGE, list: 180,
              entries: ["dataProtectionPageBtn", "signOutPageBtn", "languageBtn"] },
            { tag: "support", page: ENUMS.SUPPORT_PAGE, list: 180,
              entries: ["dataProtectionPageBtn", "signOutPageBtn", "languageBtn"] },
            { tag: "patient", page: ENUMS.PATIENT_PAGE, list: 410,
              entries: ["pdfReportBtn", "exportToTextBtn", "deleteRecordBtn", "unitDisplayOptionsBtn",
                        "signOutPageBtn", "languageBtn", "screeningBtn"] },
            { tag: "outside the enumeration", page: 42, list: 300, entries: ["signOutPageBtn", "languageBtn"] }
        ]
    }
    function test_dataProtectionEntryWithACloudHost(data) {
        MainController.testCloudGatewayConfigured = true
        test_entriesAndHeightsByPage(data)
    }

    function test_entriesAndHeightsByPage(data) {
        const menu = createMenu({ page: data.page })
        // The pane and its entries are made when the menu first opens, once.
        compare(pane(menu), null)
        openMenu(menu)
        const made = pane(menu)
        compare(visibleEntries(menu), data.entries)
        compare(stack(menu).height, data.list)
        compare(pane(menu).height, data.list + 110)
        compare(pane(menu).width, 360)
        const entryList = findChild(menu, "entryList")
        // The entries fit their list: 50 px rows, 10 px apart, at most 10 px to spare.
        verify(entryList.height <= data.list && entryList.height >= data.list - 10)
        verify(!backVisible(menu))
        mouseClick(findChild(menu, "menuButton"))
        verify(!made.visible)
        openMenu(menu)
        verify(pane(menu) === made)
        compare(visibleEntries(menu), data.entries)
    }

    // An unusable patient database is never written: its deletions and the report (which
    // counts itself in it) are withheld, and offered again once the fault is gone.
    function test_noWritingEntriesOverAnUnusableDatabase_data() {
        return [
            { tag: "patient", page: ENUMS.PATIENT_PAGE, entries: ["pdfReportBtn", "deleteRecordBtn"], list: 410 },
            { tag: "records", page: ENUMS.RECORDS_PAGE, entries: ["deleteAllBtn"], list: 355 },
            { tag: "connected", page: ENUMS.CONNECTED_PAGE, entries: ["pdfReportBtn"], list: 290 }
        ]
    }

    function test_noWritingEntriesOverAnUnusableDatabase(data) {
        MainController.testPatientDatabaseFault = ENUMS.STORAGE_DAMAGED
        const menu = createMenu({ page: data.page })
        openMenu(menu)
        const shorter = data.list - 60 * data.entries.length
        for (const entry of data.entries)
            verify(!visibleEntries(menu).includes(entry), entry)
        verify(visibleEntries(menu).includes("exportToTextBtn") || visibleEntries(menu).includes("exportAllBtn"))
        compare(stack(menu).height, shorter)
        const entryList = findChild(menu, "entryList")
        verify(entryList.height <= shorter && entryList.height >= shorter - 10)
        MainController.testPatientDatabaseFault = ENUMS.STORAGE_OK
        MainController.patientDatabaseFaultChanged()
        for (const entry of data.entries)
            verify(visibleEntries(menu).includes(entry), entry)
        compare(stack(menu).height, data.list)
    }

    // Closed, the button shows the three bars; open, the close picture instead.
    function test_buttonShowsTheMenuState() {
        const menu = createMenu()
        const bars = findChild(menu, "menuBars")
        const close = findChild(menu, "closePicture")
        compare(bars.count, 3)
        compare(close.status, Image.Null)
        openMenu(menu)
        compare(bars.count, 0)
        tryCompare(close, "status", Image.Ready)
        mouseClick(findChild(menu, "menuButton"))
        compare(bars.count, 3)
        compare(close.status, Image.Null)
    }

    function test_paneOnASmallScreen() {
        ViewportStore.updateScreenType(420, 800)
        const menu = createMenu()
        menu.width = 400
        compare(ViewportStore.screenType, Sizes.ScreenSize.Small)
        openMenu(menu)
        compare(pane(menu).width, 380)
        ViewportStore.updateScreenType(testCase.width, testCase.height)
        compare(pane(menu).width, 360)
    }

    function test_deleteWordingFollowsTheHeader_data() {
        return [
            { tag: "patients", header: "Patients", entry: "Delete patient", question: "Delete this patient record?" },
            { tag: "results", header: "Results", entry: "Delete result", question: "Delete this result record?" },
            { tag: "anything else", header: "patients", entry: "Delete result",
              question: "Delete this result record?" }
        ]
    }

    function test_deleteWordingFollowsTheHeader(data) {
        const menu = createMenu({ headerSelected: data.header })
        openMenu(menu)
        compare(findChild(findChild(menu, "deleteRecordBtn"), "label").text, data.entry)
        mouseClick(findChild(menu, "deleteRecordBtn"))
        settle(menu)
        const page = stack(menu).currentItem
        verify(page.isDeteleRecordPage)
        compare(page.primaryInfo, data.question)
        compare(stack(menu).height, 280)
        verify(backVisible(menu))
        mouseClick(findChild(page, "okBtn"))
        compare(deleteSpy.count, 1)
        verify(!pane(menu).visible)
    }

    function test_cancelOnAConfirmationReturnsToTheEntries_data() {
        return [
            { tag: "delete record", page: ENUMS.PATIENT_PAGE, entry: "deleteRecordBtn", height: 280 },
            { tag: "export all", page: ENUMS.RECORDS_PAGE, entry: "exportAllBtn", height: 230 },
            { tag: "erase all", page: ENUMS.RECORDS_PAGE, entry: "deleteAllBtn", height: 280 },
            // Shown, a confirmation takes the keyboard; Return presses its highlighted Cancel.
            { tag: "delete record, Return", page: ENUMS.PATIENT_PAGE, entry: "deleteRecordBtn", height: 280,
              key: Qt.Key_Return },
            { tag: "export all, Return", page: ENUMS.RECORDS_PAGE, entry: "exportAllBtn", height: 230,
              key: Qt.Key_Return },
            { tag: "erase all, Return", page: ENUMS.RECORDS_PAGE, entry: "deleteAllBtn", height: 280,
              key: Qt.Key_Return },
            { tag: "erase all, Enter", page: ENUMS.RECORDS_PAGE, entry: "deleteAllBtn", height: 280,
              key: Qt.Key_Enter }
        ]
    }

    function test_cancelOnAConfirmationReturnsToTheEntries(data) {
        const menu = createMenu({ page: data.page })
        const page = openEntry(menu, data.entry)
        compare(stack(menu).height, data.height)
        if (data.key)
            keyClick(data.key)
        else
            mouseClick(findChild(page, "cancelBtn"))
        settle(menu)
        verify(stack(menu).currentItem.isInitialPage)
        compare(stack(menu).depth, 1)
        verify(!backVisible(menu))
        verify(pane(menu).visible)
        compare(deleteSpy.count + exportSpy.count, 0)
    }

    // Escape presses nothing on a page of the menu: the question stays, unanswered.
    function test_escapeLeavesAConfirmationOpen_data() {
        return [
            { tag: "delete record", page: ENUMS.PATIENT_PAGE, entry: "deleteRecordBtn" },
            { tag: "erase all", page: ENUMS.RECORDS_PAGE, entry: "deleteAllBtn" },
            { tag: "report error", page: ENUMS.PATIENT_PAGE, entry: "pdfReportBtn" }
        ]
    }

    function test_escapeLeavesAConfirmationOpen(data) {
        const menu = createMenu({ page: data.page })
        const page = openEntry(menu, data.entry)
        verify(page.activeFocus)
        keyClick(Qt.Key_Escape)
        settle(menu)
        compare(stack(menu).currentItem, page)
        verify(pane(menu).visible)
        compare(deleteSpy.count + exportSpy.count, 0)
    }

    function test_eraseAllOkReportsOnceThenCloses() {
        const menu = createMenu({ page: ENUMS.RECORDS_PAGE })
        const page = openEntry(menu, "deleteAllBtn")
        compare(page.primaryInfo, "Erase ALL patient data from the Duzurarov App?")
        let paneOpenWhenReported = false
        menu.deleteBtnClicked.connect(() => paneOpenWhenReported = pane(menu).visible)
        mouseClick(findChild(page, "okBtn"))
        compare(deleteSpy.count, 1)
        verify(paneOpenWhenReported)
        verify(!pane(menu).visible)
        settle(menu)
        // The next opening shows the entries without Back.
        openMenu(menu)
        verify(stack(menu).currentItem.isInitialPage)
        verify(!backVisible(menu))
    }

    // Ok by the pointer, or by Return once the user moved the focus to it.
    function test_exportAllOkReportsAndCloses_data() {
        return [{ tag: "click" }, { tag: "Tab to Ok, Return", keys: [Qt.Key_Tab, Qt.Key_Return] }]
    }

    function test_exportAllOkReportsAndCloses(data) {
        const menu = createMenu({ page: ENUMS.RECORDS_PAGE })
        const page = openEntry(menu, "exportAllBtn")
        if (data.keys)
            data.keys.forEach(key => keyClick(key))
        else
            mouseClick(findChild(page, "okBtn"))
        compare(exportSpy.count, 1)
        compare(deleteSpy.count, 0)
        verify(!pane(menu).visible)
    }

    function test_toolbarButtonClosesAnOpenPage() {
        const menu = createMenu({ page: ENUMS.RECORDS_PAGE })
        openEntry(menu, "deleteAllBtn")
        mouseClick(findChild(menu, "menuButton"))
        verify(!pane(menu).visible)
        settle(menu)
        compare(stack(menu).depth, 1)
        openMenu(menu)
        verify(!backVisible(menu))
        compare(stack(menu).height, 355)
    }

    function test_signOutPageReportsAndStays() {
        const menu = createMenu({ page: ENUMS.SUPPORT_PAGE })
        const page = openEntry(menu, "signOutPageBtn")
        verify(page.isSignOutPage)
        compare(stack(menu).height, 210)
        mouseClick(findChild(page, "signOutBtn"))
        compare(signOutSpy.count, 1)
        verify(pane(menu).visible)
        verify(stack(menu).currentItem.isSignOutPage)
        clickBack(menu)
        verify(stack(menu).currentItem.isInitialPage)
        verify(!backVisible(menu))
    }

    // --- report pre-checks ---
    function test_reportPreChecks_data() {
        const k = ENUMS.K_MODE
        const ar = ENUMS.AR_MODE
        const good = [["-1.00", "-0.50", "90", "-1.25"], ["-1.00", "-0.50", "90", "-1.25"]]
        const notEnough = "Not enough measurements"
        const noResult = "\nPlease, take at least one measurement of any eye"
        const aberrometry = "\nAt least one measurement per eye must include aberrometry data"
        const glasses = "The Current Glasses are not valid"
        return [
            { tag: "no results, invalid glasses", groups: null, glasses: [["-", "-1.00", "-", "-"], good[1]],
              primary: notEnough, secondary: noResult },
            { tag: "groups without rows", groups: [{ right: [], left: [] }], glasses: good, primary: notEnough,
              secondary: noResult },
            { tag: "keratometry only", groups: [{ right: [{ measureMode: k }], left: [{ measureMode: k }] }],
              glasses: good, primary: notEnough, secondary: aberrometry },
            { tag: "rows without a mode", groups: [{ right: [{ dateTime: "x" }], left: [] }], glasses: good,
              primary: notEnough, secondary: aberrometry },
            { tag: "right AR, left K", groups: [{ right: [{ measureMode: ar }], left: [{ measureMode: k }] }],
              glasses: good, wizard: true },
            { tag: "one result in one eye", groups: [{ right: [], left: [{ measureMode: 0 }] }], glasses: good,
              wizard: true },
            { tag: "sphere missing, cylinder -1.00", glasses: [good[0], ["-", "-1.00", "-", "-"]],
              primary: glasses, secondary: "\nMake sure the sphere, cylinder and axis are correctly included" },
            { tag: "sphere missing, only SE", glasses: [["-", "-", "-", "-0.50"], good[1]], primary: glasses },
            { tag: "cylinder 0.00 without axis", glasses: [["-1.00", "0.00", "-", "-1.00"], good[1]], wizard: true },
            { tag: "cylinder 0 without axis", glasses: [good[0], ["-1.00", "0", "-", "-1.00"]], wizard: true },
            { tag: "cylinder -0.00 without axis", glasses: [["-1.00", "-0.00", "-", "-1.00"], good[1]],
              wizard: true },
            { tag: "cylinder -0.25 without axis", glasses: [["-1.00", "-0.25", "-", "-1.12"], good[1]],
              primary: glasses },
            { tag: "empty cylinder without axis", glasses: [["-1.00", "", "-", "-1.00"], good[1]],
              primary: glasses },
            { tag: "all four missing", glasses: [["-", "-", "-", "-"], ["-", "-", "-", "-"]], wizard: true },
            { tag: "empty sphere counts as present", glasses: [["", "-0.50", "90", "-"], good[1]], wizard: true }
        ]
    }

    function test_reportPreChecks(data) {
        const groups = data.groups === undefined
            ? [{ right: [Fixtures.result()], left: [Fixtures.result()] }]
            : data.groups
        const menu = createMenu({
            resultsGrouped: groups === null ? undefined : Fixtures.resultGroups(testCase, groups),
            currentGlasses: Fixtures.glasses(testCase, data.glasses[0], data.glasses[1])
        })
        const page = openEntry(menu, "pdfReportBtn")
        verify(backVisible(menu))
        if (data.wizard) {
            verify(page.isPdfReportPage)
            compare(stack(menu).height, 370)
            return
        }
        verify(page.isPdfReportErrorPage)
        compare(stack(menu).height, 300)
        compare(page.primaryInfo, data.primary)
        if (data.secondary !== undefined)
            compare(page.secondaryInfo, data.secondary)
        verify(!findChild(page, "cancelBtn").visible)
        mouseClick(findChild(page, "okBtn"))
        settle(menu)
        verify(stack(menu).currentItem.isInitialPage)
        verify(!backVisible(menu))
    }

    // --- the hosted pages and the Back rule ---
    function test_wizardBackRule() {
        const menu = createMenu({ resultsGrouped: validResults(), serialNumber: "K2300117", patientId: 7 })
        const wizard = openEntry(menu, "pdfReportBtn")
        verify(wizard.isPdfReportPage)
        compare(readSettingsSpy.count, 1)
        compare(wizard.serialNumber, "K2300117")
        compare(wizard.patientId, 7)
        let rises = 0
        wizard.userBackButtonChanged.connect(() => { if (wizard.userBackButton) ++rises })

        wizard.changeScreen(1)
        compare(stack(menu).height, 520)
        compare(pane(menu).height, 630)
        clickBack(menu)
        compare(rises, 1)
        verify(stack(menu).currentItem.isPdfReportPage)
        clickBack(menu)
        compare(rises, 2)

        wizard.changeScreen(2)
        compare(stack(menu).height, 370)
        clickBack(menu)
        verify(stack(menu).currentItem.isInitialPage)
        verify(!backVisible(menu))
        compare(rises, 2)
    }

    function test_reportCompletionShowsTheReadyScreen() {
        const menu = createMenu({ resultsGrouped: validResults() })
        // With no wizard open an outcome changes nothing.
        MainController.pdfReportFinished(true, "", 1)
        const wizard = openEntry(menu, "pdfReportBtn")
        // The wizard's request, as the host hands it to the facade.
        wizard.__completeAndSend("/tmp/r.pdf", [], "", true, false, false, false, false, 2)
        menu.pdfReportRequestId = 4
        compare(wizard.reportRequestId, 4)
        MainController.pdfReportFinished(true, "", 4)
        tryCompare(stack(menu), "height", 225)
        // The ready screen stays on Back; its Ok closes the menu.
        clickBack(menu)
        verify(stack(menu).currentItem.isPdfReportPage)
        stack(menu).currentItem.closeScreen()
        verify(!pane(menu).visible)
    }

    function test_screeningBackRule() {
        const menu = createMenu({ screeningEnabled: true, serialNumber: "S2300042" })
        const screening = openEntry(menu, "screeningBtn")
        verify(screening.isScreeningPage)
        compare(stack(menu).height, 340)
        compare(screening.serialNumber, "S2300042")
        let rises = 0
        screening.backButtonChanged.connect(() => { if (screening.backButton) ++rises })

        screening.changeScreeningPage(2)
        compare(stack(menu).height, 450)
        clickBack(menu)
        compare(rises, 1)
        verify(stack(menu).currentItem.isScreeningPage)

        screening.changeScreeningPage(0)
        compare(stack(menu).height, 340)
        clickBack(menu)
        verify(stack(menu).currentItem.isInitialPage)
        verify(!backVisible(menu))
        compare(rises, 1)
    }

    function test_blockedScreeningOpensNothing() {
        const menu = createMenu({ screeningInteractionEnabled: false })
        openEntry(menu, "screeningBtn")
        mouseClick(findChild(menu, "screeningBtn"))
        compare(blockedSpy.count, 2)
        verify(stack(menu).currentItem.isInitialPage)
        verify(!backVisible(menu))
    }

    // --- the language page in the menu ---
    function languageList(menu) {
        const page = openEntry(menu, "languageBtn")
        verify(page.isLanguageSettingsPage)
        compare(stack(menu).height, 380)
        return findChild(page, "languageOptionsView")
    }

    function markedRows(list) {
        const marked = []
        for (let i = 0; i < list.count; ++i) {
            list.positionViewAtIndex(i, ListView.Contain)
            if (Qt.colorEqual(list.itemAtIndex(i).color, Colors.vxOrange))
                marked.push(i)
            else
                verify(Qt.colorEqual(list.itemAtIndex(i).color, Colors.darkGray))
        }
        list.positionViewAtBeginning()
        return marked
    }

    function test_languagePageOpensOnTheLanguageInForce() {
        const list = languageList(createMenu({ language: "FR" }))
        compare(list.count, 17)
        compare(markedRows(list), [3])
        compare(list.contentY, list.originY)
        compare(languageSpy.count, 0)
    }

    function test_unknownLanguageMarksNoRowAndReportsNothing() {
        const menu = createMenu({ language: "XX" })
        const list = languageList(menu)
        compare(markedRows(list), [])
        compare(languageSpy.count, 0)
        // Nor when the language in force becomes an unknown one while the page shows.
        menu.language = "FR"
        compare(languageSpy.count, 1)
        compare(languageSpy.signalArguments[0][0], "FR")
        menu.language = "Unknown"
        compare(languageSpy.count, 1)
    }

    function test_languageChoice() {
        const menu = createMenu({ language: "EN" })
        const list = languageList(menu)
        list.positionViewAtIndex(10, ListView.Contain)
        mouseClick(list.itemAtIndex(10))
        compare(languageSpy.count, 1)
        compare(languageSpy.signalArguments[0][0], "ZHT")
        verify(!findChild(menu, "menuTranslationMsg").visible)
        // The rows are rebuilt from the top with the new choice marked.
        compare(list.contentY, list.originY)
        compare(markedRows(list), [10])
        verify(pane(menu).visible)
        verify(stack(menu).currentItem.isLanguageSettingsPage)

        // A machine translation is warned about and chosen all the same.
        mouseClick(list.itemAtIndex(1))
        compare(languageSpy.count, 2)
        compare(languageSpy.signalArguments[1][0], "ES")
        const warning = findChild(menu, "menuTranslationMsg")
        tryCompare(warning, "opened", true)
        compare(warning.secondaryInfo, VxLanguage.translatedText.Messages.TranslationMsg)
        mouseClick(findChild(warning.contentItem, "okBtn"))
        tryCompare(warning, "visible", false)

        // The language chosen is not chosen again.
        mouseClick(list.itemAtIndex(1))
        compare(languageSpy.count, 2)
    }

    // --- the other pages' relays ---
    function test_dataProtectionPage() {
        MainController.testCloudGatewayConfigured = true
        const menu = createMenu({ page: ENUMS.NOT_CONNECTED_PAGE, dataUsagePolicy: 1 })
        openMenu(menu)
        mouseClick(findChild(menu, "dataProtectionPageBtn"))
        settle(menu)
        verify(stack(menu).currentItem.isDataProtectionPage)
        compare(stack(menu).height, 450)
        // The page shows the consent and, opened, reports nothing.
        verify(findChild(stack(menu).currentItem, "acceptPoliciesCheckBox").checked)
        compare(policySpy.count, 0)
        mouseClick(findChild(stack(menu).currentItem, "acceptPoliciesCheckBox"))
        compare(policySpy.count, 1)
        compare(policySpy.signalArguments[0][0], 0)
        verify(pane(menu).visible)
    }

    function test_textExportRelaysAndCloses() {
        const menu = createMenu({ resultsGrouped: validResults() })
        const page = openEntry(menu, "exportToTextBtn")
        verify(page.isExportToTextFilePage)
        compare(stack(menu).height, 415)
        const dialog = findChild(page, "fileDialog")
        mouseClick(findChild(page, "generateBtn"))
        tryCompare(dialog, "visible", true)
        // The URL leaves as the file's local path, its escapes decoded.
        dialog.selectedFile = "file:///tmp/a%20b/%231.txt"
        dialog.accepted()
        compare(textSpy.count, 1)
        compare(textSpy.signalArguments[0][0], "/tmp/a b/#1.txt")
        verify(textSpy.signalArguments[0][1].startsWith("----------------------\nTest results\n"))
        verify(!pane(menu).visible)
    }

    function test_unitPageRelaysAndStays() {
        const menu = createMenu({ page: ENUMS.RECORDS_PAGE, diopterPrecision: 0, axisPrecision: 1,
                                  keratometryIndex: 3, vaNotation: 2 })
        const page = openEntry(menu, "unitDisplayOptionsBtn")
        verify(page.isUnitDisplayOptionsPage)
        compare(stack(menu).height, 500)
        tryCompare(page, "__isInitialized", true)
        mouseClick(findChild(findChild(page, "diopterPrecisionSection"), "option3Rect"))
        compare(unitSpy.count, 1)
        compare(Array.from(unitSpy.signalArguments[0]), [2, 1, 0, 0, 0, 3, 0, 2])
        verify(pane(menu).visible)
        verify(stack(menu).currentItem.isUnitDisplayOptionsPage)
    }
}
