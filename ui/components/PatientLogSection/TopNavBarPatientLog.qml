import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import QtQuick.Layouts
import BrenvikSolo.Cpp.Extensions 1.0
import "../../global/."
import "../../store/."
import "../Layout/."
import "../UI/."
import "../HamburgerMenu/."

// The header of the records page: the section title, the synchronisation status,
// the record search and the options menu of the records page. It owns no data:
// the page feeds it and every user action goes up at once as one of its signals.
ToolBar {
    id: root

    required property bool elementsVisible
    required property string searchText
    property string dbStatusText: ""
    property string lastSync: ""
    required property string language
    required property ListModel languageOptions
    required property int dataUsagePolicy
    required property int diopterPrecision
    required property int axisPrecision
    required property int cylinderNotation
    required property int eyeNotation
    required property int keratometryUnit
    required property int keratometryIndex
    required property int matchCurrentDevice
    required property int vaNotation
    required property bool deviceConnected
    required property int deviceModel
    property bool screeningEnabled: false
    property bool screeningInteractionEnabled: false

    signal searchRecordsChanged(string query)
    signal exportCSV()
    signal deleteDB()
    signal languageSelectedChanged(string newLanguageID)
    signal signOutBtnClicked()
    signal dataPolicyChanged(int status)
    signal displayConfigurationChanged(int diopterPrecision, int axisPrecision, int cylinderNotation,
                                       int eyeNotation, int keratometryUnit, int keratometryIndex,
                                       int matchCurrentDevice, int vaNotation)
    signal screeningConfigurationChanged(bool screeningEnabled)
    signal screeningInteractionBlocked()

    readonly property int __sectionNameContainerHeight: 35
    readonly property int __searchBarHeight: 30
    readonly property int __searchBarWidth: 200
    property int __nColumns: 1

    function updateNColumns() {
        return ViewportStore.screenType === Sizes.ScreenSize.Large ? 2 : 1
    }

    Component.onCompleted: __nColumns = updateNColumns()

    Connections {
        target: ViewportStore
        function onScreenTypeChanged() {
            root.__nColumns = root.updateNColumns()
        }
    }

    // The options pane hangs over the page below the bar.
    z: 1
    width: parent ? parent.width : 0
    // A status line longer than its row (a failure's cause on a narrow window) makes
    // the bar taller rather than losing its last words.
    readonly property real __statusOverflow: elementsVisible
                                             ? Math.max(0, lastSync.contentHeight - __sectionNameContainerHeight) : 0
    height: (__nColumns === 1 && elementsVisible ? Sizes.topNavBarMinHeight + __searchBarHeight + 10
                                                 : Sizes.topNavBarMinHeight) + __statusOverflow
    Material.elevation: 4

    background: ElevatedBarBackground {
        elevation: root.Material.elevation
    }

    TopNavBarContent {
        id: content
        anchors.topMargin: Sizes.topNavBarPadding - 5
        anchors.rightMargin: 0

        GridLayout {
            id: mainContainer
            objectName: "mainContainer"
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.topMargin: 20
            anchors.bottom: parent.bottom
            width: content.width - Sizes.topNavBarButtonSize - 40
            columns: root.__nColumns
            flow: root.__nColumns === 2 ? GridLayout.LeftToRight : GridLayout.TopToBottom
            columnSpacing: 10
            rowSpacing: 0

            GridLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignLeft | Qt.AlignTop
                columns: root.__nColumns
                flow: root.__nColumns === 2 ? GridLayout.LeftToRight : GridLayout.TopToBottom
                columnSpacing: 20
                rowSpacing: 0

                Text {
                    id: sectionName
                    objectName: "sectionName"
                    Layout.preferredHeight: root.__sectionNameContainerHeight
                    text: VxLanguage.translatedText.PatientLog.Log
                    color: Colors.darkGray
                    font.pixelSize: Sizes.h1FontSize
                    font.family: Sizes.fontBold.font.family
                    verticalAlignment: Text.AlignVCenter
                }

                Text {
                    id: lastSync
                    objectName: "lastSync"
                    Layout.fillWidth: true
                    Layout.preferredHeight: Math.max(root.__sectionNameContainerHeight, contentHeight)
                    visible: root.elementsVisible
                    text: root.dbStatusText + " " + root.lastSync
                    color: Colors.darkGray
                    font.pixelSize: Sizes.b3FontSize
                    verticalAlignment: Text.AlignVCenter
                    wrapMode: Text.WordWrap
                }
            }

            SearchBarTopNavigation {
                id: searchBar
                objectName: "searchBar"
                visible: root.elementsVisible
                Layout.preferredWidth: root.__searchBarWidth
                Layout.preferredHeight: root.__searchBarHeight
                Layout.alignment: (root.__nColumns === 2 ? Qt.AlignRight : Qt.AlignLeft) | Qt.AlignVCenter
                text: root.searchText
                placeHolderText: VxLanguage.translatedText.PatientLog.SearchRecords

                onSearchTextChanged: (searchStr) => root.searchRecordsChanged(searchStr)
            }
        }

        HamburgerMenu {
            id: hamburgerMenu
            objectName: "hamburgerMenu"
            anchors.fill: parent
            page: ENUMS.RECORDS_PAGE
            language: root.language
            languageOptions: root.languageOptions
            dataUsagePolicy: root.dataUsagePolicy
            diopterPrecision: root.diopterPrecision
            axisPrecision: root.axisPrecision
            cylinderNotation: root.cylinderNotation
            eyeNotation: root.eyeNotation
            keratometryUnit: root.keratometryUnit
            keratometryIndex: root.keratometryIndex
            matchCurrentDevice: root.matchCurrentDevice
            vaNotation: root.vaNotation
            deviceConnected: root.deviceConnected
            deviceModel: root.deviceModel
            screeningEnabled: root.screeningEnabled
            screeningInteractionEnabled: root.screeningInteractionEnabled

            onExportBtnClicked: root.exportCSV()
            onDeleteBtnClicked: root.deleteDB()
            onLanguageSelectedChanged: (newLanguageID) => root.languageSelectedChanged(newLanguageID)
            onSignOutBtnClicked: root.signOutBtnClicked()
            onDataPolicyChanged: (status) => root.dataPolicyChanged(status)
            onDisplayConfigurationChanged: (diopterPrecision, axisPrecision, cylinderNotation, eyeNotation,
                                            keratometryUnit, keratometryIndex, matchCurrentDevice, vaNotation) =>
                root.displayConfigurationChanged(diopterPrecision, axisPrecision, cylinderNotation, eyeNotation,
                                                 keratometryUnit, keratometryIndex, matchCurrentDevice,
                                                 vaNotation)
            onScreeningConfigurationChanged: (screeningEnabled) => root.screeningConfigurationChanged(screeningEnabled)
            onScreeningInteractionBlocked: root.screeningInteractionBlocked()
        }
    }
}
