import QtQuick
import QtTest
import "../../ui/global/PatientFields.js" as PatientFields

// The patient card's field rules that both host pages share: the prescription tables
// from the record and back, quarter dioptres, the spherical equivalent, visual acuity
// in four notations, the address and the ocular conditions.
TestCase {
    id: testCase
    name: "PatientFields"

    ListModel {
        id: table
    }

    ListModel {
        id: conditions
    }

    function init() {
        table.clear()
        conditions.clear()
    }

    // Prescription tables

    function test_noPatientGivesEightEmptyRows() {
        const rows = PatientFields.prescriptionRows({}, "glasses")
        compare(rows.length, 8)
        rows.forEach((row, i) => {
            compare(row.OD, "-")
            compare(row.OS, "-")
            compare("Bino" in row, i >= 6, "row " + i)
            if (i >= 6)
                compare(row.Bino, "-")
        })
    }

    function test_rowsComeFromTheirColumns() {
        const record = {
            subjective_sphere_right: "", subjective_sphere_left: "-1.25", subjective_axis_right: "90",
            subjective_va_far_bino: "0.3010", glasses_sphere_right: "2.00", subjective_prism_left: null
        }
        PatientFields.fillPrescriptionTable(table, record, "subjective")
        compare(table.count, 8)
        compare([table.get(0).OD, table.get(0).OS], ["-", "-1.25"])
        compare(table.get(2).OD, "90")
        compare(table.get(5).OS, "-")
        compare(table.get(7).Bino, "0.3010")
        compare(PatientFields.prescriptionRows(record, "glasses")[0].OD, "2.00")
    }

    function test_writeBack() {
        PatientFields.fillPrescriptionTable(table, {}, "glasses")
        table.setProperty(1, "OD", "")
        table.setProperty(0, "OS", "1.25")
        const list = PatientFields.prescriptionForStore(table)
        compare(list.length, 8)
        compare(list[0], { OD: "-", OS: "1.25", Bino: "" })
        compare(list[1].OD, "", "an emptied cell")
        compare(list[7], { OD: "-", OS: "-", Bino: "-" })
        // A table short of rows is sent as it is: the store takes no list of fewer than eight.
        table.remove(7)
        compare(PatientFields.prescriptionForStore(table).length, 7)
    }

    // Dioptres

    function test_quarterRound_data() {
        return [
            { tag: "1.13", text: "1.13", result: "1.25" },
            { tag: "1.62", text: "1.62", result: "1.50" },
            { tag: "1.63", text: "1.63", result: "1.75" },
            { tag: "-1.13", text: "-1.13", result: "-1.25" },
            { tag: "7", text: "7", result: "7.00" },
            { tag: "05.5", text: "05.5", result: "5.50" },
            { tag: "-0.12", text: "-0.12", result: "0.00" },
            { tag: "-0.13", text: "-0.13", result: "-0.25" },
            { tag: "-0", text: "-0", result: "0.00" },
            { tag: "12.", text: "12.", result: "12.00" },
            { tag: "a comma", text: "1,3", result: "1.25" },
            { tag: "99.9", text: "99.9", result: "99.75" },
            { tag: "99.88", text: "99.88", result: "99.75" },
            { tag: "-99.99", text: "-99.99", result: "-99.75" },
            { tag: "empty", text: "", result: "" },
            { tag: "dash", text: "-", result: "-" }
        ]
    }

    function test_quarterRound(data) {
        compare(PatientFields.quarterRound(data.text), data.result)
    }

    function test_sphericalEquivalent_data() {
        return [
            { tag: "-2.00 -0.75", s: "-2.00", c: "-0.75", se: "-2.50" },
            { tag: "no sphere, cylinder 1.00", s: "-", c: "1.00", se: "0.50" },
            { tag: "no cylinder", s: "1.00", c: "", se: "1.00" },
            { tag: "neither", s: "", c: "-", se: "" },
            { tag: "0.125 away from zero", s: "0.25", c: "-0.25", se: "0.25" },
            { tag: "-0.125 away from zero", s: "-0.25", c: "0.25", se: "-0.25" },
            { tag: "zero", s: "0.25", c: "-0.50", se: "0.00" },
            { tag: "not a number counts 0", s: "x", c: "2.00", se: "1.00" }
        ]
    }

    function test_sphericalEquivalent(data) {
        compare(PatientFields.sphericalEquivalent(data.s, data.c), data.se)
    }

    // Visual acuity: what a complete entry stores, and how the stored value shows in
    // each notation (decimal, LogMAR, feet, metres).

    function test_acuity_data() {
        return [
            { tag: "0.5 decimal", typed: "0.5", notation: 0, stored: "0.3010", shown: ["0.50", "0.30", "40", "12"] },
            { tag: "1 decimal", typed: "1", notation: 0, stored: "0.0000", shown: ["1.00", "0.00", "20", "6"] },
            { tag: "2 decimal", typed: "2", notation: 0, stored: "-0.3010", shown: ["2.00", "-0.30", "10", "3"] },
            { tag: "0.01 decimal", typed: "0.01", notation: 0, stored: "2.0000",
              shown: ["0.01", "2.00", "2000", "600"] },
            { tag: "0.8 decimal", typed: "0.8", notation: 0, stored: "0.0969", shown: ["0.80", "0.10", "25", "7"] },
            { tag: "1.01 decimal", typed: "1.01", notation: 0, stored: "-0.0043",
              shown: ["1.01", "-0.00", "20", "6"] },
            { tag: "-0.3 LogMAR", typed: "-0.3", notation: 1, stored: "-0.3000", shown: ["2.00", "-0.30", "10", "3"] },
            { tag: "-0 LogMAR", typed: "-0", notation: 1, stored: "0.0000", shown: ["1.00", "0.00", "20", "6"] },
            { tag: "1.2 LogMAR", typed: "1.2", notation: 1, stored: "1.2000", shown: ["0.06", "1.20", "317", "95"] },
            { tag: "20/40", typed: "40", notation: 2, stored: "0.3010", shown: ["0.50", "0.30", "40", "12"] },
            { tag: "20/30", typed: "30", notation: 2, stored: "0.1761", shown: ["0.67", "0.18", "30", "9"] },
            { tag: "20/200", typed: "200", notation: 2, stored: "1.0000", shown: ["0.10", "1.00", "200", "60"] },
            { tag: "6/6", typed: "6", notation: 3, stored: "0.0000", shown: ["1.00", "0.00", "20", "6"] },
            { tag: "6/12", typed: "12", notation: 3, stored: "0.3010", shown: ["0.50", "0.30", "40", "12"] },
            { tag: "6/7", typed: "7", notation: 3, stored: "0.0669", shown: ["0.86", "0.07", "23", "7"] },
            { tag: "6/600", typed: "600", notation: 3, stored: "2.0000", shown: ["0.01", "2.00", "2000", "600"] },
            { tag: "notation 4 acts as metres", typed: "12", notation: 4, stored: "0.3010",
              shown: ["0.50", "0.30", "40", "12"] },
            { tag: "1. decimal", typed: "1.", notation: 0, stored: "0.0000", shown: ["1.00", "0.00", "20", "6"] }
        ]
    }

    function test_acuity(data) {
        const stored = PatientFields.vaStoredValue(data.typed, data.notation)
        compare(stored, data.stored)
        compare([0, 1, 2, 3].map(n => PatientFields.vaShownText(stored, n)), data.shown)
    }

    function test_acuityWithoutAValue() {
        compare(PatientFields.vaStoredValue("", 0), "")
        compare(PatientFields.vaStoredValue("0", 0), undefined, "decimal 0 has no LogMAR value")
        compare(PatientFields.vaStoredValue("0.", 0), undefined)
        compare(PatientFields.vaShownText("-", 2), "")
        compare(PatientFields.vaShownText("", 0), "")
        compare([0, 1, 2, 3].map(n => PatientFields.vaShownText("-1.0000", n)), ["10.00", "-1.00", "2", "1"])
        compare(PatientFields.vaShownText("abc", 1), "NaN")
        compare([PatientFields.vaPrefix(2), PatientFields.vaPrefix(3), PatientFields.vaPrefix(-1),
                 PatientFields.vaPrefix(0)], ["20/", "6/", "6/", ""])
    }

    function test_conversions() {
        compare(PatientFields.snellenToDecimal(20, 0), undefined)
        compare(PatientFields.snellenToLogMAR(6, 0), undefined)
        compare(PatientFields.decimalToLogMAR(0), undefined)
        compare(PatientFields.decimalToSnellen(20, -1), undefined)
        fuzzyCompare(PatientFields.logMARToSnellen(20, 0.3010), 40, 0.01)
        fuzzyCompare(PatientFields.snellenToLogMAR(20, 40), 0.30103, 0.00001)
    }

    // Address

    function test_parseAddress_data() {
        return [
            { tag: "six parts", text: "Main St 1;;1000;Springfield;Norway;extra",
              address: { AddressLine1: "Main St 1", AddressLine2: "", PostalCode: "1000", City: "Springfield",
                         Country: "Norway" } },
            { tag: "three parts", text: "Main St 1;;1000",
              address: { AddressLine1: "Main St 1", AddressLine2: "", PostalCode: "1000", City: "", Country: "" } },
            { tag: "nothing stored", text: "",
              address: { AddressLine1: "", AddressLine2: "", PostalCode: "", City: "", Country: "" } },
            { tag: "null", text: null,
              address: { AddressLine1: "", AddressLine2: "", PostalCode: "", City: "", Country: "" } }
        ]
    }

    function test_parseAddress(data) {
        compare(PatientFields.parseAddress(data.text), data.address)
    }

    // Ocular conditions

    function test_parseEyeHealthConditions_data() {
        return [
            { tag: "two, in any order", text: "Glaucoma;DryEye", ticked: [3, 4] },
            { tag: "case counts", text: "glaucoma", ticked: [] },
            { tag: "a trailing blank counts", text: "Glaucoma ", ticked: [] },
            { tag: "unknown keys", text: "Retina;Cataracts", ticked: [0] },
            { tag: "none", text: null, ticked: [] }
        ]
    }

    function test_parseEyeHealthConditions(data) {
        const list = PatientFields.parseEyeHealthConditions(data.text)
        compare(list.map(element => element.key), PatientFields.eyeConditionKeys)
        compare(list.map((element, i) => element.checked ? i : -1).filter(i => i >= 0), data.ticked)
    }

    function test_unknownStoredKeysAreKept() {
        for (const element of PatientFields.parseEyeHealthConditions("Retina;Glaucoma;Retina;;X"))
            conditions.append(element)
        conditions.setProperty(0, "checked", true)
        const list = PatientFields.eyeConditionsForStore(conditions, "Retina;Glaucoma;Retina;;X")
        compare(list.length, 12)
        compare(list.slice(0, 10).filter(element => element.checked).map(element => element.key),
                ["Cataracts", "Glaucoma"])
        compare(list.slice(10), [{ key: "Retina", checked: true }, { key: "X", checked: true }])
    }
}
