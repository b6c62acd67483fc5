#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// Measurement dates are stored as the device's day-first text, "dd/MM/yyyy HH:mm:ss"
// or, from compact records, "dd/MM/yyyy HH:mm". Their text order is not their time
// order ("31/01/2026" sorts after "01/02/2026"), so every comparison parses them.
namespace StoredDateTime {

// The date and time of a stored text, in UTC so that no local daylight-saving gap can
// make a device time invalid; an invalid QDateTime when the text has neither form.
// Surrounding white space is ignored.
QDateTime parse(const QString& text);

// The text of the latest date among `texts`, returned as stored. Texts that do not
// parse never win against one that does; when none parses, the first non-empty text
// is returned; an empty text when the list holds no non-empty text.
QString latest(const QStringList& texts);

// The stored text in the form "yyyy-MM-dd HH:mm:ss" (or "yyyy-MM-dd HH:mm"), whose text
// order is the time order; the first ten characters are its day. Texts of another
// shape are rearranged all the same, as sqlSortable does.
QString sortable(QStringView text);

// SQL expressions over a column holding stored date texts (the column name is the
// caller's constant, never input). sqlSortable gives "yyyy-MM-dd HH:mm:ss" (or
// "yyyy-MM-dd HH:mm" for a compact record), whose text order is the time order;
// sqlDay gives its "yyyy-MM-dd" part, compared with day bounds of that form.
QString sqlSortable(const QString& column);
QString sqlDay(const QString& column);

} // namespace StoredDateTime
