import QtQuick
import "../../global/."
import "../../components/SupportSection/."

// Page 1 of the service-request form: name and e-mail address.
Item {
    id: root

    required property Item page

    signal closeClicked()
    signal nextClicked()

    function tryNext() {
        if (nameField.validInput && emailField.validInput)
            nextClicked()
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

    Column {
        id: page1Column
        anchors.top: titleText.bottom
        anchors.topMargin: 10
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: buttons.top
        anchors.leftMargin: root.page.__anchorMargin
        anchors.rightMargin: root.page.__anchorMargin
        spacing: root.page.__spacing
        clip: true

        Text {
            width: parent.width * 0.95
            text: VxLanguage.translatedText.TechnicalSupport.ExplanatoryTextPage1
            font.pixelSize: Sizes.h3FontSize
            color: Colors.darkGray
            wrapMode: Text.WordWrap
        }
        FormField {
            id: nameField
            objectName: "nameField"
            width: parent.width
            fieldLabel: VxLanguage.translatedText.PatientLog.Name
            fieldPlaceholder: VxLanguage.translatedText.TechnicalSupport.EnterName
            initialValue: root.page.__nameTextField
            mandatoryField: 1
            onEdited: (text) => root.page.__nameTextField = text
        }
        FormField {
            id: emailField
            objectName: "emailField"
            width: parent.width
            fieldLabel: VxLanguage.translatedText.TechnicalSupport.Email
            fieldPlaceholder: VxLanguage.translatedText.TechnicalSupport.EnterEmail
            initialValue: root.page.__emailTextField
            mandatoryField: 2
            onEdited: (text) => root.page.__emailTextField = text
        }
    }

    FormButtonRow {
        id: buttons
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: root.page.__anchorMargin
        buttonWidth: root.page.__buttonWidth
        leftText: VxLanguage.translatedText.TechnicalSupport.Close
        rightText: VxLanguage.translatedText.PatientReportMenu.Next
        onLeftClicked: root.closeClicked()
        onRightClicked: root.tryNext()
    }
}
