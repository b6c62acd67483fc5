// The frame passes: aberrometry frames (phase 2) and keratometry frames (phase 3) of
// every result that still lacks some, one page at a time.
#include "maincontroller.h"

#include "btmanager.h"
#include "dbcontroller.h"
#include "devicemessage.h"
#include "intervals.h"
#include "t_clientrequests.h"

#include <QTimer>

// Fetches missing frames through a chain of short steps that share m_sync. The batch lists the
// stored results that lack frames; for each entry requestFramePage asks for aberrometry pages,
// then keratometry pages, and onFramePageSaved advances the offset or the phase and sets a timer
// for the next request. After the last entry onBatchCycleComplete rebuilds the batch from the
// database and either starts another pass or ends the sync. Because timers and answers can arrive
// late, requestFramePage checks the phase and the link again each time. A records sync (Phase A)
// can interrupt the chain between two pages.
void MainController::rebuildSyncBatchFromLocalDb()
{
    const QList<DbController::PendingFrameSyncRow> rows = DbController::listResultsWithPendingFrames(
        m_patientsDir, m_deviceShadow.serialNumber, m_deviceShadow.resetIndex);
    // Entries can vanish or shift, so an index into the old batch means nothing in the new one;
    // startBatchB, onBatchCycleComplete and resumeFrameSyncAfterPhaseA set it again after the
    // rebuild.
    m_sync.syncBatch.clear();
    for (const DbController::PendingFrameSyncRow& row : rows) {
        SyncBatchEntry entry;
        entry.resultsId = row.resultsId;
        entry.patientId = row.patientId;
        entry.eye = row.eye.trimmed();
        entry.measurementNumber = row.measurementNumber;
        entry.abeFrameCount = row.expectedAbe;
        entry.kerFrameCount = row.expectedKer;
        // The saved count serves as the next offset: with 30 frames expected and 20 saved, the
        // first request starts at 20.
        entry.abeFrameOffset = row.savedAbe;
        entry.kerFrameOffset = row.savedKer;
        m_sync.syncBatch.append(entry);
    }
}

bool MainController::ensureSyncBatchForFrames()
{
    // An existing batch is kept, because its offsets have moved on with the pages saved since it
    // was built.
    if (!m_sync.syncBatch.isEmpty())
        return true;
    rebuildSyncBatchFromLocalDb();
    return !m_sync.syncBatch.isEmpty();
}

// The batch is built from what is stored: a page still at the worker would be counted
// as missing and fetched twice, and the results of a records packet not yet stored
// (one of a restarted Phase A) would get no frames at all.
bool MainController::waitForPendingSaves(void (MainController::*retry)())
{
    if (m_sync.jobsAtWorker.isEmpty() && m_sync.dbPacketQueue.isEmpty())
        return false;
    // The retry runs the calling method again from its start, and again until both lists are
    // empty. A caller must therefore return at once on true and change nothing before this call.
    QTimer::singleShot(Intervals::ms(SessionWaits::dbUpdate), this, retry);
    return true;
}

bool MainController::frameSaveAtWorker() const
{
    for (const WorkerJob& job : std::as_const(m_sync.jobsAtWorker)) {
        // Other kinds of job do not count, so saving records does not hold up the next page.
        if (job.kind == WorkerJob::Frames)
            return true;
    }
    return false;
}

// A new link or database connection brings no answer of the old one.
void MainController::forgetFramePageAnswers()
{
    m_sync.framePageOutstanding = false;
    m_sync.framePageSends = 0;
    m_sync.lateFramePageCopies = 0;
    m_sync.lastFramePageFingerprint.clear();
}

void MainController::startBatchB()
{
    // The transfer is tested first, so no retry timer is started while it has the link; something
    // else must then start the pass again.
    if (isPriorityTransferActive() || waitForPendingSaves(&MainController::startBatchB))
        return;
    rebuildSyncBatchFromLocalDb();
    if (m_sync.syncBatch.isEmpty()) {
        onBatchCycleComplete();
        return;
    }
    m_sync.syncPhase = 2;
    m_sync.syncBatchIndex = 0;
    m_sync.abeBurstCount = 0;
    requestNextAbePatient();
}

