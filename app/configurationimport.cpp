/*
 * Drives an import by the device's messages. A request either sends a bin_v1 handshake and raises
 * the handshake flag, or sends a plain fileImport and waits for an empty fileTransfer. The
 * device's readiness turns the handshake into an active transfer, which decrypts the package and
 * arms the pacing; acknowledgements without eof arm the next chunk. The file result ends both
 * forms. The flags decide which incoming message counts, so they change before the signals that
 * follow them.
 */
#include "configurationimport.h"

#include "btmanager.h"
#include "crc16x25.h"
#include "deploymentsettings.h"
#include "devicesynchronisation.h"
#include "firmwareupdate.h"
#include "logexport.h"
#include "prioritytransfers.h"

#include <QDebug>
#include <QJsonDocument>

using TransferWaits = PriorityTransfers::TransferWaits;

ConfigurationImport::ConfigurationImport(PriorityTransfers& transfers, QObject* parent)
    : QObject(parent)
    , m_transfers(transfers)
{}

void ConfigurationImport::requestConfigurationImport(const QString& filePath)
{
    m_transfers.setTechnicalSupportFilePath(PriorityTransfers::resolveUserSelectedPath(filePath));
    if (m_transfers.firmwareUpdate().isOpen()) {
        if (m_verbose)
            qDebug() << "[FILE_IMPORT] blocked — firmware update in progress";
        emit importFileFinished(false);
        return;
    }
    m_transfers.supersedePendingResume();
    if (m_transfers.logExport().isActive())
        m_transfers.logExport().dropLeftover();
    if (isRunning())
        clearTechnicalSupportImportState();
    // Cleared ahead of the early exits below, so a request that fails there cannot leave an older
    // legacy wait to be answered.
    m_legacyImportAwaitingReady = false;
    const bool chunked = m_transfers.technicalSupportUsesChunkedTransfer();
    BtManager* manager = m_transfers.btManager();
    if (manager)
        manager->setFileTransferUsesUiSocket(chunked);
    if (!m_transfers.isConnected()) {
        m_importHandshakePending = false;
        m_transfers.onPriorityTransferFinished();
        emit importFileFinished(false);
        return;
    }
    if (chunked) {
        // Raised before the guard sync and the send, since isRunning() must already report the
        // import; the failure branch lowers it again before its own sync.
        m_importHandshakePending = true;
        m_transfers.synchronisation().stopDatabaseTimer();
        emit technicalSupportProgressChanged(0);
        emit technicalSupportBusyChanged(true);
        m_transfers.syncPriorityTransferSocketGuards();
        const QJsonObject handshake{
            {"request", "fileImport"},
            {"payload", QJsonObject{{"transferEncoding", "bin_v1"}, {"chunking", true}}}};
        if (!manager || !manager->sendRequestToServer(handshake)) {
            m_importHandshakePending = false;
            emit technicalSupportBusyChanged(false);
            m_transfers.syncPriorityTransferSocketGuards();
            m_transfers.onPriorityTransferFinished();
            emit importFileFinished(false);
            return;
        }
        m_transfers.expectDeviceWithin(TransferWaits::deviceSilence);
        return;
    }
    if (!manager || !manager->sendRequestToServer(QJsonObject{{"request", "fileImport"}})) {
        m_transfers.onPriorityTransferFinished();
        emit importFileFinished(false);
        return;
    }
    m_legacyImportAwaitingReady = true;
}

void ConfigurationImport::sendConfigurationFile(const QJsonObject& payload)
{
    BtManager* manager = m_transfers.btManager();
    if (!m_transfers.isConnected() || !manager)
        return;
    // The checksum covers the compact JSON of the payload alone, not the envelope around it, and
    // travels as decimal text: a CRC of 0x1A2B is sent as 6699. Indented output would give another
    // value.
    const QByteArray compact = QJsonDocument(payload).toJson(QJsonDocument::Compact);
    manager->sendRequestToServer(QJsonObject{{"request", "fileTransfer"},
                                             {"payload", payload},
                                             {"package_checksum", QString::number(crc16X25(compact))}});
}

bool ConfigurationImport::startChunksOnReady()
{
    if (!m_importHandshakePending || !m_transfers.technicalSupportUsesChunkedTransfer())
        return false;
    // Lowered first, so a repeated announcement returns false and cannot start the same transfer
    // twice.
    m_importHandshakePending = false;
    startBinaryImportTransfer();
    return true;
}

void ConfigurationImport::onLegacyReady()
{
    // Only an import the user asked for sends a package; an empty answer at any
    // other moment sends nothing.
    if (!m_legacyImportAwaitingReady) {
        if (m_verbose)
            qDebug() << "[FILE_IMPORT] empty fileTransfer without a pending import — ignored";
        return;
    }
    // One request sends one package: with the flag down, a second empty fileTransfer is ignored.
    m_legacyImportAwaitingReady = false;
    const QJsonObject package = PriorityTransfers::decryptFile(m_transfers.technicalSupportFilePath(),
                                                               DeploymentSettings::transferPassphrase());
    // An unreadable file shows up as an empty object. The connection is tested here because
    // sendConfigurationFile() returns without any signal when it is missing.
    if (package.isEmpty() || !m_transfers.isConnected()) {
        qWarning() << "[FILE_IMPORT] the package cannot be read or sent";
        emit importFileFinished(false);
        return;
    }
    sendConfigurationFile(package);
}

