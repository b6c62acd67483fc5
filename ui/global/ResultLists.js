.pragma library
.import BrenvikSolo.Cpp.Extensions 1.0 as Cpp

// One patient's measurements as the results screens list them: result entries built
// from the device shadow, the lists of one eye filtered, ordered and converted to the
// user's display units, result sets gathered for the timeline, and the texts a result
// card shows and copies. The connected-device page and the patient page share these;
// lists are changed in place and returned, never copied, unless a function says so.

// --- result entries from the device shadow ---

var __numberKeys = ["s", "c", "a", "se", "spotSize"]
for (var __z = 3; __z <= 20; ++__z)
    __numberKeys.push("zk" + __z)

var __entryDefaults = {
    s: 0, c: 0, a: 0, se: 0, kErrorType: 0, k1Mm: 0, k2Mm: 0, k1Diopter: 0, k2Diopter: 0, k1Axis: 0, k2Axis: 0,
    kAvgMm: 0, kAvgDiopter: 0, kCylDiopter: 0, kCylAxis: 0, kPupilSize: 0, kPupilSizeMax: 0, kPupilSizeMin: 0,
    kPupilSizeSTD: 0, spotSize: 0, distance: 0, measureMode: 0, softwareVersion: "", isFoggingResult: false
}
for (var __d = 3; __d <= 20; ++__d)
    __entryDefaults["zk" + __d] = 0

// The shortest decimal text that reads back as the same number; -0 is "0".
function numberText(value) {
    var number = Number(value)
    return number === 0 ? "0" : String(number)
}

// The measured values of an entry; a stored record lacking one leaves it unavailable.
var __measuredKeys = ["s", "c", "a", "se", "k1Mm", "k2Mm", "k1Diopter", "k2Diopter", "k1Axis", "k2Axis", "kAvgMm",
                      "kAvgDiopter", "kCylDiopter", "kCylAxis"]
for (var __m = 3; __m <= 20; ++__m)
    __measuredKeys.push("zk" + __m)

// Completes an entry in place: every field present (a stored NULL, which reads as null
// or as an empty text, takes the default too), the refraction and Zernike values as
// decimal text.
function normalizeResultEntry(entry) {
    for (var key in __entryDefaults) {
        var value = entry[key]
        if (value === undefined || value === null || (value === "" && typeof __entryDefaults[key] === "number"))
            entry[key] = __entryDefaults[key]
    }
    for (var i = 0; i < __numberKeys.length; ++i) {
        var value = entry[__numberKeys[i]]
        if (value === undefined || value === null)
            entry[__numberKeys[i]] = "0"
        else if (typeof value === "number")
            entry[__numberKeys[i]] = numberText(value)
    }
    return entry
}

// A result read from the database: a measured value the record lacks (no column, a
// NULL, an empty text) becomes NaN, "NaN" as decimal text, so the card shows "-" and
// the screening takes it as unavailable rather than as 0; then as normalizeResultEntry.
function storedResultEntry(entry) {
    for (var i = 0; i < __measuredKeys.length; ++i) {
        var value = entry[__measuredKeys[i]]
        if (value === undefined || value === null || value === "")
            entry[__measuredKeys[i]] = NaN
    }
    return normalizeResultEntry(entry)
}

// One element of the shadow's "rightEye" or "leftEye" array as a result entry: four
// members or fewer make a failed measurement, more a good one.
function resultEntryFromShadow(element, serialNumber, patientId, resetIndex) {
    var entry = {
        display: element.display, resultNumber: element.resultNumber, dateTime: element.dateTime,
        serialNumber: serialNumber, patientId: patientId, resetIndex: resetIndex
    }
    if (Object.keys(element).length <= 4) {
        entry.errorType = element.errorType
        return normalizeResultEntry(entry)
    }
    var same = ["s", "c", "a", "se", "kErrorType", "k1Mm", "k2Mm", "k1Diopter", "k2Diopter", "k1Axis", "k2Axis",
                "kAvgMm", "kAvgDiopter", "kPupilSize", "kPupilSizeMax", "kPupilSizeMin", "spotSize", "distance",
                "softwareVersion", "isFoggingResult"]
    for (var i = 0; i < same.length; ++i) {
        if (same[i] in element)
            entry[same[i]] = element[same[i]]
    }
    var renamed = { kCylDiopter: "kCylinder_D", kCylAxis: "kCylinder_A", kPupilSizeSTD: "kPupilSizeStd",
                    measureMode: "measure_mode" }
    for (var key in renamed) {
        if (renamed[key] in element)
            entry[key] = element[renamed[key]]
    }
    for (var z = 3; z <= 20; ++z) {
        if (("z" + z) in element)
            entry["zk" + z] = element["z" + z]
    }
    entry.goodResultNumber = element.goodResultNumber + 1
    entry.screeningAvailable = true
    var derived = ["hyperopia", "myopia", "astigmatism", "anisometropia", "strabismus", "kAnisometropia",
                   "kAstigmatism", "rmshoa"]
    for (var j = 0; j < derived.length; ++j)
        entry[derived[j]] = 0
    entry.anisometropiaAvailable = false
    entry.kAnisometropiaAvailable = false
    entry.rmshoaAvailable = false
    return normalizeResultEntry(entry)
}

