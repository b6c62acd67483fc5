#pragma once

#include <QObject>

// The unit conversions of the result screens (registered as the singleton
// DisplayUnits), so that the cards, the detailed results and what they hand to the
// report convert as the CSV export and the screening do.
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
};
