#include "btreceiveprogress.h"

#include "clock.h"

void BtReceiveProgress::frameStarted(qint64 received)
{
    m_busy = true;
    m_lastProgressMs = Clock::msecsSinceEpoch();
    noteReceived(received);
}

void BtReceiveProgress::noteReceived(qint64 received)
{
    if (m_received < received)
        m_lastProgressMs = Clock::msecsSinceEpoch();
    m_received = received;
}

void BtReceiveProgress::clear()
{
    m_busy = false;
    m_received = 0;
    m_lastProgressMs = 0;
}

bool BtReceiveProgress::isStalled(int ms) const
{
    return m_busy && (m_lastProgressMs <= 0 || Clock::msecsSinceEpoch() - m_lastProgressMs >= ms);
}
