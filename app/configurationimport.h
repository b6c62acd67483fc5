#pragma once

#include "chunkpacing.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>

class PriorityTransfers;

// The configuration import: delivers the first file of a configuration package to
// the device in 8192-byte chunks after a handshake, one after each acknowledgement
// (firmware 8.1.0 on, a priority transfer), or the whole package in one legacy
// "fileTransfer" message.
class ConfigurationImport : public QObject
{
    Q_OBJECT
public:
    explicit ConfigurationImport(PriorityTransfers& transfers, QObject* parent = nullptr);

    // Priority flags: the handshake waits for the device, or chunks are being sent.
    bool isHandshakePending() const { return m_importHandshakePending; }
    bool isTransferActive() const { return m_importTransferActive; }
    bool isRunning() const { return m_importHandshakePending || m_importTransferActive; }
    // Running, or a legacy import waits for the device to ask for the package.
    bool isPending() const { return isRunning() || m_legacyImportAwaitingReady; }

    void requestConfigurationImport(const QString& filePath);
    // The whole package in the legacy form.
    void sendConfigurationFile(const QJsonObject& payload);

    // The device announced its readiness: true when a chunked import starts on it.
    bool startChunksOnReady();
    // An empty "fileTransfer": the legacy import sends its package, if one was asked for.
    void onLegacyReady();
    // An acknowledgement of a chunk: false when no import chunks are being sent.
    bool onChunkAcknowledged(const QJsonObject& payload);
    void handleFileResult(const QJsonValue& payload);
    // The control connection flushed its acknowledgements: true when the next chunk took the flush.
    bool onAckFlushed();

    void clearTechnicalSupportImportState();
    // The import ends without a word to the device or the screens (a new connection).
    void stop();
    // What the import keeps between two messages of the device; a new link starts none.
    void forgetProgress();

signals:
    void technicalSupportProgressChanged(int progressPercent);
    void technicalSupportBusyChanged(bool busy);
    void importFileFinished(bool ok);

private:
    void startBinaryImportTransfer();
    void scheduleFirstImportChunkAfterReady();
    void armNextImportChunkAfterAck();
    void sendNextImportBinaryChunk();

    PriorityTransfers& m_transfers;
    bool m_importHandshakePending = false;
    bool m_importTransferActive = false;
    // A legacy import was asked for: only then does an empty "fileTransfer" send a package.
    bool m_legacyImportAwaitingReady = false;
    ChunkPacing m_pacing{this, [this] { return m_importTransferActive; },
                         [this] {
                             sendNextImportBinaryChunk();
                         }};
    QByteArray m_importPayload;
    QString m_importTargetPath;
    QString m_importTargetFileName;
    qint32 m_importChunkIndex = 0;
    bool m_verbose = false;
};
