// The persistent worker of DbController: hand-overs from the GUI thread and the
// records and frames jobs on the worker thread.
//
// Hand-overs queue up instead of replacing one another, and a hand-over counts as
// work from the moment it is made: the facade paces itself on isWorking() and
// `finished`, and a packet replaced before its job had copied it would be lost.
#include "dbcontroller.h"

#include "intervals.h"
#include "patientdatabasecheck.h"
#include "projectenums.h"
#include "sqlitefault.h"
#include "storeconnection.h"

#include <QDebug>
#include <QFileInfo>
#include <QJsonArray>
#include <QMutexLocker>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>

namespace {
// How long the worker keeps the log open after its last job.
constexpr int kLogKeeperIdleMs = 2000;
} // namespace

void DbController::addOutstanding()
{
    QMutexLocker locker(&m_busyMutex);
    ++m_outstanding;
}

void DbController::takeOutstanding()
{
    QMutexLocker locker(&m_busyMutex);
    --m_outstanding;
}

void DbController::setJobRunning(bool running)
{
    QMutexLocker locker(&m_busyMutex);
    m_jobRunning = running;
}

bool DbController::isWorking() const
{
    QMutexLocker locker(&m_busyMutex);
    return m_jobRunning || m_outstanding > 0;
}

void DbController::setInfoToSave(QJsonObject packet, QString serialNumber, int resetIndex)
{
    const qsizetype count = m_verbose ? packet.value(QStringLiteral("database")).toArray().size() : 0;
    // Counted before it is queued, so a job that takes it never finds it uncounted.
    addOutstanding();
    {
        QMutexLocker locker(&m_handOverMutex);
        m_recordsHandOvers.enqueue({std::move(packet), std::move(serialNumber), resetIndex});
    }
    if (m_verbose)
        qDebug().noquote() << "[DbController::setInfoToSave] Data locked and set. Records count:" << count;
}

void DbController::setFramesToSave(QJsonObject packet, QString serialNumber, int resetIndex, int frameOffset,
                                   int resultsId)
{
    const QList<FramePage> pages{FramePage::fromJson(packet, FramePage::Aberrometry),
                                 FramePage::fromJson(packet, FramePage::Keratometry)};
    addOutstanding();
    QMutexLocker locker(&m_handOverMutex);
    m_framesHandOvers.enqueue({pages, std::move(serialNumber), resetIndex, frameOffset, resultsId});
}

void DbController::setFramesToSave(FramePage page, QString serialNumber, int resetIndex, int frameOffset,
                                   int resultsId)
{
    addOutstanding();
    QMutexLocker locker(&m_handOverMutex);
    m_framesHandOvers.enqueue(
        {{std::move(page)}, std::move(serialNumber), resetIndex, frameOffset, resultsId});
}

template <typename HandOver> HandOver DbController::takeHandOver(QQueue<HandOver>& queue)
{
    HandOver handOver;
    bool taken = false;
    {
        QMutexLocker locker(&m_handOverMutex);
        taken = !queue.isEmpty();
        if (taken)
            handOver = queue.dequeue();
    }
    if (taken)
        takeOutstanding();
    return handOver;
}

void DbController::keepLogOpen()
{
    if (m_logKeeper)
        return;
    const QString file = databaseFilePath(m_dataDir);
    if (!QFileInfo::exists(file))
        return; // never create the file here
    auto keeper = std::make_unique<StoreConnection>(QStringLiteral("patientDB_keeper"), file);
    {
        if (!keeper->open())
            return;
        // The first statement maps the log's index; the statement ends at once.
        QSqlQuery query(keeper->db());
        if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master")))
            return;
    }
    m_logKeeper = std::move(keeper);
    if (!m_releaseAtThreadEnd) {
        // Emitted on the finishing thread itself: the connection is closed where it was opened.
        connect(QThread::currentThread(), &QThread::finished, this, &DbController::releaseLog,
                Qt::DirectConnection);
        m_releaseAtThreadEnd = true;
    }
}

void DbController::releaseLogLater()
{
    if (!m_logKeeper)
        return;
    if (!m_logKeeperIdle) {
        m_logKeeperIdle = new QTimer(this);
        m_logKeeperIdle->setSingleShot(true);
        connect(m_logKeeperIdle, &QTimer::timeout, this, &DbController::releaseLog);
    }
    // Started anew by every job (one a frame page): restarting costs far less than the
    // wake-up of this thread that a timer running out while the jobs go on would.
    m_logKeeperIdle->start(Intervals::ms(kLogKeeperIdleMs));
}

void DbController::releaseLog()
{
    if (m_logKeeperIdle)
        m_logKeeperIdle->stop();
    m_logKeeper.reset();
}

void DbController::requestWholeCheck()
{
    // Queued under the lock: a write that finds the check pending is queued after it.
    QMutexLocker locker(&m_checkMutex);
    ++m_checksRequested;
    QMetaObject::invokeMethod(this, &DbController::checkWholeFile, Qt::QueuedConnection);
}

int DbController::wholeCheckFault() const
{
    QMutexLocker locker(&m_checkMutex);
    return m_wholeCheckFault;
}

void DbController::interruptChecks()
{
    m_checkInterruption.interrupt();
}

void DbController::checkWholeFile()
{
    qInfo() << "[DbController] Checking the whole patient database file";
    const int fault = PatientDatabaseCheck::check(
        databaseFilePath(m_dataDir), true, PatientDatabaseCheck::Scope::WholeFile, &m_checkInterruption);
    if (m_checkInterruption.interrupted())
        qInfo() << "[DbController] The whole-file check ended with the program; the next start checks again";
    {
        QMutexLocker locker(&m_checkMutex);
        m_wholeCheckFault = fault;
        --m_checksRequested;
    }
    if (fault != ProjectEnums::STORAGE_OK) {
        qWarning().noquote() << "[DbController] The patient database is left unused:"
                             << PatientDatabaseCheck::describe(fault);
        emit databaseFaultFound(fault);
    }
}

