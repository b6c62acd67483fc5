#pragma once

#include "chunkpacing.h"

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

class PriorityTransfers;

// The log export: copies the device's log archive into a transfer file on the
// computer, chunk by chunk from firmware 8.1.0 on (a priority transfer), in one
// message before.
class LogExport : public QObject
{
    Q_OBJECT
public:
    LogExport(PriorityTransfers& transfers, const QString& deviceLogsDir, QObject* parent = nullptr);

    // Priority flag: a chunked export runs.
    bool isActive() const { return m_logExportActive; }
    // A chunked export runs, or a single-message export waits for its archive.
    bool isRunning() const { return m_logExportActive || m_singleExportAwaitingAnswer; }
    // Where an export without a path of its own writes the archive.
    QString defaultArchivePath() const { return m_defaultArchivePath; }

    // Without a path the archive goes to "deviceLogs.enc" in the device-logs folder.
    void requestLogsExport(QString filePath = QString());
    void sendLogsExportRequest();

    // A "fileTransfer" answer of the device that belongs to the export.
    void handleExportChunk(const QJsonObject& payload);
    void handleSingleMessageExport(const QJsonObject& payload);
    // The control connection flushed its acknowledgements: true when the next chunk
    // request took the flush.
    bool onAckFlushed();

    // The export ends here; what the device is told is the caller's.
    void stop();
    // A configuration import drops a leftover export and tells the device so.
    void dropLeftover();
    // What the export keeps between two messages of the device; a new link starts none.
    void forgetProgress();

signals:
    void technicalSupportProgressChanged(int progressPercent);
    void technicalSupportBusyChanged(bool busy);
    void exportFileFinished(bool ok);

private:
    void endLogExport();
    void clearLogExportState();
    void armNextExportChunkAfterAck();

    PriorityTransfers& m_transfers;
    QString m_defaultArchivePath;
    bool m_logExportActive = false;
    // The "chunkIndex" of the next request.
    int m_exportChunkIndex = 0;
    ChunkPacing m_pacing{this, [this] { return m_logExportActive; },
                         [this] {
                             if (m_logExportActive)
                                 sendLogsExportRequest();
                         }};
    QByteArray m_exportBuffer;
    // "path" and "filename" of the exported file as the first chunk named them.
    QString m_exportDevicePath;
    QString m_exportDeviceFileName;
    // A single-message export was asked for: only then is its answer written.
    bool m_singleExportAwaitingAnswer = false;
    bool m_verbose = false;
};
