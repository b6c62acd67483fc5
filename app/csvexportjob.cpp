#include "csvexportjob.h"

#include "dbcontroller.h"
#include "projectenums.h"
#include "savedfile.h"
#include "screenpath.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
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
    for (QFutureWatcher<bool>* watcher : std::as_const(m_running)) {
        while (!watcher->isFinished() && !deadline.hasExpired())
            QThread::msleep(5);
    }
}

void CsvExportJob::exportSelection(const t_UnitDisplayOptions& options, const QJsonArray& selection)
{
    auto* watcher = new QFutureWatcher<bool>(this);
    m_running.append(watcher);
    connect(watcher, &QFutureWatcher<bool>::finished, this, [this, watcher] {
        m_running.removeOne(watcher);
        watcher->deleteLater();
        report(watcher->result());
    });
    watcher->setFuture(
        QtConcurrent::run(QThreadPool::globalInstance(), [patientsDir = m_patientsDir, options, selection] {
            return DbController::exportToCSV(patientsDir, options, selection);
        }));
}

void CsvExportJob::report(bool written)
{
    if (written) {
        emit databaseSaved();
        return;
    }
    qWarning() << "[Main Controller] The CSV export failed; the previous export file is kept";
    emit exportFailed(ProjectEnums::EXPORT_NOT_MADE);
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
    const QString target = ScreenPath::toLocalPath(pathFromScreen);
    QSaveFile destination(target);
    if (source.error() != QFileDevice::NoError || !destination.open(QIODevice::WriteOnly) ||
        destination.write(content) != content.size() || !SavedFile::commit(destination)) {
        const int fault = source.error() != QFileDevice::NoError
                              ? int(ProjectEnums::EXPORT_NOT_MADE)
                              : SavedFile::folderFault(QFileInfo(target).absolutePath());
        qWarning() << "[Main Controller] The CSV export could not be saved to the chosen file";
        emit exportFailed(fault);
    }
}
