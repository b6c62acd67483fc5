// The device synchronisation end to end: devicesim (a separate process) holds N
// results with their frames and serves them over loopback; the real facade fetches
// them into an empty patient database. Reports the CPU time of the GUI thread (the
// facade, the Bluetooth manager and its socket workers) and of the whole process
// (including the database worker) per record. The waits of the program are scaled
// down so that the pacing of the requests does not dominate. Then prints a digest of what
// was stored (the sqlite3 program's dump of the results and frame tables), so that two
// builds can be shown to store the same.
//
//   bench_sync DEVICESIM [results (5000)] [time scale (0.01)]
#include "dbcontroller.h"
#include "devicesession.h"
#include "deviceshadowmanager.h"
#include "devicesynchronisation.h"
#include "intervals.h"
#include "maincontroller.h"
#include "simulateddevice.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <ctime>

namespace {
// The SHA-256 of the sqlite3 program's dump of the stored results and frames; empty
// when the program is missing.
QByteArray storedDigest(const QString& databaseFile)
{
    QProcess tool;
    tool.start(QStringLiteral("sqlite3"),
               {databaseFile, QStringLiteral(".dump results aberrometry_db keratometry_db")});
    if (!tool.waitForFinished(120000) || tool.exitCode() != 0)
        return {};
    return QCryptographicHash::hash(tool.readAllStandardOutput(), QCryptographicHash::Sha256).toHex();
}

double cpuSeconds(clockid_t clock)
{
    timespec time{};
    clock_gettime(clock, &time);
    return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
}
} // namespace

int main(int argc, char* argv[])
{
    if (argc < 2) {
        fprintf(stderr, "usage: bench_sync DEVICESIM [results] [time scale]\n");
        return 2;
    }
    const QString devicesim = QString::fromLocal8Bit(argv[1]);
    const int results = argc > 2 ? atoi(argv[2]) : 5000;
    const QByteArray scale = argc > 3 ? QByteArray(argv[3]) : QByteArray("0.01");
    qputenv("BRENVIK_TIME_SCALE", scale);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir data;
    for (const char* variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(variable, (data.path() + QLatin1Char('/') + QString::fromLatin1(variable)).toUtf8());

    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Brenvik-bench"));
    QtMessageHandler quiet = [](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type >= QtWarningMsg)
            fprintf(stderr, "%s\n", qPrintable(text));
    };
    qInstallMessageHandler(quiet);

    QProcess sim;
    if (!startSimulatedDevice(sim, devicesim,
                              {QStringLiteral("--results"), QString::number(results),
                               QStringLiteral("--records-per-page"), QStringLiteral("25")})) {
        fprintf(stderr, "bench_sync: devicesim did not start\n");
        return 1;
    }

    const QString patientsDir =
        QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/patients");
    QDir().mkpath(patientsDir);
    DbController(patientsDir).initializeDatabase();

    const double threadStart = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const double processStart = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    QElapsedTimer wall;
    wall.start();
    MainController controller;
    bool connectAsked = false;
    bool synced = false;
    QObject::connect(&controller, &MainController::bluetoothStatusChanged, &controller,
                     [&](int status, QString, QString mac, QString) {
                         if (status == ProjectEnums::SCANNING && !mac.isEmpty() && !connectAsked) {
                             connectAsked = true;
                             controller.connectToDevice(mac);
                         }
                     });
    QObject::connect(&controller, &MainController::dbStatusChanged, &controller, [&](int status, QString) {
        synced = synced ||
                 (status == ProjectEnums::SYNCED && controller.bluetoothStatus() == ProjectEnums::CONNECTED);
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        const DeviceSessionState& s = controller.deviceSession().synchronisation().state();
        const t_DeviceShadow& shadow = controller.deviceSession().shadow().deviceShadow();
        if (synced && s.syncPhase == 0 && !s.dbSyncInProgress && s.jobsAtWorker.isEmpty() &&
            DbController::listResultsWithPendingFrames(patientsDir, shadow.serialNumber, shadow.resetIndex)
                .isEmpty())
            app.quit();
        if (wall.elapsed() > 3600 * 1000)
            app.exit(1);
    });
    poll.start(500);
    const int code = app.exec();
    const double threadCpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - threadStart;
    const double processCpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processStart;
    sim.kill();
    sim.waitForFinished();
    printf(
        "bench_sync: %d records with frames, time scale %s: wall %.1f s; GUI thread CPU %.2f s (%.3f ms per "
        "record); process CPU %.2f s (%.3f ms per record)%s\n",
        results, scale.constData(), wall.elapsed() / 1000.0, threadCpu, threadCpu * 1000.0 / results,
        processCpu, processCpu * 1000.0 / results, code ? " — did not finish" : "");
    const QByteArray digest = storedDigest(DbController::databaseFilePath(patientsDir));
    if (!digest.isEmpty())
        printf("bench_sync: stored results and frames, SHA-256 of their dump: %s\n", digest.constData());
    return code;
}
