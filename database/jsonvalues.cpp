#include "jsonvalues.h"

#include "framepage.h"

#include <QJsonValue>

#include <cmath>
#include <limits>

namespace JsonValues {
namespace {
// Powers of ten up to 1e22 are exact doubles, so scaling by them and dividing back
// gives the correctly rounded value of the rounded decimal.
constexpr int kMaxExactPower = 22;

double exactPow10(int exponent)
{
    double result = 1.0;
    for (int i = 0; i < exponent; ++i)
        result *= 10.0;
    return result;
}

} // namespace

QVariant finiteOrNull(double value)
{
    if (!std::isfinite(value))
        return QVariant(QMetaType::fromType<double>());
    return value + 0.0; // no negative zero
}

int integer(const QJsonObject& object, const QString& key, int defaultValue)
{
    const QJsonValue value = object.value(key);
    return value.isDouble() ? FramePage::wholeNumber(value.toDouble(), defaultValue) : defaultValue;
}

QVariant integerOrNull(const QJsonObject& object, const QString& key, int defaultValue)
{
    if (!object.contains(key))
        return QVariant(QMetaType::fromType<int>());
    return integer(object, key, defaultValue);
}

QVariant real(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    return finiteOrNull(value.isDouble() ? value.toDouble() : 0.0);
}

QVariant realSignificant6(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    return finiteOrNull(value.isDouble() ? roundSignificant(value.toDouble(), 6) : 0.0);
}

QVariant realDecimals6(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    return finiteOrNull(value.isDouble() ? roundDecimals(value.toDouble(), 6) : 0.0);
}

QString text(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    const QString result = value.isString() ? value.toString() : QString();
    // A null QString would be bound as NULL; the empty text is stored as text.
    return result.isNull() ? QStringLiteral("") : result;
}

double roundDecimals(double value, int decimals)
{
    if (!std::isfinite(value) || decimals < 0 || decimals > kMaxExactPower)
        return value;
    // Beyond 2^52 a double has no fractional digits left to round.
    if (std::fabs(value) >= 4503599627370496.0)
        return value;
    const double scale = exactPow10(decimals);
    return std::round(value * scale) / scale;
}

double roundSignificant(double value, int digits)
{
    if (!std::isfinite(value) || value == 0.0 || digits <= 0)
        return value;
    const double magnitude = std::fabs(value);
    int exponent = int(std::floor(std::log10(magnitude)));
    // log10 may land one off next to a power of ten.
    if (exponent + 1 <= kMaxExactPower && exponent + 1 >= 0 && magnitude >= exactPow10(exponent + 1))
        ++exponent;
    else if (exponent >= 0 && exponent <= kMaxExactPower && magnitude < exactPow10(exponent))
        --exponent;
    const int decimals = digits - 1 - exponent;
    if (decimals >= 0 && decimals <= kMaxExactPower) {
        const double scale = exactPow10(decimals);
        return std::round(value * scale) / scale;
    }
    if (decimals < 0 && -decimals <= kMaxExactPower) {
        const double scale = exactPow10(-decimals);
        return std::round(value / scale) * scale;
    }
    // Magnitudes below 1e-17 or above 1e22: let the formatter round.
    return QString::number(value, 'g', digits).toDouble();
}

} // namespace JsonValues
