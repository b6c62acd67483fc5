#pragma once

// Conversions of stored measurements (minus cylinder, full precision, corneal radii
// in millimetres) into the units the user chose. One family, two variants:
//   Columns         what the CSV columns hold: an integer axis, axis 90 turns to 180,
//                   the spherical equivalent is recomputed, the corneal axis turns
//                   with its cylinder, a negative radius gives a negative power;
//   MeasurementMap  what screening reads: a real axis, axis 90 turns to 0, the
//                   spherical equivalent stays as stored, axes are always rounded
//                   (to 1 degree at the finest), corneal axes stay as stored and
//                   only a positive radius has a power.
// Rounding is half away from zero on the decimal value throughout (DecimalRounding).
namespace UnitDisplayConversion {

enum class Variant { Columns, MeasurementMap };

// Sphere, cylinder and axis of a minus-cylinder refraction turned into `notation`
// (1 plus cylinder, anything else leaves them). A zero cylinder is never turned.
void applyCylinderNotation(Variant variant, double& sphere, double& cylinder, double& axis,
                           double& sphericalEquivalent, int notation);

// 0.25 D (0 and undefined options), 0.125 D (1) or 0.01 D (2).
void applyDiopterPrecision(double& value, int precision);

// 1 degree (0; Columns leaves the axis unchanged), 5 degrees (1 and undefined
// options) or 10 degrees (2).
void applyAxisPrecision(Variant variant, double& axis, int precision);

// The constant of the keratometric index option; 337.5 outside 0..4.
double keratometricConstant(int keratometryIndex);

// Corneal power in dioptres from a radius in millimetres; NaN from a NaN radius.
double cornealPower(Variant variant, double radiusMm, int keratometryIndex);

// The corneal cylinder in `notation`; Columns also turns its axis by 90 degrees.
void applyCornealCylinderNotation(Variant variant, double& cylinder, double& axis, int notation);

} // namespace UnitDisplayConversion
