import QtQuick
import QtTest
import "../../ui/global/ResultLists.js" as ResultLists

// The result lists both results pages share: entries from the device shadow, one eye's
// list filtered, ordered and converted, result sets, and a result card's texts.
TestCase {
    id: testCase
    name: "ResultLists"

    Component {
        id: listComponent
        ListModel {}
    }

    readonly property var texts: ({
        PatientRecord: { OD: "OD", OS: "OS", Test: "Test", Sph: "S", Cyl: "C", Axis: "A", SE: "SE", K1: "k1",
                         A1: "a1", K2: "k2", A2: "a2", Kmean: "Km" },
        Settings: { R: "R", L: "L" }
    })
    readonly property var quarterMinus: ({ diopterPrecision: 0, axisPrecision: 0, cylinderNotation: 0,
                                          keratometryIndex: 3, deviceModel: 1 })

    function makeList(entries) {
        const list = createTemporaryObject(listComponent, testCase)
        for (const entry of entries || [])
            list.append(entry)
        return list
    }

    function goodElement(extra) {
        return Object.assign({ display: true, resultNumber: 3, goodResultNumber: 0, s: -1.25, c: -0.5, a: 90,
                               se: -1.5, dateTime: "2025-03-14 10:22:05", kErrorType: 0, k1Mm: 7.5,
                               kCylinder_D: 0.5, kCylinder_A: 10, measure_mode: 0, z3: 0.01,
                               softwareVersion: "8.1.0", isFoggingResult: false }, extra || {})
    }

    // Entries from the shadow

    function test_fourMembersMakeAFailedEntryAndFiveAGoodOne() {
        const failed = ResultLists.resultEntryFromShadow(
            { display: false, resultNumber: 2, errorType: 4, dateTime: "2025-03-14 10:20:00" }, "K123", 5, 2)
        compare(failed.errorType, 4)
        verify(!("goodResultNumber" in failed))
        verify(!("screeningAvailable" in failed))
        compare(failed.s, "0")
        compare(failed.serialNumber, "K123")

        const good = ResultLists.resultEntryFromShadow(
            { display: true, resultNumber: 1, goodResultNumber: 0, dateTime: "2025-03-14 10:21:00", s: 2 }, "K123", 5, 2)
        compare(good.goodResultNumber, 1)
        compare(good.s, "2")
        compare(good.c, "0")
        compare(good.zk20, "0")
        verify(!("zk2" in good))
        compare(good.screeningAvailable, true)
        compare(good.rmshoaAvailable, false)
        compare(good.patientId, 5)
        compare(good.resetIndex, 2)
    }

    function test_shadowKeysAreRenamed() {
        const entry = ResultLists.resultEntryFromShadow(goodElement({ kPupilSizeStd: 0.2 }), "K1", 1, 0)
        compare(entry.kCylDiopter, 0.5)
        compare(entry.kCylAxis, 10)
        compare(entry.measureMode, 0)
        compare(entry.kPupilSizeSTD, 0.2)
        compare(entry.zk3, "0.01")
        compare(entry.s, "-1.25")
        compare(entry.softwareVersion, "8.1.0")
    }

    function test_versionComparison_data() {
        return [
            { tag: "8.0.0", version: "8.0.0", result: true },
            { tag: "8", version: "8", result: true },
            { tag: "10.0.0", version: "10.0.0", result: true },
            { tag: "beta keeps its digits", version: "8.0.0-beta2", result: true },
            { tag: "7.9.9", version: "7.9.9", result: false },
            { tag: "7.99", version: "7.99", result: false },
            { tag: "empty", version: "", result: false },
        ]
    }

    function test_versionComparison(data) {
        compare(ResultLists.isVersionAtLeast(data.version, "8.0.0"), data.result)
    }

    function test_cardVersionIsNotStripped() {
        verify(ResultLists.isVersionAtLeast("6", "6.0.0", false))
        verify(ResultLists.isVersionAtLeast("6.0.0.0", "6.0.0", false))
        verify(!ResultLists.isVersionAtLeast("5.12.3", "6.0.0", false))
        verify(!ResultLists.isVersionAtLeast("v7.0.0", "6.0.0", false))
    }

    // One eye's list

    function test_filterSortAndCount() {
        const list = makeList([
            { display: true, goodResultNumber: 1, tag: "a" }, { display: false, tag: "failed" },
            { display: true, goodResultNumber: 3, tag: "b" }, { display: true, goodResultNumber: 2, tag: "c" },
            { display: true, goodResultNumber: 2, tag: "d" }
        ])
        ResultLists.sortResults(ResultLists.filterResults(list))
        compare(list.count, 4)
        compare([0, 1, 2, 3].map(i => list.get(i).tag), ["b", "c", "d", "a"])
        compare(ResultLists.getNTests(list), 4)
    }

    function test_renumberingKeepsEveryEntry() {
        const list = makeList([{ display: true, goodResultNumber: 7 }, { display: false, goodResultNumber: 2 },
                               { display: true, goodResultNumber: 9 }])
        ResultLists.sortResults(ResultLists.filterResults(list, true))
        compare([0, 1, 2].map(i => list.get(i).goodResultNumber), [3, 2, 1])
    }

    function test_diopterPrecision_data() {
        return [
            { tag: "1.12 at 1/4", value: 1.12, precision: 0, text: "1" },
            { tag: "-0.0625 at 1/4", value: -0.0625, precision: 0, text: "0" },
            { tag: "-0.125 away from zero", value: -0.125, precision: 0, text: "-0.25" },
            { tag: "-2.37 at 1/8", value: "-2.37", precision: 1, text: "-2.375" },
            { tag: "1.005 at 1/100, as given", value: 1.005, precision: 2, text: "1.01" },
            { tag: "1.00499 at 1/100", value: 1.00499, precision: 2, text: "1" },
            { tag: "2.37 at 1/100", value: 2.37, precision: 2, text: "2.37" },
            { tag: "precision 7 as 1/4", value: 2.37, precision: 7, text: "2.25" },
        ]
    }

    function test_diopterPrecision(data) {
        compare(ResultLists.numberText(ResultLists.applyDiopterPrecision(data.value, data.precision)), data.text)
    }

    function test_axisPrecision_data() {
        return [
            { tag: "175 at 10", value: 175, precision: 2, result: 180 },
            { tag: "174 at 10", value: 174, precision: 2, result: 170 },
            { tag: "176 at 5", value: 176, precision: 1, result: 175 },
            { tag: "93 at 5", value: 93, precision: 1, result: 95 },
            { tag: "92.6 at 1", value: "92.6", precision: 0, result: 92 },
            { tag: "other as 5", value: 92, precision: 9, result: 90 },
        ]
    }

    function test_axisPrecision(data) {
        compare(ResultLists.applyAxisPrecision(data.value, data.precision), data.result)
    }

    function test_cylinderNotation_data() {
        return [
            { tag: "-1.00/-0.50x30", s: -1, c: -0.5, a: 30, result: { S: -1.5, C: 0.5, A: 120 } },
            { tag: "2.00/-1.00x100", s: 2, c: -1, a: 100, result: { S: 1, C: 1, A: 10 } },
            { tag: "1.00/-1.00x90", s: 1, c: -1, a: 90, result: { S: 0, C: 1, A: 180 } },
            { tag: "-0.75x180", s: 0, c: -0.75, a: 180, result: { S: -0.75, C: 0.75, A: 90 } },
            { tag: "no cylinder", s: 1, c: 0, a: 45, result: { S: 1, C: 0, A: 45 } },
        ]
    }

    function test_cylinderNotation(data) {
        compare(ResultLists.applyFinalRxCylinderNotation(data.s, data.c, data.a, 1), data.result)
        compare(ResultLists.applyFinalRxCylinderNotation(data.s, data.c, data.a, 0), { S: data.s, C: data.c, A: data.a })
    }

    function test_displayConfiguration() {
        const list = makeList([{ s: "-2.37", c: "-0.75", a: "180", se: "-2.8", k1Mm: 7.5, k2Mm: 7.8, kAvgMm: 7.65,
                                 k1Diopter: 1, kCylDiopter: 9, kCylAxis: 10, k1Axis: 10, k2Axis: 100 }])
        ResultLists.setDisplayConfiguration(list, Object.assign({}, quarterMinus, { cylinderNotation: 1 }))
        const entry = list.get(0)
        compare(entry.s, "-3")       // -2.37 - 0.75 = -3.12
        compare(entry.c, "0.75")
        compare(entry.a, "90")
        compare(entry.se, "-2.75")
        compare(entry.k1Diopter, 45)
        fuzzyCompare(entry.kCylDiopter, -(337.5 / 7.5 - 337.5 / 7.8), 1e-9)
        compare(entry.kCylAxis, 100)
        compare(entry.k2Axis, 100)

        const basic = makeList([{ s: "1", c: "0", a: "0", se: "1", k1Mm: 7.5, k1Diopter: 1 }])
        ResultLists.setDisplayConfiguration(basic, Object.assign({}, quarterMinus, { deviceModel: 0 }))
        compare(basic.get(0).k1Diopter, 1)
    }

    // A result read from the database: a measured value its record lacks (no column, a
    // NULL read as null or as empty text) stays unavailable through the display units
    // and shows "-"; a stored 0 shows as 0. The other fields take their defaults.
    function test_storedValuesLackingShowADash_data() {
        return [
            { tag: "se lacking", record: { s: -0.75, c: -1, a: 90 }, key: "se", text: "-" },
            { tag: "se NULL", record: { se: null }, key: "se", text: "-" },
            { tag: "se empty", record: { se: "" }, key: "se", text: "-" },
            { tag: "se 0", record: { se: 0 }, key: "se", text: "0.00 D" },
            { tag: "sphere NULL", record: { s: null, c: -1, se: -0.5 }, key: "s", text: "-" },
            { tag: "k1 lacking", record: { k2Diopter: 44 }, key: "k1Diopter", text: "-" },
            { tag: "k1 NULL radius", record: { k1Mm: null, k2Mm: 7.6, kAvgMm: 7.7 }, key: "k1Mm", text: "-" },
            { tag: "k1 0", record: { k1Diopter: 0 }, key: "k1Diopter", text: "0.00 D" },
        ]
    }

    function test_storedValuesLackingShowADash(data) {
        const list = makeList([ResultLists.storedResultEntry(Object.assign({ measureMode: 0 }, data.record))])
        ResultLists.setDisplayConfiguration(list, quarterMinus)
        compare(ResultLists.cardNumber(list.get(0)[data.key], "D"), data.text)
    }

    function test_storedNullsTakeTheDefaults() {
        const entry = ResultLists.storedResultEntry({ s: -1.25, c: null, a: 90, se: "", kErrorType: "",
                                                      k1Mm: null, k2Mm: "", kAvgMm: null, k1Axis: "",
                                                      softwareVersion: null, measureMode: 1 })
        compare([entry.s, entry.c, entry.se], ["-1.25", "NaN", "NaN"])
        compare([entry.kErrorType, entry.softwareVersion, entry.spotSize], [0, "", "0"])
        verify(isNaN(entry.k1Mm) && isNaN(entry.k2Mm) && isNaN(entry.k1Axis))
        // No power is made of the missing radii.
        const list = makeList([entry])
        ResultLists.setDisplayConfiguration(list, quarterMinus)
        verify(isNaN(list.get(0).k1Diopter))
        verify(isNaN(list.get(0).kCylDiopter))
    }

    // A shadow element lacking a value still reads it as 0, as the device sends it.
    function test_normalizedEntriesTakeTheDefaults() {
        const entry = ResultLists.normalizeResultEntry({ s: -1.25, c: null, se: "", k1Mm: null })
        compare([entry.s, entry.c, entry.se, entry.k1Mm], ["-1.25", "0", "0", 0])
    }

    function test_keratometricIndex() {
        compare(ResultLists.applyKerIndexNotation(7.5, 3), 45)
        compare(ResultLists.applyKerIndexNotation(7.5, 9), 45)
        compare(ResultLists.applyKerIndexNotation(8, 0), 331.5 / 8)
    }

    function test_dates() {
        compare(ResultLists.convertToDisplay("2025-03-14 10:22"), "14/03/2025 10:22")
        compare(ResultLists.sortKeyOf("14/03/2025 10:22:05"), "2025-03-14 10:22:05")
        compare(ResultLists.sortKeyOf("2025-03-14 10:22:05"), "2025-03-14 10:22:05")
    }

    // Result sets

    function test_groupingCopiesConvertsAndCounts() {
        const left = makeList([
            { display: true, goodResultNumber: 1, s: "1.12", c: "0", a: "0", se: "1.12", dateTime: "2025-03-14 10:20:00",
              patientId: 5, serialNumber: "K9", resetIndex: 2 },
            { display: false, resultNumber: 2, dateTime: "2025-03-14 10:21:00", patientId: 5, serialNumber: "K9",
              resetIndex: 2, s: "0", c: "0", a: "0", se: "0" },
            { display: true, goodResultNumber: 2, s: "2", c: "0", a: "0", se: "2", dateTime: "2025-03-14 10:22:00",
              patientId: 5, serialNumber: "K9", resetIndex: 2 }
        ])
        const right = makeList()
        let derivedFor = null
        const basic = Object.assign({}, quarterMinus, { deviceModel: 0 })
        const grouped = ResultLists.groupResults(left, right, basic, () => makeList(),
                                                 group => derivedFor = group)
        compare(Object.keys(grouped), ["5_K9_2"])
        const group = grouped["5_K9_2"]
        compare(group.date, "2025-03-14 10:20:00")
        compare(group.sortKey, group.date)
        compare(group.nLeftTests, 2)
        compare(group.nRightTests, 0)
        compare(group.leftResults.count, 2)
        compare(group.leftResults.get(0).goodResultNumber, 2)
        compare(group.leftResults.get(1).s, "1")
        compare(group.rawLeftResults.count, 3)
        compare(group.rawLeftResults.get(0).s, "1.12")
        compare(left.count, 3)
        compare(derivedFor, group)
    }

    function test_noEntriesNoSets() {
        const grouped = ResultLists.groupResults(makeList(), makeList(), quarterMinus, () => makeList())
        compare(Object.keys(grouped).length, 0)
        compare(ResultLists.orderResults(grouped), [])
    }

    function test_setsNewestFirst() {
        const ordered = ResultLists.orderResults({ a: { sortKey: "2024-12-01 08:00" }, b: { sortKey: "2025-01-02 09:00" },
                                                   c: { sortKey: "2024-12-01 09:00" } })
        compare(ordered.map(g => g.sortKey), ["2025-01-02 09:00", "2024-12-01 09:00", "2024-12-01 08:00"])
    }

    // Screening

    function test_infiniteKeratometryIsNotScreened() {
        const row = ResultLists.screeningRow({ kErrorType: 0, k1Diopter: Infinity, k2Diopter: 44, kAvgDiopter: NaN,
                                               kCylDiopter: 1, s: "1" })
        compare(row.kErrorType, -1)
        compare(ResultLists.screeningRow({ kErrorType: 0, k1Diopter: 43, k2Diopter: 44, kAvgDiopter: 43.5,
                                           kCylDiopter: 1 }).kErrorType, 0)
        compare(ResultLists.screeningRow({ kErrorType: 3, k1Diopter: Infinity }).kErrorType, 3)
    }

    // A value the record lacks is unavailable to the screening, never judged as 0: no
    // refraction factor without sphere, cylinder and axis (nor keratometry on a
    // refraction-only result), and a lacking SE reaches the evaluation as NaN.
    function test_lackingValuesAreNotScreened_data() {
        return [
            { tag: "complete", record: { s: -1, c: -0.5, a: 90, se: -1.25, measureMode: 0 }, mode: 0, kError: 0 },
            { tag: "se lacking", record: { s: -1, c: -0.5, a: 90, measureMode: 0 }, mode: 0, kError: 0, seNaN: true },
            { tag: "sphere lacking", record: { c: -0.5, a: 90, se: -1, measureMode: 0 }, mode: 2, kError: 0 },
            { tag: "axis lacking, refraction only", record: { s: -1, c: -0.5, se: -1, k1Diopter: 0, k2Diopter: 0,
                                                             kAvgDiopter: 0, kCylDiopter: 0, measureMode: 1 },
              mode: 2, kError: -1 },
            { tag: "k1 lacking", record: { s: -1, c: -0.5, a: 90, se: -1, k1Diopter: undefined, measureMode: 0 }, mode: 0,
              kError: -1 },
        ]
    }

    function test_lackingValuesAreNotScreened(data) {
        const keratometry = { k1Diopter: 43, k2Diopter: 44, kAvgDiopter: 43.5, kCylDiopter: -1 }
        const record = Object.assign(keratometry, data.record)
        for (const key in record) {
            if (record[key] === undefined)
                delete record[key]
        }
        const row = ResultLists.screeningRow(ResultLists.storedResultEntry(record))
        compare(row.measureMode, data.mode)
        compare(row.kErrorType, data.kError)
        compare(isNaN(row.se), data.seNaN === true)
    }

    function test_aVerdictNeedsAJudgedFactor() {
        verify(!ResultLists.screeningJudged({ passed: true, categories: {} }))
        verify(!ResultLists.screeningJudged({ passed: true, categories: {
            refraction: { passed: true, results: [{ id: "myopia", skipped: true }] } } }))
        verify(ResultLists.screeningJudged({ passed: false, categories: {
            refraction: { passed: false, results: [{ id: "a", skipped: true }, { id: "b", skipped: false }] } } }))
    }

    // A card's texts

    function test_cardNumbers_data() {
        return [
            { tag: "zero", value: 0, text: "0.00 D" },
            { tag: "positive", value: 1.5, text: "+1.50 D" },
            { tag: "half up", value: 0.125, text: "+0.13 D" },
            { tag: "half down", value: -0.125, text: "-0.13 D" },
            { tag: "infinite", value: Infinity, text: "-" },
            { tag: "not a number", value: "NaN", text: "-" },
        ]
    }

    function test_cardNumbers(data) {
        compare(ResultLists.cardNumber(data.value, "D"), data.text)
    }

    function test_cardHeader() {
        compare(ResultLists.cardTitle({ eye: "OS", eyeNotation: 1, test: 1, nTests: 2 }, texts), "L Test 1/2")
        compare(ResultLists.cardTitle({ eye: "OS", eyeNotation: 0, test: 1, nTests: 2 }, texts), "OS Test 1/2")
        compare(ResultLists.cardTitle({ eye: "OD", eyeNotation: -1, test: 2, nTests: 3 }, texts), "R Test 2/3")
        compare(ResultLists.cardTime("2025-03-14 09:05:59"), "09:05")
        compare(ResultLists.cardTime("14/03/2025 09:05"), "09:05")
        compare(ResultLists.cardTime("2025-03-14"), "")
        compare(ResultLists.cardAxis(90), "90\u00BA")
    }

    function test_keratometryErrorTexts() {
        compare([0, 1, 2, 3, 4, 5, 6, 7, 8, 9].map(ResultLists.keratometryErrorTextId),
                ["", "KeraError1", "KeraError2", "KeraError3", "KeraError2", "KeraError3", "KeraError3", "KeraError4",
                 "KeraError5", ""])
    }

    function card(extra) {
        return Object.assign({ eye: "OD", eyeNotation: 0, test: 2, nTests: 3, date: "2025-03-14 10:22:05", s: 1.5,
                               c: 0, a: 90, se: 1.5, k1Mm: 7.8, k2Mm: 7.6, kAvgMm: 7.7, k1Diopter: 43.27,
                               k2Diopter: 44.41, kAvgDiopter: 43.83, kCylDiopter: -1.14, k1Axis: 88, k2Axis: 178,
                               kCylAxis: 88, kErrorType: 0, measureMode: 0, keratometry: true,
                               keratometryMm: false }, extra)
    }

    function test_copyText_data() {
        return [
            { tag: "refraction card", card: { keratometry: false }, count: 8 },
            { tag: "keratometry error", card: { kErrorType: 7 }, count: 10 },
            { tag: "refraction only", card: { measureMode: 1 }, count: 16 },
            { tag: "keratometry only", card: { measureMode: 2 }, count: 16 },
            { tag: "both", card: {}, count: 16 },
        ]
    }

    function test_copyText(data) {
        const lines = ResultLists.copyLines(card(data.card), texts, "The eye is too close")
        compare(lines.length, data.count)
        compare(lines[0], ResultLists.copySeparator)
        compare(lines[1], "OD Test 2/3")
        compare(lines[lines.length - 1], ResultLists.copySeparator)
    }

    function test_copyTextValues() {
        let lines = ResultLists.copyLines(card({ kErrorType: 7 }), texts, "The eye is too close")
        compare(lines.slice(3, 7), ["S: 1.50D", "C: 0.00D", "A: 90.00\u00BA", "SE: 1.50D"])
        compare(lines[8], "The eye is too close")
        lines = ResultLists.copyLines(card({ measureMode: 2 }), texts, "")
        compare(lines.slice(3, 7), ["S: -", "C: -", "A: -", "SE: -"])
        compare(lines[8], "k1: 43.27D")
        compare(lines[9], "a1: 88\u00BA")
        lines = ResultLists.copyLines(card({ measureMode: 1, keratometryMm: true }), texts, "")
        compare(lines.slice(8, 15), ["k1: -", "a1: -", "k2: -", "a2: -", "Km: -", "C: -", "A: -"])
        lines = ResultLists.copyLines(card({ measureMode: 0, keratometryMm: true, s: -0.001 }), texts, "")
        compare(lines[3], "S: -0.00D")
        compare(lines[8], "k1: 7.80mm")
        compare(lines[13], "C: -1.14D")
        // A keratometry-only result on a card without keratometry copies no measured zeros.
        lines = ResultLists.copyLines(card({ keratometry: false, measureMode: 2, s: 0 }), texts, "")
        compare(lines.slice(3, 7), ["S: -", "C: -", "A: -", "SE: -"])
    }
}
