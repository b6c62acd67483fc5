/*
 * Computes the screening values of one eye or of an eye pair and writes them back into the row.
 * Each calculation is written once as a template, and the public overloads only pass on the map or
 * the typed row; both are read and written through RowValue with the keys held in keys(). Shared
 * helpers turn results that cannot be computed into 0 and, for pair values, clear the flag.
 * calculateCornealPowers rewrites the average power that calculatekAnisometropia reads, so it has
 * to run first if the powers are to follow a given keratometric index.
 */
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
// Orders 0 to 5 hold 1 + 2 + 3 + 4 + 5 + 6 = 21 coefficients, so this must change together with
// zernikeCount.
constexpr int kHighestOrder = 5; // of 21 coefficients

using M = ScreeningMeasurement;
using RowValue::number;

// The keys read and written, of either form of the row.
struct Keys
{
    RowValue::Key s = RowValue::key(M::S);
    RowValue::Key c = RowValue::key(M::C);
    RowValue::Key measureMode = RowValue::key(M::MeasureMode);
    RowValue::Key kErrorType = RowValue::key(M::KErrorType);
    RowValue::Key kCylDiopter = RowValue::key(M::KCylDiopter);
    RowValue::Key kAvgDiopter = RowValue::key(M::KAvgDiopter);
    RowValue::Key spotSize = RowValue::key(M::SpotSize);
    RowValue::Key hyperopia = RowValue::key(M::Hyperopia);
    RowValue::Key myopia = RowValue::key(M::Myopia);
    RowValue::Key astigmatism = RowValue::key(M::Astigmatism);
    RowValue::Key strabismus = RowValue::key(M::Strabismus);
    RowValue::Key kAstigmatism = RowValue::key(M::KAstigmatism);
    RowValue::Key rmshoa = RowValue::key(M::RmsHoa);
    RowValue::Key rmshoaAvailable = RowValue::key(M::RmsHoaAvailable);
    RowValue::Key anisometropia = RowValue::key(M::Anisometropia);
    RowValue::Key anisometropiaAvailable = RowValue::key(M::AnisometropiaAvailable);
    RowValue::Key kAnisometropia = RowValue::key(M::KAnisometropia);
    RowValue::Key kAnisometropiaAvailable = RowValue::key(M::KAnisometropiaAvailable);
    // Radius, power
    std::array<std::pair<RowValue::Key, RowValue::Key>, 3> radiusToPower{{
        {RowValue::key(M::KAvgMm), RowValue::key(M::KAvgDiopter)},
        {RowValue::key(M::K1Mm), RowValue::key(M::K1Diopter)},
        {RowValue::key(M::K2Mm), RowValue::key(M::K2Diopter)},
    }};
};

// Built once on the first call, so the keys are not made anew for each row.
const Keys& keys()
{
    static const Keys out;
    return out;
}

// NaN can only come from a NaN input; it is written as "cannot be computed".
double finiteOrZero(double value)
{
    return std::isnan(value) ? 0.0 : value;
}