// Version texts compared part by part as numbers, a missing or unreadable part as 0.
// `stripCurrent` first removes from the current version every character that is
// neither a digit nor a point ("8.0.0-beta2" compares as 8.0.2).
function isVersionAtLeast(currentVersion, minimumVersion, stripCurrent) {
    var current = currentVersion ? String(currentVersion) : "0.0.0"
    if (stripCurrent === undefined || stripCurrent)
        current = current.replace(/[^0-9.]/g, "")
    var minimum = minimumVersion ? String(minimumVersion) : "0.0.0"
    var a = current.split(".")
    var b = minimum.split(".")
    for (var i = 0; i < Math.max(a.length, b.length); ++i) {
        var x = i < a.length ? Number(a[i]) : 0
        var y = i < b.length ? Number(b[i]) : 0
        x = isNaN(x) ? 0 : x
        y = isNaN(y) ? 0 : y
        if (x !== y)
            return x > y
    }
    return true
}

// --- one eye's list ---

// Removes the entries the device does not display. With `renumber` (the patient page,
// whose stored results are all displayed) nothing is removed and the entries are
// numbered from the list's length down to 1 instead.
function filterResults(results, renumber) {
    if (renumber) {
        for (var p = 0; p < results.count; ++p)
            results.setProperty(p, "goodResultNumber", results.count - p)
        return results
    }
    for (var i = results.count - 1; i >= 0; --i) {
        if (results.get(i).display === false)
            results.remove(i)
    }
    return results
}

// Highest good-result number first; equal numbers keep their order.
function sortResults(results) {
    for (var i = 1; i < results.count; ++i) {
        var number = results.get(i).goodResultNumber
        for (var j = 0; j < i; ++j) {
            if (number > results.get(j).goodResultNumber) {
                results.move(i, j, 1)
                break
            }
        }
    }
    return results
}

function getNTests(results) {
    var n = 0
    for (var i = 0; i < results.count; ++i) {
        if (results.get(i).display === true)
            ++n
    }
    return n
}

// An option as the C++ side takes it; anything but a whole number acts as an unknown one.
function __option(value) {
    return Number.isInteger(value) ? value : -1
}

// The program's one rounding rule (DisplayUnits): halves away from zero on the decimal
// value, so that 1.005 at 1/100 D is 1.01 as it reads.
function applyDiopterPrecision(value, diopterPrecision) {
    return Cpp.DisplayUnits.applyDiopterPrecision(Number(value), __option(diopterPrecision))
}

function applyAxisPrecision(value, axisPrecision) {
    return Cpp.DisplayUnits.applyAxisPrecision(parseInt(String(value), 10), __option(axisPrecision))
}

function __turnAxis(axis) {
    return axis + 90 > 180 ? axis - 90 : axis + 90
}

function applyFinalRxCylinderNotation(s, c, a, cylinderNotation) {
    if (cylinderNotation === 1 && c !== 0)
        return { S: s + c, C: -c, A: __turnAxis(a) }
    return { S: s, C: c, A: a }
}

function applyKerAxisCylinderNotation(kCylinderDiopter, kCylinderAxis, cylinderNotation) {
    if (cylinderNotation === 1 && kCylinderDiopter !== 0)
        return { KCylinderAxis: __turnAxis(kCylinderAxis), kCylDiopter: -kCylinderDiopter }
    return { KCylinderAxis: kCylinderAxis, kCylDiopter: kCylinderDiopter }
}

