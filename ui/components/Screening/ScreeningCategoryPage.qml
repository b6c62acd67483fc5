import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import BrenvikSolo.Cpp.Extensions 1.0
import "../../global/."
import "../Messages/."
import "../UI/."

// The guideline page of one screening category: which guideline is selected, the
// user guidelines' creation, renaming and deletion, and the risk factors of the
// shown guideline. Every change is one operation of BVScreening; the page shows
// what the store then holds. The risk-factor rows are updated in place, and made
// anew only when another guideline is shown or the number of factors changes, so
// that a click that ends an edit elsewhere still reaches the control under it.
Item {
    id: root

    required property string categoryKey

    property var __guidelines: []
    property int __selectedIndex: -1
    property bool __updatingCombo: false
    readonly property bool __hasSelection: __selectedIndex >= 0 && __selectedIndex < __guidelines.length
    readonly property var __currentGuideline: __hasSelection ? __guidelines[__selectedIndex] : null
    readonly property bool __canEdit: __currentGuideline !== null && __currentGuideline.editable === true
    readonly property int __rowHeight: 20
    readonly property int __rowSpacing: 20

    // The guideline whose risk factors the rows show, and whether reports of the
    // rows are being sent before the rows go.
    property string __rowsGuidelineId: ""
    property bool __flushing: false

    function refreshGuidelines(preserveSelection, isShadow, isInit) {
        const list = BVScreening.guidelinesForCategory(categoryKey)
        const keptId = preserveSelection && __hasSelection ? __currentGuideline.id : ""
        let index = -1
        if (preserveSelection) {
            index = list.findIndex(guideline => guideline.id === keptId)
        } else {
            for (let i = 0; i < list.length; ++i) {
                if (list[i].selected === true)
                    index = i
            }
        }
        if (index < 0 && list.length > 0)
            index = 0
        __guidelines = list
        if (list.length === 0) {
            __selectedIndex = -1
            __updateRows()
            __showName()
        } else {
            setSelected(index, isShadow, isInit)
        }
        __updatingCombo = true
        rebuildComboModel()
        guidelineCombo.currentIndex = __selectedIndex
        __updatingCombo = false
    }

    function setSelected(index, isShadow, isInit) {
        if (index < 0 || index >= __guidelines.length)
            return
        __selectedIndex = index
        __updateRows()
        __showName()
        if (!isInit && !isShadow)
            BVScreening.selectGuideline(categoryKey, __guidelines[index].id, false)
    }

    function rebuildComboModel() {
        comboModel.clear()
        for (const guideline of __guidelines)
            comboModel.append({ id: String(guideline.id), name: String(guideline.name) })
        comboModel.append({ id: "ADD_NEW", name: "+ " + VxLanguage.translatedText.Screening.AddNew })
    }

    function handleSelection(index) {
        if (__updatingCombo || index === -1)
            return
        if (index === comboModel.count - 1) {
            addMsg.open()
            return
        }
        setSelected(index, false, false)
    }

    function createNew() {
        let number = 1
        while (__guidelines.some(guideline => guideline.name === "Custom " + number))
            ++number
        BVScreening.createGuideline(categoryKey, {
            id: categoryKey + "_custom_" + Date.now(),
            name: "Custom " + number,
            selected: true,
            editable: true,
            riskFactors: BVScreening.defaultRiskFactors(categoryKey)
        })
    }

    function renameTo(text) {
        const newName = text.trim()
        if (newName === "" || !__hasSelection || newName === __currentGuideline.name)
            return
        BVScreening.updateGuidelineName(categoryKey, __currentGuideline.id, newName)
    }

    function deleteShown() {
        if (__hasSelection)
            BVScreening.deleteGuideline(categoryKey, __currentGuideline.id)
    }

    // A row speaks for the guideline it was made for.
    function updateRiskFactor(index, field, value) {
        if (__rowsGuidelineId !== "")
            BVScreening.updateRiskFactor(categoryKey, __rowsGuidelineId, index, field, value)
    }

    // Sends the reports of risk-factor switches clicked less than 100 ms ago, for the
    // guideline the rows show, without reloading in between.
    function flushPendingReports() {
        const pending = []
        for (let i = 0; i < riskFactorRows.count; ++i) {
            const row = riskFactorRows.itemAt(i)
            if (row && row.reportPending)
                pending.push(row)
        }
        if (pending.length === 0)
            return
        __flushing = true
        for (const row of pending)
            row.flushPendingReport()
        __flushing = false
        // Positions and ids are as they were; the copy takes the new values.
        __guidelines = BVScreening.guidelinesForCategory(categoryKey)
    }

    // The name input starts from the stored name, unless the user is typing in it.
    function __showName() {
        if (!nameInput.activeFocus)
            nameInput.text = __hasSelection ? __currentGuideline.name : ""
    }

    function __rowOf(factor) {
        return {
            id: String(factor.id === undefined ? "" : factor.id),
            variableKey: String(factor.variableKey === undefined ? "" : factor.variableKey),
            ageCutoffMonths: factor.ageCutoffMonths === undefined ? 60 : Number(factor.ageCutoffMonths),
            cutoffLower: factor.cutoffLower === undefined ? 0 : Number(factor.cutoffLower),
            cutoffUpper: factor.cutoffUpper === undefined ? 0 : Number(factor.cutoffUpper),
            comparison: String(factor.comparison === undefined ? "" : factor.comparison),
            unit: String(factor.unit === undefined ? "" : factor.unit),
            isBinocular: factor.isBinocular === true,
            active: factor.active !== false
        }
    }

    function __updateRows() {
        const guidelineId = __hasSelection ? String(__currentGuideline.id) : ""
        const factors = __hasSelection && Array.isArray(__currentGuideline.riskFactors)
                      ? __currentGuideline.riskFactors : []
        if (guidelineId !== __rowsGuidelineId || factors.length !== riskFactorModel.count) {
            flushPendingReports()
            riskFactorModel.clear()
            for (const factor of factors)
                riskFactorModel.append(__rowOf(factor))
            __rowsGuidelineId = guidelineId
        } else {
            for (let i = 0; i < factors.length; ++i)
                riskFactorModel.set(i, __rowOf(factors[i]))
        }
    }

    function __title(category) {
        const texts = VxLanguage.translatedText.Screening
        switch (category) {
        case "refraction":
            return texts.Refraction
        case "keratometry":
            return texts.Keratometry
        case "aberrometry":
            return texts.Aberrometry
        }
        return category
    }

    Component.onCompleted: refreshGuidelines(false, false, true)
    StackView.onDeactivating: flushPendingReports()

    Connections {
        target: BVScreening

        function onGuidelineAdded(category, guidelineId) {
            if (category === root.categoryKey)
                root.refreshGuidelines(false, false, false)
        }
        function onGuidelineRemoved(category, guidelineId) {
            if (category === root.categoryKey)
                root.refreshGuidelines(true, false, false)
        }
        function onGuidelineNameChanged(category, guidelineId, newName) {
            if (category === root.categoryKey)
                root.refreshGuidelines(true, false, false)
        }
        function onRiskFactorChanged(category, guidelineId, riskFactorIndex, field, value) {
            if (category === root.categoryKey && !root.__flushing)
                root.refreshGuidelines(true, false, false)
        }
        function onConfigChangedShadow() {
            root.refreshGuidelines(false, true, false)
        }
    }

    Connections {
        target: MainController

        function onLanguageValuesSet() {
            root.__updatingCombo = true
            root.rebuildComboModel()
            guidelineCombo.currentIndex = root.__selectedIndex
            root.__updatingCombo = false
        }
    }

    ListModel { id: comboModel }
    ListModel { id: riskFactorModel }

    Text {
        id: header
        objectName: "categoryHeader"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: root.__rowHeight
        text: root.__title(root.categoryKey)
        color: Colors.darkGray
        font.pixelSize: Sizes.h2FontSize
        font.family: Sizes.fontBold.font.family
        font.capitalization: Font.Capitalize
        elide: Text.ElideRight
    }

    ColumnLayout {
        anchors.top: header.bottom
        anchors.topMargin: 10
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        spacing: 5

        RowLayout {
            Layout.fillWidth: true
            spacing: root.__rowSpacing

            Text {
                Layout.fillWidth: true
                text: VxLanguage.translatedText.Screening.Guideline + ":"
                color: Colors.darkGray
                font.pixelSize: Sizes.b1FontSize
                elide: Text.ElideRight
            }

            ComboBox {
                id: guidelineCombo
                objectName: "guidelineCombo"
                Layout.preferredWidth: 150
                Layout.preferredHeight: 30
                model: comboModel
                textRole: "name"
                font.pixelSize: Sizes.b1FontSize
                padding: 0

                onCurrentIndexChanged: root.handleSelection(currentIndex)

                background: Item {
                    Rectangle {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        height: 1
                        color: guidelineCombo.activeFocus ? Colors.vxOrange : Colors.darkGray
                    }
                }

                contentItem: Text {
                    leftPadding: 5
                    rightPadding: 20
                    text: guidelineCombo.currentIndex >= 0 ? guidelineCombo.displayText : ""
                    color: Colors.darkGray
                    font: guidelineCombo.font
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                }

                indicator: Image {
                    x: guidelineCombo.width - width - 5
                    y: guidelineCombo.topPadding + (guidelineCombo.availableHeight - height) / 2
                    width: 10
                    height: 10
                    source: "qrc:/assets/images/ReturnArrowGray.svg"
                    sourceSize.width: 10
                    sourceSize.height: 10
                    fillMode: Image.PreserveAspectFit
                    rotation: guidelineCombo.popup.visible ? -90 : 90

                    Behavior on rotation {
                        NumberAnimation { duration: 200; easing.type: Easing.OutCubic }
                    }
                }

                delegate: ItemDelegate {
                    id: guidelineEntry
                    required property int index
                    required property string name
                    readonly property bool isAddRow: index === comboModel.count - 1

                    width: guidelineCombo.width
                    height: 30
                    padding: 0
                    highlighted: guidelineCombo.highlightedIndex === index

                    contentItem: Text {
                        leftPadding: 5
                        text: guidelineEntry.name
                        color: guidelineEntry.isAddRow ? Colors.vxOrange : Colors.darkGray
                        font: guidelineCombo.font
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideRight
                    }

                    background: Item {
                        Rectangle {
                            anchors.fill: parent
                            color: guidelineEntry.pressed ? Colors.vxOrange
                                                          : guidelineEntry.highlighted ? Colors.lightGray
                                                                                       : "transparent"
                            opacity: guidelineEntry.pressed ? 0.3 : guidelineEntry.highlighted ? 0.5 : 1.0
                        }

                        Rectangle {
                            anchors.top: parent.top
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.leftMargin: 5
                            anchors.rightMargin: 5
                            height: 1
                            color: Colors.lightGray
                            visible: guidelineEntry.isAddRow
                        }
                    }
                }

                popup: Popup {
                    y: guidelineCombo.height + 2
                    width: guidelineCombo.width
                    implicitHeight: Math.min(contentItem.implicitHeight, 250)
                    padding: 0

                    contentItem: ListView {
                        clip: true
                        implicitHeight: contentHeight
                        model: guidelineCombo.popup.visible ? guidelineCombo.delegateModel : null
                        currentIndex: guidelineCombo.highlightedIndex
                    }

                    background: Rectangle {
                        color: "white"
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 20

            Text {
                Layout.fillWidth: true
                text: VxLanguage.translatedText.Screening.Name + ":"
                color: Colors.darkGray
                font.pixelSize: Sizes.b1FontSize
                elide: Text.ElideRight
            }

            Item {
                id: nameField
                objectName: "nameField"
                Layout.preferredWidth: 150
                Layout.preferredHeight: 30

                Rectangle {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    height: 1
                    color: nameInput.activeFocus ? Colors.vxOrange : Colors.darkGray
                }

                Text {
                    objectName: "shownName"
                    anchors.fill: parent
                    leftPadding: 5
                    visible: !nameInput.activeFocus
                    text: root.__hasSelection ? root.__currentGuideline.name : ""
                    color: root.__canEdit ? Colors.darkGray : Colors.lightGray
                    font.pixelSize: Sizes.b1FontSize
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                }

                TextInput {
                    id: nameInput
                    objectName: "nameInput"
                    anchors.fill: parent
                    leftPadding: 5
                    clip: true
                    visible: activeFocus
                    enabled: root.__canEdit
                    color: Colors.darkGray
                    font.pixelSize: Sizes.b1FontSize
                    verticalAlignment: Text.AlignVCenter
                    selectByMouse: true
                    inputMethodHints: Qt.ImhNoPredictiveText

                    Keys.onReturnPressed: (event) => {
                        event.accepted = true
                        nameInput.focus = false
                    }
                    Keys.onEnterPressed: (event) => {
                        event.accepted = true
                        nameInput.focus = false
                    }
                    onActiveFocusChanged: {
                        if (!activeFocus)
                            root.renameTo(text)
                    }
                }

                MouseArea {
                    objectName: "nameOpenArea"
                    anchors.fill: parent
                    visible: nameInput.enabled && !nameInput.activeFocus
                    onClicked: {
                        nameInput.forceActiveFocus()
                        nameInput.selectAll()
                    }
                }
            }
        }

        ScrollView {
            id: riskFactorView
            objectName: "riskFactorView"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: availableWidth
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
            ScrollBar.vertical: ScrollBarDefault {
                parent: riskFactorView
                x: riskFactorView.width - width
                width: 5
            }

            Column {
                width: riskFactorView.availableWidth - 10
                spacing: 0

                Repeater {
                    id: riskFactorRows
                    objectName: "riskFactorRows"
                    model: riskFactorModel

                    // The model's roles fill the row's other required properties.
                    RiskFactorRowComponent {
                        width: parent ? parent.width : 0
                        editable: root.__canEdit

                        onAgeCutoffMonthsUpdated: (newValue) => root.updateRiskFactor(index, "ageCutoffMonths",
                                                                                      newValue)
                        onCutoffUpperUpdated: (newValue) => root.updateRiskFactor(index, "cutoffUpper", newValue)
                        onCutoffLowerUpdated: (newValue) => root.updateRiskFactor(index, "cutoffLower", newValue)
                        onComparisonUpdated: (newValue) => root.updateRiskFactor(index, "comparison", newValue)
                        onActiveUpdated: (newValue) => root.updateRiskFactor(index, "active", newValue)
                    }
                }
            }
        }

        StandardButton {
            objectName: "deleteBtn"
            Layout.fillWidth: true
            Layout.topMargin: 10
            Layout.bottomMargin: 10
            text: VxLanguage.translatedText.Screening.Delete
            bkgColor: Colors.vxError
            enabled: root.__canEdit
            opacity: root.__canEdit ? 1.0 : 0.4
            onClicked: deleteMsg.open()
        }
    }

    Message {
        id: addMsg
        objectName: "addMsg"
        msgType: Message.Type.Standard
        primaryInfo: ""
        secondaryInfo: VxLanguage.translatedText.Screening.AddMsg
        standardButtons: Message.Buttons.Ok

        onOkButtonClicked: {
            root.createNew()
            close()
        }
    }

    Message {
        id: deleteMsg
        objectName: "deleteMsg"
        msgType: Message.Type.Warning
        primaryInfo: ""
        secondaryInfo: VxLanguage.translatedText.Screening.DeleteMsg
        standardButtons: Message.Buttons.Ok | Message.Buttons.Cancel

        onOkButtonClicked: {
            root.deleteShown()
            close()
        }
        onCancelButtonClicked: close()
    }
}
