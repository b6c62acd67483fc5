import QtQuick
import QtTest
import "../../ui/global"
import "../../ui/components/MyDeviceSection/DeviceConnected"
import "../../ui/components/MyDeviceSection/DeviceConnected/TestResultsSubcomponents"

// The results timeline and its date groups: one group per result set, the
// placeholder, the date marker and its unlink button, paging a row of cards, the
// header button.
TestCase {
    id: testCase
    name: "ResultTimeline"
    when: windowShown
    visible: true
    width: 900
    height: 700

    Component {
        id: listComponent
        ListModel {}
    }

    Component {
        id: timelineComponent
        TestResultsWidget {
            width: 800
            resultsGrouped: []
            date: ""
            studyId: ""
            headerSelected: "Results"
            keratometry: false
            keratometryMm: false
            eyeNotation: 0
            patientAge: 60
            screeningEnabled: false
        }
    }

    Component {
        id: groupComponent
        DateTest {
            height: 20
            headerSelected: "Results"
            date: "2025-03-14 10:22:05"
            rightResults: ListModel {}
            leftResults: ListModel {}
            nRightTests: 0
            nLeftTests: 0
            keratometry: false
            keratometryMm: false
            eyeNotation: 0
        }
    }

    Component {
        id: navComponent
        NavButtons {
            width: 200
        }
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    function spyOn(target, signalName) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: signalName })
    }

    function initTestCase() {
        VxLanguage.updateLanguage("EN")
    }

    function entry(number) {
        return { display: true, goodResultNumber: number, dateTime: "2025-03-14 10:2" + number + ":00", s: "1", c: "0",
                 a: "0", se: "1", kErrorType: 0, k1Mm: 0, k2Mm: 0, k1Diopter: 0, k2Diopter: 0, k1Axis: 0, k2Axis: 0,
                 kAvgMm: 0, kAvgDiopter: 0, kCylDiopter: 0, kCylAxis: 0, kPupilSize: 0, measureMode: 0,
                 softwareVersion: "8.0.0", patientId: 5, serialNumber: "K1", resetIndex: 2, screeningAvailable: true,
                 isFoggingResult: false }
    }

    function list(n) {
        const model = createTemporaryObject(listComponent, testCase)
        for (let i = n; i >= 1; --i)
            model.append(entry(i))
        return model
    }

    function group(nRight, nLeft, date) {
        return { date: date, rightResults: list(nRight), leftResults: list(nLeft), nRightTests: nRight,
                 nLeftTests: nLeft }
    }

    // The cards of one eye's row of a date group, in row order.
    function cards(dateGroup, eye) {
        const view = findChild(dateGroup, eye === "OD" ? "viewOD" : "viewOS")
        const found = []
        for (let i = 0; i < view.count; ++i)
            found.push(view.itemAtIndex(i).children[0])
        return found
    }

    function test_emptyTimelineShowsThePlaceholder() {
        const timeline = createTemporaryObject(timelineComponent, testCase, { date: "2025-03-14 10:22:05" })
        const placeholder = findChild(timeline, "placeholderGroup")
        verify(placeholder.visible)
        compare(placeholder.width, Sizes.resultCardWidth + 15 - 5 + 30)
        compare(findChild(placeholder, "dateText").text, "2025-03-14")
        verify(findChild(placeholder, "emptyCardLoader").visible)
        verify(findChild(placeholder, "emptyCardLoaderOS").visible)
        verify(!findChild(timeline, "dateScrollBar").visible)
        verify(!findChild(timeline, "iconWrapper").visible)
    }

    function test_oneGroupPerSetWithRoomForItsCards() {
        const timeline = createTemporaryObject(timelineComponent, testCase, {
            resultsGrouped: [group(2, 1, "2025-03-14 10:22:05"), group(0, 1, "2025-01-02 08:00:00")] })
        verify(!findChild(timeline, "placeholderGroup").visible)
        const row = findChild(timeline, "dateScroll").contentItem.children[0]
        compare(row.children[0].width, 2 * (Sizes.resultCardWidth + 15) - 10 + 30)
        compare(row.children[1].width, Sizes.resultCardWidth + 15 - 5 + 30)
        tryCompare(row, "width", row.children[0].width + row.children[1].width)
        const od = cards(row.children[0], "OD")
        compare(od.length, 2)
        compare(od.map(card => card.test), [2, 1])
        compare(od[0].nTests, 2)
        verify(!findChild(row.children[0], "navBtnsOD").visible)
        verify(findChild(row.children[1], "emptyCardLoader").visible)
        verify(!findChild(row.children[1], "emptyCardLoaderOS").visible)
    }

    // Cards stand 160 px apart, the first 15 px from the group's left edge: a group
    // holds all of its cards in view, also at 11 and more of one eye.
    function test_cardsSitSidebySideInTheirGroup_data() {
        return [ { tag: "10 results", n: 10 }, { tag: "11 results", n: 11 }, { tag: "14 results", n: 14 } ]
    }
    function test_cardsSitSidebySideInTheirGroup(data) {
        const timeline = createTemporaryObject(timelineComponent, testCase, {
            resultsGrouped: [group(data.n, 1, "2025-03-14 10:22:05")] })
        const dateGroup = findChild(timeline, "dateScroll").contentItem.children[0].children[0]
        const viewOD = findChild(dateGroup, "viewOD")
        verify(!findChild(dateGroup, "navBtnsOD").visible)
        verify(!viewOD.interactive)
        const od = cards(dateGroup, "OD")
        compare(od.length, data.n)
        for (let i = 0; i < data.n; ++i) {
            const left = od[i].mapToItem(dateGroup, 0, 0).x
            compare(left, 15 + 160 * i, "card " + i)
            verify(od[i].mapToItem(viewOD, od[i].width, 0).x <= viewOD.width, "card " + i + " is whole")
        }
    }

    function test_headerButton() {
        const timeline = createTemporaryObject(timelineComponent, testCase, { studyId: "-", date: "2025-03-14 10:22:05" })
        verify(findChild(timeline, "iconWrapper").visible)
        let spy = spyOn(timeline, "unassignResultBtnPressed")
        mouseClick(findChild(timeline, "addResultArea"))
        compare([...spy.signalArguments[0]], ["2025-03-14 10:22:05"])
        timeline.headerSelected = "Patients"
        spy = spyOn(timeline, "addResultBtnClicked")
        mouseClick(findChild(timeline, "addResultArea"))
        compare(spy.count, 1)
    }

    function test_unlinkOnlyFromThePatientsList_data() {
        return [
            { tag: "results list", header: "Results", right: 1, offered: false },
            { tag: "patients list, no results", header: "Patients", right: 0, offered: false },
            { tag: "patients list", header: "Patients", right: 1, offered: true },
        ]
    }

    function test_unlinkOnlyFromThePatientsList(data) {
        const dateGroup = createTemporaryObject(groupComponent, testCase, { headerSelected: data.header,
            rightResults: list(data.right), nRightTests: data.right })
        compare(findChild(dateGroup, "unassignIcon").visible, data.offered)
        const spy = spyOn(dateGroup, "unassignResultBtnPressed")
        mouseClick(findChild(dateGroup, "unassignResultBtn"))
        compare(spy.count, data.offered ? 1 : 0)
        if (data.offered)
            compare([...spy.signalArguments[0]], ["2025-03-14 10:22:05"])
        compare(findChild(dateGroup, "dateText").text, "2025-03-14")
    }

    function test_aNarrowGroupPagesItsCards() {
        const dateGroup = createTemporaryObject(groupComponent, testCase, { rightResults: list(3), nRightTests: 3,
            leftResults: list(1), nLeftTests: 1 })
        // Wider than its two cards of one eye, narrower than three.
        dateGroup.width = 300
        const viewOD = findChild(dateGroup, "viewOD")
        const viewOS = findChild(dateGroup, "viewOS")
        verify(findChild(dateGroup, "navBtnsOD").visible)
        verify(!findChild(dateGroup, "navBtnsOS").visible)
        compare(findChild(dateGroup, "pageIndicatorOD").count, 3)
        const nav = findChild(dateGroup, "navBtnsOD")
        mouseClick(findChild(nav, "returnBtn"))
        compare(viewOD.currentIndex, 0)
        mouseClick(findChild(nav, "forwardBtn"))
        mouseClick(findChild(nav, "forwardBtn"))
        mouseClick(findChild(nav, "forwardBtn"))
        compare(viewOD.currentIndex, 2)
        compare(findChild(dateGroup, "pageIndicatorOD").currentIndex, 2)
        dateGroup.newShadow = !dateGroup.newShadow
        compare(viewOD.currentIndex, 0)
        compare(viewOS.currentIndex, 0)
    }

    function test_navButtonsEmitOnClickOnly() {
        const nav = createTemporaryObject(navComponent, testCase)
        const spy = spyOn(nav, "rightPressed")
        const forward = findChild(nav, "forwardBtn")
        mousePress(forward)
        verify(forward.pressed)
        mouseMove(forward, -50, -50)
        mouseRelease(forward, -50, -50)
        compare(spy.count, 0)
        mouseClick(forward)
        compare(spy.count, 1)
    }
}
