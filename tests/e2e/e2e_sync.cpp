// Whole-program run of the device synchronisation: the real facade, headless, in a
// temporary data folder, against the device at BRENVIK_SIMULATOR. It connects to the
// first device found, answers a security code from BRENVIK_SECURITY_CODE when asked,
// waits until the database is SYNCED with nothing pending, prints one summary line and
// exits 0; non-zero on failure or when the time limit passes.
//
//   e2e_sync [--data-dir DIR] [--timeout SECONDS] [--expect-results N] [--expect-no-sync]
#include "dbcontroller.h"
#include "devicesession.h"
#include "deviceshadowmanager.h"
#include "devicesynchronisation.h"
#include "e2esession.h"
#include "maincontroller.h"
#include "storedcounts.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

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
    parser.addOptions({dataDir, timeout, expectResults, expectNoSync});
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

    QElapsedTimer clock;
    clock.start();
    MainController controller;
    E2eSession::connectToFirstDevice(controller, qEnvironmentVariable("BRENVIK_SECURITY_CODE"));
    bool shadowSeen = false;
    bool syncedAfterConnection = false;
    QObject::connect(&controller, &MainController::deviceShadowUpdated, &controller,
                     [&] { shadowSeen = true; });
    QObject::connect(&controller, &MainController::dbStatusChanged, &controller, [&](int status, QString) {
        if (status == ProjectEnums::SYNCED && controller.bluetoothStatus() == ProjectEnums::CONNECTED)
            syncedAfterConnection = true;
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
        if (parser.isSet(expectNoSync)) {
            if (shadowSeen && shadowSeenAt < 0)
                shadowSeenAt = clock.elapsed();
            // Long enough for a synchronisation to have started if it were going to.
            if (shadowSeenAt >= 0 && clock.elapsed() - shadowSeenAt > 3000) {
                const bool untouched = StoredCounts::read(patientsDir).results == 0 && idle &&
                                       controller.getDatabaseStatus() == ProjectEnums::SYNCED;
                exitCode = untouched ? 0 : 1;
                verdict = untouched ? QStringLiteral("not synchronised, as expected")
                                    : QStringLiteral("an old firmware was synchronised");
                app.quit();
            }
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
