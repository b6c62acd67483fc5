/*
 * Runs one picture job on its own thread and reports its end. start() wires the job so that saving
 * ends the thread, the thread's end calls release(), and release() emits finished(). stop() cuts
 * these links first, so a stopped job emits no finished().
 */
#include "reportimagejob.h"

#include "detailedresults.h"
#include "jobthread.h"

#include <QDebug>
#include <QThread>

#include <utility>

ReportImageJob::ReportImageJob(QString imagesFolder, int eye, QObject* parent)
    : QObject(parent)
    , m_imagesFolder(std::move(imagesFolder))
    , m_eye(eye)
{}

ReportImageJob::~ReportImageJob()
{
    stop(0);
}

void ReportImageJob::start(const QVariantMap& result, const QVariantList& subjectiveRefraction,
                           const QVariantList& currentGlasses)
{
    m_saved = false;
    m_job = new DetailedResults(m_imagesFolder);
    m_thread = new QThread(this);
    m_job->moveToThread(m_thread);
    m_job->setPauseBetweenKinds(m_pauseMs);
    connect(m_thread, &QThread::started, m_job, &DetailedResults::generateImagesFromPrescription);
    // The QThread object belongs to the owner's thread. A queued quit() would need that thread's
    // event loop, which does not run while the owner is blocked.
    connect(m_job, &DetailedResults::allImagesSaved, m_thread, &QThread::quit, Qt::DirectConnection);
    connect(m_job, &DetailedResults::allImagesSaved, this, [this](bool saved) { m_saved = saved; });
    connect(m_thread, &QThread::finished, this, &ReportImageJob::release);
    m_job->setDetailedValuesPDF(result, subjectiveRefraction, currentGlasses, m_eye);
    m_thread->start(QThread::InheritPriority);
}

void ReportImageJob::release()
{
    // A call queued before stop() disconnected can still arrive; the null thread turns it away.
    if (!m_thread)
        return;
    // The job's thread has ended: what it met can be read.
    const DetailedResults::PictureFailure failure = m_job->pictureFailure();
    // The members are emptied before finished() is emitted, so a slot of it may call start()
    // again.
    JobThread::release(std::exchange(m_thread, nullptr), std::exchange(m_job, nullptr));
    emit finished(m_saved, failure.path, failure.error);
}

bool ReportImageJob::stop(int waitMs)
{
    if (!m_thread)
        return !m_leftRunning;
    m_job->disconnect(this);
    m_thread->disconnect(this);
    m_job->requestStop();
    QThread* thread = m_thread;
    if (!JobThread::release(
            thread, m_job, waitMs,
            "[PDF] A report's picture job did not stop in time; it is left to end on its own."))
        m_leftRunning = thread;
    m_job = nullptr;
    m_thread = nullptr;
    return !m_leftRunning;
}
