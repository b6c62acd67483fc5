import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import BrenvikSolo.Cpp.Extensions 1.0
import "../../global/."
import "../Messages/."
import "../UI/."

// The options menu's page that saves one test of each eye as a plain-text file.
// The lists are a snapshot of the results taken when the page opens; at most one
// test per eye is kept. The page builds the text and asks for the file; the owning
// screen writes it. The file travels as the dialog's URL, which the writer turns
// into a local path.
Item {
    id: root

    required property var resultsGrouped
    required property int keratometryUnit
    required property int eyeNotation
    required property int deviceModel

    signal exportedToTextFile(string fileName, string content)

    property string fileNameText: ""
    property string __exportText: ""
    property bool __odSelected: false
    property bool __osSelected: false
    property var __rightResults: []
    property var __leftResults: []

    readonly property int __headerHeight: 30
    readonly property int __leftMargin: 15
    readonly property int __topMargin: 30
    readonly property int __spacingMargin: 15
    readonly property int __contentHeight: 185
    readonly property string __separator: "----------------------"

    ListModel {
        id: __rightTestsSelection
        objectName: "rightTestsSelection"
    }
    ListModel {
        id: __leftTestsSelection
        objectName: "leftTestsSelection"
    }

    // Builds the export text from the checked tests.
    function exportToTextFile() {
        const lines = [__separator, VxLanguage.translatedText.PatientRecord.TestResults]
        const od = __checkedRow(__rightTestsSelection)
        if (od >= 0)
            __appendEyeBlock(lines, true, __rightTestsSelection.get(od).text, __rightResults[od])
        const os = __checkedRow(__leftTestsSelection)
        if (os >= 0)
            __appendEyeBlock(lines, false, __leftTestsSelection.get(os).text, __leftResults[os])
        __exportText = lines.join("\n")
    }

    // Makes row `index` the only checked test of the eye.
    function updateCheckBoxState(index, ODeye) {
        const list = ODeye ? __rightTestsSelection : __leftTestsSelection
        for (let i = 0; i < list.count; ++i)
            list.setProperty(i, "checked", i === index)
        checkListmodelsState()
    }

    function checkListmodelsState() {
        __odSelected = __checkedRow(__rightTestsSelection) >= 0
        __osSelected = __checkedRow(__leftTestsSelection) >= 0
    }

    function __checkedRow(list) {
        for (let i = 0; i < list.count; ++i) {
            if (list.get(i).checked)
                return i
        }
        return -1
    }

    function __eyeWord(rightEye) {
        const t = VxLanguage.translatedText
        if (eyeNotation === 0)
            return rightEye ? t.PatientRecord.OD : t.PatientRecord.OS
        return rightEye ? t.Settings.R : t.Settings.L
    }

    // Two decimals by the program's one rounding rule (ties away from zero on the
    // decimal value), and a negative value that rounds to zero keeps its sign.
    function __number(value) {
        const number = Number(value)
        return isFinite(number) ? DisplayUnits.fixed(number, 2) : String(number)
    }

    function __appendEyeBlock(lines, rightEye, label, row) {
        const t = VxLanguage.translatedText.PatientRecord
        const keratometryModel = deviceModel === ENUMS.BVSOLO_MAX_KERATOMETRY
        const value = (name, number, unit) => name + ": " + __number(number) + unit
        const dash = (name) => name + ": -"
        const labelLines = label.split("\n")

        lines.push(__separator, __eyeWord(rightEye) + " " + labelLines[0], labelLines.slice(1).join("\n"),
                   __separator)
        const refraction = [[t.Sph, row.s, "D"], [t.Cyl, row.c, "D"], [t.Axis, row.a, "º"], [t.SE, row.se, "D"]]
        const refractionMissing = keratometryModel && row.measureMode === ENUMS.K_MODE
        for (const [name, number, unit] of refraction)
            lines.push(refractionMissing ? dash(name) : value(name, number, unit))

        if (keratometryModel) {
            lines.push(__separator)
            const errorType = Number(row.kErrorType) || 0
            if (errorType !== 0) {
                lines.push(__keratometryError(errorType))
            } else {
                const mm = keratometryUnit === 0
                const keratometry = [
                    [t.K1, mm ? row.k1Mm : row.k1Diopter, mm ? "mm" : "D"], [t.A1, row.k1Axis, "º"],
                    [t.K2, mm ? row.k2Mm : row.k2Diopter, mm ? "mm" : "D"], [t.A2, row.k2Axis, "º"],
                    [t.Kmean, mm ? row.kAvgMm : row.kAvgDiopter, mm ? "mm" : "D"], [t.Cyl, row.kCylDiopter, "D"],
                    [t.Axis, row.kCylAxis, "º"]
                ]
                const keratometryMissing = row.measureMode === ENUMS.AR_MODE
                for (const [name, number, unit] of keratometry)
                    lines.push(keratometryMissing ? dash(name) : value(name, number, unit))
            }
        }
        lines.push(__separator)
    }

    function __keratometryError(errorType) {
        const t = VxLanguage.translatedText.PatientRecord
        switch (errorType) {
        case 1: return t.KeraError1
        case 2: case 4: return t.KeraError2
        case 3: case 5: case 6: return t.KeraError3
        case 7: return t.KeraError4
        case 8: return t.KeraError5
        }
        return ""
    }

    function __buildLists() {
        __rightTestsSelection.clear()
        __leftTestsSelection.clear()
        const right = []
        const left = []
        if (resultsGrouped) {
            for (let g = 0; g < resultsGrouped.length; ++g) {
                const group = resultsGrouped[g]
                __listTests(group.rightResults, group.nRightTests, __rightTestsSelection, right)
                __listTests(group.leftResults, group.nLeftTests, __leftTestsSelection, left)
            }
        }
        __rightResults = right
        __leftResults = left
        checkListmodelsState()
    }

    function __listTests(results, count, selection, copies) {
        for (let k = 0; k < count; ++k) {
            const row = results.get(k)
            const copy = {}
            for (const key of ["dateTime", "s", "c", "a", "se", "measureMode", "kErrorType", "k1Mm", "k2Mm",
                               "kAvgMm", "k1Diopter", "k2Diopter", "kAvgDiopter", "kCylDiopter", "k1Axis", "k2Axis",
                               "kCylAxis"])
                copy[key] = row[key]
            selection.append({
                checked: selection.count === 0,
                text: VxLanguage.translatedText.PatientRecord.Test + " " + (count - k) + "/" + count + "\n"
                      + copy.dateTime
            })
            copies.push(copy)
        }
    }

    // The list shows the label without the time.
    function __shortLabel(label) {
        const parts = label.split("\n")
        const date = parts.length > 1 ? parts[1] : ""
        const blank = date.lastIndexOf(" ")
        return parts[0] + "\n" + (blank > 0 ? date.substring(0, blank) : date)
    }

    Component.onCompleted: __buildLists()

    Text {
        id: header
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: root.__leftMargin
        anchors.rightMargin: root.__leftMargin
        height: root.__headerHeight
        text: VxLanguage.translatedText.PatientRecord.ExportToText
        color: Colors.darkGray
        font.pixelSize: Sizes.h2FontSize
        font.family: Sizes.fontBold.font.family
        wrapMode: Text.WordWrap
    }

    Column {
        anchors.top: header.bottom
        anchors.topMargin: root.__topMargin / 2
        width: parent.width
        height: parent.height - root.__headerHeight
        spacing: root.__topMargin

        Text {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: root.__leftMargin
            anchors.rightMargin: root.__leftMargin
            text: VxLanguage.translatedText.PatientRecord.SelectDataToExport
            color: Colors.darkGray
            font.pixelSize: Sizes.b1FontSize
            wrapMode: Text.WordWrap
            verticalAlignment: Text.AlignVCenter
        }

        Item {
            width: parent.width
            height: root.__contentHeight

            EyeColumn {
                anchors.left: parent.left
                anchors.leftMargin: root.__leftMargin
                rightEye: true
                title: root.eyeNotation === 0 ? VxLanguage.translatedText.PatientRecord.OD
                                              : VxLanguage.translatedText.Settings.R
                selection: __rightTestsSelection
            }

            EyeColumn {
                anchors.right: parent.right
                rightEye: false
                title: root.eyeNotation === 0 ? VxLanguage.translatedText.PatientRecord.OS
                                              : VxLanguage.translatedText.Settings.L
                selection: __leftTestsSelection
            }
        }

        StandardButton {
            id: generateBtn
            objectName: "generateBtn"
            anchors.horizontalCenter: parent.horizontalCenter
            width: root.width - 2 * root.__leftMargin
            text: VxLanguage.translatedText.PatientLog.Ok
            bkgColor: Colors.vxOrange
            disabled: !root.__odSelected && !root.__osSelected
            onClicked: {
                if (disabled)
                    return
                root.exportToTextFile()
                fileDialog.open()
            }
        }
    }

    component EyeColumn: Column {
        id: eyeColumn

        required property bool rightEye
        required property string title
        required property ListModel selection

        width: root.width / 2
        spacing: root.__spacingMargin

        Text {
            id: eyeTitle
            width: parent.width
            text: eyeColumn.title
            color: Colors.slateGray
            font.pixelSize: Sizes.h3FontSize
            horizontalAlignment: Text.AlignHCenter
        }

        ListView {
            id: optionsList
            objectName: eyeColumn.rightEye ? "odOptionsList" : "osOptionsList"
            width: parent.width
            height: root.__contentHeight - eyeTitle.height - root.__spacingMargin
            spacing: root.__spacingMargin
            clip: true
            model: eyeColumn.selection
            boundsBehavior: Flickable.StopAtBounds

            ScrollBar.vertical: ScrollBarDefault {
                anchors.right: parent.right
                anchors.rightMargin: root.__spacingMargin
                visible: optionsList.contentHeight > optionsList.height
            }

            delegate: Row {
                id: testRow

                required property int index
                required property bool checked
                required property string text

                // OS rows are mirrored against the right edge.
                x: eyeColumn.rightEye ? 0 : optionsList.width - width - root.__spacingMargin
                layoutDirection: eyeColumn.rightEye ? Qt.LeftToRight : Qt.RightToLeft
                spacing: root.__spacingMargin
                width: testBox.width + testText.width + root.__spacingMargin

                CheckBox {
                    id: testBox
                    objectName: "testCheckBox"
                    width: 25
                    height: 25
                    anchors.verticalCenter: parent.verticalCenter
                    padding: 0
                    checked: testRow.checked

                    onToggled: {
                        if (checked)
                            root.updateCheckBoxState(testRow.index, eyeColumn.rightEye)
                        else {
                            eyeColumn.selection.setProperty(testRow.index, "checked", false)
                            root.checkListmodelsState()
                        }
                    }

                    indicator: Rectangle {
                        anchors.centerIn: parent
                        width: 17
                        height: 17
                        radius: 3
                        border.width: 2
                        border.color: testBox.checked ? "transparent" : Colors.slateGray
                        color: testBox.checked ? Colors.vxOrange : Colors.vxWhite

                        Image {
                            anchors.fill: parent
                            sourceSize.width: 17
                            sourceSize.height: 17
                            fillMode: Image.PreserveAspectFit
                            source: "qrc:/assets/images/TickWhite.svg"
                            visible: testBox.checked
                        }
                    }
                    contentItem: Item {}
                }

                Text {
                    id: testText
                    width: 100
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.__shortLabel(testRow.text)
                    color: Colors.slateGray
                    font.pixelSize: Sizes.b3FontSize
                    horizontalAlignment: eyeColumn.rightEye ? Text.AlignLeft : Text.AlignRight
                }
            }
        }
    }

    FileDialog {
        id: fileDialog
        objectName: "fileDialog"
        fileMode: FileDialog.SaveFile
        nameFilters: ["Text Files (*.txt)"]
        title: VxLanguage.translatedText.PatientRecord.GeneratePDF

        onAccepted: {
            root.fileNameText = ScreenFileUrls.localPath(selectedFile.toString())
            root.exportedToTextFile(root.fileNameText, root.__exportText)
        }
    }
}
