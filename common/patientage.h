#pragma once

#include "clock.h"

#include <QDate>
#include <QString>

#include <optional>

// The one age rule of the program (pages, screening, CSV export, upload, report).
namespace PatientAge {

// The age that stands for an unknown one: screening then uses its upper cut-offs.
constexpr int unknownMonths = 60;

// Whole months from a stored birthday ("dd/MM/yyyy", plain text) to `today`: a month
// is complete on the day of the month of the birth, so a patient less than one whole
// month old is 0. An empty, malformed, impossible or future birthday gives unknownMonths.
int months(const QString& birthday, const QDate& today = Clock::today());

// Whole calendar years from a stored birthday to `today` (a year is complete on the
// birthday; a birthday on 29 February completes it on 1 March). None for an empty,
// malformed, impossible or future birthday.
std::optional<int> years(const QString& birthday, const QDate& today = Clock::today());

} // namespace PatientAge
