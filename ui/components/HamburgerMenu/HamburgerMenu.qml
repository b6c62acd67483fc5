import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import BrenvikSolo.Cpp.Extensions 1.0
import "../../global/."
import "../../store/."
import "../Messages/."
import "../PDFReport/."
import "../Screening/."
import "../UI/."

// The options menu of a page toolbar: a button at the bottom right of the area it
// fills opens a pane that hangs over the page. The pane lists the entries of the
// page the toolbar serves and opens their pages inside itself, on a stack with a
// Back control above it. The menu keeps no data and calls no controller: every
// input comes from the toolbar and every choice leaves as a signal.
Item {
    id: root

    required property int page
    required property string language
    required property ListModel languageOptions
    property int dataUsagePolicy: 0
    property var resultsGrouped
    property string serialNumber: ""
    property int patientId: 0
    property string studyId: ""
    property string headerSelected: "Results"
    property int diopterPrecision: 0
    property int axisPrecision: 0
    property int cylinderNotation: 0
    property int eyeNotation: 0
    property int keratometryUnit: 0
    property int keratometryIndex: 0
    property int matchCurrentDevice: 0
    property int vaNotation: 0
    property int deviceModel: 0
    property bool deviceConnected: false
    property string configStoreName: ""
    property string configStoreAddress: ""
    property string configStoreLogoDir: ""
    property double configVisualExamHandle1: 0
    property double configVisualExamHandle2: 0
    property string configCustomMessage: ""
    property int configCustomMessageCheck: 0
    property bool saveStatusPdfReport: false
    property ListModel subjectiveRefraction
    property ListModel currentGlasses
    property bool pdfFinished: false
    // The report wizard's request: the host puts the id MainController.generatePdfReport
    // returned into pdfReportRequestId, and reports the results the wizard resolved.
    property int pdfReportRequestId: 0
    readonly property var pdfReportResultOD: __pdfReportResults.od
    readonly property var pdfReportResultOS: __pdfReportResults.os
    property var __pdfReportResults: ({ od: {}, os: {} })
    property bool screeningEnabled: false
    property bool screeningInteractionEnabled: true

    signal displayConfigurationChanged(int diopterPrecision, int axisPrecision, int cylinderNotation,
                                       int eyeNotation, int keratometryUnit, int keratometryIndex,
                                       int matchCurrentDevice, int vaNotation)
    signal languageSelectedChanged(string newLanguageID)
    signal exportedToTextFile(string fileName, string content)
    signal deleteBtnClicked()
    signal exportBtnClicked()
    signal signOutBtnClicked()
    signal dataPolicyChanged(int status)
    signal generatePdfReport(int odSelection, int osSelection, bool useSubjRefr, ListModel componentList,
                             string pdfPath, var jpgPaths, string dicomPath, bool needPDF, bool needJPG,
                             bool needDicom, bool dicomWithPDF, bool dicomWithJPG)
    signal readSettings()
    signal sendSettings(string StoreName, string StoreAddress, string StoreLogoDir, double visualAcuityHandle1,
                        double visualAcuityHandle2, string customMessage, int customMessageCheck)
    signal sendStoreLogoDir(string StoreLogoDir)
    signal screeningConfigurationChanged(bool screeningEnabled)
    signal screeningInteractionBlocked()

    property bool __pdfReportBtnVisible: false
    property bool __exportToTextBtnVisible: false
    property bool __deleteRecordBtnVisible: false
    property bool __exportAllBtnVisible: false
    property bool __deleteAllBtnVisible: false
    property bool __unitDisplayOptionsBtnVisible: false
    property bool __dataProtectionPageBtnVisible: false
    property bool __signOutBtnVisible: false
    property bool __languageBtnVisible: false
    property bool __screeningBtnVisible: false

    property bool __currentGlassesValid: true
    property string __errorPrimaryInfo: ""
    property string __errorSecondaryInfo: ""
    property int __pdfMainPopUpScreenIndex: 0
    property int __screeningControllerPageIndex: 0

    readonly property int __backBtnHeight: 40
    readonly property int __topMargin: 10
    readonly property int __leftMarginSmallScreen: 20
    readonly property int __paneWidth: 360
    // Read here, not in the pane's width: made there by the first read of the program,
    // the screen-size store set that width again while it was being set (a binding loop).
    readonly property bool __smallScreen: ViewportStore.screenType === Sizes.ScreenSize.Small
    readonly property var __languageCodes: ["EN", "ES", "NL", "FR", "DE", "IT", "NO", "PT", "SV", "ZH", "ZHT", "JA",
                                            "AR", "PL", "EL", "TR", "DK"]
    readonly property bool __patientWording: headerSelected === "Patients"

    // The entries each page offers over a usable patient database.
    function __entriesOfPage() {
        const visibleOn = {
            [ENUMS.PATIENT_PAGE]: ["pdfReport", "exportToText", "deleteRecord", "unitDisplayOptions", "signOut",
                                   "language", "screening"],
            [ENUMS.RECORDS_PAGE]: ["exportAll", "deleteAll", "unitDisplayOptions", "signOut", "language",
                                   "screening"],
            [ENUMS.CONNECTED_PAGE]: ["pdfReport", "exportToText", "signOut", "language", "screening"],
            [ENUMS.NOT_CONNECTED_PAGE]: ["signOut", "language"],
            [ENUMS.DETAILED_RESULTS_PAGE]: ["unitDisplayOptions", "signOut", "language"],
            [ENUMS.SUPPORT_PAGE]: ["signOut", "language"],
            [ENUMS.LOGIN_PAGE]: ["language"],
            [ENUMS.SCREENING_RESULTS_PAGE]: ["signOut", "language", "screening"]
        }
        return visibleOn[page] || visibleOn[ENUMS.NOT_CONNECTED_PAGE]
    }

    // The entries that write into the patient database.
    readonly property var __writingEntries: ["pdfReport", "deleteRecord", "deleteAll"]

    function showOptions() {
        const entries = __entriesOfPage()
        const offered = entry => entries.includes(entry) && (!__writingEntries.includes(entry) || __writingOffered())
        __pdfReportBtnVisible = offered("pdfReport")
        __exportToTextBtnVisible = offered("exportToText")
        __deleteRecordBtnVisible = offered("deleteRecord")
        __exportAllBtnVisible = offered("exportAll")
        __deleteAllBtnVisible = offered("deleteAll")
        __unitDisplayOptionsBtnVisible = offered("unitDisplayOptions")
        __dataProtectionPageBtnVisible = __dataProtectionOffered()
        __signOutBtnVisible = offered("signOut")
        __languageBtnVisible = offered("language")
        __screeningBtnVisible = offered("screening")
    }

    // A patient database that cannot be used is never written: nothing in it is offered
    // for deletion, nor a report, which counts itself in the results it shows.
    function __writingOffered() {
        return MainController.patientDatabaseFault() === ENUMS.STORAGE_OK
    }

    // Consent to the result upload can be given or withdrawn where the pages store it,
    // and only where there is a cloud to upload to.
    function __dataProtectionOffered() {
        return [ENUMS.NOT_CONNECTED_PAGE, ENUMS.RECORDS_PAGE, ENUMS.SUPPORT_PAGE].includes(page)
                && MainController.isCloudGatewayConfigured()
    }

    function menuClicked() {
        moreOptionsPane.visible = !moreOptionsPane.visible
        if (stackView.depth > 1)
            stackView.pop()
        backBtnPaneContainer.visible = false
    }

    // --- report pre-checks ---
    function getTotalTests() {
        let right = 0
        let left = 0
        for (const group of __groups()) {
            right += group.rightResults ? group.rightResults.count : 0
            left += group.leftResults ? group.leftResults.count : 0
        }
        return { right: right, left: left }
    }

    function checkMeasurementMode() {
        for (const group of __groups()) {
            for (const results of [group.rightResults, group.leftResults]) {
                for (let i = 0; results && i < results.count; ++i) {
                    const mode = results.get(i).measureMode
                    if (mode !== undefined && mode !== null && mode !== ENUMS.K_MODE)
                        return true
                }
            }
        }
        return false
    }

    function checkGlassesOS() {
        return __glassesValid("OS")
    }

    function checkGlassesOD() {
        return __glassesValid("OD")
    }

    function checkGlasses() {
        __currentGlassesValid = true
        __currentGlassesValid = checkGlassesOS() && checkGlassesOD()
    }

    function isInvalid(value) {
        return value === null || value === undefined || value === "-"
    }

    function showErrorGlassesMessage() {
        __errorPrimaryInfo = VxLanguage.translatedText.Messages.PDFErrorMsg1
        __errorSecondaryInfo = "\n" + VxLanguage.translatedText.Messages.PDFErrorMsg1_2
    }

    function showErrorMeasureModeMessage() {
        __errorPrimaryInfo = VxLanguage.translatedText.Messages.PDFErrorMsg2
        __errorSecondaryInfo = "\n" + VxLanguage.translatedText.PatientRecord.MustIncludeAberrometry
    }

    function showErrorMeasurementNumberMessage() {
        __errorPrimaryInfo = VxLanguage.translatedText.Messages.PDFErrorMsg2
        __errorSecondaryInfo = "\n" + VxLanguage.translatedText.Messages.PDFErrorMsg2_2
    }

    function __groups() {
        if (!resultsGrouped)
            return []
        const groups = []
        for (let i = 0; i < resultsGrouped.length; ++i)
            groups.push(resultsGrouped[i])
        return groups
    }

    // A zero cylinder needs no axis, however the zero is written.
    function __glassesValid(eye) {
        if (!currentGlasses || currentGlasses.count < 4)
            return true
        const sphere = currentGlasses.get(0)[eye]
        const cylinder = currentGlasses.get(1)[eye]
        const axis = currentGlasses.get(2)[eye]
        const sphericalEquivalent = currentGlasses.get(3)[eye]
        if (isInvalid(sphere) && (!isInvalid(cylinder) || !isInvalid(axis) || !isInvalid(sphericalEquivalent)))
            return false
        const zeroCylinder = String(cylinder).trim() !== "" && Number(cylinder) === 0
        return isInvalid(cylinder) || zeroCylinder || !isInvalid(axis)
    }

    function __openPdfReport() {
        checkGlasses()
        const tests = getTotalTests()
        if (tests.right === 0 && tests.left === 0) {
            showErrorMeasurementNumberMessage()
            stackView.push(pdfReportErrorPage)
        } else if (!checkMeasurementMode()) {
            showErrorMeasureModeMessage()
            stackView.push(pdfReportErrorPage)
        } else if (!__currentGlassesValid) {
            showErrorGlassesMessage()
            stackView.push(pdfReportErrorPage)
        } else {
            stackView.push(pdfMainPopUp)
        }
        backBtnPaneContainer.visible = true
    }

    function __openScreening() {
        if (!screeningInteractionEnabled) {
            screeningInteractionBlocked()
            return
        }
        stackView.push(screeningControllerPage)
        backBtnPaneContainer.visible = true
    }

    function __pushPage(component) {
        stackView.push(component)
        backBtnPaneContainer.visible = true
    }

    function __backToEntries() {
        stackView.pop()
        backBtnPaneContainer.visible = false
        stackView.userBackButton = false
    }

    // The two hosted pages step back inside themselves until their first page.
    function __backClicked() {
        stackView.userBackButton = false
        const current = stackView.currentItem
        if (current.isPdfReportPage && __pdfMainPopUpScreenIndex !== 2)
            stackView.userBackButton = true
        else if (current.isScreeningPage && __screeningControllerPageIndex !== 0)
            stackView.userBackButton = true
        else
            __backToEntries()
    }

    function __entryListHeight() {
        // One 50 px entry more or less, 10 px apart.
        const withheld = __writingOffered() ? 0 : __entriesOfPage().filter(e => __writingEntries.includes(e)).length
        return __entryListHeightByPage() + (__dataProtectionOffered() ? 60 : 0) - 60 * withheld
    }

    function __entryListHeightByPage() {
        switch (page) {
        case ENUMS.PATIENT_PAGE:
            return 410
        case ENUMS.CONNECTED_PAGE:
            return 290
        case ENUMS.RECORDS_PAGE:
            return 355
        case ENUMS.DETAILED_RESULTS_PAGE:
            return 180
        case ENUMS.LOGIN_PAGE:
            return 60
        case ENUMS.NOT_CONNECTED_PAGE:
        case ENUMS.SUPPORT_PAGE:
            return 120
        case ENUMS.SCREENING_RESULTS_PAGE:
            return 180
        }
        return 300
    }

    function __stackHeightFor(item) {
        if (!item)
            return stackView.height
        if (item.isInitialPage)
            return __entryListHeight()
        const heights = [["isUnitDisplayOptionsPage", 500], ["isDeteleRecordPage", 280], ["isDeteleAllPage", 280],
                         ["isExportAllPage", 230], ["isPdfReportErrorPage", 300], ["isPdfReportPage", 370],
                         ["isLanguageSettingsPage", 380], ["isExportToTextFilePage", 415],
                         ["isDataProtectionPage", 450], ["isSignOutPage", 210], ["isScreeningPage", 340]]
        for (const [marker, height] of heights) {
            if (item[marker])
                return height
        }
        return stackView.height
    }

    function __resizeForPdfScreen(index) {
        const heights = [325, 520, 370, 520, 225, 225]
        if (index >= 0 && index < heights.length)
            stackView.height = heights[index]
    }

    function __resizeForScreeningPage(index) {
        if (index === 0)
            stackView.height = 340
        else if (index >= 1 && index <= 3)
            stackView.height = 450
    }

    Component.onCompleted: showOptions()

    Connections {
        target: MainController

        function onPatientDatabaseFaultChanged() {
            root.showOptions()
            stackView.height = root.__stackHeightFor(stackView.currentItem)
        }
    }

    Pane {
        id: moreOptionsPane
        objectName: "moreOptionsPane"
        anchors.right: parent.right
        y: buttonRectangle.y - root.__topMargin
        width: root.__smallScreen ? root.width - root.__leftMarginSmallScreen : root.__paneWidth
        height: buttonRectangle.height + root.__topMargin + stackView.height + Sizes.topNavBarButtonSize
        visible: false
        rightInset: 0
        rightPadding: 0
        Material.elevation: 4

        background: Rectangle {
            color: Colors.background
            radius: 20
            layer.enabled: moreOptionsPane.enabled && moreOptionsPane.Material.elevation > 0
            layer.effect: ElevationEffect {
                elevation: moreOptionsPane.Material.elevation
            }
        }

        Item {
            id: backBtnPaneContainer
            objectName: "backBtnPaneContainer"
            y: root.__topMargin / 2
            width: backRow.width
            height: root.__backBtnHeight
            visible: false

            Row {
                id: backRow
                height: parent.height

                Image {
                    anchors.verticalCenter: parent.verticalCenter
                    width: Sizes.b2FontSize
                    height: Sizes.b2FontSize
                    sourceSize.width: Sizes.b2FontSize
                    sourceSize.height: Sizes.b2FontSize
                    fillMode: Image.PreserveAspectFit
                    source: "qrc:/assets/images/ReturnArrowGray.svg"
                }

                Text {
                    height: parent.height
                    leftPadding: 5
                    text: VxLanguage.translatedText.PatientRecord.Back
                    color: Colors.slateGray
                    font.pixelSize: Sizes.b2FontSize
                    verticalAlignment: Text.AlignVCenter
                }
            }

            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: root.__backClicked()
            }
        }

        StackView {
            id: stackView
            objectName: "menuStackView"

            property bool userBackButton: false

            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.rightMargin: Sizes.lateralPadding
            clip: true
            initialItem: entryList

            onCurrentItemChanged: height = root.__stackHeightFor(currentItem)
            Component.onCompleted: height = root.__stackHeightFor(currentItem)
        }
    }

    // Squares off the right-hand corners of the pane against the window edge.
    Rectangle {
        anchors.right: parent.right
        anchors.verticalCenter: moreOptionsPane.verticalCenter
        width: 20
        height: moreOptionsPane.height
        color: Colors.vxWhite
        visible: moreOptionsPane.visible
    }

    Rectangle {
        id: buttonRectangle
        objectName: "menuButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: Sizes.lateralPadding
        width: Sizes.topNavBarButtonSize
        height: Sizes.topNavBarButtonSize

        Image {
            anchors.fill: parent
            sourceSize.width: Sizes.topNavBarButtonSize
            sourceSize.height: Sizes.topNavBarButtonSize
            fillMode: Image.PreserveAspectFit
            source: moreOptionsPane.visible ? "qrc:/assets/images/CloseButton.svg"
                                            : "qrc:/assets/images/MoreOptionsButton.svg"
        }

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: root.menuClicked()
        }
    }

    Component {
        id: entryList

        Column {
            objectName: "entryList"

            readonly property bool isInitialPage: true

            spacing: 10

            HamburgerMenuButton {
                objectName: "pdfReportBtn"
                visible: root.__pdfReportBtnVisible
                buttonText: VxLanguage.translatedText.PatientRecord.GeneratePDF
                iconUp: "qrc:/assets/images/PrinterButtonLightGray.svg"
                iconDown: "qrc:/assets/images/PrinterButtonDarkGray.svg"
                onClicked: root.__openPdfReport()
            }

            HamburgerMenuButton {
                objectName: "exportToTextBtn"
                visible: root.__exportToTextBtnVisible
                buttonText: VxLanguage.translatedText.PatientRecord.ExportToText
                iconUp: "qrc:/assets/images/ExportMenuButtonLightGray.svg"
                iconDown: "qrc:/assets/images/ExportMenuButtonDarkGray.svg"
                onClicked: root.__pushPage(exportToTextFilePage)
            }

            HamburgerMenuButton {
                objectName: "deleteRecordBtn"
                visible: root.__deleteRecordBtnVisible
                buttonText: root.__patientWording ? VxLanguage.translatedText.PatientRecord.DeletePatient
                                                  : VxLanguage.translatedText.PatientRecord.DeleteResult
                iconUp: "qrc:/assets/images/TrashLightGray.svg"
                iconDown: "qrc:/assets/images/TrashDarkGray.svg"
                onClicked: root.__pushPage(deleteRecordPage)
            }

            HamburgerMenuButton {
                objectName: "exportAllBtn"
                visible: root.__exportAllBtnVisible
                buttonText: VxLanguage.translatedText.PatientLog.ExportCSV
                iconUp: "qrc:/assets/images/ExportMenuButtonLightGray.svg"
                iconDown: "qrc:/assets/images/ExportMenuButtonDarkGray.svg"
                onClicked: root.__pushPage(exportAllPage)
            }

            HamburgerMenuButton {
                objectName: "deleteAllBtn"
                visible: root.__deleteAllBtnVisible
                buttonText: VxLanguage.translatedText.PatientLog.DeleteLog
                iconUp: "qrc:/assets/images/TrashLightGray.svg"
                iconDown: "qrc:/assets/images/TrashDarkGray.svg"
                onClicked: root.__pushPage(deleteAllPage)
            }

            HamburgerMenuButton {
                objectName: "unitDisplayOptionsBtn"
                visible: root.__unitDisplayOptionsBtnVisible
                buttonText: VxLanguage.translatedText.PatientRecord.UnitDisplayOptions
                iconUp: "qrc:/assets/images/UnitDisplayOptionsLightGray.svg"
                iconDown: "qrc:/assets/images/UnitDisplayOptionsDarkGray.svg"
                onClicked: root.__pushPage(unitDisplayOptionsPage)
            }

            HamburgerMenuButton {
                objectName: "dataProtectionPageBtn"
                visible: root.__dataProtectionPageBtnVisible
                buttonText: VxLanguage.translatedText.Login.DataProtectionTitle
                iconUp: "qrc:/assets/images/DataComplianceLightGray.svg"
                iconDown: "qrc:/assets/images/DataComplianceDarkGray.svg"
                onClicked: root.__pushPage(dataProtectionPage)
            }

            HamburgerMenuButton {
                objectName: "signOutPageBtn"
                visible: root.__signOutBtnVisible
                buttonText: VxLanguage.translatedText.Login.SignOut
                iconUp: "qrc:/assets/images/SignOutLightGray.svg"
                iconDown: "qrc:/assets/images/SignOutDarkGray.svg"
                onClicked: root.__pushPage(signOutPage)
            }

            HamburgerMenuButton {
                objectName: "languageBtn"
                visible: root.__languageBtnVisible
                buttonText: VxLanguage.translatedText.Settings.Language
                iconUp: "qrc:/assets/images/LanguageLightGray.svg"
                iconDown: "qrc:/assets/images/LanguageDarkGray.svg"
                onClicked: root.__pushPage(languagePage)
            }

            HamburgerMenuButton {
                objectName: "screeningBtn"
                visible: root.__screeningBtnVisible
                buttonText: VxLanguage.translatedText.Screening.Screening
                iconUp: "qrc:/assets/images/ScreeningLightGray.svg"
                iconDown: "qrc:/assets/images/ScreeningDarkGray.svg"
                onClicked: root.__openScreening()
            }
        }
    }

    Component {
        id: pdfReportErrorPage

        TopNavBarMessageOption {
            objectName: "pdfReportErrorPage"

            readonly property bool isPdfReportErrorPage: true

            msgType: Message.Type.Error
            standardButtons: Message.Buttons.Ok
            primaryInfo: root.__errorPrimaryInfo
            secondaryInfo: root.__errorSecondaryInfo

            onOkButtonClicked: root.__backToEntries()
        }
    }

    Component {
        id: deleteRecordPage

        TopNavBarMessageOption {
            objectName: "deleteRecordPage"

            readonly property bool isDeteleRecordPage: true

            msgType: Message.Type.Warning
            standardButtons: Message.Buttons.Ok | Message.Buttons.Cancel
            primaryInfo: root.__patientWording ? VxLanguage.translatedText.Messages.DeletePatientMsg
                                               : VxLanguage.translatedText.Messages.DeleteResultMsg

            onOkButtonClicked: {
                root.deleteBtnClicked()
                root.menuClicked()
            }
            onCancelButtonClicked: root.__backToEntries()
        }
    }

    Component {
        id: exportAllPage

        TopNavBarMessageOption {
            objectName: "exportAllPage"

            readonly property bool isExportAllPage: true

            msgType: Message.Type.Standard
            standardButtons: Message.Buttons.Ok | Message.Buttons.Cancel
            primaryInfo: VxLanguage.translatedText.Messages.ExportMsg

            onOkButtonClicked: {
                root.exportBtnClicked()
                root.menuClicked()
            }
            onCancelButtonClicked: root.__backToEntries()
        }
    }

    Component {
        id: deleteAllPage

        TopNavBarMessageOption {
            objectName: "deleteAllPage"

            readonly property bool isDeteleAllPage: true

            msgType: Message.Type.Warning
            standardButtons: Message.Buttons.Ok | Message.Buttons.Cancel
            primaryInfo: VxLanguage.translatedText.Messages.EraseAllMsg

            onOkButtonClicked: {
                root.deleteBtnClicked()
                root.menuClicked()
            }
            onCancelButtonClicked: root.__backToEntries()
        }
    }

    Component {
        id: signOutPage

        Item {
            objectName: "signOutPage"

            readonly property bool isSignOutPage: true

            Column {
                x: 20
                width: parent.width - 40
                height: parent.height
                spacing: 20

                Text {
                    width: parent.width
                    text: VxLanguage.translatedText.Login.SignOut
                    color: Colors.darkGray
                    font.pixelSize: Sizes.h2FontSize
                    font.family: Sizes.fontBold.font.family
                    wrapMode: Text.WordWrap
                }

                Text {
                    width: parent.width
                    text: VxLanguage.translatedText.Login.ConfirmationMessage
                    color: Colors.darkGray
                    font.pixelSize: Sizes.b2FontSize
                    wrapMode: Text.WordWrap
                }

                StandardButton {
                    objectName: "signOutBtn"
                    width: parent.width
                    text: VxLanguage.translatedText.Login.SignOut
                    bkgColor: Colors.lightGray
                    opacity: 1
                    onClicked: root.signOutBtnClicked()
                }
            }
        }
    }

    Component {
        id: exportToTextFilePage

        ExportToTextFileMenu {
            objectName: "exportToTextFilePage"

            readonly property bool isExportToTextFilePage: true

            resultsGrouped: root.resultsGrouped
            eyeNotation: root.eyeNotation
            deviceModel: root.deviceModel
            keratometryUnit: root.keratometryUnit

            onExportedToTextFile: (fileName, content) => {
                root.exportedToTextFile(fileName, content)
                root.menuClicked()
            }
        }
    }

    Component {
        id: languagePage

        LanguageTabPage {
            objectName: "languageTabPage"

            readonly property bool isLanguageSettingsPage: true

            languageOptions: root.languageOptions
            selectedLanguage: root.__languageCodes.indexOf(root.language)

            onLanguageSelectedChanged: (newLanguageID) => root.languageSelectedChanged(newLanguageID)
        }
    }

    Component {
        id: unitDisplayOptionsPage

        UnitDisplayOptionsPopUp {
            objectName: "unitDisplayOptionsPage"

            readonly property bool isUnitDisplayOptionsPage: true

            diopterPrecision: root.diopterPrecision
            axisPrecision: root.axisPrecision
            cylinderNotation: root.cylinderNotation
            eyeNotation: root.eyeNotation
            keratometryUnit: root.keratometryUnit
            keratometryIndex: root.keratometryIndex
            matchCurrentDevice: root.matchCurrentDevice
            vaNotation: root.vaNotation
            deviceModel: root.deviceModel
            deviceConnected: root.deviceConnected

            onDisplayConfigurationChanged: (diopterPrecision, axisPrecision, cylinderNotation, eyeNotation,
                                            keratometryUnit, keratometryIndex, matchCurrentDevice, vaNotation) => {
                root.displayConfigurationChanged(diopterPrecision, axisPrecision, cylinderNotation, eyeNotation,
                                                 keratometryUnit, keratometryIndex, matchCurrentDevice, vaNotation)
            }
        }
    }

    Component {
        id: dataProtectionPage

        DataProtectionPage {
            objectName: "dataProtectionPage"

            readonly property bool isDataProtectionPage: true

            dataUsagePolicy: root.dataUsagePolicy

            onDataPolicyChanged: (status) => root.dataPolicyChanged(status)
        }
    }

    Component {
        id: pdfMainPopUp

        PDFMainPopUp {
            objectName: "pdfMainPopUp"

            readonly property bool isPdfReportPage: true

            userBackButton: stackView.userBackButton
            resultsGrouped: root.resultsGrouped
            pdfReportSavedStatus: root.saveStatusPdfReport
            saveStatusPdfReport: root.saveStatusPdfReport
            configStoreName: root.configStoreName
            configStoreAddress: root.configStoreAddress
            configStoreLogoDir: root.configStoreLogoDir
            configVisualExamHandle1: root.configVisualExamHandle1
            configVisualExamHandle2: root.configVisualExamHandle2
            configCustomMessage: root.configCustomMessage
            configCustomMessageCheck: root.configCustomMessageCheck
            subjectiveRefraction: root.subjectiveRefraction
            serialNumber: root.serialNumber
            patientId: root.patientId
            studyId: root.studyId
            pdfFinished: root.pdfFinished
            screeningEnabled: root.screeningEnabled
            eyeNotation: root.eyeNotation
            reportRequestId: root.pdfReportRequestId
            onSelectedResultOSChanged: root.__pdfReportResults = { od: selectedResultOD, os: selectedResultOS }

            onGeneratePdfReport: (odSelection, osSelection, useSubjRefr, componentList, pdfPath, jpgPaths, dicomPath,
                                  needPDF, needJPG, needDicom, dicomWithPDF, dicomWithJPG) => {
                root.generatePdfReport(odSelection, osSelection, useSubjRefr, componentList, pdfPath, jpgPaths,
                                       dicomPath, needPDF, needJPG, needDicom, dicomWithPDF, dicomWithJPG)
            }
            onReadSettings: root.readSettings()
            onSendSettings: (StoreName, StoreAddress, StoreLogoDir, visualAcuityHandle1, visualAcuityHandle2,
                             customMessage, customMessageCheck) => {
                root.sendSettings(StoreName, StoreAddress, StoreLogoDir, visualAcuityHandle1, visualAcuityHandle2,
                                  customMessage, customMessageCheck)
            }
            onSendStoreLogoDir: (StoreLogoDir) => root.sendStoreLogoDir(StoreLogoDir)
            onChangeScreen: (index) => {
                root.__pdfMainPopUpScreenIndex = index
                root.__resizeForPdfScreen(index)
            }
            onCloseScreen: root.menuClicked()
        }
    }

    Component {
        id: screeningControllerPage

        ScreeningController {
            objectName: "screeningController"

            readonly property bool isScreeningPage: true

            screeningEnabled: root.screeningEnabled
            screeningInteractionEnabled: root.screeningInteractionEnabled
            serialNumber: root.serialNumber
            backButton: stackView.userBackButton

            onChangeScreeningPage: (index) => {
                root.__screeningControllerPageIndex = index
                root.__resizeForScreeningPage(index)
            }
            onScreeningConfigurationChanged: (screeningEnabled) => root.screeningConfigurationChanged(screeningEnabled)
            onScreeningInteractionBlocked: root.screeningInteractionBlocked()
        }
    }
}
