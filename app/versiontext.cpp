/*
 * Compares dotted version texts number by number and reduces firmware texts to their numeric part,
 * without keeping any state.
 */
#include "versiontext.h"

#include <QRegularExpression>
#include <QStringList>

int VersionText::compare(const QString& a, const QString& b, int parts)
{
    const QStringList left = a.split(QLatin1Char('.'));
    const QStringList right = b.split(QLatin1Char('.'));
    // The first differing part decides: "1.10" is above "1.9" because 10 > 9, and "8.1" equals
    // "8.1.0" over three parts.
    for (int i = 0; i < parts; ++i) {
        const int x = left.value(i).toInt(nullptr, 10);
        const int y = right.value(i).toInt(nullptr, 10);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

QString VersionText::cleanFirmware(const QString& text)
{
    static const QRegularExpression versionChars(QStringLiteral("^[0-9.]*$"));
    static const QRegularExpression firstRun(QStringLiteral("([0-9.]+)"));
    // An empty text matches too and comes back empty, not as "0.0.0".
    if (versionChars.match(text).hasMatch())
        return text;
    const QRegularExpressionMatch match = firstRun.match(text);
    return match.hasMatch() ? match.captured(1) : QStringLiteral("0.0.0");
}
