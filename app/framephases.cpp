#include "framephases.h"

#include "btmanager.h"
#include "columnnames.h"
#include "dbcontroller.h"
#include "devicemessage.h"
#include "devicesession.h"
#include "deviceshadowmanager.h"
#include "devicesynchronisation.h"
#include "intervals.h"
#include "syncwatchdog.h"
#include "t_clientrequests.h"

#include <QTimer>

#include <utility>

FramePhases::FramePhases(DeviceSynchronisation& sync, DeviceSessionState& state, SyncWatchdog& watchdog,
                         DeviceSession& link, const QString& patientsDir, QObject* parent)
    : QObject(parent)
    , m_sync(sync)
    , m_state(state)
    , m_watchdog(watchdog)
    , m_link(link)
    , m_patientsDir(patientsDir)
    , m_pacing(new QTimer(this))
{
    // Precise, as the single-shot waits were: a coarse timer may run out early.
    m_pacing->setSingleShot(true);
    m_pacing->setTimerType(Qt::PreciseTimer);
    connect(m_pacing, &QTimer::timeout, this, [this] { (this->*m_pacedRequest)(); });
}

// ---------------------------------------------------------------------------
// Frame answers

// Frame pages carry no key of their own: a second answer to a page the watchdog sent
// again would be taken for the next page. Answers are ordered on the link, so such a
// copy comes before the answer to any later request, and it equals the page taken.
bool FramePhases::isLateFramePageCopy(const FramePage& page)
{
    if (m_state.lateFramePageCopies <= 0)
        return false;
    if (!m_state.framePageOutstanding) {
        --m_state.lateFramePageCopies;
        return true;
    }
    if (page.isEmpty() || page.fingerprint() != m_state.lastFramePageFingerprint) {
        m_state.lateFramePageCopies = 0;
        return false;
    }
    --m_state.lateFramePageCopies;
    qInfo() << "[SYNC] a second answer to a repeated frame page request was dropped";
    return true;
}

void FramePhases::handleFrames(FramePage page)
{
    // A page before the placed request went out answers nothing.
    settlePlacedRequest();
    const int phase = page.kind() == FramePage::Aberrometry ? 2 : 3;
    if (m_sync.isPriorityTransferActive() || m_state.syncPhase != phase)
        return;
    // The answer went to the database worker directly and is being stored.
    if (m_sync.m_route->pagesUnreported() > 0) {
        if (m_verbose)
            qDebug() << "[SYNC] second answer to a frame page request dropped";
        return;
    }
    if (isLateFramePageCopy(page))
        return;
    if (!m_state.framePageOutstanding) {
        if (m_verbose)
            qDebug() << "[SYNC] frame page without an outstanding request dropped";
        return;
    }
    m_state.framePageOutstanding = false;
    m_state.lateFramePageCopies = qMax(0, m_state.framePageSends - 1);
    m_state.framePageSends = 0;
    m_state.lastFramePageFingerprint = m_state.lateFramePageCopies > 0 ? page.fingerprint() : QByteArray();
    m_state.watchdogRetryCount = 0;
    m_watchdog.stopDatabaseTimer();

    const bool entryExists = m_state.syncBatchIndex >= 0 && m_state.syncBatchIndex < m_state.syncBatch.size();
    const SyncBatchEntry entry =
        entryExists ? m_state.syncBatch.at(m_state.syncBatchIndex) : SyncBatchEntry();
    if (entryExists)
        page.fillKeys(entry.patientId, entry.eye, entry.measurementNumber, entry.resultsId);

    bool& moreFlag = phase == 2 ? m_state.hasMoreAbeFrames : m_state.hasMoreKerFrames;
    moreFlag = page.hasMore;

    if (page.isEmpty()) {
        moreFlag = false;
        m_sync.postEmptyCompletion();
        return;
    }
    const int resultsId = entryExists ? entry.resultsId : -1;
    const int offset = entryExists ? (phase == 2 ? entry.abeFrameOffset : entry.kerFrameOffset) : 0;
    if (!m_sync.handOverFramePage(std::move(page), offset, resultsId))
        m_sync.postEmptyCompletion();
}

