/*
 * Makes day-first date texts comparable by time: by parsing them, by moving their characters into
 * year-first order, or by SQL expressions that make the same moves inside a query. Only parse()
 * checks the text; the others work by position alone.
 */
#include "storeddatetime.h"

#include <QDate>
#include <QTime>

namespace StoredDateTime {

QDateTime parse(const QString& text)
{
    const QString trimmed = text.trimmed();
    // "dd/MM/yyyy" + " " + "HH:mm" or "HH:mm:ss"
    if ((trimmed.size() != 16 && trimmed.size() != 19) || trimmed.at(10) != QLatin1Char(' '))
        return {};
    const QDate date = QDate::fromString(trimmed.left(10), QStringLiteral("dd/MM/yyyy"));
    const QTime time = QTime::fromString(trimmed.mid(11), trimmed.size() == 19 ? QStringLiteral("HH:mm:ss")
                                                                               : QStringLiteral("HH:mm"));
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time, Qt::UTC);
}

QString latest(const QStringList& texts)
{
    QString best;
    QDateTime bestTime;
    QString firstUnparsed;
    for (const QString& text : texts) {
        const QDateTime time = parse(text);
        if (time.isValid()) {
            // Strictly later, so the first of several equal times is kept.
            if (!bestTime.isValid() || time > bestTime) {
                bestTime = time;
                best = text;
            }
        } else if (firstUnparsed.isEmpty() && !text.isEmpty()) {
            firstUnparsed = text;
        }
    }
    return bestTime.isValid() ? best : firstUnparsed;
}

QString sortable(QStringView text)
{
    QString key;
    key.reserve(text.size());
    // "31/01/2026 10:05" gives "2026", "01", "31" and " 10:05", so "2026-01-31 10:05".
    key.append(text.mid(6, 4)).append(QLatin1Char('-')).append(text.mid(3, 2)).append(QLatin1Char('-'));
    key.append(text.left(2)).append(text.mid(10));
    return key;
}

QString sqlDay(const QString& column)
{
    // SUBSTR counts from 1, so SUBSTR(x,7,4) takes what mid(6, 4) takes in sortable().
    return QStringLiteral("(SUBSTR(%1,7,4)||'-'||SUBSTR(%1,4,2)||'-'||SUBSTR(%1,1,2))").arg(column);
}

QString sqlSortable(const QString& column)
{
    return QStringLiteral("(%1||SUBSTR(%2,11))").arg(sqlDay(column), column);
}

} // namespace StoredDateTime
