/*
 * Changes stored minus-cylinder values into display units in the caller's own doubles; the corneal
 * power is returned instead. The functions share no state, and Variant picks the edge cases. The
 * CSV export applies notation before precision, and the order matters: sphere -1.12 with cylinder
 * -0.12 turns to -1.24 and rounds to -1.25, while rounding first gives -1.00 with no cylinder left
 * to turn.
 */
#include "unitdisplayconversion.h"

#include "decimalrounding.h"

#include <cmath>

namespace UnitDisplayConversion {

namespace {
constexpr int kPlusCylinder = 1;

double turnedAxis(Variant variant, double axis)
{
    // Columns keep 90 on the lower side of the turn (90 → 180); the map keeps it on
    // the upper side (90 → 0). Both name the same meridian.
    const bool lowerSide = variant == Variant::Columns ? axis <= 90 : axis < 90;
    return lowerSide ? axis + 90 : axis - 90;
}
} // namespace

void applyCylinderNotation(Variant variant, double& sphere, double& cylinder, double& axis,
                           double& sphericalEquivalent, int notation)
{
    // Negating a zero cylinder would give -0.0 and turn an axis that has no direction to name.
    if (notation != kPlusCylinder || cylinder == 0)
        return;
    // The sphere takes the cylinder before its sign flips: -2.00 / -1.00 x 30 becomes -3.00 /
    // +1.00 x 120.
    sphere += cylinder;
    cylinder = -cylinder;
    axis = turnedAxis(variant, axis);
    if (variant == Variant::Columns)
        sphericalEquivalent = sphere + cylinder / 2;
}

void applyDiopterPrecision(double& value, int precision)
{
    value = DecimalRounding::toFraction(value, precision == 1 ? 8 : precision == 2 ? 100 : 4);
}

void applyAxisPrecision(Variant variant, double& axis, int precision)
{
    if (precision == 0) {
        if (variant == Variant::MeasurementMap)
            axis = DecimalRounding::toMultiple(axis, 1);
        return;
    }
    axis = DecimalRounding::toMultiple(axis, precision == 2 ? 10 : 5);
}

double keratometricConstant(int keratometryIndex)
{
    // Each constant is (index - 1) * 1000, because the radius is in millimetres: 1.3315 gives
    // 331.5.
    switch (keratometryIndex) {
    case 0:
        return 331.5;
    case 1:
        return 332.0;
    case 2:
        return 336.0;
    case 4:
        return 338.0;
    // Option 3 lands here too, as does the unread -1.
    default:
        return 337.5;
    }
}

double cornealPower(Variant variant, double radiusMm, int keratometryIndex)
{
    // A lacking radius (NaN) has a lacking power in either variant.
    const bool hasPower = variant == Variant::Columns ? radiusMm != 0 : radiusMm > 0 || std::isnan(radiusMm);
    return hasPower ? keratometricConstant(keratometryIndex) / radiusMm : 0.0;
}

void applyCornealCylinderNotation(Variant variant, double& cylinder, double& axis, int notation)
{
    if (notation != kPlusCylinder || cylinder == 0)
        return;
    cylinder = -cylinder;
    if (variant == Variant::Columns)
        axis = turnedAxis(variant, axis);
}

} // namespace UnitDisplayConversion