// The corneal power of a radius with the keratometric index option, converted as the
// CSV export and the screening convert it.
function applyKerIndexNotation(radiusMm, keratometryIndex) {
    return Cpp.DisplayUnits.cornealPower(Number(radiusMm), __option(keratometryIndex))
}

function __hasRadii(entry) {
    var radii = [entry.k1Mm, entry.k2Mm, entry.kAvgMm]
    for (var i = 0; i < radii.length; ++i) {
        var radius = Number(radii[i])
        if (radii[i] === null || radii[i] === "" || !isFinite(radius) || radius === 0)
            return false
    }
    return true
}

// `settings`: diopterPrecision, axisPrecision, cylinderNotation, keratometryIndex and
// deviceModel (0, the basic model, leaves the keratometry as delivered).
function setDisplayConfiguration(results, settings) {
    for (var i = 0; i < results.count; ++i) {
        var entry = results.get(i)
        var rx = applyFinalRxCylinderNotation(Number(entry.s), Number(entry.c), Number(entry.a),
                                              settings.cylinderNotation)
        results.setProperty(i, "s", numberText(applyDiopterPrecision(rx.S, settings.diopterPrecision)))
        results.setProperty(i, "c", numberText(applyDiopterPrecision(rx.C, settings.diopterPrecision)))
        results.setProperty(i, "a", numberText(applyAxisPrecision(rx.A, settings.axisPrecision)))
        results.setProperty(i, "se", numberText(applyDiopterPrecision(entry.se, settings.diopterPrecision)))
        // The basic model leaves the keratometry as delivered; so does a result without
        // radii (a refraction-only result read from the database), which has no powers.
        if (settings.deviceModel === 0 || !__hasRadii(entry))
            continue
        var k1 = applyKerIndexNotation(entry.k1Mm, settings.keratometryIndex)
        var k2 = applyKerIndexNotation(entry.k2Mm, settings.keratometryIndex)
        var km = applyKerIndexNotation(entry.kAvgMm, settings.keratometryIndex)
        var cyl = applyKerAxisCylinderNotation(k1 - k2, entry.kCylAxis, settings.cylinderNotation)
        results.setProperty(i, "k1Diopter", k1)
        results.setProperty(i, "k2Diopter", k2)
        results.setProperty(i, "kAvgDiopter", km)
        results.setProperty(i, "kCylDiopter", cyl.kCylDiopter)
        results.setProperty(i, "kCylAxis", cyl.KCylinderAxis)
    }
    return results
}

// "yyyy-MM-dd HH:mm" as "dd/MM/yyyy HH:mm".
function convertToDisplay(isoText) {
    var parts = String(isoText).split(" ")
    var date = parts[0].split("-")
    return date[2] + "/" + date[1] + "/" + date[0] + " " + parts[1]
}

// A device date "yyyy-MM-dd HH:mm[:ss]" in the stored form "dd/MM/yyyy HH:mm"; any
// other value as it is.
function storedTimestamp(value) {
    var match = typeof value === "string" ? /^(\d{4})-(\d{2})-(\d{2}) (\d{2}):(\d{2})/.exec(value) : null
    return match ? match[3] + "/" + match[2] + "/" + match[1] + " " + match[4] + ":" + match[5] : value
}

// A result set's date in year-month-day order: the device's dates already are, the
// database's "dd/MM/yyyy HH:mm[:ss]" are turned round.
function sortKeyOf(dateTime) {
    var text = String(dateTime)
    var match = /^(\d{2})\/(\d{2})\/(\d{4})(.*)$/.exec(text)
    return match ? match[3] + "-" + match[2] + "-" + match[1] + match[4] : text
}

// --- result sets ---

// A list model's entry as a plain object of its values.
function plainEntry(entry) {
    var plain = {}
    for (var key in entry) {
        var type = typeof entry[key]
        if (key !== "objectName" && type !== "function" && type !== "object" && type !== "undefined")
            plain[key] = entry[key]
    }
    return plain
}

function __copyInto(target, source) {
    for (var i = 0; i < source.count; ++i)
        target.append(plainEntry(source.get(i)))
}

