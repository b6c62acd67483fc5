/*
 * Fetches the device's log archive over Bluetooth and saves it encrypted at the chosen path,
 * either in chunks or as one answer. In chunked mode a request names the last chunk stored, the
 * answer is appended to a buffer in memory, and the pacing is armed for the next request until a
 * chunk marked as the end has the file written. In single mode one flag marks that an answer is
 * awaited, and the payload is saved as it came. The transfers object holds the archive path and
 * the connection for both modes, so the path has to be set there before a request goes out.
 */
#include "logexport.h"

#include "btfiletransfercodec.h"
#include "btmanager.h"
#include "configurationimport.h"
#include "deploymentsettings.h"
#include "devicesynchronisation.h"
#include "firmwareupdate.h"
#include "prioritytransfers.h"

#include <QDebug>
#include <QJsonArray>

using TransferWaits = PriorityTransfers::TransferWaits;

// The folder and file name are joined as they are, so deviceLogsDir must end with a separator:
// "logs/" gives "logs/deviceLogs.enc".
LogExport::LogExport(PriorityTransfers& transfers, const QString& deviceLogsDir, QObject* parent)
    : QObject(parent)
    , m_transfers(transfers)
    , m_defaultArchivePath(deviceLogsDir + QStringLiteral("deviceLogs.enc"))
{}

void LogExport::requestLogsExport(QString filePath)
{
    // Both refusals report failure without endLogExport(), as nothing has been started yet that
    // would have to be wound up.
    if (m_transfers.firmwareUpdate().isOpen()) {
        if (m_verbose)
            qDebug() << "[FILE_EXPORT] blocked — firmware update in progress";
        emit exportFileFinished(false);
        return;
    }
    if (m_transfers.configurationImport().isRunning()) {
        if (m_verbose)
            qDebug() << "[FILE_EXPORT] blocked — import in progress";
        emit exportFileFinished(false);
        return;
    }
    const bool chunked = m_transfers.technicalSupportUsesChunkedTransfer();
    if (BtManager* manager = m_transfers.btManager())
        manager->setFileTransferUsesUiSocket(chunked);
    if (filePath.isEmpty())
        filePath = m_defaultArchivePath;
    m_transfers.setTechnicalSupportFilePath(PriorityTransfers::resolveUserSelectedPath(filePath));
    if (chunked) {
        // An archive already at the path stays until the new one is complete: the last
        // chunk writes it under a temporary name and renames it into place.
        clearLogExportState();
        // Must be set before sendLogsExportRequest(), which returns without a signal when a
        // chunked export is not active.
        m_logExportActive = true;
        emit technicalSupportProgressChanged(0);
        emit technicalSupportBusyChanged(true);
        m_transfers.supersedePendingResume();
        m_transfers.cancelPendingSyncResumeTimer();
        m_transfers.synchronisation().stopDatabaseTimer();
        m_transfers.syncPriorityTransferSocketGuards();
    }
    sendLogsExportRequest();
}

// Leaves m_logExportActive and m_singleExportAwaitingAnswer alone; callers that need them reset do
// so themselves.
void LogExport::clearLogExportState()
{
    m_exportBuffer.clear();
    m_exportDevicePath.clear();
    m_exportDeviceFileName.clear();
    m_exportChunkIndex = 0;
    m_pacing.disarm();
}

// Ends the export silently: it emits no signal and sends the device nothing, so the caller has to
// report the outcome.
void LogExport::stop()
{
    m_logExportActive = false;
    clearLogExportState();
}

// Unlike stop(), this tells the device to cancel and keeps the buffer and chunk index. Whether the
// message could be sent is not checked.
void LogExport::dropLeftover()
{
    m_logExportActive = false;
    m_pacing.disarm();
    if (BtManager* manager = m_transfers.btManager())
        manager->sendRequestToServer(QJsonObject{
            {"request", "fileExport"}, {"payload", QJsonObject{{"chunking", true}, {"cancel", true}}}});
}

void LogExport::forgetProgress()
{
    clearLogExportState();
    m_singleExportAwaitingAnswer = false;
}

void LogExport::sendLogsExportRequest()
{
    if (m_transfers.firmwareUpdate().isOpen()) {
        endLogExport();
        return;
    }
    const bool chunked = m_transfers.technicalSupportUsesChunkedTransfer();
    // After stop() or endLogExport() a late call ends here without reporting a second failure.
    if (chunked && !m_logExportActive)
        return;
    // The archive needs somewhere to go that the user chose.
    if (m_transfers.technicalSupportFilePath().isEmpty()) {
        qWarning() << "[FILE_EXPORT] no archive path — export not started";
        endLogExport();
        return;
    }
    // The index is that of the last chunk stored: 0 asks for the start, and 3 is sent once chunk 3
    // is in the buffer.
    const QJsonObject payload = chunked ? QJsonObject{{"chunking", true},
                                                      {"chunkIndex", m_exportChunkIndex},
                                                      {"transferEncoding", "bin_v1"}}
                                        : QJsonObject{{"chunking", false}};
    if (!m_transfers.isConnected()) {
        if (m_verbose)
            qDebug() << "[Main Controller] Cannot request export. Bluetooth not connected";
        endLogExport();
        return;
    }
    BtManager* manager = m_transfers.btManager();
    if (!manager ||
        !manager->sendRequestToServer(QJsonObject{{"request", "fileExport"}, {"payload", payload}})) {
        if (m_verbose)
            qDebug() << "[Main Controller] Cannot request export. SOCKET is BUSY";
        endLogExport();
        return;
    }
    if (m_verbose)
        qDebug() << "[FILE_EXPORT] request sent on" << (manager->hasUiWorker() ? "UI" : "DB")
                 << "chunkIndex=" << m_exportChunkIndex;
    if (chunked)
        m_transfers.expectDeviceWithin(TransferWaits::deviceSilence);
    else
        m_singleExportAwaitingAnswer = true;
}

