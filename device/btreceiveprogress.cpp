/*
 * Keeps the frame state under one mutex, so a reader on another thread never sees it half updated.
 * The stall time runs from the last growth, not from the last call.
 */
#include "btreceiveprogress.h"

#include "clock.h"

#include <QMutexLocker>

void BtReceiveProgress::frameStarted(qint64 received)
{
    const QMutexLocker locker(&m_mutex);
    m_busy = true;
    m_lastProgressMs = Clock::msecsSinceEpoch();
    m_received = received;
}

void BtReceiveProgress::noteReceived(qint64 received)
{
    const QMutexLocker locker(&m_mutex);
    if (m_received < received)
        m_lastProgressMs = Clock::msecsSinceEpoch();
    m_received = received;
}

void BtReceiveProgress::clear()
{
    const QMutexLocker locker(&m_mutex);
    m_busy = false;
    m_received = 0;
    m_lastProgressMs = 0;
}

bool BtReceiveProgress::isBusy() const
{
    const QMutexLocker locker(&m_mutex);
    return m_busy;
}

bool BtReceiveProgress::isStalled(int ms) const
{
    const QMutexLocker locker(&m_mutex);
    // With ms at 5000 and the last growth at 10000, this turns true at 15000. An idle connection
    // is never stalled.
    return m_busy && (m_lastProgressMs <= 0 || Clock::msecsSinceEpoch() - m_lastProgressMs >= ms);
}
