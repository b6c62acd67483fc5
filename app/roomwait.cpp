/*
 * Retries on a timer until a deadline that is set once, when the wait begins; the caller answers
 * recheckDue() by trying again and calls recheckLater() on failure or end() on success.
 */
#include "roomwait.h"

#include "devicesessionstate.h"
#include "intervals.h"

#include <QTimer>

RoomWait::RoomWait(QObject* parent)
    : QObject(parent)
    , m_recheck(new QTimer(this))
{
    m_recheck->setObjectName(QStringLiteral("roomRecheck"));
    m_recheck->setSingleShot(true);
    m_recheck->setTimerType(Qt::PreciseTimer);
    connect(m_recheck, &QTimer::timeout, this, &RoomWait::recheckDue);
}

bool RoomWait::recheckLater()
{
    if (!m_waiting) {
        m_waiting = true;
        m_deadline = QDeadlineTimer(Intervals::ms(SessionWaits::fullDiskWait), Qt::PreciseTimer);
    } else if (m_deadline.hasExpired()) {
        end();
        return false;
    }
    // Starting a running timer restarts it, so two rechecks are never pending together.
    m_recheck->start(Intervals::ms(SessionWaits::fullDiskRecheck));
    return true;
}

void RoomWait::end()
{
    m_waiting = false;
    m_recheck->stop();
}
