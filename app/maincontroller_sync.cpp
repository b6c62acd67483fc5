// Record synchronisation (Phase A), the completion of every save of the database
// worker, and the end comparison of the local database with the device shadow.
#include "maincontroller.h"

#include "btmanager.h"
#include "clock.h"
#include "columnnames.h"
#include "dbcontroller.h"
#include "devicemessage.h"
#include "intervals.h"
#include "t_clientrequests.h"

#include <QJsonArray>
#include <QTimer>

namespace {
// Fetches new records from the device in Phase A, has the database worker store them, and then
// checks the local database against the device shadow. Each request carries the watermark
// m_sync.lastId; record packets wait in dbPacketQueue, dbUpdate hands them over one at a time, and
// completeJob picks the next step when a save ends. All of this shares m_sync, where syncPhase is
// 0 when idle, 1 in Phase A and 2 or 3 for frames. Once the last Phase A save is back,
// completePhaseA publishes the synced status and moves on to the frames.
const QString kBinaryEncoding = QStringLiteral("bin_v2");

// Reads a date and time with or without seconds and cuts it to the minute, so 14:07:59 and 14:07
// compare as equal. Empty or unreadable text gives an invalid QDateTime, which callers have to
// test for.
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

// ---------------------------------------------------------------------------
// Starting Phase A

void MainController::requestDatabase()
{
    if (m_deviceShadow.serialNumber.isEmpty()) {
        // Waits for a shadow with a serial number, but not for ever and not off-line.
        if (m_bluetoothStatus != ProjectEnums::CONNECTED || m_sync.serialNumberWaitArmed)
            return;
        // Counts the waits since a serial number was last known. The warning appears once, on the
        // first call past the limit; with a limit of 3, calls 1 to 3 wait, call 4 warns and later
        // ones return silently. A known serial number sets the count back to 0.
        if (++m_sync.serialNumberWaits > kSerialNumberWaits) {
            if (m_sync.serialNumberWaits == kSerialNumberWaits + 1)
                qWarning() << "[SYNC] the device shadow names no serial number — synchronisation not started";
            return;
        }
        // Keeps a second call from starting another timer. The callback clears it before calling
        // requestDatabase, so that call can arm the next wait.
        m_sync.serialNumberWaitArmed = true;
        QTimer::singleShot(Intervals::ms(SessionWaits::serialNumberRecheck), this, [this] {
            m_sync.serialNumberWaitArmed = false;
            requestDatabase();
        });
        return;
    }
    m_sync.serialNumberWaits = 0;
    if (!deviceSupportsModernDbSync()) {
        qDebug() << "[SYNC] requestDatabase skipped — FW < 8.1.0 (firmware-update path only)";
        m_justUiConnected = false;
        m_justDbConnected = false;
        return;
    }
    // This return and the next come before the just-connected flags are cleared, so the reason to
    // synchronise is still there for a later call.
    if (m_sync.dbSyncInProgress || m_sync.syncPhase != 0)
        return;
    if (isPriorityTransferActive())
        return;
    // A run needs a reason: a new database connection or a record reported as new. Other calls end
    // here.
    if (!m_justDbConnected && !m_sync.newRecordPending)
        return;
    m_justUiConnected = false;
    m_justDbConnected = false;
    // The last record id stored for this serial number and reset index; the device is asked to
    // continue from it. The second half of the pair is the last patient, used in
    // compareWithShadow.
    const int localWatermark =
        DbController::getLastId(m_patientsDir, m_deviceShadow.serialNumber, m_deviceShadow.resetIndex).first;
    if (m_bluetoothStatus != ProjectEnums::CONNECTED)
        return;
    startSequentialSync(localWatermark);
    m_sync.newRecordPending = false;
}

// Starts a run from the beginning: publishes SYNCING, takes fromRecordId as the watermark and
// resets the counters of earlier runs. startPhaseADelta is the smaller restart, which keeps the
// watermark and the identity.
void MainController::startSequentialSync(int fromRecordId)
{
    if (isPriorityTransferActive())
        return;
    publishDatabaseStatus(ProjectEnums::SYNCING, m_sync.lastSync);
    // Packets not yet handed over keep their identity and are still stored.
    m_sync.dbSyncInProgress = true;
    m_sync.hasMoreRecords = true;
    m_sync.requestInFlight = false;
    // Fixes which device and reset index this run belongs to, because the shadow may change before
    // it ends.
    m_sync.syncIdentity = shadowIdentity();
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
    requestNextRecord();
    // Set even if the send was refused, because requestNextRecord repeats itself by timer. While
    // it is set, scheduleNextRecordStep does not send a second request.
    m_sync.requestInFlight = true;
    armSyncWatchdog(SessionWaits::watchdogPhaseA);
}

// Also runs as its own retry callback, so it checks again that the run, the link and the absence
// of a priority transfer still hold; otherwise the retries end here. The watermark is read at the
// moment of sending, so a retry uses the latest one.
void MainController::requestNextRecord()
{
    if (!m_sync.dbSyncInProgress || isPriorityTransferActive() ||
        m_bluetoothStatus != ProjectEnums::CONNECTED)
        return;
    const t_ClientRequests names;
    const QJsonObject payload{{names.id, m_sync.lastId},
                              {QStringLiteral("singleRecord"), true},
                              {names.databaseEncoding, kBinaryEncoding}};
    // A missing BtManager is treated like a refused send and tried again later.
    if (!(m_btManager && m_btManager->sendRequestToServer(DeviceMessage::request(names.database, payload))))
        QTimer::singleShot(Intervals::ms(SessionWaits::refusedSendRetry), this,
                           &MainController::requestNextRecord);
}

// Only sets a mark: completePhaseA reads it and then resumes the interrupted frames instead of
// starting batch B.
void MainController::pauseFrameSyncForNewRecord()
{
    m_sync.frameSyncPausedForPhaseA = true;
}

// Runs Phase A again from the current watermark to fetch records that arrived meanwhile. It leaves
// frameSyncPausedForPhaseA alone, so paused frames still resume afterwards.
void MainController::startPhaseADelta()
{
    if (isPriorityTransferActive())
        return;
    m_sync.dbSyncInProgress = true;
    m_sync.hasMoreRecords = true;
    m_sync.requestInFlight = false;
    m_sync.syncPhase = 1;
    m_sync.framePageOutstanding = false;
    m_sync.batchAComplete = false;
    m_sync.pendingSaves = 0;
    m_sync.phaseABatchesWithoutNewId = 0;
    requestNextRecord();
    m_sync.requestInFlight = true;
    armSyncWatchdog(SessionWaits::watchdogPhaseA);
}

// Starts Phase A again after a break in the connection, waiting first for a serial number if the
// shadow has none. The reason pointer is kept by the timer callback, so it has to be a string
// literal or other text that lives long enough.
void MainController::restartPhaseAAfterInterruption(const char* reason)
{
    if (m_bluetoothStatus != ProjectEnums::CONNECTED || isPriorityTransferActive())
        return;
    if (m_deviceShadow.serialNumber.isEmpty()) {
        if (m_sync.restartWaitArmed)
            return;
        m_sync.restartWaitArmed = true;
        QTimer::singleShot(Intervals::ms(SessionWaits::serialNumberRecheck), this, [this, reason] {
            m_sync.restartWaitArmed = false;
            restartPhaseAAfterInterruption(reason);
        });
        return;
    }
    if (!deviceSupportsModernDbSync()) {
        // Sends older firmware through requestDatabase, which clears the flags and starts no
        // synchronisation.
        m_justDbConnected = true;
        requestDatabase();
        return;
    }
    if (m_verbose)
        qDebug() << "[SYNC] Phase A restarts after" << reason;
    forgetOtherDeviceSync();
    const int local =
        DbController::getLastId(m_patientsDir, m_deviceShadow.serialNumber, m_deviceShadow.resetIndex).first;
    // Received records may still be waiting for their save, so the higher of the two ids counts.
    // With lastId 120 and 117 stored, the run goes on from 120 and the queued packets are still
    // saved.
    const int watermark = qMax(m_sync.lastId, local);
    m_sync.requestInFlight = false;
    m_sync.dbSyncInProgress = false;
    m_sync.syncPhase = 0;
    m_sync.batchAComplete = false;
    startSequentialSync(watermark);
}

// Clears what belonged to the previous connection, then splits by firmware. Older devices go
// straight to requestDatabase, with a reset timer armed if the database is not synced; newer ones
// restart Phase A after a short delay, unless a priority transfer is running.
void MainController::dbConnected()
{
    // The Phase A restart does not clear this flag, so if a priority transfer holds the restart
    // back, a later requestDatabase still has a reason to run.
    m_justDbConnected = true;
    m_sync.requestInFlight = false;
    m_sync.watchdogRetryCount = 0;
    if (m_btManager)
        m_btManager->resetDbSocketFrameParser();

    const bool oldFirmware = !deviceSupportsModernDbSync();
    if (m_databaseStatus != ProjectEnums::SYNCED && !m_sync.dbSyncInProgress && oldFirmware)
        armDatabaseResetTimer();
    if (oldFirmware) {
        requestDatabase();
    } else if (!isPriorityTransferActive()) {
        QTimer::singleShot(Intervals::ms(SessionWaits::restartAfterDbConnected), this,
                           [this] { restartPhaseAAfterInterruption("dbConnected"); });
    }
}

// Only raises the watermark: an id already ahead of the database stands for records whose save may
// still be pending.
void MainController::refreshPhaseAWatermarkFromLocalDb()
{
    if (m_deviceShadow.serialNumber.isEmpty())
        return;
    const int local =
        DbController::getLastId(m_patientsDir, m_deviceShadow.serialNumber, m_deviceShadow.resetIndex).first;
    if (local > m_sync.lastId)
        m_sync.lastId = local;
}

// ---------------------------------------------------------------------------
// Hand-over to the database worker

void MainController::dbUpdate()
{
    // A call that cannot hand over returns and leaves the queue untouched; completeJob sets the
    // timer again when the worker has finished.
    if (m_sync.dbPacketQueue.isEmpty() || m_isShuttingDown || !m_dbWorker || !m_dbWorkerStarted)
        return;
    // One records packet at the worker at a time, counted from the hand-over to its `finished`.
    if (!m_sync.jobsAtWorker.isEmpty() || m_dbWorker->isWorking())
        return;
    const QueuedRecordPacket packet = m_sync.dbPacketQueue.dequeue();
    // The packet is noted before the worker is called, so the completion finds its job and a
    // failed save still has the payload to repeat.
    m_sync.jobsAtWorker.enqueue(WorkerJob{WorkerJob::Records, packet});
    // The data has to be in place before processData is posted: the queued call runs later, in the
    // thread the worker lives in.
    m_dbWorker->setInfoToSave(packet.payload, packet.identity.serialNumber, packet.identity.resetIndex);
    QMetaObject::invokeMethod(m_dbWorker, "processData", Qt::QueuedConnection);
    if (!m_sync.dbPacketQueue.isEmpty())
        setDbUpdateTimer();
}

// Timers started here are not merged. An extra dbUpdate does no harm, since its checks let only
// one packet through at a time.
void MainController::setDbUpdateTimer()
{
    QTimer::singleShot(Intervals::ms(SessionWaits::dbUpdate), this, &MainController::dbUpdate);
}

// Builds patient log rows directly from received records, so the log can show them without reading
// the database. The name is filled with "-", and only the part of the date and time before the
// first space is kept.
void MainController::emitPhaseARecordsForPatientLog(const QJsonArray& records)
{
    if (records.isEmpty() || m_isShuttingDown)
        return;
    const t_ColumnNames columns;
    QVariantList rows;
    rows.reserve(records.size());
    for (const QJsonValue& value : records) {
        const QJsonObject record = value.toObject();
        const QJsonValue patientId = record.value(columns.patient_id);
        const QString datetime = record.value(columns.datetime).toString();
        const QString serial = record.value(columns.device_serial_number).toString();
        QVariantMap row;
        // A missing id, an id sent as text or a number with a fraction such as 12.5 all become -1.
        row.insert(QStringLiteral("patientId"), patientId.isDouble() ? patientId.toInt(-1) : -1);
        row.insert(QStringLiteral("patientName"), QStringLiteral("-"));
        row.insert(QStringLiteral("date"), datetime.section(QLatin1Char(' '), 0, 0));
        // The shadow's reset index stands in only when the record has no such field; a field that
        // is present but not a whole number gives 0.
        row.insert(QStringLiteral("resetIndex"), record.contains(columns.reset_index)
                                                     ? record.value(columns.reset_index).toInt(0)
                                                     : m_deviceShadow.resetIndex);
        row.insert(QStringLiteral("serialNumber"), serial.isEmpty() ? m_deviceShadow.serialNumber : serial);
        row.insert(QStringLiteral("studyID"), record.value(columns.study_ID).toString());
        row.insert(QStringLiteral("isConnected"), true);
        rows.append(row);
    }
    emit patientLogRecordsArrived(rows);
}

void MainController::stopDatabaseTimer()
{
    if (!m_databaseTimer)
        return;
    m_databaseTimer->stop();
    delete m_databaseTimer;
    m_databaseTimer = nullptr;
}

// Replaces any running timer, so only one reset is pending and each call starts the full wait
// again. The timer counts as unsettled in isSyncSettled while it runs.
void MainController::armDatabaseResetTimer()
{
    stopDatabaseTimer();
    m_databaseTimer = new QTimer(this);
    m_databaseTimer->setSingleShot(true);
    if (m_btManager)
        connect(m_databaseTimer, &QTimer::timeout, m_btManager, &BtManager::resetDatabaseConnection);
    m_databaseTimer->start(Intervals::ms(SessionWaits::databaseReset));
}

// ---------------------------------------------------------------------------
// Save completion

void MainController::postEmptyCompletion()
{
    // Queued, so completeJob runs after the current call has returned. The empty status means
    // success, and the null job marks it as no records packet.
    QMetaObject::invokeMethod(
        this, [this] { completeJob(QString(), nullptr); }, Qt::QueuedConnection);
}

void MainController::dbSavePatientFinished(QString status)
{
    // Only record packets are noted in jobsAtWorker, so an empty queue means that something else
    // was saved, such as a frame page.
    if (m_sync.jobsAtWorker.isEmpty()) {
        completeJob(status, nullptr);
        return;
    }
    const WorkerJob job = m_sync.jobsAtWorker.dequeue();
    completeJob(status, &job);
}

// Decides what follows a save; an empty status means success. Failed record packets are repeated
// or given up first, then waiting packets go ahead, and only with an empty queue does the phase
// choose the next step. The job pointer is valid only during this call.
void MainController::completeJob(const QString& status, const WorkerJob* job)
{
    const bool saved = status.isEmpty();
    const bool recordsJob = job && job->kind == WorkerJob::Records;

    if (!saved && recordsJob) {
        QueuedRecordPacket packet = job->records;
        // Counts this failure before comparing: with a limit of 3, the first two failures put the
        // packet back and the third gives it up.
        if (++packet.attempts < kSaveAttempts) {
            qWarning() << "[SYNC] saving a records packet failed, trying again:" << status;
            // Back to the front, so the packets are still saved in the order they arrived.
            m_sync.dbPacketQueue.prepend(packet);
            setDbUpdateTimer();
            return;
        }
        qWarning() << "[SYNC] saving a records packet failed" << packet.attempts << "times:" << status;
        if (packet.partOfSync)
            abandonSynchronisation("records could not be saved");
        if (!m_sync.dbPacketQueue.isEmpty())
            setDbUpdateTimer();
        return;
    }
    if (!saved)
        qWarning() << "[SYNC] saving a frame page failed:" << status;

    // Only packets of the current kind of run were counted. The test for more than 0 keeps a
    // packet left from an earlier run from pushing the count below zero after a new start has
    // reset it.
    if (recordsJob && job->records.partOfSync && m_sync.pendingSaves > 0)
        --m_sync.pendingSaves;

    // During Phase A and the frame phases the patient log is not told of each save; completePhaseA
    // sends one notice for the whole batch.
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
            onFramePageSaved(saved);
        return;
    }
    // All records have been received, but the phase ends only when the last counted save is back.
    if (m_sync.batchAComplete) {
        if (m_sync.pendingSaves <= 0)
            completePhaseA();
        return;
    }
    if (!m_sync.dbSyncInProgress) {
        compareWithShadow();
        return;
    }
    // An answer from the device is still due, so this completion must not send another request.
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

// Waits briefly before the next request. The state is tested when the timer fires, because a
// transfer, another request or the end of the run may come in between.
void MainController::scheduleNextRecordStep()
{
    QTimer::singleShot(Intervals::ms(SessionWaits::nextRecord), this, [this] {
        if (isPriorityTransferActive())
            return;
        if (m_sync.dbSyncInProgress && m_sync.syncPhase == 1 && m_sync.hasMoreRecords) {
            if (m_sync.requestInFlight)
                return;
            requestNextRecord();
            m_sync.requestInFlight = true;
            armSyncWatchdog(SessionWaits::watchdogPhaseA);
            return;
        }
        m_sync.requestInFlight = false;
    });
}

// Publishes the synced status as soon as the records are stored, before the frames follow. If a
// delta is pending and frames are paused as well, the delta goes first, and the completePhaseA
// after it resumes the frames.
void MainController::completePhaseA()
{
    dbSynced();
    QTimer::singleShot(Intervals::ms(SessionWaits::databaseUpdatedAfterPhaseA), this,
                       [this] { notifyPatientLogDatabaseUpdated(true); });
    m_sync.batchAComplete = false;
    if (m_sync.phaseADeltaPending) {
        m_sync.phaseADeltaPending = false;
        startPhaseADelta();
    } else if (m_sync.frameSyncPausedForPhaseA) {
        resumeFrameSyncAfterPhaseA();
    } else {
        // Queued, so batch B starts only after completeJob has returned.
        QMetaObject::invokeMethod(this, &MainController::startBatchB, Qt::QueuedConnection);
    }
}

// Stops a synchronisation that cannot go on; the watermark falls back to what is
// stored, so the next synchronisation fetches again whatever was not saved.
void MainController::abandonSynchronisation(const char* why)
{
    qWarning() << "[SYNC] synchronisation stopped:" << why;
    stopDatabaseTimer();
    clearSyncHold();
    m_sync.syncBatch.clear();
    m_sync.syncBatchIndex = 0;
    m_sync.frameSyncPausedForPhaseA = false;
    m_sync.pendingSaves = 0;
    // Asks with the identity fixed at the start of the run, since the shadow may name another
    // device by now.
    m_sync.lastId = DbController::getLastId(m_patientsDir, m_sync.syncIdentity.serialNumber,
                                            m_sync.syncIdentity.resetIndex)
                        .first;
}

// ---------------------------------------------------------------------------
// End of a synchronisation

void MainController::compareWithShadow()
{
    // A save finishing after the link went away confirms nothing about the device.
    if (m_bluetoothStatus != ProjectEnums::CONNECTED || m_deviceShadow.serialNumber.isEmpty())
        return;
    const QString serial = m_deviceShadow.serialNumber;
    const int resetIndex = m_deviceShadow.resetIndex;
    const int patient = m_deviceShadow.patientID;
    const int shadowTotal = int(m_deviceShadow.rightEye.size() + m_deviceShadow.leftEye.size());
    const int lastPatient = DbController::getLastId(m_patientsDir, serial, resetIndex).second;
    const int stored = DbController::getLastIdMeasurements(m_patientsDir, patient, serial, resetIndex);
    const QString lastDate = DbController::getLastIdLastDate(m_patientsDir, patient, serial, resetIndex);
    compareLastDate(lastDate, getLastTimeShadow(m_deviceShadow.rightEye),
                    getLastTimeShadow(m_deviceShadow.leftEye));

    // Either the counts or the times are enough. With shadow patient 8 and 2 right and 1 left
    // measurements, a last stored patient of 7 or more and 3 stored measurements confirm it;
    // otherwise the latest times must be the same to the minute.
    if ((lastPatient >= patient - 1 && stored == shadowTotal) ||
        m_sync.shadowDbTimeCheck == ProjectEnums::SHADOW_EQUAL) {
        m_sync.unconfirmedComparisons = 0;
        dbSynced();
        return;
    }
    // Limits the recoveries, since each one may lead back to this comparison. The warning is
    // logged once, and a successful comparison sets the count back to 0.
    if (++m_sync.unconfirmedComparisons > kUnconfirmedComparisons) {
        if (m_sync.unconfirmedComparisons == kUnconfirmedComparisons + 1)
            qWarning() << "[SYNC] the local database and the device shadow still disagree after"
                       << kUnconfirmedComparisons << "recoveries — no further recovery";
        return;
    }
    // More or newer data here than on the device goes to socketErrorDetected; in the remaining
    // cases the timer is armed to reset the database connection.
    if (stored > shadowTotal || m_sync.shadowDbTimeCheck == ProjectEnums::SHADOW_BEHIND) {
        if (m_btManager)
            m_btManager->socketErrorDetected();
        return;
    }
    armDatabaseResetTimer();
}

// A running reset timer counts as unsettled too, because compareWithShadow arms it when the two
// sides still disagree.
bool MainController::isSyncSettled() const
{
    return m_sync.syncPhase == 0 && !m_sync.dbSyncInProgress && m_sync.dbPacketQueue.isEmpty() &&
           m_sync.jobsAtWorker.isEmpty() && !(m_databaseTimer && m_databaseTimer->isActive());
}

void MainController::dbSynced()
{
    m_sync.lastSync = Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm"));
    publishDatabaseStatus(ProjectEnums::SYNCED, m_sync.lastSync);
    m_isDbSynced = true;
}

// Shows the synced status without claiming a new synchronisation: the time of the last real one is
// passed on unchanged.
void MainController::publishNotSyncing()
{
    if (m_databaseStatus == ProjectEnums::SYNCED)
        return;
    publishDatabaseStatus(ProjectEnums::SYNCED, m_sync.lastSync);
    m_isDbSynced = true;
}

// dbStatusChanged goes out on every call, since the time may be new even when the status is not;
// databaseStatusChanged goes out only on a change. The member is set before both, so listeners
// read the new status.
void MainController::publishDatabaseStatus(int status, const QString& lastSync)
{
    const bool changed = m_databaseStatus != status;
    m_databaseStatus = status;
    emit dbStatusChanged(status, lastSync);
    if (changed)
        emit databaseStatusChanged();
}

void MainController::notifyPatientLogDatabaseUpdated(bool updated)
{
    if (m_isShuttingDown || !updated)
        return;
    emit databaseUpdated();
}

// Counts only entries whose display is a JSON true; a missing field or the number 1 is not
// counted.
int MainController::countDisplayTrue(QJsonArray jsonArray) const
{
    int count = 0;
    for (const QJsonValue& value : jsonArray) {
        const QJsonValue display = value.toObject().value(QStringLiteral("display"));
        if (display.isBool() && display.toBool())
            ++count;
    }
    return count;
}

// Finds the latest valid dateTime, whatever the order of the array, and returns it in the
// day-first form that parseStoredMinute reads. Seconds help choose the latest but are left out of
// the result. Without a valid entry the text is empty.
QString MainController::getLastTimeShadow(QJsonArray jsonArray) const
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

// Sets shadowDbTimeCheck from the stored time and the later of the two eyes' times. If the eyes
// have 14:05 and 14:07, a stored 14:07:30 gives SHADOW_EQUAL, 14:08 SHADOW_BEHIND and 14:06
// SHADOW_AHEAD.
void MainController::compareLastDate(QString lastPatientIDLastDate, QString lastTimeShadowOD,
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
    // Without a time on both sides the result stays SHADOW_AHEAD, so compareWithShadow can then
    // confirm only by its counts.
    if (!shadow.isValid() || !database.isValid())
        return;
    if (database > shadow)
        m_sync.shadowDbTimeCheck = ProjectEnums::SHADOW_BEHIND;
    else if (database == shadow)
        m_sync.shadowDbTimeCheck = ProjectEnums::SHADOW_EQUAL;
}
