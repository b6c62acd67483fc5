/*
 * Moves the session between synchronising and transferring, driven by flags, two lasting timers
 * and the flushes of the database acknowledgements. A transfer pauses the synchronisation, sends
 * an armed chunk after a flush, and has to drop its own flags before onPriorityTransferFinished,
 * which returns early while one is still set. From there the synchronisation restarts at once, or
 * takes the delayed resume path when the link is down or it is not running. Delayed releases carry
 * a copy of m_resumeGeneration, so raising that number cancels them.
 */
#include "btmanager.h"
#include "devicesession.h"
#include "devicesessionstate.h"
#include "deviceshadowmanager.h"
#include "devicesynchronisation.h"
#include "intervals.h"
#include "maincontroller.h"

#include <QDebug>
#include <QTimer>

// What the log export, the configuration import and the firmware update share:
// while one of them runs the synchronisation sends nothing and the database
// acknowledgements are held back; when it ends the synchronisation starts again.

BtManager* MainController::btManager() const
{
    return m_deviceSession->btManager();
}

bool MainController::isConnected() const
{
    return m_deviceSession->isConnected();
}

void MainController::stopDatabaseTimer()
{
    m_deviceSession->synchronisation().stopDatabaseTimer();
}

bool MainController::technicalSupportUsesChunkedTransfer() const
{
    return m_deviceSession->shadow().deviceSupportsModernDbSync();
}

bool MainController::isPriorityTransferActive() const
{
    // An export that only waits for its last acknowledgements does not count here;
    // m_resumeAfterExportAckPending covers that stretch, and callers that care about it test it
    // separately.
    return m_logExportActive || m_importHandshakePending || m_importTransferActive || m_firmwareSessionOpen ||
           m_firmwareTransferActive;
}

// Each transfer the lost link ends lets go of the synchronisation and of the held
// acknowledgements as it would at any other end.
void MainController::endPriorityTransfersOnLinkLoss()
{
    // The flags drop before onPriorityTransferFinished is called, since it does nothing while a
    // transfer counts as active. With an import running too, this call returns early and the one
    // in the import branch carries on.
    if (m_logExportActive || m_resumeAfterExportAckPending) {
        m_logExportActive = false;
        m_resumeAfterExportAckPending = false;
        // A release already waiting on a timer holds the old number, say 4, finds 5 and gives up.
        ++m_resumeGeneration;
        clearLogExportState();
        emit technicalSupportProgressChanged(0);
        emit technicalSupportBusyChanged(false);
        onPriorityTransferFinished();
    }
    if (m_importTransferActive || m_importHandshakePending) {
        clearTechnicalSupportImportState();
        onPriorityTransferFinished();
    }
    if (m_firmwareSessionOpen || m_firmwareTransferActive) {
        clearFirmwareTransferState();
        onPriorityTransferFinished();
    }
    // Runs even when no branch was taken, so the silence timer and the armed chunks do not outlive
    // the link.
    forgetTransferProgress();
}

// What a transfer keeps between two messages of the device; a new link starts none.
void MainController::forgetTransferProgress()
{
    stopDeviceSilenceTimer();
    clearLogExportState();
    // Without this a flush on the next link could send a chunk of the old import. The payload and
    // its index are reset together because they describe the same transfer.
    m_importNextChunkArmed = false;
    m_importPayload.clear();
    m_importChunkIndex = 0;
    m_legacyImportAwaitingReady = false;
    m_singleExportAwaitingAnswer = false;
    m_firmwareNextChunkArmed = false;
    m_firmwarePackage.clear();
    m_firmwareChunkIndex = 0;
}

void MainController::onConnectionRequested()
{
    // The pending release is tested as well, because acknowledgements are still held back during
    // that wait although no transfer is active.
    if (!isPriorityTransferActive() && !m_resumeAfterExportAckPending)
        return;
    // Every flag behind isPriorityTransferActive is cleared by hand, without
    // onPriorityTransferFinished, so no restart of the synchronisation is asked for here. The
    // acknowledgements are therefore released directly below.
    m_logExportActive = false;
    m_resumeAfterExportAckPending = false;
    ++m_resumeGeneration;
    m_importTransferActive = false;
    m_importHandshakePending = false;
    m_firmwareSessionOpen = false;
    m_firmwareTransferActive = false;
    forgetTransferProgress();
    if (btManager())
        btManager()->setDbInfoAckSuppressed(false);
    emit technicalSupportBusyChanged(false);
}

void MainController::onUserDisconnect()
{
    // The cancel has to come first, while the export's state still exists; forgetTransferProgress
    // clears it.
    if (m_logExportActive)
        cancelLogsExportRequest();
    forgetTransferProgress();
}

