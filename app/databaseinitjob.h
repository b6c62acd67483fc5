#pragma once

#include <QObject>
#include <QString>

class DbController;
class QThread;

// The start-up initialisation of the patient database: one DbController worker on a
// thread of its own creates the file or brings it to the current schema. One job at a
// time; its thread is ended and released when the worker has finished, before the
// outcome is handled. Destroying the job interrupts a running worker (a check or a
// migration of the file ends, leaving it as it was) and waits for it within bounds.
class DatabaseInitJob : public QObject
{
    Q_OBJECT
public:
    explicit DatabaseInitJob(QString patientsDir, QObject* parent = nullptr);
    ~DatabaseInitJob() override;

    // Starts the job; does nothing while one runs.
    void loadDatabase();
    // A worker exists: from loadDatabase until its thread has ended and been released.
    bool isRunning() const { return m_worker != nullptr; }
    // Why the patient database cannot be used (ProjectEnums::StorageFault), as the
    // last job found it; STORAGE_OK before any job and when it is sound.
    int databaseFault() const { return m_fault; }
    // The last job found the file sound but left its frame tables to the worker's
    // whole-file check (DbController::wholeCheckLeft).
    bool wholeCheckLeft() const { return m_wholeCheckLeft; }

    // How long destruction waits for a running worker, which the program's end has
    // interrupted.
    static constexpr int kStopWaitMs = 5000;

signals:
    // The job succeeded: the database is ready to be read.
    void databaseUpdated();
    // The job has ended, whatever its outcome, and its thread is released: what must
    // not read the database while it is being created or migrated may start now.
    void ended();
    // databaseFault() changed.
    void databaseFaultChanged();

private slots:
    void deleteDbInitCtl();
    void onDbInitFinished(QString status);

private:
    QString m_patientsDir;
    DbController* m_worker = nullptr;
    QThread* m_thread = nullptr;
    int m_fault = 0;
    int m_faultFound = 0; // of the running job
    bool m_wholeCheckLeft = false;
    bool m_wholeCheckLeftFound = false; // by the running job
};
