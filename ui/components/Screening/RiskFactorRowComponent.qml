import QtQuick
import QtQuick.Controls
import BrenvikSolo.Cpp.Extensions 1.0
import "../../global/."

// One risk factor of a guideline: its name and switch, the age cut-off, the
// comparison and the cut-offs for patients younger and older than that age. Every
// change the user makes leaves as one signal; the row changes nothing itself.
Item {
    id: root

    required property string id
    required property string variableKey
    required property int ageCutoffMonths
    required property real cutoffLower
    required property real cutoffUpper
    required property string comparison
    required property string unit
    required property bool isBinocular
    required property bool active
    required property bool editable
    required property int index

    signal ageCutoffMonthsUpdated(int newValue)
    signal cutoffLowerUpdated(real newValue)
    signal cutoffUpperUpdated(real newValue)
    signal comparisonUpdated(string newValue)
    signal activeUpdated(bool newValue)

    // A switch click waits 100 ms before it is reported.
    readonly property bool reportPending: enableSwitch.reportPending
    readonly property bool __isObliqueAstigmatism: id === "oblique_astigmatism_1" || id === "oblique_astigmatism_2"
    readonly property bool __gridEnabled: editable && active

    readonly property int __preferredWidth: 60
    readonly property int __preferredHeight: 20
    readonly property int __rowSpacing: 20
    readonly property int __columnSpacing: 0
    readonly property int __gridSpacing: 5
    readonly property int __switchWidth: 37
    readonly property int __switchHeight: 20
    readonly property int __switchRadius: 20
    readonly property int __switchRightMargin: 5
    readonly property int __switchIndicatorWidth: 16
    readonly property int __switchIndicatorHeight: 16
    readonly property int __switchIndicatorRadius: 8
    readonly property int __rowHeight: 110

    readonly property string __agePattern: "^(3[6-9]|[4-9]\\d|[1-9]\\d{2})$"
    readonly property string __cutoffPattern: "^-?\\d{0,2}(\\.\\d{0,2})?$"
    readonly property string __axisPattern: "^([0-9]|[1-8][0-9]|90)$"

    property ListModel symbolsModel: ListModel {
        ListElement { text: "<" }
        ListElement { text: "≤" }
        ListElement { text: "≥" }
        ListElement { text: ">" }
    }

    function getRiskFactorText(text) {
        const texts = VxLanguage.translatedText.Screening
        if (text === "oblique_astigmatism_1" || text === "oblique_astigmatism_2")
            return texts.ObliqueAstigmatism + (text.endsWith("1") ? " 1" : " 2")
        const textIds = {
            hyperopia: "Hyperopia", myopia: "Myopia", astigmatism: "Astigmatism", anisometropia: "Anisometropia",
            strabismus: "Strabismus", flat_cornea: "FlatCornea", steep_cornea: "SteepCornea",
            corneal_astigmatism: "CornealAstigmatism", rms_hoa: "HoaRms"
        }
        const translated = textIds.hasOwnProperty(text) ? texts[textIds[text]] : ""
        return translated ? translated : formatFallback(text)
    }

    function formatFallback(text) {
        if (!text)
            return ""
        return text.split("_").map(piece => piece.charAt(0).toUpperCase() + piece.slice(1)).join(" ")
    }

    function getCurrentIndex() {
        for (let i = 0; i < symbolsModel.count; ++i) {
            const symbol = symbolsModel.get(i).text
            if (symbol === comparison || (symbol === "≥" && comparison === ">=")
                    || (symbol === "≤" && comparison === "<="))
                return i
        }
        return 0
    }

    // Sends the switch's report now when its 100 ms have not run out.
    function flushPendingReport() {
        enableSwitch.flushReport()
    }

    // A cut-off with its decimals (whole degrees on the axis rows), by the program's one
    // rounding rule.
    function __cutoffNumber(value) {
        return DisplayUnits.fixed(Number(value), BVScreening.cutoffDecimals(id))
    }

    function __cutoffText(value) {
        return symbolsModel.get(getCurrentIndex()).text + __cutoffNumber(value)
    }

    function __commitAge(text) {
        const trimmed = text.trim()
        if (trimmed === "")
            return
        const value = parseInt(trimmed, 10)
        if (value !== ageCutoffMonths)
            ageCutoffMonthsUpdated(value)
    }

    // The committed number, or null for a text without a digit. The field keeps the
    // text in a form its own pattern accepts: whole degrees on the axis rows.
    function __commitCutoff(field, text, stored) {
        const trimmed = text.trim()
        if (!/\d/.test(trimmed))
            return null
        const value = DisplayUnits.roundToDecimals(Number(trimmed), 2)
        field.setEditText(__cutoffNumber(value))
        return value !== stored ? value : null
    }

    function __syncComparison() {
        const index = getCurrentIndex()
        if (symbolCombo.currentIndex !== index)
            symbolCombo.currentIndex = index
    }

    onComparisonChanged: __syncComparison()
    Component.onCompleted: __syncComparison()

    implicitHeight: Math.max(__rowHeight, content.implicitHeight)
    enabled: editable
    opacity: editable ? 1.0 : 0.6

    // A click-to-edit number: the value as text over a line; a click opens the input.
    component ValueField: Item {
        id: field

        property string shownText
        property string editText
        property string pattern
        property bool topAligned: false
        readonly property bool editing: input.activeFocus

        signal committed(string text)

        function setEditText(text) {
            input.text = text
        }

        implicitWidth: root.__preferredWidth
        implicitHeight: root.__preferredHeight
        onEditTextChanged: input.text = editText

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 1
            color: input.activeFocus ? Colors.vxOrange : Colors.darkGray
        }

        Text {
            objectName: "shownValue"
            anchors.fill: parent
            visible: !input.activeFocus
            text: field.shownText
            color: Colors.darkGray
            font.pixelSize: Sizes.b2FontSize
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: field.topAligned ? Text.AlignTop : Text.AlignVCenter
            elide: Text.ElideRight
        }

        TextInput {
            id: input
            objectName: "valueInput"
            anchors.fill: parent
            visible: activeFocus
            text: field.editText
            color: Colors.darkGray
            font.pixelSize: Sizes.b2FontSize
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: field.topAligned ? Text.AlignTop : Text.AlignVCenter
            selectByMouse: true
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            validator: RegularExpressionValidator {
                regularExpression: new RegExp(field.pattern)
            }

            Keys.onReturnPressed: (event) => {
                event.accepted = true
                input.focus = false
            }
            Keys.onEnterPressed: (event) => {
                event.accepted = true
                input.focus = false
            }
            onEditingFinished: field.committed(text)
        }

        MouseArea {
            objectName: "openArea"
            anchors.fill: parent
            visible: input.enabled && !input.activeFocus
            onClicked: {
                input.forceActiveFocus()
                input.selectAll()
            }
        }
    }

    Column {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: root.__columnSpacing

        Item {
            width: parent.width
            height: 10
        }

        Item {
            width: parent.width
            height: Math.max(nameText.implicitHeight, root.__switchHeight)

            Text {
                id: nameText
                objectName: "riskFactorName"
                anchors.left: parent.left
                anchors.right: enableSwitch.left
                anchors.rightMargin: root.__rowSpacing
                anchors.verticalCenter: parent.verticalCenter
                text: root.getRiskFactorText(root.id)
                color: root.active ? Colors.darkGray : Colors.lightGray
                font.pixelSize: Sizes.b1FontSize
                wrapMode: Text.WordWrap
            }

            ScreeningSwitch {
                id: enableSwitch
                objectName: "riskFactorSwitch"
                anchors.right: parent.right
                anchors.rightMargin: root.__switchRightMargin
                anchors.verticalCenter: parent.verticalCenter
                stored: root.active
                reportDelay: 100
                onReported: (checked) => root.activeUpdated(checked)
            }
        }

        // Two lines of three columns: the labels with the lower cut-off under the
        // caption for younger patients, the age and the comparison, the upper cut-off
        // under the caption for older ones. The first column takes the spare width,
        // and a line grows when its label wraps.
        Item {
            id: grid

            readonly property real __firstColumnWidth: width - 2 * (root.__preferredWidth + root.__gridSpacing)
            readonly property real __labelWidth: __firstColumnWidth - root.__preferredWidth
            readonly property real __middleColumnX: __firstColumnWidth + root.__gridSpacing
            readonly property real __lastColumnX: __middleColumnX + root.__preferredWidth + root.__gridSpacing

            width: parent.width
            height: ageLine.height + root.__gridSpacing + cutoffLine.height
            enabled: root.active
            opacity: root.__gridEnabled || !root.editable ? 1.0 : 0.4

            Item {
                id: ageLine
                width: parent.width
                height: Math.max(ageLabel.implicitHeight, root.__preferredHeight)

                Text {
                    id: ageLabel
                    objectName: "ageLabel"
                    anchors.verticalCenter: parent.verticalCenter
                    width: grid.__labelWidth - root.__gridSpacing
                    text: VxLanguage.translatedText.Screening.AgeMonths + ":"
                    color: Colors.darkGray
                    font.pixelSize: Sizes.b2FontSize
                    wrapMode: Text.WordWrap
                }

                Text {
                    objectName: "youngerCaption"
                    x: grid.__labelWidth
                    anchors.verticalCenter: parent.verticalCenter
                    width: root.__preferredWidth
                    height: root.__preferredHeight
                    text: "<" + root.ageCutoffMonths
                    color: Colors.darkGray
                    font.pixelSize: Sizes.b2FontSize
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }

                ValueField {
                    id: ageField
                    objectName: "ageField"
                    x: grid.__middleColumnX
                    anchors.verticalCenter: parent.verticalCenter
                    width: root.__preferredWidth
                    height: root.__preferredHeight
                    topAligned: true
                    pattern: root.__agePattern
                    shownText: String(root.ageCutoffMonths)
                    editText: String(root.ageCutoffMonths)
                    onCommitted: (text) => root.__commitAge(text)
                }

                Text {
                    objectName: "olderCaption"
                    x: grid.__lastColumnX
                    anchors.verticalCenter: parent.verticalCenter
                    width: root.__preferredWidth
                    height: root.__preferredHeight
                    text: "≥" + root.ageCutoffMonths
                    color: Colors.darkGray
                    font.pixelSize: Sizes.b2FontSize
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }

            Item {
                id: cutoffLine
                y: ageLine.height + root.__gridSpacing
                width: parent.width
                height: Math.max(cutoffLabel.implicitHeight, root.__preferredHeight)

                Text {
                    id: cutoffLabel
                    objectName: "cutoffLabel"
                    anchors.verticalCenter: parent.verticalCenter
                    width: grid.__labelWidth - root.__gridSpacing
                    text: VxLanguage.translatedText.Screening.Cutoff + " (" + root.unit + "):"
                    color: Colors.darkGray
                    font.pixelSize: Sizes.b2FontSize
                    wrapMode: Text.WordWrap
                }

                ValueField {
                    id: lowerField
                    objectName: "lowerField"
                    x: grid.__labelWidth
                    anchors.verticalCenter: parent.verticalCenter
                    width: root.__preferredWidth
                    height: root.__preferredHeight
                    pattern: root.__isObliqueAstigmatism ? root.__axisPattern : root.__cutoffPattern
                    shownText: root.__cutoffText(root.cutoffLower)
                    editText: String(root.cutoffLower)
                    onCommitted: (text) => {
                        const value = root.__commitCutoff(lowerField, text, root.cutoffLower)
                        if (value !== null)
                            root.cutoffLowerUpdated(value)
                    }
                }

                ComboBox {
                    id: symbolCombo
                    objectName: "symbolCombo"
                    x: grid.__middleColumnX
                    anchors.verticalCenter: parent.verticalCenter
                    width: root.__preferredWidth
                    height: root.__preferredHeight
                    model: root.symbolsModel
                    textRole: "text"
                    font.pixelSize: Sizes.b2FontSize
                    padding: 0

                    onActivated: (index) => {
                        const symbol = root.symbolsModel.get(index).text
                        const op = symbol === "≥" ? ">=" : symbol === "≤" ? "<=" : symbol
                        if (op !== root.comparison)
                            root.comparisonUpdated(op)
                    }

                    background: Item {
                        Rectangle {
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.bottom: parent.bottom
                            height: 1
                            color: symbolCombo.activeFocus ? Colors.vxOrange : Colors.darkGray
                        }
                    }

                    contentItem: Text {
                        text: symbolCombo.displayText
                        color: Colors.darkGray
                        font: symbolCombo.font
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }

                    indicator: Item {
                        width: 0
                        height: 0
                    }

                    delegate: ItemDelegate {
                        id: symbolEntry
                        required property int index

                        text: symbolCombo.textAt(index)
                        width: symbolCombo.width
                        height: root.__preferredHeight
                        padding: 0
                        highlighted: symbolCombo.highlightedIndex === index

                        contentItem: Text {
                            text: symbolEntry.text
                            color: Colors.darkGray
                            font: symbolCombo.font
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                        }

                        background: Rectangle {
                            color: symbolEntry.pressed ? Colors.vxOrange
                                                       : symbolEntry.highlighted ? Colors.lightGray : "transparent"
                            opacity: symbolEntry.pressed ? 0.3 : symbolEntry.highlighted ? 0.5 : 1.0
                        }
                    }

                    popup: Popup {
                        y: symbolCombo.height + 2
                        width: symbolCombo.width
                        implicitHeight: Math.min(contentItem.implicitHeight, 250)
                        padding: 0

                        contentItem: ListView {
                            clip: true
                            implicitHeight: contentHeight
                            model: symbolCombo.popup.visible ? symbolCombo.delegateModel : null
                            currentIndex: symbolCombo.highlightedIndex
                        }

                        background: Rectangle {
                            color: "white"
                        }
                    }
                }

                ValueField {
                    id: upperField
                    objectName: "upperField"
                    x: grid.__lastColumnX
                    anchors.verticalCenter: parent.verticalCenter
                    width: root.__preferredWidth
                    height: root.__preferredHeight
                    pattern: root.__isObliqueAstigmatism ? root.__axisPattern : root.__cutoffPattern
                    shownText: root.__cutoffText(root.cutoffUpper)
                    editText: String(root.cutoffUpper)
                    onCommitted: (text) => {
                        const value = root.__commitCutoff(upperField, text, root.cutoffUpper)
                        if (value !== null)
                            root.cutoffUpperUpdated(value)
                    }
                }
            }
        }

        Item {
            width: parent.width
            height: 10
        }

        Rectangle {
            width: parent.width
            height: 1
            color: Colors.lightGray
        }
    }
}
