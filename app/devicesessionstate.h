#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QQueue>
#include <QString>

// Nominal waits of the device session in milliseconds; every use goes through Intervals::ms.
struct SessionWaits
{
    static constexpr int adapterRecheck = 1000;
    static constexpr int connectionErrorRecheck = 100;
    static constexpr int serialNumberRecheck = 50;
    static constexpr int dbUpdate = 50;
    static constexpr int nextRecord = 50;
    static constexpr int restartAfterDbConnected = 50;
    static constexpr int refusedSendRetry = 100;
    static constexpr int databaseUpdatedAfterPhaseA = 300;
    static constexpr int framePage = 400;
    static constexpr int framePageBurstPause = 800;
    static constexpr int abeToKer = 200;
    static constexpr int kerToNextEntry = 400;
    static constexpr int newFramePass = 400;
    static constexpr int fullDiskRecheck = 1000;
    static constexpr int fullDiskWait = 120000; // the bound of a wait for room
    static constexpr int watchdogPhaseA = 4000;
    static constexpr int watchdogFrames = 8000;
    static constexpr int databaseReset = 20000;
    static constexpr int releaseAfterAckFlush = 600;
    static constexpr int releaseWithoutAckFlush = 900;
    static constexpr int phaseARestartAfterTransfer = 800;
    static constexpr int transferResumeSettle = 450;
    static constexpr int transferResumeRequest = 300;
};

// One result whose frames the frame phases fetch.
struct SyncBatchEntry
{
    int resultsId = -1; // local results row; -1 before the row exists
    int patientId = -1;
    QString eye;
    int measurementNumber = -1;
    int abeFrameCount = 0; // frames the device holds for the result
    int kerFrameCount = 0;
    int abeFrameOffset = 0; // "databaseOffset" of the next page
    int kerFrameOffset = 0;
};

// The device a packet or a synchronisation belongs to.
struct DeviceIdentity
{
    QString serialNumber;
    int resetIndex = 0;

    bool operator==(const DeviceIdentity&) const = default;
};

// A "database" payload waiting for the database worker, with the device it came from.
struct QueuedRecordPacket
{
    QJsonObject payload;
    DeviceIdentity identity;
    bool partOfSync = false; // counted in pendingSaves
    int attempts = 0;        // failed saves so far
};

// A job handed to the database worker and not yet reported finished.
struct WorkerJob
{
    enum Kind { Records, Frames };
    Kind kind = Records;
    QueuedRecordPacket records; // for Records
};

// The synchronisation state, shared by the synchronisation, its frame phases and its
// watchdog; lives and changes on the GUI thread only.
struct DeviceSessionState
{
    int syncPhase = 0; // 0 none, 1 records, 2 aberrometry frames, 3 keratometry frames
    bool dbSyncInProgress = false;
    QString lastSync;
    bool newRecordPending = false;
    int lastId = 0;
    DeviceIdentity syncIdentity; // the device lastId and syncBatch belong to
    bool requestInFlight = false;
    // A frame page was requested and its answer has not come: answers that arrive
    // otherwise belong to a request of before a restart and are dropped.
    bool framePageOutstanding = false;
    int framePagePhase = 0; // the phase that page was asked for in
    // The watchdog sends an unanswered page again, so one page can be answered more
    // than once. Sends since the last answer taken, the copies still to come after
    // it and its fingerprint, by which such a copy is recognised.
    int framePageSends = 0;
    int lateFramePageCopies = 0;
    QByteArray lastFramePageFingerprint;
    bool hasMoreRecords = false;
    bool batchAComplete = false;
    int pendingSaves = 0;
    QQueue<QueuedRecordPacket> dbPacketQueue;
    QQueue<WorkerJob> jobsAtWorker; // hand-overs in the order the worker finishes them
    QList<SyncBatchEntry> syncBatch;
    int syncBatchIndex = 0;
    int abeBurstCount = 0;
    int kerBurstCount = 0;
    bool hasMoreAbeFrames = false;
    bool hasMoreKerFrames = false;
    bool frameSyncPausedForPhaseA = false;
    bool phaseADeltaPending = false;
    int frameResumeIndex = 0;
    int watchdogRetryCount = 0;
    int shadowDbTimeCheck = 0;

    // Bounds on retries that could otherwise go on for ever.
    int failedFramePageSaves = 0;      // of the current page
    int phaseABatchesWithoutNewId = 0; // consecutive record batches that raised no id
    int framePassesWithoutProgress = 0;
    int lastPassPendingFrames = -1; // frames still missing at the end of the last pass
    int unconfirmedComparisons = 0; // end comparisons that found a mismatch in a row
    // This synchronisation reads the device's records again from its first id: the
    // patient database held other results under the device's serial number and reset
    // index, so the local watermark says nothing of what the device holds.
    bool readFromFirstId = false;
    int serialNumberWaits = 0; // requestDatabase re-checks for a serial number
    bool serialNumberWaitArmed = false;
    bool restartWaitArmed = false;
    bool compactTimeLogged = false; // once per synchronisation
    bool compactIdLogged = false;
};
