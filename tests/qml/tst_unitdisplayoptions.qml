import QtQuick
import QtTest
import BrenvikSolo.Cpp.Extensions 1.0
import "../../ui/global"
import "../../ui/components/HamburgerMenu"

// The unit display options page and its option selector: what the page reports for
// each action, the copy of the device's settings, and the selector's cells.
TestCase {
    id: testCase
    name: "UnitDisplayOptions"
    when: windowShown
    visible: true
    width: 400
    height: 900

    Component {
        id: pageComponent
        UnitDisplayOptionsPopUp {
            width: 360
            height: 880
        }
    }

    Component {
        id: selectorComponent
        ComboBoxPrecisionPrescriptionSettings {
            width: 360
            height: 112
        }
    }

    SignalSpy { id: changeSpy; signalName: "displayConfigurationChanged" }
    SignalSpy { id: clickSpy; signalName: "precisionBtnClicked" }

    // diopter, axis, cylinder, eye, keratometry unit, keratometric index, match, visual acuity
    readonly property var initial: [0, 1, 0, 0, 0, 3, 0, 0]
    readonly property var names: ["diopterPrecision", "axisPrecision", "cylinderNotation", "eyeNotation",
                                  "keratometryUnit", "keratometryIndex", "matchCurrentDevice", "vaNotation"]

    function initTestCase() {
        VxLanguage.updateLanguage("EN")
    }

    function init() {
        MainController.testReset()
    }

    function cleanup() {
        if (VxLanguage.selectedLanguage !== "EN")
            VxLanguage.updateLanguage("EN")
    }

    function valuesObject(values) {
        const object = {}
        names.forEach((name, i) => object[name] = values[i])
        return object
    }

    function createPage(values, properties, settleFirst) {
        const page = createTemporaryObject(pageComponent, testCase,
                                           Object.assign(valuesObject(values || initial),
                                                         { deviceModel: 1, deviceConnected: true }, properties))
        changeSpy.target = page
        changeSpy.clear()
        if (settleFirst !== false)
            tryCompare(page, "__isInitialized", true)
        return page
    }

    function emissions() {
        const all = []
        for (let i = 0; i < changeSpy.count; ++i)
            all.push(Array.from(changeSpy.signalArguments[i]))
        return all
    }

    function with_(values, changes) {
        const copy = values.slice()
        for (const [index, value] of changes)
            copy[index] = value
        return copy
    }

    function cell(page, section, index) {
        return findChild(findChild(page, section), "option" + (index + 1) + "Rect")
    }

    function warning(page) {
        return findChild(page, "keratometryIndexWarningMsg")
    }

    function checkBox(page) {
        return findChild(page, "matchCurrentDeviceCheckBox")
    }

    function useDevice(withKeratometry) {
        MainController.testDeviceShadow = MainController.testShadowFixture(withKeratometry)
    }

    function test_optionPicked_data() {
        const on = with_(initial, [[6, 1]])
        return [
            { tag: "another option, matching off", values: initial, section: "axisPrecisionSection", pick: 2,
              expected: [with_(initial, [[1, 2]])] },
            { tag: "another option, matching on", values: on, section: "axisPrecisionSection", pick: 2,
              expected: [with_(on, [[1, 2]]), with_(initial, [[1, 2]])] },
            { tag: "the marked option, matching off", values: initial, section: "axisPrecisionSection", pick: 1,
              expected: [] },
            { tag: "the marked option, matching on", values: on, section: "axisPrecisionSection", pick: 1,
              expected: [initial] },
            { tag: "visual acuity, last of the eight", values: initial,
              section: "visualAqcuityNotationIndexSection", pick: 3, expected: [with_(initial, [[7, 3]])] },
            { tag: "keratometry unit", values: initial, section: "keratometryUnitSection", pick: 1,
              expected: [with_(initial, [[4, 1]])] }
        ]
    }

    // Without a device, so that matching on copies nothing.
    function test_optionPicked(data) {
        const page = createPage(data.values, { deviceConnected: false })
        mouseClick(cell(page, data.section, data.pick))
        compare(emissions(), data.expected)
        compare(findChild(page, data.section).selectedIndex, data.pick)
        compare(page.matchCurrentDevice, 0)
    }

    function test_keratometricIndexAsksFirst_data() {
        const on = with_(initial, [[6, 1]])
        return [
            { tag: "another index, Ok", values: initial, pick: 1, ok: true, expected: [with_(initial, [[5, 1]])] },
            { tag: "another index, Ok, matching on", values: on, pick: 1, ok: true,
              expected: [with_(on, [[5, 1]]), with_(initial, [[5, 1]])] },
            { tag: "the marked index, Ok", values: initial, pick: 3, ok: true, expected: [] },
            { tag: "the marked index, Ok, matching on", values: on, pick: 3, ok: true, expected: [initial] },
            { tag: "another index, Cancel", values: initial, pick: 0, ok: false, expected: [] },
            { tag: "another index, Cancel, matching on", values: on, pick: 0, ok: false, expected: [] }
        ]
    }

    function test_keratometricIndexAsksFirst(data) {
        const page = createPage(data.values, { deviceConnected: false })
        const selector = findChild(page, "keratometryIndexSection")
        mouseClick(cell(page, "keratometryIndexSection", data.pick))
        const msg = warning(page)
        tryCompare(msg, "opened", true)
        compare(msg.index, data.pick)
        compare(msg.secondaryInfo,
                "Changing the keratometric index will affect the diopter results of your keratometry.")
        // The clicked index is marked while the warning asks.
        compare(selector.selectedIndex, data.pick)
        compare(emissions(), [])
        mouseClick(findChild(msg.contentItem, data.ok ? "okBtn" : "cancelBtn"))
        tryCompare(msg, "visible", false)
        compare(emissions(), data.expected)
        compare(selector.selectedIndex, data.ok ? data.pick : data.values[5])
        compare(page.keratometryIndex, data.ok ? data.pick : data.values[5])
    }

    function test_matchingCopiesTheDevice() {
        useDevice(true)
        const page = createPage()
        verify(findChild(page, "matchCurrentDeviceContainer").visible)
        mouseClick(checkBox(page))
        // The switch first, then one report per value the device holds differently,
        // each with the values copied so far.
        const device = [1, 2, 1, 1, 1, 2, 1, 3]
        const expected = [with_(initial, [[6, 1]])]
        for (const index of [0, 1, 2, 3, 4, 5, 7])
            expected.push(with_(expected[expected.length - 1], [[index, device[index]]]))
        compare(emissions(), expected)
        compare(findChild(page, "axisPrecisionSection").selectedIndex, 2)
        compare(findChild(page, "keratometryIndexSection").selectedIndex, 2)
        verify(Qt.colorEqual(checkBox(page).color, Colors.vxOrange))

        // Off again: one report, the copied values stay.
        changeSpy.clear()
        mouseClick(checkBox(page))
        compare(emissions(), [with_(device, [[6, 0]])])
        verify(Qt.colorEqual(checkBox(page).color, Colors.vxWhite))
    }

    function test_matchingADeviceThatAgreesReportsOnce() {
        useDevice(false)
        const device = [2, 0, 0, 0, 0, 3, 0, 1]
        const page = createPage(device)
        mouseClick(checkBox(page))
        compare(emissions(), [with_(device, [[6, 1]])])
    }

    function test_openingWithMatchingShowsTheDeviceSilently() {
        useDevice(true)
        const page = createPage(with_(initial, [[6, 1]]))
        compare(emissions(), [])
        compare(page.diopterPrecision, 1)
        compare(findChild(page, "diopterPrecisionSection").selectedIndex, 1)
        compare(findChild(page, "visualAqcuityNotationIndexSection").selectedIndex, 3)
        compare(page.matchCurrentDevice, 1)
    }

    function test_matchingWithoutADeviceCopiesNothing() {
        useDevice(true)
        const page = createPage(with_(initial, [[6, 1]]), { deviceConnected: false })
        verify(!findChild(page, "matchCurrentDeviceContainer").visible)
        compare(page.diopterPrecision, 0)
        compare(MainController.testCallsNamed("getDeviceShadow").length, 0)
    }

    function test_unloadedValues() {
        const values = with_(initial, [[7, -1], [6, -1]])
        const page = createPage(values, { deviceConnected: false })
        const va = findChild(page, "visualAqcuityNotationIndexSection")
        for (let i = 0; i < 4; ++i)
            verify(Qt.colorEqual(cell(page, "visualAqcuityNotationIndexSection", i).color, Colors.lightGray))
        // A choice reports the whole set, the value still unloaded included.
        mouseClick(cell(page, "diopterPrecisionSection", 2))
        compare(emissions(), [with_(values, [[0, 2]]), with_(values, [[0, 2], [6, 0]])])
        // A value that becomes -1 is not reported.
        changeSpy.clear()
        page.axisPrecision = -1
        compare(emissions(), [])
        mouseClick(cell(page, "visualAqcuityNotationIndexSection", 0))
        compare(emissions(), [[2, -1, 0, 0, 0, 3, 0, 0]])
        compare(va.selectedIndex, 0)
    }

    function test_changesBeforeTheDeferredStartAreNotReported() {
        const page = createPage(initial, { deviceConnected: false }, false)
        verify(!page.__isInitialized)
        page.diopterPrecision = 2
        compare(emissions(), [])
        tryCompare(page, "__isInitialized", true)
        compare(emissions(), [])
        page.diopterPrecision = 1
        compare(emissions(), [with_(initial, [[0, 1]])])
        compare(findChild(page, "diopterPrecisionSection").selectedIndex, 1)
    }

    function test_rowsByDeviceAndModel() {
        const page = createPage(initial, { deviceConnected: false, deviceModel: 0 })
        const diopter = findChild(page, "diopterPrecisionSection")
        compare(diopter.y, 20)
        verify(!findChild(page, "keratometryUnitSection").visible)
        verify(!findChild(page, "keratometryIndexSection").visible)
        const eye = findChild(page, "eyeNotationSection")
        compare(findChild(page, "visualAqcuityNotationIndexSection").y, eye.y + eye.height + 10)
        // The keratometry values still travel.
        mouseClick(cell(page, "eyeNotationSection", 1))
        compare(emissions(), [with_(initial, [[3, 1]])])

        page.deviceConnected = true
        page.deviceModel = 1
        compare(diopter.y, 45)
        verify(findChild(page, "keratometryIndexSection").visible)
        compare(findChild(page, "keratometryIndexSection").height, 112)
    }

    function test_disconnectionWhileMatching() {
        useDevice(true)
        const page = createPage(with_(initial, [[6, 1]]))
        page.deviceConnected = false
        verify(!findChild(page, "matchCurrentDeviceContainer").visible)
        compare(page.matchCurrentDevice, 1)
        compare(emissions(), [])
    }

    // --- the option selector ---
    function createSelector(options, properties) {
        const selector = createTemporaryObject(selectorComponent, testCase,
                                               Object.assign({ titleName: "Title", optionNames: options }, properties))
        clickSpy.target = selector
        clickSpy.clear()
        return selector
    }

    function test_cellPositions_data() {
        return [
            { tag: "two", options: ["a", "b"], cells: [[0, 0], [90, 0]] },
            { tag: "three", options: ["a", "b", "c"], cells: [[0, 0], [90, 0], [180, 0]] },
            { tag: "four", options: ["a", "b", "c", "d"], cells: [[0, 0], [90, 0], [180, 0], [45, 36]] },
            { tag: "five", options: ["a", "b", "c", "d", "e"],
              cells: [[0, 0], [90, 0], [180, 0], [45, 36], [135, 36]] },
            { tag: "six: the first five", options: ["a", "b", "c", "d", "e", "f"],
              cells: [[0, 0], [90, 0], [180, 0], [45, 36], [135, 36]] }
        ]
    }

    function test_cellPositions(data) {
        const selector = createSelector(data.options)
        for (let i = 0; i < 5; ++i) {
            const rect = findChild(selector, "option" + (i + 1) + "Rect")
            compare(rect.visible, i < data.cells.length, "cell " + (i + 1))
            if (i < data.cells.length) {
                compare([rect.x, rect.y, rect.width, rect.height], [data.cells[i][0], data.cells[i][1], 75, 26])
                compare(findChild(selector, "option" + (i + 1) + "Rect").children[0].text, data.options[i])
            }
        }
    }

    function test_aWideLabelWidensItsCell() {
        const selector = createSelector(["Millimeters (mm) and more", "b", "c", "d", "e"])
        const first = findChild(selector, "option1Rect")
        verify(first.width > 75)
        compare(findChild(selector, "option2Rect").x, first.width + 15)
        compare(findChild(selector, "option4Rect").x, 45)
        compare(findChild(selector, "option5Rect").x, first.width + 15 + 75 + 15 + 75 - 45 - 75)
    }

    function test_clickReportsBeforeMarking() {
        const selector = createSelector(["a", "b", "c"], { selectedIndex: -1 })
        for (let i = 0; i < 3; ++i)
            verify(Qt.colorEqual(findChild(selector, "option" + (i + 1) + "Rect").color, Colors.lightGray))
        let seen = []
        selector.precisionBtnClicked.connect((index) => {
            seen.push([index, selector.selectedIndex])
            selector.selectedIndex = 0
        })
        mouseClick(findChild(selector, "option3Rect"))
        mouseClick(findChild(selector, "option3Rect"))
        compare(seen, [[2, -1], [2, 2]])
        compare(selector.selectedIndex, 2)
        verify(Qt.colorEqual(findChild(selector, "option3Rect").color, Colors.darkGray))
    }

    // A language chosen while the page is open shows in its options as in its titles.
    function test_aNewLanguageReachesTheOpenPage() {
        const page = createPage()
        compare(cell(page, "cylinderNotationSection", 0).children[0].text, "Minus")
        VxLanguage.updateLanguage("ES")
        compare(cell(page, "cylinderNotationSection", 0).children[0].text, "Negativo")
        compare(findChild(findChild(page, "cylinderNotationSection"), "titleSection").text,
                VxLanguage.translatedText.Settings.CylinderNotation)
        compare(emissions(), [])
    }

    // The owner's texts in a new language reach the open selector.
    function test_labelsAndTitleFollowTheOwner() {
        const selector = createSelector(["a", "b", "c"], { selectedIndex: 4 })
        for (let i = 0; i < 3; ++i)
            verify(Qt.colorEqual(findChild(selector, "option" + (i + 1) + "Rect").color, Colors.lightGray))
        selector.optionNames = ["x", "y", "z"]
        compare(findChild(selector, "option1Rect").children[0].text, "x")
        compare(findChild(selector, "option3Rect").children[0].text, "z")
        selector.titleName = "Other"
        compare(findChild(selector, "titleSection").text, "Other")
    }
}
