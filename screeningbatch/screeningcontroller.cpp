#include "screeningcontroller.h"

#include "bvscreening.h"
#include "screeningworker.h"

#include <QThread>

namespace {
constexpr int kStopWaitMs = 2000;
} // namespace

ScreeningController::ScreeningController(BVScreening* screening, QObject* parent)
    : QObject(parent)
    , m_screening(screening)
{}

ScreeningController::~ScreeningController()
{
    // A batch thread destroyed while it runs would end the process. A worker stops
    // within one record (or one read) once asked, so the wait is short.
    const QList<QThread*> threads = findChildren<QThread*>(Qt::FindDirectChildrenOnly);
    for (QThread* thread : threads)
        thread->requestInterruption();
    for (QThread* thread : threads)
        stopBatch(thread, -1);
}

void ScreeningController::setDbPath(const QString& path)
{
    m_dbPath = path;
}

void ScreeningController::stopBatch(QThread* thread, int deadlineMs)
{
    if (!thread || !thread->isRunning())
        return;
    thread->requestInterruption();
    thread->quit();
    if (deadlineMs < 0)
        thread->wait();
    else
        thread->wait(QDeadlineTimer(deadlineMs));
}

void ScreeningController::cancel()
{
    stopBatch(m_thread, kStopWaitMs);
}

void ScreeningController::startScreening(const QVariantList& records, bool allRecordsMode,
                                         int cylinderNotation, int diopterPrecision, int axisPrecision,
                                         int keratometryIndex)
{
    startScreening(ScreeningWorker::recordsOf(records), allRecordsMode, cylinderNotation, diopterPrecision,
                   axisPrecision, keratometryIndex);
}

void ScreeningController::startScreening(QList<ScreeningWorker::Record> records, bool allRecordsMode,
                                         int cylinderNotation, int diopterPrecision, int axisPrecision,
                                         int keratometryIndex)
{
    stopBatch(m_thread, kStopWaitMs);

    const quint64 batch = ++m_currentBatch;
    auto* thread = new QThread(this);
    auto* worker = new ScreeningWorker();
    worker->setParams(QVariantList(), allRecordsMode, m_dbPath, cylinderNotation, diopterPrecision,
                      axisPrecision, keratometryIndex, m_screening ? m_screening->config() : QVariantMap());
    worker->setRecords(std::move(records));
    worker->moveToThread(thread);
    m_thread = thread;

    connect(thread, &QThread::started, worker, &ScreeningWorker::run);
    connect(worker, &ScreeningWorker::finished, thread, &QThread::quit);
    connect(worker, &ScreeningWorker::finished, worker, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // A batch that is no longer the current one reports to nobody: its indices are
    // those of a list the screens no longer show.
    // The verdicts cross to this thread a block at a time (one queued call per block
    // rather than per record) and are given on here one by one and as the block.
    connect(worker, &ScreeningWorker::resultsReady, this,
            [this, batch](const QList<int>& indices, const QList<bool>& passed) {
                if (batch != m_currentBatch)
                    return;
                for (qsizetype k = 0; k < indices.size(); ++k)
                    emit resultReady(indices[k], passed[k]);
                emit resultsReady(indices, passed);
            });
    connect(worker, &ScreeningWorker::finished, this, [this, batch] {
        if (batch == m_currentBatch)
            emit finished();
    });
    connect(worker, &ScreeningWorker::error, this, [this, batch](const QString& message) {
        if (batch == m_currentBatch)
            emit errorOccurred(message);
    });
    thread->start(QThread::InheritPriority);
}