// The result sets of two eye lists, keyed by patient number, serial number and reset
// index joined with "_". `makeList()` returns a new empty list model owned by the
// caller; `settings` as for setDisplayConfiguration, plus `renumber` (filterResults);
// `derive(group)`, when given, writes the derived screening values into the group's
// two converted lists. The eye lists themselves are not changed.
function groupResults(leftResults, rightResults, settings, makeList, derive) {
    var groups = {}
    var order = []
    var passes = [[leftResults, "leftResults"], [rightResults, "rightResults"]]
    for (var p = 0; p < passes.length; ++p) {
        var list = passes[p][0]
        for (var i = 0; i < list.count; ++i) {
            var entry = list.get(i)
            var key = String(entry.patientId) + "_" + String(entry.serialNumber) + "_" + String(entry.resetIndex)
            if (!(key in groups)) {
                groups[key] = {
                    date: entry.dateTime, patientId: String(entry.patientId), serialNumber: String(entry.serialNumber),
                    resetIndex: String(entry.resetIndex), sortKey: sortKeyOf(entry.dateTime),
                    rightResults: makeList(), leftResults: makeList(), nRightTests: 0, nLeftTests: 0
                }
                order.push(key)
            }
            groups[key][passes[p][1]].append(plainEntry(entry))
        }
    }
    for (var g = 0; g < order.length; ++g) {
        var group = groups[order[g]]
        group.rawRightResults = makeList()
        group.rawLeftResults = makeList()
        __copyInto(group.rawRightResults, group.rightResults)
        __copyInto(group.rawLeftResults, group.leftResults)
        setDisplayConfiguration(sortResults(filterResults(group.rightResults, settings.renumber)), settings)
        setDisplayConfiguration(sortResults(filterResults(group.leftResults, settings.renumber)), settings)
        group.nRightTests = getNTests(group.rightResults)
        group.nLeftTests = getNTests(group.leftResults)
        if (derive)
            derive(group)
    }
    return groups
}

// The result sets newest first.
function orderResults(grouped) {
    var groups = []
    for (var key in grouped)
        groups.push(grouped[key])
    groups.sort(function(x, y) { return y.sortKey.localeCompare(x.sortKey) })
    return groups
}

// --- screening rows ---

var __keratometryPowers = ["k1Diopter", "k2Diopter", "kAvgDiopter", "kCylDiopter"]
var __refractionKeys = ["s", "c", "a"]

function __lacking(value) {
    return typeof value === "number" && isNaN(value)
}

// A plain copy of an entry as the screening evaluation reads it. A keratometry whose
// powers are not finite (a radius of 0, a value that is not a number) counts as a
// failed keratometry, so no keratometry factor is judged on it.
function screeningRow(entry) {
    var row = plainEntry(entry)
    for (var n = 0; n < __numberKeys.length; ++n) {
        if (row[__numberKeys[n]] === "NaN")
            row[__numberKeys[n]] = NaN
    }
    // A result whose record lacks the sphere, cylinder or axis is screened as one
    // without refraction (and, refraction-only, without keratometry), so no factor is
    // judged on a value it does not have.
    if (__refractionKeys.some(function(key) { return __lacking(row[key]) })) {
        if (Number(row.measureMode) === 1 && Number(row.kErrorType) === 0)
            row.kErrorType = -1
        row.measureMode = 2
    }
    for (var i = 0; i < __keratometryPowers.length; ++i) {
        if (!isFinite(Number(row[__keratometryPowers[i]])) && Number(row.kErrorType) === 0)
            row.kErrorType = -1
    }
    return row
}

function screeningRows(results) {
    var rows = []
    for (var i = 0; i < results.count; ++i)
        rows.push(screeningRow(results.get(i)))
    return rows
}

// Writes the derived values `rows` (one object per entry, in list order) into a list.
function writeDerivedValues(results, rows) {
    for (var i = 0; i < results.count && i < rows.length; ++i) {
        for (var key in rows[i])
            results.setProperty(i, key, rows[i][key])
    }
}

// A verdict shows only when the evaluation judged at least one factor: when every
// category skipped the result, "passed" says nothing.
function screeningJudged(evaluation) {
    if (!evaluation || !evaluation.categories)
        return false
    for (var name in evaluation.categories) {
        var results = evaluation.categories[name].results || []
        for (var i = 0; i < results.length; ++i) {
            if (!results[i].skipped)
                return true
        }
    }
    return false
}

// --- a result card's texts ---

