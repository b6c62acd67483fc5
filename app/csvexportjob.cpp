/*
 * Makes the CSV export on the global thread pool and copies the result to a chosen file.
 * exportSelection() gives the pool task copies of its input, and a watcher brings the outcome back
 * to this object, where report() turns it into one of two signals. saveDatabase() runs in the
 * caller instead, and a successful copy emits nothing.
 */
#include "csvexportjob.h"

#include "dbcontroller.h"
#include "projectenums.h"
#include "savedfile.h"
#include "screenpath.h"
#include "wholesavefile.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent>

CsvExportJob::CsvExportJob(QString patientsDir, QObject* parent)
    : QObject(parent)
    , m_patientsDir(std::move(patientsDir))
{}

CsvExportJob::~CsvExportJob()
{
    // A task holds copies only; waiting keeps it from writing while the program ends.
    const QDeadlineTimer deadline(kStopWaitMs);
    // The deadline is shared by the watchers: if the first takes 7 of the 10 seconds, 3 are left
    // for the next.
    for (QFutureWatcher<int>* watcher : std::as_const(m_running)) {
        while (!watcher->isFinished() && !deadline.hasExpired())
            QThread::msleep(5);
    }
}

void CsvExportJob::exportSelection(const t_UnitDisplayOptions& options, const QJsonArray& selection)
{
    auto* watcher = new QFutureWatcher<int>(this);
    m_running.append(watcher);
    // Connected before setFuture(), so even a task that ends at once is reported. deleteLater()
    // keeps the watcher, the sender here, valid for the result() call after it.
    connect(watcher, &QFutureWatcher<int>::finished, this, [this, watcher] {
        m_running.removeOne(watcher);
        watcher->deleteLater();
        report(watcher->result());
    });
    watcher->setFuture(
        QtConcurrent::run(QThreadPool::globalInstance(), [patientsDir = m_patientsDir, options, selection] {
            // A failure for which no cause is filled in is reported as EXPORT_NOT_MADE.
            int fault = ProjectEnums::EXPORT_NOT_MADE;
            return DbController::exportToCSV(patientsDir, options, selection, &fault) ? kWritten : fault;
        }));
}

void CsvExportJob::report(int fault)
{
    if (fault == kWritten) {
        emit databaseSaved();
        return;
    }
    qWarning() << "[Main Controller] The CSV export failed; the previous export file is kept";
    emit exportFailed(fault);
}

void CsvExportJob::saveDatabase(const QString& pathFromScreen)
{
    // Neither path goes to the log: a file name may name a patient.
    QFile source(m_patientsDir + QStringLiteral("/patientDB.csv"));
    if (!source.open(QIODevice::ReadOnly)) {
        qWarning() << "[Main Controller] There is no CSV export to save";
        emit exportFailed(ProjectEnums::EXPORT_NOT_MADE);
        return;
    }
    const QByteArray content = source.readAll();
    // readAll() returns what it got even after a read error, so only error() reveals a cut-off
    // read; the destination has not been opened yet.
    if (source.error() != QFileDevice::NoError) {
        qWarning() << "[Main Controller] The CSV export could not be saved to the chosen file";
        emit exportFailed(ProjectEnums::EXPORT_NOT_MADE);
        return;
    }
    const QString target = ScreenPath::toLocalPath(pathFromScreen);
    WholeSaveFile destination(target);
    QString writeError;
    bool saved = false;
    if (!destination.open(QIODevice::WriteOnly))
        writeError = destination.errorString();
    else
        saved = SavedFile::writeAndCommit(destination, content, &writeError);
    if (!saved) {
        qWarning() << "[Main Controller] The CSV export could not be saved to the chosen file";
        emit exportFailed(SavedFile::writeFault(target, writeError));
    }
}