void MainController::onSyncHoldCleared()
{
    m_firmwareTransferActive = false;
    m_firmwareSessionOpen = false;
    // With this flag down, a resume still waiting on a timer ends at the first check of
    // resumeDbSyncAfterPriorityTransfer.
    m_syncPausedForTransfer = false;
    m_syncResumePending = false;
}

void MainController::syncPriorityTransferSocketGuards()
{
    if (btManager())
        btManager()->setDbInfoAckSuppressed(priorityGuardValue());
}

void MainController::onDbOutboundInfoAckFlushed()
{
    if (m_resumeAfterExportAckPending) {
        if (!isPriorityTransferActive()) {
            // The number is captured so that a link loss or a newer schedule during the wait
            // cancels this release. Once it has run, the fallback timer of
            // scheduleResumeAfterExportAck finds the pending flag down and does nothing.
            const int generation = m_resumeGeneration;
            QTimer::singleShot(Intervals::ms(SessionWaits::releaseAfterAckFlush), this, [this, generation] {
                if (generation != m_resumeGeneration || isPriorityTransferActive())
                    return;
                releaseAfterFinalAck();
            });
            return;
        }
        // A new transfer started while the last one waited for its acknowledgements.
        m_resumeAfterExportAckPending = false;
        // The fallback timer of the earlier export would otherwise lift the hold that the new
        // transfer needs.
        ++m_resumeGeneration;
        if (btManager())
            btManager()->setDbInfoAckSuppressed(true);
    }
    if (!technicalSupportUsesChunkedTransfer())
        return;
    // One paced chunk per flush.
    if (m_exportNextChunkArmed && m_logExportActive) {
        // Disarmed before the wait, so a second flush within it does not send the chunk twice. The
        // export may also end during the wait, hence the second look at m_logExportActive.
        m_exportNextChunkArmed = false;
        QTimer::singleShot(Intervals::ms(TransferWaits::exportAfterFlush), this, [this] {
            if (m_logExportActive)
                sendLogsExportRequest();
        });
    } else if (m_importNextChunkArmed && m_importTransferActive) {
        m_importNextChunkArmed = false;
        QTimer::singleShot(Intervals::ms(TransferWaits::importAfterFlush), this,
                           &MainController::sendNextImportBinaryChunk);
    } else if (m_firmwareNextChunkArmed && m_firmwareTransferActive) {
        m_firmwareNextChunkArmed = false;
        QTimer::singleShot(Intervals::ms(TransferWaits::firmwareAfterFlush), this,
                           &MainController::sendNextFirmwareBinaryChunk);
    }
}

void MainController::releaseAfterFinalAck()
{
    // Has to drop before onPriorityTransferFinished, which leaves the socket guard alone while a
    // release is pending.
    m_resumeAfterExportAckPending = false;
    // The fallback timer gets here without checking for a new transfer, so the value is worked out
    // instead of being set to false.
    if (btManager())
        btManager()->setDbInfoAckSuppressed(isPriorityTransferActive());
    onPriorityTransferFinished();
}

void MainController::scheduleResumeAfterExportAck()
{
    m_resumeAfterExportAckPending = true;
    if (btManager())
        btManager()->setDbInfoAckSuppressed(true);
    // Raised before it is captured: from 4 it becomes 5, and an older timer holding 4 gives up.
    // This timer is the fallback for a flush that does not come; onDbOutboundInfoAckFlushed
    // normally releases earlier.
    const int generation = ++m_resumeGeneration;
    QTimer::singleShot(Intervals::ms(SessionWaits::releaseWithoutAckFlush), this, [this, generation] {
        if (generation != m_resumeGeneration || !m_resumeAfterExportAckPending)
            return;
        releaseAfterFinalAck();
    });
}

void MainController::onPriorityTransferFinished()
{
    if (isPriorityTransferActive())
        return;
    // Whatever way a transfer ended, the database acknowledgements flow again.
    if (!m_resumeAfterExportAckPending)
        syncPriorityTransferSocketGuards();
    DeviceSynchronisation& sync = m_deviceSession->synchronisation();
    // A restart needs a live link and a running synchronisation. Otherwise the delayed path is
    // tried, which acts only if pauseDbSyncForPriorityTransfer has set the pause flag.
    if (!isConnected() || !sync.isRunning()) {
        scheduleSyncResumeAfterPriorityTransfer();
        return;
    }
    if (m_verbose)
        qDebug() << "[SYNC] priority transfer ended — restart Phase A";
    sync.restartAfterTransfer();
}

