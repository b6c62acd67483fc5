#include "decimalrounding.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {
using Wide = unsigned __int128;

// Beyond this magnitude a double has no fractional digits left to round.
constexpr double kWholeFrom = 4503599627370496.0; // 2^52
constexpr int kMaxDecimals = 9;

Wide powerOfTen(int n)
{
    Wide out = 1;
    while (n-- > 0)
        out *= 10;
    return out;
}

// The shortest decimal text of a finite, non-negative x as digits * 10^exponent.
void shortestDecimal(double x, std::uint64_t& digits, int& exponent)
{
    char text[40];
    const auto written = std::to_chars(text, text + sizeof text, x, std::chars_format::scientific);
    digits = 0;
    int fractionDigits = 0;
    bool inFraction = false;
    const char* p = text;
    for (; p < written.ptr && *p != 'e'; ++p) {
        if (*p == '.') {
            inFraction = true;
            continue;
        }
        digits = digits * 10 + std::uint64_t(*p - '0');
        if (inFraction)
            ++fractionDigits;
    }
    int power = 0;
    if (p < written.ptr)
        std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), written.ptr, power);
    exponent = power - fractionDigits;
}

// The integer nearest to x * numerator / denominator (both positive), taken on the
// shortest decimal text of x, an exact half away from zero.
double nearestInteger(double x, std::int64_t numerator, std::int64_t denominator)
{
    const double ratio = x * double(numerator) / double(denominator);
    if (!std::isfinite(ratio) || std::abs(ratio) >= kWholeFrom)
        return std::round(ratio);
    std::uint64_t digits = 0;
    int exponent = 0;
    shortestDecimal(std::abs(x), digits, exponent);
    // |x| * numerator / denominator = a / b, in integers.
    Wide a = Wide(digits) * Wide(numerator);
    Wide b = Wide(denominator);
    if (exponent >= 0) {
        a *= powerOfTen(exponent); // small: |ratio| is below 2^52
    } else if (-exponent > 30) {
        a = 0; // below 1e-13 before the scaling by at most 1e9: nowhere near a half
    } else {
        b *= powerOfTen(-exponent);
    }
    const Wide rounded = (2 * a + b) / (2 * b); // floor(a / b + 1/2)
    const double magnitude = double(rounded);
    return std::signbit(x) ? -magnitude : magnitude;
}
} // namespace

namespace DecimalRounding {

double toDecimals(double x, int decimals)
{
    const int places = std::clamp(decimals, 0, kMaxDecimals);
    return toFraction(x, int(powerOfTen(places)));
}

double toFraction(double x, int perUnit)
{
    if (!std::isfinite(x) || perUnit <= 0)
        return x;
    return nearestInteger(x, perUnit, 1) / double(perUnit);
}

double toMultiple(double x, int step)
{
    if (!std::isfinite(x) || step <= 0)
        return x;
    return nearestInteger(x, 1, step) * double(step);
}

QString fixed(double x, int decimals)
{
    const int places = std::clamp(decimals, 0, kMaxDecimals);
    if (!std::isfinite(x))
        return QString::number(x);
    // The nearest double to the rounded decimal has that decimal as its text.
    const QString magnitude = QString::number(toDecimals(std::abs(x), places), 'f', places);
    return x < 0 ? QLatin1Char('-') + magnitude : magnitude;
}

} // namespace DecimalRounding
