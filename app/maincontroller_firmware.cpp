// Delivers a downloaded firmware package to the device.
#include "maincontroller.h"

#include "btfiletransfercodec.h"
#include "btmanager.h"
#include "crc16x25.h"
#include "intervals.h"

#include <QDebug>
#include <QThread>

// Holds back the database sync while a firmware package goes to the device, and lets it go again
// when the update fails or is cancelled. A session opens before the package or together with it;
// requestNewFirmware then sends either one message with the whole package or a handshake. After a
// handshake the device's answers, which handleFileTransfer receives, arm one chunk at a time, and
// sendNextFirmwareBinaryChunk cuts it from the stored package. The session flag covers the
// download as well, while the transfer flag starts with the first message to the device.
void MainController::downloadFirmware()
{
    // The cloud job that fetches the package hands it to requestNewFirmware.
    beginFirmwareUpdateSession();
}

// The controller takes both objects over: stopFirmwareJob and releaseFirmwareJob later call
// deleteLater on them.
void MainController::setFirmwareJob(QObject* job, QThread* thread)
{
    m_firmwareApiCtl = job;
    m_firmwareApiThread = thread;
}

void MainController::beginFirmwareUpdateSession()
{
    m_firmwareSessionOpen = true;
    m_resumeAfterExportAckPending = false;
    ++m_resumeGeneration;
    cancelPendingSyncResumeTimer();
    stopDatabaseTimer();
    if (btManager()) {
        btManager()->setFileTransferUsesUiSocket(technicalSupportUsesChunkedTransfer());
        syncPriorityTransferSocketGuards();
    }
    // An export or import under way gives way here, because sendNextFirmwareBinaryChunk sends
    // nothing while one of their flags is set.
    if (m_logExportActive)
        cancelLogsExportRequest();
    if (m_importHandshakePending || m_importTransferActive)
        clearTechnicalSupportImportState();
}

void MainController::requestNewFirmware(QByteArray pkg)
{
    // The link may have dropped during the download; ending the session releases the sync that was
    // held for it.
    if (!isConnected()) {
        endFirmwareUpdateSession();
        return;
    }
    if (!m_firmwareSessionOpen)
        beginFirmwareUpdateSession();
    m_firmwarePackage = pkg;
    m_firmwarePackageCrc32 = BtFileTransferCodec::crc32(pkg);
    m_firmwareChunkIndex = 0;
    m_firmwareNextChunkArmed = false;
    if (technicalSupportUsesChunkedTransfer()) {
        cancelPendingSyncResumeTimer();
        stopDatabaseTimer();
        sendFirmwareHandshakeRequest();
        return;
    }
    m_firmwareTransferActive = true;
    // The checksum is taken over the raw bytes, not over the base64 text, which is about a third
    // longer.
    const QJsonObject legacy{{"request", "firmware"},
                             {"payload", QString::fromLatin1(pkg.toBase64())},
                             {"package_checksum", QString::number(crc16X25(pkg))}};
    if (!btManager() || !btManager()->sendRequestToServer(legacy)) {
        m_firmwareTransferActive = false;
        endFirmwareUpdateSession();
        return;
    }
    releaseFirmwareJob();
    expectDeviceWithin(TransferWaits::firmwareResult);
}

// Announces the size and the CRC-32 but sends no data; the first chunk waits for the device's
// ready answer. The CRC travels as hexadecimal without prefix or leading zeros, so 255 becomes
// "ff".
void MainController::sendFirmwareHandshakeRequest()
{
    if (!m_firmwareSessionOpen || m_firmwarePackage.isEmpty())
        return;
    if (!isConnected()) {
        endFirmwareUpdateSession();
        return;
    }
    const QJsonObject handshake{
        {"request", "firmware"},
        {"payload", QJsonObject{{"transferEncoding", "bin_v1"},
                                {"chunking", true},
                                {"packageCrc32", QString::number(m_firmwarePackageCrc32, 16)},
                                {"totalBytes", m_firmwarePackage.size()}}}};
    // Set before the send, because handleFileTransfer takes this flag as the sign that a ready
    // answer belongs to the firmware.
    m_firmwareTransferActive = true;
    m_firmwareNextChunkArmed = false;
    m_firmwareChunkIndex = 0;
    if (!btManager() || !btManager()->sendRequestToServer(handshake)) {
        m_firmwareTransferActive = false;
        endFirmwareUpdateSession();
        return;
    }
    releaseFirmwareJob();
    expectDeviceWithin(TransferWaits::deviceSilence);
}

void MainController::scheduleFirstFirmwareChunkAfterReady()
{
    armChunk(&m_firmwareNextChunkArmed, TransferWaits::firmwareFirstFallback, &m_firmwareTransferActive,
             &MainController::sendNextFirmwareBinaryChunk);
}