// Starts with the keratometry frames of the first entry and uses the batch as it stands. Once they
// are done, onFramePageSaved goes back to phase 2 for the next entry.
void MainController::startBatchC()
{
    m_sync.syncPhase = 3;
    m_sync.syncBatchIndex = 0;
    m_sync.kerBurstCount = 0;
    requestNextKerPatient();
}

void MainController::requestNextAbePatient()
{
    requestFramePage(2);
}

void MainController::requestNextKerPatient()
{
    requestFramePage(3);
}

void MainController::requestFramePage(int phase, FramePageSend send)
{
    if (isPriorityTransferActive())
        return;
    // Pacing timers can outlive the pass or the link they were set for. Only the
    // watchdog repeats a page; otherwise the outstanding answer or the save under way
    // paces the next request.
    if (m_sync.syncPhase != phase)
        return;
    // An answer for a page of the other phase is dropped when it comes.
    if (m_sync.framePageOutstanding && m_sync.framePagePhase != phase)
        m_sync.framePageOutstanding = false;
    if (send == FramePageSend::Next && (m_sync.framePageOutstanding || frameSaveAtWorker())) {
        // If an answer is awaited while the timer stands still, nothing would notice that it never
        // comes, so the watchdog is armed again.
        if (m_sync.framePageOutstanding && !(m_databaseTimer && m_databaseTimer->isActive()))
            armSyncWatchdog(SessionWaits::watchdogFrames);
        return;
    }
    // The pass gives way to the records only between pages. The index is kept for
    // resumeFrameSyncAfterPhaseA.
    if (m_sync.frameSyncPausedForPhaseA) {
        m_sync.frameResumeIndex = m_sync.syncBatchIndex;
        startPhaseADelta();
        return;
    }
    // No timer is set here, so the pass stays where it is until something starts it again after
    // the link returns.
    if (m_bluetoothStatus != ProjectEnums::CONNECTED)
        return;
    if (m_sync.syncBatchIndex >= m_sync.syncBatch.size()) {
        onBatchCycleComplete();
        return;
    }
    const SyncBatchEntry& entry = m_sync.syncBatch.at(m_sync.syncBatchIndex);
    const bool abe = phase == 2;
    const int count = abe ? entry.abeFrameCount : entry.kerFrameCount;
    const int offset = abe ? entry.abeFrameOffset : entry.kerFrameOffset;
    // Nothing is left to fetch when no frames are expected or all are saved: 12 expected and 12
    // saved is skipped, 12 and 10 asks from offset 10. A negative count passes this test, and its
    // pages are then asked for until the device has no more.
    if (count == 0 || (count > 0 && count <= offset)) {
        if (abe) {
            // The phase must change before the call, since requestFramePage returns at once when
            // its argument differs from the current phase.
            m_sync.syncPhase = 3;
            requestNextKerPatient();
        } else {
            ++m_sync.syncBatchIndex;
            m_sync.syncPhase = 2;
            requestNextAbePatient();
        }
        return;
    }

    const t_ClientRequests names;
    // The limit must stay the same constant by which onFramePageSaved advances the offset,
    // otherwise frames would be skipped or fetched twice.
    const QJsonObject payload{{QStringLiteral("patient_id"), entry.patientId},
                              {QStringLiteral("eye"), entry.eye},
                              {QStringLiteral("measurement_number"), entry.measurementNumber},
                              {names.databaseOffset, offset},
                              {names.databaseLimit, abe ? kAbePageSize : kKerPageSize},
                              {names.databaseEncoding, QStringLiteral("bin_v2")}};
    const QJsonObject request = DeviceMessage::request(abe ? names.databaseAbe : names.databaseKer, payload);
    // A refused send changes neither offset nor counters, so the retry asks for the same page.
    if (!(m_btManager && m_btManager->sendRequestToServer(request))) {
        QTimer::singleShot(Intervals::ms(SessionWaits::refusedSendRetry), this,
                           abe ? &MainController::requestNextAbePatient
                               : &MainController::requestNextKerPatient);
        return;
    }
    m_sync.framePageOutstanding = true;
    m_sync.framePagePhase = phase;
    ++m_sync.framePageSends;
    ++(abe ? m_sync.abeBurstCount : m_sync.kerBurstCount);
    stopDatabaseTimer();
    armSyncWatchdog(SessionWaits::watchdogFrames);
}

