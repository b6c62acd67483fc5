/*
 * Runs analysis jobs one after another, each on a new thread. start() wires and launches a job,
 * its allImagesSaved quits the thread, and the thread's finished signal leads to release(), which
 * starts the waiting request if there is one. stop() cuts that chain and drops the waiting
 * request.
 */
#include "detailedresultsrequests.h"

#include "detailedresults.h"
#include "freedmemory.h"
#include "jobthread.h"

#include <QJsonArray>

#include <QDebug>
#include <QThread>

#include <utility>

DetailedResultsRequests::DetailedResultsRequests(QString imagesDir, QObject* parent)
    : QObject(parent)
    , m_imagesDir(std::move(imagesDir))
{}

DetailedResultsRequests::~DetailedResultsRequests()
{
    stop();
}

int DetailedResultsRequests::request(const Request& request)
{
    const int id = ++m_lastId;
    // With 1 running, requests 2 and 3 leave only 3 waiting; 2 gets no answer at all.
    if (m_thread)
        m_waiting = std::make_pair(id, request);
    else
        start(id, request);
    return id;
}

void DetailedResultsRequests::start(int id, const Request& request)
{
    m_job = new DetailedResults(m_imagesDir);
    m_thread = new QThread(this);
    m_job->moveToThread(m_thread);
    m_job->setPauseBetweenKinds(m_jobPauseMs);

    // Without this id, the queued end of a job dropped by stop() would release a job started
    // since.
    m_runningId = id;
    QThread* thread = m_thread;
    connect(thread, &QThread::started, m_job, &DetailedResults::generateImagesforDetailedResultsPage);
    connect(m_job, &DetailedResults::sendSurfaces2MainController, this,
            [this, id](QJsonArray surface, QJsonArray lower, QJsonArray higher, float arcmin, float axisWM,
                       float axisLower, float axisHigher, QVariantList zernikeList) {
                emit surfacesReady(WavefrontSurface::fromJson(surface), WavefrontSurface::fromJson(lower),
                                   WavefrontSurface::fromJson(higher), arcmin, axisWM, axisLower, axisHigher,
                                   zernikeList, id);
            });
    connect(m_job, &DetailedResults::allImagesSaved, this, [this, id] { emit imagesSaved(id); });
    // Direct, so the thread is told to quit from the job's own thread and need not wait for this
    // object's event loop.
    connect(m_job, &DetailedResults::allImagesSaved, thread, &QThread::quit, Qt::DirectConnection);
    connect(thread, &QThread::finished, this, [this, id] { release(id); });

    // The job is called directly from here, which must happen before its thread starts and works
    // with these values.
    m_job->setZernikeValues(request.zernikeCoefficients, request.pupilSize, request.autorrefraction,
                            request.subjectiveRefraction, request.currentGlasses, request.cylinderNotation);
    thread->start(QThread::InheritPriority);
}

void DetailedResultsRequests::release(int id)
{
    // A job already released by stop() may still have its end queued.
    if (!m_thread || id != m_runningId)
        return;
    JobThread::release(std::exchange(m_thread, nullptr), std::exchange(m_job, nullptr));
    if (m_waiting) {
        const auto [id, request] = *std::exchange(m_waiting, std::nullopt);
        start(id, request);
    } else {
        // The job's matrices and pictures, freed on its thread, leave that thread's pool.
        FreedMemory::releaseFreePagesAside();
    }
}

bool DetailedResultsRequests::stop(int waitMs)
{
    m_waiting.reset();
    if (!m_thread)
        return true;
    // Cuts only the connections to this object; the one that quits the thread stays, so a job that
    // outlasts the wait can still end its thread.
    m_job->disconnect(this);
    m_thread->disconnect(this);
    m_job->requestStop();
    // A job that goes on past the bound can reach nothing of ours any more.
    const bool stopped = JobThread::release(
        m_thread, m_job, waitMs,
        "[DetailedResults] The analysis did not stop in time; it is left to end on its own.");
    m_job = nullptr;
    m_thread = nullptr;
    return stopped;
}
