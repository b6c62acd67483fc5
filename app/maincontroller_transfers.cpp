#include "btmanager.h"
#include "intervals.h"
#include "maincontroller.h"

#include <QDebug>
#include <QTimer>

// What the log export, the configuration import and the firmware update share:
// while one of them runs the synchronisation sends nothing and the database
// acknowledgements are held back; when it ends the synchronisation starts again.

void MainController::syncPriorityTransferSocketGuards()
{
    if (m_btManager)
        m_btManager->setDbInfoAckSuppressed(priorityGuardValue());
}

void MainController::onDbOutboundInfoAckFlushed()
{
    if (m_resumeAfterExportAckPending) {
        if (!isPriorityTransferActive()) {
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
        ++m_resumeGeneration;
        if (m_btManager)
            m_btManager->setDbInfoAckSuppressed(true);
    }
    if (!technicalSupportUsesChunkedTransfer())
        return;
    // One paced chunk per flush.
    if (m_exportNextChunkArmed && m_logExportActive) {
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
    m_resumeAfterExportAckPending = false;
    if (m_btManager)
        m_btManager->setDbInfoAckSuppressed(isPriorityTransferActive());
    onPriorityTransferFinished();
}

void MainController::scheduleResumeAfterExportAck()
{
    m_resumeAfterExportAckPending = true;
    if (m_btManager)
        m_btManager->setDbInfoAckSuppressed(true);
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
    if (m_bluetoothStatus != ProjectEnums::CONNECTED || (!m_sync.dbSyncInProgress && m_sync.syncPhase == 0)) {
        scheduleSyncResumeAfterPriorityTransfer();
        return;
    }
    if (m_verbose)
        qDebug() << "[SYNC] priority transfer ended — restart Phase A";
    m_sync.requestInFlight = false;
    m_sync.watchdogRetryCount = 0;
    QTimer::singleShot(Intervals::ms(SessionWaits::phaseARestartAfterTransfer), this, [this] {
        if (isPriorityTransferActive())
            return;
        if (m_btManager)
            m_btManager->resetDbSocketFrameParser();
        restartPhaseAAfterInterruption("priorityTransferEnded");
    });
}

void MainController::pauseDbSyncForPriorityTransfer(bool force)
{
    if (m_syncPausedForTransfer && !force)
        return;
    if (!force && !m_sync.dbSyncInProgress && m_sync.syncPhase == 0)
        return;
    m_syncResumePending = false;
    cancelPendingSyncResumeTimer();
    m_sync.requestInFlight = false;
    // Frame answers are dropped while the transfer runs: the resume asks again.
    m_sync.framePageOutstanding = false;
    m_syncPausedForTransfer = true;
    stopDatabaseTimer();
    if (m_verbose)
        qDebug() << "[SYNC] paused for priority transfer phase=" << m_sync.syncPhase
                 << "inProgress=" << (m_sync.dbSyncInProgress ? "true" : "false");
}

void MainController::cancelPendingSyncResumeTimer()
{
    if (m_syncResumeTimer && m_syncResumeTimer->isActive()) {
        m_syncResumeTimer->stop();
        if (m_verbose)
            qDebug() << "[SYNC] cancelled pending sync resume — priority transfer took over";
    }
    m_syncResumePending = false;
}

void MainController::scheduleSyncResumeAfterPriorityTransfer()
{
    if (!m_syncPausedForTransfer || isPriorityTransferActive() || m_syncResumePending)
        return;
    m_syncResumePending = true;
    if (m_verbose)
        qDebug() << "[SYNC] scheduling sync resume after DB frame parser settle";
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
    if (m_btManager)
        m_btManager->resetDbSocketFrameParser();
    QTimer::singleShot(Intervals::ms(SessionWaits::transferResumeSettle), this, [this] {
        if (!isPriorityTransferActive())
            resumeDbSyncAfterPriorityTransfer();
    });
}

void MainController::resumeDbSyncAfterPriorityTransfer()
{
    if (!m_syncPausedForTransfer || isPriorityTransferActive())
        return;
    m_syncPausedForTransfer = false;
    if (m_bluetoothStatus != ProjectEnums::CONNECTED) {
        if (m_verbose)
            qDebug() << "[SYNC] priority transfer ended — holding sync until BT reconnects";
        return;
    }
    if (m_sync.dbSyncInProgress) {
        m_sync.requestInFlight = false;
        m_sync.watchdogRetryCount = 0;
        // A frame page asked for or being saved paces the next step itself; a completion
        // made up now would move the pass past it.
        if ((m_sync.syncPhase == 2 || m_sync.syncPhase == 3) &&
            (m_sync.framePageOutstanding || frameSaveAtWorker())) {
            armSyncWatchdog(SessionWaits::watchdogFrames);
            return;
        }
        // As if the last save had just succeeded: that asks for whatever comes next. A
        // job still at the worker keeps its own completion.
        postEmptyCompletion();
        return;
    }
    if (m_sync.syncPhase != 0) {
        resumeSyncAt(m_sync.syncPhase);
        return;
    }
    if (!deviceSupportsModernDbSync())
        return;
    rebuildSyncBatchFromLocalDb();
    if (m_sync.syncBatch.isEmpty())
        return;
    if (m_verbose)
        qDebug() << "[SYNC] priority transfer ended — resuming orphaned frame sync for"
                 << m_sync.syncBatch.size();
    m_sync.dbSyncInProgress = true;
    publishDatabaseStatus(ProjectEnums::SYNCING, m_sync.lastSync);
    QTimer::singleShot(Intervals::ms(SessionWaits::transferResumeRequest), this, [this] {
        if (!isPriorityTransferActive())
            startBatchB();
    });
}

// Takes up a paused synchronisation that was between two steps of `phase`.
void MainController::resumeSyncAt(int phase)
{
    m_sync.dbSyncInProgress = true;
    publishDatabaseStatus(ProjectEnums::SYNCING, m_sync.lastSync);
    if (phase != 1)
        rebuildSyncBatchFromLocalDb();
    m_sync.requestInFlight = false;
    m_sync.watchdogRetryCount = 0;
    QTimer::singleShot(Intervals::ms(SessionWaits::transferResumeRequest), this, [this, phase] {
        if (isPriorityTransferActive())
            return;
        if (phase == 1) {
            requestNextRecord();
            m_sync.requestInFlight = true;
            armSyncWatchdog(SessionWaits::watchdogPhaseA);
            return;
        }
        if (phase == 3) {
            requestNextKerPatient();
        } else {
            m_sync.syncPhase = 2;
            requestNextAbePatient();
        }
        armSyncWatchdog(SessionWaits::watchdogFrames);
    });
}

void MainController::resumePriorityTransferAfterDbReconnect()
{
    if (isPriorityTransferActive() && m_verbose)
        qDebug() << "[PRIORITY] DB reconnected during UI file transfer — not restarting handshake";
}

// The device has to answer within `ms`, or the running transfer is given up.
void MainController::expectDeviceWithin(int ms)
{
    if (!m_deviceSilenceTimer) {
        m_deviceSilenceTimer = new QTimer(this);
        m_deviceSilenceTimer->setSingleShot(true);
        connect(m_deviceSilenceTimer, &QTimer::timeout, this, &MainController::onDeviceSilent);
    }
    m_deviceSilenceTimer->start(Intervals::ms(ms));
}

void MainController::stopDeviceSilenceTimer()
{
    if (m_deviceSilenceTimer)
        m_deviceSilenceTimer->stop();
}

void MainController::onDeviceSilent()
{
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
