#pragma once

#include "devicesessionstate.h"
#include "framepage.h"
#include "framepageroute.h"
#include "projectenums.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>

class DbController;
class DeviceSession;
class FramePhases;
class QTimer;
class RoomWait;
class SyncWatchdog;
struct t_DeviceShadow;

// The synchronisation of the device's database into the patient database, in three
// phases: result records (Phase A, here), then aberrometry and keratometry frames
// (FramePhases), each request watched by the SyncWatchdog. Every save the
// persistent database worker reports moves it on; when nothing is left it compares
// the local database with the device shadow. It holds back while a priority
// transfer runs, and is paused and resumed around one.
class DeviceSynchronisation : public QObject
{
    Q_OBJECT
public:
    // Limits of the retries that would otherwise go on without end. A records packet
    // that found the disk full this many times waits for room (RoomWait).
    static constexpr int kSaveAttempts = 3;
    static constexpr int kUnconfirmedComparisons = 3;
    static constexpr int kPhaseABatchesWithoutNewId = 3;
    static constexpr int kSerialNumberWaits = 200;
    // Room that counts as room again after the disk was full or the file reached the
    // file-size limit: free on the patient database's disk, or left under the limit.
    static constexpr qint64 kRoomForFramePages = 1 << 20;

    DeviceSynchronisation(DeviceSession& link, const QString& patientsDir, QObject* parent = nullptr);
    ~DeviceSynchronisation() override;

    // The test of whether a priority transfer holds the synchronisation.
    void setPriorityTransferTest(std::function<bool()> isActive);
    // The persistent database worker, once its thread runs; null when it is gone.
    void setDatabaseWorker(DbController* worker);
    DbController* databaseWorker() const { return m_dbWorker; }
    // The patient database cannot be used (ProjectEnums::StorageFault): nothing is
    // stored into it, and every synchronisation ends at once as failed with that cause.
    void setDatabaseFault(int fault);
    // The program is ending: nothing more is handed over or announced.
    void shutDown();
    // The way of the frame pages from the database connection to the database worker
    // (the Bluetooth manager's frame page sink).
    std::shared_ptr<FramePageRoute> frameRoute() const { return m_route; }

    const DeviceSessionState& state() const { return m_sync; }
    int databaseStatus() const { return m_databaseStatus; }
    // Every record and frame the connected device holds is stored, and the device's
    // shadow agrees, or the device is one that is never synchronised: only then may the
    // device be erased.
    bool getIsDbSynced() const { return m_isDbSynced; }
    // The time of the last finished synchronisation ("yyyy-MM-dd hh:mm"), empty before
    // the first; announced by lastSyncChanged.
    QString dbLastSync() const { return m_sync.lastSync; }
    // Why the last synchronisation failed (ProjectEnums::StorageFault, DEVICE_RESULTS_MISSING
    // or OTHER_RESULTS_STORED); STORAGE_OK unless the status is SYNC_FAILED. Announced by
    // syncFaultChanged.
    int syncFault() const { return m_databaseStatus == ProjectEnums::SYNC_FAILED ? m_storageFault : 0; }
    // Records of this synchronisation found the disk full and wait for room (RoomWait),
    // whatever the link does meanwhile: nothing more is asked of the device until they
    // are stored.
    bool isWaitingForRoom() const;
    // The failure shown is a full disk, and the synchronisation goes on by itself once
    // there is room: its records wait for room, or its frame passes go on. False once it
    // has given up: then only connecting the device again resumes it. Announced by
    // waitsForRoomChanged.
    bool waitsForRoom() const;
    // Why the device may not be erased now (ProjectEnums::EraseRefusal). Announced by
    // eraseRefusalChanged.
    int eraseRefusal() const;
    // No synchronisation step, save, watchdog or recovery of the link is pending.
    bool isSyncSettled() const;
    bool isRunning() const { return m_sync.dbSyncInProgress || m_sync.syncPhase != 0; }
    bool isPriorityTransferActive() const;

