// The device synchronisation end to end: devicesim (a separate process) holds N
// results with their frames and serves them over loopback; the real facade fetches
// them into an empty patient database. Reports, per record, the CPU time of the whole
// process and of each of its threads (the interface thread with the facade and the
// Bluetooth manager, the socket workers' threads "Bt link DB" and "Bt link UI", the
// database worker, whose thread carries Qt's default name "QThread" like the idle job
// threads), from the moment the synchronisation starts (the first SYNCING) to its end,
// and how often each thread waited (gave up its CPU until something woke it) per write
// transaction, that is per records packet or frame page.
// The waits of the program are scaled down so that the pacing of the requests does not
// dominate. Then prints a digest of what was stored (the sqlite3 program's dump of the
// results and frame tables), so that two builds can be shown to store the same, the
// number of write transactions committed (one per records packet and per frame page),
// the acknowledgements the simulated device received (how many, and the SHA-256 of
// their message ids in the order they came, per connection), and the load of the machine.
//
//   bench_sync DEVICESIM [results (5000)] [time scale (0.01)]
#include "cputime.h"
#include "dbcontroller.h"
#include "devicesession.h"
#include "deviceshadowmanager.h"
#include "devicesynchronisation.h"
#include "dumpdigest.h"
#include "intervals.h"
#include "maincontroller.h"
#include "simulateddevice.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>

#include <atomic>
#include <ctime>

namespace {
// Write transactions committed on any connection of the process (the SQLite library is
// the one Qt's driver uses): a commit hook on every connection opened.
std::atomic<int> commits{0};
int countCommit(void*)
{
    ++commits;
    return 0;
}
int installCommitCounter(sqlite3* db, char**, const sqlite3_api_routines*)
{
    sqlite3_commit_hook(db, countCommit, nullptr);
    return SQLITE_OK;
}

// CPU nanoseconds of every thread of the process by thread id, with its name, and the
// times it gave up its CPU to wait (each a wake-up later).
struct ThreadCpu
{
    QString name;
    qint64 ns = 0;
    qint64 waits = 0;
};

qint64 voluntarySwitches(const QByteArray& status)
{
    for (const QByteArray& line : status.split('\n'))
        if (line.startsWith("voluntary_ctxt_switches:"))
            return line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    return 0;
}
QMap<qint64, ThreadCpu> threadCpu()
{
    QMap<qint64, ThreadCpu> threads;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        QFile schedstat(tasks.filePath(tid + QStringLiteral("/schedstat")));
        QFile status(tasks.filePath(tid + QStringLiteral("/status")));
        if (!comm.open(QIODevice::ReadOnly) || !schedstat.open(QIODevice::ReadOnly) ||
            !status.open(QIODevice::ReadOnly))
            continue;
        threads.insert(tid.toLongLong(), {QString::fromUtf8(comm.readAll().trimmed()),
                                          schedstat.readAll().split(' ').value(0).toLongLong(),
                                          voluntarySwitches(status.readAll())});
    }
    return threads;
}

// The CPU seconds and the waits of each group of threads between the two snapshots;
// threads that began after the first count from zero.
struct GroupCpu
{
    double seconds = 0;
    qint64 waits = 0;
};
QMap<QString, GroupCpu> cpuByThread(const QMap<qint64, ThreadCpu>& before,
                                    const QMap<qint64, ThreadCpu>& after)
{
    QMap<QString, GroupCpu> groups;
    const qint64 pid = QCoreApplication::applicationPid();
    for (auto it = after.constBegin(); it != after.constEnd(); ++it) {
        const QString group = it.key() == pid ? QStringLiteral("interface") : it.value().name;
        groups[group].seconds += double(it.value().ns - before.value(it.key()).ns) / 1e9;
        groups[group].waits += it.value().waits - before.value(it.key()).waits;
    }
    return groups;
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

    const QString acknowledgements = data.filePath(QStringLiteral("acknowledgements.txt"));
    QProcess sim;
    if (!startSimulatedDevice(sim, devicesim,
                              {QStringLiteral("--results"), QString::number(results),
                               QStringLiteral("--records-per-page"), QStringLiteral("25"),
                               QStringLiteral("--record-acknowledgements"), acknowledgements})) {
        fprintf(stderr, "bench_sync: devicesim did not start\n");
        return 1;
    }

    const QString patientsDir =
        QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/patients");
    QDir().mkpath(patientsDir);
    DbController(patientsDir).initializeDatabase();
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(installCommitCounter));

    QElapsedTimer wall;
    wall.start();
    MainController controller;
    // From the first SYNCING on: connecting and pairing are no cost of a result.
    double processStart = -1;
    QMap<qint64, ThreadCpu> threadsAtStart;
    QElapsedTimer syncWall;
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
        if (status == ProjectEnums::SYNCING && processStart < 0) {
            processStart = CpuTime::processMs() / 1e3;
            threadsAtStart = threadCpu();
            commits = 0;
            syncWall.start();
        }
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
    const double processCpu = CpuTime::processMs() / 1e3 - processStart;
    const QMap<QString, GroupCpu> threads = cpuByThread(threadsAtStart, threadCpu());
    const int transactions = commits;
    const double syncSeconds = syncWall.elapsed() / 1000.0;
    sim.kill();
    sim.waitForFinished();
    QFile loadavg(QStringLiteral("/proc/loadavg"));
    loadavg.open(QIODevice::ReadOnly);
    const QByteArray load = loadavg.readAll().trimmed();
    printf("bench_sync: %d records with frames, time scale %s: wall %.1f s (synchronisation %.1f s); process "
           "CPU %.2f s, %.3f ms per record%s; load average %s\n",
           results, scale.constData(), wall.elapsed() / 1000.0, syncSeconds, processCpu,
           processCpu * 1000.0 / results, code ? " — did not finish" : "", load.constData());
    double listed = 0;
    for (auto it = threads.constBegin(); it != threads.constEnd(); ++it) {
        listed += it.value().seconds;
        printf("bench_sync:   thread %-14s %.3f ms per record, %.2f waits per write transaction\n",
               qPrintable(it.key()), it.value().seconds * 1000.0 / results,
               transactions ? double(it.value().waits) / transactions : 0.0);
    }
    printf("bench_sync:   threads ended during the run %.3f ms per record\n",
           (processCpu - listed) * 1000.0 / results);
    printf("bench_sync: %d write transactions committed during the synchronisation\n", transactions);
    QFile acknowledged(acknowledgements);
    acknowledged.open(QIODevice::ReadOnly);
    QMap<QByteArray, QList<QByteArray>> ids;
    for (const QByteArray& line : acknowledged.readAll().split('\n'))
        if (const QList<QByteArray> words = line.split(' '); words.size() == 2)
            ids[words.at(0)].append(words.at(1));
    for (auto it = ids.constBegin(); it != ids.constEnd(); ++it)
        printf(
            "bench_sync: %lld acknowledgements received by the device's %s connection, SHA-256 of their "
            "ids in order: %s\n",
            qlonglong(it.value().size()), it.key().constData(),
            QCryptographicHash::hash(it.value().join(' '), QCryptographicHash::Sha256).toHex().constData());
    const QByteArray digest = dumpDigest(DbController::databaseFilePath(patientsDir),
                                         {"results", "aberrometry_db", "keratometry_db"});
    if (!digest.isEmpty())
        printf("bench_sync: stored results and frames, SHA-256 of their dump: %s\n", digest.constData());
    return code;
}
