import QtQuick
import QtQuick.Layouts
import "../../global/."
import "../Messages/."

// The first page of the screening editor: the screening mode switch, one row per
// category and the Save and Load buttons. It keeps mode and categories consistent:
// a mode switched on without an active category activates refraction, and a list
// without an active category switches the mode off. It changes nothing itself:
// every change leaves as a signal.
Item {
    id: root

    readonly property bool isScreeningMainPage: true

    required property bool screeningEnabled
    required property var screeningConfig
    property bool interactionEnabled: true
    property string serialNumber: ""

    signal changeScreeningPage(int index)
    signal loadScreeningConfig()
    signal saveScreeningConfig()
    signal toggleCategoryActive(string category, bool checked)
    signal screeningConfigurationChanged(bool screeningEnabled)
    signal screeningInteractionBlocked()

    readonly property int __headerHeight: 20
    readonly property int __topMargin: 20
    readonly property int __rowSpacing: 15
    readonly property int __switchWidth: 37
    readonly property int __switchHeight: 20
    readonly property int __switchRadius: 20
    readonly property int __switchIndicatorWidth: 16
    readonly property int __switchIndicatorHeight: 16
    readonly property int __switchIndicatorRadius: 8

    // Sends the reports of category switches clicked less than 100 ms ago.
    function flushPendingReports() {
        for (let i = 0; i < categoryRows.count; ++i) {
            const row = categoryRows.itemAt(i)
            if (row)
                row.flushPendingReport()
        }
    }

    function toggleMode() {
        if (!interactionEnabled) {
            screeningInteractionBlocked()
            return
        }
        screeningEnabled = !screeningEnabled
        screeningConfigurationChanged(screeningEnabled)
    }

    // The rows are updated in place, so that a switch keeps its pending report.
    function __readCategories() {
        const list = screeningConfig || []
        if (categoryModel.count !== list.length) {
            categoryModel.clear()
            for (const element of list)
                categoryModel.append(__row(element))
        } else {
            for (let i = 0; i < list.length; ++i)
                categoryModel.set(i, __row(list[i]))
        }
    }

    function __row(element) {
        return {
            screeningCategory: String(element.screeningCategory),
            selectedGuideline: String(element.selectedGuideline),
            categoryActive: element.categoryActive === true,
            pageIndex: Number(element.pageIndex)
        }
    }

    onScreeningEnabledChanged: {
        if (screeningEnabled && !BVScreening.hasActiveCategories())
            toggleCategoryActive("refraction", true)
    }

    onScreeningConfigChanged: {
        __readCategories()
        if (screeningEnabled && !BVScreening.hasActiveCategories()) {
            screeningEnabled = false
            screeningConfigurationChanged(false)
        }
    }

    Component.onCompleted: __readCategories()

    ListModel { id: categoryModel }

    Text {
        id: screeningMainPageHeader
        objectName: "screeningMainPageHeader"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: root.__headerHeight
        text: VxLanguage.translatedText.Screening.Screening
        color: Colors.darkGray
        font.pixelSize: Sizes.h2FontSize
        font.family: Sizes.fontBold.font.family
        horizontalAlignment: Text.AlignLeft
        wrapMode: Text.WordWrap
    }

    ColumnLayout {
        anchors.top: screeningMainPageHeader.bottom
        anchors.topMargin: root.__topMargin / 2
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        spacing: root.__topMargin

        Item {
            id: enableRow
            objectName: "enableRow"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.max(enableLabel.implicitHeight, root.__switchHeight)

            Text {
                id: enableLabel
                anchors.left: parent.left
                anchors.right: enableSwitch.left
                anchors.rightMargin: root.__rowSpacing
                anchors.verticalCenter: parent.verticalCenter
                text: VxLanguage.translatedText.Screening.EnableMode
                color: Colors.darkGray
                font.pixelSize: Sizes.b1FontSize
                wrapMode: Text.WordWrap
            }

            ScreeningSwitch {
                id: enableSwitch
                objectName: "enableSwitch"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                stored: root.screeningEnabled
                enabled: root.interactionEnabled
            }

            // Label and switch are one click target.
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: root.toggleMode()
            }
        }

        Item {
            Layout.fillHeight: true
        }

        Repeater {
            id: categoryRows
            model: categoryModel

            // The model's roles fill the row's required properties.
            ScreeningCategoryRowComponent {
                objectName: "categoryRow_" + screeningCategory
                Layout.fillWidth: true
                Layout.preferredHeight: implicitHeight
                screeningEnabled: root.screeningEnabled
                serialNumber: root.serialNumber

                onClickCategory: (index) => root.changeScreeningPage(index)
                onToggleCategoryActive: (category, checked) => root.toggleCategoryActive(category, checked)
            }
        }

        Item {
            Layout.fillHeight: true
        }

        RowLayout {
            id: buttonRow
            objectName: "buttonRow"
            Layout.fillWidth: true
            Layout.bottomMargin: root.__topMargin / 2
            spacing: root.__rowSpacing
            enabled: root.screeningEnabled
            opacity: root.screeningEnabled ? 1.0 : 0.4

            StandardButton {
                objectName: "saveBtn"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: VxLanguage.translatedText.Screening.Save
                bkgColor: Colors.vxOrange
                fontSize: Sizes.b1FontSize
                onClicked: root.saveScreeningConfig()
            }

            StandardButton {
                objectName: "loadBtn"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: VxLanguage.translatedText.Screening.Load
                bkgColor: Colors.vxOrange
                fontSize: Sizes.b1FontSize
                onClicked: loadMsg.open()
            }
        }
    }

    Message {
        id: loadMsg
        objectName: "loadMsg"
        msgType: Message.Type.Warning
        primaryInfo: ""
        secondaryInfo: VxLanguage.translatedText.Screening.LoadMsg
        standardButtons: Message.Buttons.Ok | Message.Buttons.Cancel

        onOkButtonClicked: {
            root.loadScreeningConfig()
            close()
        }
        onCancelButtonClicked: close()
    }
}
