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

} // namespace StoredDateTime