bool ConfigurationImport::onChunkAcknowledged(const QJsonObject& payload)
{
    if (!m_importTransferActive)
        return false;
    // The last acknowledgement does not end the import: the transfer stays active and a fresh wait
    // begins for the device's verdict, which handleFileResult() takes.
    if (payload.value("eof").toBool()) {
        emit technicalSupportProgressChanged(100);
        m_transfers.expectDeviceWithin(TransferWaits::deviceSilence);
        return true;
    }
    // The device names the chunk to send next, and the index is used without adding one: 3 sends
    // the bytes from 24576 on. A missing or non-numeric index reads as 0 and sends the first chunk
    // again.
    m_importChunkIndex = payload.value("transferChunkIndex").toInt(0);
    armNextImportChunkAfterAck();
    return true;
}

void ConfigurationImport::startBinaryImportTransfer()
{
    const QJsonObject config = PriorityTransfers::decryptFile(m_transfers.technicalSupportFilePath(),
                                                              DeploymentSettings::transferPassphrase());
    if (!PriorityTransfers::extractImportPayloadFromConfig(config, &m_importPayload, &m_importTargetPath,
                                                           &m_importTargetFileName)) {
        qWarning() << "[FILE_IMPORT] the package holds no file to send";
        clearTechnicalSupportImportState();
        m_transfers.onPriorityTransferFinished();
        emit importFileFinished(false);
        return;
    }
    m_importChunkIndex = 0;
    m_importTransferActive = true;
    m_pacing.disarm();
    emit technicalSupportProgressChanged(0);
    emit technicalSupportBusyChanged(true);
    m_transfers.syncPriorityTransferSocketGuards();
    scheduleFirstImportChunkAfterReady();
}

void ConfigurationImport::scheduleFirstImportChunkAfterReady()
{
    m_pacing.arm(TransferWaits::importFirstFallback);
}

void ConfigurationImport::armNextImportChunkAfterAck()
{
    m_pacing.arm(TransferWaits::importNextFallback);
}

bool ConfigurationImport::onAckFlushed()
{
    return m_pacing.sendAfterFlush(TransferWaits::importAfterFlush);
}

void ConfigurationImport::sendNextImportBinaryChunk()
{
    // Checked before each chunk, as a firmware update may open between two of them; the import
    // then gives way and reports failure.
    if (m_transfers.firmwareUpdate().isOpen()) {
        m_importTransferActive = false;
        m_pacing.disarm();
        emit technicalSupportBusyChanged(false);
        m_transfers.onPriorityTransferFinished();
        emit importFileFinished(false);
        return;
    }
    if (!m_importTransferActive || m_importPayload.isEmpty())
        return;
    if (!m_transfers.isConnected()) {
        m_importTransferActive = false;
        emit technicalSupportBusyChanged(false);
        m_transfers.onPriorityTransferFinished();
        emit importFileFinished(false);
        return;
    }
    // Widened to 64 bits because index times 8192 passes the signed 32-bit range from index 262144
    // on. For 20000 bytes, indexes 0 to 2 start at 0, 8192 and 16384 and are sent; index 3 gives
    // 24576 and returns, leaving the transfer active for the device's result.
    if (qint64(m_importChunkIndex) * PriorityTransfers::kTransferChunkSize >= m_importPayload.size())
        return;
    int progress = 0;
    const QByteArray frame = PriorityTransfers::packBinaryChunk(
        m_importPayload, m_importChunkIndex, m_importTargetPath, m_importTargetFileName, &progress);
    // One call sends at most one chunk; the next waits for an acknowledgement to arm the pacing.
    // An empty frame or a refused send falls through to the failure end below.
    if (!frame.isEmpty()) {
        emit technicalSupportProgressChanged(progress);
        if (m_transfers.sendChunkFrame(frame))
            return;
    }
    m_importTransferActive = false;
    emit technicalSupportBusyChanged(false);
    m_transfers.syncPriorityTransferSocketGuards();
    m_transfers.onPriorityTransferFinished();
    emit importFileFinished(false);
}

void ConfigurationImport::handleFileResult(const QJsonValue& payload)
{
    m_legacyImportAwaitingReady = false;
    m_transfers.stopDeviceSilenceTimer();
    clearTechnicalSupportImportState();
    // Only the exact string OK counts as success; another text, an object or a missing payload is
    // a failure.
    const bool accepted = payload.isString() && payload.toString() == QLatin1String("OK");
    if (!accepted) {
        qWarning() << "[FILE_IMPORT] the device reported a failed import";
        m_transfers.scheduleResumeAfterExportAck();
    }
    emit importFileFinished(accepted);
}

void ConfigurationImport::clearTechnicalSupportImportState()
{
    m_importTransferActive = false;
    m_pacing.disarm();
    m_importHandshakePending = false;
    m_importChunkIndex = 0;
    m_importPayload.clear();
    m_importTargetPath.clear();
    m_importTargetFileName.clear();
    emit technicalSupportBusyChanged(false);
    m_transfers.syncPriorityTransferSocketGuards();
}

// Leaves the payload, the index and the pacing as they are; forgetProgress() drops those. With the
// active flag down, the condition given to m_pacing turns false.
void ConfigurationImport::stop()
{
    m_importTransferActive = false;
    m_importHandshakePending = false;
}

void ConfigurationImport::forgetProgress()
{
    m_pacing.disarm();
    m_importPayload.clear();
    m_importChunkIndex = 0;
    m_legacyImportAwaitingReady = false;
}
