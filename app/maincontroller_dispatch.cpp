// Every message of the device reaches the facade here.
#include "maincontroller.h"

#include "btmanager.h"
#include "columnnames.h"
#include "dbcontroller.h"
#include "devicemessage.h"
#include "t_serverresponses.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>

namespace {
int resultTotal(const t_DeviceShadow& shadow)
{
    return int(shadow.leftEye.size() + shadow.rightEye.size());
}
} // namespace

// A message without a text name is ignored. A payload that is no object becomes an empty one, so
// the file result and the firmware result are handed over as raw values, which need not be
// objects.
void MainController::handleBtServerResponse(QJsonObject response)
{
    const t_ServerResponses names;
    const QJsonValue name = response.value(names.response);
    if (!name.isString())
        return;
    const QString responseName = name.toString();
    const QJsonObject payload = response.value(names.payload).toObject();

    if (responseName == names.shadowAvailable)
        handleShadow(payload);
    else if (responseName == names.database)
        handleRecords(payload);
    else if (responseName == names.databaseAbe)
        handleFrames(payload, 2);
    else if (responseName == names.databaseKer)
        handleFrames(payload, 3);
    else if (responseName == names.fileTransfer)
        handleFileTransfer(payload);
    else if (responseName == names.fileResult)
        handleFileResult(response.value(names.payload));
    else if (responseName == names.firmwareUpdateResult)
        handleFirmwareUpdateResult(response.value(names.payload));
    else if (m_verbose)
        qDebug() << "[MainController] response not handled:" << responseName;
}

