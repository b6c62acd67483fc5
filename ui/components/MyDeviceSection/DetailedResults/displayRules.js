.pragma library
.import BrenvikSolo.Cpp.Extensions 1.0 as Cpp

// The detailed results screen's own rules for showing a result: precision,
// cylinder notation and keratometric index of the unit display options, the date
// of its top bar and the fixed-point texts of its panes. The rounding itself is the
// program's one rule, the C++ one DisplayUnits exposes, so that a value shows the same
// digits here, on the result cards, in the report and in the exports.

// A stored value as a number: the whole text must form one (blanks around it are
// ignored, an empty text is 0); anything else is not a number.
function toNumber(value) {
    return Number(value)
}

// The leading numeric part of a text; a number passes unchanged.
function leadingNumber(value) {
    return typeof value === "number" ? value : parseFloat(value)
}

// Plus-cylinder notation (1) transposes a cylinder other than 0; every other
// notation leaves the values as the device delivered them.
function applyFinalRxCylinderNotation(s, c, a, cylinderNotation) {
    if (cylinderNotation === 1 && c !== 0)
        return { "S": s + c, "C": -c, "A": turnedAxis(a) }
    return { "S": s, "C": c, "A": a }
}

function turnedAxis(a) {
    return a + 90 > 180 ? a - 90 : a + 90
}

// An option as the C++ side takes it; anything but a whole number acts as an unknown one.
function optionNumber(value) {
    return Number.isInteger(value) ? value : -1
}

// Steps of 1/8 D (1), 1/100 D (2) or 1/4 D (any other value), halves away from zero on
// the decimal value, as everywhere in the program.
function applyDiopterPrecision(value, diopterPrecision) {
    return Cpp.DisplayUnits.applyDiopterPrecision(leadingNumber(value), optionNumber(diopterPrecision))
}

// The axis made whole toward zero, then in steps of 1° (0), 10° (2) or 5° (any other value).
function applyAxisPrecision(value, axisPrecision) {
    const whole = typeof value === "number" ? Math.trunc(value) : parseInt(value, 10)
    return Cpp.DisplayUnits.applyAxisPrecision(whole, optionNumber(axisPrecision))
}

// The constant K of power = K / radius (dioptres from millimetres) by the keratometric
// index option; an unknown option takes 337.5.
function keratometricConstant(keratometryIndex) {
    return Cpp.DisplayUnits.keratometricConstant(optionNumber(keratometryIndex))
}

// The corneal power of a radius, converted as the result cards and the CSV export
// convert it; a radius of 0 has none (NaN).
function applyKerIndexNotation(value, keratometryIndex) {
    return Cpp.DisplayUnits.cornealPower(toNumber(value), optionNumber(keratometryIndex))
}

function applyKerAxisCylinderNotation(kCylinderDiopter, KCylinderAxis, cylinderNotation) {
    if (cylinderNotation === 1 && kCylinderDiopter !== 0)
        return { "KCylinderAxis": turnedAxis(KCylinderAxis), "kCylDiopter": -kCylinderDiopter }
    return { "KCylinderAxis": KCylinderAxis, "kCylDiopter": kCylinderDiopter }
}

function hasRoles(row, roles) {
    return row !== undefined && row !== null && roles.every(role => row[role] !== undefined)
}

// The refraction shown for a result row under the options, or null when the row lacks
// one of s, c and a. The transposition works on the unrounded values.
function shownRefraction(row, options) {
    if (!hasRoles(row, ["s", "c", "a"]))
        return null
    const rx = applyFinalRxCylinderNotation(toNumber(row.s), toNumber(row.c), toNumber(row.a),
                                            options.cylinderNotation)
    return {
        "s": applyDiopterPrecision(rx.S, options.diopterPrecision),
        "c": applyDiopterPrecision(rx.C, options.diopterPrecision),
        "a": applyAxisPrecision(rx.A, options.axisPrecision),
        "se": applyDiopterPrecision(row.se, options.diopterPrecision)
    }
}

// The keratometry shown for a result row of the keratometry model, or null when it has
// none. Powers always come from the radii with the selected index; no precision applies.
function shownKeratometry(row, options) {
    const roles = ["k1Diopter", "k2Diopter", "kAvgDiopter", "kCylDiopter", "k1Axis", "k2Axis", "kCylAxis"]
    if (!hasRoles(row, roles))
        return null
    const k1 = applyKerIndexNotation(row.k1Mm, options.keratometryIndex)
    const k2 = applyKerIndexNotation(row.k2Mm, options.keratometryIndex)
    const cylinder = applyKerAxisCylinderNotation(k1 - k2, toNumber(row.kCylAxis), options.cylinderNotation)
    return {
        "k1Mm": toNumber(row.k1Mm), "k2Mm": toNumber(row.k2Mm), "kAvgMm": toNumber(row.kAvgMm),
        "k1Diopter": k1, "k2Diopter": k2,
        "kAvgDiopter": applyKerIndexNotation(row.kAvgMm, options.keratometryIndex),
        "kCylDiopter": cylinder.kCylDiopter,
        "k1Axis": toNumber(row.k1Axis), "k2Axis": toNumber(row.k2Axis), "kCylAxis": cylinder.KCylinderAxis
    }
}

