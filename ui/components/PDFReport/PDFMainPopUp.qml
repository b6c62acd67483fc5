import QtQuick
import QtQuick.Controls
import BrenvikSolo.Cpp.Extensions 1.0
import "../../global/."
import "../Messages/."
import "../Messages/MessageKeys.js" as MessageKeys

// The report export wizard: one test per eye, the subjective refraction choice when
// the patient has one, the sections, formats and files, then the outcome. Its request
// goes out as generatePdfReport, which the host completes with the patient's data and
// hands to MainController.generatePdfReport; the host puts the id that call returns
// into reportRequestId. The outcome comes from the facade's pdfReportFinished for that
// id and, when DICOM was asked for, the dicomReportFinished that follows it.
Item {
    id: root

    required property string studyId
    required property int patientId
    required property string serialNumber
    required property var resultsGrouped
    required property ListModel subjectiveRefraction
    required property bool pdfReportSavedStatus
    required property string configStoreName
    required property string configStoreAddress
    required property string configStoreLogoDir
    required property double configVisualExamHandle1
    required property double configVisualExamHandle2
    required property string configCustomMessage
    required property int configCustomMessageCheck
    required property bool saveStatusPdfReport
    // The old completion pulse carries no outcome: the wizard no longer follows it.
    required property bool pdfFinished
    property bool userBackButton: false
    property bool screeningEnabled: false
    property int eyeNotation: 0
    // The id MainController.generatePdfReport returned for this wizard's request.
    property int reportRequestId: 0
    property string platform: Qt.platform.os
    // False when the caller answers the dialogs through the pages' accept steps.
    property bool opensDialogs: true

    // The results of the request last sent: element n-1 of each eye's test list for a
    // selection n (empty for none). Hosts take these instead of resolving the numbers.
    property var selectedResultOD: ({})
    property var selectedResultOS: ({})

    property int __odSelection: 0
    property int __osSelection: 0
    property bool __subjRefrAvailable: false
    property bool __useSubjRefr: false
    property int __prevIndex: 1
    // waiting for: "" nothing, "pdf" the report, "dicom" the DICOM file after it
    property string __waitingFor: ""
    property bool __needDicom: false
    property string failureReason: ""
    // The folder chosen last before the request's dialogs; a failed report does not
    // leave its folders as the one chosen last.
    property string __folderBeforeRequest: ""

    readonly property int __contentPadding: 15
    readonly property int __topMargin: 30

    ListModel { id: rightTestRows }
    ListModel { id: leftTestRows }
    ListModel { id: componentRows }
    property var __rightResults: []
    property var __leftResults: []

    readonly property alias rightTests: rightTestRows
    readonly property alias leftTests: leftTestRows
    readonly property alias components: componentRows

    signal closeScreen()
    signal sendSettings(string StoreName, string StoreAddress, string StoreLogoDir, double visualAcuityHandle1,
                        double visualAcuityHandle2, string customMessage, int customMessageCheck)
    signal sendStoreLogoDir(string StoreLogoDir)
    signal readSettings()
    signal generatePdfReport(int odSelection, int osSelection, bool useSubjRefr, ListModel __componentList,
                             string pdfPath, var jpgPaths, string dicomPath, bool needPDF, bool needJPG,
                             bool needDicom, bool dicomWithPDF, bool dicomWithJPG)
    signal changeScreen(int index)
    signal incrementComponentHeigth(int extraHeigth)

    readonly property bool reportRunning: __waitingFor !== ""

    function __rows(list) {
        if (!list)
            return 0
        return list.count !== undefined ? list.count : list.length
    }
    function __entry(list, k) {
        const item = list.get ? list.get(k) : list[k]
        const copy = {}
        for (const key in item) {
            if (typeof item[key] !== "function" && key !== "objectName")
                copy[key] = item[key]
        }
        return copy
    }

    // One row per test; within a result set the labels count down from its number of tests.
    function populateResultsList() {
        rightTestRows.clear()
        leftTestRows.clear()
        const right = []
        const left = []
        const test = VxLanguage.translatedText.PatientRecord.Test
        for (const group of (resultsGrouped || [])) {
            for (const eye of [{ n: group.nRightTests, list: group.rightResults, rows: rightTestRows, out: right },
                               { n: group.nLeftTests, list: group.leftResults, rows: leftTestRows, out: left }]) {
                const n = Math.min(eye.n || 0, __rows(eye.list))
                for (let k = 0; k < n; ++k) {
                    const entry = __entry(eye.list, k)
                    eye.out.push(entry)
                    eye.rows.append({ checked: eye.rows.count === 0,
                                      text: test + " " + (n - k) + "/" + n + "\n" + entry.dateTime,
                                      valid: true })
                }
            }
        }
        __rightResults = right
        __leftResults = left
    }

    function __isEmptyCell(value) {
        return value === null || value === undefined || value === "-"
    }

    function checkSubj() {
        const rx = subjectiveRefraction
        if (!rx || rx.count < 3)
            return false
        const cell = (row, eye) => rx.get(row)[eye]
        if (__isEmptyCell(cell(0, "OD")) && __isEmptyCell(cell(0, "OS")))
            return false
        for (const eye of ["OD", "OS"]) {
            const cyl = cell(1, eye)
            if (!__isEmptyCell(cyl) && cyl !== "0.00" && __isEmptyCell(cell(2, eye)))
                return false
        }
        return true
    }

    function chosenResult(rightEye) {
        const selection = rightEye ? __odSelection : __osSelection
        const results = rightEye ? __rightResults : __leftResults
        return selection > 0 && selection <= results.length ? results[selection - 1] : null
    }

    function populateComponentList() {
        componentRows.clear()
        const chosen = [chosenResult(true), chosenResult(false)].filter(r => r !== null)
        const mode = (r) => Number(r.measureMode)
        const refraction = chosen.some(r => mode(r) !== ENUMS.K_MODE)
        const keratometry = chosen.some(r => mode(r) !== ENUMS.AR_MODE && Number(r.kErrorType) === 0)
        const aberrometry = chosen.some(r => mode(r) !== ENUMS.K_MODE && String(r.serialNumber || "").startsWith("K"))
        const patient = studyId !== "" && studyId !== "-" && studyId !== "--"
        const rows = [
            ["PatientReportMenu.PatientInfo", patient],
            ["PatientReportMenu.Refraction", refraction],
            ["PatientReportMenu.Keratometry", keratometry],
            ["PatientReportMenu.VisualAc", refraction],
            ["DetailedResults.WavefrontMaps", aberrometry],
            ["DetailedResults.ZernikeCoefs", aberrometry],
            ["Screening.Screening", screeningEnabled && !__useSubjRefr]
        ]
        for (const row of rows)
            componentRows.append({ key: row[0], checked: row[1], visible: true, valid: row[1] })
    }

    function __readSelections() {
        __odSelection = 0
        __osSelection = 0
        for (let i = 0; i < rightTestRows.count; ++i) {
            if (rightTestRows.get(i).checked)
                __odSelection = i + 1
        }
        for (let i = 0; i < leftTestRows.count; ++i) {
            if (leftTestRows.get(i).checked)
                __osSelection = i + 1
        }
    }

    function __baseOf(path) {
        const name = path.substring(path.lastIndexOf("/") + 1)
        const dot = name.lastIndexOf(".")
        return (dot > 0 ? name.substring(0, dot) : name).replace(/_page_\d+$/, "")
    }

    // Files the user did not ask for (the working PDF, pages made only for the DICOM
    // file) go to a new folder of the program's own, never beside the user's files.
    // Where no such folder can be made, the report job names them in its own folder,
    // and a file it cannot write there fails the report with its cause.
    function __completeAndSend(pdfPath, jpgPaths, dicomPath, needPDF, needJPG, needDicom, dicomWithPDF,
                               dicomWithJPG, pageCount) {
        // The tests ticked now are the ones reported, whatever page led here.
        __readSelections()
        const wantsPages = needJPG || (needDicom && dicomWithJPG)
        if ((!needPDF && pdfPath === "") || (!needJPG && wantsPages)) {
            const base = ScreenFileUrls.safeFileName(
                __baseOf(dicomPath !== "" ? dicomPath : (jpgPaths.length > 0 ? jpgPaths[0] : pdfPath)))
            const folder = MainController.newReportWorkFolder()
            if (!needPDF && pdfPath === "")
                pdfPath = (folder === "" ? "" : folder + "/") + base + ".pdf"
            if (!needJPG && wantsPages) {
                jpgPaths = []
                for (let n = 1; folder !== "" && n <= pageCount; ++n)
                    jpgPaths.push(folder + "/" + base + "_page_" + n + ".jpg")
            }
        }
        selectedResultOD = chosenResult(true) || {}
        selectedResultOS = chosenResult(false) || {}
        __needDicom = needDicom
        __waitingFor = "pdf"
        stackView.push(loadingPdfScreen)
        generatePdfReport(__odSelection, __osSelection, __useSubjRefr, componentRows, pdfPath, jpgPaths, dicomPath,
                          needPDF, needJPG, needDicom, dicomWithPDF, dicomWithJPG)
    }

    function __showReady() {
        __waitingFor = ""
        stackView.clear()
        stackView.push(readyScreen)
    }

    function __showFailure(reason) {
        ScreenFileUrls.saveFolder = __folderBeforeRequest
        __waitingFor = ""
        failureReason = reason
        stackView.clear()
        stackView.push(failedScreen)
    }

    Connections {
        target: MainController
        function onPdfReportFinished(ok, message, requestId) {
            if (root.__waitingFor !== "pdf" || requestId !== root.reportRequestId)
                return
            if (!ok)
                root.__showFailure(message)
            else if (root.__needDicom)
                root.__waitingFor = "dicom"
            else
                root.__showReady()
        }
        function onDicomReportFinished(success, message) {
            if (root.__waitingFor !== "dicom")
                return
            if (success)
                root.__showReady()
            else
                root.__showFailure(message)
        }
    }

    onUserBackButtonChanged: {
        if (userBackButton && stackView.depth > 1)
            stackView.pop()
    }

    Connections {
        target: VxLanguage
        function onTranslatedTextChanged() {
            if (componentRows.count > 0)
                root.populateComponentList()
        }
    }

    Component.onCompleted: {
        populateResultsList()
        __subjRefrAvailable = checkSubj()
        stackView.push(measurementSelectionScreen)
        readSettings()
    }

    StackView {
        id: stackView
        objectName: "pdfStackView"
        anchors.fill: parent
        anchors.leftMargin: root.__contentPadding
        anchors.rightMargin: root.__contentPadding

        onCurrentItemChanged: {
            if (currentItem)
                root.changeScreen(currentItem.screenIndex)
        }
    }

    // Pages by the __prevIndex the settings page was opened from.
    function __pushPage(index) {
        const pages = [subjetiveSelectionPage, measurementSelectionScreen, customizationScreen]
        stackView.push(pages[index])
    }

    function __openSettings(fromIndex) {
        __prevIndex = fromIndex
        stackView.push(settingsScreen)
    }

    Component {
        id: measurementSelectionScreen

        MeasurementsSelectionScreen {
            readonly property bool isMeasurementsSelectionPage: true
            readonly property int screenIndex: 2
            rightTestsSelection: rightTestRows
            leftTestsSelection: leftTestRows
            subjRefrAvailable: root.__subjRefrAvailable
            useSubjRefr: root.__useSubjRefr
            studyId: root.studyId
            eyeNotation: root.eyeNotation

            onNextButtonClicked: {
                root.__readSelections()
                if (root.__subjRefrAvailable) {
                    stackView.push(subjetiveSelectionPage)
                } else {
                    root.populateComponentList()
                    stackView.push(customizationScreen)
                }
            }
            onGoToSettingsScreen: root.__openSettings(1)
        }
    }

    Component {
        id: subjetiveSelectionPage

        SubjetiveSelectionPage {
            readonly property bool isSubjetiveSelectionPage: true
            readonly property int screenIndex: 0
            studyId: root.studyId
            componentList: componentRows

            onYesButtonClicked: {
                root.__useSubjRefr = true
                root.populateComponentList()
                stackView.push(customizationScreen)
            }
            onNoButtonClicked: {
                root.__useSubjRefr = false
                root.populateComponentList()
                stackView.push(customizationScreen)
            }
            onGoToSettingsScreen: root.__openSettings(0)
        }
    }

    Component {
        id: customizationScreen

        CustomizationScreen {
            readonly property bool isCustomizationScreenPage: true
            readonly property int screenIndex: 1
            patientId: root.patientId
            studyId: root.studyId
            componentList: componentRows
            odSelection: root.__odSelection
            osSelection: root.__osSelection
            selectedResultOD: root.chosenResult(true) || {}
            selectedResultOS: root.chosenResult(false) || {}
            reportRunning: root.reportRunning
            platform: root.platform
            opensDialogs: root.opensDialogs

            onGoToSettingsScreen: root.__openSettings(2)
            onIncrementComponentHeigth: (extraHeigth) => root.incrementComponentHeigth(extraHeigth)
            onGeneratePdfReport: (pdfPath, jpgPaths, dicomPath, needPDF, needJPG, needDicom, dicomWithPDF,
                                  dicomWithJPG, pageCount) => {
                root.__folderBeforeRequest = folderBeforeExport
                root.__completeAndSend(pdfPath, jpgPaths, dicomPath, needPDF, needJPG, needDicom, dicomWithPDF,
                                       dicomWithJPG, pageCount)
            }
        }
    }

    Component {
        id: settingsScreen

        SettingsScreen {
            readonly property bool isSettingsScreenPage: true
            readonly property int screenIndex: 3
            configStoreName: root.configStoreName
            configStoreAddress: root.configStoreAddress
            configStoreLogoDir: root.configStoreLogoDir
            configVisualExamHandle1: root.configVisualExamHandle1
            configVisualExamHandle2: root.configVisualExamHandle2
            configCustomMessage: root.configCustomMessage
            configCustomMessageCheck: root.configCustomMessageCheck

            onReadSettings: root.readSettings()
            onSendStoreLogoDir: (StoreLogoDir) => root.sendStoreLogoDir(StoreLogoDir)
            onSendSettings: (StoreName, StoreAddress, StoreLogoDir, visualAcuityHandle1, visualAcuityHandle2,
                             customMessage, customMessageCheck) => {
                root.sendSettings(StoreName, StoreAddress, StoreLogoDir, visualAcuityHandle1, visualAcuityHandle2,
                                  customMessage, customMessageCheck)
            }
            onGoBack: root.__pushPage(root.__prevIndex)
        }
    }

    // A page of one text and one button. Shown, it takes the keyboard: Return presses
    // its button, except on the busy page, where the report goes on.
    component MessagePage: Item {
        id: page
        focus: true
        StackView.onActivated: forceActiveFocus()
        Keys.onPressed: (event) => MessageKeys.handle(event, button, null, page.busy ? null : button)
        property alias message: messageText.text
        property alias detail: detailText.text
        property alias buttonText: button.text
        property bool busy: false
        signal buttonClicked()

        BusyIndicator {
            anchors.horizontalCenter: messageText.horizontalCenter
            anchors.bottom: messageText.top
            anchors.bottomMargin: root.__topMargin
            width: 60
            height: 60
            running: page.busy
            visible: page.busy
        }
        Text {
            id: messageText
            objectName: "messageText"
            width: parent.width
            anchors.centerIn: parent
            anchors.verticalCenterOffset: page.busy ? 0 : -root.__topMargin
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            color: Colors.slateGray
            font.pixelSize: Sizes.h3FontSize
        }
        Text {
            id: detailText
            objectName: "detailText"
            anchors.top: messageText.bottom
            anchors.topMargin: 6
            width: parent.width
            visible: text !== ""
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            color: Colors.vxGray
            font.pixelSize: Sizes.b3FontSize
        }
        StandardButton {
            id: button
            objectName: "messageButton"
            width: 260
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: (detailText.visible ? detailText : messageText).bottom
            anchors.topMargin: root.__topMargin
            bkgColor: Colors.lightGray
            onClicked: page.buttonClicked()
        }
    }

    Component {
        id: loadingPdfScreen

        MessagePage {
            readonly property bool isLoadingScreenPage: true
            readonly property int screenIndex: 4
            busy: true
            message: VxLanguage.translatedText.Messages.LoadingInd2
            buttonText: VxLanguage.translatedText.PatientLog.Cancel
            // The report goes on; its outcome still replaces whatever page is shown.
            onButtonClicked: stackView.push(customizationScreen)
        }
    }

    Component {
        id: readyScreen

        MessagePage {
            readonly property bool isReadyScreenPage: true
            readonly property int screenIndex: 5
            message: VxLanguage.translatedText.Messages.PDFReadyMsg
            buttonText: VxLanguage.translatedText.PatientLog.Ok
            onButtonClicked: root.closeScreen()
        }
    }

    Component {
        id: failedScreen

        MessagePage {
            readonly property bool isFailedScreenPage: true
            readonly property int screenIndex: 5
            message: VxLanguage.translatedText.Messages.PDFFailedMsg
            detail: root.failureReason
            buttonText: VxLanguage.translatedText.PatientLog.Ok
            onButtonClicked: root.closeScreen()
        }
    }
}
