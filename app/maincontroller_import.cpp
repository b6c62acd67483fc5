// Delivers a configuration package to the device, and the chunk sender and pacing
// that the firmware update shares.
#include "maincontroller.h"

#include "btfiletransfercodec.h"
#include "btmanager.h"
#include "crc16x25.h"
#include "deploymentsettings.h"
#include "intervals.h"

#include <QDebug>
#include <QJsonDocument>
#include <QTimer>

// Sends a configuration package chosen by the user and sorts the device's fileTransfer messages
// between import, firmware update and log export. A device with chunked transfer first gets a
// handshake; its ready answer leads to startBinaryImportTransfer, and each acknowledgement then
// names the next chunk. Other devices get a plain request and, after their empty answer, the whole
// package in one message. handleFileResult ends either form. The armed, active and pending flags
// decide what an incoming message means, so they must be set and cleared in step with the sends.
void MainController::requestConfigurationImport(QString filePath)
{
    m_technicalSupportFilePath = resolveUserSelectedPath(filePath);
    if (m_firmwareSessionOpen || m_firmwareTransferActive) {
        if (m_verbose)
            qDebug() << "[FILE_IMPORT] blocked — firmware update in progress";
        return;
    }
    m_resumeAfterExportAckPending = false;
    ++m_resumeGeneration;
    if (m_logExportActive) {
        // Cleared before the cancel is sent, so that export chunks still on their way are no
        // longer taken by handleFileTransfer.
        m_logExportActive = false;
        m_exportNextChunkArmed = false;
        if (btManager())
            btManager()->sendRequestToServer(QJsonObject{
                {"request", "fileExport"}, {"payload", QJsonObject{{"chunking", true}, {"cancel", true}}}});
    }
    // A second request starts over. The chosen path is not part of the state cleared here and so
    // survives.
    if (m_importHandshakePending || m_importTransferActive)
        clearTechnicalSupportImportState();
    // A flag left from an earlier request would let any empty answer send the package.
    m_legacyImportAwaitingReady = false;
    const bool chunked = technicalSupportUsesChunkedTransfer();
    if (btManager())
        btManager()->setFileTransferUsesUiSocket(chunked);
    if (!isConnected()) {
        m_importHandshakePending = false;
        onPriorityTransferFinished();
        return;
    }
    if (chunked) {
        // Must be set before the handshake goes out, because a ready answer starts the import only
        // while this flag stands.
        m_importHandshakePending = true;
        stopDatabaseTimer();
        emit technicalSupportProgressChanged(0);
        emit technicalSupportBusyChanged(true);
        syncPriorityTransferSocketGuards();
        const QJsonObject handshake{
            {"request", "fileImport"},
            {"payload", QJsonObject{{"transferEncoding", "bin_v1"}, {"chunking", true}}}};
        if (!btManager() || !btManager()->sendRequestToServer(handshake)) {
            // The flag is cleared before the guards and the finishing call, which must not find an
            // import still pending.
            m_importHandshakePending = false;
            emit technicalSupportBusyChanged(false);
            emit importFileFinished();
            syncPriorityTransferSocketGuards();
            onPriorityTransferFinished();
            return;
        }
        expectDeviceWithin(TransferWaits::deviceSilence);
        return;
    }
    if (!btManager() || !btManager()->sendRequestToServer(QJsonObject{{"request", "fileImport"}})) {
        onPriorityTransferFinished();
        return;
    }
    // Nothing has been sent yet but the request; the device's empty fileTransfer message triggers
    // the package.
    m_legacyImportAwaitingReady = true;
}

void MainController::sendConfigurationFile(QJsonObject payload)
{
    if (!isConnected() || !btManager())
        return;
    // The checksum covers the compact JSON text of the payload. QJsonObject keeps its keys sorted,
    // so the same content gives the same text and the same checksum.
    const QByteArray compact = QJsonDocument(payload).toJson(QJsonDocument::Compact);
    btManager()->sendRequestToServer(QJsonObject{{"request", "fileTransfer"},
                                                 {"payload", payload},
                                                 {"package_checksum", QString::number(crc16X25(compact))}});
}