// A frame page was stored (or the device had nothing more): advance the entry's offset,
// move between the phases and pace the next request.
void MainController::onFramePageSaved(bool saved)
{
    // The index and the phase are taken before they change below. The batch may have become
    // shorter while the page was being saved, so every access to the entry is guarded.
    const int i = m_sync.syncBatchIndex;
    const bool entryExists = i >= 0 && i < m_sync.syncBatch.size();
    const int phaseBefore = m_sync.syncPhase;

    if (!saved) {
        // The page was not stored: ask for the same page again, a few times.
        if (++m_sync.failedFramePageSaves < kSaveAttempts) {
            // The offset has not moved, so the next request repeats this page.
            QTimer::singleShot(Intervals::ms(SessionWaits::framePage), this,
                               phaseBefore == 2 ? &MainController::requestNextAbePatient
                                                : &MainController::requestNextKerPatient);
            return;
        }
        qWarning() << "[SYNC] a frame page could not be saved" << kSaveAttempts
                   << "times — the result is left for a later pass";
        // Pretending that the device has no more frames makes the code below leave this phase as
        // after a last page.
        if (phaseBefore == 2)
            m_sync.hasMoreAbeFrames = false;
        else
            m_sync.hasMoreKerFrames = false;
    }
    // The counter belongs to one page; it starts afresh after a success and after giving up.
    m_sync.failedFramePageSaves = 0;

    if (phaseBefore == 2) {
        if (m_sync.hasMoreAbeFrames) {
            if (entryExists)
                m_sync.syncBatch[i].abeFrameOffset += kAbePageSize;
        } else {
            // The entry is done for this phase. What is really missing is read from the database
            // at the end of the pass, not from this value.
            if (entryExists)
                m_sync.syncBatch[i].abeFrameOffset = 0;
            // Set before the timer starts, because a request for another phase than the current
            // one is ignored.
            m_sync.syncPhase = 3;
        }
    } else {
        if (m_sync.hasMoreKerFrames) {
            if (entryExists)
                m_sync.syncBatch[i].kerFrameOffset += kKerPageSize;
        } else {
            if (entryExists)
                m_sync.syncBatch[i].kerFrameOffset = 0;
            // This may point one past the last entry; the next request then ends the pass.
            m_sync.syncBatchIndex = i + 1;
            m_sync.syncPhase = 2;
        }
    }

    // Tested after the offset, phase and index have moved on, so the pass later continues behind
    // the page just saved.
    if (m_sync.frameSyncPausedForPhaseA) {
        m_sync.frameResumeIndex = m_sync.syncBatchIndex;
        startPhaseADelta();
        return;
    }
    if (phaseBefore == 2 && m_sync.syncPhase == 3) {
        m_sync.abeBurstCount = 0;
        QTimer::singleShot(Intervals::ms(SessionWaits::abeToKer), this,
                           &MainController::requestNextKerPatient);
        return;
    }
    if (phaseBefore == 3 && m_sync.syncPhase == 2) {
        m_sync.kerBurstCount = 0;
        QTimer::singleShot(Intervals::ms(SessionWaits::kerToNextEntry), this,
                           &MainController::requestNextAbePatient);
        return;
    }
    // After every kBurstLength requests of a phase a longer pause follows. The test for at least 1
    // is needed because 0 is also divisible by the burst length.
    const int burst = m_sync.syncPhase == 2 ? m_sync.abeBurstCount : m_sync.kerBurstCount;
    const int wait =
        burst >= 1 && burst % kBurstLength == 0 ? SessionWaits::framePageBurstPause : SessionWaits::framePage;
    QTimer::singleShot(Intervals::ms(wait), this,
                       m_sync.syncPhase == 2 ? &MainController::requestNextAbePatient
                                             : &MainController::requestNextKerPatient);
}

