#include "screeningderivedvalues.h"

#include "projectenums.h"
#include "rowvalue.h"
#include "unitdisplayconversion.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ScreeningDerivedValues {

namespace {
constexpr int kKeratometryOnly = ProjectEnums::K_MODE;
constexpr int kRefractionOnly = ProjectEnums::AR_MODE;
constexpr double kScreeningPupilMm = 3.0;
constexpr int kHighestOrder = 5; // of 21 coefficients

const QString kS = QStringLiteral("s");
const QString kC = QStringLiteral("c");

using RowValue::number;

// NaN can only come from a NaN input; it is written as "cannot be computed".
double finiteOrZero(double value)
{
    return std::isnan(value) ? 0.0 : value;
}

void setPair(QVariantMap& rowA, QVariantMap& rowB, const QString& key, const QString& flagKey, double value,
             bool available)
{
    if (!available || std::isnan(value)) {
        value = 0.0;
        available = false;
    }
    for (QVariantMap* row : {&rowA, &rowB}) {
        row->insert(key, value);
        row->insert(flagKey, available);
    }
}

// n! for the orders and terms of 21 coefficients (at most 10!).
double factorial(int n)
{
    static const std::array<double, 11> table = [] {
        std::array<double, 11> out{};
        out[0] = 1.0;
        for (int i = 1; i < int(out.size()); ++i)
            out[i] = out[i - 1] * i;
        return out;
    }();
    return table[n];
}

int radialOrder(int j)
{
    return int(std::floor((std::sqrt(8.0 * j + 1.0) - 1.0) / 2.0));
}
} // namespace

bool hasRefraction(const QVariantMap& row)
{
    return RowValue::at(row, QStringLiteral("measureMode")).toInt() != kKeratometryOnly;
}

bool hasKeratometry(const QVariantMap& row)
{
    return RowValue::at(row, QStringLiteral("measureMode")).toInt() != kRefractionOnly &&
           RowValue::at(row, QStringLiteral("kErrorType")).toInt() == 0;
}

namespace {
// The refraction of the most plus (or most minus) meridian, in either notation.
double principalMeridian(const QVariantMap& row, bool mostPlus)
{
    const double s = number(row, kS);
    const double sc = s + number(row, kC);
    if (!hasRefraction(row) || std::isnan(sc))
        return 0.0;
    return mostPlus ? std::max(s, sc) : std::min(s, sc);
}
} // namespace

void calculateHyperopia(QVariantMap& row)
{
    row.insert(QStringLiteral("hyperopia"), principalMeridian(row, true));
}

void calculateMyopia(QVariantMap& row)
{
    row.insert(QStringLiteral("myopia"), principalMeridian(row, false));
}

void calculateAstigmatism(QVariantMap& row)
{
    const double value = hasRefraction(row) ? std::abs(number(row, kC)) : 0.0;
    row.insert(QStringLiteral("astigmatism"), finiteOrZero(value));
}

void calculateStrabismus(QVariantMap& row, double prism)
{
    row.insert(QStringLiteral("strabismus"), finiteOrZero(prism));
}

void calculateCornealPowers(QVariantMap& row, int keratometryIndex)
{
    using namespace UnitDisplayConversion;
    static const std::array<std::pair<QString, QString>, 3> radiusToPower{{
        {QStringLiteral("kAvgMm"), QStringLiteral("kAvgDiopter")},
        {QStringLiteral("k1Mm"), QStringLiteral("k1Diopter")},
        {QStringLiteral("k2Mm"), QStringLiteral("k2Diopter")},
    }};
    for (const auto& [radius, power] : radiusToPower)
        row.insert(power, cornealPower(Variant::MeasurementMap, number(row, radius), keratometryIndex));
}

void calculatekAstigmatism(QVariantMap& row)
{
    const double value = hasKeratometry(row) ? std::abs(number(row, QStringLiteral("kCylDiopter"))) : 0.0;
    row.insert(QStringLiteral("kAstigmatism"), finiteOrZero(value));
}

