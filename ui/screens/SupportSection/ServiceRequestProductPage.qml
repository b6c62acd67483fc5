import QtQuick
import QtQuick.Controls
import "../../global/."
import "../../components/SupportSection/."

// Page 3 of the service-request form: product, issue and attachments, and Send.
Item {
    id: root

    required property Item page

    signal backClicked()
    signal sendClicked()

    // Complete, and every attachment can still be read.
    function isComplete() {
        return page.__issueSelectedIssues !== "" && page.__issueDescriptionTextField !== ""
            && sellerField.validInput && serialField.validInput && page.__productModelSelected !== ""
            && page.allAttachmentsReadable()
    }

    function trySend() {
        if (isComplete())
            sendClicked()
        else
            page.showInvalidInput()
    }

    FormTitle {
        id: titleText
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: root.page.__anchorMargin
        width: undefined
    }

    Flickable {
        id: flickablePage
        objectName: "page3Flickable"
        anchors.top: titleText.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: buttons.top
        anchors.leftMargin: root.page.__anchorMargin
        anchors.rightMargin: root.page.__anchorMargin
        anchors.bottomMargin: 10
        clip: true
        flickableDirection: Flickable.VerticalFlick
        contentWidth: width
        contentHeight: page3Column.implicitHeight + 10

        Column {
            id: page3Column
            y: 10
            width: flickablePage.width
            spacing: root.page.__spacing

            Text {
                width: parent.width
                text: VxLanguage.translatedText.TechnicalSupport.ProductInformation
                font.pixelSize: Sizes.h3FontSize
                color: Colors.darkGray
                wrapMode: Text.WordWrap
            }
            Rectangle {
                width: parent.width
                height: 60
                color: Colors.background
                radius: 8

                Column {
                    anchors.fill: parent
                    spacing: 16

                    Text {
                        text: VxLanguage.translatedText.TechnicalSupport.ProductModel + " *"
                        color: Colors.slateGray
                        font.pixelSize: Sizes.b2FontSize
                    }
                    ProductModelComboBox {
                        id: productModelComboBox
                        objectName: "productModelComboBox"
                        width: parent.width
                        height: 30
                        storedModel: root.page.__productModelSelected
                        serialNumber: root.page.__deviceSerialTextField
                        onModelChosen: (name) => root.page.__productModelSelected = name
                    }
                }
            }
            FormField {
                id: serialField
                objectName: "serialField"
                width: parent.width
                fieldLabel: VxLanguage.translatedText.TechnicalSupport.DeviceSerialNumber
                fieldPlaceholder: fieldLabel
                readOnlyField: root.page.__deviceConnected
                initialValue: root.page.__deviceSerialTextField
                mandatoryField: 1
                onEdited: (text) => root.page.__deviceSerialTextField = text
            }
            FormField {
                id: sellerField
                objectName: "sellerField"
                width: parent.width
                fieldLabel: VxLanguage.translatedText.TechnicalSupport.ProductSeller
                fieldPlaceholder: VxLanguage.translatedText.TechnicalSupport.ProductSellerExplanatoryText
                initialValue: root.page.__productSellerTextField
                mandatoryField: 1
                onEdited: (text) => root.page.__productSellerTextField = text
            }
            IssueTypeChecklist {
                objectName: "issueChecklist"
                width: parent.width
                issues: root.page.__issuesTypeListModel
                onSelectionChanged: root.page.saveSelectedIssues()
            }
            DescriptionField {
                objectName: "descriptionField"
                width: parent.width
                height: root.page.__optHeight * 3.5
                fieldLabel: VxLanguage.translatedText.TechnicalSupport.IssueDescription
                fieldPlaceholder: VxLanguage.translatedText.TechnicalSupport.IssueDescriptionPlaceHolderText
                initialValue: root.page.__issueDescriptionTextField
                onEdited: (text) => root.page.__issueDescriptionTextField = text
            }
            AttachmentPicker {
                objectName: "attachmentPicker"
                width: parent.width
                files: root.page.__fileUrlsListModel
                buttonWidth: root.page.__buttonWidth
                spacing: root.page.__spacing
                onFileChosen: (fileUrl) => root.page.addAttachment(fileUrl)
            }
            Item {
                width: 1
                height: 10
            }
        }
    }

    FormButtonRow {
        id: buttons
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: root.page.__anchorMargin
        buttonWidth: root.page.__buttonWidth
        leftText: VxLanguage.translatedText.TechnicalSupport.Back
        rightText: VxLanguage.translatedText.TechnicalSupport.Send
        onLeftClicked: root.backClicked()
        onRightClicked: root.trySend()
    }
}
