#pragma once

#include "screeningworker.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

class BVScreening;
class QThread;

// Screens the records the screens list without blocking them: each startScreening runs
// one batch, a ScreeningWorker on a thread of its own, with a copy of the screening
// store's configuration as it is at the call. Starting a batch stops the one running;
// only the current batch's signals are relayed.
class ScreeningController : public QObject
{
    Q_OBJECT
public:
    ScreeningController(BVScreening* screening, QObject* parent = nullptr);
    // Stops every running batch and waits for it.
    ~ScreeningController() override;

    // The patient database file of the batches started afterwards.
    Q_INVOKABLE void setDbPath(const QString& path);
    QString dbPath() const { return m_dbPath; }

    // Records are maps {"studyID", "patientId", "serialNumber", "resetIndex"}.
    // allRecordsMode: each record names a result set; otherwise a patient, whose latest
    // result set is screened. The unit options are those of the records list.
    Q_INVOKABLE void startScreening(const QVariantList& records, bool allRecordsMode, int cylinderNotation,
                                    int diopterPrecision, int axisPrecision, int keratometryIndex);
    // The same with the records as they are, for a list that keeps its rows in C++.
    void startScreening(QList<ScreeningWorker::Record> records, bool allRecordsMode, int cylinderNotation,
                        int diopterPrecision, int axisPrecision, int keratometryIndex);
    // Stops the current batch within one record; its finished still arrives.
    Q_INVOKABLE void cancel();

signals:
    void resultReady(int index, bool passed);
    // The verdicts of a block of records, each given by resultReady just before:
    // passed[k] is that of the record at indices[k]. A list updates its rows once per block.
    void resultsReady(QList<int> indices, QList<bool> passed);
    void finished();
    void errorOccurred(QString msg);

private:
    // Asks the batch thread to stop and waits for it, at most `deadlineMs` (< 0: no limit).
    static void stopBatch(QThread* thread, int deadlineMs);

    BVScreening* m_screening = nullptr;
    QPointer<QThread> m_thread;
    quint64 m_currentBatch = 0;
    QString m_dbPath;
};