// Each difference is cut off at 0, so a surplus hides no gap: 10 expected with 14 saved adds 0,
// not -4. A negative expected count adds 0 as well.
int MainController::framesStillMissing() const
{
    int missing = 0;
    for (const SyncBatchEntry& entry : m_sync.syncBatch)
        missing += qMax(0, entry.abeFrameCount - entry.abeFrameOffset) +
                   qMax(0, entry.kerFrameCount - entry.kerFrameOffset);
    return missing;
}

void MainController::onBatchCycleComplete()
{
    if (isPriorityTransferActive() || waitForPendingSaves(&MainController::onBatchCycleComplete))
        return;
    rebuildSyncBatchFromLocalDb();
    if (!m_sync.syncBatch.isEmpty()) {
        // A device that keeps delivering fewer frames than it announced would make
        // passes without end.
        const int missing = framesStillMissing();
        // Progress means fewer missing frames than after the previous pass. With 40, 25 and 25
        // missing, the first two passes leave the counter at 0 and the third raises it to 1.
        if (m_sync.lastPassPendingFrames >= 0 && missing >= m_sync.lastPassPendingFrames)
            ++m_sync.framePassesWithoutProgress;
        else
            m_sync.framePassesWithoutProgress = 0;
        m_sync.lastPassPendingFrames = missing;
        if (m_sync.framePassesWithoutProgress < kFramePassesWithoutProgress) {
            m_sync.syncBatchIndex = 0;
            m_sync.syncPhase = 2;
            m_sync.dbSyncInProgress = true;
            QTimer::singleShot(Intervals::ms(SessionWaits::newFramePass), this,
                               &MainController::requestNextAbePatient);
            return;
        }
        qWarning() << "[SYNC]" << m_sync.syncBatch.size() << "results still lack frames after"
                   << kFramePassesWithoutProgress
                   << "passes without progress — frame synchronisation stopped";
    }
    // Reached when nothing is missing and also when the passes are given up; both leave the state
    // ready for a new sync.
    m_sync.syncBatch.clear();
    m_sync.frameSyncPausedForPhaseA = false;
    m_sync.phaseADeltaPending = false;
    m_sync.syncPhase = 0;
    m_sync.dbSyncInProgress = false;
    m_sync.hasMoreRecords = false;
    m_sync.requestInFlight = false;
    m_sync.syncBatchIndex = 0;
    m_sync.batchAComplete = false;
    m_sync.framePassesWithoutProgress = 0;
    // -1 marks that there is no earlier pass to compare with, so the first one never counts as
    // lacking progress.
    m_sync.lastPassPendingFrames = -1;
    postEmptyCompletion();
}

void MainController::resumeFrameSyncAfterPhaseA()
{
    if (waitForPendingSaves(&MainController::resumeFrameSyncAfterPhaseA))
        return;
    m_sync.frameSyncPausedForPhaseA = false;
    rebuildSyncBatchFromLocalDb();
    // The rebuilt batch may be shorter than the old one. With a stored index of 7 and 5 entries
    // the start is 5, the loop does not run, and onBatchCycleComplete begins again at entry 0 if
    // frames are still missing.
    const int start = qBound(0, m_sync.frameResumeIndex, int(m_sync.syncBatch.size()));
    for (int i = start; i < m_sync.syncBatch.size(); ++i) {
        const SyncBatchEntry& entry = m_sync.syncBatch.at(i);
        const bool needsAbe = entry.abeFrameCount > 0 && entry.abeFrameOffset < entry.abeFrameCount;
        const bool needsKer = entry.kerFrameCount > 0 && entry.kerFrameOffset < entry.kerFrameCount;
        if (!needsAbe && !needsKer)
            continue;
        m_sync.syncBatchIndex = i;
        // An entry that lacks only keratometry frames starts directly in phase 3.
        m_sync.syncPhase = needsAbe ? 2 : 3;
        QTimer::singleShot(Intervals::ms(SessionWaits::newFramePass), this,
                           needsAbe ? &MainController::requestNextAbePatient
                                    : &MainController::requestNextKerPatient);
        return;
    }
    onBatchCycleComplete();
}
