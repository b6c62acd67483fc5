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

// The pane of the options menu (HamburgerMenu.qml), made the first time the menu opens:
// the list of the entries the menu offers and a stack on which their pages open, each
// made when it is chosen. Every value it shows and every choice goes through the pane.menu.
Item {
    id: pane

    required property Item menu
    required property Item menuButton
    readonly property bool shown: moreOptionsPane.visible

    property int __pdfMainPopUpScreenIndex: 0
    property int __screeningControllerPageIndex: 0

    function menuClicked() {
        moreOptionsPane.visible = !moreOptionsPane.visible
        if (stackView.depth > 1)
            stackView.pop()
        backBtnPaneContainer.visible = false
    }

    function __openPdfReport() {
        pane.menu.checkGlasses()
        const tests = pane.menu.getTotalTests()
        if (tests.right === 0 && tests.left === 0) {
            pane.menu.showErrorMeasurementNumberMessage()
            stackView.push(pdfReportErrorPage)
        } else if (!pane.menu.checkMeasurementMode()) {
            pane.menu.showErrorMeasureModeMessage()
            stackView.push(pdfReportErrorPage)
        } else if (!pane.menu.__currentGlassesValid) {
            pane.menu.showErrorGlassesMessage()
            stackView.push(pdfReportErrorPage)
        } else {
            stackView.push(pdfMainPopUp)
        }
        backBtnPaneContainer.visible = true
    }

    function __openScreening() {
        if (!pane.menu.screeningInteractionEnabled) {
            pane.menu.screeningInteractionBlocked()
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
        if (current.isPdfReportPage && pane.__pdfMainPopUpScreenIndex !== 2)
            stackView.userBackButton = true
        else if (current.isScreeningPage && pane.__screeningControllerPageIndex !== 0)
            stackView.userBackButton = true
        else
            pane.__backToEntries()
    }

    function __stackHeightFor(item) {
        if (!item)
            return stackView.height
        if (item.isInitialPage)
            return pane.menu.__entryListHeight()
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

    Connections {
        target: MainController

        function onPatientDatabaseFaultChanged() {
            stackView.height = pane.__stackHeightFor(stackView.currentItem)
        }
    }

    Pane {
        id: moreOptionsPane
        objectName: "moreOptionsPane"
        anchors.right: parent.right
        y: pane.menuButton.y - pane.menu.__topMargin
        width: pane.menu.__smallScreen ? pane.menu.width - pane.menu.__leftMarginSmallScreen
                                       : pane.menu.__paneWidth
        height: pane.menuButton.height + pane.menu.__topMargin + stackView.height + Sizes.topNavBarButtonSize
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
            y: pane.menu.__topMargin / 2
            width: backRow.width
            height: pane.menu.__backBtnHeight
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
                onClicked: pane.__backClicked()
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

            onCurrentItemChanged: height = pane.__stackHeightFor(currentItem)
            Component.onCompleted: height = pane.__stackHeightFor(currentItem)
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

    Component {
        id: entryList

        Column {
            objectName: "entryList"

            readonly property bool isInitialPage: true

            spacing: 10

            HamburgerMenuButton {
                objectName: "pdfReportBtn"
                visible: pane.menu.__pdfReportBtnVisible
                buttonText: VxLanguage.translatedText.PatientRecord.GeneratePDF
                iconUp: "qrc:/assets/images/PrinterButtonLightGray.svg"
                iconDown: "qrc:/assets/images/PrinterButtonDarkGray.svg"
                onClicked: pane.__openPdfReport()
            }

            HamburgerMenuButton {
                objectName: "exportToTextBtn"
                visible: pane.menu.__exportToTextBtnVisible
                buttonText: VxLanguage.translatedText.PatientRecord.ExportToText
                iconUp: "qrc:/assets/images/ExportMenuButtonLightGray.svg"
                iconDown: "qrc:/assets/images/ExportMenuButtonDarkGray.svg"
                onClicked: pane.__pushPage(exportToTextFilePage)
            }

            HamburgerMenuButton {
                objectName: "deleteRecordBtn"
                visible: pane.menu.__deleteRecordBtnVisible
                buttonText: pane.menu.__patientWording ? VxLanguage.translatedText.PatientRecord.DeletePatient
                                                       : VxLanguage.translatedText.PatientRecord.DeleteResult
                iconUp: "qrc:/assets/images/TrashLightGray.svg"
                iconDown: "qrc:/assets/images/TrashDarkGray.svg"
                onClicked: pane.__pushPage(deleteRecordPage)
            }

            HamburgerMenuButton {
                objectName: "exportAllBtn"
                visible: pane.menu.__exportAllBtnVisible
                buttonText: VxLanguage.translatedText.PatientLog.ExportCSV
                iconUp: "qrc:/assets/images/ExportMenuButtonLightGray.svg"
                iconDown: "qrc:/assets/images/ExportMenuButtonDarkGray.svg"
                onClicked: pane.__pushPage(exportAllPage)
            }

            HamburgerMenuButton {
                objectName: "deleteAllBtn"
                visible: pane.menu.__deleteAllBtnVisible
                buttonText: VxLanguage.translatedText.PatientLog.DeleteLog
                iconUp: "qrc:/assets/images/TrashLightGray.svg"
                iconDown: "qrc:/assets/images/TrashDarkGray.svg"
                onClicked: pane.__pushPage(deleteAllPage)
            }

            HamburgerMenuButton {
                objectName: "unitDisplayOptionsBtn"
                visible: pane.menu.__unitDisplayOptionsBtnVisible
                buttonText: VxLanguage.translatedText.PatientRecord.UnitDisplayOptions
                iconUp: "qrc:/assets/images/UnitDisplayOptionsLightGray.svg"
                iconDown: "qrc:/assets/images/UnitDisplayOptionsDarkGray.svg"
                onClicked: pane.__pushPage(unitDisplayOptionsPage)
            }

            HamburgerMenuButton {
                objectName: "dataProtectionPageBtn"
                visible: pane.menu.__dataProtectionPageBtnVisible
                buttonText: VxLanguage.translatedText.Login.DataProtectionTitle
                iconUp: "qrc:/assets/images/DataComplianceLightGray.svg"
                iconDown: "qrc:/assets/images/DataComplianceDarkGray.svg"
                onClicked: pane.__pushPage(dataProtectionPage)
            }

            HamburgerMenuButton {
                objectName: "signOutPageBtn"
                visible: pane.menu.__signOutBtnVisible
                buttonText: VxLanguage.translatedText.Login.SignOut
                iconUp: "qrc:/assets/images/SignOutLightGray.svg"
                iconDown: "qrc:/assets/images/SignOutDarkGray.svg"
                onClicked: pane.__pushPage(signOutPage)
            }

            HamburgerMenuButton {
                objectName: "languageBtn"
                visible: pane.menu.__languageBtnVisible
                buttonText: VxLanguage.translatedText.Settings.Language
                iconUp: "qrc:/assets/images/LanguageLightGray.svg"
                iconDown: "qrc:/assets/images/LanguageDarkGray.svg"
                onClicked: pane.__pushPage(languagePage)
            }

            HamburgerMenuButton {
                objectName: "screeningBtn"
                visible: pane.menu.__screeningBtnVisible
                buttonText: VxLanguage.translatedText.Screening.Screening
                iconUp: "qrc:/assets/images/ScreeningLightGray.svg"
                iconDown: "qrc:/assets/images/ScreeningDarkGray.svg"
                onClicked: pane.__openScreening()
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
            primaryInfo: pane.menu.__errorPrimaryInfo
            secondaryInfo: pane.menu.__errorSecondaryInfo

            onOkButtonClicked: pane.__backToEntries()
        }
    }

    Component {
        id: deleteRecordPage

        TopNavBarMessageOption {
            objectName: "deleteRecordPage"

            readonly property bool isDeteleRecordPage: true

            msgType: Message.Type.Warning
            standardButtons: Message.Buttons.Ok | Message.Buttons.Cancel
            primaryInfo: pane.menu.__patientWording ? VxLanguage.translatedText.Messages.DeletePatientMsg
                                                    : VxLanguage.translatedText.Messages.DeleteResultMsg

            onOkButtonClicked: {
                pane.menu.deleteBtnClicked()
                pane.menuClicked()
            }
            onCancelButtonClicked: pane.__backToEntries()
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
                pane.menu.exportBtnClicked()
                pane.menuClicked()
            }
            onCancelButtonClicked: pane.__backToEntries()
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
                pane.menu.deleteBtnClicked()
                pane.menuClicked()
            }
            onCancelButtonClicked: pane.__backToEntries()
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
                    onClicked: pane.menu.signOutBtnClicked()
                }
            }
        }
    }

    Component {
        id: exportToTextFilePage

        ExportToTextFileMenu {
            objectName: "exportToTextFilePage"

            readonly property bool isExportToTextFilePage: true

            resultsGrouped: pane.menu.resultsGrouped
            eyeNotation: pane.menu.eyeNotation
            deviceModel: pane.menu.deviceModel
            keratometryUnit: pane.menu.keratometryUnit

            onExportedToTextFile: (fileName, content) => {
                pane.menu.exportedToTextFile(fileName, content)
                pane.menuClicked()
            }
        }
    }

    Component {
        id: languagePage

        LanguageTabPage {
            objectName: "languageTabPage"

            readonly property bool isLanguageSettingsPage: true

            languageOptions: pane.menu.languageOptions
            selectedLanguage: pane.menu.__languageCodes.indexOf(pane.menu.language)

            onLanguageSelectedChanged: (newLanguageID) => pane.menu.languageSelectedChanged(newLanguageID)
        }
    }

    Component {
        id: unitDisplayOptionsPage

        UnitDisplayOptionsPopUp {
            objectName: "unitDisplayOptionsPage"

            readonly property bool isUnitDisplayOptionsPage: true

            diopterPrecision: pane.menu.diopterPrecision
            axisPrecision: pane.menu.axisPrecision
            cylinderNotation: pane.menu.cylinderNotation
            eyeNotation: pane.menu.eyeNotation
            keratometryUnit: pane.menu.keratometryUnit
            keratometryIndex: pane.menu.keratometryIndex
            matchCurrentDevice: pane.menu.matchCurrentDevice
            vaNotation: pane.menu.vaNotation
            deviceModel: pane.menu.deviceModel
            deviceConnected: pane.menu.deviceConnected

            onDisplayConfigurationChanged: (diopterPrecision, axisPrecision, cylinderNotation, eyeNotation,
                                            keratometryUnit, keratometryIndex, matchCurrentDevice, vaNotation) => {
                pane.menu.displayConfigurationChanged(diopterPrecision, axisPrecision, cylinderNotation, eyeNotation,
                                                 keratometryUnit, keratometryIndex, matchCurrentDevice, vaNotation)
            }
        }
    }

    Component {
        id: dataProtectionPage

        DataProtectionPage {
            objectName: "dataProtectionPage"

            readonly property bool isDataProtectionPage: true

            dataUsagePolicy: pane.menu.dataUsagePolicy

            onDataPolicyChanged: (status) => pane.menu.dataPolicyChanged(status)
        }
    }

    Component {
        id: pdfMainPopUp

        PDFMainPopUp {
            objectName: "pdfMainPopUp"

            readonly property bool isPdfReportPage: true

            userBackButton: stackView.userBackButton
            resultsGrouped: pane.menu.resultsGrouped
            pdfReportSavedStatus: pane.menu.saveStatusPdfReport
            saveStatusPdfReport: pane.menu.saveStatusPdfReport
            configStoreName: pane.menu.configStoreName
            configStoreAddress: pane.menu.configStoreAddress
            configStoreLogoDir: pane.menu.configStoreLogoDir
            configVisualExamHandle1: pane.menu.configVisualExamHandle1
            configVisualExamHandle2: pane.menu.configVisualExamHandle2
            configCustomMessage: pane.menu.configCustomMessage
            configCustomMessageCheck: pane.menu.configCustomMessageCheck
            subjectiveRefraction: pane.menu.subjectiveRefraction
            serialNumber: pane.menu.serialNumber
            patientId: pane.menu.patientId
            studyId: pane.menu.studyId
            pdfFinished: pane.menu.pdfFinished
            screeningEnabled: pane.menu.screeningEnabled
            eyeNotation: pane.menu.eyeNotation
            reportRequestId: pane.menu.pdfReportRequestId
            onSelectedResultOSChanged: pane.menu.__pdfReportResults = { od: selectedResultOD, os: selectedResultOS }

            onGeneratePdfReport: (odSelection, osSelection, useSubjRefr, componentList, pdfPath, jpgPaths, dicomPath,
                                  needPDF, needJPG, needDicom, dicomWithPDF, dicomWithJPG) => {
                pane.menu.generatePdfReport(odSelection, osSelection, useSubjRefr, componentList, pdfPath, jpgPaths,
                                       dicomPath, needPDF, needJPG, needDicom, dicomWithPDF, dicomWithJPG)
            }
            onReadSettings: pane.menu.readSettings()
            onSendSettings: (StoreName, StoreAddress, StoreLogoDir, visualAcuityHandle1, visualAcuityHandle2,
                             customMessage, customMessageCheck) => {
                pane.menu.sendSettings(StoreName, StoreAddress, StoreLogoDir, visualAcuityHandle1, visualAcuityHandle2,
                                  customMessage, customMessageCheck)
            }
            onSendStoreLogoDir: (StoreLogoDir) => pane.menu.sendStoreLogoDir(StoreLogoDir)
            onChangeScreen: (index) => {
                pane.__pdfMainPopUpScreenIndex = index
                pane.__resizeForPdfScreen(index)
            }
            onCloseScreen: pane.menuClicked()
        }
    }

    Component {
        id: screeningControllerPage

        ScreeningController {
            objectName: "screeningController"

            readonly property bool isScreeningPage: true

            screeningEnabled: pane.menu.screeningEnabled
            screeningInteractionEnabled: pane.menu.screeningInteractionEnabled
            serialNumber: pane.menu.serialNumber
            backButton: stackView.userBackButton

            onChangeScreeningPage: (index) => {
                pane.__screeningControllerPageIndex = index
                pane.__resizeForScreeningPage(index)
            }
            onScreeningConfigurationChanged: (screeningEnabled) => {
                pane.menu.screeningConfigurationChanged(screeningEnabled)
            }
            onScreeningInteractionBlocked: pane.menu.screeningInteractionBlocked()
        }
    }
}
