#pragma once

#include "devicemessage.h"
#include "devicesessionstate.h"
#include "framepage.h"
#include "framepageroute.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

class BtManager;
class DeviceSession;
class DeviceSynchronisation;
class SyncWatchdog;
class QTimer;

// The frame phases of the synchronisation: aberrometry frames (phase 2) and
// keratometry frames (phase 3) of every result that still lacks some, one page at a
// time, in passes over a batch built from what is stored. A part of its
// synchronisation, which drives it and whose state it shares.
class FramePhases : public QObject
{
    Q_OBJECT
public:
    static constexpr int kFramePassesWithoutProgress = 3;
    static constexpr int kAbePageSize = 80;
    static constexpr int kKerPageSize = 170;
    static constexpr int kBurstLength = 25;

    enum class FramePageSend { Next, Repeat };

    FramePhases(DeviceSynchronisation& sync, DeviceSessionState& state, SyncWatchdog& watchdog,
                DeviceSession& link, const QString& patientsDir, QObject* parent = nullptr);

private:
    // The steps its synchronisation drives.
    friend class DeviceSynchronisation;

    // A page of aberrometry frames (phase 2) or keratometry frames (phase 3) of the device.
    void handleFrames(FramePage page);
    // A page that went from the database connection to the database worker directly
    // has been stored (or was empty): taken as the answer, and its save as completed.
    void onRoutedFramePage(const FramePageRoute::Outcome& outcome);

    // Phase B from the first result that lacks frames.
    void startBatchB();
    // The frames go on where a Phase A delta interrupted them.
    void resumeFrameSyncAfterPhaseA();
    // A frame page was stored (or the device had nothing more).
    void onFramePageSaved(bool saved);
    // Asks for the page of `phase` at the current entry; the watchdog repeats one.
    void requestFramePage(int phase, FramePageSend send = FramePageSend::Next);
    void requestNextAbePatient();
    void requestNextKerPatient();
    // The next request after a stored page, `nominalMs` later: one timer paces the
    // pages, a new wait taking the place of one that has not run out. Where the
    // request is already certain, the database connection's worker sends it by itself
    // when the wait has run out, and this thread is not woken for it.
    void requestAfter(int nominalMs, void (FramePhases::*request)());
    bool placeFramePageRequest(int phase, QDeadlineTimer due);
    // A placed request that has not gone out is taken back and its wait goes on on
    // the pacing timer, so that what has changed since is seen when it runs out.
    void settlePlacedRequest();
    // Whether the device holds frames of that kind the entry has not read.
    static bool hasPageLeft(const SyncBatchEntry& entry, bool abe);
    DeviceMessage::FramePageRequest pageRequest(const SyncBatchEntry& entry, bool abe) const;
    FramePageRoute::Expected pageAnswer(const SyncBatchEntry& entry, bool abe) const;
    void noteFramePageSent(int phase);

    void rebuildSyncBatchFromLocalDb();
    bool frameSaveAtWorker() const;
    // A new link or database connection brings no answer of the old one.
    void forgetFramePageAnswers();

    bool waitForPendingSaves(void (FramePhases::*retry)());
    bool isLateFramePageCopy(const FramePage& page);
    int framesStillMissing() const;
    void onBatchCycleComplete();

    DeviceSynchronisation& m_sync;
    DeviceSessionState& m_state;
    SyncWatchdog& m_watchdog;
    DeviceSession& m_link;
    QString m_patientsDir;
    QTimer* m_pacing = nullptr;
    void (FramePhases::*m_pacedRequest)() = nullptr;
    // The phase and result of the request placed with the database connection's worker
    // (phase 0: none), the phase and result the wait began at, its time and the
    // manager that holds it.
    int m_placedPhase = 0;
    int m_placedIndex = 0;
    struct
    {
        int phase = 0;
        int index = 0;
    } m_placedFrom;
    QDeadlineTimer m_placedDue;
    QPointer<BtManager> m_placedWith;
    bool m_verbose = false;
};
