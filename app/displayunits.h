#pragma once

#include <QObject>

// The unit conversions and the rounding of the result screens (registered as the
// singleton DisplayUnits), so that the cards, the detailed results, the screening pages
// and what they hand to the report convert and round as the CSV export, the report and
// the screening do: half away from zero on the decimal value (DecimalRounding).
class DisplayUnits : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Registers the singleton in BrenvikSolo.Cpp.Extensions 1.0.
    static void registerInQml();

    // The corneal power in dioptres of a radius in millimetres with the keratometric
    // index option (0..4; any other takes 1.3375), as the CSV export converts it. A
    // radius of 0 or NaN has no power: NaN, which the screens show as "-".
    Q_INVOKABLE double cornealPower(double radiusMm, int keratometryIndex) const;
    // The constant of power = constant / radius for the index option.
    Q_INVOKABLE double keratometricConstant(int keratometryIndex) const;

    // A dioptre value to the step of the diopter precision option: 1/8 D (1), 1/100 D
    // (2), 1/4 D (any other).
    Q_INVOKABLE double applyDiopterPrecision(double value, int diopterPrecision) const;
    // An axis to the step of the axis precision option: unchanged (0), 10 degrees (2),
    // 5 degrees (any other).
    Q_INVOKABLE double applyAxisPrecision(double value, int axisPrecision) const;
    // A value to `decimals` places.
    Q_INVOKABLE double roundToDecimals(double value, int decimals) const;
    // A value's text with exactly `decimals` places and a point; a negative value that
    // rounds to zero keeps its sign, negative zero does not; NaN gives "nan".
    Q_INVOKABLE QString fixed(double value, int decimals) const;
};
