import QtQuick
import QtTest
import BrenvikSolo.Cpp.Extensions 1.0
import "../../ui/global"
import "../../ui/store"
import "../../ui/components/Screening"

// The screening editor against the real screening store: the page it reports, the
// back rule, the rules between the mode and the categories, the rows by device
// model, the import and export with refused files and the warning that shows the
// store's failures, in the editor or, once it is closed, in the main window's
// receiver.
TestCase {
    id: testCase
    name: "ScreeningEditor"
    when: windowShown
    visible: true
    width: 700
    height: 800

    property bool mode: false
    // Every page the editors reported, from their creation on.
    property var pages: []

    ListModel { id: languages }

    Component {
        id: editorComponent
        ScreeningController {
            width: 330
            height: 340
            screeningEnabled: testCase.mode
            onChangeScreeningPage: (index) => testCase.pages.push(index)
        }
    }

    // A page underneath the menu that sends local edits to a linked device.
    Component {
        id: resultsPageComponent
        ScreeningResultsPage {
            width: 300
            height: 300
            eye: "OD"
            test: 1
            date: ""
            nTest: 1
            patientId: 1
            studyId: "-"
            deviceModel: true
            isDevicePage: true
            language: "EN"
            languageOptions: languages
        }
    }

    Component {
        id: fallbackComponent
        ScreeningStoreWarning {
            fallback: true
        }
    }

    SignalSpy { id: modeSpy; signalName: "screeningConfigurationChanged" }
    SignalSpy { id: blockedSpy; signalName: "screeningInteractionBlocked" }
    SignalSpy { id: errorSpy; target: BVScreening; signalName: "errorOccurred" }

    function initTestCase() {
        VxLanguage.updateLanguage("EN")
    }

    function init() {
        MainController.testReset()
        ScreeningFixture.reset()
        mode = false
        pages = []
        errorSpy.clear()
    }

    function createEditor(properties) {
        const editor = createTemporaryObject(editorComponent, testCase, properties || {})
        verify(editor)
        for (const spy of [modeSpy, blockedSpy]) {
            spy.target = editor
            spy.clear()
        }
        return editor
    }

    function part(item, name) {
        const found = findChild(item, name)
        verify(found, name)
        return found
    }

    function stack(editor) {
        return part(editor, "screeningStackView")
    }

    function settle(editor) {
        tryCompare(stack(editor), "busy", false)
    }

    function mainPage(editor) {
        return part(editor, "screeningMainPage")
    }

    function row(editor, category) {
        return part(mainPage(editor), "categoryRow_" + category)
    }

    function onlyActive(category) {
        for (const key of ["refraction", "keratometry", "aberrometry"])
            BVScreening.setCategoryActive(key, key === category)
    }

    function reportedPages() {
        return testCase.pages
    }

    function test_openingReportsTheMainPageOnce() {
        const editor = createEditor()
        settle(editor)
        compare(reportedPages(), [0])
        verify(stack(editor).currentItem.isScreeningMainPage)
        compare(stack(editor).depth, 1)
    }

    function test_categoryPagesPushAndPop() {
        onlyActive("keratometry")
        mode = true
        const editor = createEditor()
        waitForRendering(editor)
        mouseClick(part(row(editor, "keratometry"), "categoryClickArea"))
        settle(editor)
        compare(reportedPages(), [0, 2])
        verify(stack(editor).currentItem.isScreeningKeratometryPage)

        // An inactive category does not open.
        editor.backButton = true
        settle(editor)
        compare(reportedPages(), [0, 2, 0])
        mouseClick(part(row(editor, "refraction"), "categoryClickArea"))
        settle(editor)
        compare(stack(editor).depth, 1)

        // A true that stays true, and a request on the main page, do nothing.
        editor.backButton = true
        editor.backButton = false
        editor.backButton = true
        settle(editor)
        compare(reportedPages(), [0, 2, 0])

        mainPage(editor).changeScreeningPage(0)
        mainPage(editor).changeScreeningPage(4)
        settle(editor)
        compare(stack(editor).depth, 1)

        for (const index of [1, 3]) {
            editor.backButton = false
            mainPage(editor).changeScreeningPage(index)
            settle(editor)
            editor.backButton = true
            settle(editor)
        }
        compare(reportedPages(), [0, 2, 0, 1, 0, 3, 0])
    }

    function test_modeOnWithoutACategoryActivatesRefractionFirst() {
        onlyActive("")
        const editor = createEditor()
        const events = []
        const page = mainPage(editor)
        const onCategory = (category, checked) => events.push(["category", category, checked])
        const onMode = (enabled) => events.push(["mode", enabled])
        page.toggleCategoryActive.connect(onCategory)
        page.screeningConfigurationChanged.connect(onMode)

        mouseClick(part(page, "enableRow"))
        compare(events, [["category", "refraction", true], ["mode", true]])
        verify(BVScreening.categoryActive("refraction"))
        compare(modeSpy.signalArguments.map(args => args[0]), [true])

        // With a category active only the mode goes out.
        events.length = 0
        mouseClick(part(page, "enableRow"))
        mouseClick(part(page, "enableRow"))
        compare(events, [["mode", false], ["mode", true]])
        page.toggleCategoryActive.disconnect(onCategory)
        page.screeningConfigurationChanged.disconnect(onMode)
    }

    function test_switchingOffTheLastCategoryTurnsTheModeOff() {
        onlyActive("refraction")
        mode = true
        const editor = createEditor()
        waitForRendering(editor)
        mouseClick(part(row(editor, "refraction"), "categorySwitch"))
        tryCompare(modeSpy, "count", 1)
        compare(modeSpy.signalArguments[0][0], false)
        verify(!BVScreening.categoryActive("refraction"))
        verify(!part(mainPage(editor), "enableSwitch").checked)
        // The host storing the mode and passing it down again is shown, and the
        // mode on needs a category again.
        mode = false
        mode = true
        verify(part(mainPage(editor), "enableSwitch").checked)
        verify(BVScreening.categoryActive("refraction"))
    }

    function test_blockedInteractionOnlyReportsTheBlock() {
        mode = true
        const editor = createEditor({ screeningInteractionEnabled: false })
        const before = JSON.stringify(BVScreening.config)
        mouseClick(part(mainPage(editor), "enableSwitch"))
        mouseClick(part(mainPage(editor), "enableRow"))
        compare(blockedSpy.count, 2)
        compare(modeSpy.count, 0)
        verify(part(mainPage(editor), "enableSwitch").checked)
        compare(JSON.stringify(BVScreening.config), before)
    }

    function test_rowsByDeviceModel_data() {
        return [
            { tag: "basic model", serial: "N2300042", visible: [true, false, false] },
            { tag: "lower-case n", serial: "n2300042", visible: [true, true, true] },
            { tag: "keratometry model", serial: "K2300117", visible: [true, true, true] },
            { tag: "no device", serial: "", visible: [true, true, true] }
        ]
    }

    function test_rowsByDeviceModel(data) {
        const editor = createEditor({ serialNumber: data.serial })
        compare(["refraction", "keratometry", "aberrometry"].map(category => row(editor, category).visible),
                data.visible)
    }

    function test_twoCategorySwitchClicksReportOnceAndSurviveTheRowUpdate() {
        mode = true
        onlyActive("refraction")
        const editor = createEditor()
        waitForRendering(editor)
        const keratometry = part(row(editor, "keratometry"), "categorySwitch")
        const aberrometry = part(row(editor, "aberrometry"), "categorySwitch")
        mouseClick(keratometry)
        mouseClick(keratometry)
        mouseClick(aberrometry)
        // The first report rebuilds the list while the second is still pending.
        tryVerify(() => BVScreening.categoryActive("aberrometry"))
        verify(!BVScreening.categoryActive("keratometry"))
        compare(row(editor, "aberrometry").categoryActive, true)
    }

    function test_loadAsksFirstAndSaveDoesNot() {
        mode = true
        const editor = createEditor()
        const page = mainPage(editor)
        const requests = []
        const onLoad = () => requests.push("load")
        page.loadScreeningConfig.connect(onLoad)
        const message = part(page, "loadMsg")
        mouseClick(part(page, "loadBtn"))
        tryCompare(message, "opened", true)
        message.cancelButtonClicked()
        tryCompare(message, "visible", false)
        compare(requests, [])

        mouseClick(part(page, "loadBtn"))
        tryCompare(message, "opened", true)
        message.okButtonClicked()
        tryCompare(message, "visible", false)
        compare(requests, ["load"])
        tryCompare(part(editor, "importDialog"), "visible", true)
        part(editor, "importDialog").reject()

        const onSave = () => requests.push("save")
        page.saveScreeningConfig.connect(onSave)
        mouseClick(part(page, "saveBtn"))
        compare(requests, ["load", "save"])
        tryCompare(part(editor, "exportDialog"), "visible", true)
        part(editor, "exportDialog").reject()
        page.saveScreeningConfig.disconnect(onSave)
        compare(errorSpy.count, 0)

        mode = false
        compare(part(page, "buttonRow").opacity, 0.4)
        verify(!part(page, "buttonRow").enabled)
        page.loadScreeningConfig.disconnect(onLoad)
    }

    function test_dialogsStartInTheDocumentsFolder() {
        const editor = createEditor()
        const expected = ScreenFileUrls.folderUrl(BVScreening.documentsPath())
        for (const name of ["importDialog", "exportDialog"]) {
            const dialog = part(editor, name)
            compare(String(dialog.currentFolder), String(expected))
            verify(!String(dialog.currentFolder).startsWith("file:////"))
        }
        compare(ScreenFileUrls.localPath(expected), BVScreening.documentsPath())
        compare(ScreenFileUrls.localPath("file:///tmp/a%20b/x.json"), "/tmp/a b/x.json")
        compare(ScreenFileUrls.localPath(ScreenFileUrls.folderUrl("/tmp/a b#1")), "/tmp/a b#1")
    }

    function test_exportWritesJsonUnderATypedName() {
        const editor = createEditor()
        editor.__exportFile(ScreeningFixture.fileUrl("guidelines"))
        const written = ScreeningFixture.readFile(ScreeningFixture.fileUrl("guidelines.json"))
        compare(JSON.stringify(JSON.parse(written)), JSON.stringify(BVScreening.config))
        compare(errorSpy.count, 0)
    }

    function test_refusedFilesChangeNothing_data() {
        return [
            { tag: "array", file: () => ScreeningFixture.writeFile("array.json", "[1, 2, 3]"), importing: true },
            { tag: "foreign object", file: () => ScreeningFixture.writeFile("other.json", '{"theme": "dark"}'),
              importing: true },
            { tag: "unreadable", file: () => ScreeningFixture.unreadableFileUrl(), importing: true },
            { tag: "read-only folder", file: () => ScreeningFixture.unwritableFileUrl("out.json"), importing: false }
        ]
    }

    function test_refusedFilesChangeNothing(data) {
        mode = true
        MainController.testEmitBluetoothStatus(ENUMS.CONNECTED, "", "", "")
        createTemporaryObject(resultsPageComponent, testCase)
        const editor = createEditor()
        const before = JSON.stringify(BVScreening.config)
        const guidelines = ["refraction", "keratometry", "aberrometry"].map(c => row(editor, c).selectedGuideline)
        MainController.testCalls = []
        const url = data.file()

        if (data.importing)
            editor.__importFile(url)
        else
            editor.__exportFile(url)

        compare(errorSpy.count, 1)
        const warning = part(editor, "screeningStoreWarning")
        tryCompare(warning, "opened", true)
        compare(warning.secondaryInfo, errorSpy.signalArguments[0][0])
        compare(JSON.stringify(BVScreening.config), before)
        compare(["refraction", "keratometry", "aberrometry"].map(c => row(editor, c).selectedGuideline), guidelines)
        compare(MainController.testCallsNamed("updateScreeningCfg").length, 0)
        compare(MainController.testCallsNamed("updateSettings").length, 0)
        if (!data.importing)
            verify(!ScreeningFixture.exists(url))
        warning.okButtonClicked()
        tryCompare(warning, "opened", false)
    }

    function test_importedFileIsAdoptedAndSent() {
        MainController.testEmitBluetoothStatus(ENUMS.CONNECTED, "", "", "")
        createTemporaryObject(resultsPageComponent, testCase)
        const editor = createEditor()
        const config = BVScreening.config
        config.keratometry.active = true
        config.refraction.active = false
        const url = ScreeningFixture.writeFile("valid.json", JSON.stringify(config))
        MainController.testCalls = []
        editor.__importFile(url)
        compare(errorSpy.count, 0)
        verify(row(editor, "keratometry").categoryActive)
        verify(!row(editor, "refraction").categoryActive)
        compare(MainController.testCallsNamed("updateScreeningCfg").length, 1)
    }

    // The editor shows the store's failures while it is open; afterwards the main
    // window's receiver does, and never both.
    function test_failuresAfterTheEditorClosedGoToTheMainWindow() {
        const fallback = createTemporaryObject(fallbackComponent, testCase)
        const editor = createEditor()
        const inEditor = part(editor, "screeningStoreWarning")
        BVScreening.errorOccurred("Cannot write: first")
        tryCompare(inEditor, "opened", true)
        verify(!fallback.opened)
        inEditor.close()
        tryCompare(inEditor, "opened", false)

        editor.destroy()
        wait(0)
        BVScreening.errorOccurred("Cannot write: second")
        tryCompare(fallback, "opened", true)
        compare(fallback.secondaryInfo, "Cannot write: second")
        fallback.okButtonClicked()
        tryCompare(fallback, "opened", false)
    }

    // An unusable configuration file found at start: one message in the user's
    // language, heading and body, without the file's path or the parser's words; a
    // later failure of the store shows its own text again, without that heading.
    function test_unusableFileIsToldInTheUsersLanguage_data() {
        return [
            { tag: "EN", heading: "The saved screening guidelines cannot be used",
              body: "The built-in guidelines are used instead. The unusable file has been kept." },
            { tag: "DE", heading: "Die gespeicherten Screening-Richtlinien können nicht verwendet werden",
              body: "Stattdessen werden die integrierten Richtlinien verwendet. Die unbrauchbare Datei wurde aufbewahrt." },
            { tag: "JA", heading: "保存されたスクリーニングガイドラインを使用できません",
              body: "代わりに組み込みのガイドラインが使用されます。使用できないファイルは保持されています。" },
            { tag: "AR", heading: "لا يمكن استخدام إرشادات الفحص المسحي المحفوظة",
              body: "تُستخدم الإرشادات المضمّنة بدلاً منها. تم الاحتفاظ بالملف غير القابل للاستخدام." },
            { tag: "DK", heading: "De gemte screeningsretningslinjer kan ikke bruges",
              body: "De indbyggede retningslinjer bruges i stedet. Den ubrugelige fil er gemt." }
        ]
    }
    function test_unusableFileIsToldInTheUsersLanguage(data) {
        VxLanguage.updateLanguage(data.tag)
        const fallback = createTemporaryObject(fallbackComponent, testCase)
        BVScreening.configFileUnusable()
        tryCompare(fallback, "opened", true)
        compare(fallback.primaryInfo, data.heading)
        compare(fallback.secondaryInfo, data.body)
        fallback.okButtonClicked()
        tryCompare(fallback, "opened", false)

        BVScreening.errorOccurred("Cannot write: later")
        tryCompare(fallback, "opened", true)
        compare(fallback.primaryInfo, "")
        compare(fallback.secondaryInfo, "Cannot write: later")
        fallback.okButtonClicked()
        VxLanguage.updateLanguage("EN")
    }
}
