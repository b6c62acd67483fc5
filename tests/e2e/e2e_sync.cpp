// Whole-program run of the device synchronisation: the real facade, headless, in a
// temporary data folder, against the device at BRENVIK_SIMULATOR. It connects to the
// first device found, answers a security code from BRENVIK_SECURITY_CODE when asked,
// waits until the database is SYNCED with nothing pending, prints one summary line and
// exits 0; non-zero on failure or when the time limit passes.
//
// Every SYNCED it sees while connected must come with no result lacking frames.
//
// With --room-pages the patient database may grow by only that many pages (SQLite
// then answers "database or disk is full"); with --refuse-writes every results insert
// is refused as on a read-only file. --expect-failure full|unwritable|missing then
// waits for the synchronisation to end as failed with that cause (missing: results the
// device lists and never sends; other: the database holds other results under the
// device's serial number and not all of the device's), "last synced" unset and the
// erasing and factory reset of the device refused as not all stored; --expect-unchanged also compares the
// database file's bytes before and after, and --expect-failure-shown-during-frames asks that the failure is
// shown while the frame passes still run, not at their end. With --expect-link-kept the control link may not
// close once it is up.
// --expect-no-sync: a device that must not be synchronised (old firmware), which may be erased all the same.
// With --full-during-records the disk fills as the second packet of records arrives and has room again
// once the synchronisation is shown as failed because the disk is full, its erase refused; the
// synchronisation must then finish, and may not be erasable before; with --room-after MS the room comes back
// only that many ms (of the program's time scale) after the failure is shown. --expect-content-of DIR asks
// that the patient database holds what the one of the data folder DIR holds.
//
//   e2e_sync [--data-dir DIR] [--timeout SECONDS] [--expect-results N] [--expect-no-sync]
//            [--room-pages N] [--refuse-writes] [--expect-failure full|unwritable|missing|other]
//            [--expect-unchanged] [--expect-failure-shown-during-frames] [--expect-link-kept]
//            [--full-during-records [--room-after MS]] [--expect-content-of DIR]
#include "dbcontroller.h"
#include "devicesession.h"
#include "deviceshadowmanager.h"
#include "devicesynchronisation.h"
#include "e2esession.h"
#include "fulldisk.h"
#include "intervals.h"
#include "maincontroller.h"
#include "storedcounts.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <optional>

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    const QCommandLineOption dataDir(QStringLiteral("data-dir"),
                                     QStringLiteral("Data folder to use and keep."), QStringLiteral("dir"));
    const QCommandLineOption timeout(QStringLiteral("timeout"),
                                     QStringLiteral("Time limit in seconds (300)."), QStringLiteral("s"),
                                     QStringLiteral("300"));
    const QCommandLineOption expectResults(
        QStringLiteral("expect-results"), QStringLiteral("Fail unless exactly this many results are stored."),
        QStringLiteral("n"));
    const QCommandLineOption expectNoSync(
        QStringLiteral("expect-no-sync"),
        QStringLiteral("The device must not be synchronised (old firmware)."));
    const QCommandLineOption roomPages(QStringLiteral("room-pages"),
                                       QStringLiteral("Pages the patient database may still grow by."),
                                       QStringLiteral("n"));
    const QCommandLineOption refuseWrites(QStringLiteral("refuse-writes"),
                                          QStringLiteral("Every results insert is refused."));
    const QCommandLineOption expectFailure(
        QStringLiteral("expect-failure"),
        QStringLiteral("The synchronisation must fail: full, unwritable, missing or other."),
        QStringLiteral("cause"));
    const QCommandLineOption expectUnchanged(QStringLiteral("expect-unchanged"),
                                             QStringLiteral("The database file must keep its bytes."));
    const QCommandLineOption expectLinkKept(QStringLiteral("expect-link-kept"),
                                            QStringLiteral("The control link must stay up once connected."));
    const QCommandLineOption failureDuringFrames(
        QStringLiteral("expect-failure-shown-during-frames"),
        QStringLiteral("The failure must be shown while the frame passes run."));
    const QCommandLineOption fullDuringRecords(
        QStringLiteral("full-during-records"),
        QStringLiteral("The disk fills during the records and has room again once that is shown."));
    const QCommandLineOption roomAfter(
        QStringLiteral("room-after"),
        QStringLiteral(
            "With --full-during-records: the room comes back this many ms after the failure is shown."),
        QStringLiteral("ms"), QStringLiteral("0"));
    const QCommandLineOption expectContentOf(
        QStringLiteral("expect-content-of"),
        QStringLiteral("The patient database must hold what the one of this data folder holds."),
        QStringLiteral("dir"));
    parser.addOptions({dataDir, timeout, expectResults, expectNoSync, roomPages, refuseWrites, expectFailure,
                       expectUnchanged, expectLinkKept, failureDuringFrames, fullDuringRecords, roomAfter,
                       expectContentOf});
    parser.parse(arguments);

    QTemporaryDir temporary;
    const QString root = parser.isSet(dataDir) ? parser.value(dataDir) : temporary.path();
    QDir().mkpath(root);
    E2eSession::useDataFolder(root);

    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Brenvik-e2e"));
    QTextStream out(stdout);
    if (qEnvironmentVariableIsEmpty("BRENVIK_SIMULATOR")) {
        out << "e2e_sync: BRENVIK_SIMULATOR is not set\n";
        return 2;
    }

    const QString patientsDir = E2eSession::preparePatientDatabase();
    const QString databaseFile = DbController::databaseFilePath(patientsDir);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("e2e_setup"));
        db.setDatabaseName(databaseFile);
        db.open();
        QSqlQuery query(db);
        if (parser.isSet(refuseWrites))
            query.exec(
                QStringLiteral("CREATE TRIGGER IF NOT EXISTS e2e_refuse BEFORE INSERT ON results BEGIN "
                               "SELECT RAISE(ABORT, 'attempt to write a readonly database'); END"));
        query.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        if (parser.isSet(roomPages)) // no free pages to fill before the limit is met
            query.exec(QStringLiteral("VACUUM"));
        query.exec(QStringLiteral("PRAGMA page_count"));
        const int pages = query.next() ? query.value(0).toInt() : 0;
        if (parser.isSet(roomPages))
            qputenv("BRENVIK_DB_MAX_PAGE_COUNT", QByteArray::number(pages + parser.value(roomPages).toInt()));
        query.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("e2e_setup"));
    const auto fileBytes = [&databaseFile] {
        QFile file(databaseFile);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray bytesBefore = fileBytes();
    const int expectedFault =
        parser.value(expectFailure) == QLatin1String("full")         ? ProjectEnums::STORAGE_FULL
        : parser.value(expectFailure) == QLatin1String("unwritable") ? ProjectEnums::STORAGE_NOT_WRITABLE
        : parser.value(expectFailure) == QLatin1String("missing")    ? ProjectEnums::DEVICE_RESULTS_MISSING
        : parser.value(expectFailure) == QLatin1String("other")      ? ProjectEnums::OTHER_RESULTS_STORED
                                                                     : -1;

    // Before the database worker opens its connection.
    std::optional<FullDisk> disk;
    if (parser.isSet(fullDuringRecords))
        disk.emplace();

    QElapsedTimer clock;
    clock.start();
    MainController controller;
    E2eSession::connectToFirstDevice(controller, qEnvironmentVariable("BRENVIK_SECURITY_CODE"));
    bool shadowSeen = false;
    bool syncedAfterConnection = false;
    QObject::connect(&controller, &MainController::deviceShadowUpdated, &controller,
                     [&] { shadowSeen = true; });
    int linkDrops = 0;
    bool linkUp = false;
    QObject::connect(&controller, &MainController::bluetoothStatusChanged, &controller,
                     [&](int status, QString, QString, QString) {
                         if (linkUp && status != ProjectEnums::CONNECTED)
                             ++linkDrops;
                         linkUp = status == ProjectEnums::CONNECTED;
                     });
    // "Synced" while results still lack their frames, and whether the first failure
    // shown came while the frame passes ran.
    int syncedWhileFramesPending = 0;
    bool failureShown = false;
    bool failureShownDuringFrames = false;
    // The disk full during the records: whether that was shown truthfully, and how often
    // the device could have been erased before the synchronisation finished.
    int recordPackets = 0;
    bool fullShownDuringRecords = false;
    int erasableBeforeTheEnd = 0;
    bool roomComing = false;
    QObject::connect(&controller, &MainController::patientLogRecordsArrived, &controller, [&] {
        if (disk && ++recordPackets == 2)
            disk->setFull(true);
    });
    QObject::connect(&controller, &MainController::dbStatusChanged, &controller, [&](int status, QString) {
        const DeviceSessionState& sync = controller.deviceSession().synchronisation().state();
        if (status == ProjectEnums::SYNC_FAILED && !failureShown) {
            failureShown = true;
            failureShownDuringFrames = sync.syncPhase == 2 || sync.syncPhase == 3;
        }
        if (disk && status != ProjectEnums::SYNCED &&
            controller.eraseRefusal() == ProjectEnums::ERASE_ALLOWED)
            ++erasableBeforeTheEnd;
        if (status == ProjectEnums::SYNC_FAILED && disk && disk->isFull()) {
            fullShownDuringRecords = sync.syncPhase == 1 &&
                                     controller.syncFault() == ProjectEnums::STORAGE_FULL &&
                                     controller.eraseRefusal() == ProjectEnums::ERASE_NOT_ALL_STORED &&
                                     !controller.updateSettings(QStringLiteral("eraseData"), true);
            if (parser.value(roomAfter).toInt() > 0 && !roomComing) {
                roomComing = true;
                QTimer::singleShot(Intervals::ms(parser.value(roomAfter).toInt()), &controller,
                                   [&] { disk->setFull(false); });
            } else if (parser.value(roomAfter).toInt() <= 0) {
                disk->setFull(false);
            }
        }
        if (status != ProjectEnums::SYNCED || controller.bluetoothStatus() != ProjectEnums::CONNECTED)
            return;
        syncedAfterConnection = true;
        const t_DeviceShadow& shadow = controller.deviceSession().shadow().deviceShadow();
        if (!DbController::listResultsWithPendingFrames(patientsDir, shadow.serialNumber, shadow.resetIndex)
                 .isEmpty())
            ++syncedWhileFramesPending;
    });

    const qint64 limitMs = parser.value(timeout).toLongLong() * 1000;
    int exitCode = 1;
    QString verdict = QStringLiteral("time limit reached");
    qint64 shadowSeenAt = -1;
    int settledPolls = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        const bool idle = controller.deviceSession().synchronisation().isSyncSettled();
        const t_DeviceShadow& shadow = controller.deviceSession().shadow().deviceShadow();
        if (parser.isSet(expectFailure)) {
            if (controller.getDatabaseStatus() == ProjectEnums::SYNC_FAILED && idle && ++settledPolls >= 3) {
                // The device's results are not all stored: its erase and factory reset
                // are refused, for that reason and not as while syncing.
                const bool truthful = controller.syncFault() == expectedFault &&
                                      controller.dbLastSync().isEmpty() && !controller.getIsDbSynced() &&
                                      controller.eraseRefusal() == ProjectEnums::ERASE_NOT_ALL_STORED &&
                                      !controller.updateSettings(QStringLiteral("eraseData"), true) &&
                                      !controller.restoreSettings();
                exitCode = truthful ? 0 : 1;
                verdict = truthful
                              ? QStringLiteral("failed as expected")
                              : QStringLiteral("failed with cause %1, last synced \"%2\", erase refusal %3")
                                    .arg(controller.syncFault())
                                    .arg(controller.dbLastSync())
                                    .arg(controller.eraseRefusal());
                app.quit();
            } else if (controller.getDatabaseStatus() == ProjectEnums::SYNCED && syncedAfterConnection &&
                       idle && ++settledPolls >= 3) {
                verdict = QStringLiteral("reported as synced");
                app.quit();
            }
        } else if (parser.isSet(expectNoSync)) {
            if (shadowSeen && shadowSeenAt < 0)
                shadowSeenAt = clock.elapsed();
            // Long enough for a synchronisation to have started if it were going to.
            if (shadowSeenAt >= 0 && clock.elapsed() - shadowSeenAt > 3000) {
                const bool untouched = StoredCounts::read(patientsDir).results == 0 && idle &&
                                       controller.getDatabaseStatus() == ProjectEnums::SYNCED;
                // Never synchronised, so no synchronisation holds its erase back.
                const bool erasable = controller.getIsDbSynced() &&
                                      controller.updateSettings(QStringLiteral("eraseData"), true);
                exitCode = untouched && erasable ? 0 : 1;
                verdict = !untouched ? QStringLiteral("an old firmware was synchronised")
                          : erasable ? QStringLiteral("not synchronised, as expected")
                                     : QStringLiteral("its erase was refused");
                app.quit();
            }
        } else if (disk && idle && controller.getDatabaseStatus() == ProjectEnums::SYNC_FAILED &&
                   ++settledPolls >= 3) {
            // Over, and not finished: nothing more would come.
            verdict = QStringLiteral("ended as failed with cause %1").arg(controller.syncFault());
            app.quit();
        } else if (syncedAfterConnection && idle && controller.getDatabaseStatus() == ProjectEnums::SYNCED &&
                   DbController::listResultsWithPendingFrames(patientsDir, shadow.serialNumber,
                                                              shadow.resetIndex)
                       .isEmpty() &&
                   ++settledPolls >= 3) {
            // Settled over several polls: a completion still queued would have moved on.
            exitCode = 0;
            verdict = QStringLiteral("synced");
            app.quit();
        }
        if (!idle)
            settledPolls = 0;
        if (clock.elapsed() > limitMs)
            app.quit();
    });
    poll.start(200);
    app.exec();

    const StoredCounts stored = StoredCounts::read(patientsDir);
    if (exitCode == 0 && syncedWhileFramesPending > 0) {
        exitCode = 1;
        verdict = QStringLiteral("reported synced %1 times while results lacked their frames")
                      .arg(syncedWhileFramesPending);
    }
    if (exitCode == 0 && parser.isSet(failureDuringFrames) && !failureShownDuringFrames) {
        exitCode = 1;
        verdict = QStringLiteral("the failure was shown only after the frame passes");
    }
    if (exitCode == 0 && disk && !(disk->refusedWrites() > 0 && fullShownDuringRecords)) {
        exitCode = 1;
        verdict = QStringLiteral("the full disk was not shown as such during the records");
    }
    if (exitCode == 0 && erasableBeforeTheEnd > 0) {
        exitCode = 1;
        verdict =
            QStringLiteral("erasable %1 times before the synchronisation finished").arg(erasableBeforeTheEnd);
    }
    if (exitCode == 0 && parser.isSet(expectLinkKept) && linkDrops > 0) {
        exitCode = 1;
        verdict = QStringLiteral("the link closed %1 times").arg(linkDrops);
    }
    if (exitCode == 0 && parser.isSet(expectUnchanged)) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("e2e_check"));
        db.setDatabaseName(databaseFile);
        if (db.open())
            QSqlQuery(db).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("e2e_check"));
        if (fileBytes() != bytesBefore) {
            exitCode = 1;
            verdict = QStringLiteral("the database file changed");
        }
    }
    if (exitCode == 0 && parser.isSet(expectContentOf)) {
        const QString otherPatients =
            QDir(parser.value(expectContentOf)).filePath(QDir(root).relativeFilePath(patientsDir));
        const QByteArray expected = StoredCounts::contentDigest(otherPatients);
        if (expected.isEmpty() || StoredCounts::contentDigest(patientsDir) != expected) {
            exitCode = 1;
            verdict = QStringLiteral("the database holds other than the one of %1")
                          .arg(parser.value(expectContentOf));
        }
    }
    if (exitCode == 0 && stored.hasDuplicates()) {
        exitCode = 1;
        verdict = QStringLiteral("duplicates stored");
    }
    if (exitCode == 0 && parser.isSet(expectResults) &&
        stored.results != parser.value(expectResults).toInt()) {
        exitCode = 1;
        verdict = QStringLiteral("expected %1 results").arg(parser.value(expectResults));
    }
    out << "e2e_sync: " << verdict << ": results " << stored.results << ", aberrometry frames "
        << stored.abeFrames << ", keratometry frames " << stored.kerFrames << ", seconds "
        << QString::number(clock.elapsed() / 1000.0, 'f', 1) << "\n";
    return exitCode;
}