template <class Row>
void setPair(Row& rowA, Row& rowB, const RowValue::Key& key, const RowValue::Key& flagKey, double value,
             bool available)
{
    // Value and flag are settled together before writing, so neither row can hold a number marked
    // unavailable or a NaN marked available.
    if (!available || std::isnan(value)) {
        value = 0.0;
        available = false;
    }
    for (Row* row : {&rowA, &rowB}) {
        RowValue::set(*row, key, value);
        RowValue::setFlag(*row, flagKey, available);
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
    // n is not checked and must lie in 0 to 10. rescaleTo3mm needs at most 5!, because k <= s and
    // n + 2s <= 5.
    return table[n];
}

// Order n starts at index n(n + 1) / 2, and this inverts that formula: j = 5 gives 2.7 and so
// order 2, while j = 6 gives (7 - 1) / 2 = 3 exactly.
int radialOrder(int j)
{
    return int(std::floor((std::sqrt(8.0 * j + 1.0) - 1.0) / 2.0));
}

template <class Row> bool refractionIn(const Row& row)
{
    return RowValue::integer(row, keys().measureMode) != kKeratometryOnly;
}

// Besides the mode, the keratometry error must be 0; a row can therefore have a refraction and
// still no usable keratometry.
template <class Row> bool keratometryIn(const Row& row)
{
    return RowValue::integer(row, keys().measureMode) != kRefractionOnly &&
           RowValue::integer(row, keys().kErrorType) == 0;
}

// The refraction of the most plus (or most minus) meridian, in either notation.
template <class Row> double principalMeridian(const Row& row, bool mostPlus)
{
    const double s = number(row, keys().s);
    const double sc = s + number(row, keys().c);
    // The NaN test has to come before max and min, whose result with a NaN depends on the order of
    // the arguments. As an example, s = -1 with c = -2 gives -1 for the most plus and -3 for the
    // most minus meridian, and so does s = -3 with c = 2.
    if (!refractionIn(row) || std::isnan(sc))
        return 0.0;
    return mostPlus ? std::max(s, sc) : std::min(s, sc);
}

template <class Row> void hyperopiaOf(Row& row)
{
    RowValue::set(row, keys().hyperopia, principalMeridian(row, true));
}

template <class Row> void myopiaOf(Row& row)
{
    RowValue::set(row, keys().myopia, principalMeridian(row, false));
}

template <class Row> void astigmatismOf(Row& row)
{
    const double value = refractionIn(row) ? std::abs(number(row, keys().c)) : 0.0;
    RowValue::set(row, keys().astigmatism, finiteOrZero(value));
}

template <class Row> void strabismusOf(Row& row, double prism)
{
    RowValue::set(row, keys().strabismus, finiteOrZero(prism));
}

// Overwrites the three stored powers. kCylDiopter is not among them, so the corneal astigmatism
// does not follow the index given here.
template <class Row> void cornealPowersOf(Row& row, int keratometryIndex)
{
    using namespace UnitDisplayConversion;
    for (const auto& [radius, power] : keys().radiusToPower)
        RowValue::set(row, power,
                      cornealPower(Variant::MeasurementMap, number(row, radius), keratometryIndex));
}

template <class Row> void kAstigmatismOf(Row& row)
{
    const double value = keratometryIn(row) ? std::abs(number(row, keys().kCylDiopter)) : 0.0;
    RowValue::set(row, keys().kAstigmatism, finiteOrZero(value));
}

template <class Row> void rmsHoaOf(Row& row)
{
    const double pupil = number(row, keys().spotSize);
    double rms = 0.0;
    // From 3 mm upwards the measured area covers the whole 3 mm pupil; a smaller one would need
    // wavefront data from outside it. The NaN test states the case openly, although the comparison
    // would fail for NaN too.
    bool available = refractionIn(row) && !std::isnan(pupil) && pupil >= kScreeningPupilMm;
    if (available) {
        const ZernikeCoefficients b = rescaleTo3mm(zernikeCoefficients(row), pupil);
        double sum = 0.0;
        // Order 3 is j = 6 to 9 and order 4 is j = 10 to 14. With 0.03 and 0.04 as the only
        // non-zero terms the result is 0.05.
        for (int j = 6; j <= 14; ++j) // the third and fourth radial orders
            sum += b[j] * b[j];
        rms = std::sqrt(sum);
        // A NaN among the coefficients reaches the sum and is caught here, after the rescaling.
        available = !std::isnan(rms);
    }
    RowValue::set(row, keys().rmshoa, available ? rms : 0.0);
    RowValue::setFlag(row, keys().rmshoaAvailable, available);
}

template <class Row> void anisometropiaOf(Row& rowA, Row& rowB)
{
    const double sA = number(rowA, keys().s);
    const double sB = number(rowB, keys().s);
    const double meridian = std::abs((sA + number(rowA, keys().c)) - (sB + number(rowB, keys().c)));
    // With s = -1, c = -2 against s = -1.5, c = -0.5 the meridians differ by 1.0 and the spheres
    // by 0.5, so 1.0 is written. The meridian difference must stay the first argument: std::max
    // returns its first argument when the comparison involves NaN, so a NaN cylinder reaches
    // setPair and clears the flag instead of being lost.
    setPair(rowA, rowB, keys().anisometropia, keys().anisometropiaAvailable,
            std::max(meridian, std::abs(sA - sB)), refractionIn(rowA) && refractionIn(rowB));
}

template <class Row> void kAnisometropiaOf(Row& rowA, Row& rowB)
{
    // Read as it stands in the rows, so both must have had their powers computed with the same
    // index.
    const RowValue::Key& key = keys().kAvgDiopter;
    setPair(rowA, rowB, keys().kAnisometropia, keys().kAnisometropiaAvailable,
            std::abs(number(rowA, key) - number(rowB, key)), keratometryIn(rowA) && keratometryIn(rowB));
}
} // namespace

bool hasRefraction(const QVariantMap& row)
{
    return refractionIn(row);
}

bool hasKeratometry(const QVariantMap& row)
{
    return keratometryIn(row);
}

void calculateHyperopia(QVariantMap& row)
{
    hyperopiaOf(row);
}

void calculateHyperopia(ScreeningMeasurement& row)
{
    hyperopiaOf(row);
}

void calculateMyopia(QVariantMap& row)
{
    myopiaOf(row);
}

void calculateMyopia(ScreeningMeasurement& row)
{
    myopiaOf(row);
}

void calculateAstigmatism(QVariantMap& row)
{
    astigmatismOf(row);
}

void calculateAstigmatism(ScreeningMeasurement& row)
{
    astigmatismOf(row);
}

void calculateStrabismus(QVariantMap& row, double prism)
{
    strabismusOf(row, prism);
}

void calculateStrabismus(ScreeningMeasurement& row, double prism)
{
    strabismusOf(row, prism);
}

