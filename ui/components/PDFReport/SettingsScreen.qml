import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import BrenvikSolo.Cpp.Extensions 1.0
import "../../global/."
import "../Messages/."
import "../UI/."

// The report settings: store name, address and logo, the refraction result threshold
// and the custom message, all saved together by OK. The logo is copied on OK too, so
// leaving with Back changes nothing.
Item {
    id: root
    objectName: "settingsScreen"

    required property string configStoreName
    required property string configStoreAddress
    required property string configStoreLogoDir
    required property double configVisualExamHandle1
    required property double configVisualExamHandle2
    required property string configCustomMessage
    required property int configCustomMessageCheck

    readonly property int __TextInputHeight: 50
    readonly property int __headerHeight: 30
    readonly property int __topMargin: 30

    // The logo path as stored when the screen opened; OK copies a different one.
    property string __storedLogoDir: ""
    // Collects the facade's answers while OK hands the settings over.
    property bool __saving: false
    property bool __saveFailed: false
    property bool saveError: false

    signal readSettings()
    signal sendStoreLogoDir(string StoreLogoDir)
    signal sendSettings(string StoreName, string StoreAddress, string StoreLogoDir, double visualAcuityHandle1,
                        double visualAcuityHandle2, string customMessage, int customMessageCheck)
    signal goBack()

    property bool __okEnabled: true

    function enableOkButton() {
        __okEnabled = true
    }

    function __fileName(path) {
        const text = String(path)
        return text.substring(text.lastIndexOf("/") + 1)
    }

    // The accept step of the logo dialog.
    function logoChosen(url) {
        configStoreLogoDir = ScreenFileUrls.localPath(url.toString())
        fileNameText.text = __fileName(configStoreLogoDir)
    }

    function __logoButtonClicked() {
        if (configStoreLogoDir === "") {
            fileDialog.open()
        } else {
            fileNameText.text = ""
            configStoreLogoDir = ""
        }
    }

    readonly property bool __thresholdValid: visualExamResultsInput.acceptableInput

    function okClicked() {
        if (okButton.opacity !== 1 || !__thresholdValid)
            return
        __saving = true
        __saveFailed = false
        if (configStoreLogoDir !== __storedLogoDir)
            sendStoreLogoDir(configStoreLogoDir)
        if (!__saveFailed)
            sendSettings(configStoreName, configStoreAddress, configStoreLogoDir, configVisualExamHandle1,
                         configVisualExamHandle2, configCustomMessage, configCustomMessageCheck)
        __saving = false
        saveError = __saveFailed
        if (__saveFailed)
            return
        __storedLogoDir = configStoreLogoDir
        __okEnabled = false
        goBack()
    }

    Connections {
        target: MainController
        function onSaveFinished(status) {
            if (root.__saving && !status)
                root.__saveFailed = true
        }
    }

    onConfigStoreNameChanged: enableOkButton()
    onConfigStoreAddressChanged: enableOkButton()
    onConfigStoreLogoDirChanged: enableOkButton()
    onConfigVisualExamHandle1Changed: enableOkButton()
    onConfigVisualExamHandle2Changed: enableOkButton()
    onConfigCustomMessageChanged: enableOkButton()
    onConfigCustomMessageCheckChanged: {
        if (configCustomMessageCheck === 1 && configCustomMessage === "") {
            configCustomMessage = VxLanguage.translatedText.PatientReportMenu.IncludeMsgPH
            customMessageInput.text = configCustomMessage
        }
    }

    Component.onCompleted: {
        if (configCustomMessage === "")
            configCustomMessage = VxLanguage.translatedText.PatientReportMenu.IncludeMsgPH
        readSettings()
        delayTimer.start()
    }

    Timer {
        id: delayTimer
        objectName: "delayTimer"
        interval: 100
        onTriggered: root.fill()
    }

    function fill() {
        storeNameInput.text = configStoreName
        storeAddressInput.text = configStoreAddress
        customMessageInput.text = configCustomMessage
        messageCheckBox.checked = configCustomMessageCheck === 1
        visualExamResultsInput.text = String(configVisualExamHandle1)
        fileNameText.text = configStoreLogoDir === "" ? "" : __fileName(configStoreLogoDir)
        __storedLogoDir = configStoreLogoDir
        __okEnabled = true
    }

    Text {
        id: title
        width: parent.width
        height: root.__headerHeight
        text: VxLanguage.translatedText.PatientReportMenu.PatientReport
        color: Colors.darkGray
        font.pixelSize: Sizes.h2FontSize
        font.family: Sizes.fontBold.font.family
        elide: Text.ElideRight
    }

    Column {
        anchors.top: title.bottom
        anchors.topMargin: root.__topMargin / 2
        width: parent.width
        height: parent.height - root.__headerHeight
        spacing: root.saveError ? 10 : root.__topMargin

        ScrollView {
            id: scrollView
            objectName: "settingsScroll"
            width: parent.width
            height: root.saveError ? 355 : 375
            contentWidth: availableWidth
            clip: true
            ScrollBar.vertical: ScrollBarDefault {
                parent: scrollView
                anchors.right: parent.right
                visible: scrollView.contentHeight > scrollView.height
            }

            Column {
                id: blocks
                width: scrollView.width - 10
                spacing: 15

                component BlockLabel: Row {
                    property alias text: label.text
                    property alias tip: info.tip
                    property alias wideTip: info.wide
                    property bool hasTip: true
                    spacing: 4
                    width: parent.width
                    Text {
                        id: label
                        anchors.verticalCenter: parent.verticalCenter
                        color: Colors.slateGray
                        font.pixelSize: Sizes.b1FontSize
                        width: Math.min(implicitWidth, parent.width - info.width - 4)
                        elide: Text.ElideRight
                    }
                    ReportInfoButton {
                        id: info
                        visible: parent.hasTip
                        screenWidth: root.width - 20
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }

                component LimitedText: Rectangle {
                    id: box
                    property alias text: edit.text
                    property alias editor: edit
                    property int limit: 70
                    signal edited(string text)
                    width: parent.width
                    height: root.__TextInputHeight
                    radius: 5
                    color: Colors.backgroundGray
                    clip: true
                    opacity: enabled ? 1.0 : 0.4
                    TextEdit {
                        id: edit
                        anchors.fill: parent
                        anchors.leftMargin: 10
                        anchors.rightMargin: 10
                        wrapMode: TextEdit.WrapAtWordBoundaryOrAnywhere
                        verticalAlignment: TextEdit.AlignVCenter
                        font.pixelSize: Sizes.b2FontSize
                        color: Colors.slateGray
                        selectionColor: Colors.slateGray
                        selectByMouse: true
                        onTextChanged: {
                            if (text.length > box.limit) {
                                text = text.substring(0, box.limit)
                                cursorPosition = text.length
                                return
                            }
                            box.edited(text)
                        }
                    }
                }

                Column {
                    width: parent.width
                    BlockLabel {
                        text: VxLanguage.translatedText.PatientReportMenu.StoreName
                        tip: VxLanguage.translatedText.PatientReportMenu.StoreNameTT
                    }
                    LimitedText {
                        id: storeNameInputBox
                        objectName: "storeNameInput"
                        limit: 70
                        onEdited: (text) => root.configStoreName = text
                    }
                }

                Column {
                    width: parent.width
                    BlockLabel {
                        text: VxLanguage.translatedText.PatientReportMenu.StoreAddress
                        tip: VxLanguage.translatedText.PatientReportMenu.StoreAddressTT
                    }
                    LimitedText {
                        id: storeAddressInputBox
                        objectName: "storeAddressInput"
                        limit: 70
                        onEdited: (text) => root.configStoreAddress = text
                    }
                }

                Item {
                    width: parent.width
                    height: logoLabel.height + fileNameText.height + 30
                    BlockLabel {
                        id: logoLabel
                        hasTip: false
                        width: parent.width / 2
                        text: VxLanguage.translatedText.PatientReportMenu.StoreLogo
                    }
                    PDFSettingsButton {
                        id: inputFileButton
                        objectName: "inputFileButton"
                        anchors.right: parent.right
                        anchors.verticalCenter: logoLabel.verticalCenter
                        width: parent.width / 2
                        height: 50
                        btnWidth: parent.width * 0.45
                        btnHeight: 30
                        value: root.configStoreLogoDir === "" ? VxLanguage.translatedText.PatientReportMenu.LoadLogo
                                                              : VxLanguage.translatedText.PatientReportMenu.RemoveLogo
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: root.__logoButtonClicked()
                        }
                    }
                    Text {
                        id: fileNameText
                        objectName: "fileNameText"
                        anchors.top: logoLabel.bottom
                        anchors.topMargin: 22
                        width: parent.width
                        color: Colors.slateGray
                        font.pixelSize: Sizes.b4FontSize
                        elide: Text.ElideMiddle
                    }
                }

                Column {
                    width: parent.width
                    BlockLabel {
                        id: thresholdLabel
                        text: VxLanguage.translatedText.PatientReportMenu.ResultThreshold
                        tip: VxLanguage.translatedText.PatientReportMenu.ResultThresholdTT
                        wideTip: true
                    }
                    Row {
                        spacing: 10
                        TextField {
                            id: visualExamResultsInput
                            objectName: "visualExamResultsInput"
                            width: blocks.width / 3 - 10
                            height: 50
                            horizontalAlignment: TextInput.AlignHCenter
                            verticalAlignment: TextInput.AlignVCenter
                            font.pixelSize: Sizes.b3FontSize
                            color: Colors.slateGray
                            clip: true
                            maximumLength: 5
                            inputMethodHints: Qt.ImhFormattedNumbersOnly
                            validator: DoubleValidator {
                                bottom: 0
                                top: 99.99
                                decimals: 2
                                notation: DoubleValidator.StandardNotation
                                locale: "C"
                            }
                            background: Rectangle {
                                color: Colors.backgroundGray
                                radius: 5
                            }
                            onTextChanged: {
                                if (acceptableInput)
                                    root.configVisualExamHandle1 = Number(text)
                            }
                        }
                        Text {
                            y: 16
                            text: VxLanguage.translatedText.PatientReportMenu.Diopters
                            color: Colors.slateGray
                            font.pixelSize: Sizes.b3FontSize
                        }
                    }
                }

                Column {
                    width: parent.width
                    Item {
                        width: parent.width
                        height: messageLabel.height
                        BlockLabel {
                            id: messageLabel
                            width: parent.width - messageCheckBox.width
                            text: VxLanguage.translatedText.PatientReportMenu.IncludeMsg
                            tip: VxLanguage.translatedText.PatientReportMenu.IncludeMsgTT
                        }
                        CheckBox {
                            id: messageCheckBox
                            objectName: "messageCheckBox"
                            anchors.right: parent.right
                            anchors.verticalCenter: messageLabel.verticalCenter
                            indicator: ReportCheckMark {
                                anchors.centerIn: parent
                                checked: messageCheckBox.checked
                            }
                            onCheckedChanged: {
                                root.configCustomMessageCheck = checked ? 1 : 0
                                root.enableOkButton()
                            }
                        }
                    }
                    LimitedText {
                        id: customMessageInputBox
                        objectName: "customMessageInput"
                        height: 2 * root.__TextInputHeight
                        limit: 150
                        enabled: messageCheckBox.checked
                        onEdited: (text) => root.configCustomMessage = text
                    }
                }
            }
        }

        Text {
            objectName: "saveErrorText"
            visible: root.saveError
            width: parent.width
            text: VxLanguage.translatedText.Messages.ReportSettingsNotSaved
            color: Colors.vxError
            font.pixelSize: Sizes.b3FontSize
            wrapMode: Text.WordWrap
        }

        StandardButton {
            id: okButton
            objectName: "okButton"
            width: parent.width
            text: VxLanguage.translatedText.PatientLog.Ok
            bkgColor: Colors.vxOrange
            opacity: root.__okEnabled && root.__thresholdValid ? 1 : 0.6
            onClicked: root.okClicked()
            HoverHandler {
                cursorShape: okButton.opacity === 1 && root.__thresholdValid ? Qt.PointingHandCursor
                                                                             : Qt.ArrowCursor
            }
        }
    }

    property alias storeNameInput: storeNameInputBox.editor
    property alias storeAddressInput: storeAddressInputBox.editor
    property alias customMessageInput: customMessageInputBox.editor

    FileDialog {
        id: fileDialog
        objectName: "logoDialog"
        fileMode: FileDialog.OpenFile
        nameFilters: ["Images (*.png *.jpg *.jpeg)"]
        onAccepted: root.logoChosen(selectedFile)
    }
}
