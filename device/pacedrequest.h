#pragma once

#include "threadalarm.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QMutex>

#include <functional>
#include <optional>

// A request that the database connection's socket worker sends by itself once its
// time has come, so that the thread that paces the requests need not wake up only to
// hand it over. The pacing thread places it and may take it back until the worker
// takes it to send; the worker looks for it whenever it ends a run of
// acknowledgements. When it will not look by itself, the request sets an alarm that
// the worker's thread watches (see alarm()), so that placing it wakes no thread now;
// only where there is no such alarm must the worker be told to look. Thread-safe.
class PacedRequest
{
public:
    struct Placed
    {
        QByteArray text;
        QDeadlineTimer due;
        // Runs on the worker's thread right before the request is written, while the
        // request can no longer be taken back.
        std::function<void()> beforeSend;
    };

    // The pacing thread. Places the request, which replaces one not yet sent; true
    // when the worker has to be told to look (it will not look by itself, and there is
    // no alarm to wake it when the request is due).
    bool place(Placed request);
    // False when no request is placed: it has been taken to be sent.
    bool takeBack();

    // The worker's thread. The worker will look before a request placed now is due.
    void willLook();
    // The time the placed request is due, if one is placed. Either way the worker does
    // not look again by itself until it says so.
    std::optional<QDeadlineTimer> look();
    // The placed request once it is due (to within a millisecond, the timer's grain),
    // which from then on counts as sent; its beforeSend has run when this returns.
    std::optional<Placed> takeIfDue();
    // Rings on the worker's thread when a request the worker would not look for is
    // due; the worker then acknowledges it and sends what is due.
    ThreadAlarm& alarm() { return m_alarm; }

private:
    ThreadAlarm m_alarm;
    QMutex m_mutex;
    std::optional<Placed> m_placed;
    bool m_workerWillLook = false;
};
