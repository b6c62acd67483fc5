import QtQuick
import QtQuick.Layouts
import "../../../../global/."

// The patient's postal address and organisation on the patient card. The address
// lines edit the host's address object in place and report it whole; the five are
// stored joined by ";", so none of them takes a ";". The section draws no header:
// the additional-information section's header stands for it.
CardSection {
    id: root

    required property var address
    required property string organizationName
    required property string organizationSite

    signal addressUpdated(var address)
    signal organizationNameUpdated(string organizationName)
    signal organizationSiteUpdated(string organizationSite)

    function isEmpty(): bool {
        return isEmptyVar(address) && isEmptyField(organizationName) && isEmptyField(organizationSite)
    }

    function __addressCommitted(key, value) {
        address[key] = value
        empty = isEmpty()
        addressUpdated(address)
    }

    function __organizationCommitted(property, value, report) {
        root[property] = value
        empty = isEmpty()
        report(root[property])
    }

    function __addressValue(key) {
        return address ? address[key] : undefined
    }

    showsHeader: false
    implicitHeight: headerIconContainer.height + container.height + 20

    Component.onCompleted: empty = isEmpty()

    component AddressRow: InfoTextRow {
        id: addressRow

        property string key

        value: root.__addressValue(key)
        validator: RegularExpressionValidator {
            regularExpression: /^[^;]*$/
        }
        onCommitted: (value) => root.__addressCommitted(addressRow.key, value)
    }

    GridLayout {
        id: container
        objectName: "container"
        width: root.width
        height: 240
        anchors.top: root.headerTextContainer.bottom
        anchors.topMargin: 20
        columns: 1
        rowSpacing: 10

        AddressRow {
            stem: "addressLine1"
            key: "AddressLine1"
            label: VxLanguage.translatedText.PatientRecord.AddressLine1
            typedLimit: 35
        }
        AddressRow {
            stem: "addressLine2"
            key: "AddressLine2"
            label: VxLanguage.translatedText.PatientRecord.AddressLine2
            typedLimit: 35
        }
        AddressRow {
            stem: "postalCode"
            key: "PostalCode"
            label: VxLanguage.translatedText.PatientRecord.PostalCode
            typedLimit: 15
            validator: RegularExpressionValidator {
                regularExpression: /^[0-9]*$/
            }
        }
        AddressRow {
            stem: "city"
            key: "City"
            label: VxLanguage.translatedText.PatientRecord.City
            typedLimit: 20
        }
        AddressRow {
            stem: "country"
            key: "Country"
            label: VxLanguage.translatedText.PatientRecord.Country
            typedLimit: 15
        }
        InfoTextRow {
            stem: "organizationName"
            label: VxLanguage.translatedText.PatientRecord.OrganizationName
            value: root.organizationName
            typedLimit: 15
            onCommitted: (value) => root.__organizationCommitted("organizationName", value,
                                                                 root.organizationNameUpdated)
        }
        InfoTextRow {
            stem: "organizationSite"
            label: VxLanguage.translatedText.PatientRecord.OrganizationSite
            value: root.organizationSite
            typedLimit: 15
            onCommitted: (value) => root.__organizationCommitted("organizationSite", value,
                                                                 root.organizationSiteUpdated)
        }
    }
}
