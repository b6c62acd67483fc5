import QtQuick
import QtTest
import BrenvikSolo.Cpp.Extensions 1.0
import "../../ui/global"
import "../../ui/components/HamburgerMenu"
import "menufixtures.js" as Fixtures

// The text export page: its lists of tests, the one-test-per-eye selection and the
// text it builds.
TestCase {
    id: testCase
    name: "ExportToTextFile"
    when: windowShown
    visible: true
    width: 360
    height: 420

    Component {
        id: pageComponent
        ExportToTextFileMenu {
            width: 360
            height: 415
            keratometryUnit: 0
            eyeNotation: 0
            deviceModel: 0
        }
    }

    readonly property string sep: "----------------------"

    function initTestCase() {
        VxLanguage.updateLanguage("EN")
    }

    function createPage(groups, properties) {
        return createTemporaryObject(pageComponent, testCase,
                                     Object.assign({ resultsGrouped: Fixtures.resultGroups(testCase, groups) },
                                                   properties))
    }

    function exported(page) {
        page.exportToTextFile()
        return page.__exportText
    }

    function selection(page, rightEye) {
        const list = findChild(page, rightEye ? "rightTestsSelection" : "leftTestsSelection")
        const rows = []
        for (let i = 0; i < list.count; ++i)
            rows.push([list.get(i).text, list.get(i).checked])
        return rows
    }

    function checkBoxes(page, rightEye) {
        const list = findChild(page, rightEye ? "odOptionsList" : "osOptionsList")
        list.forceLayout()
        const boxes = []
        for (let i = 0; i < list.count; ++i)
            boxes.push(findChild(list.itemAtIndex(i), "testCheckBox"))
        return boxes
    }

    readonly property var refractionValues: ["S: -1.25D", "C: -0.50D", "A: 180.00º", "SE: -1.50D"]
    readonly property var refractionDashes: ["S: -", "C: -", "A: -", "SE: -"]
    readonly property var keratometryMm: ["k1: 7.80mm", "a1: 175.00º", "k2: 7.60mm", "a2: 85.00º", "Km: 7.70mm",
                                          "C: -1.14D", "A: 175.00º"]

    function block(title, lines, keratometry) {
        const all = [sep, title, "12/03/2024 10:15:00", sep].concat(lines)
        if (keratometry !== undefined)
            return all.concat([sep], keratometry, [sep])
        return all.concat([sep])
    }

    function test_goldenTexts_data() {
        const r = Fixtures.result
        return [
            { tag: "OD only", groups: [{ right: [r()], left: [] }],
              lines: [sep, "Test results"].concat(block("OD Test 1/1", refractionValues)) },
            { tag: "both eyes", groups: [{ right: [r()], left: [r({ s: 0.5 })] }],
              lines: [sep, "Test results"].concat(block("OD Test 1/1", refractionValues),
                                                 block("OS Test 1/1", ["S: 0.50D"].concat(refractionValues.slice(1)))) },
            { tag: "keratometry model, K_MODE", model: 1, groups: [{ right: [r({ measureMode: ENUMS.K_MODE })], left: [] }],
              lines: [sep, "Test results"].concat(block("OD Test 1/1", refractionDashes, keratometryMm)) },
            { tag: "keratometry model, AR_MODE", model: 1,
              groups: [{ right: [r({ measureMode: ENUMS.AR_MODE })], left: [] }],
              lines: [sep, "Test results"].concat(block("OD Test 1/1", refractionValues,
                                                        ["k1: -", "a1: -", "k2: -", "a2: -", "Km: -", "C: -", "A: -"])) },
            { tag: "refraction-only model, K_MODE", model: 0,
              groups: [{ right: [r({ measureMode: ENUMS.K_MODE })], left: [] }],
              lines: [sep, "Test results"].concat(block("OD Test 1/1", refractionValues)) },
            { tag: "keratometry errors 4 and 9", model: 1,
              groups: [{ right: [r({ kErrorType: 4 })], left: [r({ kErrorType: 9 })] }],
              lines: [sep, "Test results"].concat(
                  block("OD Test 1/1", refractionValues,
                        ["Unfocused eye. Keep the device still and make sure the patient does not move during the measurement"]),
                  block("OS Test 1/1", refractionValues, [""])) },
            { tag: "keratometry error 8", model: 1, groups: [{ right: [r({ kErrorType: 8 })], left: [] }],
              lines: [sep, "Test results"].concat(block("OD Test 1/1", refractionValues, ["Keratometry out of range"])) },
            { tag: "eye notation 1", notation: 1, groups: [{ right: [r()], left: [r()] }],
              lines: [sep, "Test results"].concat(block("R Test 1/1", refractionValues),
                                                 block("L Test 1/1", refractionValues)) },
            { tag: "keratometry unit 1", model: 1, unit: 1, groups: [{ right: [r()], left: [] }],
              lines: [sep, "Test results"].concat(
                  block("OD Test 1/1", refractionValues,
                        ["k1: 43.27D", "a1: 175.00º", "k2: 44.41D", "a2: 85.00º", "Km: 43.83D", "C: -1.14D", "A: 175.00º"])) },
            { tag: "numbers", model: 1,
              groups: [{ right: [r({ s: -0.375, c: 0.125, a: 1.005, se: "2.675", kCylDiopter: -0.001, k1Axis: 0 })],
                         left: [] }],
              lines: [sep, "Test results"].concat(
                  block("OD Test 1/1", ["S: -0.38D", "C: 0.13D", "A: 1.01º", "SE: 2.68D"],
                        ["k1: 7.80mm", "a1: 0.00º", "k2: 7.60mm", "a2: 85.00º", "Km: 7.70mm", "C: -0.00D",
                         "A: 175.00º"])) },
            { tag: "text that is no number", groups: [{ right: [r({ s: "abc" })], left: [] }],
              lines: [sep, "Test results"].concat(block("OD Test 1/1", ["S: NaND"].concat(refractionValues.slice(1)))) }
        ]
    }

    function test_goldenTexts(data) {
        const page = createPage(data.groups, { deviceModel: data.model || 0, eyeNotation: data.notation || 0,
                                               keratometryUnit: data.unit || 0 })
        compare(exported(page), data.lines.join("\n"))
    }

    function test_listsNumberTestsPerGroup() {
        const r = Fixtures.result
        const page = createPage([
            { right: [r({ dateTime: "14/03/2024 09:00:00" }), r({ dateTime: "14/03/2024 08:59:00" }),
                      r({ dateTime: "14/03/2024 08:58:00" })], left: [] },
            { right: [r({ dateTime: "01/02/2024 11:30:00" })], left: [r()] }
        ])
        compare(selection(page, true), [["Test 3/3\n14/03/2024 09:00:00", true],
                                        ["Test 2/3\n14/03/2024 08:59:00", false],
                                        ["Test 1/3\n14/03/2024 08:58:00", false],
                                        ["Test 1/1\n01/02/2024 11:30:00", false]])
        compare(selection(page, false), [["Test 1/1\n12/03/2024 10:15:00", true]])
        // A row shows the test and the date, without the time.
        compare(checkBoxes(page, true)[0].parent.children[1].text, "Test 3/3\n14/03/2024")

        // Checking a test of the second group unchecks the one of the first. The list
        // scrolls when its rows are taller than its fixed height: bring the row into view.
        let list = checkBoxes(page, true)[3]
        while (list && list.positionViewAtIndex === undefined)
            list = list.parent
        list.positionViewAtIndex(3, ListView.Contain)
        mouseClick(checkBoxes(page, true)[3])
        compare(selection(page, true).map(row => row[1]), [false, false, false, true])
        const lines = exported(page).split("\n")
        compare(lines.slice(2, 5), [sep, "OD Test 1/1", "01/02/2024 11:30:00"])
    }

    function test_anEyeWithoutATestHasNoBlock() {
        const page = createPage([{ right: [Fixtures.result()], left: [Fixtures.result()] }])
        const generate = findChild(page, "generateBtn")
        verify(!generate.disabled)
        mouseClick(checkBoxes(page, true)[0])
        verify(!page.__odSelected)
        compare(exported(page), [sep, "Test results"].concat(block("OS Test 1/1", refractionValues)).join("\n"))
        mouseClick(checkBoxes(page, false)[0])
        verify(generate.disabled)
    }

    function test_noResults() {
        const page = createTemporaryObject(pageComponent, testCase, { resultsGrouped: undefined })
        compare(selection(page, true), [])
        compare(selection(page, false), [])
        verify(findChild(page, "generateBtn").disabled)
    }

    function test_theListsAreASnapshot() {
        const groups = Fixtures.resultGroups(testCase, [{ right: [Fixtures.result()], left: [] }])
        const page = createTemporaryObject(pageComponent, testCase, { resultsGrouped: groups })
        groups[0].rightResults.setProperty(0, "s", -3)
        page.resultsGrouped = []
        compare(selection(page, true).length, 1)
        verify(exported(page).includes("S: -1.25D"))
    }
}
