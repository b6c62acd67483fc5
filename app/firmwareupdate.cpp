#include "firmwareupdate.h"

#include "btfiletransfercodec.h"
#include "btmanager.h"
#include "configurationimport.h"
#include "crc16x25.h"
#include "deviceshadowmanager.h"
#include "devicesynchronisation.h"
#include "intervals.h"
#include "logexport.h"
#include "prioritytransfers.h"

#include <QDebug>
#include <QThread>

using TransferWaits = PriorityTransfers::TransferWaits;

FirmwareUpdate::FirmwareUpdate(PriorityTransfers& transfers, QObject* parent)
    : QObject(parent)
    , m_transfers(transfers)
{}

void FirmwareUpdate::setFirmwareJob(QObject* job, QThread* thread)
{
    m_firmwareApiCtl = job;
    m_firmwareApiThread = thread;
}

void FirmwareUpdate::beginFirmwareUpdateSession()
{
    m_firmwareSessionOpen = true;
    m_transfers.supersedePendingResume();
    m_transfers.cancelPendingSyncResumeTimer();
    m_transfers.synchronisation().stopDatabaseTimer();
    if (BtManager* manager = m_transfers.btManager()) {
        manager->setFileTransferUsesUiSocket(m_transfers.technicalSupportUsesChunkedTransfer());
        m_transfers.syncPriorityTransferSocketGuards();
    }
    // The update takes over: a running export or import ends, failed.
    if (m_transfers.logExport().isActive()) {
        m_transfers.cancelLogsExportRequest();
        emit m_transfers.exportFileFinished(false);
    }
    if (m_transfers.configurationImport().isRunning()) {
        m_transfers.configurationImport().clearTechnicalSupportImportState();
        emit m_transfers.importFileFinished(false);
    }
}

void FirmwareUpdate::requestNewFirmware(const QByteArray& pkg)
{
    if (!m_transfers.isConnected()) {
        endFirmwareUpdateSession();
        return;
    }
    if (!m_firmwareSessionOpen)
        beginFirmwareUpdateSession();
    m_firmwarePackage = pkg;
    m_firmwarePackageCrc32 = BtFileTransferCodec::crc32(pkg);
    m_firmwareChunkIndex = 0;
    m_pacing.disarm();
    if (m_transfers.technicalSupportUsesChunkedTransfer()) {
        m_transfers.cancelPendingSyncResumeTimer();
        m_transfers.synchronisation().stopDatabaseTimer();
        sendFirmwareHandshakeRequest();
        return;
    }
    m_firmwareTransferActive = true;
    const QJsonObject legacy{{"request", "firmware"},
                             {"payload", QString::fromLatin1(pkg.toBase64())},
                             {"package_checksum", QString::number(crc16X25(pkg))}};
    BtManager* manager = m_transfers.btManager();
    if (!manager || !manager->sendRequestToServer(legacy)) {
        m_firmwareTransferActive = false;
        endFirmwareUpdateSession();
        return;
    }
    releaseFirmwareJob();
    m_transfers.expectDeviceWithin(TransferWaits::firmwareResult);
}

void FirmwareUpdate::sendFirmwareHandshakeRequest()
{
    if (!m_firmwareSessionOpen || m_firmwarePackage.isEmpty())
        return;
    if (!m_transfers.isConnected()) {
        endFirmwareUpdateSession();
        return;
    }
    const QJsonObject handshake{
        {"request", "firmware"},
        {"payload", QJsonObject{{"transferEncoding", "bin_v1"},
                                {"chunking", true},
                                {"packageCrc32", QString::number(m_firmwarePackageCrc32, 16)},
                                {"totalBytes", m_firmwarePackage.size()}}}};
    m_firmwareTransferActive = true;
    m_pacing.disarm();
    m_firmwareChunkIndex = 0;
    BtManager* manager = m_transfers.btManager();
    if (!manager || !manager->sendRequestToServer(handshake)) {
        m_firmwareTransferActive = false;
        endFirmwareUpdateSession();
        return;
    }
    releaseFirmwareJob();
    m_transfers.expectDeviceWithin(TransferWaits::deviceSilence);
}

bool FirmwareUpdate::startChunksOnReady()
{
    if (!m_firmwareTransferActive && !(m_firmwareSessionOpen && !m_firmwarePackage.isEmpty()))
        return false;
    m_firmwareTransferActive = true;
    scheduleFirstFirmwareChunkAfterReady();
    return true;
}

bool FirmwareUpdate::onChunkAcknowledged(const QJsonObject& payload)
{
    if (!m_firmwareTransferActive)
        return false;
    if (payload.value("eof").toBool()) {
        m_transfers.expectDeviceWithin(TransferWaits::firmwareResult);
        return true;
    }
    m_firmwareChunkIndex = payload.value("transferChunkIndex").toInt(0);
    armNextFirmwareChunkAfterAck();
    return true;
}