void FramePhases::onRoutedFramePage(const FramePageRoute::Outcome& outcome)
{
    // Only a request that went out makes the route take a page.
    m_placedPhase = 0;
    m_placedWith.clear();
    const int phase = outcome.kind == FramePage::Aberrometry ? 2 : 3;
    // Stored for a pass that ended, or before a transfer took over: the passes to come
    // are built from what is stored.
    if (m_sync.isPriorityTransferActive() || m_state.syncPhase != phase || !m_state.dbSyncInProgress) {
        if (!outcome.status.isEmpty())
            qWarning() << "[SYNC] saving a frame page of an ended pass failed:" << outcome.status;
        return;
    }
    m_state.framePageOutstanding = false;
    m_state.lateFramePageCopies = qMax(0, m_state.framePageSends - 1);
    m_state.framePageSends = 0;
    m_state.lastFramePageFingerprint.clear();
    m_state.watchdogRetryCount = 0;
    m_watchdog.stopDatabaseTimer();
    (phase == 2 ? m_state.hasMoreAbeFrames : m_state.hasMoreKerFrames) = outcome.hasMore && !outcome.empty;
    if (outcome.empty) {
        m_sync.completeJob(QString(), ProjectEnums::STORAGE_OK, nullptr);
        return;
    }
    const WorkerJob job{WorkerJob::Frames, {}};
    m_sync.completeJob(outcome.status, outcome.fault, &job);
}

// ---------------------------------------------------------------------------
// The frame batch

void FramePhases::rebuildSyncBatchFromLocalDb()
{
    const t_DeviceShadow& shadow = m_link.shadow().deviceShadow();
    const QList<DbController::PendingFrameSyncRow> rows =
        DbController::listResultsWithPendingFrames(m_patientsDir, shadow.serialNumber, shadow.resetIndex);
    m_state.syncBatch.clear();
    for (const DbController::PendingFrameSyncRow& row : rows) {
        SyncBatchEntry entry;
        entry.resultsId = row.resultsId;
        entry.patientId = row.patientId;
        entry.eye = row.eye.trimmed();
        entry.measurementNumber = row.measurementNumber;
        entry.abeFrameCount = row.expectedAbe;
        entry.kerFrameCount = row.expectedKer;
        entry.abeFrameOffset = row.savedAbe;
        entry.kerFrameOffset = row.savedKer;
        m_state.syncBatch.append(entry);
    }
}

// The batch is built from what is stored: a page still at the worker would be counted
// as missing and fetched twice, and the results of a records packet not yet stored
// (one of a restarted Phase A) would get no frames at all.
bool FramePhases::waitForPendingSaves(void (FramePhases::*retry)())
{
    if (m_state.jobsAtWorker.isEmpty() && m_state.dbPacketQueue.isEmpty() &&
        m_sync.m_route->pagesUnreported() == 0)
        return false;
    QTimer::singleShot(Intervals::ms(SessionWaits::dbUpdate), this, retry);
    return true;
}

bool FramePhases::frameSaveAtWorker() const
{
    if (m_sync.m_route->pagesUnreported() > 0)
        return true;
    for (const WorkerJob& job : std::as_const(m_state.jobsAtWorker)) {
        if (job.kind == WorkerJob::Frames)
            return true;
    }
    return false;
}

void FramePhases::forgetFramePageAnswers()
{
    settlePlacedRequest();
    m_sync.m_route->withdraw();
    m_state.framePageOutstanding = false;
    m_state.framePageSends = 0;
    m_state.lateFramePageCopies = 0;
    m_state.lastFramePageFingerprint.clear();
}

// ---------------------------------------------------------------------------
// Pages and passes

