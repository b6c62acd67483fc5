import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import BrenvikSolo.Cpp.Extensions 1.0
import "../../global/."
import "../Messages/."
import "../UI/."

// The report's sections, its formats and where the files go. Generate leads through
// one dialog per output asked for and ends in generatePdfReport; each dialog's accept
// step is a function taking the URL (pdfAccepted, jpgFolderAccepted, jpgPageAccepted,
// dicomAccepted), and a cancelled dialog ends the chain with nothing emitted.
Item {
    id: root

    required property int patientId
    required property string studyId
    required property ListModel componentList
    required property int odSelection
    required property int osSelection
    // The chosen results (empty for an eye without a choice): the page count reads them.
    property var selectedResultOD: ({})
    property var selectedResultOS: ({})
    // A report is being made: Generate waits for it.
    property bool reportRunning: false
    // The platform group of the chain; Android asks each JPG page on its own.
    property string platform: Qt.platform.os
    // Whether the platform's save dialog asks before replacing a file; where it does
    // not (the non-native dialog), the page asks.
    property bool dialogAsksOverwrite: platform === "windows" || platform === "osx"
    // False when the caller answers through the accept steps instead of the dialogs.
    property bool opensDialogs: true
    // The local date the names carry; tests set it.
    property date today: new Date()

    property string __pdfPath: ""
    property var __jpgPaths: []
    property string __dicomPath: ""
    property int __jpgPageCount: 0
    property int __jpgCurrentPage: 1
    property string __baseName: ""
    // The folder chosen last when this export's dialogs began: a report that fails
    // gives it back.
    property string folderBeforeExport: ""
    // The DICOM content choice has just appeared: scroll it into view once laid out.
    property bool __revealDicom: false

    readonly property alias pdfCheckBox: pdfBox
    readonly property alias jpgCheckBox: jpgBox
    readonly property alias dicomCheckBox: dicomBox
    readonly property alias pdfDicomCheckBox: pdfDicomBox
    readonly property alias jpgDicomCheckBox: jpgDicomBox
    // The only format ticked stays ticked.

    signal goToSettingsScreen()
    signal incrementComponentHeigth(int extraHeigth)
    signal generatePdfReport(string pdfPath, var jpgPaths, string dicomPath, bool needPDF, bool needJPG,
                             bool needDicom, bool dicomWithPDF, bool dicomWithJPG, int pageCount)
    // A dialog was asked for; tests follow the chain through it.
    signal dialogRequested(string name, string suggestedName)

    readonly property bool __anyRowChecked: {
        for (let i = 0; i < componentList.count && i < 7; ++i) {
            if (componentList.get(i).checked)
                return true
        }
        return false
    }
    readonly property bool __canGenerate: __anyRowChecked && !reportRunning

    function __componentRows() {
        const rows = []
        for (let i = 0; i < componentList.count; ++i)
            rows.push({ checked: componentList.get(i).checked })
        return rows
    }

    function computePageCount() {
        return MainController.pdfReportPageCount(__componentRows(), selectedResultOD || {}, selectedResultOS || {})
    }

    // The study id and the date, made safe as a file name: whatever the id holds, the
    // files stay in the folder chosen.
    function baseName() {
        return ScreenFileUrls.safeFileName(studyId + "_" + pdfSaveDialog.dateStamp(today))
    }

    function __pageSuffixes(count) {
        const suffixes = []
        for (let n = 1; n <= count; ++n)
            suffixes.push("_page_" + n + ".jpg")
        return suffixes
    }

    function startExportDialogs() {
        if (!__canGenerate)
            return
        __pdfPath = ""
        __jpgPaths = []
        __dicomPath = ""
        __jpgPageCount = computePageCount()
        __jpgCurrentPage = 1
        __baseName = baseName()
        folderBeforeExport = ScreenFileUrls.saveFolder
        // A replace question left by an earlier chain goes unanswered.
        replaceQuestion.answer(false)
        if (platform === "android" || pdfBox.checked)
            __openPdfDialog()
        else if (jpgBox.checked)
            __openJpgStep()
        else
            __openDicomDialog()
    }

    // Each dialog starts in the folder chosen last, proposing its file there.
    function __openSaveDialog(dialog, name) {
        dialog.propose(name)
        dialogRequested(dialog.objectName, name)
        if (opensDialogs)
            dialog.open()
    }

    function __openPdfDialog() {
        __openSaveDialog(pdfSaveDialog, __baseName + ".pdf")
    }

    function __openDicomDialog() {
        __openSaveDialog(dicomSaveDialog, __baseName + ".dcm")
    }

    function __openJpgStep() {
        if (platform === "android") {
            __openNextJpgSaveDialog()
            return
        }
        jpgFolderDialog.currentFolder = ScreenFileUrls.folderUrl(
                    ScreenFileUrls.existingSaveFolder(jpgFolderDialog.defaultFolder))
        dialogRequested("jpgFolderDialog", "")
        if (opensDialogs)
            jpgFolderDialog.open()
    }

    function __openNextJpgSaveDialog() {
        if (__jpgCurrentPage > __jpgPageCount) {
            __proceedToDicomOrEmit()
            return
        }
        __openSaveDialog(jpgPageDialog, __baseName + "_page_" + __jpgCurrentPage + ".jpg")
    }

    // A file the user named in a dialog replaces an existing one only after a Yes.
    function replaceAnswered(yes) {
        replaceQuestion.answer(yes)
    }

    function pdfAccepted(url) {
        const path = pdfSaveDialog.chosenPath(url)
        replaceQuestion.confirmThen(path, () => {
            __pdfPath = path
            if (jpgBox.checked || (platform === "android" && dicomBox.checked && jpgDicomBox.checked))
                __openJpgStep()
            else if (dicomBox.checked)
                __openDicomDialog()
            else
                __emitGenerateSignal()
        })
    }

    // The pages take the first free " (n)" name for the whole set, so no file already
    // in the folder is replaced.
    function jpgFolderAccepted(url) {
        const folder = ScreenFileUrls.localPath(url.toString())
        ScreenFileUrls.chooseSaveFolder(folder)
        const name = ScreenFileUrls.freeName(folder, __baseName, __pageSuffixes(__jpgPageCount))
        const paths = []
        for (let n = 1; n <= __jpgPageCount; ++n)
            paths.push(folder + "/" + name + "_page_" + n + ".jpg")
        __jpgPaths = paths
        __proceedToDicomOrEmit()
    }

    function jpgPageAccepted(url) {
        const paths = __jpgPaths.slice()
        paths.push(jpgPageDialog.chosenPath(url))
        __jpgPaths = paths
        ++__jpgCurrentPage
        __openNextJpgSaveDialog()
    }

    function dicomAccepted(url) {
        const path = dicomSaveDialog.chosenPath(url)
        replaceQuestion.confirmThen(path, () => {
            __dicomPath = path
            __emitGenerateSignal()
        })
    }

    function __proceedToDicomOrEmit() {
        if (dicomBox.checked)
            __openDicomDialog()
        else
            __emitGenerateSignal()
    }

    function __emitGenerateSignal() {
        const dicom = dicomBox.checked
        generatePdfReport(__pdfPath, __jpgPaths, __dicomPath, pdfBox.checked, jpgBox.checked, dicom,
                          dicom && pdfDicomBox.checked, dicom && jpgDicomBox.checked, computePageCount())
    }

    // The label of a row: its key walked through the translated texts, else the key's last part.
    function rowLabel(key) {
        if (!key)
            return ""
        const parts = String(key).split(".")
        let node = VxLanguage.translatedText
        for (const part of parts)
            node = node ? node[part] : undefined
        return (typeof node === "string" && node !== "") ? node : parts[parts.length - 1]
    }

    function formatChanged(box) {
        if (!pdfBox.checked && !jpgBox.checked && !dicomBox.checked)
            box.checked = true
    }

    Text {
        id: title
        width: parent.width
        height: 30
        text: VxLanguage.translatedText.PatientReportMenu.PatientReport
        color: Colors.darkGray
        font.pixelSize: Sizes.h2FontSize
        font.family: Sizes.fontBold.font.family
        elide: Text.ElideRight
    }

    component FormatBox: CheckBox {
        id: formatBox
        width: 25
        height: 25
        indicator: ReportCheckMark {
            anchors.centerIn: parent
            checked: formatBox.checked
        }
    }

    component FormatLabel: Text {
        anchors.verticalCenter: parent.verticalCenter
        color: Colors.slateGray
        font.pixelSize: Sizes.b3FontSize
    }

    Column {
        anchors.top: title.bottom
        anchors.topMargin: 15
        width: parent.width
        spacing: 20

        ScrollView {
            id: scrollView
            objectName: "customizationScroll"
            width: parent.width
            height: root.height - title.height - 15 - 20 - generateBtn.height
            contentWidth: availableWidth
            clip: true
            ScrollBar.vertical: ScrollBarDefault {
                parent: scrollView
                anchors.right: parent.right
                visible: scrollView.contentHeight > scrollView.height
            }

            Column {
                id: content
                width: scrollView.width - 10
                spacing: 10

                onHeightChanged: {
                    if (root.__revealDicom) {
                        root.__revealDicom = false
                        scrollView.contentItem.contentY = Math.max(0, height - scrollView.height)
                    }
                }

                ReportSettingsLink {
                    onClicked: root.goToSettingsScreen()
                }

                Text {
                    width: parent.width
                    text: VxLanguage.translatedText.PatientReportMenu.SelectItems
                    wrapMode: Text.WordWrap
                    font.pixelSize: Sizes.b1FontSize
                    color: Colors.darkGray
                }

                ListView {
                    id: componentView
                    objectName: "componentView"
                    width: parent.width
                    height: 223
                    spacing: 8
                    clip: true
                    interactive: false
                    model: root.componentList

                    delegate: Row {
                        id: componentRow
                        required property int index
                        required property string key
                        required property bool checked
                        required property bool valid
                        required property var model
                        readonly property bool shown: model.visible

                        objectName: "componentRow" + index
                        spacing: 10
                        height: shown ? 25 : 0

                        Item {
                            objectName: "componentCheckBox"
                            width: componentRow.shown ? 25 : 0
                            height: width
                            ReportCheckMark {
                                anchors.left: parent.left
                                anchors.verticalCenter: parent.verticalCenter
                                visible: componentRow.shown
                                checked: componentRow.checked
                                valid: componentRow.valid
                            }
                            MouseArea {
                                anchors.fill: parent
                                enabled: componentRow.valid
                                cursorShape: Qt.PointingHandCursor
                                onClicked: {
                                    // Once available, the refraction is always in the report.
                                    if (componentRow.index === 1)
                                        root.componentList.setProperty(1, "checked", true)
                                    else
                                        root.componentList.setProperty(componentRow.index, "checked",
                                                                       !componentRow.checked)
                                }
                            }
                        }
                        Text {
                            visible: componentRow.shown
                            anchors.verticalCenter: parent.verticalCenter
                            text: root.rowLabel(componentRow.key)
                            font.pixelSize: Sizes.b1FontSize
                            color: componentRow.valid ? Colors.slateGray : Colors.lightGray
                        }
                    }
                }

                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: VxLanguage.translatedText.DetailedResults.ReportFormatExportMessage
                    font.pixelSize: Sizes.b1FontSize
                    color: Colors.darkGray
                }

                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 15
                    FormatBox {
                        id: pdfBox
                        objectName: "pdfCheckBox"
                        checked: true
                        onCheckedChanged: root.formatChanged(pdfBox)
                    }
                    FormatLabel { text: "PDF" }
                    FormatBox {
                        id: jpgBox
                        objectName: "jpgCheckBox"
                        onCheckedChanged: root.formatChanged(jpgBox)
                    }
                    FormatLabel { text: "JPG" }
                    FormatBox {
                        id: dicomBox
                        objectName: "dicomCheckBox"
                        onCheckedChanged: {
                            root.formatChanged(dicomBox)
                            // A new DICOM choice starts with the PDF inside, brought into view.
                            if (checked) {
                                pdfDicomBox.checked = true
                                jpgDicomBox.checked = false
                                root.__revealDicom = true
                            }
                        }
                    }
                    FormatLabel { text: "DICOM" }
                }

                Column {
                    width: parent.width
                    spacing: 15
                    visible: dicomBox.checked

                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        text: VxLanguage.translatedText.DetailedResults.ReportFormatDICOMExportMessage
                        font.pixelSize: Sizes.b1FontSize
                        color: Colors.darkGray
                    }
                    Row {
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: 15
                        FormatBox {
                            id: pdfDicomBox
                            objectName: "pdfDicomCheckBox"
                            // One of the pair is always the content: a click picks it.
                            nextCheckState: function() {
                                if (dicomBox.checked)
                                    jpgDicomBox.checked = false
                                return dicomBox.checked ? Qt.Checked : Qt.Unchecked
                            }
                        }
                        FormatLabel { text: "PDF" }
                        Item { width: 15; height: 1 }
                        FormatBox {
                            id: jpgDicomBox
                            objectName: "jpgDicomCheckBox"
                            nextCheckState: function() {
                                if (dicomBox.checked)
                                    pdfDicomBox.checked = false
                                return dicomBox.checked ? Qt.Checked : Qt.Unchecked
                            }
                        }
                        FormatLabel { text: "JPG" }
                    }
                }

                Item {
                    width: 1
                    height: 15
                }
            }
        }

        StandardButton {
            id: generateBtn
            objectName: "generateBtn"
            width: parent.width
            text: VxLanguage.translatedText.PatientReportMenu.GenerateReport
            bkgColor: Colors.vxOrange
            opacity: root.__canGenerate ? 1 : 0.6
            onClicked: root.startExportDialogs()
        }
    }

    SaveFileDialog {
        id: pdfSaveDialog
        objectName: "pdfSaveDialog"
        defaultSuffix: "pdf"
        nameFilters: ["PDF files (*.pdf)"]
        onAccepted: root.pdfAccepted(selectedFile)
    }
    SaveFileDialog {
        id: dicomSaveDialog
        objectName: "dicomSaveDialog"
        defaultSuffix: "dcm"
        nameFilters: ["DICOM files (*.dcm)"]
        onAccepted: root.dicomAccepted(selectedFile)
    }
    SaveFileDialog {
        id: jpgPageDialog
        objectName: "jpgPageDialog"
        defaultSuffix: "jpg"
        nameFilters: ["JPG files (*.jpg)"]
        onAccepted: root.jpgPageAccepted(selectedFile)
    }
    FolderDialog {
        id: jpgFolderDialog
        objectName: "jpgFolderDialog"
        acceptLabel: VxLanguage.translatedText.PatientRecord.Select
        // The folder it starts in when none was chosen: the platform's choice.
        property string defaultFolder: ""
        Component.onCompleted: defaultFolder = ScreenFileUrls.localPath(currentFolder.toString())
        onAccepted: root.jpgFolderAccepted(selectedFolder)
    }

    ReplaceFileQuestion {
        id: replaceQuestion
        objectName: "replaceQuestion"
        dialogAsks: root.dialogAsksOverwrite || root.platform === "android"
        opensQuestion: root.opensDialogs
        onAsked: (fileName) => root.dialogRequested("replaceQuestion", fileName)
    }
}
