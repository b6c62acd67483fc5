// Copies the device's log archive into a transfer file on the computer.
#include "maincontroller.h"

#include "btfiletransfercodec.h"
#include "btmanager.h"
#include "deploymentsettings.h"
#include "intervals.h"

#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QTimer>

// Starts an export, unless a firmware update or an import holds the link. Such a refusal emits no
// signal and leaves an export that is already running as it is.
void MainController::requestLogsExport(QString filePath)
{
    if (m_firmwareTransferActive || m_firmwareSessionOpen) {
        if (m_verbose)
            qDebug() << "[FILE_EXPORT] blocked — firmware update in progress";
        return;
    }
    if (m_importTransferActive || m_importHandshakePending) {
        if (m_verbose)
            qDebug() << "[FILE_EXPORT] blocked — import in progress";
        return;
    }
    if (btManager())
        btManager()->setFileTransferUsesUiSocket(technicalSupportUsesChunkedTransfer());
    // The default name is appended without a separator, so m_deviceLogsDir has to end with a
    // slash.
    if (filePath.isEmpty())
        filePath = m_deviceLogsDir + QStringLiteral("deviceLogs.enc");
    m_technicalSupportFilePath = resolveUserSelectedPath(filePath);
    if (technicalSupportUsesChunkedTransfer()) {
        if (!m_technicalSupportFilePath.isEmpty() &&
            !m_technicalSupportFilePath.startsWith(QLatin1String("content://")))
            QFile::remove(m_technicalSupportFilePath);
        // Clearing sets the chunk index to 0 for the first request. The active flag must be set
        // before sendLogsExportRequest, which drops a chunked request without it.
        clearLogExportState();
        m_logExportActive = true;
        emit technicalSupportProgressChanged(0);
        emit technicalSupportBusyChanged(true);
        m_resumeAfterExportAckPending = false;
        ++m_resumeGeneration;
        cancelPendingSyncResumeTimer();
        stopDatabaseTimer();
        syncPriorityTransferSocketGuards();
    }
    sendLogsExportRequest();
}

// Drops what was collected, but leaves m_logExportActive and the target path to the caller. The
// archive must be saved before this runs, because its entry is built from these members.
void MainController::clearLogExportState()
{
    m_exportBuffer.clear();
    m_exportDevicePath.clear();
    m_exportDeviceFileName.clear();
    m_exportChunkIndex = 0;
    m_exportNextChunkArmed = false;
}

// Sends the request for the first chunk and, from the fallback timer, for later ones. Time passes
// between chunks, so firmware state, path and connection are tested again on each call, and a
// failed test ends the export.
void MainController::sendLogsExportRequest()
{
    if (m_firmwareTransferActive || m_firmwareSessionOpen) {
        endLogExport();
        return;
    }
    const bool chunked = technicalSupportUsesChunkedTransfer();
    // A timer may come here after the export was cancelled or ended. The screen has been told by
    // then, so nothing is emitted.
    if (chunked && !m_logExportActive)
        return;
    // The archive needs somewhere to go that the user chose.
    if (m_technicalSupportFilePath.isEmpty()) {
        qWarning() << "[FILE_EXPORT] no archive path — export not started";
        endLogExport();
        return;
    }
    const QJsonObject payload = chunked ? QJsonObject{{"chunking", true},
                                                      {"chunkIndex", m_exportChunkIndex},
                                                      {"transferEncoding", "bin_v1"}}
                                        : QJsonObject{{"chunking", false}};
    if (!isConnected()) {
        if (m_verbose)
            qDebug() << "[Main Controller] Cannot request export. Bluetooth not connected";
        endLogExport();
        return;
    }
    if (!btManager() ||
        !btManager()->sendRequestToServer(QJsonObject{{"request", "fileExport"}, {"payload", payload}})) {
        if (m_verbose)
            qDebug() << "[Main Controller] Cannot request export. SOCKET is BUSY";
        endLogExport();
        return;
    }
    if (m_verbose)
        qDebug() << "[FILE_EXPORT] request sent on" << (btManager()->hasUiWorker() ? "UI" : "DB")
                 << "chunkIndex=" << m_exportChunkIndex;
    // A chunked export waits anew for the device after each request. The other kind sets a flag
    // that admits one answer in handleSingleMessageExport.
    if (chunked)
        expectDeviceWithin(TransferWaits::deviceSilence);
    else
        m_singleExportAwaitingAnswer = true;
}

// The end for exports that fail on the way: the screen stops being busy but gets no
// exportFileFinished. Bytes collected so far stay until the next chunked export clears them.
void MainController::endLogExport()
{
    m_logExportActive = false;
    m_exportNextChunkArmed = false;
    emit technicalSupportBusyChanged(false);
    onPriorityTransferFinished();
}