void calculateCornealPowers(QVariantMap& row, int keratometryIndex)
{
    cornealPowersOf(row, keratometryIndex);
}

void calculateCornealPowers(ScreeningMeasurement& row, int keratometryIndex)
{
    cornealPowersOf(row, keratometryIndex);
}

void calculatekAstigmatism(QVariantMap& row)
{
    kAstigmatismOf(row);
}

void calculatekAstigmatism(ScreeningMeasurement& row)
{
    kAstigmatismOf(row);
}

void calculateRmsHoa(QVariantMap& row)
{
    rmsHoaOf(row);
}

void calculateRmsHoa(ScreeningMeasurement& row)
{
    rmsHoaOf(row);
}

void calculateAnisometropia(QVariantMap& rowA, QVariantMap& rowB)
{
    anisometropiaOf(rowA, rowB);
}

void calculateAnisometropia(ScreeningMeasurement& rowA, ScreeningMeasurement& rowB)
{
    anisometropiaOf(rowA, rowB);
}

void calculatekAnisometropia(QVariantMap& rowA, QVariantMap& rowB)
{
    kAnisometropiaOf(rowA, rowB);
}

void calculatekAnisometropia(ScreeningMeasurement& rowA, ScreeningMeasurement& rowB)
{
    kAnisometropiaOf(rowA, rowB);
}

double prismValue(const QVariant& stored)
{
    bool ok = false;
    const double value = stored.toDouble(&ok);
    // The conversion can succeed and still give NaN, so ok alone is not enough.
    return ok && !std::isnan(value) ? value : 0.0;
}

ZernikeCoefficients zernikeCoefficients(const QVariantMap& row)
{
    // The keys "zk0".."zk20" in the row's own (text) order, with their index.
    static const std::vector<std::pair<QString, int>> keys = [] {
        std::vector<std::pair<QString, int>> out;
        for (int j = 0; j < zernikeCount; ++j)
            out.emplace_back(QStringLiteral("zk%1").arg(j), j);
        // Must match the order of the map, where zk10 to zk19 stand between zk1 and zk2. The index
        // kept with each key puts its value back in numeric place.
        std::sort(out.begin(), out.end());
        return out;
    }();
    // They stand together in the row: one walk reads those present.
    using RowValue::number;
    ZernikeCoefficients out{};
    auto it = row.lowerBound(keys.front().first);
    for (const auto& [key, j] : keys) {
        // The iterator moves on only after a match. When a key is missing, or a foreign key stands
        // in between, the remaining ones are looked up singly through number(), so the result
        // stays the same and only the speed suffers.
        if (it != row.cend() && it.key() == key)
            out[j] = (it++).value().toDouble();
        else
            out[j] = number(row, key);
    }
    return out;
}

ZernikeCoefficients zernikeCoefficients(const ScreeningMeasurement& row)
{
    ZernikeCoefficients out{};
    // Relies on the 21 Zernike fields following Zk0 without a gap and in numeric order.
    for (int j = 0; j < zernikeCount; ++j)
        out[j] = row.number(ScreeningMeasurement::Field(ScreeningMeasurement::Zk0 + j));
    return out;
}

// Each output term is its own coefficient plus shares of the higher orders with the same angular
// frequency, all scaled by a power of 3 / pupil. At a pupil of 3 mm the shares cancel and the
// input comes back unchanged. The pupil must be neither 0 nor NaN; rmsHoaOf checks that before
// calling.
ZernikeCoefficients rescaleTo3mm(const ZernikeCoefficients& coefficients, double pupilDiameterMm)
{
    std::array<double, 2 * kHighestOrder + 1> epsilonPower{}; // ε^0 .. ε^10
    epsilonPower[0] = 1.0;
    for (int i = 1; i < int(epsilonPower.size()); ++i)
        epsilonPower[i] = epsilonPower[i - 1] * (kScreeningPupilMm / pupilDiameterMm);
    // The coefficient of radial order n and angular frequency m; 0 beyond the set.
    const auto at = [&coefficients](int n, int m) {
        // Inverse of the n and m worked out in the loop below: j = 7 has n = 3 and m = 14 - 15 =
        // -1, and (15 - 1) / 2 leads back to 7.
        const int index = (n * (n + 2) + m) / 2;
        return index >= 0 && index < zernikeCount ? coefficients[index] : 0.0;
    };
    ZernikeCoefficients out{};
    for (int j = 0; j < zernikeCount; ++j) {
        const int n = radialOrder(j);
        const int m = 2 * j - n * (n + 2);
        double sum = at(n, m);
        // Steps two orders at a time, since only orders of equal parity share a frequency. Orders
        // 4 and 5 have nothing above them in the set and are merely scaled. For a 6 mm pupil, j =
        // 7 takes its share from j = 17: the inner sum is 0.25 - 1 = -0.75 and the root is that of
        // 6 * 4, so the output is 0.125 * (c7 - 3.674 * c17).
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
