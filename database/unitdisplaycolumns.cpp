// The unit display conversions as the CSV columns apply them: the column variant of
// the one implementation in common/.
#include "dbcontroller.h"
#include "unitdisplayconversion.h"

#include <cmath>

namespace {
using UnitDisplayConversion::Variant;

// The results columns of measurements the basic model does not make.
const QStringList& basicModelBlankColumns()
{
    static const QStringList columns = [] {
        QStringList names{QStringLiteral("pupil"),       QStringLiteral("x_center"),
                          QStringLiteral("y_center"),    QStringLiteral("num_spots"),
                          QStringLiteral("m_chern"),     QStringLiteral("k_pupil"),
                          QStringLiteral("k_pupil_max"), QStringLiteral("k_pupil_min"),
                          QStringLiteral("k_pupil_std"), QStringLiteral("measure_mode")};
        for (int i = 1; i <= 21; ++i)
            names << QStringLiteral("zk%1").arg(i);
        return names;
    }();
    return columns;
}

// Axes are whole degrees in the columns; the conversions keep them whole.
int wholeDegrees(double axis)
{
    return int(std::lround(axis));
}
} // namespace

void DbController::applyCylinderNotation(double& sphere, double& cylinder, int& axis,
                                         double& sphericalEquivalent, int cylinderNotation)
{
    double realAxis = axis;
    UnitDisplayConversion::applyCylinderNotation(Variant::Columns, sphere, cylinder, realAxis,
                                                 sphericalEquivalent, cylinderNotation);
    axis = wholeDegrees(realAxis);
}

void DbController::applyAxisPrecision(int& axis, int axisPrecision)
{
    double realAxis = axis;
    UnitDisplayConversion::applyAxisPrecision(Variant::Columns, realAxis, axisPrecision);
    axis = wholeDegrees(realAxis);
}

void DbController::applyDiopterPrecision(double& value, int diopterPrecision)
{
    UnitDisplayConversion::applyDiopterPrecision(value, diopterPrecision);
}

float DbController::applyKerIndex(float radiusMm, int keratometryIndex)
{
    // The quotient of two single-precision values rounds the same in double and then
    // to float as it does in float.
    return float(UnitDisplayConversion::cornealPower(Variant::Columns, radiusMm, keratometryIndex));
}

void DbController::applyKerCylinderNotation(double& cylinder, int& axis, int cylinderNotation)
{
    double realAxis = axis;
    UnitDisplayConversion::applyCornealCylinderNotation(Variant::Columns, cylinder, realAxis,
                                                        cylinderNotation);
    axis = wholeDegrees(realAxis);
}

QString DbController::getCheckedValue(QString value, QString columnName, bool basicModel)
{
    return basicModel && basicModelBlankColumns().contains(columnName) ? QStringLiteral("-") : value;
}
