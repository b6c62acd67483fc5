#pragma once

#include <QString>

// The one rounding rule of every number the program shows, reports or exports at a
// precision: to the nearest step, an exact half away from zero, on the decimal value.
//
// The decimal value of a double is its shortest decimal text, the one that reads back
// as the same double: a Km of 42.275 D, held as 42.27499999999999857891..., rounds to
// 42.28 at two decimals, as the number a device or a user gave reads; 1.005 rounds to
// 1.01, 2.675 to 2.68. A value that was computed rounds by its own shortest text, so
// every screen, the report and the exports that hold the same double show the same
// digits. Rounding works on that text's digits, never on a scaled binary product.
namespace DecimalRounding {

// x to `decimals` places (0 to 9). A negative x that rounds to zero gives -0.0; a value
// that is not finite is returned as it is.
double toDecimals(double x, int decimals);

// x to a multiple of 1 / perUnit (4: quarter dioptres, 8: eighths, 100: hundredths).
double toFraction(double x, int perUnit);

// x to a multiple of a whole step (5 or 10 degrees).
double toMultiple(double x, int step);

// x with exactly `decimals` places (0 to 9) after toDecimals, a point as the decimal
// separator and no grouping: 43.125 gives "43.13", -1.125 "-1.13", 7.005 "7.01". A
// negative value that rounds to zero keeps its sign ("-0.00"), a negative zero shows
// "0.00". NaN and the infinities give "nan", "inf" and "-inf".
QString fixed(double x, int decimals);

} // namespace DecimalRounding
