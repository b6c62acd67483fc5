/*
 * Forwards calls from QML to the shared conversion and rounding helpers and keeps no state of its
 * own.
 */
#include "displayunits.h"

#include "decimalrounding.h"
#include "unitdisplayconversion.h"

#include <QQmlEngine>

#include <limits>

// Has to run before any QML that imports the module is loaded. The engine calls the factory when
// the singleton is first needed and owns the object, hence no parent.
void DisplayUnits::registerInQml()
{
    qmlRegisterSingletonType<DisplayUnits>(
        "BrenvikSolo.Cpp.Extensions", 1, 0, "DisplayUnits",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new DisplayUnits; });
}

double DisplayUnits::cornealPower(double radiusMm, int keratometryIndex) const
{
    using namespace UnitDisplayConversion;
    // NaN compares unequal to 0, so a NaN radius passes this test and goes on to the helper.
    if (radiusMm == 0)
        return std::numeric_limits<double>::quiet_NaN();
    return UnitDisplayConversion::cornealPower(Variant::Columns, radiusMm, keratometryIndex);
}

double DisplayUnits::keratometricConstant(int keratometryIndex) const
{
    return UnitDisplayConversion::keratometricConstant(keratometryIndex);
}

double DisplayUnits::applyDiopterPrecision(double value, int diopterPrecision) const
{
    // The helper changes its argument in place; value is this method's own copy, which is then
    // returned.
    UnitDisplayConversion::applyDiopterPrecision(value, diopterPrecision);
    return value;
}

double DisplayUnits::applyAxisPrecision(double value, int axisPrecision) const
{
    UnitDisplayConversion::applyAxisPrecision(UnitDisplayConversion::Variant::Columns, value, axisPrecision);
    return value;
}

double DisplayUnits::roundToDecimals(double value, int decimals) const
{
    return DecimalRounding::toDecimals(value, decimals);
}

QString DisplayUnits::fixed(double value, int decimals) const
{
    return DecimalRounding::fixed(value, decimals);
}