void FramePhases::startBatchB()
{
    if (m_sync.isPriorityTransferActive() || waitForPendingSaves(&FramePhases::startBatchB))
        return;
    rebuildSyncBatchFromLocalDb();
    if (m_state.syncBatch.isEmpty()) {
        onBatchCycleComplete();
        return;
    }
    m_state.syncPhase = 2;
    m_state.syncBatchIndex = 0;
    m_state.abeBurstCount = 0;
    requestNextAbePatient();
}

void FramePhases::requestNextAbePatient()
{
    requestFramePage(2);
}

void FramePhases::requestNextKerPatient()
{
    requestFramePage(3);
}

void FramePhases::requestFramePage(int phase, FramePageSend send)
{
    settlePlacedRequest();
    if (m_sync.isPriorityTransferActive())
        return;
    // Pacing timers can outlive the pass or the link they were set for. Only the
    // watchdog repeats a page; otherwise the outstanding answer or the save under way
    // paces the next request.
    if (m_state.syncPhase != phase)
        return;
    // An answer for a page of the other phase is dropped when it comes.
    if (m_state.framePageOutstanding && m_state.framePagePhase != phase)
        m_state.framePageOutstanding = false;
    if (send == FramePageSend::Next && (m_state.framePageOutstanding || frameSaveAtWorker())) {
        if (m_state.framePageOutstanding && !m_watchdog.isDatabaseTimerActive())
            m_watchdog.armSyncWatchdog(SessionWaits::watchdogFrames);
        return;
    }
    if (m_state.frameSyncPausedForPhaseA) {
        // A page being stored (the watchdog's repeat came while it was) is answered: its
        // save's completion moves the pass on and starts the delta.
        if (frameSaveAtWorker()) {
            m_watchdog.armSyncWatchdog(SessionWaits::watchdogFrames);
            return;
        }
        m_state.frameResumeIndex = m_state.syncBatchIndex;
        m_sync.startPhaseADelta();
        return;
    }
    if (!m_link.isConnected())
        return;
    if (m_state.syncBatchIndex >= m_state.syncBatch.size()) {
        onBatchCycleComplete();
        return;
    }
    const SyncBatchEntry& entry = m_state.syncBatch.at(m_state.syncBatchIndex);
    const bool abe = phase == 2;
    if (!hasPageLeft(entry, abe)) {
        if (abe) {
            m_state.syncPhase = 3;
            requestNextKerPatient();
        } else {
            ++m_state.syncBatchIndex;
            m_state.syncPhase = 2;
            requestNextAbePatient();
        }
        return;
    }

    const DeviceMessage::FramePageRequest request = pageRequest(entry, abe);
    // The answer to a first request goes from the link to the database worker directly;
    // repeated requests, which the device may answer twice, are answered here.
    if (!m_sync.m_route->withdraw()) {
        // A page of the request is being stored: it was answered.
        m_watchdog.armSyncWatchdog(SessionWaits::watchdogFrames);
        return;
    }
    if (m_state.framePageSends == 0 && m_state.lateFramePageCopies == 0)
        m_sync.m_route->expect(pageAnswer(entry, abe));
    BtManager* manager = m_link.btManager();
    if (!(manager && manager->sendFramePageRequest(request))) {
        m_sync.m_route->withdraw();
        QTimer::singleShot(Intervals::ms(SessionWaits::refusedSendRetry), this,
                           abe ? &FramePhases::requestNextAbePatient : &FramePhases::requestNextKerPatient);
        return;
    }
    noteFramePageSent(phase);
    m_watchdog.stopDatabaseTimer();
    m_watchdog.armSyncWatchdog(SessionWaits::watchdogFrames);
}

bool FramePhases::hasPageLeft(const SyncBatchEntry& entry, bool abe)
{
    const int count = abe ? entry.abeFrameCount : entry.kerFrameCount;
    const int offset = abe ? entry.abeFrameOffset : entry.kerFrameOffset;
    return count != 0 && (count < 0 || count > offset);
}

