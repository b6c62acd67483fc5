/*
 * Holds at most one request behind a mutex. Whoever places it learns whether the worker's promised
 * look or the alarm covers it, or whether the worker must be told.
 */
#include "pacedrequest.h"

#include <QMutexLocker>

bool PacedRequest::place(Placed request)
{
    QMutexLocker locker(&m_mutex);
    const QDeadlineTimer due = request.due;
    m_placed = std::move(request);
    if (m_workerWillLook)
        return false;
    return !m_alarm.set(due);
}

bool PacedRequest::takeBack()
{
    QMutexLocker locker(&m_mutex);
    const bool placed = m_placed.has_value();
    m_placed.reset();
    // A ring for a request already withdrawn would wake the worker for nothing.
    if (placed)
        m_alarm.clear();
    return placed;
}

void PacedRequest::willLook()
{
    QMutexLocker locker(&m_mutex);
    m_workerWillLook = true;
}

std::optional<QDeadlineTimer> PacedRequest::look()
{
    QMutexLocker locker(&m_mutex);
    m_workerWillLook = false;
    if (!m_placed)
        return std::nullopt;
    return m_placed->due;
}

std::optional<PacedRequest::Placed> PacedRequest::takeIfDue()
{
    QMutexLocker locker(&m_mutex);
    // With 0.9 ms left the request is taken; with 1 ms left it stays.
    if (!m_placed || m_placed->due.remainingTimeNSecs() >= 1000000)
        return std::nullopt;
    Placed placed = std::move(*m_placed);
    m_placed.reset();
    // Under the mutex: whoever finds the request gone knows that this has run.
    if (placed.beforeSend)
        placed.beforeSend();
    return placed;
}
