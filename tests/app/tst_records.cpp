// The facade's record calls: the start-up initialisation job on a fresh data folder,
// and the deletions, each of which tells the screens once that the database changed.
#include "databaseinitjob.h"
#include "dbconnection.h"
#include "dbcontroller.h"
#include "dbtestsupport.h"
#include "filesizelimit.h"
#include "lockedbyanotherprogram.h"
#include "maincontroller.h"
#include "olderdatabase.h"
#include "projectenums.h"
#include "recordslistmodel.h"
#include "syncfixtures.h"
#include "testenvironment.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

using namespace DbTest;

namespace {
// Warnings seen while captureWarnings is installed. The tests clear the list just before they
// install the handler, so what an earlier test caused cannot satisfy a later warned().
QStringList g_warnings;
// Guards g_warnings: Qt calls a message handler on the thread that logs, and the initialisation
// job may log while the test thread polls warned().
QMutex g_warningsMutex;

// Keeps warnings only and drops every other message without printing it. While it is installed it
// stands in for QTest's own handler, so a test uses either this or QTest::ignoreMessage for its
// warnings, not both at a time.
void captureWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtWarningMsg) {
        QMutexLocker lock(&g_warningsMutex);
        g_warnings << message;
    }
}

// True if any captured warning contains the part, case included. It takes the lock on each call,
// so QTRY_VERIFY can poll it while a job is still running.
bool warned(const QString& part)
{
    QMutexLocker lock(&g_warningsMutex);
    for (const QString& warning : std::as_const(g_warnings)) {
        if (warning.contains(part))
            return true;
    }
    return false;
}

// SHA-256 of the whole file, or an empty array if it cannot be opened. An existing empty file
// still gives a 32-byte hash, so a file that has vanished never compares equal to one that was
// read.
QByteArray fileHash(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly)
               ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
               : QByteArray();
}

// Current means that migration "002" is recorded as the last one and that schema() lists 58
// entries for patients and 69 for results. A further migration, or a column added to either table,
// has to change these numbers too.
bool isCurrent(const QString& path)
{
    return scalar(path, "SELECT last_migration FROM __migrations").toString() == "002" &&
           schema(path).value("patients").size() == 58 && schema(path).value("results").size() == 69;
}
} // namespace

// Each test creates its TestEnvironment before the controller, so the environment outlives it.
// loadDatabase() returns before its work is done; a test waits for databaseUpdated, for the
// loading flag or for a warning, and then looks at the file itself through its path, not only at
// what the controller answers.
class TestRecords : public QObject
{
    Q_OBJECT

private slots:
    void loadDatabaseCreatesTheDatabaseOnAFreshDataFolder()
    {
        TestEnvironment env;
        MainController controller;
        const QString path = DbController::databaseFilePath(controller.getPatientsDir());
        QVERIFY(!QFile::exists(path));
        QSignalSpy updated(&controller, &MainController::databaseUpdated);
        controller.loadDatabase();
        controller.loadDatabase(); // during the job: starts nothing
        QTRY_COMPARE(updated.count(), 1);
        // QTRY_COMPARE returns at the first signal. The extra 100 ms give a second one, from the
        // call made during the job, time to arrive and be counted.
        QTest::qWait(100);
        QCOMPARE(updated.count(), 1);
        QVERIFY(isCurrent(path));

        // The guard against a second start lasts only as long as the job: this call runs the whole
        // check again on a current file and signals once more.
        controller.loadDatabase(); // after the job: a new one
        QTRY_COMPARE(updated.count(), 2);
    }

    void anEmptyFileOpenedFirstIsANewDatabase()
    {
        TestEnvironment env;
        MainController controller;
        const QString path = DbController::databaseFilePath(controller.getPatientsDir());
        // Another reader opened the database before the job: the driver made an empty file.
        ScopedDbConnection early("test_earlyReader", path);
        QVERIFY(early.open());
        QVERIFY(QFile::exists(path));
        QSignalSpy updated(&controller, &MainController::databaseUpdated);
        controller.loadDatabase();
        QTRY_COMPARE(updated.count(), 1);
        QVERIFY(isCurrent(path));
        // An empty file holds nothing worth keeping, so it is set up as a new database with no
        // backup beside it.
        QCOMPARE(QDir(QFileInfo(path).path()).entryList({"*.bak"}, QDir::Files), QStringList());
        // The connection opened before the job must find the new tables, so the job has to fill
        // this very file and not put another in its place.
        QSqlQuery query(early.db());
        QVERIFY(query.exec("SELECT COUNT(*) FROM patients"));
    }

