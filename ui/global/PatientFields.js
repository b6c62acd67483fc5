.pragma library
.import BrenvikSolo.Cpp.Extensions 1.0 as Cpp

// The patient record's fields as the patient card shows and edits them, shared by the
// pages that host the card and by the card's fields: the two prescription tables, the
// address, the ocular conditions, visual acuity in its four notations and dioptres in
// quarter steps. Pure functions: nothing here reads or writes anything else.

// --- prescription tables ---

// The quantity word of each table row, in row order; rows 6 and 7 also have a
// binocular cell.
var prescriptionRowWords = ["sphere", "cylinder", "axis", "se", "add", "prism", "va_near", "va_far"]
var firstBinocularRow = 6

function __cellOf(record, column) {
    var value = record ? record[column] : undefined
    if (value === undefined || value === null)
        return "-"
    var text = String(value)
    return text === "" ? "-" : text
}

// The eight rows of one prescription ("glasses" or "subjective") from a patient
// record as getPatient returns it; an empty record (no patient) gives "-" everywhere.
function prescriptionRows(record, prefix) {
    var rows = []
    for (var i = 0; i < prescriptionRowWords.length; ++i) {
        var stem = prefix + "_" + prescriptionRowWords[i] + "_"
        var row = { OD: __cellOf(record, stem + "right"), OS: __cellOf(record, stem + "left") }
        if (i >= firstBinocularRow)
            row.Bino = __cellOf(record, stem + "bino")
        rows.push(row)
    }
    return rows
}

// Appends the eight rows of one prescription to an empty table model.
function fillPrescriptionTable(table, record, prefix) {
    var rows = prescriptionRows(record, prefix)
    for (var i = 0; i < rows.length; ++i)
        table.append(rows[i])
}

function __cellText(value) {
    return value === undefined || value === null ? "" : String(value)
}

// The list that updatePatientGlasses and updatePatientPrescription take: one
// {OD, OS, Bino} per row of the table, an absent or null cell as "".
function prescriptionForStore(table) {
    var list = []
    for (var i = 0; i < table.count; ++i) {
        var row = table.get(i)
        list.push({ OD: __cellText(row.OD), OS: __cellText(row.OS), Bino: __cellText(row.Bino) })
    }
    return list
}

// A prescription cell without a value: "-" as loaded, "" as just emptied.
function isEmptyCell(value) {
    return value === undefined || value === null || value === "" || value === "-"
}

