/*
 * Turns a stored birthday into completed months, from which both public functions take their
 * answer; they differ in what an unknown age becomes.
 */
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
    // The text is day first, whereas QDate takes year, month, day.
    return QDate(numbers[2], numbers[1], numbers[0]); // invalid for an impossible date
}

// Whole months from the birthday to today; none for an unknown age.
std::optional<int> wholeMonths(const QString& birthday, const QDate& today)
{
    const QDate birth = parseBirthday(birthday);
    if (!birth.isValid() || !today.isValid() || birth > today)
        return std::nullopt;
    // The last month counts once its day is reached: born 31/01/2024, on 29/02/2024 the sum is 1 -
    // 1 = 0.
    return 12 * (today.year() - birth.year()) + (today.month() - birth.month()) -
           (today.day() < birth.day() ? 1 : 0);
}
} // namespace

int PatientAge::months(const QString& birthday, const QDate& today)
{
    const std::optional<int> whole = wholeMonths(birthday, today);
    return whole ? *whole : unknownMonths;
}

std::optional<int> PatientAge::years(const QString& birthday, const QDate& today)
{
    const std::optional<int> whole = wholeMonths(birthday, today);
    if (!whole)
        return std::nullopt;
    // 23 months give 1 year.
    return *whole / 12;
}
