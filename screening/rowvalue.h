#pragma once

#include <QVariant>
#include <QVariantMap>

#include <limits>

// Reading a result row without copying its values; a missing key reads as an empty
// value (0, false, empty text).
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

} // namespace RowValue
