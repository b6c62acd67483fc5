// Result groups in the shape the connected-device and patient pages hand to their
// toolbars: per group the row counts and one list model of result rows per eye.
.pragma library

function listModel(parent, rows) {
    const model = Qt.createQmlObject("import QtQuick; ListModel {}", parent)
    for (const row of rows)
        model.append(row)
    return model
}

// groups: [{ right: [rows], left: [rows] }, ...]
function resultGroups(parent, groups) {
    return groups.map(group => ({
        nRightTests: group.right.length,
        nLeftTests: group.left.length,
        rightResults: listModel(parent, group.right),
        leftResults: listModel(parent, group.left)
    }))
}

// A result row with the values of every column; `fields` overrides some.
function result(fields) {
    const row = {
        dateTime: "12/03/2024 10:15:00", s: -1.25, c: -0.5, a: 180, se: -1.5, measureMode: 0, kErrorType: 0,
        k1Mm: 7.8, k2Mm: 7.6, kAvgMm: 7.7, k1Diopter: 43.27, k2Diopter: 44.41, kAvgDiopter: 43.83,
        kCylDiopter: -1.14, k1Axis: 175, k2Axis: 85, kCylAxis: 175
    }
    return Object.assign(row, fields || {})
}

// The current-glasses table: rows sphere, cylinder, axis, spherical equivalent and
// four rows the checks do not read, with the columns OD and OS.
function glasses(parent, od, os) {
    const rows = []
    for (let i = 0; i < 8; ++i)
        rows.push({ OD: i < 4 ? od[i] : "-", OS: i < 4 ? os[i] : "-" })
    return listModel(parent, rows)
}