    // --- what the device sends ---
    // The watermark and the frame batch belong to one device and reset index; when
    // the shadow names another they are dropped, and true is returned: none of the new
    // one's results is known to be stored.
    bool forgetOtherDeviceSync();
    // After each shadow: starts a synchronisation, or a delta for the new results.
    void onShadowArrived(bool moreResults);
    void handleRecords(const QJsonObject& payload);
    void handleFrames(const FramePage& page);

    // --- the link ---
    void onControlConnected();
    void onConnectionChosen();
    // The link left CONNECTED; `announce` ends the SYNCING display.
    void onLinkLost(bool announce);
    void onUserDisconnect();

    // --- around a priority transfer ---
    void stopDatabaseTimer();
    void pauseForTransfer();
    // A transfer ended while a synchronisation ran: Phase A starts again.
    void restartAfterTransfer();
    // Takes the synchronisation up again where the transfer left it.
    void resumeAfterTransfer();

    // --- the end comparison with the shadow ---
    int countDisplayTrue(QJsonArray jsonArray) const;
    QString getLastTimeShadow(QJsonArray jsonArray) const;
    void compareLastDate(QString lastPatientIDLastDate, QString lastTimeShadowOD, QString lastTimeShadowOS);

public slots:
    void dbConnected();
    // `fault`: the storage fault of a failed save (ProjectEnums::StorageFault).
    void dbSavePatientFinished(QString status, int fault = 0);
    void onDbRxFrameDropped();
    void handleResetDatabaseConnection();

signals:
    void dbStatusChanged(int status, QString lastSync);
    void databaseStatusChanged();
    void isDbSyncedChanged();
    void lastSyncChanged();
    void syncFaultChanged();
    void waitsForRoomChanged();
    void eraseRefusalChanged();
    void databaseUpdated();
    void patientLogRecordsArrived(QVariantList records);
    // The hold of the synchronisation was cleared; a transfer's hold goes with it.
    void syncHoldCleared();

private:
    friend class FramePhases;
    friend class SyncWatchdog;

