#include "devicesynchronisation.h"

#include "btmanager.h"
#include "clock.h"
#include "columnnames.h"
#include "dbcontroller.h"
#include "devicemessage.h"
#include "devicesession.h"
#include "deviceshadowmanager.h"
#include "framephases.h"
#include "intervals.h"
#include "processfilesizelimit.h"
#include "roomwait.h"
#include "storeddatetime.h"
#include "syncwatchdog.h"
#include "t_clientrequests.h"

#include <QFileInfo>
#include <QStorageInfo>
#include <QTimer>

#include <algorithm>

namespace {
const QString kBinaryEncoding = QStringLiteral("bin_v2");

QDateTime parseStoredMinute(const QString& text)
{
    const QString trimmed = text.trimmed();
    QDateTime parsed = QDateTime::fromString(trimmed, QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    if (!parsed.isValid())
        parsed = QDateTime::fromString(trimmed, QStringLiteral("dd/MM/yyyy HH:mm"));
    if (!parsed.isValid())
        return {};
    parsed.setTime(QTime(parsed.time().hour(), parsed.time().minute()));
    return parsed;
}
} // namespace

DeviceSynchronisation::DeviceSynchronisation(DeviceSession& link, const QString& patientsDir, QObject* parent)
    : QObject(parent)
    , m_link(link)
    , m_patientsDir(patientsDir)
{
    m_watchdog = new SyncWatchdog(*this, m_sync, link, this);
    m_frames = new FramePhases(*this, m_sync, *m_watchdog, link, patientsDir, this);
    m_roomWait = new RoomWait(this);
    m_nextRecord = new QTimer(this);
    m_nextRecord->setObjectName(QStringLiteral("nextRecord"));
    m_nextRecord->setSingleShot(true);
    m_nextRecord->setTimerType(Qt::PreciseTimer);
    connect(m_nextRecord, &QTimer::timeout, this, &DeviceSynchronisation::takeNextRecordStep);
    connect(m_roomWait, &RoomWait::recheckDue, this, &DeviceSynchronisation::recheckRoom);
    m_route = std::make_shared<FramePageRoute>(
        this, [this](const FramePageRoute::Outcome& outcome) { m_frames->onRoutedFramePage(outcome); });
}

DeviceSynchronisation::~DeviceSynchronisation()
{
    m_route->shutDown();
}

void DeviceSynchronisation::setPriorityTransferTest(std::function<bool()> isActive)
{
    m_priorityTransferActive = std::move(isActive);
}

void DeviceSynchronisation::setDatabaseWorker(DbController* worker)
{
    m_dbWorker = worker;
    m_route->setDatabaseWorker(worker);
}

void DeviceSynchronisation::shutDown()
{
    m_isShuttingDown = true;
    m_route->shutDown();
}

bool DeviceSynchronisation::isPriorityTransferActive() const
{
    return m_priorityTransferActive && m_priorityTransferActive();
}

// The connected device names a firmware below 8.1.0: it gets no database connection.
bool DeviceSynchronisation::isNeverSynchronised() const
{
    return m_link.isConnected() && !m_link.shadow().deviceShadow().softwareVersion.trimmed().isEmpty() &&
           !m_link.shadow().deviceSupportsModernDbSync();
}

// ---------------------------------------------------------------------------
// What the device sends

bool DeviceSynchronisation::forgetOtherDeviceSync()
{
    const DeviceIdentity current = m_link.shadow().identity();
    if (current.serialNumber.isEmpty() || current == m_sync.syncIdentity)
        return false;
    const bool wasRunning = isRunning();
    if (!m_sync.syncIdentity.serialNumber.isEmpty())
        qInfo() << "[SYNC] the device or its reset index changed: synchronisation state dropped";
    m_sync.syncIdentity = current;
    setDbSynced(false);
    m_sync.lastId = 0;
    m_sync.syncBatch.clear();
    m_sync.syncBatchIndex = 0;
    m_sync.pendingSaves = 0;
    m_sync.framePassesWithoutProgress = 0;
    m_sync.lastPassPendingFrames = -1;
    m_sync.unconfirmedComparisons = 0;
    m_sync.readFromFirstId = false;
    // Packets already queued keep the identity they arrived with.
    if (wasRunning) {
        stopDatabaseTimer();
        clearSyncHold();
        m_justDbConnected = true;
    }
    return true;
}

void DeviceSynchronisation::onShadowArrived(bool moreResults)
{
    // A shadow right after a (re)connection while a synchronisation runs still counts
    // its new results, or they would wait for the next connection.
    const bool freshConnection = m_justUiConnected;
    if (freshConnection) {
        if (!m_link.shadow().deviceSupportsModernDbSync()) {
            m_justUiConnected = false;
            qDebug() << "[MainController] FW < 8.1.0 — skip DB sync (UI + firmware update only)";
        } else if (!m_sync.dbSyncInProgress) {
            requestDatabase();
        }
    }
    // A result the device holds and the database does not yet. A device that is never
    // synchronised has nothing pending here: its erase waits for no synchronisation.
    if (isNeverSynchronised() && m_databaseStatus != ProjectEnums::SYNCING)
        setDbSynced(true);
    else if (moreResults)
        setDbSynced(false);
    if ((!freshConnection || m_sync.dbSyncInProgress) && moreResults) {
        m_sync.newRecordPending = true;
        if (m_sync.syncPhase == 2 || m_sync.syncPhase == 3) {
            pauseFrameSyncForNewRecord();
            return;
        }
        if (m_sync.syncPhase == 1) {
            m_sync.frameSyncPausedForPhaseA = true;
            m_sync.phaseADeltaPending = true;
            m_sync.frameResumeIndex = 0;
        }
    }

    if (m_sync.newRecordPending && m_sync.dbPacketQueue.isEmpty() && !m_sync.dbSyncInProgress &&
        !isPriorityTransferActive())
        requestDatabase();
}

void DeviceSynchronisation::handleRecords(const QJsonObject& payload)
{
    if (isPriorityTransferActive() || payload.isEmpty() || refuseForDatabaseFault())
        return;

    publishSyncing(QString());

    if (!m_sync.dbSyncInProgress) {
        m_sync.dbPacketQueue.enqueue(QueuedRecordPacket{payload, m_link.shadow().identity(), false, 0});
        setDbUpdateTimer();
        return;
    }

    m_sync.requestInFlight = false;
    m_sync.watchdogRetryCount = 0;
    const QJsonArray records = payload.value(QStringLiteral("database")).toArray();
    const QJsonValue hasMore = payload.value(QStringLiteral("hasMore"));
    m_sync.hasMoreRecords = hasMore.isUndefined() ? true : hasMore.toBool(false);

    if (records.isEmpty()) {
        m_sync.batchAComplete = true;
        m_sync.requestInFlight = false;
        stopDatabaseTimer();
        postEmptyCompletion();
        return;
    }

    const t_ColumnNames columns;
    logCompactRecordLimits(records, m_sync.lastId);
    int watermark = m_sync.lastId;
    for (const QJsonValue& value : records) {
        const QJsonObject record = value.toObject();
        watermark = qMax(watermark, record.value(columns.id).toVariant().toInt());
        SyncBatchEntry entry;
        entry.patientId = record.value(columns.patient_id).toInt(-1);
        entry.eye = record.value(columns.eye).toString().trimmed();
        entry.measurementNumber = record.value(columns.measurement_number).toInt(-1);
        entry.abeFrameCount = record.value(QStringLiteral("temporal_rxs_count")).toInt(0);
        entry.kerFrameCount = record.value(QStringLiteral("temporal_ker_count")).toInt(0);
        m_sync.syncBatch.append(entry);
    }

    // A device that keeps answering with records at or below the watermark would never
    // end Phase A; after a few such batches the phase is taken as complete.
    if (watermark > m_sync.lastId) {
        m_sync.phaseABatchesWithoutNewId = 0;
    } else if (++m_sync.phaseABatchesWithoutNewId >= kPhaseABatchesWithoutNewId && m_sync.hasMoreRecords) {
        qWarning() << "[SYNC] record batches bring no id above the watermark" << m_sync.lastId
                   << "— ending the record phase";
        m_sync.hasMoreRecords = false;
    }
    m_sync.lastId = watermark;
    stopDatabaseTimer();
    if (!m_sync.hasMoreRecords)
        m_sync.batchAComplete = true;
    ++m_sync.pendingSaves;
    m_sync.dbPacketQueue.enqueue(QueuedRecordPacket{payload, m_link.shadow().identity(), true, 0});
    emitPhaseARecordsForPatientLog(records);
    dbUpdate();
}

void DeviceSynchronisation::handleFrames(const FramePage& page)
{
    m_frames->handleFrames(page);
}

// The compact batch encoding holds ids in 16 bits and times without seconds. Such
// records are stored as they came; a line per synchronisation makes the limit visible.
// An id at or below the one asked after is the sign of an id cut to 16 bits.
void DeviceSynchronisation::logCompactRecordLimits(const QJsonArray& records, int requestedAfterId)
{
    const t_ColumnNames columns;
    for (const QJsonValue& value : records) {
        const QJsonObject record = value.toObject();
        const QString datetime = record.value(columns.datetime).toString().trimmed();
        if (!m_sync.compactTimeLogged && !datetime.isEmpty() && datetime.count(QLatin1Char(':')) < 2) {
            m_sync.compactTimeLogged = true;
            qInfo() << "[SYNC] records arrived without seconds in their time (compact encoding)";
        }
        if (!m_sync.compactIdLogged && record.value(columns.id).toVariant().toInt() <= requestedAfterId) {
            m_sync.compactIdLogged = true;
            qWarning() << "[SYNC] record ids at or below the id asked after: the compact encoding cannot "
                          "carry ids above 65535";
        }
    }
}

// ---------------------------------------------------------------------------
// The link

// Nothing of a new connection is known to be stored until its synchronisation ends.
void DeviceSynchronisation::onControlConnected()
{
    m_justUiConnected = true;
    setDbSynced(false);
}

// A connection the user chose starts the mismatch count afresh.
void DeviceSynchronisation::onConnectionChosen()
{
    m_sync.unconfirmedComparisons = 0;
}

// Only a completed synchronisation sets "last synced"; a link that goes away merely
// ends the SYNCING display.
void DeviceSynchronisation::onLinkLost(bool announce)
{
    m_startedOnThisDbConnection = false;
    setDbSynced(false);
    m_frames->forgetFramePageAnswers();
    if (isRunning())
        clearSyncHold();
    if (announce)
        publishNotSyncing();
}

// The user's disconnect (also every sign-out) ends a running synchronisation: the
// header no longer says it runs, and nothing of it counts as finished.
void DeviceSynchronisation::onUserDisconnect()
{
    m_startedOnThisDbConnection = false;
    setDbSynced(false);
    clearSyncHold();
    m_frames->forgetFramePageAnswers();
    publishNotSyncing();
}

void DeviceSynchronisation::clearSyncHold()
{
    m_frames->settlePlacedRequest();
    m_sync.syncPhase = 0;
    m_sync.batchAComplete = false;
    m_sync.phaseADeltaPending = false;
    m_sync.dbSyncInProgress = false;
    m_sync.hasMoreRecords = false;
    m_sync.requestInFlight = false;
    m_sync.framePageOutstanding = false;
    emit syncHoldCleared();
}

void DeviceSynchronisation::dbConnected()
{
    m_justDbConnected = true;
    // A request still counted as out was made since the link or its database connection
    // was last lost (each loss forgets the ones before): it waited for this connection and
    // has gone out on it, so its answer is due.
    m_sync.watchdogRetryCount = 0;
    if (BtManager* manager = m_link.btManager())
        manager->resetDbSocketFrameParser();

    const bool oldFirmware = !m_link.shadow().deviceSupportsModernDbSync();
    if (m_databaseStatus != ProjectEnums::SYNCED && !m_sync.dbSyncInProgress && oldFirmware)
        m_watchdog->armDatabaseResetTimer();
    if (oldFirmware) {
        requestDatabase();
    } else if (!isPriorityTransferActive()) {
        QTimer::singleShot(Intervals::ms(SessionWaits::restartAfterDbConnected), this, [this] {
            // A synchronisation begun since the connection was lost (by the shadow of the
            // control link that came back first, its request waiting for this connection)
            // runs on: a second start would make a second chain of record requests.
            if (m_startedOnThisDbConnection && isRunning())
                return;
            restartPhaseAAfterInterruption("dbConnected");
        });
    }
}

void DeviceSynchronisation::onDbRxFrameDropped()
{
    if (!m_sync.dbSyncInProgress || isPriorityTransferActive() || isWaitingForRoom())
        return;
    m_sync.requestInFlight = false;
    m_sync.watchdogRetryCount = 0;
    if (!repeatSyncRequest())
        return;
    m_watchdog->armSyncWatchdog(m_sync.syncPhase == 1 ? SessionWaits::watchdogPhaseA
                                                      : SessionWaits::watchdogFrames);
}

void DeviceSynchronisation::handleResetDatabaseConnection()
{
    m_sync.requestInFlight = false;
    m_startedOnThisDbConnection = false;
    if (isPriorityTransferActive())
        return;
    m_frames->forgetFramePageAnswers();
    m_justUiConnected = true;
    m_sync.newRecordPending = false;
}

bool DeviceSynchronisation::repeatSyncRequest()
{
    switch (m_sync.syncPhase) {
    case 2:
    case 3:
        m_frames->requestFramePage(m_sync.syncPhase, FramePhases::FramePageSend::Repeat);
        return true;
    case 1:
        // The same request again, unless the records before it are still being stored:
        // then their save's completion asks.
        refreshPhaseAWatermarkFromLocalDb();
        m_sync.requestInFlight = false;
        askForNextRecords();
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------
// Starting Phase A

void DeviceSynchronisation::requestDatabase()
{
    const t_DeviceShadow& shadow = m_link.shadow().deviceShadow();
    if (shadow.serialNumber.isEmpty()) {
        // Waits for a shadow with a serial number, but not for ever and not off-line.
        if (!m_link.isConnected() || m_sync.serialNumberWaitArmed)
            return;
        if (++m_sync.serialNumberWaits > kSerialNumberWaits) {
            if (m_sync.serialNumberWaits == kSerialNumberWaits + 1)
                qWarning() << "[SYNC] the device shadow names no serial number — synchronisation not started";
            return;
        }
        m_sync.serialNumberWaitArmed = true;
        QTimer::singleShot(Intervals::ms(SessionWaits::serialNumberRecheck), this, [this] {
            m_sync.serialNumberWaitArmed = false;
            requestDatabase();
        });
        return;
    }
    m_sync.serialNumberWaits = 0;
    if (!m_link.shadow().deviceSupportsModernDbSync()) {
        qDebug() << "[SYNC] requestDatabase skipped — FW < 8.1.0 (firmware-update path only)";
        m_justUiConnected = false;
        m_justDbConnected = false;
        return;
    }
    if (isRunning())
        return;
    if (isPriorityTransferActive())
        return;
    if (!m_justDbConnected && !m_sync.newRecordPending)
        return;
    m_justUiConnected = false;
    m_justDbConnected = false;
    m_sync.readFromFirstId = false;
    // An unusable patient database is not read: the synchronisation is refused at once
    // (a file that another program holds would be waited for on the interface thread).
    const int localWatermark =
        m_databaseFault != ProjectEnums::STORAGE_OK
            ? 0
            : DbController::getLastId(m_patientsDir, shadow.serialNumber, shadow.resetIndex).first;
    if (!m_link.isConnected())
        return;
    startSequentialSync(localWatermark);
    m_sync.newRecordPending = false;
}

void DeviceSynchronisation::startSequentialSync(int fromRecordId)
{
    m_frames->settlePlacedRequest();
    // Records that wait for room hold the synchronisation: it starts again, past them,
    // once they are stored.
    if (isPriorityTransferActive() || isWaitingForRoom() || refuseForDatabaseFault())
        return;
    // A full disk shown stays shown at a new start (a reconnect) until a save finds room
    // again: SYNCING now would be untrue until the next page fails.
    if (!(m_databaseStatus == ProjectEnums::SYNC_FAILED && !hasRoomAfterStorageFault())) {
        publishDatabaseStatus(ProjectEnums::SYNCING, m_sync.lastSync);
        setStorageFault(ProjectEnums::STORAGE_OK);
    }
    m_lastSyncBefore = m_sync.lastSync;
    // A request of this connection is still to be answered (a synchronisation the shadow
    // began just before the database connection's restart): its answer leads on, and no
    // request goes out before it.
    const bool answerDue = m_sync.requestInFlight;
    m_startedOnThisDbConnection = true;
    // Packets not yet handed over keep their identity and are still stored.
    m_sync.dbSyncInProgress = true;
    m_sync.hasMoreRecords = true;
    m_sync.syncIdentity = m_link.shadow().identity();
    m_sync.framePageOutstanding = false;
    m_sync.compactTimeLogged = false;
    m_sync.compactIdLogged = false;
    m_sync.lastId = fromRecordId;
    m_sync.syncPhase = 1;
    m_sync.syncBatch.clear();
    m_sync.batchAComplete = false;
    m_sync.pendingSaves = 0;
    m_sync.watchdogRetryCount = 0;
    m_sync.frameSyncPausedForPhaseA = false;
    m_sync.phaseADeltaPending = false;
    m_sync.phaseABatchesWithoutNewId = 0;
    m_sync.framePassesWithoutProgress = 0;
    m_sync.lastPassPendingFrames = -1;
    if (answerDue)
        m_watchdog->armSyncWatchdog(SessionWaits::watchdogPhaseA);
    else
        askForNextRecords();
}

void DeviceSynchronisation::requestNextRecord()
{
    if (!m_sync.dbSyncInProgress || isPriorityTransferActive() || !m_link.isConnected() || isWaitingForRoom())
        return;
    const t_ClientRequests names;
    const QJsonObject payload{{names.id, m_sync.lastId},
                              {QStringLiteral("singleRecord"), true},
                              {names.databaseEncoding, kBinaryEncoding}};
    BtManager* manager = m_link.btManager();
    if (!(manager && manager->sendRequestToServer(DeviceMessage::request(names.database, payload))))
        QTimer::singleShot(Intervals::ms(SessionWaits::refusedSendRetry), this,
                           &DeviceSynchronisation::requestNextRecord);
}

void DeviceSynchronisation::askForNextRecords()
{
    // One chain of record requests, whatever starts or restarts Phase A: a request out is
    // answered first; the records already received are stored first, and the last save's
    // completion asks; the next request goes out only once the pause after that save has
    // passed, from the one pacing timer.
    if (m_sync.requestInFlight || isWaitingForRoom())
        return;
    if (recordsBeingStored()) {
        if (m_verbose)
            qDebug() << "[SYNC] record request held: records are being stored";
        return;
    }
    if (!m_recordsPaced.hasExpired()) {
        if (!m_nextRecord->isActive())
            m_nextRecord->start(Intervals::ms(SessionWaits::nextRecord));
        return;
    }
    m_nextRecord->stop();
    requestNextRecord();
    m_sync.requestInFlight = true;
    m_watchdog->armSyncWatchdog(SessionWaits::watchdogPhaseA);
}

// A Phase A delta is due while frames are fetched.
void DeviceSynchronisation::pauseFrameSyncForNewRecord()
{
    m_frames->settlePlacedRequest();
    m_sync.frameSyncPausedForPhaseA = true;
}

bool DeviceSynchronisation::recordsBeingStored() const
{
    if (!m_sync.dbPacketQueue.isEmpty())
        return true;
    return std::any_of(m_sync.jobsAtWorker.cbegin(), m_sync.jobsAtWorker.cend(),
                       [](const WorkerJob& job) { return job.kind == WorkerJob::Records; });
}

void DeviceSynchronisation::startPhaseADelta()
{
    m_frames->settlePlacedRequest();
    if (isPriorityTransferActive())
        return;
    if (m_verbose)
        qDebug() << "[SYNC] Phase A delta after record" << m_sync.lastId;
    m_sync.dbSyncInProgress = true;
    m_sync.hasMoreRecords = true;
    m_sync.requestInFlight = false;
    m_sync.syncPhase = 1;
    m_sync.framePageOutstanding = false;
    m_sync.batchAComplete = false;
    m_sync.pendingSaves = 0;
    m_sync.phaseABatchesWithoutNewId = 0;
    askForNextRecords();
}

void DeviceSynchronisation::restartPhaseAAfterInterruption(const char* reason)
{
    // Once the records that wait for room are stored, the synchronisation goes on.
    if (!m_link.isConnected() || isPriorityTransferActive() || isWaitingForRoom())
        return;
    const t_DeviceShadow& shadow = m_link.shadow().deviceShadow();
    if (shadow.serialNumber.isEmpty()) {
        if (m_sync.restartWaitArmed)
            return;
        m_sync.restartWaitArmed = true;
        QTimer::singleShot(Intervals::ms(SessionWaits::serialNumberRecheck), this, [this, reason] {
            m_sync.restartWaitArmed = false;
            restartPhaseAAfterInterruption(reason);
        });
        return;
    }
    if (!m_link.shadow().deviceSupportsModernDbSync()) {
        m_justDbConnected = true;
        requestDatabase();
        return;
    }
    if (m_verbose)
        qDebug() << "[SYNC] Phase A restarts after" << reason;
    forgetOtherDeviceSync();
    const int local = DbController::getLastId(m_patientsDir, shadow.serialNumber, shadow.resetIndex).first;
    const int watermark = m_sync.readFromFirstId ? m_sync.lastId : qMax(m_sync.lastId, local);
    m_sync.dbSyncInProgress = false;
    m_sync.syncPhase = 0;
    m_sync.batchAComplete = false;
    startSequentialSync(watermark);
}

void DeviceSynchronisation::refreshPhaseAWatermarkFromLocalDb()
{
    const t_DeviceShadow& shadow = m_link.shadow().deviceShadow();
    if (shadow.serialNumber.isEmpty() || m_sync.readFromFirstId)
        return;
    const int local = DbController::getLastId(m_patientsDir, shadow.serialNumber, shadow.resetIndex).first;
    if (local > m_sync.lastId)
        m_sync.lastId = local;
}

// ---------------------------------------------------------------------------
// Around a priority transfer

void DeviceSynchronisation::stopDatabaseTimer()
{
    m_frames->settlePlacedRequest();
    m_watchdog->stopDatabaseTimer();
}

// Frame answers are dropped while the transfer runs: the resume asks again.
void DeviceSynchronisation::pauseForTransfer()
{
    m_frames->settlePlacedRequest();
    m_sync.requestInFlight = false;
    m_sync.framePageOutstanding = false;
    m_route->withdraw();
    stopDatabaseTimer();
}

void DeviceSynchronisation::restartAfterTransfer()
{
    m_sync.requestInFlight = false;
    m_sync.watchdogRetryCount = 0;
    QTimer::singleShot(Intervals::ms(SessionWaits::phaseARestartAfterTransfer), this, [this] {
        if (isPriorityTransferActive())
            return;
        if (BtManager* manager = m_link.btManager())
            manager->resetDbSocketFrameParser();
        restartPhaseAAfterInterruption("priorityTransferEnded");
    });
}

void DeviceSynchronisation::resumeAfterTransfer()
{
    if (m_sync.dbSyncInProgress) {
        m_sync.requestInFlight = false;
        m_sync.watchdogRetryCount = 0;
        // A frame page asked for or being saved paces the next step itself; a completion
        // made up now would move the pass past it.
        if ((m_sync.syncPhase == 2 || m_sync.syncPhase == 3) &&
            (m_sync.framePageOutstanding || m_frames->frameSaveAtWorker())) {
            m_watchdog->armSyncWatchdog(SessionWaits::watchdogFrames);
            return;
        }
        // As if the last save had just succeeded: that asks for whatever comes next. A
        // job still at the worker keeps its own completion.
        postEmptyCompletion();
        return;
    }
    if (m_sync.syncPhase != 0) {
        resumeSyncAt(m_sync.syncPhase);
        return;
    }
    if (!m_link.shadow().deviceSupportsModernDbSync())
        return;
    m_frames->rebuildSyncBatchFromLocalDb();
    if (m_sync.syncBatch.isEmpty())
        return;
    if (m_verbose)
        qDebug() << "[SYNC] priority transfer ended — resuming orphaned frame sync for"
                 << m_sync.syncBatch.size();
    m_sync.dbSyncInProgress = true;
    publishSyncing(m_sync.lastSync);
    QTimer::singleShot(Intervals::ms(SessionWaits::transferResumeRequest), this, [this] {
        if (!isPriorityTransferActive())
            m_frames->startBatchB();
    });
}

// Takes up a paused synchronisation that was between two steps of `phase`.
void DeviceSynchronisation::resumeSyncAt(int phase)
{
    m_sync.dbSyncInProgress = true;
    publishSyncing(m_sync.lastSync);
    if (phase != 1)
        m_frames->rebuildSyncBatchFromLocalDb();
    m_sync.requestInFlight = false;
    m_sync.watchdogRetryCount = 0;
    QTimer::singleShot(Intervals::ms(SessionWaits::transferResumeRequest), this, [this, phase] {
        if (isPriorityTransferActive())
            return;
        if (phase == 1) {
            askForNextRecords();
            return;
        }
        if (phase == 3) {
            m_frames->requestNextKerPatient();
        } else {
            m_sync.syncPhase = 2;
            m_frames->requestNextAbePatient();
        }
        m_watchdog->armSyncWatchdog(SessionWaits::watchdogFrames);
    });
}

// ---------------------------------------------------------------------------
// Hand-over to the database worker

void DeviceSynchronisation::dbUpdate()
{
    // One recheck at a time: only the wait hands over the records that wait for room.
    if (!isWaitingForRoom())
        handOverRecordsPacket();
}

void DeviceSynchronisation::recheckRoom()
{
    if (m_isShuttingDown || !m_dbWorker)
        return;
    // The worker is busy with another job: the recheck is taken at the next one.
    if (!m_sync.jobsAtWorker.isEmpty() || m_dbWorker->isWorking()) {
        if (!m_roomWait->recheckLater())
            stopWaitingForRoom(QStringLiteral("the worker was busy"));
        return;
    }
    handOverRecordsPacket();
}

void DeviceSynchronisation::handOverRecordsPacket()
{
    if (m_sync.dbPacketQueue.isEmpty() || m_isShuttingDown || !m_dbWorker)
        return;
    // One records packet at the worker at a time, counted from the hand-over to its `finished`.
    // The worker may be busy with a job whose completion does not hand over (a frame page
    // that went to it directly): the packet is offered again.
    if (!m_sync.jobsAtWorker.isEmpty() || m_dbWorker->isWorking()) {
        setDbUpdateTimer();
        return;
    }
    const QueuedRecordPacket packet = m_sync.dbPacketQueue.dequeue();
    m_sync.jobsAtWorker.enqueue(WorkerJob{WorkerJob::Records, packet});
    m_dbWorker->setInfoToSave(packet.payload, packet.identity.serialNumber, packet.identity.resetIndex);
    QMetaObject::invokeMethod(m_dbWorker, &DbController::processData, Qt::QueuedConnection);
    if (!m_sync.dbPacketQueue.isEmpty())
        setDbUpdateTimer();
}

void DeviceSynchronisation::setDbUpdateTimer()
{
    QTimer::singleShot(Intervals::ms(SessionWaits::dbUpdate), this, &DeviceSynchronisation::dbUpdate);
}

// False without a worker to take the page.
bool DeviceSynchronisation::handOverFramePage(FramePage page, int offset, int resultsId)
{
    if (!m_dbWorker)
        return false;
    const t_DeviceShadow& shadow = m_link.shadow().deviceShadow();
    m_sync.jobsAtWorker.enqueue(WorkerJob{WorkerJob::Frames, {}});
    m_dbWorker->setFramesToSave(std::move(page), shadow.serialNumber, shadow.resetIndex, offset, resultsId);
    QMetaObject::invokeMethod(m_dbWorker, &DbController::processFrameData, Qt::QueuedConnection);
    return true;
}

void DeviceSynchronisation::emitPhaseARecordsForPatientLog(const QJsonArray& records)
{
    if (records.isEmpty() || m_isShuttingDown)
        return;
    const t_ColumnNames columns;
    const t_DeviceShadow& shadow = m_link.shadow().deviceShadow();
    QVariantList rows;
    rows.reserve(records.size());
    for (const QJsonValue& value : records) {
        const QJsonObject record = value.toObject();
        const QJsonValue patientId = record.value(columns.patient_id);
        const QString datetime = record.value(columns.datetime).toString();
        const QString serial = record.value(columns.device_serial_number).toString();
        QVariantMap row;
        row.insert(QStringLiteral("patientId"), patientId.isDouble() ? patientId.toInt(-1) : -1);
        row.insert(QStringLiteral("patientName"), QStringLiteral("-"));
        row.insert(QStringLiteral("date"), datetime.section(QLatin1Char(' '), 0, 0));
        row.insert(QStringLiteral("resetIndex"), record.contains(columns.reset_index)
                                                     ? record.value(columns.reset_index).toInt(0)
                                                     : shadow.resetIndex);
        row.insert(QStringLiteral("serialNumber"), serial.isEmpty() ? shadow.serialNumber : serial);
        row.insert(QStringLiteral("studyID"), record.value(columns.study_ID).toString());
        row.insert(QStringLiteral("isConnected"), true);
        rows.append(row);
    }
    emit patientLogRecordsArrived(rows);
}

// ---------------------------------------------------------------------------
// Save completion

void DeviceSynchronisation::postEmptyCompletion()
{
    QMetaObject::invokeMethod(
        this, [this] { completeJob(QString(), ProjectEnums::STORAGE_OK, nullptr); }, Qt::QueuedConnection);
}

void DeviceSynchronisation::dbSavePatientFinished(QString status, int fault)
{
    if (m_sync.jobsAtWorker.isEmpty()) {
        completeJob(status, fault, nullptr);
        return;
    }
    const WorkerJob job = m_sync.jobsAtWorker.dequeue();
    completeJob(status, fault, &job);
}

void DeviceSynchronisation::completeJob(const QString& status, int fault, const WorkerJob* job)
{
    const bool saved = status.isEmpty();
    const bool recordsJob = job && job->kind == WorkerJob::Records;
    if (!saved)
        m_lastSaveFault = fault;

    if (!saved && recordsJob) {
        retryFailedRecords(status, job->records);
        return;
    }
    if (!saved) {
        qWarning() << "[SYNC] saving a frame page failed:" << status;
    } else if (job) {
        // The packet whose failure was shown is stored after all.
        const bool waitedForRoom =
            recordsJob && job->records.partOfSync && job->records.attempts >= kSaveAttempts;
        if (waitedForRoom)
            m_roomWait->end();
        if (waitedForRoom && !isRunning()) {
            resumeAfterRoom();
            if (!m_sync.dbPacketQueue.isEmpty())
                setDbUpdateTimer();
            return;
        }
        // Records stored after their wait found room; any other save may still fit in
        // what a full disk has left.
        noteStoreSucceeded(!waitedForRoom);
        if (waitedForRoom)
            clearStoreFailure();
    }

    // The next record request waits its pause after every records save, whoever asks.
    if (recordsJob)
        m_recordsPaced = QDeadlineTimer(Intervals::ms(SessionWaits::nextRecord), Qt::PreciseTimer);
    if (recordsJob && job->records.partOfSync && m_sync.pendingSaves > 0)
        --m_sync.pendingSaves;

    const bool framePhase = m_sync.syncPhase == 2 || m_sync.syncPhase == 3;
    const bool phaseA = m_sync.syncPhase == 1 && m_sync.dbSyncInProgress;
    if (saved && !framePhase && !phaseA)
        notifyPatientLogDatabaseUpdated(true);
    if (!m_sync.requestInFlight)
        stopDatabaseTimer();
    if (!m_sync.dbPacketQueue.isEmpty()) {
        setDbUpdateTimer();
        return;
    }
    if (m_sync.syncPhase == 0 && !m_sync.dbSyncInProgress) {
        compareWithShadow();
        return;
    }
    if (framePhase) {
        if (!recordsJob) // a records packet saved late does not move the frames
            m_frames->onFramePageSaved(saved);
        return;
    }
    if (m_sync.batchAComplete) {
        if (m_sync.pendingSaves <= 0)
            completePhaseA();
        return;
    }
    if (!m_sync.dbSyncInProgress) {
        compareWithShadow();
        return;
    }
    if (m_sync.requestInFlight)
        return;
    if (m_sync.syncPhase == 1) {
        if (m_sync.hasMoreRecords)
            scheduleNextRecordStep();
        else
            compareWithShadow();
        return;
    }
    if (!m_sync.hasMoreRecords)
        m_sync.dbSyncInProgress = false;
    compareWithShadow();
}

void DeviceSynchronisation::retryFailedRecords(const QString& status, QueuedRecordPacket packet)
{
    ++packet.attempts;
    if (packet.attempts < kSaveAttempts) {
        qWarning() << "[SYNC] saving a records packet failed, trying again:" << status;
        m_sync.dbPacketQueue.prepend(packet);
        setDbUpdateTimer();
        return;
    }
    // A full disk may get room again: the synchronisation is shown as failed while the
    // packet waits for room, and goes on once it is stored.
    if (packet.partOfSync && storageFaultOfLastSave() == ProjectEnums::STORAGE_FULL) {
        if (packet.attempts == kSaveAttempts)
            qWarning() << "[SYNC] saving a records packet failed" << packet.attempts
                       << "times, the disk is full — trying again until there is room:" << status;
        m_sync.dbPacketQueue.prepend(packet);
        if (m_roomWait->recheckLater())
            noteStoreFailure();
        else
            stopWaitingForRoom(status);
        return;
    }
    qWarning() << "[SYNC] saving a records packet failed" << packet.attempts << "times:" << status;
    if (packet.partOfSync)
        abandonSynchronisation("records could not be saved");
    if (!m_sync.dbPacketQueue.isEmpty())
        setDbUpdateTimer();
}

void DeviceSynchronisation::stopWaitingForRoom(const QString& status)
{
    qWarning() << "[SYNC] saving a records packet failed, the disk stayed full for"
               << SessionWaits::fullDiskWait / 1000 << "s:" << status;
    m_roomWait->end();
    // The next synchronisation fetches again what this one still had to store.
    m_sync.dbPacketQueue.removeIf([](const QueuedRecordPacket& queued) { return queued.partOfSync; });
    abandonSynchronisation("records could not be saved");
    if (!m_sync.dbPacketQueue.isEmpty())
        setDbUpdateTimer();
}

void DeviceSynchronisation::resumeAfterRoom()
{
    if (m_link.isConnected())
        restartPhaseAAfterInterruption("room on the disk");
    if (isRunning())
        return;
    // Stored while the device is away: the synchronisation is one that the link's loss
    // cut short, with nothing failed.
    if (m_databaseStatus == ProjectEnums::SYNC_FAILED)
        publishDatabaseStatus(ProjectEnums::SYNCED, m_sync.lastSync);
    clearStoreFailure();
}

void DeviceSynchronisation::scheduleNextRecordStep()
{
    m_nextRecord->start(Intervals::ms(SessionWaits::nextRecord));
}

void DeviceSynchronisation::takeNextRecordStep()
{
    if (isPriorityTransferActive())
        return;
    if (m_sync.dbSyncInProgress && m_sync.syncPhase == 1 && m_sync.hasMoreRecords) {
        askForNextRecords();
        return;
    }
    m_sync.requestInFlight = false;
}

// The records are in; the synchronisation runs on, SYNCING, until the frames are
// stored and the shadow agrees.
void DeviceSynchronisation::completePhaseA()
{
    QTimer::singleShot(Intervals::ms(SessionWaits::databaseUpdatedAfterPhaseA), this,
                       [this] { notifyPatientLogDatabaseUpdated(true); });
    m_sync.batchAComplete = false;
    if (m_sync.phaseADeltaPending) {
        m_sync.phaseADeltaPending = false;
        startPhaseADelta();
    } else if (m_sync.frameSyncPausedForPhaseA) {
        m_frames->resumeFrameSyncAfterPhaseA();
    } else {
        QMetaObject::invokeMethod(m_frames, &FramePhases::startBatchB, Qt::QueuedConnection);
    }
}

// Stops a synchronisation that cannot go on; the watermark falls back to what is
// stored, so the next synchronisation fetches again whatever was not saved.
void DeviceSynchronisation::abandonSynchronisation(const char* why)
{
    qWarning() << "[SYNC] synchronisation stopped:" << why;
    stopDatabaseTimer();
    clearSyncHold();
    m_sync.syncBatch.clear();
    m_sync.syncBatchIndex = 0;
    m_sync.frameSyncPausedForPhaseA = false;
    m_sync.pendingSaves = 0;
    m_sync.lastId = DbController::getLastId(m_patientsDir, m_sync.syncIdentity.serialNumber,
                                            m_sync.syncIdentity.resetIndex)
                        .first;
    setStorageFault(storageFaultOfLastSave());
    publishSyncFailed();
}

int DeviceSynchronisation::storageFaultOfLastSave() const
{
    // A save the worker refused because the file failed its check has that cause.
    if (m_databaseFault != ProjectEnums::STORAGE_OK)
        return m_databaseFault;
    return m_lastSaveFault != ProjectEnums::STORAGE_OK ? m_lastSaveFault : ProjectEnums::STORAGE_NOT_WRITABLE;
}

void DeviceSynchronisation::setDatabaseFault(int fault)
{
    m_databaseFault = fault;
}

bool DeviceSynchronisation::refuseForDatabaseFault()
{
    if (m_databaseFault == ProjectEnums::STORAGE_OK)
        return false;
    if (m_databaseStatus != ProjectEnums::SYNC_FAILED)
        qWarning() << "[SYNC] synchronisation refused: the patient database cannot be used";
    setStorageFault(m_databaseFault);
    m_lastSyncBefore = m_sync.lastSync;
    publishSyncFailed();
    return true;
}

void DeviceSynchronisation::noteStoreFailure()
{
    if (m_storageFault == ProjectEnums::STORAGE_OK || m_storageFault == ProjectEnums::DEVICE_RESULTS_MISSING)
        setStorageFault(storageFaultOfLastSave());
    if (m_databaseStatus != ProjectEnums::SYNC_FAILED)
        publishSyncFailed();
}

void DeviceSynchronisation::noteFramesNotSent()
{
    if (m_storageFault == ProjectEnums::STORAGE_OK)
        setStorageFault(ProjectEnums::DEVICE_RESULTS_MISSING);
}

void DeviceSynchronisation::noteStoreSucceeded(bool needsRoom)
{
    const bool storageFailureShown = m_databaseStatus == ProjectEnums::SYNC_FAILED &&
                                     (m_storageFault == ProjectEnums::STORAGE_FULL ||
                                      m_storageFault == ProjectEnums::STORAGE_NOT_WRITABLE ||
                                      m_storageFault == ProjectEnums::STORAGE_FILE_TOO_LARGE);
    if (!storageFailureShown || !isRunning() || m_databaseFault != ProjectEnums::STORAGE_OK)
        return;
    // A small page or packet still fits in what a full disk has left: the failure stays
    // shown until the disk has room again.
    if (needsRoom && !hasRoomAfterStorageFault())
        return;
    publishDatabaseStatus(ProjectEnums::SYNCING, m_sync.lastSync);
}

bool DeviceSynchronisation::hasRoomAfterStorageFault() const
{
    const QString path = DbController::databaseFilePath(m_patientsDir);
    if (m_storageFault == ProjectEnums::STORAGE_FULL) {
        const QStorageInfo storage(QFileInfo(path).absolutePath());
        return !storage.isValid() || storage.bytesAvailable() >= kRoomForFramePages;
    }
    if (m_storageFault == ProjectEnums::STORAGE_FILE_TOO_LARGE) {
        // Each file of the database (the write-ahead log as the file itself) grows alone.
        const qint64 limit = ProcessFileSizeLimit::bytes();
        const qint64 largest = qMax(QFileInfo(path).size(), QFileInfo(path + QStringLiteral("-wal")).size());
        return limit < 0 || limit - largest >= kRoomForFramePages;
    }
    return true;
}

void DeviceSynchronisation::clearStoreFailure()
{
    setStorageFault(ProjectEnums::STORAGE_OK);
}

// A synchronisation that could not store everything: "last synced" keeps the time
// of the last complete one, and what needs a complete synchronisation stays refused.
void DeviceSynchronisation::publishSyncFailed()
{
    m_sync.lastSync = m_lastSyncBefore;
    publishDatabaseStatus(ProjectEnums::SYNC_FAILED, m_sync.lastSync);
}

// ---------------------------------------------------------------------------
// End of a synchronisation

DeviceSynchronisation::ShadowAgreement DeviceSynchronisation::agreementWithShadow()
{
    const t_DeviceShadow& shadow = m_link.shadow().deviceShadow();
    // A save finishing after the link went away confirms nothing about the device.
    if (!m_link.isConnected() || shadow.serialNumber.isEmpty())
        return ShadowAgreement::Unknown;
    const QString serial = shadow.serialNumber;
    const int resetIndex = shadow.resetIndex;
    const int patient = shadow.patientID;
    const int shadowTotal = int(shadow.rightEye.size() + shadow.leftEye.size());
    const int lastPatient = DbController::getLastId(m_patientsDir, serial, resetIndex).second;
    const int stored = DbController::getLastIdMeasurements(m_patientsDir, patient, serial, resetIndex);
    const QString lastDate = DbController::getLastIdLastDate(m_patientsDir, patient, serial, resetIndex);
    compareLastDate(lastDate, getLastTimeShadow(shadow.rightEye), getLastTimeShadow(shadow.leftEye));

    const bool countsAgree = (lastPatient >= patient - 1 && stored == shadowTotal) ||
                             m_sync.shadowDbTimeCheck == ProjectEnums::SHADOW_EQUAL;
    const bool databaseAhead =
        stored > shadowTotal || m_sync.shadowDbTimeCheck == ProjectEnums::SHADOW_BEHIND;
    if (!countsAgree && !databaseAhead)
        return ShadowAgreement::DatabaseBehind;
    // As many results or more, or later ones: they agree only when they are the device's.
    if (holdsAnnouncedResults(shadow))
        return ShadowAgreement::Synced;
    // Fewer than listed: what is missing is the device's to send.
    return stored >= shadowTotal ? ShadowAgreement::DatabaseAhead : ShadowAgreement::DatabaseBehind;
}

bool DeviceSynchronisation::holdsAnnouncedResults(const t_DeviceShadow& shadow) const
{
    const QList<QPair<QString, QString>> stored = DbController::getPatientResultTimes(
        m_patientsDir, shadow.patientID, shadow.serialNumber, shadow.resetIndex);
    const auto minute = [](const QDateTime& time) {
        return time.isValid() ? time.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString();
    };
    for (const auto& [eye, listed] : {std::pair{QStringLiteral("OD"), &shadow.rightEye},
                                      std::pair{QStringLiteral("OS"), &shadow.leftEye}}) {
        QStringList storedMinutes;
        for (const auto& [storedEye, storedTime] : stored) {
            if (storedEye == eye)
                storedMinutes.append(minute(StoredDateTime::parse(storedTime)));
        }
        int undated = 0;
        for (const QJsonValue& value : *listed) {
            const QDateTime time =
                QDateTime::fromString(value.toObject().value(QStringLiteral("dateTime")).toString(),
                                      QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            if (!time.isValid())
                ++undated;
            else if (!storedMinutes.removeOne(minute(time)))
                return false;
        }
        if (storedMinutes.size() < undated)
            return false;
    }
    return true;
}

void DeviceSynchronisation::compareWithShadow()
{
    const ShadowAgreement agreement = agreementWithShadow();
    if (agreement == ShadowAgreement::Unknown)
        return;
    if (agreement == ShadowAgreement::Synced) {
        m_sync.unconfirmedComparisons = 0;
        dbSynced();
        return;
    }
    // The database holds other results under this serial number and reset index (a
    // restored database, a reset index used twice, two devices under one number): the
    // device's own may lie below the local watermark. The link is kept either way.
    if (agreement == ShadowAgreement::DatabaseAhead) {
        if (!m_sync.readFromFirstId && m_storageFault == ProjectEnums::STORAGE_OK &&
            !isPriorityTransferActive()) {
            readAgainFromFirstId();
            return;
        }
        // Once every record of the device was read again, what is missing is the device's
        // to send: deleting the other results would not bring it.
        if (m_sync.readFromFirstId) {
            qWarning() << "[SYNC] the device still lists results it did not send after its records were"
                          " read again — synchronisation failed";
        } else {
            qWarning() << "[SYNC] the local database holds other results of this device than its shadow"
                          " announces, and not all of the device's — synchronisation failed";
        }
        if (m_storageFault == ProjectEnums::STORAGE_OK)
            setStorageFault(m_sync.readFromFirstId ? ProjectEnums::DEVICE_RESULTS_MISSING
                                                   : ProjectEnums::OTHER_RESULTS_STORED);
        publishSyncFailed();
        return;
    }
    // The shadow lists results the database lacks: the link is reset to fetch them,
    // a few times, then the synchronisation ends as failed.
    if (++m_sync.unconfirmedComparisons > kUnconfirmedComparisons) {
        qWarning() << "[SYNC] the device still lists results it did not send after" << kUnconfirmedComparisons
                   << "recoveries — synchronisation failed";
        setStorageFault(ProjectEnums::DEVICE_RESULTS_MISSING);
        publishSyncFailed();
        return;
    }
    m_watchdog->armDatabaseResetTimer();
}

void DeviceSynchronisation::readAgainFromFirstId()
{
    qInfo() << "[SYNC] the local database holds other results of this device than its shadow announces"
               " — reading the device's records again from the first id";
    startSequentialSync(0);
    m_sync.readFromFirstId = true;
}

bool DeviceSynchronisation::isSyncSettled() const
{
    return m_sync.syncPhase == 0 && !m_sync.dbSyncInProgress && m_sync.dbPacketQueue.isEmpty() &&
           m_sync.jobsAtWorker.isEmpty() && !m_watchdog->isDatabaseTimerActive();
}

// The end of a synchronisation: publishes SYNCED with the current time, or
// SYNC_FAILED when something the device holds was not stored.
void DeviceSynchronisation::dbSynced()
{
    if (m_storageFault != ProjectEnums::STORAGE_OK) {
        publishSyncFailed();
        return;
    }
    m_sync.lastSync = Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm"));
    publishDatabaseStatus(ProjectEnums::SYNCED, m_sync.lastSync);
    setDbSynced(true);
}

// A link that goes away ends the SYNCING display; "last synced" keeps the time of the
// last finished synchronisation, and nothing of the interrupted one counts as stored.
void DeviceSynchronisation::publishNotSyncing()
{
    if (m_databaseStatus != ProjectEnums::SYNCING)
        return;
    publishDatabaseStatus(ProjectEnums::SYNCED, m_sync.lastSync);
}

void DeviceSynchronisation::publishSyncing(const QString& lastSync)
{
    if (isRunning() && m_databaseStatus == ProjectEnums::SYNC_FAILED &&
        m_storageFault != ProjectEnums::STORAGE_OK)
        return;
    publishDatabaseStatus(ProjectEnums::SYNCING, lastSync);
}

void DeviceSynchronisation::publishDatabaseStatus(int status, const QString& lastSync)
{
    const bool changed = m_databaseStatus != status;
    m_databaseStatus = status;
    if (status != ProjectEnums::SYNCED)
        setDbSynced(false);
    // The time and the cause first: whoever reacts to the status reads them new.
    announceSyncState();
    emit dbStatusChanged(status, lastSync);
    if (changed)
        emit databaseStatusChanged();
}

void DeviceSynchronisation::setStorageFault(int fault)
{
    m_storageFault = fault;
    announceSyncState();
}

void DeviceSynchronisation::announceSyncState()
{
    if (m_sync.lastSync != m_announcedLastSync) {
        m_announcedLastSync = m_sync.lastSync;
        emit lastSyncChanged();
    }
    if (syncFault() != m_announcedSyncFault) {
        m_announcedSyncFault = syncFault();
        emit syncFaultChanged();
    }
    if (waitsForRoom() != m_announcedWaitsForRoom) {
        m_announcedWaitsForRoom = waitsForRoom();
        emit waitsForRoomChanged();
    }
    if (eraseRefusal() != m_announcedEraseRefusal) {
        m_announcedEraseRefusal = eraseRefusal();
        emit eraseRefusalChanged();
    }
}

bool DeviceSynchronisation::isWaitingForRoom() const
{
    return m_roomWait->isWaiting();
}

bool DeviceSynchronisation::waitsForRoom() const
{
    return m_databaseStatus == ProjectEnums::SYNC_FAILED && m_storageFault == ProjectEnums::STORAGE_FULL &&
           (isWaitingForRoom() || isRunning());
}

// A failure shown while the passes still go on is as true a reason as one at the end.
int DeviceSynchronisation::eraseRefusal() const
{
    if (m_isDbSynced)
        return ProjectEnums::ERASE_ALLOWED;
    return m_databaseStatus == ProjectEnums::SYNC_FAILED ? ProjectEnums::ERASE_NOT_ALL_STORED
                                                         : ProjectEnums::ERASE_WHILE_SYNCING;
}

void DeviceSynchronisation::setDbSynced(bool synced)
{
    if (m_isDbSynced == synced)
        return;
    m_isDbSynced = synced;
    emit isDbSyncedChanged();
    announceSyncState();
}

void DeviceSynchronisation::notifyPatientLogDatabaseUpdated(bool updated)
{
    if (m_isShuttingDown || !updated)
        return;
    emit databaseUpdated();
}

int DeviceSynchronisation::countDisplayTrue(QJsonArray jsonArray) const
{
    int count = 0;
    for (const QJsonValue& value : jsonArray) {
        const QJsonValue display = value.toObject().value(QStringLiteral("display"));
        if (display.isBool() && display.toBool())
            ++count;
    }
    return count;
}

QString DeviceSynchronisation::getLastTimeShadow(QJsonArray jsonArray) const
{
    QDateTime best;
    for (const QJsonValue& value : jsonArray) {
        if (!value.isObject())
            continue;
        const QJsonObject object = value.toObject();
        if (!object.contains(QStringLiteral("dateTime")))
            continue;
        const QDateTime time = QDateTime::fromString(object.value(QStringLiteral("dateTime")).toString(),
                                                     QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (time.isValid() && (!best.isValid() || time > best))
            best = time;
    }
    return best.isValid() ? best.toString(QStringLiteral("dd/MM/yyyy HH:mm")) : QString();
}

void DeviceSynchronisation::compareLastDate(QString lastPatientIDLastDate, QString lastTimeShadowOD,
                                            QString lastTimeShadowOS)
{
    m_sync.shadowDbTimeCheck = ProjectEnums::SHADOW_AHEAD;
    const QDateTime database = parseStoredMinute(lastPatientIDLastDate);
    const QDateTime od = parseStoredMinute(lastTimeShadowOD);
    const QDateTime os = parseStoredMinute(lastTimeShadowOS);
    QDateTime shadow;
    if (od.isValid() && os.isValid())
        shadow = qMax(od, os);
    else
        shadow = od.isValid() ? od : os;
    if (!shadow.isValid() || !database.isValid())
        return;
    if (database > shadow)
        m_sync.shadowDbTimeCheck = ProjectEnums::SHADOW_BEHIND;
    else if (database == shadow)
        m_sync.shadowDbTimeCheck = ProjectEnums::SHADOW_EQUAL;
}
