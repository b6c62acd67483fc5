import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import QtQuick.Dialogs
import QtQuick.Layouts
import BrenvikSolo.Cpp.Extensions 1.0
import "../../global/."
import "../../store/."
import "../../components/Layout/."
import "../../components/Messages/."
import "../../components/SupportSection/."

// The technical support page: a service request (a ticket, with the device's log
// archive when a recent device is connected), and under "Advanced actions" the
// export of the device's log archive and the import of a configuration package.
// Every action first checks that the internet can be reached, then asks for the
// Bluetooth status, whose answer routes it. The form's values, the attachments
// and the page's state live here, as long as the page.
Item {
    id: root

    required property string language
    required property ListModel languageOptions
    property string probeUrl: ""

    signal languageSelectedChanged(string newLanguageID)

    // --- state ---
    property bool __loadingPageEnabled: false
    property bool __deviceConnected: false
    property bool __isVersionValid: false
    property string __softwareVersion: ""
    property bool __technicalSupportFormPopUpVisible: false
    // The action waiting for the Bluetooth status: 0 service request, 1 export, 2 import.
    property int __buttonIndexClicked: -1
    property bool __exportMode: false
    property int __technicalSupportProgressPercent: -1
    property bool __advancedSettingsVisible: false
    // A service request waits for the Bluetooth status answer.
    property bool __sendBtnClicked: false
    // A service request waits for the device's log archive.
    property bool __archiveRequested: false
    // A ticket has been handed to the facade and its outcome is outstanding.
    property bool __ticketPending: false
    property bool __blockMessages: false
    // The outcome message that arrived while the page was hidden, shown on return.
    property var __pendingOutcome: null
    property string __archivePath: ""

    // --- form values ---
    property string __nameTextField: ""
    property string __emailTextField: ""
    property string __companyNameTextField: ""
    property string __phoneNumberTextField: ""
    property string __addressTextField: ""
    property string __cityTextField: ""
    property string __postalCodeTextField: ""
    property string __stateRegionTextField: ""
    property string __countryFieldTextField: ""
    property string __productModelSelected: ""
    property string __deviceSerialTextField: ""
    property string __productSellerTextField: ""
    property string __issueDescriptionTextField: ""
    property string __issueSelectedIssues: ""

    property ListModel __fileUrlsListModel: ListModel {}
    property ListModel __countriesListModel: ListModel {}
    property ListModel __issuesTypeListModel: ListModel {}

    readonly property int __buttonWidth: 120
    readonly property int __optHeight: 60
    readonly property int __spacing: 16
    readonly property int __anchorMargin: 20
    // The rows' column: as wide as the content, at most the maximum.
    readonly property real __columnWidth: Math.min(content.width, Sizes.supportColumnMaximumWidth)

    // --- script functions ---
    function compareVersions() {
        const first = parseInt(String(__softwareVersion).split(".")[0], 10)
        __isVersionValid = !isNaN(first) && first >= 8
    }

    function loadShadow() {
        let shadow = {}
        try {
            shadow = JSON.parse(MainController.getDeviceShadow())
        } catch (error) {
            shadow = {}
        }
        __softwareVersion = shadow[SHADOW_KEYS.softwareVersion] || ""
        __deviceSerialTextField = shadow[SHADOW_KEYS.serialNumber] || ""
    }

    function isInternetAvailable(callback) {
        probe.isInternetAvailable(callback)
    }

    readonly property var __messages: [deviceNotConnectedMsg, deviceNotConnectedMsg2, invalidInputMsg,
        notValidSoftwareVersion, noInternetMsg, complaintFinishedMsg, serverErrorMsg, exportFailedMsg,
        importRefusedMsg, ticketUnansweredMsg, ticketAttachmentChangedMsg]

    function forceCloseAllMessages() {
        for (const message of __messages) {
            if (message.visible || message.opened)
                message.close()
        }
    }

    function openMessage(message) {
        if (!__blockMessages)
            message.open()
    }

    function showInvalidInput() {
        openMessage(invalidInputMsg)
    }

    // An outcome of a transfer or a ticket: shown now, or when the page is shown again.
    function showOutcome(message) {
        if (__blockMessages)
            __pendingOutcome = message
        else
            message.open()
    }

    // The 14 members in the order the ticket's reader expects; compact JSON.
    function convertFormStringsIntoJsonString() {
        return JSON.stringify({
            "Name": __nameTextField,
            "Email": __emailTextField,
            "Company name": __companyNameTextField,
            "Phone number": __phoneNumberTextField,
            "Address": __addressTextField,
            "City": __cityTextField,
            "Postal Code": __postalCodeTextField,
            "State region": __stateRegionTextField,
            "Country": __countryFieldTextField,
            "Product Model": __productModelSelected,
            "Device serial": __deviceSerialTextField,
            "Product seller": __productSellerTextField,
            "Issue description": __issueDescriptionTextField,
            "Selected Issues": __issueSelectedIssues
        })
    }

    // The attachments as the user chose them, then the log archive when one was
    // fetched for this request.
    function convertListModelToJsonString(archivePath) {
        const rows = []
        for (let i = 0; i < __fileUrlsListModel.count; ++i)
            rows.push({ path: __fileUrlsListModel.get(i).path })
        if (archivePath)
            rows.push({ path: archivePath })
        return JSON.stringify(rows)
    }

    function allAttachmentsReadable() {
        for (let i = 0; i < __fileUrlsListModel.count; ++i) {
            if (!ScreenFileUrls.isReadableFile(__fileUrlsListModel.get(i).path))
                return false
        }
        return true
    }

    function addAttachment(url) {
        const text = String(url)
        if (text === "") {
            console.log("No file selected.")
            return
        }
        __fileUrlsListModel.append({ path: text })
    }

    function sendTicket(archivePath) {
        __sendBtnClicked = false
        __archiveRequested = false
        __ticketPending = true
        MainController.sendComplainFormToWrike(convertFormStringsIntoJsonString(),
                                               convertListModelToJsonString(archivePath))
    }

    function hideLoadingPage() {
        __loadingPageEnabled = false
        __technicalSupportProgressPercent = -1
    }

    function resetForm() {
        supportStack.clear()
        supportStack.push(supportPage1Component)
    }

    // The form's Send, once page 3 is complete and the internet answered.
    function startServiceRequest() {
        __sendBtnClicked = true
        __technicalSupportFormPopUpVisible = false
        __loadingPageEnabled = true
        MainController.getBluetoothStatus()
        resetForm()
    }

    function actionClicked(type: int) {
        isInternetAvailable((online) => {
            if (!online) {
                openMessage(noInternetMsg)
                return
            }
            __buttonIndexClicked = type
            MainController.getBluetoothStatus()
        })
    }

    function openFileDialog(exportMode: bool) {
        __technicalSupportFormPopUpVisible = false
        __exportMode = exportMode
        fileDialog.open()
    }

    // The file the dialog gave, as its URL text; the facade makes it a path. The
    // loading page goes up first: a transfer the facade refuses ends inside the call.
    function transferFileChosen(url) {
        const text = String(url)
        if (text === "") {
            console.log("No file selected.")
            return
        }
        __loadingPageEnabled = true
        __technicalSupportProgressPercent = 0
        if (__exportMode)
            MainController.requestLogsExport(text)
        else
            MainController.requestConfigurationImport(text)
    }

    function onStatusAnswer(status: int) {
        const action = __buttonIndexClicked
        __buttonIndexClicked = -1
        if (status !== ENUMS.CONNECTED) {
            __deviceConnected = false
            if (__sendBtnClicked) {
                hideLoadingPage()
                sendTicket("")
                return
            }
            if (action === 0)
                openMessage(deviceNotConnectedMsg)
            else if (action === 1 || action === 2)
                openMessage(deviceNotConnectedMsg2)
            return
        }
        compareVersions()
        __deviceConnected = true
        if (__sendBtnClicked) {
            __technicalSupportProgressPercent = 0
            if (__isVersionValid) {
                __sendBtnClicked = false
                __archiveRequested = true
                __archivePath = MainController.getDeviceLogsArchivePath()
                MainController.requestLogsExport(__archivePath)
            } else {
                sendTicket("")
            }
            return
        }
        if (action === 0) {
            __technicalSupportFormPopUpVisible = true
        } else if (action === 1 || action === 2) {
            if (__isVersionValid)
                openFileDialog(action === 1)
            else
                openMessage(notValidSoftwareVersion)
        }
    }

    function cancelTransfer() {
        __sendBtnClicked = false
        __archiveRequested = false
        MainController.cancelLogsExportRequest()
        hideLoadingPage()
    }

    function fillIssueTypes() {
        const texts = VxLanguage.translatedText.TechnicalSupport
        const keys = ["DeviceNotChargingIssueText", "TouchScreenIssueText", "ResultsNotAccurateIssueText",
                      "ParticleInsideIssueText", "BlankScreenIssueText", "SomethingRattlingIssueText",
                      "WindowCrackedIssueText", "PivotingScreenIssueText", "PowerButtonIssueText", "Other"]
        for (const key of keys)
            __issuesTypeListModel.append({ label: texts[key] || "", selected: false })
    }

    // The labels of the ticked issue types in list order, one a line.
    function saveSelectedIssues() {
        const labels = []
        for (let i = 0; i < __issuesTypeListModel.count; ++i) {
            const row = __issuesTypeListModel.get(i)
            if (row.selected)
                labels.push(row.label)
        }
        __issueSelectedIssues = labels.join("\n")
    }

    Component.onCompleted: {
        MainController.obtainWorldCountriesList()
        if (visible) {
            MainController.getBluetoothStatus()
            loadShadow()
        }
        fillIssueTypes()
    }

    onVisibleChanged: {
        MainController.obtainWorldCountriesList()
        if (visible) {
            __blockMessages = false
            MainController.getBluetoothStatus()
            loadShadow()
            if (__pendingOutcome) {
                const message = __pendingOutcome
                __pendingOutcome = null
                message.open()
            }
        } else {
            forceCloseAllMessages()
            __blockMessages = true
        }
    }

    Connections {
        target: MainController

        function onDeviceShadowUpdated() {
            root.loadShadow()
        }
        function onBluetoothStatusRetrieved(status) {
            root.onStatusAnswer(status)
        }
        function onExportFileFinished(ok) {
            if (root.__archiveRequested) {
                if (ok) {
                    root.sendTicket(root.__archivePath)
                    return
                }
                root.__archiveRequested = false
                root.hideLoadingPage()
                root.showOutcome(exportFailedMsg)
                return
            }
            root.hideLoadingPage()
            if (!ok)
                root.showOutcome(exportFailedMsg)
        }
        function onImportFileFinished(ok) {
            root.hideLoadingPage()
            if (!ok)
                root.showOutcome(importRefusedMsg)
        }
        function onTechnicalSupportProgressChanged(progressPercent) {
            root.__technicalSupportProgressPercent = progressPercent
        }
        function onSendWorldCountriesListToQML(countryList) {
            root.__countriesListModel.clear()
            for (const name of countryList)
                root.__countriesListModel.append({ name: name })
        }
        function onSendComplainFormToWrikeFinishedToQML() {
            if (!root.__ticketPending)
                return
            root.__ticketPending = false
            root.hideLoadingPage()
            root.showOutcome(complaintFinishedMsg)
        }
        function onTicketNetworkError(mayHaveArrived) {
            if (!root.__ticketPending)
                return
            root.__ticketPending = false
            root.hideLoadingPage()
            root.showOutcome(mayHaveArrived ? ticketUnansweredMsg : noInternetMsg)
        }
        function onTicketServerError() {
            if (!root.__ticketPending)
                return
            root.__ticketPending = false
            root.hideLoadingPage()
            root.showOutcome(serverErrorMsg)
        }
        function onTicketAttachmentChanged() {
            if (!root.__ticketPending)
                return
            root.__ticketPending = false
            root.hideLoadingPage()
            root.showOutcome(ticketAttachmentChangedMsg)
        }
    }

    OnlineProbe {
        id: probe
        url: root.probeUrl
    }

    Rectangle {
        anchors.fill: parent
        color: Colors.vxWhite
    }

    PageContent {
        id: content
        anchors.topMargin: 20

        Column {
            id: container
            objectName: "technicalSupportColumn"
            width: root.__columnWidth
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.bottomMargin: root.__optHeight
            anchors.left: ViewportStore.screenType === Sizes.ScreenSize.Large ? parent.left : undefined
            anchors.horizontalCenter: ViewportStore.screenType === Sizes.ScreenSize.Large ? undefined
                                                                                          : parent.horizontalCenter

            SupportRow {
                width: container.width
                type: 0
                key: VxLanguage.translatedText.TechnicalSupport.ServiceRequest
                value: VxLanguage.translatedText.TechnicalSupport.ServiceRequest
                onActionClicked: (type) => root.actionClicked(type)
            }

            Item {
                id: foldOutRow
                width: container.width
                height: root.__optHeight

                Row {
                    id: foldOutContent
                    height: parent.height
                    spacing: 16

                    Text {
                        height: parent.height
                        text: VxLanguage.translatedText.TechnicalSupport.AdvancedSettings
                        font.pixelSize: Sizes.b2FontSize
                        font.family: Sizes.fontBold.font.family
                        font.bold: true
                        color: Colors.darkGray
                        verticalAlignment: Text.AlignVCenter
                    }
                    Image {
                        objectName: "advancedArrow"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 12
                        source: "qrc:/assets/images/ForwardArrowGray.svg"
                        sourceSize.width: 12
                        fillMode: Image.PreserveAspectFit
                        rotation: root.__advancedSettingsVisible ? 270 : 90
                    }
                }
                MouseArea {
                    objectName: "advancedToggle"
                    width: foldOutContent.width
                    height: parent.height
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.__advancedSettingsVisible = !root.__advancedSettingsVisible
                }
            }

            SupportRow {
                width: container.width
                visible: root.__advancedSettingsVisible
                type: 1
                key: VxLanguage.translatedText.TechnicalSupport.ExportLogs
                value: VxLanguage.translatedText.TechnicalSupport.Export
                onActionClicked: (type) => root.actionClicked(type)
            }
            SupportRow {
                width: container.width
                visible: root.__advancedSettingsVisible
                type: 2
                key: VxLanguage.translatedText.TechnicalSupport.ImportConfiguration
                value: VxLanguage.translatedText.TechnicalSupport.Import
                onActionClicked: (type) => root.actionClicked(type)
            }
        }

    }

    // Over the whole page, so that nothing of the rows (their shadows included) shows.
    SupportLoadingPage {
        objectName: "supportLoadingPage"
        anchors.fill: parent
        visible: root.__loadingPageEnabled
        progressPercent: root.__technicalSupportProgressPercent
        onCancelClicked: root.cancelTransfer()
    }

    VersionLine {}

    // --- the service-request form ---
    Item {
        id: technicalSupportContainer
        objectName: "technicalSupportContainer"
        anchors.fill: parent
        visible: root.__technicalSupportFormPopUpVisible

        Rectangle {
            anchors.fill: parent
            color: Colors.slateGray
            opacity: 0.6
        }

        Pane {
            id: technicalSupportForm
            objectName: "technicalSupportForm"
            property int radius: 20
            anchors.centerIn: parent
            width: parent.width * 0.9
            height: ViewportStore.screenType === Sizes.ScreenSize.Large
                    ? parent.height * 0.9 : Math.min(parent.height * 0.9, Sizes.techncialSupportMaximumWidth)
            visible: root.__technicalSupportFormPopUpVisible
            padding: 0
            Material.elevation: 4

            background: Rectangle {
                radius: technicalSupportForm.radius
                color: Colors.background
                layer.enabled: technicalSupportForm.enabled && technicalSupportForm.Material.elevation > 0
                layer.effect: ElevationEffect {
                    elevation: technicalSupportForm.Material.elevation
                }
            }

            StackView {
                id: supportStack
                objectName: "supportStack"
                anchors.fill: parent
                clip: true
                initialItem: supportPage1Component
            }
        }
    }

    Component {
        id: supportPage1Component
        ServiceRequestContactPage {
            objectName: "serviceRequestPage1"
            page: root
            onCloseClicked: {
                root.__technicalSupportFormPopUpVisible = false
                root.resetForm()
            }
            onNextClicked: supportStack.push(supportPage2Component)
        }
    }
    Component {
        id: supportPage2Component
        ServiceRequestAddressPage {
            objectName: "serviceRequestPage2"
            page: root
            onBackClicked: supportStack.pop()
            onNextClicked: supportStack.push(supportPage3Component)
        }
    }
    Component {
        id: supportPage3Component
        ServiceRequestProductPage {
            objectName: "serviceRequestPage3"
            page: root
            onBackClicked: supportStack.pop()
            onSendClicked: {
                root.isInternetAvailable((online) => {
                    if (online)
                        root.startServiceRequest()
                    else
                        root.openMessage(noInternetMsg)
                })
            }
        }
    }

    // --- messages ---
    Message {
        id: deviceNotConnectedMsg
        objectName: "deviceNotConnectedMsg"
        msgType: Message.Type.Warning
        primaryInfo: VxLanguage.translatedText.Messages.DeviceNotConnectedTitle
        secondaryInfo: VxLanguage.translatedText.Messages.ServiceRequestDeviceNotConnected
        standardButtons: Message.Buttons.Ok | Message.Buttons.Cancel
        onOkButtonClicked: {
            close()
            root.__technicalSupportFormPopUpVisible = true
        }
        onCancelButtonClicked: close()
    }
    Message {
        id: deviceNotConnectedMsg2
        objectName: "deviceNotConnectedMsg2"
        msgType: Message.Type.Warning
        primaryInfo: VxLanguage.translatedText.Messages.DeviceNotConnectedTitle
        secondaryInfo: VxLanguage.translatedText.Messages.ServiceRequestDeviceNotConnected2
        onOkButtonClicked: close()
        onCancelButtonClicked: close()
    }
    Message {
        id: invalidInputMsg
        objectName: "invalidInputMsg"
        msgType: Message.Type.Warning
        primaryInfo: VxLanguage.translatedText.Messages.InvalidInputErrorTitle
        secondaryInfo: VxLanguage.translatedText.Messages.InvalidInputError
        onOkButtonClicked: close()
        onCancelButtonClicked: close()
    }
    Message {
        id: notValidSoftwareVersion
        objectName: "notValidSoftwareVersion"
        msgType: Message.Type.Warning
        primaryInfo: VxLanguage.translatedText.Messages.InvalidSoftwareVersion
        secondaryInfo: VxLanguage.translatedText.Messages.UpdateYourDevice
        onOkButtonClicked: close()
        onCancelButtonClicked: close()
    }
    Message {
        id: noInternetMsg
        objectName: "noInternetMsg"
        msgType: Message.Type.Error
        primaryInfo: VxLanguage.translatedText.Messages.UpdateMsg4
        secondaryInfo: VxLanguage.translatedText.Messages.UpdateMsg4_2
        onOkButtonClicked: close()
        onCancelButtonClicked: close()
    }
    // The request went out and its answer did not come back: sending it again could
    // make a second request.
    Message {
        id: ticketUnansweredMsg
        objectName: "ticketUnansweredMsg"
        msgType: Message.Type.Error
        primaryInfo: VxLanguage.translatedText.Messages.UpdateMsg4
        secondaryInfo: VxLanguage.translatedText.Messages.ServiceRequestMayHaveArrived
        onOkButtonClicked: close()
        onCancelButtonClicked: close()
    }
    Message {
        id: ticketAttachmentChangedMsg
        objectName: "ticketAttachmentChangedMsg"
        msgType: Message.Type.Error
        primaryInfo: VxLanguage.translatedText.Messages.ServiceRequestAttachmentChanged
        secondaryInfo: VxLanguage.translatedText.Messages.ServiceRequestAttachmentChanged_2
        onOkButtonClicked: close()
        onCancelButtonClicked: close()
    }
    Message {
        id: complaintFinishedMsg
        objectName: "complaintFinishedMsg"
        msgType: Message.Type.Standard
        secondaryInfo: VxLanguage.translatedText.Messages.ServiceRequestSucessfullyDone
        onOkButtonClicked: close()
        onCancelButtonClicked: close()
    }
    Message {
        id: serverErrorMsg
        objectName: "serverErrorMsg"
        msgType: Message.Type.Error
        primaryInfo: VxLanguage.translatedText.Messages.UpdateMsg5
        secondaryInfo: VxLanguage.translatedText.Messages.UpdateMsg5_2
        onOkButtonClicked: close()
        onCancelButtonClicked: close()
    }
    Message {
        id: exportFailedMsg
        objectName: "exportFailedMsg"
        msgType: Message.Type.Error
        primaryInfo: VxLanguage.translatedText.Messages.BTError3
        secondaryInfo: VxLanguage.translatedText.Messages.BTError3_2
        onOkButtonClicked: close()
        onCancelButtonClicked: close()
    }
    Message {
        id: importRefusedMsg
        objectName: "importRefusedMsg"
        msgType: Message.Type.Error
        primaryInfo: VxLanguage.translatedText.Messages.CannotUpdate
        onOkButtonClicked: close()
        onCancelButtonClicked: close()
    }

    FileDialog {
        id: fileDialog
        objectName: "transferFileDialog"
        title: "Save Enc File"
        fileMode: root.__exportMode ? FileDialog.SaveFile : FileDialog.OpenFile
        nameFilters: ["Enc Archives (*.enc)"]
        defaultSuffix: "enc"
        onAccepted: root.transferFileChosen(selectedFile)
        onRejected: console.log("Save File canceled.")
    }
}
