import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "../../../../global/."
import "../../../../global/PatientFields.js" as PatientFields

// One prescription of the patient card (the current glasses or the subjective
// refraction): a refraction grid (sphere, cylinder, axis, spherical equivalent,
// addition, prism of each eye) and a visual-acuity grid (near and far, each eye and
// both). Every accepted edit is written into the very table it is given and the table
// is then reported by tableUpdated, the last step of the edit: the owner may store it
// and rebuild the card while it handles the report. A cylinder of zero or none
// removes its eye's axis, an axis without a cylinder is refused, and the spherical
// equivalent follows sphere and cylinder.
Item {
    id: root

    required property ListModel table
    required property int eyeNotation
    required property int vaNotation
    required property string title
    required property url emptyIcon
    required property url filledIcon
    // The stem of the header's object names: "curGlasses" gives curGlassesHeader.
    required property string headerName

    readonly property int __devIconHeight: Sizes.devIconHeight
    readonly property int __rowHeaderWidth: Sizes.rowHeaderWidth
    readonly property int __rowHeaderHeight: Sizes.rowHeaderHeight
    readonly property bool __empty: isEmpty(table)

    signal tableUpdated(ListModel table)

    // True while no OD or OS cell holds a value (the binocular cells are not read).
    function isEmpty(list: ListModel): bool {
        for (let i = 0; list && i < list.count; ++i) {
            const row = list.get(i)
            if (!PatientFields.isEmptyCell(row.OD) || !PatientFields.isEmptyCell(row.OS))
                return false
        }
        return true
    }

    // A cell as its field shows it: "" for no value.
    function cellValue(row: int, column: string): string {
        if (!table || table.count <= row)
            return ""
        const value = table.get(row)[column]
        return value === undefined || value === null || value === "-" ? "" : value
    }

    function updatePrescription() {
        tableUpdated(table)
    }

    function computeSE() {
        for (const eye of ["OD", "OS"])
            __write(3, eye, PatientFields.sphericalEquivalent(table.get(0)[eye], table.get(1)[eye]))
        updatePrescription()
    }

    function __readsZero(value) {
        return PatientFields.leadingNumber(value) === 0
    }

    // Edits need the table's eight rows; before the owner's first load it has none.
    function __editable() {
        return table && table.count === PatientFields.prescriptionRowWords.length
    }

    function __write(row, column, value) {
        table.setProperty(row, column, value)
    }

    function __sphereCommitted(eye, value) {
        if (!__editable())
            return
        __write(0, eye, value)
        computeSE()
    }

    function __cylinderCommitted(eye, value, axisField) {
        if (!__editable())
            return
        __write(1, eye, value)
        if (value === "" || __readsZero(value)) {
            __write(2, eye, "")
            axisField.clear()
        }
        computeSE()
    }

    function __axisCommitted(eye, value, axisField) {
        if (!__editable())
            return
        const cylinder = table.get(1)[eye]
        if (PatientFields.isEmptyCell(cylinder) || __readsZero(cylinder)) {
            axisField.clear()
            return
        }
        __write(2, eye, value)
        updatePrescription()
    }

    function __cellCommitted(row, column, value) {
        if (!__editable())
            return
        __write(row, column, value)
        updatePrescription()
    }

    component HeaderCell: Rectangle {
        property alias text: headerLabel.text
        property bool bold: true
        property alias label: headerLabel

        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.preferredWidth: root.__rowHeaderWidth
        Layout.preferredHeight: root.__rowHeaderHeight

        Text {
            id: headerLabel
            anchors.top: parent.top
            anchors.horizontalCenter: parent.bold ? parent.horizontalCenter : undefined
            anchors.left: parent.bold ? undefined : parent.left
            font.pixelSize: Sizes.b2FontSize
            font.family: parent.bold ? Sizes.fontBold.font.family : Qt.application.font.family
            color: Colors.darkGray
        }
    }

    component RowHeader: HeaderCell {
        bold: false
    }

    // The acuity row headers: VA with a subscript, and a tool tip on hover.
    component AcuityRowHeader: RowHeader {
        id: acuityHeader

        property string toolTip

        label.textFormat: Text.RichText

        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.WhatsThisCursor
            onEntered: tip.visible = true
            onExited: tip.visible = false
        }

        ToolTip {
            id: tip
            delay: 400
            timeout: 3000
            contentItem: Text {
                text: acuityHeader.toolTip
                font.pixelSize: Sizes.b3FontSize
                color: Colors.darkGray
            }
            background: Rectangle {
                border.color: Colors.darkGray
                color: Colors.backgroundGray
                radius: 10
            }
        }
    }

    component Diopter: DiopterTextInput {
        Layout.alignment: Qt.AlignHCenter
        Layout.fillHeight: true
    }

    component Axis: AxisTextInput {
        Layout.alignment: Qt.AlignHCenter
        Layout.fillHeight: true
    }

    component Acuity: VisualAcuityTextInput {
        Layout.alignment: Qt.AlignHCenter
        Layout.fillHeight: true
        vaNotation: root.vaNotation
    }

    readonly property string __rightText: eyeNotation === 0 ? VxLanguage.translatedText.PatientRecord.OD
                                                            : VxLanguage.translatedText.Settings.R
    readonly property string __leftText: eyeNotation === 0 ? VxLanguage.translatedText.PatientRecord.OS
                                                           : VxLanguage.translatedText.Settings.L
    readonly property string __bothText: eyeNotation === 0
                                         ? VxLanguage.translatedText.PatientRecord.OU
                                         : VxLanguage.translatedText.Settings.R + "+" + VxLanguage.translatedText.Settings.L

    implicitHeight: __devIconHeight + gridContainer.height

    Rectangle {
        id: iconContainer
        objectName: root.headerName + "IconContainer"
        width: root.__devIconHeight
        height: root.__devIconHeight
        anchors.top: parent.top
        anchors.left: parent.left
        color: "transparent"

        RowIcon {
            objectName: root.headerName + "Icon"
            source: root.__empty ? root.emptyIcon : root.filledIcon
            onClicked: sOD.forceFocus = true
        }
    }

    Rectangle {
        id: textContainer
        objectName: root.headerName + "TextContainer"
        width: root.width - iconContainer.width
        height: root.__devIconHeight
        anchors.top: parent.top
        anchors.left: iconContainer.right
        color: "transparent"

        Text {
            objectName: root.headerName + "Header"
            width: parent.width
            height: parent.height
            anchors.top: parent.top
            anchors.left: parent.left
            text: root.title
            font.pixelSize: Sizes.b1FontSize
            font.family: Sizes.fontBold.font.family
            color: root.__empty ? Colors.lightGray : Colors.darkGray
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.WordWrap
        }
    }

    Item {
        id: gridContainer
        objectName: "gridContainer"
        width: root.width
        height: 260
        anchors.top: iconContainer.bottom
        anchors.left: parent.left

        ColumnLayout {
            anchors.fill: parent
            spacing: 20

            GridLayout {
                objectName: "refractionGrid"
                Layout.alignment: Qt.AlignCenter
                columns: 3
                rows: 7
                columnSpacing: 30
                rowSpacing: 5

                HeaderCell {}
                HeaderCell { text: root.__rightText }
                HeaderCell { text: root.__leftText }

                RowHeader { text: VxLanguage.translatedText.PatientRecord.Sph }
                Diopter {
                    id: sOD
                    objectName: "sOD"
                    diopterValue: root.cellValue(0, "OD")
                    onEditingFinished: (value) => root.__sphereCommitted("OD", value)
                    onTabPushed: cOD.forceFocus = true
                }
                Diopter {
                    id: sOS
                    objectName: "sOS"
                    diopterValue: root.cellValue(0, "OS")
                    onEditingFinished: (value) => root.__sphereCommitted("OS", value)
                    onTabPushed: cOS.forceFocus = true
                }

                RowHeader { text: VxLanguage.translatedText.PatientRecord.Cyl }
                Diopter {
                    id: cOD
                    objectName: "cOD"
                    diopterValue: root.cellValue(1, "OD")
                    onEditingFinished: (value) => root.__cylinderCommitted("OD", value, aOD)
                    onTabPushed: aOD.forceFocus = true
                }
                Diopter {
                    id: cOS
                    objectName: "cOS"
                    diopterValue: root.cellValue(1, "OS")
                    onEditingFinished: (value) => root.__cylinderCommitted("OS", value, aOS)
                    onTabPushed: aOS.forceFocus = true
                }

                RowHeader { text: VxLanguage.translatedText.PatientRecord.Axis }
                Axis {
                    id: aOD
                    objectName: "aOD"
                    axisValue: root.cellValue(2, "OD")
                    onEditingFinished: (value) => root.__axisCommitted("OD", value, aOD)
                    onTabPushed: additionOD.forceFocus = true
                }
                Axis {
                    id: aOS
                    objectName: "aOS"
                    axisValue: root.cellValue(2, "OS")
                    onEditingFinished: (value) => root.__axisCommitted("OS", value, aOS)
                    onTabPushed: additionOS.forceFocus = true
                }

                RowHeader { text: VxLanguage.translatedText.PatientRecord.SE }
                Diopter {
                    objectName: "eOD"
                    editable: false
                    diopterValue: root.cellValue(3, "OD")
                }
                Diopter {
                    objectName: "eOS"
                    editable: false
                    diopterValue: root.cellValue(3, "OS")
                }

                RowHeader { text: VxLanguage.translatedText.PatientRecord.Addition }
                Diopter {
                    id: additionOD
                    objectName: "additionOD"
                    diopterValue: root.cellValue(4, "OD")
                    onEditingFinished: (value) => root.__cellCommitted(4, "OD", value)
                    onTabPushed: prismOD.forceFocus = true
                }
                Diopter {
                    id: additionOS
                    objectName: "additionOS"
                    diopterValue: root.cellValue(4, "OS")
                    onEditingFinished: (value) => root.__cellCommitted(4, "OS", value)
                    onTabPushed: prismOS.forceFocus = true
                }

                RowHeader { text: VxLanguage.translatedText.PatientRecord.Prism }
                Diopter {
                    id: prismOD
                    objectName: "prismOD"
                    prism: true
                    diopterValue: root.cellValue(5, "OD")
                    onEditingFinished: (value) => root.__cellCommitted(5, "OD", value)
                    onTabPushed: sOD.forceFocus = true
                }
                Diopter {
                    id: prismOS
                    objectName: "prismOS"
                    prism: true
                    diopterValue: root.cellValue(5, "OS")
                    onEditingFinished: (value) => root.__cellCommitted(5, "OS", value)
                    onTabPushed: sOS.forceFocus = true
                }
            }

            GridLayout {
                objectName: "acuityGrid"
                Layout.alignment: Qt.AlignCenter
                columns: 4
                rows: 3
                columnSpacing: 20
                rowSpacing: 5

                HeaderCell {}
                HeaderCell { text: root.__rightText }
                HeaderCell { text: root.__leftText }
                HeaderCell { text: root.__bothText }

                AcuityRowHeader {
                    text: "VA<sub>N</sub>"
                    toolTip: VxLanguage.translatedText.PatientRecord.VANToolTip
                }
                Acuity {
                    id: vaNearOD
                    objectName: "vaNearOD"
                    vaLogMAR: root.cellValue(6, "OD")
                    onEditingFinished: (value) => root.__cellCommitted(6, "OD", value)
                    onTabPushed: vaNearOS.forceFocus = true
                }
                Acuity {
                    id: vaNearOS
                    objectName: "vaNearOS"
                    vaLogMAR: root.cellValue(6, "OS")
                    onEditingFinished: (value) => root.__cellCommitted(6, "OS", value)
                    onTabPushed: vaNearBino.forceFocus = true
                }
                Acuity {
                    id: vaNearBino
                    objectName: "vaNearBino"
                    vaLogMAR: root.cellValue(6, "Bino")
                    onEditingFinished: (value) => root.__cellCommitted(6, "Bino", value)
                    onTabPushed: vaFarOD.forceFocus = true
                }

                AcuityRowHeader {
                    text: "VA<sub>F</sub>"
                    toolTip: VxLanguage.translatedText.PatientRecord.VAFToolTip
                }
                Acuity {
                    id: vaFarOD
                    objectName: "vaFarOD"
                    vaLogMAR: root.cellValue(7, "OD")
                    onEditingFinished: (value) => root.__cellCommitted(7, "OD", value)
                    onTabPushed: vaFarOS.forceFocus = true
                }
                Acuity {
                    id: vaFarOS
                    objectName: "vaFarOS"
                    vaLogMAR: root.cellValue(7, "OS")
                    onEditingFinished: (value) => root.__cellCommitted(7, "OS", value)
                    onTabPushed: vaFarBino.forceFocus = true
                }
                Acuity {
                    id: vaFarBino
                    objectName: "vaFarBino"
                    vaLogMAR: root.cellValue(7, "Bino")
                    onEditingFinished: (value) => root.__cellCommitted(7, "Bino", value)
                    onTabPushed: vaNearOD.forceFocus = true
                }
            }
        }
    }
}