// The number at the start of a text (leading blanks, sign, digits, fraction,
// exponent), or NaN.
function leadingNumber(text) {
    var match = /^\s*[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?/.exec(__cellText(text))
    return match ? parseFloat(match[0]) : NaN
}

// The spherical equivalent of one eye in quarter dioptres with two decimals, or ""
// when neither sphere nor cylinder holds a value; a text that is no number counts 0.
function sphericalEquivalent(sphere, cylinder) {
    if (isEmptyCell(sphere) && isEmptyCell(cylinder))
        return ""
    var s = leadingNumber(sphere)
    var c = leadingNumber(cylinder)
    var x = (isNaN(s) ? 0 : s) + (isNaN(c) ? 0 : c) / 2
    return fixed(__quarters(x), 2)
}

// --- dioptres ---

// The largest dioptre value a field takes: two integer digits in quarter steps.
var maximumDiopter = 99.75

// A dioptre text in quarter steps with two decimals ("1.13" gives "1.25", "-0.12"
// gives "0.00"); a comma stands for the point. Values beyond two integer digits are
// held at ±99.75, "" and "-" stay as they are, and a text without a leading number
// gives "".
function quarterRound(text) {
    if (text === "" || text === "-")
        return text
    var value = leadingNumber(String(text).replace(",", "."))
    if (isNaN(value))
        return ""
    return fixed(Math.max(-maximumDiopter, Math.min(maximumDiopter, __quarters(value))), 2)
}

// To the quarter dioptre by the program's one rounding rule (halves away from zero on
// the decimal value).
function __quarters(value) {
    return Cpp.DisplayUnits.applyDiopterPrecision(value, 0)
}

// --- visual acuity: stored as LogMAR, shown and typed in one of four notations ---

var VaNotation = { Decimal: 0, LogMAR: 1, SnellenFeet: 2, SnellenMetres: 3 }

// Any notation outside the four acts as Snellen metres.
function vaNotationOf(notation) {
    return notation === VaNotation.Decimal || notation === VaNotation.LogMAR || notation === VaNotation.SnellenFeet
            ? notation : VaNotation.SnellenMetres
}

// What a notation accepts. Every prefix of an accepted text can be typed; decimal "0."
// is not complete, since an acuity of 0 has no LogMAR value.
var vaPatterns = [
    "^$|^(?:0\\.(?:0[1-9]|[1-9]\\d?)|1(?:\\.(?:\\d{0,2})?)?|2(?:\\.(?:0{0,2})?)?)$",
    "^$|^(?:-0(?:\\.(?:30?)?)?|-0(?:\\.(?:[0-2]\\d?)?)?|0(?:\\.(?:\\d{0,2})?)?|1(?:\\.(?:\\d{0,2})?)?|2(?:\\.(?:0{0,2})?)?)$",
    "^$|^(?:1[0-9]|[2-9][0-9]|[1-9][0-9]{2}|1[0-9]{3}|2000)$",
    "^$|^(?:[3-9]|[1-9][0-9]|[1-5][0-9]{2}|600)$"
]

function vaPattern(notation) {
    return vaPatterns[vaNotationOf(notation)]
}

// The Snellen numerator shown before the typed denominator, or "".
function vaPrefix(notation) {
    var n = vaNotationOf(notation)
    return n === VaNotation.SnellenFeet ? "20/" : n === VaNotation.SnellenMetres ? "6/" : ""
}

function __snellenNumerator(notation) {
    return vaNotationOf(notation) === VaNotation.SnellenFeet ? 20 : 6
}

function snellenToDecimal(numeratorSnellen, denominatorSnellen) {
    return denominatorSnellen === 0 ? undefined : numeratorSnellen / denominatorSnellen
}

function snellenToLogMAR(numeratorSnellen, denominatorSnellen) {
    var decimal = snellenToDecimal(numeratorSnellen, denominatorSnellen)
    return decimal === undefined || !(decimal > 0) ? undefined : -Math.log10(decimal)
}

function decimalToLogMAR(decimal) {
    return decimal > 0 ? -Math.log10(decimal) : undefined
}

function decimalToSnellen(numeratorSnellen, decimal) {
    return decimal > 0 ? numeratorSnellen / decimal : undefined
}

function logMARToDecimal(logMAR) {
    return Math.pow(10, -logMAR)
}

function logMARToSnellen(numeratorSnellen, logMAR) {
    return decimalToSnellen(numeratorSnellen, logMARToDecimal(logMAR))
}

// A number with N decimals by the program's one rounding rule (ties away from zero on
// the decimal value); a negative value that rounds to zero keeps its sign, negative
// zero does not; no value gives "NaN".
function fixed(value, decimals) {
    if (value === undefined || value === null || isNaN(value))
        return "NaN"
    return Cpp.DisplayUnits.fixed(Number(value), decimals)
}

// The text a stored LogMAR value shows in a notation ("" for no value).
function vaShownText(logMAR, notation) {
    if (logMAR === "" || logMAR === "-" || logMAR === undefined || logMAR === null)
        return ""
    var value = leadingNumber(logMAR)
    switch (vaNotationOf(notation)) {
    case VaNotation.Decimal:
        return fixed(logMARToDecimal(value), 2)
    case VaNotation.LogMAR:
        return fixed(value, 2)
    default:
        return fixed(logMARToSnellen(__snellenNumerator(notation), value), 0)
    }
}

// The LogMAR text with four decimals that a complete entry stores, "" for an empty
// entry, or undefined when the entry has no LogMAR value.
function vaStoredValue(text, notation) {
    if (text === "" || text === "-")
        return ""
    var number = leadingNumber(text)
    var logMAR
    switch (vaNotationOf(notation)) {
    case VaNotation.Decimal:
        logMAR = decimalToLogMAR(number)
        break
    case VaNotation.LogMAR:
        logMAR = number
        break
    default:
        logMAR = snellenToLogMAR(__snellenNumerator(notation), number)
    }
    return logMAR === undefined || isNaN(logMAR) ? undefined : fixed(logMAR, 4)
}

// --- one-line values of the additional information ---

// The patient column that a page stores with updatePatientField for each of the
// card's signals that carries one value.
var cardFieldColumns = {
    nameUpdated: "patient_name",
    birthdayUpdated: "patient_birthday",
    genderUpdated: "patient_gender",
    ethnicityUpdated: "patient_ethnicity",
    occupationUpdated: "patient_occupation",
    studentCurrentGradeUpdated: "patient_student_current_grade",
    academicQualificationUpdated: "patient_academic_qualification",
    phoneUpdated: "patient_phone",
    emailUpdated: "patient_email",
    organizationNameUpdated: "organization_name",
    organizationSiteUpdated: "organization_site",
    otherEyeConditionsUpdated: "other_eye_health_conditions",
    correctionGivenUpdated: "correction_given",
    commentsUpdated: "additional_comments"
}

// The value a page stores for one of those signals: "1" or "0" for the correction,
// every other value as it comes (no value is stored empty).
function cardFieldText(value) {
    if (value === true || value === false)
        return value ? "1" : "0"
    return value
}

// A value without content: none, the empty text, "-" or "--" (compared exactly).
function isBlank(value) {
    return value === undefined || value === null || value === "" || value === "-" || value === "--"
}

// --- address ---

var addressKeys = ["AddressLine1", "AddressLine2", "PostalCode", "City", "Country"]

// The address object from the stored text: its parts at ";" in key order, a missing
// part as ""; parts after the fifth are not read.
function parseAddress(text) {
    var parts = text === undefined || text === null ? [] : String(text).split(";")
    var address = {}
    for (var i = 0; i < addressKeys.length; ++i)
        address[addressKeys[i]] = i < parts.length ? parts[i] : ""
    return address
}

// The address while no patient is loaded.
function noPatientAddress() {
    var address = {}
    for (var i = 0; i < addressKeys.length; ++i)
        address[addressKeys[i]] = "-"
    return address
}

// --- ocular conditions ---

var eyeConditionKeys = ["Cataracts", "CornealInflammation", "CornealOpacity", "DryEye", "Glaucoma", "HighIOP",
                        "Keratoconus", "Presbyopia", "Pterygium", "Strabismus"]

function __storedKeys(text) {
    return text === undefined || text === null || text === "" ? [] : String(text).split(";")
}

// The ten conditions in their fixed order, each ticked when the stored text (keys
// joined by ";") holds its key exactly.
function parseEyeHealthConditions(text) {
    var stored = __storedKeys(text)
    return eyeConditionKeys.map(function (key) {
        return { key: key, checked: stored.indexOf(key) !== -1 }
    })
}

// The list that updatePatientEyeConditions takes: the model's elements in order,
// then the stored keys that are none of the ten, still ticked, so that saving the
// list keeps what this program does not show.
function eyeConditionsForStore(model, storedText) {
    var list = []
    for (var i = 0; i < model.count; ++i) {
        var element = model.get(i)
        list.push({ key: __cellText(element.key), checked: !!element.checked })
    }
    var unknown = __storedKeys(storedText).filter(function (key, index, keys) {
        return key !== "" && eyeConditionKeys.indexOf(key) === -1 && keys.indexOf(key) === index
    })
    for (var j = 0; j < unknown.length; ++j)
        list.push({ key: unknown[j], checked: true })
    return list
}
