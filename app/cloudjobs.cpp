#include "cloudjobs.h"

#include "intervals.h"

#include <QDebug>

#include <utility>

CloudJobs::CloudJobs(QObject* parent)
    : QObject(parent)
{}

CloudJobs::~CloudJobs()
{
    for (const QPointer<QThread>& thread : std::as_const(m_threads)) {
        if (!thread)
            continue;
        thread->quit();
        if (thread->isRunning() && !thread->wait(Intervals::ms(kStopWaitMs))) {
            // Deleting a running thread would end the program: leave it to the process exit.
            qWarning() << "[Main Controller] a cloud job did not stop in time";
            continue;
        }
        if (!thread->isFinished()) {
            // Never started: nothing ran on it, so its worker can go from here.
            for (Slot& s : m_slots) {
                if (s.thread == thread)
                    delete s.job;
            }
        }
        delete thread;
    }
}

QThread* CloudJobs::adopt(Kind kind, QObject* worker)
{
    release(kind);
    m_threads.removeAll(QPointer<QThread>());
    auto* thread = new QThread();
    worker->moveToThread(thread);
    // Queued into the finished thread's last pass, the worker goes on its own thread.
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // A worker deleted while its thread runs (the device session lets go of the
    // firmware job that way) takes its thread with it.
    connect(worker, &QObject::destroyed, thread, &QThread::quit, Qt::DirectConnection);
    slot(kind) = {worker, thread, ++m_lastId};
    m_threads << thread;
    return thread;
}

void CloudJobs::start(Kind kind)
{
    if (QThread* t = thread(kind); t && slot(kind).job)
        t->start(QThread::InheritPriority);
}

void CloudJobs::release(Kind kind)
{
    const Slot released = std::exchange(slot(kind), Slot());
    if (!released.thread) {
        delete released.job.data();
        return;
    }
    if (released.thread->isRunning()) {
        released.thread->quit();
    } else if (!released.thread->isFinished()) {
        delete released.job.data();
        delete released.thread.data();
    }
}

void CloudJobs::cancel(Kind kind)
{
    QThread* t = slot(kind).thread;
    if (!t)
        return;
    t->quit();
    if (t->isRunning() && !t->wait(Intervals::ms(kStopWaitMs)))
        qWarning() << "[Main Controller] a cloud job did not stop in time, released without waiting";
    release(kind);
}

int CloudJobs::threadsAlive() const
{
    int alive = 0;
    for (const QPointer<QThread>& thread : m_threads)
        alive += thread ? 1 : 0;
    return alive;
}