// The six options the device shadow's settings give; null when the text is no shadow.
function shadowOptions(shadowText, keys) {
    let shadow
    try {
        shadow = JSON.parse(shadowText)
    } catch (e) {
        return null
    }
    const settings = shadow ? shadow[keys.settings] : undefined
    if (!settings || typeof settings !== "object")
        return null
    const option = key => settings[key] === undefined ? -1 : Number(settings[key])
    return {
        "diopterPrecision": option(keys.diopterPrecision),
        "axisPrecision": option(keys.axisPrecision),
        "cylinderNotation": option(keys.cylinderNotation),
        "eyeNotation": option(keys.eyeNotation),
        "keratometryUnit": option(keys.keratometryUnit),
        "keratometryIndex": option(keys.keratometryIndex)
    }
}

// The measurement date as year-month-day: day-first and year-first dates with "/" or
// "-"; the time is dropped. Any other text is returned unchanged.
function formatPatientDate(date) {
    if (!date)
        return ""
    const datePart = String(date).split(" ")[0]
    const parts = datePart.split(datePart.indexOf("/") >= 0 ? "/" : "-")
    if (parts.length !== 3)
        return date
    if (parts[2].length === 4)
        return parts[2] + "-" + parts[1] + "-" + parts[0]
    if (parts[0].length === 4)
        return parts[0] + "-" + parts[1] + "-" + parts[2]
    return date
}

// A value with a fixed number of decimals, rounded by the program's one rule (halves
// away from zero on the decimal value: 42.275 shows 42.28); a negative value keeps its
// sign even when it rounds to zero, negative zero does not. A value that is not finite
// shows "-".
function fixed(value, decimals) {
    const number = Number(value)
    return Number.isFinite(number) ? Cpp.DisplayUnits.fixed(number, decimals) : "-"
}

// An axis in whole degrees, made whole toward zero, with the axis mark (U+00BA).
function axisText(value) {
    const number = Number(value)
    return Number.isFinite(number) ? String(Math.trunc(number) + 0) + "\u00ba" : "-"
}

// A cylinder's axis: "-" when there is no cylinder (zero of either sign).
function cylinderAxisText(cylinder, axis) {
    return Number(cylinder) === 0 ? "-" : axisText(axis)
}

// A pupil figure in millimetres; exactly 0 stands for no value.
function pupilText(value) {
    const number = Number(value)
    return (number === 0 ? " - " : fixed(number, 2)) + " mm"
}

// The number of the result among its eye's results as the result card shows it.
function testLabel(test, nTest, isDevicePage) {
    return (isDevicePage ? nTest - test + 1 : test) + "/" + nTest
}

// A prescription table's column of one eye: the cells of rows 0 .. count - 1 - skipped.
function prescriptionColumn(model, eye, skipped) {
    const cells = []
    if (!model)
        return cells
    for (let i = 0; i < model.count - skipped; ++i)
        cells.push(model.get(i)[eye])
    return cells
}

// A prescription exists when it holds a sphere, or a cylinder other than 0.
function prescriptionAvailable(cells) {
    return cells.length > 1 && (cells[0] !== "-" || (cells[1] !== "-" && cells[1] !== 0))
}

// The 21 Zernike coefficients of the first row that carries zk3 (j = 0 to 2 as 0), or
// the three zeros when no row does.
function zernikeList(model) {
    const list = [0, 0, 0]
    for (let i = 0; model && i < model.count; ++i) {
        const row = model.get(i)
        if (row.zk3 === undefined)
            continue
        for (let j = 3; j <= 20; ++j)
            list.push(row["zk" + j])
        break
    }
    return list
}

// The pupil diameter to analyse, or 0 when the row holds none: 0, an empty or a
// non-numeric text mean no aberrometry for this result.
function pupilDiameter(spotSize) {
    const diameter = leadingNumber(spotSize)
    return Number.isFinite(diameter) && diameter > 0 ? diameter : 0
}

// The amplitude scale of the wavefront view and its legend for a largest value m (at
// least 0.1): the step, the first of 0.1, 0.2, 0.5, 1, 2, 5 … that covers m in at most
// five steps, and the range out to a whole number of steps on each side of 0. The
// ticks run from the top down, every one a whole number of steps, so that the view's
// axis and the legend show the same evenly spaced values.
function amplitudeScale(m) {
    const tenths = Math.max(1, Math.round(m * 10))
    let step = 1
    for (let unit = 1; ; unit *= 10) {
        const found = [1, 2, 5].find(f => Math.ceil(tenths / (f * unit)) <= 5)
        if (found !== undefined) {
            step = found * unit
            break
        }
    }
    const half = Math.ceil(tenths / step)
    const ticks = []
    for (let k = half; k >= -half; --k)
        ticks.push(k * step / 10)
    return { "top": half * step / 10, "segments": 2 * half, "ticks": ticks }
}
