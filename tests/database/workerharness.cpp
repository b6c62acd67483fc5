/*
 * Runs a DbController on a thread of its own and collects its answers on the thread that made the
 * harness. A store sets the data by a direct call, then queues the job by name, so the job runs in
 * the worker's event loop. The finished signal comes back queued and adds one entry to each of
 * three parallel lists. The blocking calls note how many answers there were and wait for the next.
 */
#include "workerharness.h"

#include "dbcontroller.h"

#include <QTest>

WorkerHarness::WorkerHarness(const QString& dataDir)
    : m_worker(new DbController(dataDir))
{
    m_worker->moveToThread(&m_thread);
    connect(m_worker, SIGNAL(finished(QString, int)), this, SLOT(onFinished(QString, int)));
    m_thread.start();
}

WorkerHarness::~WorkerHarness()
{
    // The order matters: quit ends the event loop after the job in hand, wait lets the thread end,
    // and only then can this thread delete an object that lived there.
    m_thread.quit();
    m_thread.wait();
    delete m_worker;
}

void WorkerHarness::onFinished(QString status, int fault)
{
    m_answers << status;
    m_faults << fault;
    m_idleAtAnswer << !m_worker->isWorking();
}

void WorkerHarness::handOverRecords(const QJsonObject& payload, const QString& serial, int resetIndex)
{
    m_worker->setInfoToSave(payload, serial, resetIndex);
    QMetaObject::invokeMethod(m_worker, "processData", Qt::QueuedConnection);
}

void WorkerHarness::handOverFrames(const QJsonObject& page, const QString& serial, int resetIndex,
                                   int frameOffset, int resultsId)
{
    m_worker->setFramesToSave(page, serial, resetIndex, frameOffset, resultsId);
    QMetaObject::invokeMethod(m_worker, "processFrameData", Qt::QueuedConnection);
}

bool WorkerHarness::waitForAnswers(int count, int timeoutMs)
{
    // qWaitFor handles events while it waits, which lets the queued onFinished run on this thread.
    return QTest::qWaitFor([&] { return m_answers.size() >= count; }, timeoutMs);
}

QString WorkerHarness::storeRecords(const QJsonObject& payload, const QString& serial, int resetIndex)
{
    // The next answer is taken as this job's own, so earlier hand-overs must have been answered
    // first.
    const int before = int(m_answers.size());
    handOverRecords(payload, serial, resetIndex);
    return waitForAnswers(before + 1) ? m_answers.at(before) : QStringLiteral("<no answer>");
}

QString WorkerHarness::storeFrames(const QJsonObject& page, const QString& serial, int resetIndex,
                                   int frameOffset, int resultsId)
{
    const int before = int(m_answers.size());
    handOverFrames(page, serial, resetIndex, frameOffset, resultsId);
    return waitForAnswers(before + 1) ? m_answers.at(before) : QStringLiteral("<no answer>");
}

QString WorkerHarness::storeFrames(const FramePage& page, const QString& serial, int resetIndex,
                                   int frameOffset, int resultsId)
{
    const int before = int(m_answers.size());
    m_worker->setFramesToSave(page, serial, resetIndex, frameOffset, resultsId);
    QMetaObject::invokeMethod(m_worker, "processFrameData", Qt::QueuedConnection);
    return waitForAnswers(before + 1) ? m_answers.at(before) : QStringLiteral("<no answer>");
}
