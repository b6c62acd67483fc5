#pragma once

#include <QDateTime>
#include <functional>

// The one source of "now" for code whose behaviour depends on the date or time.
// Tests install a fixed or stepping clock; production reads the system clock.
class Clock
{
public:
    static QDateTime now();
    static QDate today() { return now().date(); }
    // Without the local time zone: the system clock's reading costs no time-zone look-up.
    static qint64 msecsSinceEpoch();

    static void setSource(std::function<QDateTime()> source);
    static void reset();
};