void MainController::handleFileTransfer(const QJsonObject& payload)
{
    // A session that holds a package counts as ready even if the transfer flag is not set. A
    // package still being downloaded does not.
    const bool firmwareReady =
        m_firmwareTransferActive || (m_firmwareSessionOpen && !m_firmwarePackage.isEmpty());
    // Shared by the two forms of a ready answer, the empty payload and the transferReady field.
    // Firmware is tested before the import.
    const auto startOnReady = [&]() -> bool {
        if (firmwareReady) {
            m_firmwareTransferActive = true;
            scheduleFirstFirmwareChunkAfterReady();
            return true;
        }
        if (m_importHandshakePending && technicalSupportUsesChunkedTransfer()) {
            // Cleared first, so that a repeated ready answer does not start the import a second
            // time.
            m_importHandshakePending = false;
            startBinaryImportTransfer();
            return true;
        }
        return false;
    };
    if (payload.isEmpty()) {
        if (startOnReady())
            return;
        // Only an import the user asked for sends a package; an empty answer at any
        // other moment sends nothing.
        if (!m_legacyImportAwaitingReady) {
            if (m_verbose)
                qDebug() << "[FILE_IMPORT] empty fileTransfer without a pending import — ignored";
            return;
        }
        // One request allows one package; a further empty answer is ignored.
        m_legacyImportAwaitingReady = false;
        sendConfigurationFile(
            decryptFile(m_technicalSupportFilePath, DeploymentSettings::transferPassphrase()));
        return;
    }
    if (payload.value("transferChunkAck").toBool()) {
        // A missing percentage becomes -1 and leaves the display alone, whereas 0 is shown.
        const int percent = payload.value("transferProgressPercent").toInt(-1);
        if (percent >= 0)
            emit technicalSupportProgressChanged(percent);
        const bool eof = payload.value("eof").toBool();
        if (m_importTransferActive) {
            // The device has the whole file, so no further chunk is armed; what is awaited now is
            // its result.
            if (eof) {
                emit technicalSupportProgressChanged(100);
                expectDeviceWithin(TransferWaits::deviceSilence);
                return;
            }
            // The index in the acknowledgement is used as the next chunk to send. If the field is
            // missing it becomes 0 and the transfer starts again from the first chunk.
            m_importChunkIndex = payload.value("transferChunkIndex").toInt(0);
            armNextImportChunkAfterAck();
            return;
        }
        if (m_firmwareTransferActive) {
            if (eof) {
                // After the last chunk the result of the update gets its own waiting time instead
                // of the usual one for a silent device.
                expectDeviceWithin(TransferWaits::firmwareResult);
                return;
            }
            m_firmwareChunkIndex = payload.value("transferChunkIndex").toInt(0);
            armNextFirmwareChunkAfterAck();
            return;
        }
    }
    if (payload.value("transferReady").toBool()) {
        // The return value does not matter here: a ready answer that nobody waits for is dropped.
        startOnReady();
        return;
    }
    // Whatever is left is export data. In chunked mode it is taken only while an export runs, so
    // late chunks of a cancelled one are dropped.
    if (m_logExportActive && technicalSupportUsesChunkedTransfer())
        handleExportChunk(payload);
    else if (!technicalSupportUsesChunkedTransfer())
        handleSingleMessageExport(payload);
}

void MainController::startBinaryImportTransfer()
{
    const QJsonObject config =
        decryptFile(m_technicalSupportFilePath, DeploymentSettings::transferPassphrase());
    if (!extractImportPayloadFromConfig(config, &m_importPayload, &m_importTargetPath,
                                        &m_importTargetFileName)) {
        qWarning() << "[FILE_IMPORT] the package holds no file to send";
        // Also resets the busy display, since the extraction may have filled some of the three
        // members before it failed.
        clearTechnicalSupportImportState();
        emit importFileFinished();
        onPriorityTransferFinished();
        return;
    }
    m_importChunkIndex = 0;
    // Must be true before the first chunk is armed, because the fallback timer sends nothing
    // without it.
    m_importTransferActive = true;
    m_importNextChunkArmed = false;
    emit technicalSupportProgressChanged(0);
    emit technicalSupportBusyChanged(true);
    syncPriorityTransferSocketGuards();
    scheduleFirstImportChunkAfterReady();
}

// Arms `armed`; the acknowledgement flush or, failing that, the fallback after
// `fallbackMs` takes the token and sends.
void MainController::armChunk(bool* armed, int fallbackMs, bool* running, void (MainController::*send)())
{
    *armed = true;
    // The flag acts as a token: whoever sends first clears it, and the other then finds it false,
    // so a chunk does not go out twice. The pointers are read only when the timer fires and must
    // therefore point to members of this object; as its context, the object also cancels the timer
    // when it is destroyed.
    QTimer::singleShot(Intervals::ms(fallbackMs), this, [this, armed, running, send] {
        if (!*armed || !*running)
            return;
        *armed = false;
        (this->*send)();
    });
}

void MainController::scheduleFirstImportChunkAfterReady()
{
    armChunk(&m_importNextChunkArmed, TransferWaits::importFirstFallback, &m_importTransferActive,
             &MainController::sendNextImportBinaryChunk);
}

// Expects m_importChunkIndex to be set already, since the chunk is cut only when it is sent.
void MainController::armNextImportChunkAfterAck()
{
    armChunk(&m_importNextChunkArmed, TransferWaits::importNextFallback, &m_importTransferActive,
             &MainController::sendNextImportBinaryChunk);
}

