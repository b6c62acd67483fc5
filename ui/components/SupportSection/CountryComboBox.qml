import QtQuick
import QtQuick.Controls
import "../../global/."

// The country of a service request, picked from the facade's list with a search
// field. The search filters a copy of the list and never changes the stored
// country; only a picked row does.
ComboBox {
    id: root

    required property ListModel countries
    property string storedCountry: ""
    property string selectedCountryName: storedCountry

    signal countryPicked(string name)

    property ListModel filteredListModel: ListModel {}
    property bool __picked: false

    function getIndexByValue(name) {
        for (let i = 0; i < filteredListModel.count; ++i) {
            if (filteredListModel.get(i).name === name)
                return i
        }
        return -1
    }

    // Plain substring test on lower-cased names; list order kept.
    function onSearchChanged(text) {
        filteredListModel.clear()
        const needle = text.toLowerCase()
        for (let i = 0; i < countries.count; ++i) {
            const name = countries.get(i).name
            if (name.toLowerCase().indexOf(needle) !== -1)
                filteredListModel.append({ name: name })
        }
    }

    // A picked row: the plain index replaces the binding for the rest of the page's life.
    function pick(index) {
        currentIndex = index
        const name = filteredListModel.get(index).name
        selectedCountryName = name
        if (name !== storedCountry)
            countryPicked(name)
    }

    model: filteredListModel
    textRole: "name"
    currentIndex: storedCountry !== "" && filteredListModel.count >= 0 ? getIndexByValue(storedCountry) : -1

    Component.onCompleted: onSearchChanged("")

    onCurrentIndexChanged: {
        if (currentIndex >= 0) {
            const name = filteredListModel.get(currentIndex).name
            selectedCountryName = name
            if (name !== storedCountry)
                countryPicked(name)
        }
    }

    contentItem: Text {
        leftPadding: 10
        text: root.selectedCountryName !== "" ? root.selectedCountryName
                                              : VxLanguage.translatedText.TechnicalSupport.SelectCountry
        font.pixelSize: Sizes.b2FontSize
        color: Colors.darkGray
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    delegate: ItemDelegate {
        id: countryDelegate
        required property int index
        required property string name
        width: root.width
        height: 40
        highlighted: false
        contentItem: Text {
            leftPadding: 10
            text: countryDelegate.name
            font.pixelSize: Sizes.b2FontSize
            color: countryDelegate.pressed ? Colors.vxWhite : Colors.darkGray
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            color: countryDelegate.pressed || countryDelegate.hovered ? Colors.lightGray : Colors.background
        }
        onClicked: {
            root.pick(countryDelegate.index)
            root.popup.close()
        }
    }

    popup: Popup {
        objectName: "countryPopup"
        y: root.height
        width: root.width
        height: 300
        padding: 1

        background: Rectangle {
            color: Colors.background
            border.color: Colors.darkGray
            radius: 4
        }

        contentItem: Column {
            spacing: 4

            TextField {
                id: searchField
                objectName: "countrySearchField"
                width: parent.width
                leftPadding: 10
                placeholderText: VxLanguage.translatedText.TechnicalSupport.SearchPlaceholder
                font.pixelSize: Sizes.b2FontSize
                onTextChanged: root.onSearchChanged(text)
            }
            ListView {
                id: listView
                objectName: "countryListView"
                width: parent.width
                height: parent.height - searchField.height - parent.spacing
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: root.popup.visible ? root.delegateModel : null
                ScrollBar.vertical: ScrollBar {
                    width: 8
                }
            }
        }
    }
}