DbController::Write DbController::store(std::function<void()> write)
{
    {
        QMutexLocker locker(&m_checkMutex);
        if (m_wholeCheckFault != ProjectEnums::STORAGE_OK)
            return Write::Refused;
        if (m_checksRequested > 0 || m_queuedWrites > 0) {
            ++m_queuedWrites;
            QMetaObject::invokeMethod(
                this, [this, write = std::move(write)] { runQueuedWrite(write); }, Qt::QueuedConnection);
            return Write::Queued;
        }
    }
    write();
    return Write::Stored;
}

bool DbController::storesAtOnce() const
{
    QMutexLocker locker(&m_checkMutex);
    return m_wholeCheckFault == ProjectEnums::STORAGE_OK && m_checksRequested == 0 && m_queuedWrites == 0;
}

void DbController::runQueuedWrite(const std::function<void()>& write)
{
    const bool usable = wholeCheckFault() == ProjectEnums::STORAGE_OK;
    if (usable)
        write();
    bool last = false;
    {
        QMutexLocker locker(&m_checkMutex);
        last = --m_queuedWrites == 0;
    }
    if (last)
        emit queuedWritesDone(usable);
}

void DbController::afterWholeCheck(QObject* context, std::function<void()> then)
{
    {
        QMutexLocker locker(&m_checkMutex);
        if (m_checksRequested > 0) {
            QMetaObject::invokeMethod(
                this,
                [context, then = std::move(then)] {
                    QMetaObject::invokeMethod(context, then, Qt::QueuedConnection);
                },
                Qt::QueuedConnection);
            return;
        }
    }
    then();
}

int DbController::takeQuickstart()
{
    if (storesAtOnce())
        return getAndUpdateQuickstart(m_dataDir);
    if (m_quickstartQueued || wholeCheckFault() != ProjectEnums::STORAGE_OK)
        return 0;
    const int flag = readQuickstart(m_dataDir);
    if (flag == 0)
        return 0;
    switch (store([dataDir = m_dataDir] { getAndUpdateQuickstart(dataDir); })) {
    case Write::Queued:
        m_quickstartQueued = true;
        return flag;
    case Write::Stored:
        return flag;
    case Write::Refused:
        break;
    }
    return 0;
}

DbController::StoreStatus DbController::StoreStatus::failure(QString text, int code)
{
    const int fault = SqliteFault::ofWrite(code);
    // SQLite's words for a write past the file-size limit are those of any failed write.
    if (fault == ProjectEnums::STORAGE_FILE_TOO_LARGE)
        text += QStringLiteral(" (") + PatientDatabaseCheck::describe(fault) + QLatin1Char(')');
    return {std::move(text), fault};
}

DbController::StoreStatus DbController::refusalOfWrites() const
{
    const int fault = wholeCheckFault();
    if (fault == ProjectEnums::STORAGE_OK)
        return {};
    return {QStringLiteral("the patient database is left unused: ") + PatientDatabaseCheck::describe(fault),
            fault};
}

void DbController::processData()
{
    doWork();
}

void DbController::doWork()
{
    if (m_verbose)
        qDebug().noquote() << "[DbController::doWork] STARTING worker";
    setJobRunning(true);
    keepLogOpen();
    const StoreStatus status = updateDatabase();
    releaseLogLater();
    setJobRunning(false);
    if (m_verbose)
        qDebug().noquote() << "[DbController::doWork] FINISHED. Error:"
                           << (status.text.isEmpty() ? QStringLiteral("None") : status.text);
    emit finished(status.text, status.fault);
}

DbController::StoreStatus DbController::updateDatabase()
{
    // Without a hand-over of its own (a "processData" queued twice) the job stores
    // nothing: every packet is stored by exactly one job.
    const RecordsHandOver handOver = takeHandOver(m_recordsHandOvers);
    StoreStatus status = refusalOfWrites();
    if (status.text.isEmpty())
        status = storeRecords(m_dataDir, handOver, m_logKeeper.get());
    if (!status.text.isEmpty())
        qWarning().noquote() << "[DbController] Storing result records failed:" << status.text;
    return status;
}

void DbController::processFrameData()
{
    setJobRunning(true);
    const StoreStatus status = runFramesJob(takeHandOver(m_framesHandOvers));
    setJobRunning(false);
    emit finished(status.text, status.fault);
}

void DbController::queueFramePage(FramePage page, QString serialNumber, int resetIndex, int frameOffset,
                                  int resultsId, std::function<void(const QString& status, int fault)> done)
{
    addOutstanding();
    FramesHandOver handOver{{std::move(page)}, std::move(serialNumber), resetIndex, frameOffset, resultsId};
    QMetaObject::invokeMethod(
        this,
        [this, handOver = std::move(handOver), done = std::move(done)] {
            setJobRunning(true);
            takeOutstanding();
            const StoreStatus status = runFramesJob(handOver);
            setJobRunning(false);
            done(status.text, status.fault);
        },
        Qt::QueuedConnection);
}

DbController::StoreStatus DbController::runFramesJob(const FramesHandOver& handOver)
{
    keepLogOpen();
    StoreStatus status = refusalOfWrites();
    if (status.text.isEmpty())
        status = storeFramePage(m_dataDir, handOver, m_logKeeper.get());
    if (!status.text.isEmpty())
        qWarning().noquote() << "[DbController] Storing a frame page failed:" << status.text;
    releaseLogLater();
    return status;
}
