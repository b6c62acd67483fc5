#pragma once

#include <QVariant>
#include <QVariantMap>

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

} // namespace RowValue
