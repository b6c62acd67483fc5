#pragma once

#include "t_unitdisplayoptions.h"

#include <QFutureWatcher>
#include <QJsonArray>
#include <QList>
#include <QObject>
#include <QString>

// The CSV exports of the records page: the export file patientDB.csv in the patients
// directory, of every result or of the checked rows, and its copy to the file the user
// chose. Exports run one at a time; each ends with exactly one databaseSaved (the file
// holds that export) or exportFailed (the file holds the previous one).
class CsvExportJob : public QObject
{
    Q_OBJECT
public:
    explicit CsvExportJob(QString patientsDir, QObject* parent = nullptr);
    // Waits, within a bound, for exports still running on the thread pool.
    ~CsvExportJob() override;

    // The selection's results (every result for an empty selection) on a thread of the
    // global thread pool; returns at once. A whole database with screening columns takes
    // longer than the screens may stand still.
    void exportSelection(const t_UnitDisplayOptions& options, const QJsonArray& selection);
    // Copies the export file to the chosen file (a file URL, or the path less its
    // "file:///"); a failure leaves the destination untouched and emits exportFailed
    // with its cause.
    void saveDatabase(const QString& pathFromScreen);

    static constexpr int kStopWaitMs = 10000;

signals:
    void databaseSaved();
    // fault: a ProjectEnums::ExportFault.
    void exportFailed(int fault);

private:
    // What an export task gives: kWritten, or why it failed (a ProjectEnums::ExportFault).
    static constexpr int kWritten = -1;
    void report(int fault);

    QString m_patientsDir;
    QList<QFutureWatcher<int>*> m_running;
};