    // The connected device's firmware is below 8.1.0: it is never synchronised.
    bool isNeverSynchronised() const;
    void requestDatabase();
    void startSequentialSync(int fromRecordId);
    void requestNextRecord();
    // Asks for the records after the watermark, the request watched by the watchdog;
    // nothing while records wait for room or are still being stored.
    void askForNextRecords();
    bool recordsBeingStored() const;
    void pauseFrameSyncForNewRecord();
    void startPhaseADelta();
    void restartPhaseAAfterInterruption(const char* reason);
    void refreshPhaseAWatermarkFromLocalDb();
    void resumeSyncAt(int phase);
    void clearSyncHold();
    void logCompactRecordLimits(const QJsonArray& records, int requestedAfterId);
    void emitPhaseARecordsForPatientLog(const QJsonArray& records);
    // Hands the oldest queued packet to the idle worker, unless records wait for room.
    void dbUpdate();
    void handOverRecordsPacket();
    // The wait for room tries its records again.
    void recheckRoom();
    void setDbUpdateTimer();
    bool handOverFramePage(FramePage page, int offset, int resultsId);
    void postEmptyCompletion();
    void completeJob(const QString& status, int fault, const WorkerJob* job);
    // A records packet that could not be saved: tried again, and while the disk is full
    // it waits for room, until the synchronisation stops.
    void retryFailedRecords(const QString& status, QueuedRecordPacket packet);
    // The disk stayed full for the whole wait: the synchronisation stops as failed.
    void stopWaitingForRoom(const QString& status);
    // The records that waited for room are stored while the link's loss held the
    // synchronisation: it goes on from them, or is what any cut one is until the link
    // is back.
    void resumeAfterRoom();
    // The next record request, once the pause after the last records save has passed.
    void scheduleNextRecordStep();
    void takeNextRecordStep();
    void completePhaseA();
    void abandonSynchronisation(const char* why);
    // A records packet or frame page could not be stored: the synchronisation can no
    // longer end as complete, which is shown at once; it goes on.
    void noteStoreFailure();
    // The passes stopped with frames the device announced and did not send.
    void noteFramesNotSent();
    // What could not be stored was stored later: every result's frames in a later
    // pass, or the records packet once there was room.
    void clearStoreFailure();
    // A save succeeded: a storage failure shown while the synchronisation goes on gives
    // way to SYNCING again, after a full disk or the file-size limit only once there is
    // room again (unless `needsRoom` is false: records that waited for room found it).
    // The failure still counts until a pass stores what it missed.
    void noteStoreSucceeded(bool needsRoom);
    // False while the storage fault shown is a full disk or the file-size limit and
    // there is not yet room again for frame pages.
    bool hasRoomAfterStorageFault() const;
    void publishSyncFailed();
    // The fault of the last save that failed: the patient database's own when it has
    // one (the worker refused the save), else the one the worker named by SQLite's code.
    int storageFaultOfLastSave() const;
    // True, with the failure published, when the database takes nothing.
    bool refuseForDatabaseFault();
    // Sends the request of the current phase again; false when no phase runs.
    bool repeatSyncRequest();
    // How the stored results of the shadow's current patient compare with the shadow
    // (also sets shadowDbTimeCheck); Unknown without a connected device.
    enum class ShadowAgreement { Unknown, Synced, DatabaseAhead, DatabaseBehind };
    ShadowAgreement agreementWithShadow();
    // Every result the shadow lists for its current patient is stored: one stored result
    // of that eye per listed one, taken at its time to the minute.
    bool holdsAnnouncedResults(const t_DeviceShadow& shadow) const;
    // The database holds other results of the device: its records are read again from the
    // first id, once in a synchronisation.
    void readAgainFromFirstId();
    void compareWithShadow();
    void dbSynced();
    void publishNotSyncing();
    // SYNCING, unless the running synchronisation's failure is already shown.
    void publishSyncing(const QString& lastSync);
    void publishDatabaseStatus(int status, const QString& lastSync);
    void setDbSynced(bool synced);
    void setStorageFault(int fault);
    // Emits the change signals of the last-sync time and of the failure's cause.
    void announceSyncState();
    void notifyPatientLogDatabaseUpdated(bool updated);

    DeviceSession& m_link;
    QString m_patientsDir;
    DeviceSessionState m_sync;
    SyncWatchdog* m_watchdog = nullptr;
    FramePhases* m_frames = nullptr;
    RoomWait* m_roomWait = nullptr;
    // Paces the record requests: the one next-record step, and the end of the pause after
    // the last records save, before which no record request goes out.
    QTimer* m_nextRecord = nullptr;
    QDeadlineTimer m_recordsPaced;
    std::shared_ptr<FramePageRoute> m_route;
    std::function<bool()> m_priorityTransferActive;
    DbController* m_dbWorker = nullptr;
    bool m_isShuttingDown = false;
    int m_databaseStatus = ProjectEnums::SYNCED;
    bool m_isDbSynced = false;
    // Why the running synchronisation cannot end as finished (a failed store, or what
    // the device did not send), and the fault of the last failed save; "last synced" as
    // it stood before this synchronisation began.
    int m_storageFault = ProjectEnums::STORAGE_OK;
    int m_lastSaveFault = ProjectEnums::STORAGE_OK;
    QString m_lastSyncBefore;
    // What the change signals last announced.
    QString m_announcedLastSync;
    int m_announcedSyncFault = ProjectEnums::STORAGE_OK;
    bool m_announcedWaitsForRoom = false;
    int m_announcedEraseRefusal = ProjectEnums::ERASE_WHILE_SYNCING;
    int m_databaseFault = ProjectEnums::STORAGE_OK;
    // The control connection has just (re)connected: the next shadow decides.
    bool m_justUiConnected = false;
    // The database connection has just been established: Phase A may start.
    bool m_justDbConnected = false;
    // A synchronisation began since the link or its database connection was last lost.
    bool m_startedOnThisDbConnection = false;
    bool m_verbose = false;
};
