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

} // namespace StoredDateTime
