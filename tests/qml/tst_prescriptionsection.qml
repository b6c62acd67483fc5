import QtQuick
import QtTest
import "../../ui/global"
import "../../ui/global/PatientFields.js" as PatientFields
import "../../ui/components/MyDeviceSection/DeviceConnected/PatientInfoSubcomponents"

// A prescription section on its own: what it shows of its table, the rules it applies
// when a field commits (cylinder and axis, the spherical equivalent), the one report
// per accepted edit, its header and its Tab chains.
TestCase {
    id: testCase
    name: "PrescriptionSection"
    when: windowShown
    visible: true
    width: 400
    height: 420

    Component {
        id: glassesComponent
        CurrentGlasses {
            width: 300
            eyeNotation: 0
            vaNotation: 1
        }
    }

    Component {
        id: subjectiveComponent
        SubjectiveRefraction {
            width: 300
            eyeNotation: 0
            vaNotation: 1
        }
    }

    Component {
        id: tableComponent
        ListModel {}
    }

    SignalSpy { id: updateSpy; signalName: "glassesUpdated" }
    SignalSpy { id: subjectiveSpy; signalName: "subRefractionUpdated" }

    function initTestCase() {
        VxLanguage.updateLanguage("EN")
    }

    function init() {
        failOnWarning(/./)
    }

    // A table as a page loads it: `cells` maps "row.column" to a stored text.
    function makeTable(cells, empty) {
        const table = createTemporaryObject(tableComponent, testCase)
        if (!empty)
            PatientFields.fillPrescriptionTable(table, {}, "glasses")
        for (const cell in cells || {}) {
            const [row, column] = cell.split(".")
            table.setProperty(Number(row), column, cells[cell])
        }
        return table
    }

    function createSection(table, props) {
        const section = createTemporaryObject(glassesComponent, testCase,
                                              Object.assign({ currentGlasses: table }, props || {}))
        updateSpy.target = section
        updateSpy.clear()
        waitForRendering(section)
        return section
    }

    function field(section, name) {
        const found = findChild(section, name)
        verify(found, name)
        return found
    }

    function commit(section, name, text) {
        const target = field(section, name)
        mouseClick(target)
        verify(target.input.activeFocus, name)
        target.input.selectAll()
        keyClick(Qt.Key_Delete)
        for (const ch of text)
            keyClick(ch)
        keyClick(Qt.Key_Return)
    }

    function cells(table, row) {
        return [table.get(row).OD, table.get(row).OS]
    }

    function header(section) {
        return field(section, "curGlassesHeader")
    }

    function test_tableWithoutRows() {
        const section = createSection(makeTable({}, true))
        for (const name of ["sOD", "aOS", "eOD", "prismOS", "vaFarBino"])
            compare(field(section, name).input.text, "", name)
        compare(field(section, "curGlassesIcon").source, Qt.url("qrc:/assets/images/GlassesLightGray.svg"))
        compare(header(section).color, Colors.lightGray)
        compare(header(section).text, "Current glasses")
        // An edit has no table to go into.
        commit(section, "sOD", "1")
        compare(updateSpy.count, 0)
    }

    function test_shownValues() {
        const section = createSection(makeTable({ "0.OD": "-1.25", "2.OS": "90", "6.Bino": "0.3010", "1.OD": "" }))
        compare(field(section, "sOD").input.text, "-1.25")
        compare(field(section, "aOS").input.text, "90")
        compare(field(section, "cOD").input.text, "")
        compare(field(section, "vaNearBino").input.text, "0.30")
        compare(field(section, "prismOD").suffix, " Δ")
        verify(!field(section, "eOD").editable)
    }

    function test_headerGreyWhileEveryEyeCellIsEmpty() {
        const table = makeTable({ "6.Bino": "0.3010", "7.Bino": "0.1000", "2.OD": "" })
        const section = createSection(table)
        compare(header(section).color, Colors.lightGray)
        table.setProperty(4, "OS", "1.00")
        compare(header(section).color, Colors.darkGray)
        compare(field(section, "curGlassesIcon").source, Qt.url("qrc:/assets/images/GlassesDarkGray.svg"))
    }

    function test_eyeHeaders_data() {
        return [
            { tag: "OD OS OU", notation: 0, texts: ["OD", "OS", "OU"] },
            { tag: "R L R+L", notation: 1, texts: ["R", "L", "R+L"] }
        ]
    }

    function test_eyeHeaders(data) {
        const section = createSection(makeTable(), { eyeNotation: data.notation })
        const texts = []
        const grid = field(section, "acuityGrid")
        for (let i = 1; i <= 3; ++i)
            texts.push(grid.children[i].text)
        compare(texts, data.texts)
        compare(field(section, "refractionGrid").children[1].text, data.texts[0])
    }

    // Each accepted edit is reported once, with the very table, already holding it.
    function test_sphericalEquivalentFollowsSphereAndCylinder() {
        const table = makeTable()
        const section = createSection(table)
        const seen = []
        section.glassesUpdated.connect(reported => seen.push([reported === table, table.get(3).OD]))
        commit(section, "sOD", "-2")
        commit(section, "cOD", "-0.75")
        compare(seen, [[true, "-2.00"], [true, "-2.50"]])
        compare(field(section, "eOD").input.text, "-2.50")
        compare(table.get(3).OS, "")

        commit(section, "cOS", "1")
        compare(cells(table, 3), ["-2.50", "0.50"], "no sphere, cylinder 1.00")
        commit(section, "sOD", "")
        commit(section, "cOD", "")
        compare(cells(table, 3), ["", "0.50"])
        compare(updateSpy.count, 5)
    }

    function test_zeroCylinderRemovesTheAxis_data() {
        return [{ tag: "0.00", cylinder: "0" }, { tag: "emptied", cylinder: "" }]
    }

    function test_zeroCylinderRemovesTheAxis(data) {
        const table = makeTable({ "0.OD": "1.00", "1.OD": "-1.00", "2.OD": "90", "3.OD": "0.50" })
        const section = createSection(table)
        commit(section, "cOD", data.cylinder)
        compare(updateSpy.count, 1)
        compare(cells(table, 2), ["", "-"])
        compare(field(section, "aOD").input.text, "")
        compare(table.get(3).OD, "1.00")
        compare(table.get(1).OD, data.cylinder === "" ? "" : "0.00")
    }

    function test_axisRefusedWithoutCylinder_data() {
        return [
            { tag: "cylinder -", cylinder: "-" },
            { tag: "cylinder empty", cylinder: "" },
            { tag: "cylinder 0.00", cylinder: "0.00" }
        ]
    }

    function test_axisRefusedWithoutCylinder(data) {
        const table = makeTable({ "1.OS": data.cylinder, "2.OS": "45" })
        const section = createSection(table)
        commit(section, "aOS", "90")
        compare(updateSpy.count, 0)
        compare(table.get(2).OS, "45")
        compare(field(section, "aOS").input.text, "")
    }

    function test_axisWithCylinder() {
        const table = makeTable({ "1.OS": "-0.50" })
        const section = createSection(table)
        commit(section, "aOS", "180")
        compare(updateSpy.count, 1)
        compare(table.get(2).OS, "180")
    }

    function test_otherCellsAndBino() {
        const table = makeTable()
        const section = createSection(table)
        commit(section, "additionOS", "2.1")
        commit(section, "prismOD", "0.5")
        commit(section, "vaFarBino", "0.1")
        compare(table.get(4).OS, "2.00")
        compare(table.get(5).OD, "0.50")
        compare(table.get(7).Bino, "0.1000")
        compare(updateSpy.count, 3)
    }

    // A new table from the host between two commits: the next edit goes into it.
    function test_newTableBetweenCommits() {
        const first = makeTable()
        const section = createSection(first)
        commit(section, "sOS", "-1")
        const second = makeTable({ "0.OS": "-1.00", "3.OS": "-1.00" })
        section.currentGlasses = second
        commit(section, "cOS", "-1")
        compare(updateSpy.signalArguments[1][0], second)
        compare(cells(second, 3), ["", "-1.50"])
        compare(first.get(1).OS, "-")
    }

    function test_tabChains_data() {
        return [
            // Each empty dioptre field reports "" as it is left; the axis is refused.
            { tag: "right eye", chain: ["sOD", "cOD", "aOD", "additionOD", "prismOD", "sOD"], reports: 5 },
            { tag: "left eye", chain: ["sOS", "cOS", "aOS", "additionOS", "prismOS", "sOS"], reports: 5 },
            // An acuity field left untouched reports nothing.
            { tag: "acuity", chain: ["vaNearOD", "vaNearOS", "vaNearBino", "vaFarOD", "vaFarOS", "vaFarBino",
                                     "vaNearOD"], reports: 0 }
        ]
    }

    function test_tabChains(data) {
        const section = createSection(makeTable())
        mouseClick(field(section, data.chain[0]))
        for (let i = 1; i < data.chain.length; ++i) {
            keyClick(Qt.Key_Tab)
            tryVerify(() => field(section, data.chain[i]).input.activeFocus, 1000, data.chain[i])
        }
        keyClick(Qt.Key_Return)
        compare(updateSpy.count, data.reports)
    }

    function test_iconOpensTheRightSphere() {
        const section = createSection(makeTable())
        mouseClick(field(section, "curGlassesIcon"))
        verify(field(section, "sOD").input.activeFocus)
        keyClick(Qt.Key_Escape)
    }

    function test_subjectiveRefraction() {
        const table = makeTable()
        const section = createTemporaryObject(subjectiveComponent, testCase, { subjectiveRefraction: table })
        subjectiveSpy.target = section
        subjectiveSpy.clear()
        compare(field(section, "subjectiveRefHeader").text, "Subjective refraction")
        compare(field(section, "subjectiveRefIcon").source,
                Qt.url("qrc:/assets/images/RefractionLightGray.svg"))
        commit(section, "sOD", "1")
        compare(subjectiveSpy.count, 1)
        verify(subjectiveSpy.signalArguments[0][0] === table)
    }
}