// One chunk of `data` in a BVTF frame, with the progress its sending reports; an empty
// frame when the path or the name does not fit the chunk header.
QByteArray MainController::packBinaryChunk(const QByteArray& data, qint32 index, const QString& path,
                                           const QString& name, int* progress)
{
    // Needs non-empty data and an index inside it, which both senders check first; an empty
    // package would lead to a division by zero below.
    const qint32 size = qint32(data.size());
    const qint32 offset = index * kTransferChunkSize;
    const qint32 length = qMin(kTransferChunkSize, size - offset);
    BtFileTransferCodec::ExportChunkMeta meta;
    meta.messageId = -1;
    meta.chunkIndex = index;
    // Rounds up. If a chunk held 1000 bytes, 2500 bytes would make 3 chunks, and index 2 would
    // carry the last 500 from offset 2000 with hasMore false.
    meta.totalChunks = (size + kTransferChunkSize - 1) / kTransferChunkSize;
    meta.totalBytes = quint64(size);
    meta.sentBytes = quint64(qMin(offset + length, size));
    meta.path = path;
    meta.filename = name;
    meta.hasMore = offset + length < size;
    // Calculated in 64 bits, because the bytes times 100 exceed 32 bits from about 21 MB on. The
    // reported value is at least 1 and reaches 100 only with the last chunk: 1000 of 2500 bytes
    // gives 40, 1000 of 10,000,000 gives 0 and is raised to 1.
    const int percent = int(qint64(meta.sentBytes) * 100 / size);
    *progress = qMax(meta.hasMore ? qMin(percent, 99) : qMin(percent, 100), 1);
    const QByteArray frame = BtFileTransferCodec::packImportChunk(meta, data.mid(offset, length));
    if (frame.isEmpty())
        qWarning() << "[FILE_TRANSFER] path or file name too long for a chunk — transfer stopped";
    return frame;
}

bool MainController::sendChunkFrame(const QByteArray& frame)
{
    if (!btManager() || !btManager()->sendBinaryRequestToServer(frame))
        return false;
    // The wait for an answer begins only once the frame has been accepted; after a refusal the
    // caller ends the transfer.
    expectDeviceWithin(TransferWaits::deviceSilence);
    return true;
}

void MainController::sendNextImportBinaryChunk()
{
    // The firmware update has priority, so an import that is still armed ends here instead of
    // mixing its chunks with the firmware's.
    if (m_firmwareSessionOpen || m_firmwareTransferActive) {
        m_importTransferActive = false;
        m_importNextChunkArmed = false;
        emit technicalSupportBusyChanged(false);
        onPriorityTransferFinished();
        return;
    }
    if (!m_importTransferActive || m_importPayload.isEmpty())
        return;
    if (!isConnected()) {
        m_importTransferActive = false;
        emit technicalSupportBusyChanged(false);
        onPriorityTransferFinished();
        return;
    }
    // An index at or past the end sends nothing and leaves the transfer active; the device's
    // result still has to end it.
    if (qint64(m_importChunkIndex) * kTransferChunkSize >= m_importPayload.size())
        return;
    int progress = 0;
    const QByteArray frame = packBinaryChunk(m_importPayload, m_importChunkIndex, m_importTargetPath,
                                             m_importTargetFileName, &progress);
    if (!frame.isEmpty()) {
        emit technicalSupportProgressChanged(progress);
        if (sendChunkFrame(frame))
            return;
    }
    // Reached both when the frame could not be packed and when it was refused. The chunk is not
    // repeated, and the import ends here.
    m_importTransferActive = false;
    emit technicalSupportBusyChanged(false);
    syncPriorityTransferSocketGuards();
    onPriorityTransferFinished();
}

void MainController::handleFileResult(const QJsonValue& payload)
{
    m_legacyImportAwaitingReady = false;
    // The device has answered, so the silence timer must not fire for an import that is already
    // over.
    stopDeviceSilenceTimer();
    emit importFileFinished();
    // The import state must be gone before a resume is scheduled below.
    clearTechnicalSupportImportState();
    if (payload.isString() && payload.toString() == QLatin1String("OK"))
        return;
    qWarning() << "[FILE_IMPORT] the device reported a failed import";
    scheduleResumeAfterExportAck();
}

// Can be called when no import is running, as handleFileResult does after a package sent in one
// message. It keeps m_technicalSupportFilePath, because requestConfigurationImport sets the new
// path before it calls this.
void MainController::clearTechnicalSupportImportState()
{
    m_importTransferActive = false;
    m_importNextChunkArmed = false;
    m_importHandshakePending = false;
    m_importChunkIndex = 0;
    m_importPayload.clear();
    m_importTargetPath.clear();
    m_importTargetFileName.clear();
    emit technicalSupportBusyChanged(false);
    // Runs after the flags are cleared, so that the guards follow the idle state.
    syncPriorityTransferSocketGuards();
}
