import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtTest
import BrenvikSolo.Cpp.Extensions 1.0
import BrenvikSolo.Testing 1.0
import "../../ui/global"
import "../../ui/components/PDFReport"
import "menufixtures.js" as Fixtures
import "dialogfixtures.js" as DialogFixtures

// The report export wizard against the fake facade: the test lists and the sections,
// the output chain with safe, free file names, the outcome pages, the report
// settings and the threshold slider. Dialogs are answered through the pages' accept
// steps.
TestCase {
    id: testCase
    name: "ReportWizard"
    when: windowShown
    visible: true
    width: 420
    height: 700

    ListModel { id: noSubjective }
    ListModel {
        id: subjective
        ListElement { OD: "-1.00"; OS: "-0.75" }
        ListElement { OD: "-0.50"; OS: "0.00" }
        ListElement { OD: "90"; OS: "-" }
    }

    Component {
        id: wizardComponent
        PDFMainPopUp {
            width: 390
            height: 560
            studyId: "S-17"
            patientId: 7
            serialNumber: "K2300117"
            resultsGrouped: []
            subjectiveRefraction: noSubjective
            pdfReportSavedStatus: false
            configStoreName: ""
            configStoreAddress: ""
            configStoreLogoDir: ""
            configVisualExamHandle1: 1
            configVisualExamHandle2: 1
            configCustomMessage: ""
            configCustomMessageCheck: 0
            saveStatusPdfReport: false
            pdfFinished: false
            platform: "linux"
            opensDialogs: false
        }
    }

    Component {
        id: settingsComponent
        SettingsScreen {
            width: 390
            height: 520
            configStoreName: "Store"
            configStoreAddress: "Street 1"
            configStoreLogoDir: ""
            configVisualExamHandle1: 10.25
            configVisualExamHandle2: 1
            configCustomMessage: "Hello"
            configCustomMessageCheck: 1
        }
    }

    Component {
        id: sliderComponent
        SettingsPageRangeSlider {
            width: 300
            height: 60
            handle1Position: 1
            handle2Position: 3
        }
    }

    SignalSpy { id: requestSpy; signalName: "generatePdfReport" }
    SignalSpy { id: sendSettingsSpy; signalName: "sendSettings" }
    SignalSpy { id: logoSpy; signalName: "sendStoreLogoDir" }
    SignalSpy { id: goBackSpy; signalName: "goBack" }

    property var host: null

    function initTestCase() {
        VxLanguage.updateLanguage("EN")
    }

    function init() {
        MainController.testReset()
        MainController.testResetReportSettings()
    }

    // K serial: aberrometry; mode 2: keratometry only.
    function result(serial, mode, date) {
        return Fixtures.result({ serialNumber: serial, measureMode: mode === undefined ? 0 : mode,
                                 dateTime: date || "12/03/2024 10:15:00" })
    }

    // A wizard with a host that hands its request to the facade as the patient page does.
    function createWizard(properties) {
        const wizard = createTemporaryObject(wizardComponent, testCase, properties || {})
        requestSpy.target = wizard
        requestSpy.clear()
        wizard.generatePdfReport.connect(function() {
            wizard.reportRequestId = MainController.generatePdfReport(
                "", "", "", "", "", "", "", "", "", "", {}, "", "", {}, [], "", false, "",
                wizard.selectedResultOD, wizard.selectedResultOS, [], [], [], [], 0, 0, arguments[4], arguments[5],
                arguments[6], [], arguments[2], arguments[7], arguments[8], arguments[9], arguments[10],
                arguments[11])
        })
        return wizard
    }

    function stack(wizard) {
        return findChild(wizard, "pdfStackView")
    }
    function topPage(wizard) {
        return stack(wizard).currentItem
    }
    function settle(wizard) {
        tryVerify(() => !stack(wizard).busy)
    }

    function groups(list) {
        return Fixtures.resultGroups(testCase, list)
    }

    function toCustomization(wizard) {
        mouseClick(findChild(topPage(wizard), "nextButton"))
        settle(wizard)
        verify(topPage(wizard).isCustomizationScreenPage)
        return topPage(wizard)
    }

    // --- test lists and sections ---
    function test_testListsAcrossResultSets() {
        const first = [result("K1", 0, "01/02/2024 09:00:00"), result("K1", 0, "01/02/2024 09:05:00"),
                       result("K1", 0, "01/02/2024 09:10:00")]
        const second = [result("K1", 0, "03/04/2024 11:00:00"), result("N2", 0, "03/04/2024 11:05:00")]
        const wizard = createWizard({ resultsGrouped: groups([{ right: first, left: [] },
                                                              { right: second, left: [] }]) })
        settle(wizard)
        verify(topPage(wizard).isMeasurementsSelectionPage)
        const labels = []
        for (let i = 0; i < wizard.rightTests.count; ++i)
            labels.push(wizard.rightTests.get(i).text.split("\n")[0])
        compare(labels, ["Test 3/3", "Test 2/3", "Test 1/3", "Test 2/2", "Test 1/2"])
        compare(findChild(findChild(topPage(wizard), "rightList"), "testRow0").children[1].text,
                "Test 3/3\n01/02/2024")

        const list = findChild(topPage(wizard), "rightList")
        // Five rows overflow the list: it scrolls and shows its bar.
        verify(list.interactive)
        list.positionViewAtIndex(3, ListView.Beginning)
        const row = findChild(list, "testRow3")
        mouseClick(findChild(row, "checkBox"))
        compare(wizard.rightTests.get(0).checked, false)
        compare(wizard.rightTests.get(3).checked, true)
        const page = toCustomization(wizard)
        compare(page.odSelection, 4)
        compare(page.osSelection, 0)

        page.startExportDialogs()
        page.pdfAccepted("file:///tmp/report-wizard-test/x.pdf")
        compare(requestSpy.count, 1)
        compare(requestSpy.signalArguments[0][0], 4)
        // The host reports the measurement the wizard showed as the fourth.
        compare(wizard.selectedResultOD.dateTime, "03/04/2024 11:00:00")
        compare(MainController.testCallsNamed("generatePdfReport")[0].args[18].dateTime, "03/04/2024 11:00:00")
    }

    // OK on the report settings returns to the page they were opened from, and the
    // request carries the test ticked on screen at Generate.
    function test_settingsReturnToTheirPage() {
        const wizard = createWizard({ resultsGrouped: groups([{
            right: [Fixtures.result({ serialNumber: "K1", s: -1.0, dateTime: "05/03/2024 08:04:10" }),
                    Fixtures.result({ serialNumber: "K1", s: -3.0, dateTime: "05/03/2024 08:06:20" })],
            left: [] }]) })
        settle(wizard)
        toCustomization(wizard)
        wizard.userBackButton = true
        wizard.userBackButton = false
        settle(wizard)
        verify(topPage(wizard).isMeasurementsSelectionPage)
        mouseClick(findChild(findChild(findChild(topPage(wizard), "rightList"), "testRow1"), "checkBox"))
        compare(wizard.rightTests.get(1).checked, true)

        for (const from of ["isMeasurementsSelectionPage", "isCustomizationScreenPage"]) {
            mouseClick(findChild(topPage(wizard), "settingsIcon"))
            settle(wizard)
            verify(topPage(wizard).isSettingsScreenPage)
            mouseClick(findChild(topPage(wizard), "okButton"))
            settle(wizard)
            verify(topPage(wizard)[from], from)
            if (from === "isMeasurementsSelectionPage") {
                compare(wizard.rightTests.get(1).checked, true)
                toCustomization(wizard)
            }
        }
        const page = topPage(wizard)
        compare(page.odSelection, 2)
        page.startExportDialogs()
        page.pdfAccepted("file:///tmp/report-wizard-test/x.pdf")
        compare(requestSpy.count, 1)
        compare(requestSpy.signalArguments[0][0], 2)
        compare(wizard.selectedResultOD.s, -3.0)
    }

    function test_nextNeedsAChoice() {
        const wizard = createWizard({ resultsGrouped: groups([{ right: [result("K1")], left: [] }]) })
        settle(wizard)
        const next = findChild(topPage(wizard), "nextButton")
        compare(next.opacity, 1)
        mouseClick(findChild(findChild(topPage(wizard), "rightList"), "testRow0").children[0])
        compare(next.opacity, 0.6)
        mouseClick(next)
        settle(wizard)
        verify(topPage(wizard).isMeasurementsSelectionPage)
    }

    function test_sectionRows_data() {
        return [
            { tag: "aberrometer, both eyes", od: result("K1"), os: result("K1"), studyId: "S-17",
              rows: [true, true, true, true, true, true, false] },
            { tag: "keratometry only, no study id", od: result("K1", 2), os: null, studyId: "--",
              rows: [false, false, true, false, false, false, false] },
            { tag: "refraction only, other device", od: result("N1", 1), os: null, studyId: "-",
              rows: [false, true, false, true, false, false, false] },
            { tag: "screening on", od: result("N1"), os: null, studyId: "", screening: true,
              rows: [false, true, true, true, false, false, true] }
        ]
    }
    function test_sectionRows(data) {
        const wizard = createWizard({
            studyId: data.studyId, screeningEnabled: !!data.screening,
            resultsGrouped: groups([{ right: data.od ? [data.od] : [], left: data.os ? [data.os] : [] }])
        })
        settle(wizard)
        toCustomization(wizard)
        const rows = []
        for (let i = 0; i < wizard.components.count; ++i) {
            compare(wizard.components.get(i).checked, wizard.components.get(i).valid)
            rows.push(wizard.components.get(i).valid)
        }
        compare(rows, data.rows)
    }

    function test_refractionStaysAndYesDropsScreening() {
        const wizard = createWizard({ screeningEnabled: true, subjectiveRefraction: subjective,
                                      resultsGrouped: groups([{ right: [result("K1")], left: [result("K1")] }]) })
        settle(wizard)
        mouseClick(findChild(topPage(wizard), "nextButton"))
        settle(wizard)
        verify(topPage(wizard).isSubjetiveSelectionPage)
        mouseClick(findChild(topPage(wizard), "yesButton"))
        settle(wizard)
        const page = topPage(wizard)
        verify(page.isCustomizationScreenPage)
        compare(wizard.components.get(6).valid, false)
        compare(wizard.components.get(6).checked, false)

        const refraction = findChild(findChild(page, "componentRow1"), "componentCheckBox")
        mouseClick(refraction)
        compare(wizard.components.get(1).checked, true)
        mouseClick(findChild(findChild(page, "componentRow2"), "componentCheckBox"))
        compare(wizard.components.get(2).checked, false)

        wizard.userBackButton = true
        wizard.userBackButton = false
        settle(wizard)
        mouseClick(findChild(topPage(wizard), "noButton"))
        settle(wizard)
        compare(wizard.components.get(6).checked, true)
    }

    function test_subjectiveRefractionUsable_data() {
        return [
            { tag: "no sphere", rows: [["-", "-"], ["-", "-"], ["-", "-"]], usable: false },
            { tag: "zero cylinder without axis", rows: [["-1.00", "-"], ["0.00", "-"], ["-", "-"]], usable: true },
            { tag: "cylinder without axis", rows: [["-1.00", "-"], ["-0.25", "-"], ["-", "-"]], usable: false }
        ]
    }
    function test_subjectiveRefractionUsable(data) {
        const model = Fixtures.listModel(testCase, data.rows.map(r => ({ OD: r[0], OS: r[1] })))
        const wizard = createWizard({ subjectiveRefraction: model,
                                      resultsGrouped: groups([{ right: [result("K1")], left: [] }]) })
        compare(wizard.checkSubj(), data.usable)
    }

    // --- the output chain ---
    function customization(properties) {
        const wizard = createWizard(Object.assign({
            resultsGrouped: groups([{ right: [result("K1")], left: [result("K1")] }])
        }, properties || {}))
        settle(wizard)
        const page = toCustomization(wizard)
        page.today = new Date(2027, 0, 9)
        return { wizard: wizard, page: page }
    }

    function dialogsOf(page) {
        const asked = []
        page.dialogRequested.connect((name, suggested) => asked.push([name, suggested]))
        return asked
    }

    function tempFolder(name) {
        return ReportFiles.folder(name)
    }

    function test_formatRules() {
        const page = customization().page
        verify(page.pdfCheckBox.checked)
        page.pdfCheckBox.checked = false
        verify(page.pdfCheckBox.checked)
        page.dicomCheckBox.checked = true
        verify(page.pdfDicomCheckBox.checked && !page.jpgDicomCheckBox.checked)
        // The content choice is brought into view.
        const scroll = findChild(page, "customizationScroll")
        tryVerify(() => page.jpgDicomCheckBox.mapToItem(scroll, 0, 0).y + 25 <= scroll.height)
        mouseClick(page.jpgDicomCheckBox)
        verify(!page.pdfDicomCheckBox.checked && page.jpgDicomCheckBox.checked)
        mouseClick(page.jpgDicomCheckBox)
        verify(page.jpgDicomCheckBox.checked)
        page.pdfCheckBox.checked = false
        page.dicomCheckBox.checked = false
        verify(page.dicomCheckBox.checked)
        verify(page.pdfDicomCheckBox.checked && !page.jpgDicomCheckBox.checked)
    }

    function test_pdfAndJpgAskThePdfThenTheFolder() {
        const folder = tempFolder("My Reports é")
        const setup = customization()
        const page = setup.page
        const asked = dialogsOf(page)
        MainController.testPdfReportPageCount = 3
        page.jpgCheckBox.checked = true
        page.startExportDialogs()
        compare(asked, [["pdfSaveDialog", "S-17_01-09-2027.pdf"]])
        page.pdfAccepted(ScreenFileUrls.folderUrl(folder + "/S-17_01-09-2027.pdf"))
        compare(asked[1][0], "jpgFolderDialog")
        page.jpgFolderAccepted(ScreenFileUrls.folderUrl(folder))
        compare(requestSpy.count, 1)
        const args = requestSpy.signalArguments[0]
        compare(args[4], folder + "/S-17_01-09-2027.pdf")
        compare(args[5], [1, 2, 3].map(n => folder + "/S-17_01-09-2027_page_" + n + ".jpg"))
        compare(args[6], "")
        compare([args[7], args[8], args[9]], [true, true, false])
        compare(MainController.testCallsNamed("newReportWorkFolder").length, 0)
    }

    function test_dicomOnlyAsksTheDicomFileAndWorksInItsOwnFolder() {
        const page = customization().page
        const asked = dialogsOf(page)
        MainController.testPdfReportPageCount = 2
        page.dicomCheckBox.checked = true
        page.pdfCheckBox.checked = false
        mouseClick(page.jpgDicomCheckBox)
        page.startExportDialogs()
        compare(asked, [["dicomSaveDialog", "S-17_01-09-2027.dcm"]])
        page.dicomAccepted("file:///home/u/rep/S-17_01-09-2027.dcm")
        const args = requestSpy.signalArguments[0]
        const work = MainController.testReportWorkFolder
        compare(args[4], work + "/S-17_01-09-2027.pdf")
        compare(args[5], [work + "/S-17_01-09-2027_page_1.jpg", work + "/S-17_01-09-2027_page_2.jpg"])
        compare(args[6], "/home/u/rep/S-17_01-09-2027.dcm")
        compare([args[7], args[8], args[9], args[10], args[11]], [false, false, true, false, true])
    }

    // No folder of its own could be made for the working files: the request still goes,
    // naming them by the DICOM file alone, for the report job to put them in its folder
    // and to tell why when it cannot write them.
    function test_withoutAWorkFolderTheReportJobPlacesTheWorkingFiles() {
        const page = customization().page
        MainController.testPdfReportPageCount = 2
        MainController.testReportWorkFolder = ""
        page.dicomCheckBox.checked = true
        page.pdfCheckBox.checked = false
        mouseClick(page.jpgDicomCheckBox)
        page.startExportDialogs()
        page.dicomAccepted("file:///home/u/rep/S-17_01-09-2027.dcm")
        compare(requestSpy.count, 1)
        const args = requestSpy.signalArguments[0]
        compare(args[4], "S-17_01-09-2027.pdf")
        compare(args[5], [])
        compare(args[6], "/home/u/rep/S-17_01-09-2027.dcm")
        compare([args[7], args[8], args[9], args[10], args[11]], [false, false, true, false, true])
    }

    // The report's dialogs save (not open), carry no title and filter by the file type,
    // start in the folder chosen last, and a full path typed as the name is taken as it is.
    function test_dialogsSaveNamedFilesFromTheLastFolder() {
        const first = tempFolder("Dialogs first")
        const second = tempFolder("Dialogs second")
        const typed = tempFolder("Dialogs typed")
        const page = customization().page
        MainController.testPdfReportPageCount = 1
        page.jpgCheckBox.checked = true
        page.dicomCheckBox.checked = true
        const pdf = findChild(page, "pdfSaveDialog")
        const folder = findChild(page, "jpgFolderDialog")
        const dicom = findChild(page, "dicomSaveDialog")
        const jpgPage = findChild(page, "jpgPageDialog")
        compare([pdf.fileMode, dicom.fileMode, jpgPage.fileMode],
                [FileDialog.SaveFile, FileDialog.SaveFile, FileDialog.SaveFile])
        compare([pdf.title, folder.title, dicom.title, jpgPage.title], ["", "", "", ""])
        compare([pdf.nameFilters, dicom.nameFilters, jpgPage.nameFilters],
                [["PDF files (*.pdf)"], ["DICOM files (*.dcm)"], ["JPG files (*.jpg)"]])
        compare([pdf.acceptLabel, dicom.acceptLabel, folder.acceptLabel], ["Save", "Save", "Select"])

        ScreenFileUrls.saveFolder = first
        page.opensDialogs = true
        page.startExportDialogs()
        tryVerify(() => pdf.visible)
        compare(ScreenFileUrls.localPath(pdf.currentFolder.toString()), first)
        // The user types a full path into the dialog's own name field and saves.
        const overlay = page.Overlay.overlay
        const nameField = findChild(overlay, "fileNameTextField")
        verify(nameField && nameField.visible)
        nameField.forceActiveFocus()
        nameField.selectAll()
        typeText(nameField, typed + "/mine.pdf")
        // The dialog's own Save button (the platform's dialog here is Qt's own).
        const save = DialogFixtures.dialogButton(nameField, overlay, "Save")
        verify(save)
        mouseClick(save)
        tryVerify(() => folder.visible)
        compare(page.__pdfPath, typed + "/mine.pdf")
        compare(ScreenFileUrls.localPath(folder.currentFolder.toString()), typed)
        folder.close()
        page.jpgFolderAccepted(ScreenFileUrls.folderUrl(second))
        tryVerify(() => dicom.visible)
        compare(ScreenFileUrls.localPath(dicom.currentFolder.toString()), second)
        compare(ScreenFileUrls.localPath(dicom.selectedFile.toString()), second + "/S-17_01-09-2027.dcm")
        // Return in the name field saves under the name shown there.
        const dicomName = findChild(overlay, "fileNameTextField")
        verify(dicomName && dicomName.visible)
        dicomName.forceActiveFocus()
        keyClick(Qt.Key_Return)
        tryVerify(() => !dicom.visible)
        compare(page.__dicomPath, second + "/S-17_01-09-2027.dcm")
        page.opensDialogs = false
        // A name without a folder stays in the dialog's folder.
        compare(ScreenFileUrls.chosenPath(ScreenFileUrls.folderUrl(second + "/a.dcm"),
                                          ScreenFileUrls.folderUrl(second)), second + "/a.dcm")
    }

    // No dialog starts in a folder that is not there, and a failed save is not kept as
    // the folder chosen last: a name typed into a missing folder leaves the folder chosen
    // before, a report that fails gives that folder back, and a kept folder that went
    // gives way to the dialog's own first folder.
    function test_dialogsStartOnlyInFoldersThatExist() {
        const kept = tempFolder("Kept")
        const other = tempFolder("Other")
        const gone = tempFolder("Gone")
        verify(ReportFiles.removeFolder(gone))
        const local = url => ScreenFileUrls.localPath(url.toString())
        ScreenFileUrls.saveFolder = kept
        MainController.testPdfReportPageCount = 1
        let setup = customization()
        const folder = findChild(setup.page, "jpgFolderDialog")
        setup.page.jpgCheckBox.checked = true
        setup.page.startExportDialogs()
        setup.page.pdfAccepted(ScreenFileUrls.folderUrl(gone + "/r.pdf"))
        compare(ScreenFileUrls.saveFolder, kept)
        compare(local(folder.currentFolder), kept)
        folder.reject()

        setup.page.startExportDialogs()
        setup.page.pdfAccepted(ScreenFileUrls.folderUrl(other + "/r.pdf"))
        compare(local(folder.currentFolder), other)
        setup.page.jpgFolderAccepted(ScreenFileUrls.folderUrl(other))
        compare(ScreenFileUrls.saveFolder, other)
        MainController.pdfReportFinished(false, "No space left", setup.wizard.reportRequestId)
        settle(setup.wizard)
        verify(topPage(setup.wizard).isFailedScreenPage)
        compare(ScreenFileUrls.saveFolder, kept)

        verify(ReportFiles.removeFolder(kept))
        setup = customization()
        const pdf = findChild(setup.page, "pdfSaveDialog")
        const jpgFolder = findChild(setup.page, "jpgFolderDialog")
        const firstFolders = [local(pdf.currentFolder), local(jpgFolder.currentFolder)]
        verify(ScreenFileUrls.isFolder(firstFolders[0]))
        setup.page.pdfCheckBox.checked = false
        setup.page.jpgCheckBox.checked = true
        setup.page.startExportDialogs()
        compare(local(jpgFolder.currentFolder), firstFolders[1])
        jpgFolder.reject()
        setup.page.pdfCheckBox.checked = true
        setup.page.startExportDialogs()
        compare(local(pdf.currentFolder), firstFolders[0])
        compare(local(pdf.selectedFile), firstFolders[0] + "/S-17_01-09-2027.pdf")
    }

    function typeText(item, text) {
        for (const ch of text)
            keyClick(ch)
    }

    function test_cancelledDialogEmitsNothing() {
        const page = customization().page
        page.jpgCheckBox.checked = true
        page.startExportDialogs()
        findChild(page, "pdfSaveDialog").reject()
        compare(requestSpy.count, 0)
        page.pdfAccepted("file:///tmp/report-wizard-test/a.pdf")
        findChild(page, "jpgFolderDialog").reject()
        compare(requestSpy.count, 0)
    }

    function test_noSectionNoDialog() {
        const page = customization().page
        const asked = dialogsOf(page)
        for (let i = 0; i < 7; ++i)
            if (i !== 1)
                page.componentList.setProperty(i, "checked", false)
        page.componentList.setProperty(1, "checked", false)
        compare(findChild(page, "generateBtn").opacity, 0.6)
        mouseClick(findChild(page, "generateBtn"))
        compare(asked.length, 0)
    }

    function test_studyIdsGiveNamesInsideTheFolder_data() {
        return [
            { tag: "parent", studyId: "../x" }, { tag: "separator", studyId: "a/b" },
            { tag: "device", studyId: "CON" }, { tag: "accents", studyId: "é ü" }, { tag: "empty", studyId: "" }
        ]
    }
    function test_studyIdsGiveNamesInsideTheFolder(data) {
        const folder = tempFolder("names")
        const page = customization({ studyId: data.studyId }).page
        MainController.testPdfReportPageCount = 2
        page.pdfCheckBox.checked = false
        page.jpgCheckBox.checked = true
        page.pdfCheckBox.checked = false
        page.startExportDialogs()
        page.jpgFolderAccepted(ScreenFileUrls.folderUrl(folder))
        for (const path of requestSpy.signalArguments[0][5]) {
            compare(path.substring(0, path.lastIndexOf("/")), folder)
            verify(!path.substring(folder.length + 1).startsWith("."))
        }
        compare(page.baseName().indexOf("/"), -1)
        compare(page.baseName().indexOf("\\"), -1)
    }

    function test_existingPagesAreNotReplaced() {
        const folder = tempFolder("taken")
        verify(ReportFiles.writeFile(folder + "/S-17_01-09-2027_page_2.jpg", "mine"))
        const page = customization().page
        MainController.testPdfReportPageCount = 2
        page.jpgCheckBox.checked = true
        page.pdfCheckBox.checked = false
        page.startExportDialogs()
        page.jpgFolderAccepted(ScreenFileUrls.folderUrl(folder))
        compare(requestSpy.signalArguments[0][5],
                [folder + "/S-17_01-09-2027 (2)_page_1.jpg", folder + "/S-17_01-09-2027 (2)_page_2.jpg"])
    }

    function test_anExistingFileIsReplacedOnlyAfterYes() {
        const folder = tempFolder("replace")
        verify(ReportFiles.writeFile(folder + "/mine.pdf", "mine"))
        const page = customization().page
        const asked = dialogsOf(page)
        page.startExportDialogs()
        page.pdfAccepted(ScreenFileUrls.folderUrl(folder + "/mine.pdf"))
        compare(asked[1], ["replaceQuestion", "mine.pdf"])
        page.replaceAnswered(false)
        compare(requestSpy.count, 0)
        page.startExportDialogs()
        page.pdfAccepted(ScreenFileUrls.folderUrl(folder + "/mine.pdf"))
        page.replaceAnswered(true)
        compare(requestSpy.count, 1)
        compare(requestSpy.signalArguments[0][4], folder + "/mine.pdf")
    }

    // --- outcomes ---
    function request(setup, dicom) {
        if (dicom)
            setup.page.dicomCheckBox.checked = true
        setup.page.startExportDialogs()
        setup.page.pdfAccepted("file:///tmp/report-wizard-test/r.pdf")
        if (dicom)
            setup.page.dicomAccepted("file:///tmp/report-wizard-test/r.dcm")
        settle(setup.wizard)
        verify(topPage(setup.wizard).isLoadingScreenPage)
        return setup.wizard.reportRequestId
    }

    function test_outcomes_data() {
        return [
            { tag: "pdf made", dicom: false, pdfOk: true, ready: true },
            { tag: "pdf failed", dicom: false, pdfOk: false, ready: false },
            { tag: "pdf and dicom made", dicom: true, pdfOk: true, dicomOk: true, ready: true },
            { tag: "dicom failed", dicom: true, pdfOk: true, dicomOk: false, ready: false }
        ]
    }
    function test_outcomes(data) {
        const setup = customization()
        const id = request(setup, data.dicom)
        verify(id > 0)
        // Another job's end is not this request's.
        MainController.pdfReportFinished(true, "", id + 100)
        MainController.dicomReportFinished(true, "")
        settle(setup.wizard)
        verify(topPage(setup.wizard).isLoadingScreenPage)

        MainController.pdfReportFinished(data.pdfOk, data.pdfOk ? "" : "No space left", id)
        if (data.dicom && data.pdfOk) {
            settle(setup.wizard)
            verify(topPage(setup.wizard).isLoadingScreenPage)
            MainController.dicomReportFinished(data.dicomOk, data.dicomOk ? "" : "DICOM could not be written")
        }
        settle(setup.wizard)
        compare(stack(setup.wizard).depth, 1)
        compare(!!topPage(setup.wizard).isReadyScreenPage, data.ready)
        compare(!!topPage(setup.wizard).isFailedScreenPage, !data.ready)
        if (!data.ready)
            compare(findChild(topPage(setup.wizard), "messageText").text, "The patient report could not be made")
        // The outcome takes the keyboard: Escape leaves it, Return presses its Ok.
        const closed = createTemporaryObject(spyComponent, testCase,
                                             { target: setup.wizard, signalName: "closeScreen" })
        tryVerify(() => topPage(setup.wizard).activeFocus)
        keyClick(Qt.Key_Escape)
        compare(closed.count, 0)
        keyClick(Qt.Key_Return)
        compare(closed.count, 1)
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    function test_refusedRequestAndGenerateWhileRunning() {
        const setup = customization()
        const id = request(setup, false)
        mouseClick(findChild(topPage(setup.wizard), "messageButton")) // Cancel: the report goes on
        settle(setup.wizard)
        const page = topPage(setup.wizard)
        verify(page.isCustomizationScreenPage)
        compare(findChild(page, "generateBtn").opacity, 0.6)
        const asked = dialogsOf(page)
        page.startExportDialogs()
        compare(asked.length, 0)

        // The facade refuses a request while a report runs, with its own id.
        MainController.pdfReportFinished(false, "A report is already being made", id)
        settle(setup.wizard)
        verify(topPage(setup.wizard).isFailedScreenPage)
        compare(findChild(topPage(setup.wizard), "detailText").text, "A report is already being made")
    }

    function test_pulseAloneChangesNothing() {
        const setup = customization()
        request(setup, false)
        setup.wizard.pdfFinished = true
        setup.wizard.pdfFinished = false
        settle(setup.wizard)
        verify(topPage(setup.wizard).isLoadingScreenPage)
    }

    // --- report settings ---
    function settingsScreen(properties) {
        const screen = createTemporaryObject(settingsComponent, testCase, properties || {})
        for (const spy of [sendSettingsSpy, logoSpy, goBackSpy]) {
            spy.target = screen
            spy.clear()
        }
        // The host's part: the facade stores what the screen sends.
        screen.sendStoreLogoDir.connect(path => MainController.copyStoreLogoToLocalFolder(path))
        screen.sendSettings.connect(function() {
            MainController.setPdfConfig(arguments[0], arguments[1], arguments[2], arguments[3], arguments[4],
                                        arguments[5], arguments[6])
        })
        screen.fill()
        return screen
    }

    function test_thresholdKeepsItsDigits() {
        const screen = settingsScreen()
        const field = findChild(screen, "visualExamResultsInput")
        compare(field.text, "10.25")
        mouseClick(findChild(screen, "okButton"))
        compare(sendSettingsSpy.count, 1)
        compare(sendSettingsSpy.signalArguments[0][3], 10.25)
        compare(MainController.testPdfConfig.visualExamHandle1, 10.25)
        compare(goBackSpy.count, 1)
    }

    function test_thresholdEntry_data() {
        return [
            { tag: "empty", keys: "", ok: false },
            { tag: "point", keys: ".", ok: false },
            { tag: "minus", keys: "-1", text: "1", ok: true },
            { tag: "above the top", keys: "100", text: "10", ok: true },
            { tag: "third decimal", keys: "1.234", text: "1.23", ok: true },
            { tag: "two decimals above ten", keys: "10.25", text: "10.25", ok: true },
            { tag: "zero", keys: "0", text: "0", ok: true }
        ]
    }
    function test_thresholdEntry(data) {
        const screen = settingsScreen()
        const field = findChild(screen, "visualExamResultsInput")
        field.forceActiveFocus()
        field.selectAll()
        keyClick(Qt.Key_Delete)
        for (const c of data.keys)
            keyClick(c)
        if (data.text !== undefined)
            compare(field.text, data.text)
        const ok = findChild(screen, "okButton")
        compare(ok.opacity === 1, data.ok)
        mouseClick(ok)
        compare(sendSettingsSpy.count, data.ok ? 1 : 0)
        if (data.ok)
            compare(sendSettingsSpy.signalArguments[0][3], Number(data.text))
    }

    function test_logoIsCopiedOnOkOnly() {
        const screen = settingsScreen()
        screen.logoChosen("file:///home/shop/My%20Logos/logo.png")
        compare(findChild(screen, "fileNameText").text, "logo.png")
        compare(screen.configStoreLogoDir, "/home/shop/My Logos/logo.png")
        compare(MainController.testCallsNamed("copyStoreLogoToLocalFolder").length, 0)
        // Back: the screen goes without a word to the facade.
        screen.destroy()
        wait(0)
        compare(MainController.testCallsNamed("copyStoreLogoToLocalFolder").length, 0)
        compare(MainController.testCallsNamed("setPdfConfig").length, 0)

        const again = settingsScreen()
        again.logoChosen("file:///home/shop/logo.png")
        mouseClick(findChild(again, "okButton"))
        compare(MainController.testCallsNamed("copyStoreLogoToLocalFolder")[0].args, ["/home/shop/logo.png"])
        compare(MainController.testPdfConfig.storeLogoDir, "/home/shop/logo.png")
        compare(goBackSpy.count, 1)
    }

    function test_failedSaveOrCopyIsShown_data() {
        return [ { tag: "settings.ini", saveFails: true }, { tag: "logo copy", copyFails: true } ]
    }
    function test_failedSaveOrCopyIsShown(data) {
        MainController.testSettingsSaveFails = !!data.saveFails
        MainController.testLogoCopyFails = !!data.copyFails
        const screen = settingsScreen()
        screen.logoChosen("file:///home/shop/logo.png")
        mouseClick(findChild(screen, "okButton"))
        compare(goBackSpy.count, 0)
        verify(findChild(screen, "saveErrorText").visible)
        compare(findChild(screen, "saveErrorText").text, "The report settings could not be saved")
        // A failed copy stores nothing.
        compare(MainController.testCallsNamed("setPdfConfig").length, data.copyFails ? 0 : 1)
    }

    function test_messageLimitsAndDefault() {
        const screen = settingsScreen({ configCustomMessage: "" })
        compare(screen.customMessageInput.text, "This visual exam report was brought to you with support from...")
        screen.storeNameInput.text = "x".repeat(80)
        compare(screen.configStoreName.length, 70)
        screen.customMessageInput.text = "y".repeat(160)
        compare(screen.configCustomMessage.length, 150)
    }

    // --- threshold slider ---
    function test_sliderHandlePushedBackRestsOnAStop() {
        const slider = createTemporaryObject(sliderComponent, testCase)
        const s = slider.slider
        compare(s.first.value, 0.88)
        compare(s.second.value, 3.734)
        let values = []
        slider.handle1Value.connect(v => values.push(v))

        // Drag the first handle onto the second.
        const y = s.height / 2
        mousePress(s, 0.88 * s.availableWidth / 5, y)
        mouseMove(s, 3.734 * s.availableWidth / 5, y)
        mouseRelease(s, 3.734 * s.availableWidth / 5, y)
        compare(s.first.value, 3.03)
        compare(slider.handle1Position, 2.5)
        compare(findChild(slider, "handle1Tag").value, 2.5)
        compare(values[values.length - 1], 2.5)

        slider.moveHandle(false, 0.88)
        compare(s.second.value, 3.734)
        compare(slider.handle2Position, 3)
    }

    function test_sliderBandsAndPlacement() {
        const slider = createTemporaryObject(sliderComponent, testCase, { handle1Position: 1, handle2Position: 1 })
        compare(slider.slider.first.value, 0.88)
        compare(slider.slider.second.value, 0.88)
        compare(findChild(findChild(slider, "orangeBand"), "bandLabel").text, "...")
        slider.handle1Position = 1.25
        compare(slider.slider.first.value, 0.88)
        compare(findChild(slider, "handle1Tag").value, 1.25)
    }
}
