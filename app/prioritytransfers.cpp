/*
 * Lets the log export, the configuration import and the firmware update take turns with the
 * database synchronisation on one device link. Device payloads are offered to the transfers in a
 * fixed order, and progress goes out through shared signals. The ends of transfers handled here
 * lead to onPriorityTransferFinished(), which restarts a running synchronisation at once or
 * resumes a paused one through timers. A pending flag and a generation number, shared by the
 * release methods, decide how long database acknowledgements stay held and let outdated timer
 * callbacks drop out.
 */
#include "prioritytransfers.h"

#include "btfiletransfercodec.h"
#include "btmanager.h"
#include "configurationimport.h"
#include "devicesession.h"
#include "devicesessionstate.h"
#include "deviceshadowmanager.h"
#include "devicesynchronisation.h"
#include "firmwareupdate.h"
#include "intervals.h"
#include "logexport.h"
#include "screenpath.h"
#include "transferfile.h"

#include <QDebug>
#include <QDir>
#include <QTimer>

PriorityTransfers::PriorityTransfers(DeviceSession& device, const QString& deviceLogsDir, QObject* parent)
    : QObject(parent)
    , m_device(device)
{
    m_export = new LogExport(*this, deviceLogsDir, this);
    m_import = new ConfigurationImport(*this, this);
    m_firmware = new FirmwareUpdate(*this, this);
    // Export and import report progress and busy state through the same two signals, so a listener
    // cannot tell from them which transfer is meant.
    connect(m_export, &LogExport::technicalSupportProgressChanged, this,
            &PriorityTransfers::technicalSupportProgressChanged);
    connect(m_export, &LogExport::technicalSupportBusyChanged, this,
            &PriorityTransfers::technicalSupportBusyChanged);
    connect(m_export, &LogExport::exportFileFinished, this, &PriorityTransfers::exportFileFinished);
    connect(m_import, &ConfigurationImport::technicalSupportProgressChanged, this,
            &PriorityTransfers::technicalSupportProgressChanged);
    connect(m_import, &ConfigurationImport::technicalSupportBusyChanged, this,
            &PriorityTransfers::technicalSupportBusyChanged);
    connect(m_import, &ConfigurationImport::importFileFinished, this, &PriorityTransfers::importFileFinished);
    connect(m_firmware, &FirmwareUpdate::firmwareUpdateCancel, this,
            &PriorityTransfers::firmwareUpdateCancel);
}

bool PriorityTransfers::isPriorityTransferActive() const
{
    return m_export->isActive() || m_import->isRunning() || m_firmware->isOpen();
}

bool PriorityTransfers::technicalSupportUsesChunkedTransfer() const
{
    return m_device.shadow().deviceSupportsModernDbSync();
}

BtManager* PriorityTransfers::btManager() const
{
    return m_device.btManager();
}

bool PriorityTransfers::isConnected() const
{
    return m_device.isConnected();
}

DeviceShadowManager& PriorityTransfers::shadow() const
{
    return m_device.shadow();
}

DeviceSynchronisation& PriorityTransfers::synchronisation() const
{
    return m_device.synchronisation();
}