void MainController::handleShadow(const QJsonObject& payload)
{
    // A shadow arriving while the control worker exists shows that the link is up, so the status
    // is repaired here, and m_justUiConnected makes this shadow count as the first of a
    // connection.
    if (m_bluetoothStatus != ProjectEnums::CONNECTED && managerHasControlWorker() && !m_manualDisconnect) {
        if (m_verbose)
            qDebug() << "[MainController] SHADOW while not CONNECTED but UI socket alive — healing BT UI to "
                        "CONNECTED";
        m_bluetoothStatus = ProjectEnums::CONNECTED;
        m_justUiConnected = true;
        emit bluetoothStatusChanged(ProjectEnums::CONNECTED, m_alias, QString(), QString());
    }

    // Must be read before the parse replaces the shadow. With 12 results before and 14 after, an
    // established connection marks new records as pending; an equal or smaller total marks
    // nothing.
    const int previousTotal = resultTotal(m_deviceShadow);
    parseJsonToDeviceShadow(payload);
    const int newTotal = resultTotal(m_deviceShadow);
    forgetOtherDeviceSync();
    emit deviceShadowUpdated();

    // A shadow right after a (re)connection while a synchronisation runs still counts
    // its new results, or they would wait for the next connection.
    const bool freshConnection = m_justUiConnected;
    // The local copy is needed because the branch for old firmware clears the member while the
    // test further down still has to see a new connection. Otherwise the results of a first shadow
    // would count as new and ask for the database.
    if (freshConnection) {
        if (!deviceSupportsModernDbSync()) {
            m_justUiConnected = false;
            qDebug() << "[MainController] FW < 8.1.0 — skip DB sync (UI + firmware update only)";
        } else if (!m_sync.dbSyncInProgress) {
            requestDatabase();
        }
    }
    // New results interrupt frame fetching (phases 2 and 3) at once. In phase 1 they are only
    // noted, with the frame index set back to 0, and the record phase runs on.
    if ((!freshConnection || m_sync.dbSyncInProgress) && newTotal > previousTotal) {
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

    // A pending record that could not be fetched at once is asked for by a later shadow, once the
    // queue, the synchronisation and the priority transfers are all idle.
    if (m_sync.newRecordPending && m_sync.dbPacketQueue.isEmpty() && !m_sync.dbSyncInProgress &&
        !isPriorityTransferActive())
        requestDatabase();
}

DeviceIdentity MainController::shadowIdentity() const
{
    return DeviceIdentity{m_deviceShadow.serialNumber, m_deviceShadow.resetIndex};
}

// The watermark and the frame batch belong to one device and reset index. When the
// shadow names another, they are dropped and a running synchronisation starts over;
// packets already queued keep the identity they arrived with.
void MainController::forgetOtherDeviceSync()
{
    const DeviceIdentity current = shadowIdentity();
    // A shadow without a serial number proves no change of device, so it leaves everything as it
    // is.
    if (current.serialNumber.isEmpty() || current == m_sync.syncIdentity)
        return;
    const bool wasRunning = m_sync.dbSyncInProgress || m_sync.syncPhase != 0;
    if (!m_sync.syncIdentity.serialNumber.isEmpty())
        qInfo() << "[SYNC] the device or its reset index changed: synchronisation state dropped";
    m_sync.syncIdentity = current;
    // With the watermark back at 0, ids of the new device that are lower than those of the old one
    // are not passed over. The -1 further down cannot be mistaken for a real count of pending
    // frames.
    m_sync.lastId = 0;
    m_sync.syncBatch.clear();
    m_sync.syncBatchIndex = 0;
    m_sync.pendingSaves = 0;
    m_sync.framePassesWithoutProgress = 0;
    m_sync.lastPassPendingFrames = -1;
    m_sync.unconfirmedComparisons = 0;
    if (wasRunning) {
        stopDatabaseTimer();
        clearSyncHold();
        m_justDbConnected = true;
    }
}

void MainController::handleRecords(const QJsonObject& payload)
{
    if (isPriorityTransferActive() || payload.isEmpty())
        return;

    publishDatabaseStatus(ProjectEnums::SYNCING, QString());

    // Records that come outside a synchronisation are queued and left to the timer; they join no
    // batch and do not move the watermark.
    if (!m_sync.dbSyncInProgress) {
        m_sync.dbPacketQueue.enqueue(QueuedRecordPacket{payload, shadowIdentity(), false, 0});
        setDbUpdateTimer();
        return;
    }

    m_sync.requestInFlight = false;
    m_sync.watchdogRetryCount = 0;
    // A missing hasMore is read as true, so the phase can go on until an empty batch ends it. A
    // value that is no boolean is read as false.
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
    // The watermark is the highest id seen. From 40, the ids 41, 43 and 42 raise it to 43; a
    // record without an id reads as 0 and changes nothing. The detour through QVariant also
    // accepts ids sent as text.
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
    // The save is counted and the packet queued before dbUpdate(), so that whatever it starts
    // finds both. The identity stored with the packet keeps it tied to its device if the shadow
    // changes meanwhile.
    ++m_sync.pendingSaves;
    m_sync.dbPacketQueue.enqueue(QueuedRecordPacket{payload, shadowIdentity(), true, 0});
    emitPhaseARecordsForPatientLog(records);
    dbUpdate();
}

// The compact batch encoding holds ids in 16 bits and times without seconds. Such
// records are stored as they came; a line per synchronisation makes the limit visible.
// An id at or below the one asked after is the sign of an id cut to 16 bits.
void MainController::logCompactRecordLimits(const QJsonArray& records, int requestedAfterId)
{
    // A time such as 10:32 has one colon and is reported; 10:32:07 has two and is not. Id 65541
    // cut to 16 bits arrives as 5, which is below a requested id of 65540. The caller passes the
    // watermark from before this batch, as the raised one would make good ids look cut.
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

namespace {
// Equal pages give equal bytes because a QJsonObject keeps its keys sorted, so the hash can stand
// for the whole page.
QByteArray framePageFingerprint(const QJsonArray& frames)
{
    return QCryptographicHash::hash(QJsonDocument(frames).toJson(QJsonDocument::Compact),
                                    QCryptographicHash::Sha1);
}
} // namespace

// Frame pages carry no key of their own: a second answer to a page the watchdog sent
// again would be taken for the next page. Answers are ordered on the link, so such a
// copy comes before the answer to any later request, and it equals the page taken.
bool MainController::isLateFramePageCopy(const QJsonArray& frames)
{
    if (m_sync.lateFramePageCopies <= 0)
        return false;
    // With no request open, the page is counted as one of the expected copies.
    if (!m_sync.framePageOutstanding) {
        --m_sync.lateFramePageCopies;
        return true;
    }
    // A differing page shows that no copy is still ahead of it, so the count is dropped and the
    // page is taken as the real answer.
    if (frames.isEmpty() || framePageFingerprint(frames) != m_sync.lastFramePageFingerprint) {
        m_sync.lateFramePageCopies = 0;
        return false;
    }
    --m_sync.lateFramePageCopies;
    qInfo() << "[SYNC] a second answer to a repeated frame page request was dropped";
    return true;
}

void MainController::handleFrames(const QJsonObject& received, int phase)
{
    if (isPriorityTransferActive() || m_sync.syncPhase != phase)
        return;
    const QString framesKey =
        phase == 2 ? QStringLiteral("aberrometry_frames") : QStringLiteral("keratometry_frames");
    if (isLateFramePageCopy(received.value(framesKey).toArray()))
        return;
    if (!m_sync.framePageOutstanding) {
        if (m_verbose)
            qDebug() << "[SYNC] frame page without an outstanding request dropped";
        return;
    }
    m_sync.framePageOutstanding = false;
    // Three sends of one request leave two possible copies, one send leaves none. The fingerprint
    // is only computed when a copy may still come.
    m_sync.lateFramePageCopies = qMax(0, m_sync.framePageSends - 1);
    m_sync.framePageSends = 0;
    m_sync.lastFramePageFingerprint = m_sync.lateFramePageCopies > 0
                                          ? framePageFingerprint(received.value(framesKey).toArray())
                                          : QByteArray();
    m_sync.watchdogRetryCount = 0;
    stopDatabaseTimer();

    const t_ColumnNames columns;
    QJsonObject payload = received;
    const bool entryExists = m_sync.syncBatchIndex >= 0 && m_sync.syncBatchIndex < m_sync.syncBatch.size();
    const SyncBatchEntry entry = entryExists ? m_sync.syncBatch.at(m_sync.syncBatchIndex) : SyncBatchEntry();
    // Key fields sent by the device win over those of the batch entry; only missing ones are
    // filled in. A known results id, however, replaces whatever was received.
    if (entryExists) {
        if (!payload.contains(columns.patient_id))
            payload.insert(columns.patient_id, entry.patientId);
        if (!payload.contains(columns.eye))
            payload.insert(columns.eye, entry.eye);
        if (!payload.contains(columns.measurement_number))
            payload.insert(columns.measurement_number, entry.measurementNumber);
        if (entry.resultsId > 0)
            payload.insert(QStringLiteral("results_id"), entry.resultsId);
    }

    const bool hasMore = payload.value(QStringLiteral("hasMore")).toBool(false);
    bool& moreFlag = phase == 2 ? m_sync.hasMoreAbeFrames : m_sync.hasMoreKerFrames;
    moreFlag = hasMore;

    if (payload.value(framesKey).toArray().isEmpty()) {
        moreFlag = false;
        postEmptyCompletion();
        return;
    }
    // Without a worker no save can report back, so the completion is posted here to keep the
    // synchronisation from waiting for one.
    if (!m_dbWorkerStarted || !m_dbWorker) {
        postEmptyCompletion();
        return;
    }

    const int resultsId = entryExists ? entry.resultsId : -1;
    const int offset = entryExists ? (phase == 2 ? entry.abeFrameOffset : entry.kerFrameOffset) : 0;
    // The job is noted before the worker can run. The page is handed over by a direct call, and
    // the queued call then does the work from the event loop of the worker's thread. The offset is
    // the one kept for this phase in the batch entry, or 0 without an entry.
    m_sync.jobsAtWorker.enqueue(WorkerJob{WorkerJob::Frames, {}});
    m_dbWorker->setFramesToSave(payload, m_deviceShadow.serialNumber, m_deviceShadow.resetIndex, offset,
                                resultsId);
    QMetaObject::invokeMethod(m_dbWorker, "processFrameData", Qt::QueuedConnection);
}
