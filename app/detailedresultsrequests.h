#pragma once

#include "wavefrontsurface.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <optional>

class DetailedResults;
class QThread;

// The detailed results screen's analysis requests. One job runs at a time, on a thread of
// its own; a request made meanwhile waits, and only the latest waiting one runs next (an
// older one has been overtaken by it). Every request gets an id, which both answers carry,
// so that a screen can ignore the answers to requests that are not its latest. A finished
// job and its thread are released; at teardown a running job is asked to stop and waited
// for within a bound. A running job's thread is a child of this object.
class DetailedResultsRequests : public QObject
{
    Q_OBJECT
public:
    struct Request
    {
        QVariantList zernikeCoefficients;
        QVariantList autorrefraction;
        QVariantList subjectiveRefraction;
        QVariantList currentGlasses;
        float pupilSize = 0.0f; // diameter, mm
        int cylinderNotation = 0;
    };

    // How long teardown waits for a running job (it stops before its next correction).
    static constexpr int stopWaitMs = 3000;

    explicit DetailedResultsRequests(QString imagesDir, QObject* parent = nullptr);
    ~DetailedResultsRequests() override;

    // Starts the request, or keeps it to run next when a job is running; returns its id.
    int request(const Request& request);
    bool isRunning() const { return m_thread != nullptr; }
    // Forgets the waiting request, asks the running job to stop and waits for its thread
    // within the bound; true when no job is left running.
    bool stop(int waitMs = stopWaitMs);
    // Makes every job pause before writing each correction's pictures (tests).
    void setJobPause(int milliseconds) { m_jobPauseMs = milliseconds; }

signals:
    void surfacesReady(WavefrontSurface surface, WavefrontSurface LOA_surface, WavefrontSurface HOA_surface,
                       double arcmin, double axisWM, double axisWM_LOA, double axisWM_HOA,
                       QVariantList zernikeList, int requestId);
    void imagesSaved(int requestId);

private:
    void start(int id, const Request& request);
    void release(int id);

    QString m_imagesDir;
    int m_lastId = 0;
    DetailedResults* m_job = nullptr;
    QThread* m_thread = nullptr;
    int m_runningId = 0;
    std::optional<std::pair<int, Request>> m_waiting;
    int m_jobPauseMs = 0;
};