void PriorityTransfers::cancelLogsExportRequest()
{
    // Both answers are taken before anything is stopped, because the cancel requests further down
    // must go by what was running when the call came.
    const bool importRuns = m_import->isRunning();
    const bool exportRan = m_export->isActive();
    m_export->stop();
    supersedePendingResume();
    if (importRuns) {
        m_import->clearTechnicalSupportImportState();
    } else {
        emit technicalSupportProgressChanged(0);
        emit technicalSupportBusyChanged(false);
    }
    BtManager* manager = btManager();
    if (manager) {
        const QJsonObject cancel{{"chunking", true}, {"cancel", true}};
        if (exportRan)
            manager->sendRequestToServer(QJsonObject{{"request", "fileExport"}, {"payload", cancel}});
        if (importRuns)
            manager->sendRequestToServer(QJsonObject{{"request", "fileImport"}, {"payload", cancel}});
        // supersedePendingResume() has lowered the pending flag, so the guard follows only the
        // transfers still active here. On the chunked path scheduleResumeAfterExportAck() raises
        // it again right after.
        syncPriorityTransferSocketGuards();
    }
    // The chunked form waits for the acknowledgement flush before the synchronisation is released.
    // The single-message form resets the database connection instead, queued so that it runs from
    // the event loop and not inside this call.
    if (technicalSupportUsesChunkedTransfer())
        scheduleResumeAfterExportAck();
    else if (manager)
        QMetaObject::invokeMethod(manager, "resetDatabaseConnection", Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------
// What the device session reports

void PriorityTransfers::handleFileTransfer(const QJsonObject& payload)
{
    // The firmware update is asked first; the import gets the ready message only when the firmware
    // update returns false.
    const auto startOnReady = [this] {
        return m_firmware->startChunksOnReady() || m_import->startChunksOnReady();
    };
    // An empty payload also means ready. If no chunked transfer takes it, it is handed to the
    // import as the older firmware's form of that answer.
    if (payload.isEmpty()) {
        if (!startOnReady())
            m_import->onLegacyReady();
        return;
    }
    if (payload.value("transferChunkAck").toBool()) {
        // A missing percentage becomes -1 and is not reported, while a real 0 is.
        const int percent = payload.value("transferProgressPercent").toInt(-1);
        if (percent >= 0)
            emit technicalSupportProgressChanged(percent);
        // An acknowledgement that neither transfer claims is not dropped here; it goes on to the
        // checks below.
        if (m_import->onChunkAcknowledged(payload) || m_firmware->onChunkAcknowledged(payload))
            return;
    }
    if (payload.value("transferReady").toBool()) {
        startOnReady();
        return;
    }
    // With chunked firmware a payload counts only while an export is active and is otherwise
    // ignored. Older firmware's payloads are passed on without that check.
    if (m_export->isActive() && technicalSupportUsesChunkedTransfer())
        m_export->handleExportChunk(payload);
    else if (!technicalSupportUsesChunkedTransfer())
        m_export->handleSingleMessageExport(payload);
}

void PriorityTransfers::handleFileResult(const QJsonValue& payload)
{
    m_import->handleFileResult(payload);
}

void PriorityTransfers::handleFirmwareUpdateResult(const QJsonValue& payload)
{
    m_firmware->handleFirmwareUpdateResult(payload);
}

void PriorityTransfers::onDbOutboundInfoAckFlushed()
{
    if (m_resumeAfterExportAckPending) {
        if (!isPriorityTransferActive()) {
            // The callback keeps the number valid now. If another transfer supersedes this release
            // during the wait, the numbers differ and the callback leaves the synchronisation
            // alone.
            const int generation = m_resumeGeneration;
            QTimer::singleShot(Intervals::ms(SessionWaits::releaseAfterAckFlush), this, [this, generation] {
                if (generation != m_resumeGeneration || isPriorityTransferActive())
                    return;
                releaseAfterFinalAck();
            });
            return;
        }
        // A new transfer started while the last one waited for its acknowledgements.
        supersedePendingResume();
        // Superseding the release does not touch the guard itself. The new transfer is active, so
        // the acknowledgements have to stay held.
        if (BtManager* manager = btManager())
            manager->setDbInfoAckSuppressed(true);
    }
    // Older firmware has no chunks to pace. Otherwise the first transfer that returns true uses up
    // the flush, asked in the order export, import, firmware.
    if (!technicalSupportUsesChunkedTransfer())
        return;
    // One paced chunk per flush.
    if (!m_export->onAckFlushed() && !m_import->onAckFlushed())
        m_firmware->onAckFlushed();
}

// Each transfer the lost link ends lets go of the synchronisation and of the held
// acknowledgements as it would at any other end.
void PriorityTransfers::endPriorityTransfersOnLinkLoss()
{
    // Remembered before the stops, since the failure signals are sent only after the transfers
    // have been ended.
    const bool exportRan = m_export->isRunning();
    const bool importRan = m_import->isPending();
    // A finished transfer whose release still waits is ended here too: on a lost link its
    // acknowledgement flush may never come.
    if (m_export->isActive() || m_resumeAfterExportAckPending) {
        m_export->stop();
        supersedePendingResume();
        emit technicalSupportProgressChanged(0);
        emit technicalSupportBusyChanged(false);
        // Does nothing while another transfer is still active. With an export and a firmware
        // update both open, this call returns early and the one after the firmware block does the
        // release.
        onPriorityTransferFinished();
    }
    if (m_import->isRunning()) {
        m_import->clearTechnicalSupportImportState();
        onPriorityTransferFinished();
    }
    if (m_firmware->isOpen()) {
        m_firmware->clearFirmwareTransferState();
        onPriorityTransferFinished();
    }
    m_export->forgetProgress();
    m_import->forgetProgress();
    if (exportRan)
        emit exportFileFinished(false);
    if (importRan)
        emit importFileFinished(false);
    forgetTransferProgress();
}

// A connection the user chose starts without the leftovers of the last one.
void PriorityTransfers::onConnectionRequested()
{
    const bool exportRan = m_export->isRunning();
    const bool importRan = m_import->isPending();
    // The failure signals come before the early return, so an export or import that reports itself
    // running or pending is announced as failed even when no transfer counts as active.
    if (exportRan)
        emit exportFileFinished(false);
    if (importRan)
        emit importFileFinished(false);
    if (!isPriorityTransferActive() && !m_resumeAfterExportAckPending)
        return;
    m_export->stop();
    supersedePendingResume();
    m_import->stop();
    m_firmware->stop();
    forgetTransferProgress();
    // The guard is lowered outright. Unlike on link loss, onPriorityTransferFinished() is not
    // called, so this path schedules no resume of the old synchronisation.
    if (BtManager* manager = btManager())
        manager->setDbInfoAckSuppressed(false);
    emit technicalSupportBusyChanged(false);
}

void PriorityTransfers::onUserDisconnect()
{
    const bool exportRan = m_export->isRunning();
    const bool importRan = m_import->isPending();
    if (m_export->isActive())
        cancelLogsExportRequest();
    // This also stops the silence timer, whose timeout could otherwise end the same transfer a
    // second time.
    forgetTransferProgress();
    if (exportRan)
        emit exportFileFinished(false);
    if (importRan)
        emit importFileFinished(false);
}

void PriorityTransfers::onSyncHoldCleared()
{
    m_firmware->stop();
    // If the resume timer is still running, resumeDbSyncAfterPriorityTransfer() finds this flag
    // lowered and returns without resuming anything.
    m_syncPausedForTransfer = false;
    m_syncResumePending = false;
}

// What a transfer keeps between two messages of the device; a new link starts none.
void PriorityTransfers::forgetTransferProgress()
{
    stopDeviceSilenceTimer();
    m_export->forgetProgress();
    m_import->forgetProgress();
    m_firmware->forgetProgress();
}

// ---------------------------------------------------------------------------
// The hold of the synchronisation

void PriorityTransfers::syncPriorityTransferSocketGuards()
{
    if (BtManager* manager = btManager())
        manager->setDbInfoAckSuppressed(priorityGuardValue());
}

void PriorityTransfers::supersedePendingResume()
{
    m_resumeAfterExportAckPending = false;
    // Single-shot timers already started cannot be stopped from here, so they are outdated
    // instead: a callback that captured 4 finds 5 and returns.
    ++m_resumeGeneration;
}

void PriorityTransfers::releaseAfterFinalAck()
{
    // Lowered first, because onPriorityTransferFinished() recomputes the guard only while no
    // release is pending.
    m_resumeAfterExportAckPending = false;
    if (BtManager* manager = btManager())
        manager->setDbInfoAckSuppressed(isPriorityTransferActive());
    onPriorityTransferFinished();
}

void PriorityTransfers::scheduleResumeAfterExportAck()
{
    m_resumeAfterExportAckPending = true;
    if (BtManager* manager = btManager())
        manager->setDbInfoAckSuppressed(true);
    // Raising the number outdates the timers of earlier releases, and the new value is the one
    // this timer must find.
    const int generation = ++m_resumeGeneration;
    // The fallback for when no flush is reported. If the flush path has released already, the
    // pending flag is down and this callback does nothing.
    QTimer::singleShot(Intervals::ms(SessionWaits::releaseWithoutAckFlush), this, [this, generation] {
        if (generation != m_resumeGeneration || !m_resumeAfterExportAckPending)
            return;
        releaseAfterFinalAck();
    });
}

void PriorityTransfers::onPriorityTransferFinished()
{
    // Only the end of the last active transfer may release the synchronisation.
    if (isPriorityTransferActive())
        return;
    // Whatever way a transfer ended, the database acknowledgements flow again.
    if (!m_resumeAfterExportAckPending)
        syncPriorityTransferSocketGuards();
    // Without a link or a running synchronisation there is nothing to restart. The delayed resume
    // is tried instead, and it acts only if the synchronisation was paused for a transfer.
    if (!isConnected() || !synchronisation().isRunning()) {
        scheduleSyncResumeAfterPriorityTransfer();
        return;
    }
    if (m_verbose)
        qDebug() << "[SYNC] priority transfer ended — restart Phase A";
    synchronisation().restartAfterTransfer();
}

void PriorityTransfers::pauseDbSyncForPriorityTransfer(bool force)
{
    // Without force, a second pause and a pause of a synchronisation that is not running are both
    // ignored; in the latter case the flag stays down and no resume will follow. With force the
    // pause is carried out in either case.
    if (m_syncPausedForTransfer && !force)
        return;
    if (!force && !synchronisation().isRunning())
        return;
    m_syncResumePending = false;
    // A resume timer left from an earlier transfer could otherwise lift this pause before the new
    // transfer counts as active.
    cancelPendingSyncResumeTimer();
    m_syncPausedForTransfer = true;
    synchronisation().pauseForTransfer();
    if (m_verbose)
        qDebug() << "[SYNC] paused for priority transfer phase=" << synchronisation().state().syncPhase
                 << "inProgress=" << (synchronisation().state().dbSyncInProgress ? "true" : "false");
}

void PriorityTransfers::cancelPendingSyncResumeTimer()
{
    if (m_syncResumeTimer && m_syncResumeTimer->isActive()) {
        m_syncResumeTimer->stop();
        if (m_verbose)
            qDebug() << "[SYNC] cancelled pending sync resume — priority transfer took over";
    }
    m_syncResumePending = false;
}

void PriorityTransfers::scheduleSyncResumeAfterPriorityTransfer()
{
    // A repeated call while a resume is pending does not restart the timer, so it cannot push the
    // resume back.
    if (!m_syncPausedForTransfer || isPriorityTransferActive() || m_syncResumePending)
        return;
    m_syncResumePending = true;
    if (m_verbose)
        qDebug() << "[SYNC] scheduling sync resume after DB frame parser settle";
    if (!m_syncResumeTimer) {
        m_syncResumeTimer = new QTimer(this);
        m_syncResumeTimer->setSingleShot(true);
        connect(m_syncResumeTimer, &QTimer::timeout, this, &PriorityTransfers::onSyncResumeTimer);
    }
    m_syncResumeTimer->start(Intervals::ms(SessionWaits::transferResumeSettle));
}

void PriorityTransfers::onSyncResumeTimer()
{
    m_syncResumePending = false;
    if (isPriorityTransferActive())
        return;
    // The frame parser is reset between two equal waits, so the synchronisation resumes about two
    // settle times after the transfer ended.
    if (BtManager* manager = btManager())
        manager->resetDbSocketFrameParser();
    // A transfer may start during this second wait, hence the renewed check in the callback.
    QTimer::singleShot(Intervals::ms(SessionWaits::transferResumeSettle), this, [this] {
        if (!isPriorityTransferActive())
            resumeDbSyncAfterPriorityTransfer();
    });
}

void PriorityTransfers::resumeDbSyncAfterPriorityTransfer()
{
    if (!m_syncPausedForTransfer || isPriorityTransferActive())
        return;
    // The pause ends even when the link is down; in that case nothing is resumed here.
    m_syncPausedForTransfer = false;
    if (!isConnected()) {
        if (m_verbose)
            qDebug() << "[SYNC] priority transfer ended — holding sync until BT reconnects";
        return;
    }
    synchronisation().resumeAfterTransfer();
}

// ---------------------------------------------------------------------------
// What the transfers share

void PriorityTransfers::expectDeviceWithin(int ms)
{
    if (!m_deviceSilenceTimer) {
        m_deviceSilenceTimer = new QTimer(this);
        m_deviceSilenceTimer->setSingleShot(true);
        connect(m_deviceSilenceTimer, &QTimer::timeout, this, &PriorityTransfers::onDeviceSilent);
    }
    // Starting a running timer begins its wait anew, so each call replaces the earlier deadline.
    // The three transfers share this one timer.
    m_deviceSilenceTimer->start(Intervals::ms(ms));
}

void PriorityTransfers::stopDeviceSilenceTimer()
{
    if (m_deviceSilenceTimer)
        m_deviceSilenceTimer->stop();
}

void PriorityTransfers::onDeviceSilent()
{
    // One timeout ends at most one branch's transfer. cancelLogsExportRequest() serves the import
    // as well, and a firmware update that is open but not transferring is left alone.
    if (m_export->isActive()) {
        qWarning() << "[FILE_EXPORT] the device stopped answering — export abandoned";
        cancelLogsExportRequest();
        emit exportFileFinished(false);
    } else if (m_import->isRunning()) {
        qWarning() << "[FILE_IMPORT] the device stopped answering — import abandoned";
        cancelLogsExportRequest();
        emit importFileFinished(false);
    } else if (m_firmware->isTransferActive()) {
        m_firmware->abandonOnSilence();
    }
}

bool PriorityTransfers::sendChunkFrame(const QByteArray& frame)
{
    BtManager* manager = btManager();
    // The wait for the device starts only after the link has accepted the frame. On false no new
    // deadline is set, and the caller has to deal with the failure.
    if (!manager || !manager->sendBinaryRequestToServer(frame))
        return false;
    expectDeviceWithin(TransferWaits::deviceSilence);
    return true;
}

// Cuts chunk `index`, counted from 0, out of `data`, which must not be empty because its size is a
// divisor below. For 20000 bytes there are (20000 + 8191) / 8192 = 3 chunks; chunk 2 starts at
// 16384, holds the last 3616 bytes and has no successor.
QByteArray PriorityTransfers::packBinaryChunk(const QByteArray& data, qint32 index, const QString& path,
                                              const QString& name, int* progress)
{
    const qint32 size = qint32(data.size());
    const qint32 offset = index * kTransferChunkSize;
    const qint32 length = qMin(kTransferChunkSize, size - offset);
    BtFileTransferCodec::ExportChunkMeta meta;
    meta.messageId = -1;
    meta.chunkIndex = index;
    meta.totalChunks = (size + kTransferChunkSize - 1) / kTransferChunkSize;
    meta.totalBytes = quint64(size);
    meta.sentBytes = quint64(qMin(offset + length, size));
    meta.path = path;
    meta.filename = name;
    meta.hasMore = offset + length < size;
    // Multiplied in 64 bits, since 100 times the byte count leaves the 32-bit range from about 21
    // MB on.
    const int percent = int(qint64(meta.sentBytes) * 100 / size);
    *progress = qMax(meta.hasMore ? qMin(percent, 99) : qMin(percent, 100), 1);
    const QByteArray frame = BtFileTransferCodec::packImportChunk(meta, data.mid(offset, length));
    if (frame.isEmpty())
        qWarning() << "[FILE_TRANSFER] path or file name too long for a chunk — transfer stopped";
    return frame;
}

// ---------------------------------------------------------------------------
// Transfer files

bool PriorityTransfers::saveEncryptedJsonObject(const QJsonObject& object, const QString& passphrase,
                                                const QString& path, bool append)
{
    return TransferFile::save(object, passphrase, path, append);
}

QJsonObject PriorityTransfers::decryptFile(const QString& path, const QString& passphrase)
{
    return TransferFile::read(path, passphrase);
}

bool PriorityTransfers::extractImportPayloadFromConfig(const QJsonObject& config, QByteArray* outBytes,
                                                       QString* outPath, QString* outFilename)
{
    return TransferFile::extractFirstFile(config, outBytes, outPath, outFilename);
}

QString PriorityTransfers::resolveUserSelectedPath(const QString& raw)
{
    // Trimmed before the tests, because a leading space would hide the prefix. A blank text
    // matches none of them and gives an empty path.
    const QString trimmed = raw.trimmed();
    // A relative name would otherwise land at the root of the file system.
    if (trimmed.startsWith(QLatin1String("content://")) || trimmed.startsWith(QLatin1String("file:")) ||
        QDir::isAbsolutePath(trimmed))
        return ScreenPath::toLocalPath(trimmed);
    return QString();
}
