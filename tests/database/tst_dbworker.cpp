// The persistent database worker on its own thread: hand-overs queue up and count as
// work until their `finished`, records and frames jobs keep their order, and other
// threads read and write the same file while it stores.
#include "dbconnection.h"
#include "dbcontroller.h"
#include "dbtestsupport.h"
#include "fulldisk.h"
#include "intervals.h"
#include "projectenums.h"
#include "syncfixtures.h"
#include "tempdatabase.h"
#include "workerharness.h"

#include <QAtomicInteger>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QMutex>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace DbTest;
using namespace SyncFixtures;

class TestDbWorker : public QObject
{
    Q_OBJECT

    QString path() const { return m_db->path(); }
    int resultCount() const { return m_db->count("results"); }

    std::unique_ptr<TempDatabase> m_db;

private slots:
    void init()
    {
        m_db = std::make_unique<TempDatabase>();
        QVERIFY(m_db->isValid());
    }

    QByteArray fileBytes() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Overwrites the root page of the aberrometry frames: the records still read.
    bool damageFramePage() const
    {
        const qint64 page =
            scalar(path(), "SELECT rootpage FROM sqlite_master WHERE name = 'aberrometry_db'").toLongLong();
        if (QFile::exists(path() + "-wal")) // the last close writes the log back
            return false;
        QFile file(path());
        return page > 0 && file.open(QIODevice::ReadWrite) && file.seek((page - 1) * 4096) &&
               file.write(QByteArray(4096, '\x5a')) == 4096;
    }

