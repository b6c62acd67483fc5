// The memory of small programs beside the program's own journey (bench_memory), on the
// same renderer: the floor that Qt Quick, the controls and the 3-D library of the
// wavefront view take before any work of the program's.
//   window        a window with one text;
//   controls      the same library set-up as the program (QApplication, the Fusion style),
//                 with a login card's label, field and button on a Material pane;
//   view3d        the controls with the 3-D scatter view, set as the program sets it under
//                 a software renderer, holding two points;
//   view3dclosed  the controls, then that 3-D view opened and closed again, as the
//                 journey opens and closes one detailed result.
// Each peer runs in a process of its own (the bench starts itself again) with empty cache,
// settings and data folders of its own, as the program's journey gets them. Each is read
// at its first frame and 3 s later, as bench_memory reads the program's first stages;
// view3dclosed then opens the view, is read 2 s later, closes it and is read 2 s after
// that, as the journey's last stages are read.
//
// With --program FILE (the readings bench_memory wrote with BENCH_MEMORY_READINGS=FILE)
// it sets the program beside them: its first frame beside the controls' and its last
// reading, after the journey, beside the 3-D view's that was closed, with the excess.
// Figures only. Run it on an X server, as bench/run.sh memory does after the journey.
//   bench_memorypeer [--program FILE] [window|controls|view3d|view3dclosed ...]
//                    (all four when none is given)
#include "residentmemory.h"

#include <QApplication>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

const char* const kChild = "BENCH_MEMORY_PEER";

void emitReading(const QString& stage, const QString& peer)
{
    std::fputs(encodeReading(readMemory(stage, peer)).constData(), stdout);
    std::fflush(stdout);
}

// view3dclosed's later stages, from 3 s after the first frame: the view opened, then
// closed, as the journey's detailed result is.
void openAndClose(QQmlApplicationEngine& engine, QQuickWindow* window, const QString& peer)
{
    window->setProperty("viewOpen", true);
    QTimer::singleShot(2000, window, [&engine, window, peer] {
        emitReading(peer + QStringLiteral(", 3-D view open"), peer);
        window->setProperty("viewOpen", false);
        QTimer::singleShot(0, window, [&engine] { engine.collectGarbage(); });
        QTimer::singleShot(2000, window, [peer] {
            emitReading(peer + QStringLiteral(", 3-D view closed"), peer);
            QCoreApplication::quit();
        });
    });
}

int runPeer(int argc, char* argv[], const QString& peer)
{
    QApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/memorypeer/%1.qml").arg(peer)));
    auto* window =
        engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    if (!window) {
        std::fprintf(stderr, "bench_memorypeer: %s did not load\n", qPrintable(peer));
        return 1;
    }
    QMutex mutex;
    bool read = false;
    // Read on the render thread, as the first frame is shown.
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [&] {
            QMutexLocker lock(&mutex);
            if (read)
                return;
            read = true;
            emitReading(peer + QStringLiteral(", first frame"), peer);
            // As bench_memory does, for a heap profiler run around one peer
            // (BENCH_MEMORY_PEER=controls): ended at once, nothing torn down.
            if (qEnvironmentVariableIntValue("BENCH_MEMORY_END_AFTER") == 1)
                std::_Exit(0);
            QTimer::singleShot(3000, &app, [&engine, window, peer] {
                emitReading(peer + QStringLiteral(", 3 s later"), peer);
                if (window->property("viewOpen").isValid())
                    openAndClose(engine, window, peer);
                else
                    QCoreApplication::quit();
            });
        },
        Qt::DirectConnection);
    return app.exec();
}

const MemoryReading* find(const std::vector<MemoryReading>& readings, const QString& stage)
{
    for (const MemoryReading& r : readings)
        if (r.stage == stage)
            return &r;
    return nullptr;
}

// The program's reading beside a peer's, and the excess of RSS and PSS.
void printBeside(const MemoryReading& program, const MemoryReading* peer, double goalMb)
{
    std::printf("%-48s %8lld %8lld\n", qPrintable(QStringLiteral("program, ") + program.stage), program.rss,
                program.pss);
    if (!peer) {
        std::printf("  (no peer reading)\n");
        return;
    }
    std::printf("%-48s %8lld %8lld\n", qPrintable(peer->stage), peer->rss, peer->pss);
    std::printf("%-48s %8lld %8lld   (%.1f MB RSS, %.1f MB PSS; goal at most %.0f MB)\n",
                "  the program's excess", program.rss - peer->rss, program.pss - peer->pss,
                (program.rss - peer->rss) / 1024.0, (program.pss - peer->pss) / 1024.0, goalMb);
}

} // namespace

int main(int argc, char* argv[])
{
    const QByteArray child = qgetenv(kChild);
    if (!child.isEmpty())
        return runPeer(argc, argv, QString::fromUtf8(child));

    QString programFile;
    QStringList peers;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--program") == 0 && i + 1 < argc)
            programFile = QString::fromLocal8Bit(argv[++i]);
        else
            peers << QString::fromLocal8Bit(argv[i]);
    }
    if (peers.isEmpty())
        peers = {QStringLiteral("window"), QStringLiteral("controls"), QStringLiteral("view3d"),
                 QStringLiteral("view3dclosed")};

    std::vector<MemoryReading> readings;
    for (const QString& peer : peers) {
        QTemporaryDir folder;
        QProcess process;
        QProcessEnvironment env = withFreshCaches(QProcessEnvironment::systemEnvironment(), folder.path());
        env.insert(QString::fromLatin1(kChild), peer);
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QString::fromLocal8Bit(argv[0]), {});
        if (!process.waitForFinished(120000) || process.exitCode() != 0) {
            std::fprintf(stderr, "bench_memorypeer: %s failed\n", qPrintable(peer));
            return 1;
        }
        for (const QByteArray& line : process.readAllStandardOutput().split('\n'))
            if (line.startsWith("reading\t"))
                readings.push_back(decodeReading(line));
    }

    std::printf("bench_memorypeer: kB resident (RSS) and proportional (PSS), each peer on fresh caches\n"
                "%-40s %8s %8s %8s %8s %8s %8s\n",
                "peer, stage", "RSS", "PSS", "anon", "files", "malloc", "free");
    for (const MemoryReading& r : readings)
        std::printf("%-40s %8lld %8lld %8lld %8lld %8lld %8lld\n", qPrintable(r.stage), r.rss, r.pss,
                    r.anonymous, r.files, r.mallocInUse, r.mallocFree);
    std::printf("\nresident kB by kind of mapping, per reading (1 to %zu)\n", readings.size());
    printMemorySplit(readings);

    if (programFile.isEmpty())
        return 0;
    QFile file(programFile);
    std::vector<MemoryReading> program;
    if (file.open(QIODevice::ReadOnly))
        for (const QByteArray& line : file.readAll().split('\n'))
            if (line.startsWith("reading\t"))
                program.push_back(decodeReading(line));
    if (program.empty()) {
        std::fprintf(stderr, "bench_memorypeer: no readings of the program in %s\n", qPrintable(programFile));
        return 1;
    }
    std::printf("\nthe program beside its peers, kB %24s %8s\n", "RSS", "PSS");
    printBeside(program.front(), find(readings, QStringLiteral("controls, first frame")), 20);
    printBeside(program.back(), find(readings, QStringLiteral("view3dclosed, 3-D view closed")), 40);
    return 0;
}