void FirmwareUpdate::scheduleFirstFirmwareChunkAfterReady()
{
    m_pacing.arm(TransferWaits::firmwareFirstFallback);
}

void FirmwareUpdate::armNextFirmwareChunkAfterAck()
{
    m_pacing.arm(TransferWaits::firmwareNextFallback);
}

bool FirmwareUpdate::onAckFlushed()
{
    return m_pacing.sendAfterFlush(TransferWaits::firmwareAfterFlush);
}

void FirmwareUpdate::sendNextFirmwareBinaryChunk()
{
    if (m_transfers.logExport().isActive() || m_transfers.configurationImport().isRunning()) {
        m_pacing.disarm();
        return;
    }
    if (!m_firmwareTransferActive || m_firmwarePackage.isEmpty())
        return;
    if (!m_transfers.isConnected()) {
        endFirmwareUpdateSession();
        return;
    }
    if (qint64(m_firmwareChunkIndex) * PriorityTransfers::kTransferChunkSize >= m_firmwarePackage.size())
        return;
    int progress = 0; // the firmware transfer shows no chunk progress
    const QByteArray frame = PriorityTransfers::packBinaryChunk(
        m_firmwarePackage, m_firmwareChunkIndex, QString::fromLatin1(kFirmwareChunkPath),
        QString::fromLatin1(kFirmwareChunkFileName), &progress);
    if (frame.isEmpty() || !m_transfers.sendChunkFrame(frame)) {
        m_firmwareTransferActive = false;
        cancelFirmwareUpdate();
    }
}

void FirmwareUpdate::handleFirmwareUpdateResult(const QJsonValue& payload)
{
    m_transfers.stopDeviceSilenceTimer();
    if (payload.isString() && payload.toString() == QLatin1String("OK")) {
        clearFirmwareTransferState();
        return;
    }
    qWarning() << "[FIRMWARE] the device reported a failed update";
    reportFailedUpdate();
}

void FirmwareUpdate::abandonOnSilence()
{
    qWarning() << "[FIRMWARE] the device stopped answering — update abandoned";
    reportFailedUpdate();
}

// The screens hear of the failure and the device forgets the update it was asked for.
void FirmwareUpdate::reportFailedUpdate()
{
    m_transfers.shadow().updateSettings(QStringLiteral("updateFirmware"), false);
    emit firmwareUpdateCancel();
    endFirmwareUpdateSession();
}

void FirmwareUpdate::cancelFirmwareUpdate()
{
    clearFirmwareTransferState();
    stopFirmwareJob();
    m_transfers.onPriorityTransferFinished();
}

// Stops and releases the firmware cloud job. The wait is bounded: a job stuck in
// a network call must not freeze the screens; its thread then ends on its own. The
// job's owner deletes the thread once it has finished (never a running one).
void FirmwareUpdate::stopFirmwareJob()
{
    if (m_firmwareApiThread) {
        m_firmwareApiThread->quit();
        if (!m_firmwareApiThread->wait(Intervals::ms(TransferWaits::firmwareJobStop)))
            qWarning() << "[FIRMWARE] the download job did not stop in time — released without waiting";
    }
    m_firmwareApiThread = nullptr;
    releaseFirmwareJob();
}

// The package has been handed over: the job has nothing more to do.
void FirmwareUpdate::releaseFirmwareJob()
{
    if (m_firmwareApiCtl)
        m_firmwareApiCtl->deleteLater();
    m_firmwareApiCtl = nullptr;
}

void FirmwareUpdate::endFirmwareUpdateSession()
{
    const bool wasOpen = isOpen();
    clearFirmwareTransferState();
    if (wasOpen)
        m_transfers.scheduleResumeAfterExportAck();
    else
        m_transfers.onPriorityTransferFinished();
}

void FirmwareUpdate::clearFirmwareTransferState()
{
    m_firmwareTransferActive = false;
    m_firmwareSessionOpen = false;
    m_pacing.disarm();
    m_firmwareChunkIndex = 0;
    m_firmwarePackage.clear();
    m_firmwarePackageCrc32 = 0;
    m_transfers.syncPriorityTransferSocketGuards();
}

void FirmwareUpdate::onFirmwareDownloadFailed()
{
    if (!isOpen())
        return;
    if (m_verbose)
        qDebug() << "[FIRMWARE] download failed — releasing sync hold";
    endFirmwareUpdateSession();
}

void FirmwareUpdate::stop()
{
    m_firmwareTransferActive = false;
    m_firmwareSessionOpen = false;
}

void FirmwareUpdate::forgetProgress()
{
    m_pacing.disarm();
    m_firmwarePackage.clear();
    m_firmwareChunkIndex = 0;
}
