import QtQuick
import QtTest
import "../../ui/components/MyDeviceSection/DetailedResults/displayRules.js" as Rules
import "../../ui/global/PatientFields.js" as PatientFields
import "../../ui/global/ResultLists.js" as ResultLists

// The detailed results screen's display rules, pane texts and opening lists, by tables.
TestCase {
    name: "DisplayRules"

    function test_plusCylinder_data() {
        return [
            { tag: "axis 10", a: 10, want: { S: -1.5, C: 0.5, A: 100 } },
            { tag: "axis 90", a: 90, want: { S: -1.5, C: 0.5, A: 180 } },
            { tag: "axis 91", a: 91, want: { S: -1.5, C: 0.5, A: 1 } },
            { tag: "axis 180", a: 180, want: { S: -1.5, C: 0.5, A: 90 } },
            { tag: "axis 0", a: 0, want: { S: -1.5, C: 0.5, A: 90 } }
        ]
    }

    function test_plusCylinder(data) {
        compare(Rules.applyFinalRxCylinderNotation(-1, -0.5, data.a, 1), data.want)
    }

    function test_notationsThatDoNotTranspose() {
        compare(Rules.applyFinalRxCylinderNotation(-1, 0, 10, 1), { S: -1, C: 0, A: 10 })
        compare(Rules.applyFinalRxCylinderNotation(-1, -0.5, 10, 0), { S: -1, C: -0.5, A: 10 })
        compare(Rules.applyFinalRxCylinderNotation(-1, -0.5, 10, 7), { S: -1, C: -0.5, A: 10 })
    }

    function test_diopterPrecision_data() {
        return [
            { tag: "-1.125 quarter, away from zero", value: -1.125, option: 0, want: -1.25 },
            { tag: "1.125 quarter", value: 1.125, option: 0, want: 1.25 },
            { tag: "1.0625 eighth", value: 1.0625, option: 1, want: 1.125 },
            { tag: "1.234 hundredth", value: 1.234, option: 2, want: 1.23 },
            { tag: "option 5 falls back to quarters", value: 1.125, option: 5, want: 1.25 },
            { tag: "text", value: "-2.37 D", option: 0, want: -2.25 }
        ]
    }

    function test_diopterPrecision(data) {
        compare(Rules.applyDiopterPrecision(data.value, data.option), data.want)
    }

    function test_smallNegativeRoundsToNegativeZeroShownAsZero() {
        const value = Rules.applyDiopterPrecision(-0.1, 0)
        verify(value === 0 && 1 / value < 0)
        compare(Rules.fixed(value, 2), "0.00")
        compare(Rules.applyDiopterPrecision(-0.125, 0), -0.25)
    }

    function test_axisPrecision_data() {
        return [
            { tag: "87 at 5", value: 87, option: 1, want: 85 },
            { tag: "88 at 5", value: 88, option: 1, want: 90 },
            { tag: "85 at 10", value: 85, option: 2, want: 90 },
            { tag: "175 at 10", value: 175, option: 2, want: 180 },
            { tag: "4 at 10", value: 4, option: 2, want: 0 },
            { tag: "87.9 at 1", value: 87.9, option: 0, want: 87 },
            { tag: "text 87.9 at 1", value: "87.9", option: 0, want: 87 },
            { tag: "option 7 falls back to 5", value: 87, option: 7, want: 85 }
        ]
    }

    function test_axisPrecision(data) {
        compare(Rules.applyAxisPrecision(data.value, data.option), data.want)
    }

    function keratometryRow(extra) {
        return Object.assign({ k1Mm: 7.5, k2Mm: 7.4, kAvgMm: 7.45, k1Diopter: 1, k2Diopter: 2, kAvgDiopter: 3,
                               kCylDiopter: 4, k1Axis: 10, k2Axis: 100, kCylAxis: 10 }, extra || {})
    }

    function test_keratometryIndex() {
        const minus = Rules.shownKeratometry(keratometryRow(), { keratometryIndex: 3, cylinderNotation: 0 })
        compare(minus.k1Diopter.toFixed(2), "45.00")
        fuzzyCompare(minus.k2Diopter, 337.5 / 7.4, 1e-12)
        compare(minus.kCylDiopter.toFixed(3), "-0.608")
        compare(minus.kCylAxis, 10)
        const plus = Rules.shownKeratometry(keratometryRow(), { keratometryIndex: 3, cylinderNotation: 1 })
        compare(plus.kCylDiopter.toFixed(3), "0.608")
        compare(plus.kCylAxis, 100)
        // The row's own dioptres are never shown.
        compare(Rules.fixed(plus.kAvgDiopter, 2), (337.5 / 7.45).toFixed(2))
    }

    function test_keratometricConstants() {
        compare([0, 1, 2, 3, 4, 9, -1].map(Rules.keratometricConstant), [331.5, 332, 336, 337.5, 338, 337.5, 337.5])
    }

    function test_keratometryNeedsAllRoles() {
        const row = keratometryRow()
        delete row.kCylAxis
        compare(Rules.shownKeratometry(row, { keratometryIndex: 3, cylinderNotation: 0 }), null)
    }

    function test_shownRefraction() {
        const options = { diopterPrecision: 1, axisPrecision: 0, cylinderNotation: 1 }
        compare(Rules.shownRefraction({ s: "-1.06", c: "-0.56", a: "12", se: "-1.34" }, options),
                { s: -1.625, c: 0.5, a: 102, se: -1.375 })
        compare(Rules.shownRefraction({ s: 1, c: 1 }, options), null)
        // Unreadable text is not a number throughout, and shows "-".
        const broken = Rules.shownRefraction({ s: "abc", c: "-0.5", a: "x", se: "-" }, options)
        verify(isNaN(broken.s) && isNaN(broken.a) && isNaN(broken.se))
        compare([Rules.fixed(broken.s, 2), Rules.axisText(broken.a)], ["-", "-"])
    }

    function test_dates_data() {
        return [
            { tag: "day first with slashes", date: "05/03/2024 10:15", want: "2024-03-05" },
            { tag: "day first with hyphens", date: "05-03-2024 10:15", want: "2024-03-05" },
            { tag: "year first", date: "2024-03-05 10:15", want: "2024-03-05" },
            { tag: "empty", date: "", want: "" },
            { tag: "dots", date: "5.3.2024", want: "5.3.2024" },
            { tag: "two-digit year", date: "05/03/24 10:15", want: "05/03/24 10:15" }
        ]
    }

    function test_dates(data) {
        compare(Rules.formatPatientDate(data.date), data.want)
    }

    function test_paneTexts_data() {
        return [
            { tag: "-0.004", value: -0.004, want: "-0.00" },
            { tag: "negative zero", value: -0, want: "0.00" },
            { tag: "43.125", value: 43.125, want: "43.13" },
            { tag: "-1.125", value: -1.125, want: "-1.13" },
            { tag: "7.005 as given", value: 7.005, want: "7.01" },
            { tag: "7.00499", value: 7.00499, want: "7.00" },
            { tag: "NaN", value: NaN, want: "-" },
            { tag: "Infinity", value: Infinity, want: "-" },
            { tag: "-Infinity", value: -Infinity, want: "-" }
        ]
    }

    function test_paneTexts(data) {
        compare(Rules.fixed(data.value, 2), data.want)
    }

    function test_axisTexts() {
        compare([Rules.axisText(90), Rules.axisText(-5), Rules.axisText(87.9), Rules.axisText(-0.5),
                 Rules.axisText(NaN)], ["90\u00ba", "-5\u00ba", "87\u00ba", "0\u00ba", "-"])
        compare([Rules.cylinderAxisText(0, 90), Rules.cylinderAxisText(-0, 90), Rules.cylinderAxisText(-0.004, 90)],
                ["-", "-", "90\u00ba"])
    }

    function test_pupilTexts() {
        compare([0, -0, 4.5, 2.675, 0.004, -0.5, NaN].map(Rules.pupilText),
                [" -  mm", " -  mm", "4.50 mm", "2.68 mm", "0.00 mm", "-0.50 mm", "- mm"])
    }

    function test_testLabel() {
        compare(Rules.testLabel(4, 5, true), "2/5")
        compare(Rules.testLabel(2, 5, false), "2/5")
    }

    // A list model's rows as the rules read them (cells of mixed types, rows with
    // different roles).
    function table(rows) {
        return { count: rows.length, get: i => rows[i] }
    }

    function test_prescriptions_data() {
        return [
            { tag: "no sphere, cylinder 0", sphere: "-", cylinder: 0, available: false },
            { tag: "no sphere, cylinder -0.50", sphere: "-", cylinder: -0.5, available: true },
            { tag: "no sphere, cylinder text 0", sphere: "-", cylinder: "0", available: true },
            { tag: "empty sphere text", sphere: "", cylinder: "-", available: true },
            { tag: "nothing", sphere: "-", cylinder: "-", available: false }
        ]
    }

    function test_prescriptions(data) {
        const rows = [{ OD: data.sphere, OS: "-" }, { OD: data.cylinder, OS: "-" }]
        for (let i = 2; i < 8; ++i)
            rows.push({ OD: "-", OS: "-" })
        const model = table(rows)
        const glasses = Rules.prescriptionColumn(model, "OD", 2)
        compare(glasses.length, 6)
        compare(Rules.prescriptionColumn(model, "OD", 1).length, 7)
        compare(Rules.prescriptionAvailable(glasses), data.available)
    }

    function test_zernikeList() {
        const row = {}
        for (let j = 3; j <= 20; ++j)
            row["zk" + j] = j / 100
        const list = Rules.zernikeList(table([{ s: 1 }, row]))
        compare(list.length, 21)
        compare(list.slice(0, 5), [0, 0, 0, 0.03, 0.04])
        compare(Rules.zernikeList(table([{ s: 1 }])), [0, 0, 0])
    }

    function test_pupilDiameter() {
        compare([4.5, "4.5", 0, "", "abc", "-1", null].map(Rules.pupilDiameter), [4.5, 4.5, 0, 0, 0, 0, 0])
    }

    function test_shadowOptions() {
        const keys = { settings: "settings", diopterPrecision: "diopter_precision", axisPrecision: "axis_precision",
                       cylinderNotation: "cyl_notation", eyeNotation: "eye_notation",
                       keratometryUnit: "keratometryUnit", keratometryIndex: "keratometricIdx" }
        const text = JSON.stringify({ settings: { diopter_precision: 2, axis_precision: 0, cyl_notation: 1,
                                                  eye_notation: 1, keratometryUnit: 0, keratometricIdx: 4 } })
        compare(Rules.shadowOptions(text, keys), { diopterPrecision: 2, axisPrecision: 0, cylinderNotation: 1,
                                                   eyeNotation: 1, keratometryUnit: 0, keratometryIndex: 4 })
        compare(Rules.shadowOptions("{}", keys), null)
        compare(Rules.shadowOptions("not json", keys), null)
    }

    // One value shows one number on every screen: the detailed results panes, the
    // result cards and their copy, the patient card. A value given as 42.275 (held as
    // 42.27499999…) rounds as it reads, halves away from zero.
    function test_oneNumberForOneValue_data() {
        return [
            { tag: "Km 42.275", value: 42.275, decimals: 2, text: "42.28" },
            { tag: "7.005 mm", value: 7.005, decimals: 2, text: "7.01" },
            { tag: "-2.675 D", value: -2.675, decimals: 2, text: "-2.68" },
            { tag: "an exact tie", value: 43.125, decimals: 2, text: "43.13" },
            { tag: "just below a tie", value: 42.27499, decimals: 2, text: "42.27" },
            { tag: "1.10 + 0.20", value: 1.1 + 0.2, decimals: 2, text: "1.30" },
            { tag: "0.0545 at three", value: 0.0545, decimals: 3, text: "0.055" },
            { tag: "-0.00005 at four", value: -0.00005, decimals: 4, text: "-0.0001" }
        ]
    }

    function test_oneNumberForOneValue(data) {
        compare(Rules.fixed(data.value, data.decimals), data.text)
        compare(PatientFields.fixed(data.value, data.decimals), data.text)
        if (data.decimals === 2) {
            compare(ResultLists.copyNumber(data.value, ""), data.text)
            compare(ResultLists.cardNumber(data.value, "D"), (data.value > 0 ? "+" : "") + data.text + " D")
        }
    }
}