    void failedInitialisationLogsAndEmitsNothing()
    {
        TestEnvironment env;
        MainController controller;
        const QString path = DbController::databaseFilePath(controller.getPatientsDir());
        // 4096 bytes of 'x' lack the header SQLite expects, so the file exists but is no database.
        const QByteArray garbage(4096, 'x');
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(garbage);
        }
        QSignalSpy updated(&controller, &MainController::databaseUpdated);
        g_warnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler(captureWarnings);
        controller.loadDatabase();
        // A failed job sends no databaseUpdated, so the warning is the sign that it has ended.
        QTRY_VERIFY(warned("[Main Controller] Database initialisation failed: initializeDatabase:"));
        qInstallMessageHandler(previous);
        // Runs the event loop a little longer, so that a signal still queued would be counted
        // before the check for none.
        QTest::qWait(50);
        QCOMPARE(updated.count(), 0);
        // The unreadable file must be left byte for byte as it was, neither replaced by a new
        // database nor emptied.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), garbage);
    }

    void outcomeIsHandledAfterTheThreadEnded()
    {
        TestEnvironment env;
        QTemporaryDir dir;
        DatabaseInitJob job(dir.path());
        QList<bool> runningAtSignal;
        // Notes at the moment of the signal whether the job still counts as running. The expected
        // list {false} checks two things at once: that the signal came exactly once, and that it
        // came after the thread had ended.
        connect(&job, &DatabaseInitJob::databaseUpdated, this, [&] { runningAtSignal << job.isRunning(); });
        job.loadDatabase();
        QVERIFY(job.isRunning());
        QTRY_COMPARE(runningAtSignal, QList<bool>{false});
    }

    // The job ends with the facade: it either finished or was ended before it changed the
    // file (the program's end cuts the start-up check short). Nothing writes afterwards,
    // and the next start makes the file current.
    void destroyingTheFacadeWaitsForTheJob()
    {
        TestEnvironment env;
        QString path;
        {
            MainController controller;
            path = DbController::databaseFilePath(controller.getPatientsDir());
            // The block ends right after the start, so the controller is destroyed while its job
            // may be at any point.
            controller.loadDatabase();
        }
        // A file that is not there reads as empty: the job may have been ended before it created
        // one, and then both readings must be empty.
        const auto bytes = [&path] {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        const QByteArray left = bytes();
        // A thread that had outlived the controller would have 200 ms to write, and the second
        // reading would differ from the first.
        QTest::qWait(200);
        QCOMPARE(bytes(), left);

        MainController again;
        QSignalSpy updated(&again, &MainController::databaseUpdated);
        again.loadDatabase();
        QTRY_COMPARE(updated.count(), 1);
        QVERIFY(isCurrent(path));
    }

    // A file that the start-up could not bring up to date (two patients under one study
    // id cannot be keyed) is read by the records page as it opens, and written by
    // nothing, its header included: once the program has gone on and ended, the file
    // holds its bytes, with nothing beside it but the backup.
    void aFileThatCouldNotBeBroughtUpToDateIsOnlyRead()
    {
        TestEnvironment env;
        QString path;
        QByteArray before;
        g_warnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler(captureWarnings);
        // Declared outside the controller's block, so warnings are captured until the controller
        // is gone, and the handler is put back even when a failed check leaves the test early.
        const auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });
        {
            MainController controller;
            path = DbController::databaseFilePath(controller.getPatientsDir());
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            // Two patients share the study id "P-17", and the one result belongs to that id, so
            // there is no telling which patient it should go to.
            QVERIFY(execSql(path, halfCurrentFile({{"P-17", "Ana"}, {"P-17", "Ana again"}},
                                                  {{1, "P-17", "C1"}}, 4, enc("ENCRYPTED DB"), "001")));
            before = fileHash(path);
            controller.loadDatabase();
            // The loading flag falls when the job ends, whatever its outcome; databaseUpdated
            // would not do here, as a failed job does not send it.
            QTRY_VERIFY(!controller.patientDatabaseLoading());
            QCOMPARE(controller.patientDatabaseFault(), int(ProjectEnums::STORAGE_NOT_UPDATED));

            RecordsListModel records;
            // From here on come the calls the screens make, those that would normally write among
            // them. With the fault set they may read, as the two patients found at the end show,
            // but the hash taken before the start must still hold.
            for (const bool patientsTab : {false, true})
                controller.loadFilteredRecords(&records, patientsTab, QString(), "K0000001", 1, QString(),
                                               QString(), QString());
            controller.getConnectedResetIndex("K0000001");
            controller.getDistinctSerialNumbers(QString(), QString());
            QCOMPARE(controller.getAndUpdateQuickstart(), 0);
            controller.updateOldDB();
            QCOMPARE(controller.getAllPatients().size(), 2);
        }
        QVERIFY(warned("migration failed"));
        // Compared only after the controller is destroyed, so that anything written while its
        // connections close would count as well.
        QCOMPARE(fileHash(path), before);
        const QString name = QFileInfo(path).fileName();
        // The pattern also matches files SQLite may put beside a database, such as a journal or a
        // write-ahead log, so one left behind would fail the test. By name, the database sorts
        // before its backup.
        QCOMPARE(QDir(QFileInfo(path).path()).entryList({name + '*'}, QDir::Files, QDir::Name),
                 (QStringList{name, name + ".pre_002.bak"}));
    }

    // An older file of 20,000 results (4 MB) under a file-size limit of 2048 KiB: the
    // start-up leaves it as it was, with nothing beside it, and names the cause that the
    // records page shows, the file larger than the system allows; the next start without
    // the limit migrates it.
    void anOlderFileBeyondTheFileSizeLimitIsNamedAndLeftWhole()
    {
        TestEnvironment env;
        QString path;
        QByteArray before;
        {
            MainController controller;
            path = DbController::databaseFilePath(controller.getPatientsDir());
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            QVERIFY(OlderDatabase::write(path, 20000, OlderDatabase::Kind::Legacy));
            before = fileHash(path);
            // An expected message that never arrives fails the test, so these two lines also check
            // that both warnings are logged. They must come before loadDatabase().
            QTest::ignoreMessage(
                QtWarningMsg,
                QRegularExpression("migration failed: the file is larger than the system allows"));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Database initialisation failed"));
            {
                // 2048 * 1024 is 2,097,152 bytes, about half of the 4 MB file. The limit ends with
                // this block, before the second start.
                FileSizeLimit limit(2048 * 1024);
                if (!limit.isSet())
                    QSKIP("no file-size limit on this platform");
                controller.loadDatabase();
                // 30 seconds in place of the usual five, since the job has 20,000 results to deal
                // with.
                QTRY_VERIFY_WITH_TIMEOUT(!controller.patientDatabaseLoading(), 30000);
            }
            QCOMPARE(controller.patientDatabaseFault(), int(ProjectEnums::STORAGE_FILE_TOO_LARGE));
        }
        QCOMPARE(fileHash(path), before);
        const QString name = QFileInfo(path).fileName();
        // Unlike the failed migration in the test before, this one may not leave even a backup:
        // the name itself is the only match.
        QCOMPARE(QDir(QFileInfo(path).path()).entryList({name + '*'}, QDir::Files), QStringList{name});

        // A new controller stands for the next start of the program. The fault must be gone with
        // the cause, and the same file must now be migrated.
        MainController again;
        QSignalSpy updated(&again, &MainController::databaseUpdated);
        again.loadDatabase();
        QTRY_COMPARE_WITH_TIMEOUT(updated.count(), 1, 30000);
        QCOMPARE(again.patientDatabaseFault(), int(ProjectEnums::STORAGE_OK));
        QVERIFY(isCurrent(path));
    }

    // Another program holds the patient database locked: the start-up names that cause,
    // and every record call answers its empty value at once rather than waiting for the
    // lock on the interface thread (each read of the locked file would wait out SQLite's
    // busy time-out of five seconds and find nothing). The file keeps its bytes.
    void aFileInUseByAnotherProgramIsNotReadByTheScreens()
    {
        TestEnvironment env;
        QString path;
        QByteArray before;
        {
            MainController controller;
            path = DbController::databaseFilePath(controller.getPatientsDir());
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            QVERIFY(execSql(path, halfCurrentFile({{"P-17", "Ana"}}, {{1, "P-17", "C1"}}, 4,
                                                  enc("ENCRYPTED DB"), "001")));
            before = fileHash(path);
            // Declared after the controller, so the lock is released first and the controller is
            // destroyed after it; the hash below is taken when both are gone.
            LockedByAnotherProgram lock(path);
            QVERIFY2(lock.isLocked(), qPrintable(lock.whyNot()));
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("left unused: the file is in use by another program"));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Database initialisation failed"));
            controller.loadDatabase();
            QTRY_VERIFY_WITH_TIMEOUT(!controller.patientDatabaseLoading(), 30000);
            QCOMPARE(controller.patientDatabaseFault(), int(ProjectEnums::STORAGE_IN_USE));

            // One timer runs over all the calls below. The bound of 4000 ms is less than a single
            // busy time-out of 5000 ms, so even one call that waited for the lock would fail the
            // test.
            QElapsedTimer reads;
            reads.start();
            RecordsListModel records;
            controller.loadFilteredRecords(&records, false, QString(), "K0000001", 1, QString(), QString(),
                                           QString());
            QCOMPARE(records.rowCount(), 0);
            QVERIFY(controller.getFilteredRecords(true, QString(), "K0000001", 1).isEmpty());
            QVERIFY(controller.getUnassignedFilteredRecords(QString()).isEmpty());
            QVERIFY(controller.getDistinctSerialNumbers(QString(), QString()).isEmpty());
            QCOMPARE(controller.getConnectedResetIndex("K0000001"), 0);
            QVERIFY(controller.getPatient("P-17").isEmpty());
            QVERIFY(controller.getAllPatients().isEmpty());
            QVERIFY(controller.getInfoRowsByStudyId("P-17").isEmpty());
            QVERIFY(controller.getResultsForEye("OD", 1, "K0000001", 1).isEmpty());
            // A study id that cannot be looked up is answered with "-", not with an empty text,
            // which is the answer after a patient's deletion in the next test.
            QCOMPARE(controller.getStudyIdForPatient("K0000001", 1, 1), QString("-"));
            QVERIFY(!controller.studyIdExistsInPatients("P-17"));
            QVERIFY(!controller.isStudyResultAssignedToPatient("P-17"));
            QCOMPARE(controller.getAndUpdateQuickstart(), 0);
            QVERIFY2(reads.elapsed() < 4000, qPrintable(QString::number(reads.elapsed())));
        }
        QCOMPARE(fileHash(path), before);
    }

    void deletionsEmitDatabaseUpdatedOnce()
    {
        TestEnvironment env;
        MainController controller;
        const QString dataDir = controller.getPatientsDir();
        const QString path = DbController::databaseFilePath(dataDir);
        {
            QSignalSpy ready(&controller, &MainController::databaseUpdated);
            controller.loadDatabase();
            QTRY_COMPARE(ready.count(), 1);
        }
        QCOMPARE(controller.createPatient("S1"), QString("S1"));
        SyncFixtures::ResultRow row;
        row.studyId = enc("S1");
        const qint64 first = SyncFixtures::insertResult(dataDir, row);
        // Three frames hang on the first result only; they show below whether a deletion takes the
        // dependent rows along.
        QVERIFY(SyncFixtures::insertFrames(dataDir, "aberrometry_db", first, 3));
        // The same row with other ids becomes a second result under the same study id.
        row.patientId = 2;
        row.deviceResultId = 2;
        QVERIFY(SyncFixtures::insertResult(dataDir, row) > 0);
        // The filter "s1" finds both results of "S1", so it does not depend on upper or lower
        // case.
        QCOMPARE(controller.getFilteredRecords(false, "s1", "", 0).size(), 2);

        QSignalSpy updated(&controller, &MainController::databaseUpdated);
        // Deletes the first result: one of the two stays, its three frames go from 3 to 0, and the
        // patient remains although a result of hers or his is gone. All of it counts as one
        // change, so one signal.
        controller.dbDeleteRecord(1, row.serial, 1);
        QCOMPARE(updated.count(), 1);
        QCOMPARE(scalar(path, "SELECT COUNT(*) FROM results").toInt(), 1);
        QCOMPARE(scalar(path, "SELECT COUNT(*) FROM aberrometry_db").toInt(), 0);
        QVERIFY(controller.studyIdExistsInPatients("S1"));

        controller.dbDeletePatient("S1");
        QCOMPARE(updated.count(), 2);
        QVERIFY(!controller.studyIdExistsInPatients("S1"));
        // With the patient deleted, the second result no longer leads to a study id.
        QCOMPARE(controller.getStudyIdForPatient(row.serial, 2, 1), QString());

        // Empties the results table and, like the two deletions, signals exactly once, which makes
        // three in all.
        controller.dbRestore();
        QCOMPARE(updated.count(), 3);
        QCOMPARE(scalar(path, "SELECT COUNT(*) FROM results").toInt(), 0);
    }

    // loadDatabase() is never called here, so there is no file. The three calls still signal once
    // each, and none may create the file by opening it, as the SQLite driver does for a missing
    // path.
    void deletionsWithoutADatabaseEmitAndCreateNoFile()
    {
        TestEnvironment env;
        MainController controller;
        const QString path = DbController::databaseFilePath(controller.getPatientsDir());
        QSignalSpy updated(&controller, &MainController::databaseUpdated);
        g_warnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler(captureWarnings);
        controller.dbDeleteRecord(1, "K0000001", 1);
        controller.dbDeletePatient("S1");
        controller.dbRestore();
        qInstallMessageHandler(previous);
        QCOMPARE(updated.count(), 3);
        QVERIFY(!QFile::exists(path));
        // Adding a patient does not create the database either: it answers an empty id, and the
        // file is still not there.
        QCOMPARE(controller.addPatient(), QString());
        QVERIFY(!QFile::exists(path));
    }
};

QTEST_MAIN(TestRecords)
#include "tst_records.moc"