// The acknowledgement has already set m_firmwareChunkIndex, so the device decides which chunk goes
// next.
void MainController::armNextFirmwareChunkAfterAck()
{
    armChunk(&m_firmwareNextChunkArmed, TransferWaits::firmwareNextFallback, &m_firmwareTransferActive,
             &MainController::sendNextFirmwareBinaryChunk);
}

void MainController::sendNextFirmwareBinaryChunk()
{
    if (m_logExportActive || m_importTransferActive || m_importHandshakePending) {
        m_firmwareNextChunkArmed = false;
        return;
    }
    if (!m_firmwareTransferActive || m_firmwarePackage.isEmpty())
        return;
    if (!isConnected()) {
        endFirmwareUpdateSession();
        return;
    }
    // The product is formed in 64 bits because the index comes from the device and could overflow
    // 32. With a package of two and a half chunks, index 2 is still sent and index 3 sends
    // nothing.
    if (qint64(m_firmwareChunkIndex) * kTransferChunkSize >= m_firmwarePackage.size())
        return;
    int progress = 0; // the firmware transfer shows no chunk progress
    const QByteArray frame =
        packBinaryChunk(m_firmwarePackage, m_firmwareChunkIndex, QString::fromLatin1(kFirmwareChunkPath),
                        QString::fromLatin1(kFirmwareChunkFileName), &progress);
    // A chunk that cannot be packed or sent is not tried again; the whole update is cancelled.
    if (frame.isEmpty() || !sendChunkFrame(frame)) {
        m_firmwareTransferActive = false;
        cancelFirmwareUpdate();
    }
}

void MainController::handleFirmwareUpdateResult(const QJsonValue& payload)
{
    // The answer has come, so the timer must not report a silent device any more. Every payload
    // other than the string "OK" counts as a failure, a missing one included.
    stopDeviceSilenceTimer();
    if (payload.isString() && payload.toString() == QLatin1String("OK")) {
        clearFirmwareTransferState();
        return;
    }
    qWarning() << "[FIRMWARE] the device reported a failed update";
    updateSettings(QStringLiteral("updateFirmware"), false);
    emit firmwareUpdateCancel();
    endFirmwareUpdateSession();
}

void MainController::cancelFirmwareUpdate()
{
    // The flags are cleared first, so that onPriorityTransferFinished no longer finds a firmware
    // transfer under way.
    clearFirmwareTransferState();
    stopFirmwareJob();
    onPriorityTransferFinished();
}

// Stops and releases the firmware cloud job. The wait is bounded: a job stuck in
// a network call must not freeze the screens; its thread then ends on its own.
void MainController::stopFirmwareJob()
{
    if (m_firmwareApiThread) {
        // quit only ends the thread's event loop; a slot that is still running finishes first,
        // hence the wait.
        m_firmwareApiThread->quit();
        if (!m_firmwareApiThread->wait(Intervals::ms(TransferWaits::firmwareJobStop)))
            qWarning() << "[FIRMWARE] the download job did not stop in time — released without waiting";
        m_firmwareApiThread->deleteLater();
    }
    m_firmwareApiThread = nullptr;
    releaseFirmwareJob();
}

// The package has been handed over: the job has nothing more to do.
void MainController::releaseFirmwareJob()
{
    // deleteLater leaves the destruction to the thread the job lives in; with the pointer cleared,
    // a second call does nothing.
    if (m_firmwareApiCtl)
        m_firmwareApiCtl->deleteLater();
    m_firmwareApiCtl = nullptr;
}

void MainController::endFirmwareUpdateSession()
{
    // Read before the clearing below, which resets both flags and would always lead to the second
    // branch.
    const bool wasOpen = m_firmwareSessionOpen || m_firmwareTransferActive;
    clearFirmwareTransferState();
    if (wasOpen)
        scheduleResumeAfterExportAck();
    else
        onPriorityTransferFinished();
}

void MainController::clearFirmwareTransferState()
{
    m_firmwareTransferActive = false;
    m_firmwareSessionOpen = false;
    m_firmwareNextChunkArmed = false;
    m_firmwareChunkIndex = 0;
    m_firmwarePackage.clear();
    m_firmwarePackageCrc32 = 0;
    // Comes last, so that the guards are set from the cleared flags.
    syncPriorityTransferSocketGuards();
}

void MainController::onFirmwareDownloadFailed()
{
    // A failure reported after the session has ended must not start another resume.
    if (!m_firmwareSessionOpen && !m_firmwareTransferActive)
        return;
    if (m_verbose)
        qDebug() << "[FIRMWARE] download failed — releasing sync hold";
    endFirmwareUpdateSession();
}