void calculateRmsHoa(QVariantMap& row)
{
    const double pupil = number(row, QStringLiteral("spotSize"));
    double rms = 0.0;
    bool available = hasRefraction(row) && !std::isnan(pupil) && pupil >= kScreeningPupilMm;
    if (available) {
        const ZernikeCoefficients b = rescaleTo3mm(zernikeCoefficients(row), pupil);
        double sum = 0.0;
        for (int j = 6; j <= 14; ++j) // the third and fourth radial orders
            sum += b[j] * b[j];
        rms = std::sqrt(sum);
        available = !std::isnan(rms);
    }
    row.insert(QStringLiteral("rmshoa"), available ? rms : 0.0);
    row.insert(QStringLiteral("rmshoaAvailable"), available);
}

void calculateAnisometropia(QVariantMap& rowA, QVariantMap& rowB)
{
    const double sA = number(rowA, kS);
    const double sB = number(rowB, kS);
    const double meridian = std::abs((sA + number(rowA, kC)) - (sB + number(rowB, kC)));
    setPair(rowA, rowB, QStringLiteral("anisometropia"), QStringLiteral("anisometropiaAvailable"),
            std::max(meridian, std::abs(sA - sB)), hasRefraction(rowA) && hasRefraction(rowB));
}

void calculatekAnisometropia(QVariantMap& rowA, QVariantMap& rowB)
{
    const QString key = QStringLiteral("kAvgDiopter");
    setPair(rowA, rowB, QStringLiteral("kAnisometropia"), QStringLiteral("kAnisometropiaAvailable"),
            std::abs(number(rowA, key) - number(rowB, key)), hasKeratometry(rowA) && hasKeratometry(rowB));
}

double prismValue(const QVariant& stored)
{
    bool ok = false;
    const double value = stored.toDouble(&ok);
    return ok && !std::isnan(value) ? value : 0.0;
}

ZernikeCoefficients zernikeCoefficients(const QVariantMap& row)
{
    // The keys "zk0".."zk20" in the row's own (text) order, with their index.
    static const std::vector<std::pair<QString, int>> keys = [] {
        std::vector<std::pair<QString, int>> out;
        for (int j = 0; j < zernikeCount; ++j)
            out.emplace_back(QStringLiteral("zk%1").arg(j), j);
        std::sort(out.begin(), out.end());
        return out;
    }();
    // They stand together in the row: one walk reads those present.
    ZernikeCoefficients out{};
    auto it = row.lowerBound(keys.front().first);
    for (const auto& [key, j] : keys) {
        if (it != row.cend() && it.key() == key)
            out[j] = (it++).value().toDouble();
        else
            out[j] = number(row, key);
    }
    return out;
}

ZernikeCoefficients rescaleTo3mm(const ZernikeCoefficients& coefficients, double pupilDiameterMm)
{
    std::array<double, 2 * kHighestOrder + 1> epsilonPower{}; // ε^0 .. ε^10
    epsilonPower[0] = 1.0;
    for (int i = 1; i < int(epsilonPower.size()); ++i)
        epsilonPower[i] = epsilonPower[i - 1] * (kScreeningPupilMm / pupilDiameterMm);
    // The coefficient of radial order n and angular frequency m; 0 beyond the set.
    const auto at = [&coefficients](int n, int m) {
        const int index = (n * (n + 2) + m) / 2;
        return index >= 0 && index < zernikeCount ? coefficients[index] : 0.0;
    };
    ZernikeCoefficients out{};
    for (int j = 0; j < zernikeCount; ++j) {
        const int n = radialOrder(j);
        const int m = 2 * j - n * (n + 2);
        double sum = at(n, m);
        for (int s = 1; s <= (kHighestOrder - n) / 2; ++s) {
            double inner = 0.0;
            for (int k = 0; k <= s; ++k) {
                const double sign = (s + k) % 2 == 0 ? 1.0 : -1.0;
                inner += sign * factorial(n + s + k) /
                         (factorial(n + k + 1) * factorial(s - k) * factorial(k)) * epsilonPower[2 * k];
            }
            sum += std::sqrt(double((n + 2 * s + 1) * (n + 1))) * at(n + 2 * s, m) * inner;
        }
        out[j] = epsilonPower[n] * sum;
    }
    return out;
}

} // namespace ScreeningDerivedValues
