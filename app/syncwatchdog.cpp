/*
 * Runs one single-shot timer for two purposes, told apart by m_resets: watching a sync request, or
 * resetting the database connection after a wait. Arming it for one purpose replaces the other. A
 * watchdog expiry works on the retry count and the in-flight flag in the session state shared with
 * the synchronisation, and either arms the timer again or leaves it stopped.
 */
#include "syncwatchdog.h"

#include "btmanager.h"
#include "devicesession.h"
#include "deviceshadowmanager.h"
#include "devicesynchronisation.h"
#include "intervals.h"

#include <QTimer>

SyncWatchdog::SyncWatchdog(DeviceSynchronisation& sync, DeviceSessionState& state, DeviceSession& link,
                           QObject* parent)
    : QObject(parent)
    , m_sync(sync)
    , m_state(state)
    , m_link(link)
    , m_databaseTimer(new QTimer(this))
{
    m_databaseTimer->setSingleShot(true);
    connect(m_databaseTimer, &QTimer::timeout, this, &SyncWatchdog::onTimeout);
}

void SyncWatchdog::start(int ms)
{
    m_databaseTimer->start(Intervals::ms(ms));
}

void SyncWatchdog::armSyncWatchdog(int ms)
{
    m_resets = false;
    m_resetOf.clear();
    start(ms);
}

void SyncWatchdog::armSyncWatchdogFrom(QDeadlineTimer sent, int ms)
{
    m_resets = false;
    m_resetOf.clear();
    m_databaseTimer->start(Intervals::msUntil(sent) + Intervals::ms(ms));
}

void SyncWatchdog::armDatabaseResetTimer()
{
    m_resets = true;
    // The manager is taken now, so the expiry resets this one even if the link has another by
    // then; if it has been destroyed, nothing is reset.
    m_resetOf = m_link.btManager();
    start(SessionWaits::databaseReset);
}

void SyncWatchdog::stopDatabaseTimer()
{
    m_databaseTimer->stop();
    m_resets = false;
    m_resetOf.clear();
}

bool SyncWatchdog::isDatabaseTimerActive() const
{
    return m_databaseTimer->isActive();
}

void SyncWatchdog::onTimeout()
{
    if (!m_resets) {
        onDatabaseWatchdogTimeout();
        return;
    }
    // Cleared before the reset is called, so that a timer armed during that call keeps its
    // settings.
    m_resets = false;
    if (BtManager* manager = m_resetOf.data()) {
        m_resetOf.clear();
        manager->resetDatabaseConnection();
    }
}

void SyncWatchdog::softReset()
{
    if (m_verbose)
        qDebug() << "[SYNC] watchdog exhausted — soft DB socket reset";
    if (BtManager* manager = m_link.btManager())
        QMetaObject::invokeMethod(manager, "resetDatabaseConnection", Qt::QueuedConnection);
}

void SyncWatchdog::onDatabaseWatchdogTimeout()
{
    // Nothing is asked of the device while records wait for room.
    if (m_sync.isWaitingForRoom())
        return;
    const int period = m_state.syncPhase == 1 ? SessionWaits::watchdogPhaseA : SessionWaits::watchdogFrames;
    // A priority transfer only prolongs the wait; it does not count as a retry.
    if (m_sync.isPriorityTransferActive()) {
        armSyncWatchdog(period);
        return;
    }
    if (!m_state.dbSyncInProgress || !m_link.shadow().deviceSupportsModernDbSync()) {
        softReset();
        return;
    }
    const int stalledAfter = Intervals::ms(period);
    BtManager* manager = m_link.btManager();
    if (manager && manager->isDbFrameBeingReceived()) {
        // A frame still coming in proves the request was answered, so the wait goes on uncounted.
        // A stalled one is dropped, and the timer is not armed again here.
        if (!manager->isDbFrameReceiveStalled(stalledAfter)) {
            m_state.requestInFlight = true;
            armSyncWatchdog(period);
        } else {
            manager->abortPartialDbFrame();
        }
        return;
    }
    ++m_state.watchdogRetryCount;
    // With 3 retries, the first three expiries go on below; the fourth sets the count back to 0
    // and resets the connection.
    if (m_state.watchdogRetryCount > kWatchdogRetries) {
        m_state.watchdogRetryCount = 0;
        m_state.requestInFlight = false;
        softReset();
        return;
    }
    // The flag stays set, so further expiries in this phase also only wait, until the count above
    // runs out or the flag is cleared elsewhere.
    if (m_state.syncPhase == 1 && m_state.requestInFlight) {
        armSyncWatchdog(SessionWaits::watchdogPhaseA);
        return;
    }
    m_state.requestInFlight = false;
    if (m_state.syncPhase == 1) {
        m_sync.repeatSyncRequest();
        armSyncWatchdog(SessionWaits::watchdogPhaseA);
    } else if (!m_sync.repeatSyncRequest()) {
        m_state.watchdogRetryCount = 0;
        softReset();
    }
}