DeviceMessage::FramePageRequest FramePhases::pageRequest(const SyncBatchEntry& entry, bool abe) const
{
    static const t_ClientRequests names;
    return {abe ? names.databaseAbe : names.databaseKer,
            entry.patientId,
            entry.eye,
            entry.measurementNumber,
            abe ? entry.abeFrameOffset : entry.kerFrameOffset,
            abe ? kAbePageSize : kKerPageSize,
            QStringLiteral("bin_v2")};
}

FramePageRoute::Expected FramePhases::pageAnswer(const SyncBatchEntry& entry, bool abe) const
{
    const t_DeviceShadow& shadow = m_link.shadow().deviceShadow();
    return {abe ? FramePage::Aberrometry : FramePage::Keratometry,
            entry.patientId,
            entry.eye,
            entry.measurementNumber,
            entry.resultsId,
            abe ? entry.abeFrameOffset : entry.kerFrameOffset,
            shadow.serialNumber,
            shadow.resetIndex};
}

void FramePhases::noteFramePageSent(int phase)
{
    m_state.framePageOutstanding = true;
    m_state.framePagePhase = phase;
    ++m_state.framePageSends;
    ++(phase == 2 ? m_state.abeBurstCount : m_state.kerBurstCount);
}

// Advances the entry's offset, moves between the phases and paces the next request.
void FramePhases::onFramePageSaved(bool saved)
{
    const int i = m_state.syncBatchIndex;
    const bool entryExists = i >= 0 && i < m_state.syncBatch.size();
    const int phaseBefore = m_state.syncPhase;

    if (!saved) {
        // The page was not stored: ask for the same page again, a few times.
        if (++m_state.failedFramePageSaves < DeviceSynchronisation::kSaveAttempts) {
            requestAfter(SessionWaits::framePage, phaseBefore == 2 ? &FramePhases::requestNextAbePatient
                                                                   : &FramePhases::requestNextKerPatient);
            return;
        }
        qWarning() << "[SYNC] a frame page could not be saved" << DeviceSynchronisation::kSaveAttempts
                   << "times — the result is left for a later pass";
        m_sync.noteStoreFailure();
        if (phaseBefore == 2)
            m_state.hasMoreAbeFrames = false;
        else
            m_state.hasMoreKerFrames = false;
    }
    m_state.failedFramePageSaves = 0;

    if (phaseBefore == 2) {
        if (m_state.hasMoreAbeFrames) {
            if (entryExists)
                m_state.syncBatch[i].abeFrameOffset += kAbePageSize;
        } else {
            if (entryExists)
                m_state.syncBatch[i].abeFrameOffset = 0;
            m_state.syncPhase = 3;
        }
    } else {
        if (m_state.hasMoreKerFrames) {
            if (entryExists)
                m_state.syncBatch[i].kerFrameOffset += kKerPageSize;
        } else {
            if (entryExists)
                m_state.syncBatch[i].kerFrameOffset = 0;
            m_state.syncBatchIndex = i + 1;
            m_state.syncPhase = 2;
        }
    }

    if (m_state.frameSyncPausedForPhaseA) {
        m_state.frameResumeIndex = m_state.syncBatchIndex;
        m_sync.startPhaseADelta();
        return;
    }
    if (phaseBefore == 2 && m_state.syncPhase == 3) {
        m_state.abeBurstCount = 0;
        requestAfter(SessionWaits::abeToKer, &FramePhases::requestNextKerPatient);
        return;
    }
    if (phaseBefore == 3 && m_state.syncPhase == 2) {
        m_state.kerBurstCount = 0;
        requestAfter(SessionWaits::kerToNextEntry, &FramePhases::requestNextAbePatient);
        return;
    }
    const int burst = m_state.syncPhase == 2 ? m_state.abeBurstCount : m_state.kerBurstCount;
    const int wait =
        burst >= 1 && burst % kBurstLength == 0 ? SessionWaits::framePageBurstPause : SessionWaits::framePage;
    requestAfter(wait, m_state.syncPhase == 2 ? &FramePhases::requestNextAbePatient
                                              : &FramePhases::requestNextKerPatient);
}

