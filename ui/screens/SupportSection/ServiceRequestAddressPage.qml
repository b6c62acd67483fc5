import QtQuick
import QtQuick.Controls
import "../../global/."
import "../../components/SupportSection/."

// Page 2 of the service-request form: further contact data and the country.
Item {
    id: root

    required property Item page

    signal backClicked()
    signal nextClicked()

    readonly property var __fields: [companyField, phoneField, addressField, cityField, postalCodeField,
        stateRegionField]

    function tryNext() {
        const valid = __fields.every(field => field.validInput) && page.__countryFieldTextField !== ""
        if (valid)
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

    Flickable {
        id: flickablePage
        objectName: "page2Flickable"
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
        contentHeight: page2Column.implicitHeight + 10

        Column {
            id: page2Column
            y: 10
            width: flickablePage.width
            spacing: root.page.__spacing

            Text {
                width: parent.width
                text: VxLanguage.translatedText.TechnicalSupport.OtherContactInfo
                font.pixelSize: Sizes.h3FontSize
                color: Colors.darkGray
                wrapMode: Text.WordWrap
            }
            FormField {
                id: companyField
                objectName: "companyField"
                width: parent.width
                fieldLabel: VxLanguage.translatedText.TechnicalSupport.CompanyName
                fieldPlaceholder: fieldLabel
                initialValue: root.page.__companyNameTextField
                onEdited: (text) => root.page.__companyNameTextField = text
            }
            FormField {
                id: phoneField
                objectName: "phoneField"
                width: parent.width
                fieldLabel: VxLanguage.translatedText.TechnicalSupport.PhoneNumber
                fieldPlaceholder: fieldLabel
                initialValue: root.page.__phoneNumberTextField
                mandatoryField: 1
                onEdited: (text) => root.page.__phoneNumberTextField = text
            }
            FormField {
                id: addressField
                objectName: "addressField"
                width: parent.width
                fieldLabel: VxLanguage.translatedText.TechnicalSupport.Address
                fieldPlaceholder: fieldLabel
                initialValue: root.page.__addressTextField
                mandatoryField: 1
                onEdited: (text) => root.page.__addressTextField = text
            }
            FormField {
                id: cityField
                objectName: "cityField"
                width: parent.width
                fieldLabel: VxLanguage.translatedText.TechnicalSupport.City
                fieldPlaceholder: fieldLabel
                initialValue: root.page.__cityTextField
                onEdited: (text) => root.page.__cityTextField = text
            }
            FormField {
                id: postalCodeField
                objectName: "postalCodeField"
                width: parent.width
                fieldLabel: VxLanguage.translatedText.TechnicalSupport.PostalCode
                fieldPlaceholder: fieldLabel
                initialValue: root.page.__postalCodeTextField
                onEdited: (text) => root.page.__postalCodeTextField = text
            }
            FormField {
                id: stateRegionField
                objectName: "stateRegionField"
                width: parent.width
                fieldLabel: VxLanguage.translatedText.TechnicalSupport.StateRegion
                fieldPlaceholder: fieldLabel
                initialValue: root.page.__stateRegionTextField
                onEdited: (text) => root.page.__stateRegionTextField = text
            }
            Rectangle {
                id: inputFieldRect
                width: parent.width
                height: 60
                color: Colors.background
                radius: 8

                Column {
                    anchors.fill: parent
                    spacing: 16

                    Text {
                        text: VxLanguage.translatedText.TechnicalSupport.Country + " *"
                        color: Colors.slateGray
                        font.pixelSize: Sizes.b2FontSize
                    }
                    CountryComboBox {
                        id: countryComboBox
                        objectName: "countryComboBox"
                        width: parent.width
                        height: 30
                        countries: root.page.__countriesListModel
                        storedCountry: root.page.__countryFieldTextField
                        onCountryPicked: (name) => root.page.__countryFieldTextField = name
                    }
                }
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
        leftText: VxLanguage.translatedText.PatientRecord.Back
        rightText: VxLanguage.translatedText.PatientReportMenu.Next
        onLeftClicked: root.backClicked()
        onRightClicked: root.tryNext()
    }
}