void MainController::pauseDbSyncForPriorityTransfer(bool force)
{
    DeviceSynchronisation& sync = m_deviceSession->synchronisation();
    // A second pause is ignored, and so is one while nothing runs; force skips both checks.
    if (m_syncPausedForTransfer && !force)
        return;
    if (!force && !sync.isRunning())
        return;
    m_syncResumePending = false;
    // A resume still scheduled from the previous transfer could otherwise start the
    // synchronisation again just after this pause.
    cancelPendingSyncResumeTimer();
    m_syncPausedForTransfer = true;
    sync.pauseForTransfer();
    if (m_verbose)
        qDebug() << "[SYNC] paused for priority transfer phase=" << sync.state().syncPhase
                 << "inProgress=" << (sync.state().dbSyncInProgress ? "true" : "false");
}

void MainController::cancelPendingSyncResumeTimer()
{
    if (m_syncResumeTimer && m_syncResumeTimer->isActive()) {
        m_syncResumeTimer->stop();
        if (m_verbose)
            qDebug() << "[SYNC] cancelled pending sync resume — priority transfer took over";
    }
    // Cleared even when the timer is idle, because a flag left standing would make
    // scheduleSyncResumeAfterPriorityTransfer refuse every later resume.
    m_syncResumePending = false;
}

void MainController::scheduleSyncResumeAfterPriorityTransfer()
{
    if (!m_syncPausedForTransfer || isPriorityTransferActive() || m_syncResumePending)
        return;
    m_syncResumePending = true;
    if (m_verbose)
        qDebug() << "[SYNC] scheduling sync resume after DB frame parser settle";
    // Created once and reused, so the timeout is connected a single time and a resume does not run
    // twice.
    if (!m_syncResumeTimer) {
        m_syncResumeTimer = new QTimer(this);
        m_syncResumeTimer->setSingleShot(true);
        connect(m_syncResumeTimer, &QTimer::timeout, this, &MainController::onSyncResumeTimer);
    }
    m_syncResumeTimer->start(Intervals::ms(SessionWaits::transferResumeSettle));
}

void MainController::onSyncResumeTimer()
{
    m_syncResumePending = false;
    if (isPriorityTransferActive())
        return;
    if (btManager())
        btManager()->resetDbSocketFrameParser();
    // The same wait passes once before the parser reset and once after it, so a settle time of 200
    // ms delays the resume by about 400 ms. Stopping m_syncResumeTimer does not reach this second
    // shot, so it checks for a new transfer itself.
    QTimer::singleShot(Intervals::ms(SessionWaits::transferResumeSettle), this, [this] {
        if (!isPriorityTransferActive())
            resumeDbSyncAfterPriorityTransfer();
    });
}

void MainController::resumeDbSyncAfterPriorityTransfer()
{
    if (!m_syncPausedForTransfer || isPriorityTransferActive())
        return;
    // Dropped before the link is checked, so a lost link leaves no pause standing and later resume
    // attempts return at once.
    m_syncPausedForTransfer = false;
    if (!isConnected()) {
        if (m_verbose)
            qDebug() << "[SYNC] priority transfer ended — holding sync until BT reconnects";
        return;
    }
    m_deviceSession->synchronisation().resumeAfterTransfer();
}

// The device has to answer within `ms`, or the running transfer is given up.
void MainController::expectDeviceWithin(int ms)
{
    if (!m_deviceSilenceTimer) {
        m_deviceSilenceTimer = new QTimer(this);
        m_deviceSilenceTimer->setSingleShot(true);
        connect(m_deviceSilenceTimer, &QTimer::timeout, this, &MainController::onDeviceSilent);
    }
    // Starting a running timer restarts it, so each call replaces the earlier deadline instead of
    // adding a second one.
    m_deviceSilenceTimer->start(Intervals::ms(ms));
}

void MainController::stopDeviceSilenceTimer()
{
    // The timer is null until the first call of expectDeviceWithin.
    if (m_deviceSilenceTimer)
        m_deviceSilenceTimer->stop();
}

void MainController::onDeviceSilent()
{
    // The first match decides which transfer is given up. A firmware session that is open without
    // a running transfer matches none, so the expiry then changes nothing.
    if (m_logExportActive) {
        qWarning() << "[FILE_EXPORT] the device stopped answering — export abandoned";
        cancelLogsExportRequest();
    } else if (m_importHandshakePending || m_importTransferActive) {
        qWarning() << "[FILE_IMPORT] the device stopped answering — import abandoned";
        emit importFileFinished();
        cancelLogsExportRequest();
    } else if (m_firmwareTransferActive) {
        qWarning() << "[FIRMWARE] the device stopped answering — update abandoned";
        updateSettings(QStringLiteral("updateFirmware"), false);
        emit firmwareUpdateCancel();
        endFirmwareUpdateSession();
    }
}
