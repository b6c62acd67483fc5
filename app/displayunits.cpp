#include "displayunits.h"

#include "unitdisplayconversion.h"

#include <QQmlEngine>

#include <limits>

void DisplayUnits::registerInQml()
{
    qmlRegisterSingletonType<DisplayUnits>(
        "BrenvikSolo.Cpp.Extensions", 1, 0, "DisplayUnits",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new DisplayUnits; });
}

double DisplayUnits::cornealPower(double radiusMm, int keratometryIndex) const
{
    using namespace UnitDisplayConversion;
    if (radiusMm == 0)
        return std::numeric_limits<double>::quiet_NaN();
    return UnitDisplayConversion::cornealPower(Variant::Columns, radiusMm, keratometryIndex);
}

double DisplayUnits::keratometricConstant(int keratometryIndex) const
{
    return UnitDisplayConversion::keratometricConstant(keratometryIndex);
}
