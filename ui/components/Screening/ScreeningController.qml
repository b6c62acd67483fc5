import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import BrenvikSolo.Cpp.Extensions 1.0
import "../../global/."

// The screening editor that the options menu shows: a stack of the main page and
// the guideline page of one category, the configuration's import and export
// dialogs, and the warning with the store's failures while the editor is open.
// It reports the page on top (0 main, 1 refraction, 2 keratometry, 3 aberrometry),
// steps back one page at each rise of `backButton` and passes the main page's
// reports about the mode on. The configuration itself lives in BVScreening.
Item {
    id: root

    required property bool screeningEnabled
    property bool screeningInteractionEnabled: true
    property string serialNumber: ""
    property bool backButton: false

    signal changeScreeningPage(int index)
    signal screeningConfigurationChanged(bool screeningEnabled)
    signal screeningInteractionBlocked()

    readonly property int __contentPadding: 15
    readonly property var __pageMarkers: ["isScreeningMainPage", "isScreeningRefractionPage",
                                          "isScreeningKeratometryPage", "isScreeningAberrometryPage"]

    // Reports of switches clicked less than 100 ms ago go out before their page does.
    function __flushPendingReports() {
        mainPage.flushPendingReports()
        const top = stackView.currentItem
        if (top && top !== mainPage && top.flushPendingReports)
            top.flushPendingReports()
    }

    function __openCategory(index) {
        const pages = [null, refractionPage, keratometryPage, aberrometryPage]
        if (index >= 1 && index <= 3)
            stackView.push(pages[index])
    }

    function __importFile(fileUrl) {
        BVScreening.importFrom(fileUrl)
    }

    // A name typed without a suffix is stored as a .json file.
    function __exportFile(fileUrl) {
        let url = String(fileUrl)
        const name = url.substring(url.lastIndexOf("/") + 1)
        if (name !== "" && name.indexOf(".") < 0)
            url += ".json"
        BVScreening.exportTo(url)
    }

    onBackButtonChanged: {
        if (!backButton || !stackView.currentItem || stackView.currentItem === mainPage)
            return
        __flushPendingReports()
        stackView.pop()
    }

    // A value the host passes down is shown again, after the page set its own.
    onScreeningEnabledChanged: mainPage.screeningEnabled = screeningEnabled

    StackView.onDeactivating: __flushPendingReports()

    StackView {
        id: stackView
        objectName: "screeningStackView"

        property int pageIndex: -1

        anchors.fill: parent
        anchors.leftMargin: root.__contentPadding
        anchors.rightMargin: root.__contentPadding
        initialItem: mainPage

        onCurrentItemChanged: {
            const top = currentItem
            if (!top || depth === 0)
                return
            const index = root.__pageMarkers.findIndex(marker => top[marker] === true)
            if (index >= 0)
                pageIndex = index
            root.changeScreeningPage(pageIndex)
        }
    }

    ScreeningMainPage {
        id: mainPage
        objectName: "screeningMainPage"
        screeningEnabled: root.screeningEnabled
        screeningConfig: BVScreening.categoryList
        interactionEnabled: root.screeningInteractionEnabled
        serialNumber: root.serialNumber

        onChangeScreeningPage: (index) => root.__openCategory(index)
        onLoadScreeningConfig: importDialog.open()
        onSaveScreeningConfig: exportDialog.open()
        onToggleCategoryActive: (category, checked) => BVScreening.setCategoryActive(category, checked)
        onScreeningConfigurationChanged: (screeningEnabled) => root.screeningConfigurationChanged(screeningEnabled)
        onScreeningInteractionBlocked: root.screeningInteractionBlocked()
    }

    Component {
        id: refractionPage
        ScreeningCategoryPage {
            readonly property bool isScreeningRefractionPage: true
            objectName: "screeningRefractionPage"
            categoryKey: "refraction"
        }
    }

    Component {
        id: keratometryPage
        ScreeningCategoryPage {
            readonly property bool isScreeningKeratometryPage: true
            objectName: "screeningKeratometryPage"
            categoryKey: "keratometry"
        }
    }

    Component {
        id: aberrometryPage
        ScreeningCategoryPage {
            readonly property bool isScreeningAberrometryPage: true
            objectName: "screeningAberrometryPage"
            categoryKey: "aberrometry"
        }
    }

    FileDialog {
        id: importDialog
        objectName: "importDialog"
        title: VxLanguage.translatedText.Screening.LoadHint
        fileMode: FileDialog.OpenFile
        nameFilters: ["JSON files (*.json)", "All files (*)"]
        currentFolder: ScreenFileUrls.folderUrl(BVScreening.documentsPath())
        onAccepted: root.__importFile(selectedFile)
    }

    FileDialog {
        id: exportDialog
        objectName: "exportDialog"
        title: VxLanguage.translatedText.Screening.SaveHint
        fileMode: FileDialog.SaveFile
        nameFilters: ["JSON files (*.json)"]
        defaultSuffix: "json"
        currentFolder: ScreenFileUrls.folderUrl(BVScreening.documentsPath())
        onAccepted: root.__exportFile(selectedFile)
    }

    ScreeningStoreWarning {
        id: storeWarning
        objectName: "screeningStoreWarning"
    }
}