// The common exit for a failed request or a malformed chunk. The active flag falls before the
// signals go out, so a directly connected slot no longer finds the export running.
void LogExport::endLogExport()
{
    m_logExportActive = false;
    m_pacing.disarm();
    emit technicalSupportBusyChanged(false);
    m_transfers.onPriorityTransferFinished();
    emit exportFileFinished(false);
}

void LogExport::handleExportChunk(const QJsonObject& payload)
{
    const int percent = payload.value("transferProgressPercent").toInt(-1);
    if (percent >= 0)
        emit technicalSupportProgressChanged(percent);
    const QJsonArray files = payload.value("files").toArray();
    if (files.isEmpty() || !files.first().isObject()) {
        if (m_verbose)
            qDebug() << "[Main Controller] Failed to store FILE_EXPORT chunk";
        endLogExport();
        return;
    }
    // The device's path and name only label the archive's entry; the archive goes
    // where the user chose.
    const QJsonObject file = files.first().toObject();
    const QString path = file.value("path").toString();
    const QString name = file.value("filename").toString();
    // Flagged chunks carry no content in the JSON; their bytes are taken from the codec. Others
    // arrive as base64 text.
    const QByteArray bytes = file.value("_bvtf").toBool()
                                 ? BtFileTransferCodec::takeLastChunk()
                                 : QByteArray::fromBase64(file.value("content").toString().toUtf8());
    const int chunkNumber = payload.value("transferChunkIndex").toInt(-1);
    // Chunk 1 starts the buffer afresh, so a first chunk that is sent again replaces the earlier
    // bytes and labels instead of doubling them.
    if (chunkNumber <= 1) {
        m_exportBuffer.clear();
        m_exportDevicePath = path;
        m_exportDeviceFileName = name;
    }
    // Checked before appending, so the buffer never exceeds the limit; an archive of exactly that
    // size still passes.
    if (m_exportBuffer.size() + bytes.size() > PriorityTransfers::kMaxLogArchiveBytes) {
        qWarning() << "[FILE_EXPORT] the archive grows beyond" << PriorityTransfers::kMaxLogArchiveBytes
                   << "bytes — export abandoned";
        m_transfers.cancelLogsExportRequest();
        emit exportFileFinished(false);
        return;
    }
    m_exportBuffer.append(bytes);
    if (!payload.value("eof").toBool()) {
        m_exportChunkIndex = chunkNumber >= 1 ? chunkNumber : m_exportChunkIndex + 1;
        armNextExportChunkAfterAck();
        return;
    }

    bool written = false;
    if (!m_exportBuffer.isEmpty()) {
        // Base64 turns every 3 bytes into 4 characters, so the whole archive is briefly held in
        // memory a second time, a third larger.
        const QJsonObject entry{
            {"path", m_exportDevicePath.isEmpty() ? path : m_exportDevicePath},
            {"filename", m_exportDeviceFileName.isEmpty() ? name : m_exportDeviceFileName},
            {"content", QString::fromLatin1(m_exportBuffer.toBase64())}};
        written = PriorityTransfers::saveEncryptedJsonObject(QJsonObject{{"files", QJsonArray{entry}}},
                                                             DeploymentSettings::transferPassphrase(),
                                                             m_transfers.technicalSupportFilePath(), false);
    }
    // Has to follow the save, since it empties the buffer, and precede the signals, so that an
    // export started from a slot is not wiped.
    stop();
    m_transfers.stopDeviceSilenceTimer();
    // An archive without bytes is no archive: the screen sees the export end
    // without its completion and without the full progress.
    emit technicalSupportProgressChanged(written ? 100 : 0);
    emit technicalSupportBusyChanged(false);
    if (!written)
        qWarning() << "[Main Controller] Failed to build encrypted export file";
    emit exportFileFinished(written);
    m_transfers.scheduleResumeAfterExportAck();
}

void LogExport::handleSingleMessageExport(const QJsonObject& payload)
{
    if (!m_singleExportAwaitingAnswer) {
        if (m_verbose)
            qDebug() << "[FILE_EXPORT] archive answer without a request — ignored";
        return;
    }
    // Cleared before saving, so one request accepts one answer and a repeated one cannot overwrite
    // the archive.
    m_singleExportAwaitingAnswer = false;
    const QString archive = m_transfers.technicalSupportFilePath();
    const bool written =
        !archive.isEmpty() && PriorityTransfers::saveEncryptedJsonObject(
                                  payload, DeploymentSettings::transferPassphrase(), archive, false);
    m_transfers.onPriorityTransferFinished();
    emit exportFileFinished(written);
}

// The next request is not sent from the chunk handler itself. The pacing is armed with the
// fallback wait here, and onAckFlushed() hands it the after-flush wait; clearing the export state
// disarms it.
void LogExport::armNextExportChunkAfterAck()
{
    m_pacing.arm(TransferWaits::exportFallback);
}

bool LogExport::onAckFlushed()
{
    return m_pacing.sendAfterFlush(TransferWaits::exportAfterFlush);
}
