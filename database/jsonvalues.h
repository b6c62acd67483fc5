#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariant>

// How the values of a device record or frame become database values. Every
// conversion is total: a missing key or a value of the wrong type gives the stated
// default. A number that is not finite (NaN, infinity) is stored as NULL, never as
// a made-up 0, in every real column.
namespace JsonValues {

// A whole JSON number within the signed 32-bit range; anything else gives the default.
int integer(const QJsonObject& object, const QString& key, int defaultValue);
// As integer, but NULL when the key is absent.
QVariant integerOrNull(const QJsonObject& object, const QString& key, int defaultValue);
// A JSON number at full precision; 0 for anything else.
QVariant real(const QJsonObject& object, const QString& key);
// A JSON number rounded to six significant digits; 0 for anything else.
QVariant realSignificant6(const QJsonObject& object, const QString& key);
// A JSON number rounded to the nearest multiple of 0.000001; 0 for anything else.
QVariant realDecimals6(const QJsonObject& object, const QString& key);
// The value of a real column: NULL when not finite, never a negative zero.
QVariant finiteOrNull(double value);
// A JSON string; the empty text (never a null QString) for anything else.
QString text(const QJsonObject& object, const QString& key);

double roundSignificant(double value, int digits);
double roundDecimals(double value, int decimals);

} // namespace JsonValues
