import QtQuick
import BrenvikSolo.Cpp.Extensions 1.0
import "../../global/."
import "../../store/."

// The options menu of a page toolbar: a button at the bottom right of the area it
// fills opens a pane that hangs over the page. The pane lists the entries of the
// page the toolbar serves and opens their pages inside itself, on a stack with a
// Back control above it (HamburgerMenuPane.qml, made when the menu first opens). The
// menu keeps no data and calls no controller: every input comes from the toolbar and
// every choice leaves as a signal.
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
    readonly property bool __paneShown: paneLoader.item !== null && paneLoader.item.shown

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
        if (!paneLoader.item)
            paneLoader.setSource("HamburgerMenuPane.qml", { menu: root, menuButton: buttonRectangle })
        paneLoader.item.menuClicked()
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

    Component.onCompleted: showOptions()

    Connections {
        target: MainController

        function onPatientDatabaseFaultChanged() {
            root.showOptions()
        }
    }

    // Made by its address at the first opening, so that none of the pages' documents is
    // read before the menu is first used.
    Loader {
        id: paneLoader
        anchors.fill: parent
    }

    Rectangle {
        id: buttonRectangle
        objectName: "menuButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: Sizes.lateralPadding
        width: Sizes.topNavBarButtonSize
        height: Sizes.topNavBarButtonSize

        // The three bars of MoreOptionsButton.svg, drawn as shapes of its geometry (a
        // square of 50 units): the login's first frame then needs no picture, nor the
        // texture atlas and pipeline a picture brings.
        Repeater {
            objectName: "menuBars"
            model: root.__paneShown ? 0 : 3

            Rectangle {
                readonly property real unit: buttonRectangle.width / 50

                x: 11.5 * unit
                y: (15.5 + 8 * index) * unit
                width: 27 * unit
                height: 3 * unit
                radius: height / 2
                color: Colors.darkGray
            }
        }

        Image {
            objectName: "closePicture"
            anchors.fill: parent
            sourceSize.width: Sizes.topNavBarButtonSize
            sourceSize.height: Sizes.topNavBarButtonSize
            fillMode: Image.PreserveAspectFit
            source: root.__paneShown ? "qrc:/assets/images/CloseButton.svg" : ""
        }

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: root.menuClicked()
        }
    }
}