// Adds one chunk to the buffer. Before the last chunk it arms the next request; with eof it wraps
// the whole buffer as one base64 entry, encrypts it to the chosen path and closes the export.
void MainController::handleExportChunk(const QJsonObject& payload)
{
    // The default of -1 tells a missing percentage from a real 0, so such a chunk leaves the
    // progress shown unchanged.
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
    const QByteArray bytes = file.value("_bvtf").toBool()
                                 ? BtFileTransferCodec::takeLastChunk()
                                 : QByteArray::fromBase64(file.value("content").toString().toUtf8());
    const int chunkNumber = payload.value("transferChunkIndex").toInt(-1);
    // Chunk 1 starts the buffer afresh, so a first chunk that is sent again does not put its bytes
    // in twice.
    if (chunkNumber <= 1) {
        m_exportBuffer.clear();
        m_exportDevicePath = path;
        m_exportDeviceFileName = name;
    }
    m_exportBuffer.append(bytes);
    if (!payload.value("eof").toBool()) {
        // The next request names the last chunk held: after transferChunkIndex 3 it carries
        // chunkIndex 3. The very first request carries 0.
        m_exportChunkIndex = chunkNumber >= 1 ? chunkNumber : m_exportChunkIndex + 1;
        armNextExportChunkAfterAck();
        return;
    }

    bool written = false;
    if (!m_exportBuffer.isEmpty()) {
        const QJsonObject entry{
            {"path", m_exportDevicePath.isEmpty() ? path : m_exportDevicePath},
            {"filename", m_exportDeviceFileName.isEmpty() ? name : m_exportDeviceFileName},
            {"content", QString::fromLatin1(m_exportBuffer.toBase64())}};
        written = saveEncryptedJsonObject(QJsonObject{{"files", QJsonArray{entry}}},
                                          DeploymentSettings::transferPassphrase(),
                                          m_technicalSupportFilePath, false);
    }
    // The state is closed before the signals go out, so a slot they call directly already finds
    // the export ended.
    clearLogExportState();
    m_logExportActive = false;
    stopDeviceSilenceTimer();
    // An archive without bytes is no archive: the screen sees the export end
    // without its completion and without the full progress.
    emit technicalSupportProgressChanged(written ? 100 : 0);
    emit technicalSupportBusyChanged(false);
    if (written)
        emit exportFileFinished();
    else
        qWarning() << "[Main Controller] Failed to build encrypted export file";
    scheduleResumeAfterExportAck();
}

// Saves the answer's payload as it came, with no buffer in between. The flag falls before the
// save, so a second answer to the same request is ignored.
void MainController::handleSingleMessageExport(const QJsonObject& payload)
{
    if (!m_singleExportAwaitingAnswer) {
        if (m_verbose)
            qDebug() << "[FILE_EXPORT] archive answer without a request — ignored";
        return;
    }
    m_singleExportAwaitingAnswer = false;
    if (!m_technicalSupportFilePath.isEmpty() &&
        saveEncryptedJsonObject(payload, DeploymentSettings::transferPassphrase(), m_technicalSupportFilePath,
                                false))
        emit exportFileFinished();
    onPriorityTransferFinished();
}

void MainController::armNextExportChunkAfterAck()
{
    m_exportNextChunkArmed = true;
    // The timer sends only if the flag is still set and the export still runs. Clearing or ending
    // the export resets the flag, which turns a late timer into a no-op.
    QTimer::singleShot(Intervals::ms(TransferWaits::exportFallback), this, [this] {
        if (!m_exportNextChunkArmed || !m_logExportActive)
            return;
        m_exportNextChunkArmed = false;
        if (m_verbose)
            qDebug() << "[FILE_EXPORT] next-chunk fallback (UI ACK flush missed)";
        sendLogsExportRequest();
    });
}

void MainController::cancelLogsExportRequest()
{
    // Both states are read before the members are reset, because they decide below which cancel
    // messages the device gets.
    const bool importRuns = m_importTransferActive || m_importHandshakePending;
    const bool exportRan = m_logExportActive;
    m_logExportActive = false;
    m_resumeAfterExportAckPending = false;
    ++m_resumeGeneration;
    clearLogExportState();
    if (importRuns) {
        clearTechnicalSupportImportState();
    } else {
        emit technicalSupportProgressChanged(0);
        emit technicalSupportBusyChanged(false);
    }
    if (btManager()) {
        const QJsonObject cancel{{"chunking", true}, {"cancel", true}};
        if (exportRan)
            btManager()->sendRequestToServer(QJsonObject{{"request", "fileExport"}, {"payload", cancel}});
        if (importRuns)
            btManager()->sendRequestToServer(QJsonObject{{"request", "fileImport"}, {"payload", cancel}});
        syncPriorityTransferSocketGuards();
    }
    // The queued call runs from the event loop of btManager's thread, after this method has
    // returned.
    if (technicalSupportUsesChunkedTransfer())
        scheduleResumeAfterExportAck();
    else if (btManager())
        QMetaObject::invokeMethod(btManager(), "resetDatabaseConnection", Qt::QueuedConnection);
}
