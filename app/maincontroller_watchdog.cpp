// The sync watchdog: every synchronisation request is watched by one timer whose
// expiry waits longer, drops a stalled frame, repeats the request or resets the
// database connection.
#include "maincontroller.h"

#include "btmanager.h"
#include "intervals.h"

#include <QTimer>

namespace {
// Expiries one to three wait or repeat the request; the fourth resets the connection and the count
// starts again.
constexpr int kWatchdogRetries = 3;
}

void MainController::armSyncWatchdog(int ms)
{
    // The member is overwritten next, so the old timer has to be stopped while it can still be
    // reached.
    stopDatabaseTimer();
    m_databaseTimer = new QTimer(this);
    m_databaseTimer->setSingleShot(true);
    connect(m_databaseTimer, &QTimer::timeout, this, &MainController::onDatabaseWatchdogTimeout);
    m_databaseTimer->start(Intervals::ms(ms));
}

void MainController::onDatabaseWatchdogTimeout()
{
    const int period = m_sync.syncPhase == 1 ? SessionWaits::watchdogPhaseA : SessionWaits::watchdogFrames;
    if (isPriorityTransferActive()) {
        // Silence is expected during a transfer, so the watchdog only winds itself up again and no
        // retry is counted.
        armSyncWatchdog(period);
        return;
    }
    const auto softReset = [this] {
        if (m_verbose)
            qDebug() << "[SYNC] watchdog exhausted — soft DB socket reset";
        // Queued, so the reset runs from the event loop of the manager's thread and not inside
        // this timeout.
        if (m_btManager)
            QMetaObject::invokeMethod(m_btManager, "resetDatabaseConnection", Qt::QueuedConnection);
    };
    if (!m_sync.dbSyncInProgress || !deviceSupportsModernDbSync()) {
        softReset();
        return;
    }
    const int stalledAfter = Intervals::ms(period);
    if (m_btManager && m_btManager->isDbFrameBeingReceived()) {
        // A frame that is still arriving earns another full period without using up a retry; one
        // that has stood still for that period is dropped.
        if (!m_btManager->isDbFrameReceiveStalled(stalledAfter)) {
            m_sync.requestInFlight = true;
            armSyncWatchdog(period);
        } else if (m_btManager) {
            m_btManager->abortPartialDbFrame();
        }
        return;
    }
    ++m_sync.watchdogRetryCount;
    if (m_sync.watchdogRetryCount > kWatchdogRetries) {
        m_sync.watchdogRetryCount = 0;
        m_sync.requestInFlight = false;
        softReset();
        return;
    }
    // An unanswered request of phase 1 is waited for, not sent twice, yet each wait counts towards
    // the limit above.
    if (m_sync.syncPhase == 1 && m_sync.requestInFlight) {
        armSyncWatchdog(SessionWaits::watchdogPhaseA);
        return;
    }
    m_sync.requestInFlight = false;
    if (m_sync.syncPhase == 1) {
        repeatSyncRequest();
        armSyncWatchdog(SessionWaits::watchdogPhaseA);
    } else if (!repeatSyncRequest()) {
        m_sync.watchdogRetryCount = 0;
        softReset();
    }
}

// Sends the request of the current phase again (the frame requests arm their own
// watchdog); false when no phase runs.
bool MainController::repeatSyncRequest()
{
    switch (m_sync.syncPhase) {
    case 2:
    case 3:
        requestFramePage(m_sync.syncPhase, FramePageSend::Repeat);
        return true;
    case 1:
        // Refreshed before the request so that it goes by what the local database holds now.
        refreshPhaseAWatermarkFromLocalDb();
        requestNextRecord();
        m_sync.requestInFlight = true;
        return true;
    default:
        return false;
    }
}

void MainController::onDbRxFrameDropped()
{
    if (!m_sync.dbSyncInProgress || isPriorityTransferActive())
        return;
    m_sync.requestInFlight = false;
    // A dropped frame shows that the device did answer, so the retries start from zero.
    m_sync.watchdogRetryCount = 0;
    if (!repeatSyncRequest())
        return;
    // For phases 2 and 3 this replaces the watchdog that the frame request has armed itself.
    armSyncWatchdog(m_sync.syncPhase == 1 ? SessionWaits::watchdogPhaseA : SessionWaits::watchdogFrames);
}

void MainController::handleResetDatabaseConnection()
{
    m_sync.requestInFlight = false;
    // During a transfer only the in-flight mark is cleared; the page answers and the connection
    // flags stay as they are.
    if (isPriorityTransferActive())
        return;
    forgetFramePageAnswers();
    m_justUiConnected = true;
    m_sync.newRecordPending = false;
}
