#include "patientage.h"

#include <QStringList>

namespace {
QDate parseBirthday(const QString& text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('/'));
    if (parts.size() != 3)
        return QDate();
    int numbers[3] = {};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        numbers[i] = parts[i].toInt(&ok, 10);
        if (!ok)
            return QDate();
    }
    return QDate(numbers[2], numbers[1], numbers[0]); // invalid for an impossible date
}
} // namespace

int PatientAge::months(const QString& birthday, const QDate& today)
{
    const QDate birth = parseBirthday(birthday);
    if (!birth.isValid() || !today.isValid() || birth > today)
        return unknownMonths;
    const int whole = 12 * (today.year() - birth.year()) + (today.month() - birth.month()) -
                      (today.day() < birth.day() ? 1 : 0);
    return whole > 0 ? whole : unknownMonths;
}