// The card's value rows: two decimals by the program's one rounding rule, "+" before a
// positive value, then the unit; a value that is not a finite number shows "-".
function cardNumber(value, unit) {
    var number = Number(value)
    if (!isFinite(number))
        return "-"
    var text = Cpp.DisplayUnits.fixed(number, 2)
    if (text === "-0.00")
        text = "0.00"
    return (number > 0 && text !== "0.00" ? "+" : "") + text + " " + unit
}

function cardAxis(value) {
    var number = Number(value)
    return isFinite(number) ? String(Math.trunc(number)) + "\u00BA" : "-"
}

// The copy's values: two decimals, no sign added, the unit right after the number.
function copyNumber(value, unit) {
    var number = Number(value)
    return isFinite(number) ? Cpp.DisplayUnits.fixed(number, 2) + unit : "-"
}

// The translation id of the keratometry error text of a device code, "" for none.
function keratometryErrorTextId(errorType) {
    var ids = ["", "KeraError1", "KeraError2", "KeraError3", "KeraError2", "KeraError3", "KeraError3",
               "KeraError4", "KeraError5"]
    return errorType >= 1 && errorType < ids.length ? ids[errorType] : ""
}

// "OD Test 2/3", or with the eyes as R and L, "R Test 2/3".
function cardTitle(card, texts) {
    var eye = card.eyeNotation === 0 ? texts.PatientRecord[card.eye]
                                     : (card.eye === "OD" ? texts.Settings.R : texts.Settings.L)
    return eye + " " + texts.PatientRecord.Test + " " + card.test + "/" + card.nTests
}

// Hours and minutes of a "date time" text; "" when it has no time.
function cardTime(date) {
    var text = String(date)
    var blank = text.indexOf(" ")
    if (blank < 0)
        return ""
    return text.substring(blank + 1).split(":").slice(0, 2).join(":")
}

var copySeparator = "----------------------"

// The lines a result card copies to the clipboard. `card` carries the card's values,
// `errorText` is its keratometry error text.
function copyLines(card, texts, errorText) {
    var t = texts.PatientRecord
    var refractionKeys = [t.Sph, t.Cyl, t.Axis, t.SE]
    var keratometryKeys = [t.K1, t.A1, t.K2, t.A2, t.Kmean, t.Cyl, t.Axis]
    var dashes = function(keys) { return keys.map(function(key) { return key + ": -" }) }
    var refraction = [t.Sph + ": " + copyNumber(card.s, "D"), t.Cyl + ": " + copyNumber(card.c, "D"),
                      t.Axis + ": " + copyNumber(card.a, "\u00BA"), t.SE + ": " + copyNumber(card.se, "D")]
    var unit = card.keratometryMm ? "mm" : "D"
    var k = function(mm, dioptre) { return copyNumber(card.keratometryMm ? mm : dioptre, unit) }
    var axis = function(value) { return isFinite(Number(value)) ? Math.trunc(Number(value)) + "\u00BA" : "-" }
    var keratometry = [t.K1 + ": " + k(card.k1Mm, card.k1Diopter), t.A1 + ": " + axis(card.k1Axis),
                       t.K2 + ": " + k(card.k2Mm, card.k2Diopter), t.A2 + ": " + axis(card.k2Axis),
                       t.Kmean + ": " + k(card.kAvgMm, card.kAvgDiopter),
                       t.Cyl + ": " + copyNumber(card.kCylDiopter, "D"), t.Axis + ": " + axis(card.kCylAxis)]
    // A keratometry-only result has no refraction to copy, whatever the card shows.
    var lines = [copySeparator, cardTitle(card, texts), String(card.date)]
    lines = lines.concat(card.measureMode === 2 ? dashes(refractionKeys) : refraction, [copySeparator])
    if (!card.keratometry)
        return lines
    if (card.kErrorType !== 0)
        return lines.concat([errorText, copySeparator])
    return lines.concat(card.measureMode === 1 ? dashes(keratometryKeys) : keratometry, [copySeparator])
}

// The stored unit display options (the facade's object, keyed as it names them) hold
// the eight values a screen shows, given in the order of t_UnitDisplayOptions.
var unitOptionNames = ["DiopterPrecision", "AxisPrecision", "CylinderNotation", "EyeNotation", "KeratometryUnit",
                       "KeratometryIndex", "MatchCurrentDevice", "VaNotation"]
function sameUnitOptions(stored, values) {
    return unitOptionNames.every(function(name, i) { return stored && stored[name] === values[i] })
}
