#pragma once

// How measurement values are displayed. Each member is an index into the choices
// of the options screen:
//   diopterPrecision   0.25 D, 0.125 D, 0.01 D
//   axisPrecision      1, 5, 10 degrees
//   cylinderNotation   minus, plus cylinder
//   eyeNotation        OD / OS, R / L
//   keratometryUnit    millimetres, diopters
//   keratometryIndex   1.3315, 1.332, 1.336, 1.3375, 1.338
//   matchCurrentDevice 0 off, 1 take the connected device's own unit settings
//   vaNotation         decimal, logMAR, Snellen feet, Snellen metres
// -1 means "not read yet".
struct t_UnitDisplayOptions
{
    int diopterPrecision = -1;
    int axisPrecision = -1;
    int cylinderNotation = -1;
    int eyeNotation = -1;
    int keratometryUnit = -1;
    int keratometryIndex = -1;
    int matchCurrentDevice = -1;
    int vaNotation = -1;
};