void FramePhases::requestAfter(int nominalMs, void (FramePhases::*request)())
{
    settlePlacedRequest();
    const int phase = request == &FramePhases::requestNextAbePatient ? 2 : 3;
    if (placeFramePageRequest(phase, QDeadlineTimer(Intervals::ms(nominalMs), Qt::PreciseTimer))) {
        m_pacing->stop();
        return;
    }
    m_pacedRequest = request;
    m_pacing->start(Intervals::ms(nominalMs));
}

// Only a request that requestFramePage would send as it is when the wait runs out,
// after passing over results whose frames of that kind are complete as it does, with
// nothing else to decide first: the events that could change that decision in the
// meantime (a transfer, a new result, the link, the watchdog, a page) settle it.
bool FramePhases::placeFramePageRequest(int phase, QDeadlineTimer due)
{
    if (m_sync.isPriorityTransferActive() || m_state.syncPhase != phase || m_state.framePageOutstanding ||
        m_state.framePageSends != 0 || m_state.lateFramePageCopies != 0 || frameSaveAtWorker() ||
        m_state.frameSyncPausedForPhaseA || !m_link.isConnected())
        return false;
    BtManager* manager = m_link.btManager();
    if (!manager || m_state.syncBatchIndex < 0)
        return false;
    int index = m_state.syncBatchIndex;
    int sendPhase = phase;
    for (;;) {
        if (index >= m_state.syncBatch.size())
            return false;
        const bool abe = sendPhase == 2;
        if (hasPageLeft(m_state.syncBatch.at(index), abe))
            break;
        if (abe) {
            sendPhase = 3;
        } else {
            ++index;
            sendPhase = 2;
        }
    }
    if (!m_sync.m_route->withdraw())
        return false;
    const SyncBatchEntry& entry = m_state.syncBatch.at(index);
    const bool abe = sendPhase == 2;
    // The answer is expected from the moment the request goes out, as when it is sent here.
    auto expect = [route = m_sync.m_route, answer = pageAnswer(entry, abe)] {
        route->expect(answer);
    };
    if (!manager->placeFramePageRequest(pageRequest(entry, abe), due, std::move(expect)))
        return false;
    m_placedFrom = {m_state.syncPhase, m_state.syncBatchIndex};
    m_state.syncPhase = sendPhase;
    m_state.syncBatchIndex = index;
    noteFramePageSent(sendPhase);
    m_watchdog.stopDatabaseTimer();
    m_watchdog.armSyncWatchdogFrom(due, SessionWaits::watchdogFrames);
    m_placedPhase = sendPhase;
    m_placedIndex = index;
    m_placedDue = due;
    m_placedWith = manager;
    return true;
}

void FramePhases::settlePlacedRequest()
{
    if (m_placedPhase == 0)
        return;
    const int phase = std::exchange(m_placedPhase, 0);
    BtManager* manager = m_placedWith.data();
    m_placedWith.clear();
    // A manager that has gone took its connection, and the request, with it.
    if (manager && !manager->takeBackFramePageRequest())
        return;
    m_state.framePageOutstanding = false;
    m_state.framePageSends = qMax(0, m_state.framePageSends - 1);
    int& burst = phase == 2 ? m_state.abeBurstCount : m_state.kerBurstCount;
    burst = qMax(0, burst - 1);
    // The results passed over are passed over when the wait runs out, unless the phase
    // was moved on meanwhile.
    if (m_state.syncPhase == phase && m_state.syncBatchIndex == m_placedIndex) {
        m_state.syncPhase = m_placedFrom.phase;
        m_state.syncBatchIndex = m_placedFrom.index;
    }
    m_watchdog.stopDatabaseTimer();
    m_pacedRequest =
        m_placedFrom.phase == 2 ? &FramePhases::requestNextAbePatient : &FramePhases::requestNextKerPatient;
    m_pacing->start(Intervals::msUntil(m_placedDue));
}

