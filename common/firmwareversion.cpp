/*
 * Decides at the first of three parts that differs: 8.10.0 is not lower than 8.9.9, since 10 > 9.
 */
#include "firmwareversion.h"

#include <QRegularExpression>
#include <QStringList>

bool FirmwareVersion::isLowerThan(const QString& version, const QString& minimum)
{
    static const QRegularExpression notVersionChar(QStringLiteral("[^0-9.]"));
    const QStringList left = QString(version).remove(notVersionChar).split(QLatin1Char('.'));
    const QStringList right = QString(minimum).remove(notVersionChar).split(QLatin1Char('.'));
    for (int i = 0; i < 3; ++i) {
        // value(i) past the end gives an empty text, which toInt() reads as 0, so 8.1 equals
        // 8.1.0.
        const int x = left.value(i).toInt();
        const int y = right.value(i).toInt();
        if (x != y)
            return x < y;
    }
    return false;
}
