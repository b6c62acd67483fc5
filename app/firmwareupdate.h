#pragma once

#include "chunkpacing.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QString>

class PriorityTransfers;
class QThread;

// The firmware update session: opened before the firmware cloud job downloads the
// package, which the job then hands over; the package goes to the device after a
// handshake with its CRC-32, in 8192-byte chunks, one after each acknowledgement
// (firmware 8.1.0 on), or as Base64 text in one message before. Opening it cancels
// a running log export or configuration import.
class FirmwareUpdate : public QObject
{
    Q_OBJECT
public:
    static constexpr const char* kFirmwareChunkPath = "../";
    static constexpr const char* kFirmwareChunkFileName = "BV_Solo_update.tar";

    explicit FirmwareUpdate(PriorityTransfers& transfers, QObject* parent = nullptr);

    // Priority flags: the update is open, or the package is being delivered.
    bool isSessionOpen() const { return m_firmwareSessionOpen; }
    bool isTransferActive() const { return m_firmwareTransferActive; }
    bool isOpen() const { return m_firmwareSessionOpen || m_firmwareTransferActive; }

    // --- what the screens and the firmware cloud job call ---
    void beginFirmwareUpdateSession();
    void requestNewFirmware(const QByteArray& pkg);
    void onFirmwareDownloadFailed();
    void cancelFirmwareUpdate();
    // The firmware cloud job and its thread, while there is one.
    void setFirmwareJob(QObject* job, QThread* thread);

    // --- what the device answers ---
    // The device announced its readiness: true when the package's chunks start on it.
    bool startChunksOnReady();
    // An acknowledgement of a chunk: false when no firmware chunks are being sent.
    bool onChunkAcknowledged(const QJsonObject& payload);
    void handleFirmwareUpdateResult(const QJsonValue& payload);
    // The device went silent during the delivery.
    void abandonOnSilence();
    // The control connection flushed its acknowledgements: true when the next chunk took the flush.
    bool onAckFlushed();

    void clearFirmwareTransferState();
    // The priority flags fall, nothing else (the hold of the synchronisation was cleared).
    void stop();
    // What the update keeps between two messages of the device; a new link starts none.
    void forgetProgress();

signals:
    void firmwareUpdateCancel();

private:
    void sendFirmwareHandshakeRequest();
    void scheduleFirstFirmwareChunkAfterReady();
    void armNextFirmwareChunkAfterAck();
    void sendNextFirmwareBinaryChunk();
    void endFirmwareUpdateSession();
    void reportFailedUpdate();
    void stopFirmwareJob();
    void releaseFirmwareJob();

    PriorityTransfers& m_transfers;
    bool m_firmwareSessionOpen = false;
    bool m_firmwareTransferActive = false;
    ChunkPacing m_pacing{this, [this] { return m_firmwareTransferActive; },
                         [this] {
                             sendNextFirmwareBinaryChunk();
                         }};
    QByteArray m_firmwarePackage;
    quint32 m_firmwarePackageCrc32 = 0;
    qint32 m_firmwareChunkIndex = 0;
    QPointer<QObject> m_firmwareApiCtl;
    QPointer<QThread> m_firmwareApiThread;
    bool m_verbose = false;
};