int FramePhases::framesStillMissing() const
{
    int missing = 0;
    for (const SyncBatchEntry& entry : m_state.syncBatch)
        missing += qMax(0, entry.abeFrameCount - entry.abeFrameOffset) +
                   qMax(0, entry.kerFrameCount - entry.kerFrameOffset);
    return missing;
}

void FramePhases::onBatchCycleComplete()
{
    settlePlacedRequest();
    if (m_sync.isPriorityTransferActive() || waitForPendingSaves(&FramePhases::onBatchCycleComplete))
        return;
    rebuildSyncBatchFromLocalDb();
    if (m_state.syncBatch.isEmpty())
        m_sync.clearStoreFailure();
    if (!m_state.syncBatch.isEmpty()) {
        // A device that keeps delivering fewer frames than it announced would make
        // passes without end.
        const int missing = framesStillMissing();
        if (m_state.lastPassPendingFrames >= 0 && missing >= m_state.lastPassPendingFrames)
            ++m_state.framePassesWithoutProgress;
        else
            m_state.framePassesWithoutProgress = 0;
        m_state.lastPassPendingFrames = missing;
        if (m_state.framePassesWithoutProgress < kFramePassesWithoutProgress) {
            m_state.syncBatchIndex = 0;
            m_state.syncPhase = 2;
            m_state.dbSyncInProgress = true;
            QTimer::singleShot(Intervals::ms(SessionWaits::newFramePass), this,
                               &FramePhases::requestNextAbePatient);
            return;
        }
        qWarning() << "[SYNC]" << m_state.syncBatch.size() << "results still lack frames after"
                   << kFramePassesWithoutProgress
                   << "passes without progress — frame synchronisation stopped";
        m_sync.noteFramesNotSent();
    }
    m_state.syncBatch.clear();
    m_state.frameSyncPausedForPhaseA = false;
    m_state.phaseADeltaPending = false;
    m_state.syncPhase = 0;
    m_state.dbSyncInProgress = false;
    m_state.hasMoreRecords = false;
    m_state.requestInFlight = false;
    m_state.syncBatchIndex = 0;
    m_state.batchAComplete = false;
    m_state.framePassesWithoutProgress = 0;
    m_state.lastPassPendingFrames = -1;
    m_sync.postEmptyCompletion();
}

void FramePhases::resumeFrameSyncAfterPhaseA()
{
    settlePlacedRequest();
    if (waitForPendingSaves(&FramePhases::resumeFrameSyncAfterPhaseA))
        return;
    m_state.frameSyncPausedForPhaseA = false;
    rebuildSyncBatchFromLocalDb();
    const int start = qBound(0, m_state.frameResumeIndex, int(m_state.syncBatch.size()));
    for (int i = start; i < m_state.syncBatch.size(); ++i) {
        const SyncBatchEntry& entry = m_state.syncBatch.at(i);
        const bool needsAbe = entry.abeFrameCount > 0 && entry.abeFrameOffset < entry.abeFrameCount;
        const bool needsKer = entry.kerFrameCount > 0 && entry.kerFrameOffset < entry.kerFrameCount;
        if (!needsAbe && !needsKer)
            continue;
        m_state.syncBatchIndex = i;
        m_state.syncPhase = needsAbe ? 2 : 3;
        QTimer::singleShot(Intervals::ms(SessionWaits::newFramePass), this,
                           needsAbe ? &FramePhases::requestNextAbePatient
                                    : &FramePhases::requestNextKerPatient);
        return;
    }
    onBatchCycleComplete();
}
