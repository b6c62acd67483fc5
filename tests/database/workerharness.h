#pragma once

#include "framepage.h"

#include <QJsonObject>
#include <QObject>
#include <QStringList>
#include <QThread>

class DbController;

// The persistent worker as the facade runs it: on a thread of its own, fed by
// hand-over plus a queued invocation by name, answering with `finished` delivered
// queued to this object on the test's thread.
class WorkerHarness : public QObject
{
    Q_OBJECT
public:
    explicit WorkerHarness(const QString& dataDir);
    ~WorkerHarness() override;

    DbController* worker() const { return m_worker; }

    // Hand-over and queued job, without waiting.
    void handOverRecords(const QJsonObject& payload, const QString& serial, int resetIndex);
    void handOverFrames(const QJsonObject& page, const QString& serial, int resetIndex, int frameOffset,
                        int resultsId);

    // Hand-over, queued job, and the status of its `finished`.
    QString storeRecords(const QJsonObject& payload, const QString& serial, int resetIndex);
    QString storeFrames(const QJsonObject& page, const QString& serial, int resetIndex, int frameOffset,
                        int resultsId = -1);
    // A page as the synchronisation hands it over, decoded from the device's batch.
    QString storeFrames(const FramePage& page, const QString& serial, int resetIndex, int frameOffset,
                        int resultsId = -1);

    // Waits until `count` answers in all have arrived; false on time-out.
    bool waitForAnswers(int count, int timeoutMs = 20000);
    const QStringList& answers() const { return m_answers; }
    // The storage fault of each answer (ProjectEnums::StorageFault).
    const QList<int>& faults() const { return m_faults; }
    // Whether the worker reported idle when each answer arrived.
    const QList<bool>& idleAtAnswer() const { return m_idleAtAnswer; }

private slots:
    void onFinished(QString status, int fault);

private:
    QThread m_thread;
    DbController* m_worker = nullptr;
    QStringList m_answers;
    QList<int> m_faults;
    QList<bool> m_idleAtAnswer;
};
