#include "databaseinitjob.h"

#include "dbcontroller.h"

#include <QDebug>
#include <QThread>

DatabaseInitJob::DatabaseInitJob(QString patientsDir, QObject* parent)
    : QObject(parent)
    , m_patientsDir(std::move(patientsDir))
{}

DatabaseInitJob::~DatabaseInitJob()
{
    if (!m_thread)
        return;
    m_worker->interruptChecks();
    m_thread->quit();
    if (!m_thread->wait(kStopWaitMs)) {
        // The work runs in the thread's started(), where the thread cannot be terminated.
        // Neither may go while the thread might still use them: left to the process's end.
        qWarning() << "[Main Controller] The database initialisation did not end in time: its thread is "
                      "left to the program's end";
        return;
    }
    delete m_worker;
    delete m_thread;
}

void DatabaseInitJob::loadDatabase()
{
    if (m_worker)
        return;
    m_worker = new DbController(m_patientsDir);
    m_thread = new QThread();
    m_worker->moveToThread(m_thread);
    connect(m_thread, &QThread::started, m_worker, &DbController::initializeDatabase);
    // Queued (the worker lives on the job's thread), in this order: the thread is
    // released before the outcome is handled.
    connect(m_worker, &DbController::finished, this, &DatabaseInitJob::deleteDbInitCtl);
    connect(m_worker, &DbController::finished, this, &DatabaseInitJob::onDbInitFinished);
    m_faultFound = 0;
    connect(m_worker, &DbController::databaseFaultFound, this, [this](int fault) { m_faultFound = fault; });
    m_wholeCheckLeftFound = false;
    connect(m_worker, &DbController::wholeCheckLeft, this, [this] { m_wholeCheckLeftFound = true; });
    m_thread->start(QThread::InheritPriority);
}

void DatabaseInitJob::deleteDbInitCtl()
{
    if (!m_thread)
        return;
    // The worker has finished its only work, so the thread ends at once; with its
    // thread ended the worker can go from here.
    m_thread->quit();
    m_thread->wait();
    delete m_worker;
    m_worker = nullptr;
    delete m_thread;
    m_thread = nullptr;
}

void DatabaseInitJob::onDbInitFinished(QString status)
{
    m_wholeCheckLeft = m_wholeCheckLeftFound;
    if (m_faultFound != m_fault) {
        m_fault = m_faultFound;
        emit databaseFaultChanged();
    }
    if (status.isEmpty())
        emit databaseUpdated();
    else
        qWarning().noquote() << "[Main Controller] Database initialisation failed:" << status;
    emit ended();
}