    // A sound current file starts after the quick check of all but its frame tables;
    // the worker checks it whole before the hand-overs queued after the request, and a
    // damaged frame page found then refuses every store and leaves the file as it was.
    void damagedFramePageRefusesEveryStoreAfterTheWholeCheck()
    {
        const qint64 resultId = insertResult(m_db->dataDir(), ResultRow{});
        QVERIFY(insertFrames(m_db->dataDir(), "aberrometry_db", resultId, 2000));
        QVERIFY(damageFramePage());
        const QByteArray before = fileBytes();

        DbController initializer(m_db->dataDir());
        QSignalSpy initFaults(&initializer, &DbController::databaseFaultFound);
        QSignalSpy left(&initializer, &DbController::wholeCheckLeft);
        QSignalSpy initFinished(&initializer, &DbController::finished);
        initializer.initializeDatabase();
        QCOMPARE(initFaults.size(), 0);
        QCOMPARE(left.size(), 1);
        QCOMPARE(initFinished.first().first().toString(), QString());

        WorkerHarness harness(m_db->dataDir());
        QSignalSpy faults(harness.worker(), &DbController::databaseFaultFound);
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("patient database is left unused: the file fails"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Storing result records failed: the patient"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Storing a frame page failed: the patient"));
        harness.worker()->requestWholeCheck();
        harness.handOverRecords(recordsPayload(records(2, 3)), "BV000001", 1);
        harness.handOverFrames(framePage(abePayload(abeFrames(3)), 1, "OD", 1), "BV000001", 1, 0,
                               int(resultId));
        QTRY_COMPARE(harness.worker()->wholeCheckFault(), int(ProjectEnums::STORAGE_DAMAGED));
        QVERIFY(harness.waitForAnswers(2));
        for (const QString& answer : harness.answers())
            QVERIFY2(answer.contains("left unused"), qPrintable(answer));
        QTRY_COMPARE(faults.size(), 1);
        QCOMPARE(faults.first().first().toInt(), int(ProjectEnums::STORAGE_DAMAGED));
        QCOMPARE(harness.worker()->wholeCheckFault(), int(ProjectEnums::STORAGE_DAMAGED));
        QVERIFY(fileBytes() == before);
    }

    // The screens' edits, the first-run flag and the upload marks asked while the worker
    // checks the file whole: nothing waits for the check on the asking thread. The edits
    // are queued behind it and stored in their order once it passes; over a damaged
    // frame page they are dropped and the file keeps its bytes.
    void writesAskedDuringTheWholeCheckWaitOnTheWorker_data()
    {
        QTest::addColumn<bool>("damaged");
        QTest::newRow("sound file") << false;
        QTest::newRow("damaged frame page") << true;
    }

    void writesAskedDuringTheWholeCheckWaitOnTheWorker()
    {
        QFETCH(bool, damaged);
        const QString dir = m_db->dataDir();
        QCOMPARE(DbController::createPatient(dir, "P-1"), QString("P-1"));
        QVERIFY(DbController::updatePatientField(dir, "patient_name", "Before", "P-1"));
        QVERIFY(execSql(path(), {"DELETE FROM quickstart", "INSERT INTO quickstart (new_user) VALUES (1)"}));
        const qint64 resultId = insertResult(dir, ResultRow{});
        QVERIFY(insertFrames(dir, "aberrometry_db", resultId, 2000));
        if (damaged) {
            QVERIFY(damageFramePage());
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("patient database is left unused: the file fails"));
        }
        const QByteArray before = fileBytes();
        const auto name = [&] {
            return DbController::decryptField(
                scalar(path(), "SELECT patient_name FROM patients WHERE study_ID = ?", {enc("P-1")})
                    .toString(),
                passphrase());
        };

        // The worker is held before it can start the check. A writer that waited for the
        // check would hold this thread until the helper gives up and lets the worker go.
        QSemaphore held;
        QSemaphore answered;
        QAtomicInteger<bool> letGoUnanswered(false);
        QObject context; // outlives the worker's thread
        WorkerHarness harness(dir);
        DbController* worker = harness.worker();
        QSignalSpy done(worker, &DbController::queuedWritesDone);
        QMetaObject::invokeMethod(
            worker, [&held] { held.acquire(); }, Qt::QueuedConnection);
        std::unique_ptr<QThread> helper(QThread::create([&] {
            letGoUnanswered = !answered.tryAcquire(1, 10000);
            held.release();
        }));
        worker->requestWholeCheck();
        helper->start();
        const auto letGo = [&] {
            if (helper->isRunning())
                answered.release();
            helper->wait();
        };
        const auto onFailure = qScopeGuard(letGo);

        QVERIFY(!worker->storesAtOnce());
        using Write = DbController::Write;
        QCOMPARE(
            worker->store([dir] { DbController::updatePatientField(dir, "patient_name", "First", "P-1"); }),
            Write::Queued);
        QCOMPARE(
            worker->store([dir] { DbController::updatePatientField(dir, "patient_name", "Second", "P-1"); }),
            Write::Queued);
        // The flag is read now, answered once and cleared behind the check.
        QCOMPARE(worker->takeQuickstart(), 1);
        QCOMPARE(worker->takeQuickstart(), 0);
        bool marked = false;
        worker->afterWholeCheck(&context, [&marked] { marked = true; });
        QVERIFY(!marked);
        QCOMPARE(name(), QString("Before"));
        QCOMPARE(scalar(path(), "SELECT new_user FROM quickstart").toInt(), 1);
        letGo();
        QVERIFY2(!letGoUnanswered, "a write waited for the whole-file check");

        QTRY_COMPARE(done.size(), 1);
        QCOMPARE(done.first().first().toBool(), !damaged);
        QTRY_VERIFY(marked);
        QVERIFY(worker->storesAtOnce() == !damaged);
        if (damaged) {
            QCOMPARE(name(), QString("Before"));
            QCOMPARE(worker->store(
                         [dir] { DbController::updatePatientField(dir, "patient_name", "Late", "P-1"); }),
                     Write::Refused);
            QCOMPARE(worker->takeQuickstart(), 0);
            QVERIFY(fileBytes() == before);
        } else {
            QCOMPARE(name(), QString("Second"));
            QCOMPARE(scalar(path(), "SELECT new_user FROM quickstart").toInt(), 0);
            // Once none waits an edit runs at once on the asking thread.
            QCOMPARE(
                worker->store([dir] { DbController::updatePatientField(dir, "patient_name", "Now", "P-1"); }),
                Write::Stored);
            QCOMPARE(name(), QString("Now"));
            QCOMPARE(worker->takeQuickstart(), 0);
        }
        QCOMPARE(done.size(), 1);
    }

    // A job that finds the disk full stores nothing and says so: SQLite's own words in
    // its status, and the fault its result code names. The same job stores once there
    // is room again, on the same connection. A refusal that is no full disk is not
    // taken for one, whatever its words.
    void aFullDiskIsNamedAndTheJobStoresOnceThereIsRoom_data()
    {
        QTest::addColumn<QString>("job");
        QTest::addColumn<bool>("full");
        QTest::newRow("records") << "records" << true;
        QTest::newRow("frame page") << "frames" << true;
        QTest::newRow("frame page from the link") << "routed" << true;
        QTest::newRow("records refused in a full disk's words") << "records" << false;
    }
    void aFullDiskIsNamedAndTheJobStoresOnceThereIsRoom()
    {
        QFETCH(QString, job);
        QFETCH(bool, full);
        FullDisk disk;
        if (!disk.isInstalled())
            QSKIP("SQLite's file system cannot be wrapped here");
        WorkerHarness harness(m_db->dataDir());
        QCOMPARE(harness.storeRecords(recordsPayload(records(1, 2)), "BV000001", 1), QString());
        const qint64 resultId = scalar(path(), "SELECT MIN(id) FROM results").toLongLong();
        const QJsonObject page = framePage(abePayload(abeFrames(400)), 1, "OD", 1);
        QMutex routedMutex;
        QList<std::pair<QString, int>> routed;
        // The status and the fault of the job.
        const auto store = [&]() -> std::pair<QString, int> {
            if (job == "records") {
                const QString status = harness.storeRecords(recordsPayload(records(3, 60)), "BV000001", 1);
                return {status, harness.faults().value(harness.answers().size() - 1, -1)};
            }
            if (job == "frames") {
                const QString status = harness.storeFrames(page, "BV000001", 1, 0, int(resultId));
                return {status, harness.faults().value(harness.answers().size() - 1, -1)};
            }
            harness.worker()->queueFramePage(FramePage::fromJson(page, FramePage::Aberrometry), "BV000001", 1,
                                             0, int(resultId), [&](const QString& status, int fault) {
                                                 QMutexLocker locker(&routedMutex);
                                                 routed.append({status, fault});
                                             });
            const auto answered = [&] {
                QMutexLocker locker(&routedMutex);
                return !routed.isEmpty();
            };
            if (!QTest::qWaitFor(answered, 20000))
                return {QStringLiteral("<no answer>"), -1};
            QMutexLocker locker(&routedMutex);
            return routed.takeFirst();
        };
        const QString stored =
            job == "records" ? "SELECT COUNT(*) FROM results" : "SELECT COUNT(*) FROM aberrometry_db";
        const int before = scalar(path(), stored).toInt();

        const QString refusal = "CREATE TRIGGER refused BEFORE INSERT ON results BEGIN "
                                "SELECT RAISE(ABORT, 'database or disk is full'); END";
        if (full)
            disk.setFull(true);
        else
            QVERIFY(execSql(path(), {refusal}));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("failed: .*database or disk is full"));
        const auto [status, fault] = store();
        QCOMPARE(disk.refusedWrites() > 0, full);
        QVERIFY2(status.contains("database or disk is full"), qPrintable(status));
        QCOMPARE(fault, int(full ? ProjectEnums::STORAGE_FULL : ProjectEnums::STORAGE_NOT_WRITABLE));
        QCOMPARE(scalar(path(), stored).toInt(), before);

        if (full)
            disk.setFull(false);
        else
            QVERIFY(execSql(path(), {"DROP TRIGGER refused"}));
        QCOMPARE(store(), std::make_pair(QString(), 0));
        QVERIFY(scalar(path(), stored).toInt() > before);
    }

    void handOversMadeWhileBusyAreQueuedNotReplaced()
    {
        WorkerHarness harness(m_db->dataDir());
        QVERIFY(!harness.worker()->isWorking());
        // Ten packets handed over back to back, as fast as the GUI thread can: each
        // one is stored, none replaces another.
        QList<QJsonObject> payloads;
        for (int packet = 0; packet < 10; ++packet)
            payloads << recordsPayload(records(1 + packet * 40, 40));
        for (const QJsonObject& payload : std::as_const(payloads)) {
            harness.handOverRecords(payload, "BV000001", 1);
            QVERIFY(harness.worker()->isWorking()); // busy from the hand-over on
        }
        QVERIFY(harness.waitForAnswers(10));
        QCOMPARE(harness.answers(), QStringList(10, QString()));
        QCOMPARE(resultCount(), 400);
        QVERIFY(harness.idleAtAnswer().last());
    }

    void jobWithoutAHandOverStoresNothing()
    {
        WorkerHarness harness(m_db->dataDir());
        harness.handOverRecords(recordsPayload(records(1, 5)), "BV000001", 1);
        QMetaObject::invokeMethod(harness.worker(), "processData", Qt::QueuedConnection);
        QVERIFY(harness.waitForAnswers(2));
        QCOMPARE(harness.answers(), QStringList(2, QString()));
        QCOMPARE(resultCount(), 5);
        QVERIFY(!harness.worker()->isWorking());
    }

    void noConnectionIsLeftOpenOnceJobsStopComing()
    {
        Intervals::setScale(0.01);
        WorkerHarness harness(m_db->dataDir());
        QCOMPARE(harness.storeRecords(recordsPayload(records(1, 3)), "BV000001", 1), QString());
        QCOMPARE(harness.storeFrames(framePage(abePayload(abeFrames(3)), 1, "OD", 1), "BV000001", 1, 0),
                 QString());
        QTRY_COMPARE(QSqlDatabase::connectionNames(), QStringList());
    }

    // Jobs that keep coming for longer than the idle time, each well within it, are all
    // stored on the one connection the worker opened for the first.
    void theConnectionIsKeptWhileJobsKeepComing()
    {
        Intervals::setScale(0.05); // 100 ms of idle time
        const qint64 idleMs = 100;
        WorkerHarness harness(m_db->dataDir());
        QCOMPARE(harness.storeRecords(recordsPayload(records(1, 3)), "BV000001", 1), QString());
        QStringList held = QSqlDatabase::connectionNames();
        QCOMPARE(held.size(), 1);
        QElapsedTimer clock;
        clock.start();
        QElapsedTimer sinceLastJob;
        sinceLastJob.start();
        while (clock.elapsed() < 5 * idleMs) {
            const bool gapWithinIdleTime = sinceLastJob.elapsed() < idleMs / 2;
            QCOMPARE(harness.storeFrames(framePage(abePayload(abeFrames(3)), 1, "OD", 1), "BV000001", 1, 0),
                     QString());
            sinceLastJob.restart();
            // A loaded machine may hold this thread up for longer than the idle time;
            // the connection may then close, and the next job opens another.
            if (gapWithinIdleTime)
                QCOMPARE(QSqlDatabase::connectionNames(), held);
            held = QSqlDatabase::connectionNames();
            QTest::qWait(5);
        }
        QTRY_COMPARE(QSqlDatabase::connectionNames(), QStringList());
    }

    void frameHandOverDuringARecordsJobRunsAfterIt()
    {
        WorkerHarness harness(m_db->dataDir());
        // Record 200 is the last of the packet: device patient 100, right eye.
        harness.handOverRecords(recordsPayload(records(1, 200)), "BV000001", 1);
        harness.handOverFrames(framePage(abePayload(abeFrames(80)), 100, "OS", 1), "BV000001", 1, 0, -1);
        QVERIFY(harness.waitForAnswers(2));
        QCOMPARE(harness.answers(), QStringList(2, QString()));
        QCOMPARE(scalar(path(), "SELECT COUNT(*) FROM aberrometry_db a JOIN results r ON r.id = a.results_id "
                                "WHERE r.device_result_id = 200")
                     .toInt(),
                 80);
    }

    void othersReadAndWriteWhileTheWorkerStores()
    {
        // Results of another device that the GUI thread deletes meanwhile.
        for (int patient = 1; patient <= 100; ++patient) {
            ResultRow row;
            row.serial = "OTHER";
            row.patientId = patient;
            QVERIFY(insertResult(m_db->dataDir(), row) > 0);
        }

        QAtomicInteger<int> readFailures = 0;
        QAtomicInteger<int> reads = 0;
        QAtomicInteger<bool> stop = false;
        QString firstReadError;
        const QString file = path();
        QThread* reader = QThread::create([&] {
            ScopedDbConnection connection("test_reader", file);
            if (!connection.open()) {
                ++readFailures;
                return;
            }
            DbController::configureSqliteForConcurrentAccess(connection.db());
            while (!stop) {
                QSqlQuery query(connection.db());
                if (!query.exec("SELECT COUNT(*), MAX(device_result_id) FROM results") || !query.next()) {
                    if (readFailures++ == 0)
                        firstReadError = query.lastError().text();
                }
                ++reads;
            }
        });
        reader->start();

        WorkerHarness harness(m_db->dataDir());
        for (int packet = 0; packet < 100; ++packet)
            harness.handOverRecords(recordsPayload(records(1 + packet * 50, 50)), "BV000001", 1);
        int deletions = 0;
        while (!harness.waitForAnswers(100, 1) && deletions < 100)
            QVERIFY(DbController::dbDeleteRecord(m_db->dataDir(), ++deletions, "OTHER", 1));
        QVERIFY(harness.waitForAnswers(100));
        stop = true;
        reader->wait();
        delete reader;

        QCOMPARE(harness.answers(), QStringList(100, QString()));
        QVERIFY2(readFailures == 0, qPrintable(firstReadError));
        QVERIFY(reads > 0);
        QCOMPARE(resultCount(), 5000 + 100 - deletions);
        QCOMPARE(scalar(path(), "PRAGMA journal_mode").toString(), QString("wal"));
    }

    void cleanup()
    {
        Intervals::setScale(1.0);
        m_db.reset();
        QCOMPARE(QSqlDatabase::connectionNames(), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestDbWorker)
#include "tst_dbworker.moc"
