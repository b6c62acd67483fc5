#pragma once

#include "screeningmeasurement.h"

#include <QVariant>
#include <QVariantMap>

#include <cmath>
#include <limits>

// Reading a result row without copying its values; a missing key reads as an empty
// value (0, false, empty text). The row is a map, or the typed ScreeningMeasurement,
// read and written alike by a Key: the map by its text, the measurement by its field.
namespace RowValue {

inline const QVariant& at(const QVariantMap& row, const QString& key)
{
    static const QVariant missing;
    const auto it = row.constFind(key);
    return it == row.cend() ? missing : *it;
}

inline double number(const QVariantMap& row, const QString& key)
{
    return at(row, key).toDouble();
}

// A stored measurement: NULL (or a column the table lacks) is a value the record
// lacks, NaN, never 0.
inline double storedNumber(const QVariant& value)
{
    return value.isNull() ? std::numeric_limits<double>::quiet_NaN() : value.toDouble();
}

// A key of the result row, with its field in the typed form (-1: the row has no such
// key, so a measurement reads it as missing).
struct Key
{
    QString text;
    int field = -1;
};

inline Key key(ScreeningMeasurement::Field field)
{
    return Key{ScreeningMeasurement::key(field), field};
}

inline Key key(const QString& text)
{
    return Key{text, ScreeningMeasurement::field(text)};
}

inline double number(const QVariantMap& row, const Key& key)
{
    return at(row, key.text).toDouble();
}

inline double number(const ScreeningMeasurement& row, const Key& key)
{
    return key.field < 0 ? 0.0 : row.number(ScreeningMeasurement::Field(key.field));
}

inline int integer(const QVariantMap& row, const Key& key)
{
    return at(row, key.text).toInt();
}

inline int integer(const ScreeningMeasurement& row, const Key& key)
{
    return key.field < 0 ? 0 : row.integer(ScreeningMeasurement::Field(key.field));
}

inline bool flag(const QVariantMap& row, const Key& key)
{
    return at(row, key.text).toBool();
}

inline bool flag(const ScreeningMeasurement& row, const Key& key)
{
    return key.field >= 0 && row.flag(ScreeningMeasurement::Field(key.field));
}

// The row holds the key with a value that is not a finite number: one the stored
// record lacks (NaN), or a power made of a lacking or zero radius (infinite).
inline bool lacks(const QVariantMap& row, const Key& key)
{
    const QVariant& value = at(row, key.text);
    return value.isValid() && !std::isfinite(value.toDouble());
}

inline bool lacks(const ScreeningMeasurement& row, const Key& key)
{
    return key.field >= 0 && !std::isfinite(number(row, key));
}

inline QString serialNumber(const QVariantMap& row)
{
    return at(row, ScreeningMeasurement::key(ScreeningMeasurement::SerialNumber)).toString();
}

inline const QString& serialNumber(const ScreeningMeasurement& row)
{
    return row.serialNumber();
}

inline void set(QVariantMap& row, const Key& key, double value)
{
    row.insert(key.text, value);
}

inline void set(ScreeningMeasurement& row, const Key& key, double value)
{
    row.set(ScreeningMeasurement::Field(key.field), value);
}

inline void setFlag(QVariantMap& row, const Key& key, bool value)
{
    row.insert(key.text, value);
}

inline void setFlag(ScreeningMeasurement& row, const Key& key, bool value)
{
    row.setFlag(ScreeningMeasurement::Field(key.field), value);
}

} // namespace RowValue
