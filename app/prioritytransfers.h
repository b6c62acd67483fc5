#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>

class BtManager;
class ConfigurationImport;
class DeviceSession;
class DeviceShadowManager;
class DeviceSynchronisation;
class FirmwareUpdate;
class LogExport;
class QTimer;

// The priority transfers: the log export, the configuration import and the firmware
// update, one object each. While one of them runs the synchronisation sends nothing
// and the database acknowledgements are held back; when it ends the synchronisation
// is released once the device's last answer has been acknowledged. This object
// holds what they share: that hold and its release, the socket guard, the pacing
// on the acknowledgement flush, the wait for a silent device, and the routing of
// the device's transfer answers.
class PriorityTransfers : public QObject
{
    Q_OBJECT
public:
    // Nominal waits of the priority transfers in milliseconds.
    struct TransferWaits
    {
        static constexpr int exportAfterFlush = 250;
        static constexpr int exportFallback = 350;
        static constexpr int importAfterFlush = 400;
        static constexpr int importFirstFallback = 450;
        static constexpr int importNextFallback = 500;
        static constexpr int firmwareAfterFlush = 250;
        static constexpr int firmwareFirstFallback = 200;
        static constexpr int firmwareNextFallback = 350;
        // A device that answers nothing for this long has abandoned the transfer.
        static constexpr int deviceSilence = 15000;
        // After the last firmware chunk the device checks and installs the package.
        static constexpr int firmwareResult = 180000;
        static constexpr int firmwareJobStop = 5000;
    };
    static constexpr int kTransferChunkSize = 8192;
    // The largest log archive taken from a device. The export holds the archive whole
    // and writes it as Base64 inside one scrambled JSON text, so a device that keeps
    // sending chunks must not grow it without end: beyond this the export fails.
    static constexpr qsizetype kMaxLogArchiveBytes = 64 * 1024 * 1024;

    PriorityTransfers(DeviceSession& device, const QString& deviceLogsDir, QObject* parent = nullptr);

    LogExport& logExport() const { return *m_export; }
    ConfigurationImport& configurationImport() const { return *m_import; }
    FirmwareUpdate& firmwareUpdate() const { return *m_firmware; }

    // Any of the five priority flags of the three transfers is set.
    bool isPriorityTransferActive() const;
    bool isResumeAfterExportAckPending() const { return m_resumeAfterExportAckPending; }
    bool isSyncPausedForTransfer() const { return m_syncPausedForTransfer; }
    // Firmware 8.1.0 or later: the chunked forms; older firmware gets single messages.
    bool technicalSupportUsesChunkedTransfer() const;

    // The log archive or the configuration package, as the screen's path resolved.
    QString technicalSupportFilePath() const { return m_technicalSupportFilePath; }

    // Ends a running export, or a running configuration import.
    void cancelLogsExportRequest();

    // --- an explicit pause of the synchronisation and its resume ---
    void pauseDbSyncForPriorityTransfer(bool force = false);
    void scheduleSyncResumeAfterPriorityTransfer();
    void resumeDbSyncAfterPriorityTransfer();

    // --- transfer files ---
    static bool saveEncryptedJsonObject(const QJsonObject& object, const QString& passphrase,
                                        const QString& path, bool append);
    static QJsonObject decryptFile(const QString& path, const QString& passphrase);
    static bool extractImportPayloadFromConfig(const QJsonObject& config, QByteArray* outBytes,
                                               QString* outPath, QString* outFilename);
    // The local path behind a screen's URL or absolute path; empty for a blank text
    // and for a relative name, which names no place the user chose.
    static QString resolveUserSelectedPath(const QString& raw);

public slots:
    // What the device session reports.
    void handleFileTransfer(const QJsonObject& payload);
    void handleFileResult(const QJsonValue& payload);
    void handleFirmwareUpdateResult(const QJsonValue& payload);
    void onDbOutboundInfoAckFlushed();
    void endPriorityTransfersOnLinkLoss();
    void onConnectionRequested();
    void onUserDisconnect();
    void onSyncHoldCleared();

signals:
    void technicalSupportProgressChanged(int progressPercent);
    void technicalSupportBusyChanged(bool busy);
    void exportFileFinished(bool ok);
    void importFileFinished(bool ok);
    void firmwareUpdateCancel();

private:
    // What the three transfers share.
    friend class LogExport;
    friend class ConfigurationImport;
    friend class FirmwareUpdate;

    BtManager* btManager() const;
    bool isConnected() const;
    DeviceShadowManager& shadow() const;
    DeviceSynchronisation& synchronisation() const;
    void setTechnicalSupportFilePath(const QString& path) { m_technicalSupportFilePath = path; }
    void syncPriorityTransferSocketGuards();
    void onPriorityTransferFinished();
    // The synchronisation is released once the device's last answer is acknowledged.
    void scheduleResumeAfterExportAck();
    // A new transfer begins: a release still waiting for an earlier one lapses.
    void supersedePendingResume();
    void cancelPendingSyncResumeTimer();
    // The device has to answer within `ms`, or the running transfer is given up.
    void expectDeviceWithin(int ms);
    void stopDeviceSilenceTimer();
    // Sends one chunk frame on the link and waits for the device's answer.
    bool sendChunkFrame(const QByteArray& frame);
    // One chunk of `data` as a transfer frame, with the progress its sending reports;
    // an empty frame when the path or the name does not fit the chunk header.
    static QByteArray packBinaryChunk(const QByteArray& data, qint32 index, const QString& path,
                                      const QString& name, int* progress);

    bool priorityGuardValue() const { return isPriorityTransferActive() || m_resumeAfterExportAckPending; }
    void releaseAfterFinalAck();
    void onSyncResumeTimer();
    void onDeviceSilent();
    void forgetTransferProgress();

    DeviceSession& m_device;
    LogExport* m_export = nullptr;
    ConfigurationImport* m_import = nullptr;
    FirmwareUpdate* m_firmware = nullptr;
    QString m_technicalSupportFilePath;
    bool m_resumeAfterExportAckPending = false;
    int m_resumeGeneration = 0;
    bool m_syncPausedForTransfer = false;
    bool m_syncResumePending = false;
    QTimer* m_syncResumeTimer = nullptr;
    QTimer* m_deviceSilenceTimer = nullptr;
    bool m_verbose = false;
};
