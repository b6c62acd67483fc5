/*
 * Deletes a job and its thread, either right after a bounded wait or later through the thread's
 * finished signal.
 */
#include "jobthread.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QThread>

bool JobThread::release(QThread* thread, QObject* job, int waitMs, const char* message)
{
    if (thread->wait(waitMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(waitMs))) {
        delete job;
        delete thread;
        return true;
    }
    qWarning().noquote() << message;
    // A parent would delete the thread object while it still runs.
    thread->setParent(nullptr);
    QObject::connect(
        thread, &QThread::finished, job, [job] { delete job; }, Qt::DirectConnection);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    return false;
}
