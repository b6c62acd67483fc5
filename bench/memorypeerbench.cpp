// The memory of three small programs beside the program's own journey (bench_memory), on
// the same renderer: the floor that Qt Quick, the controls and the 3-D library of the
// wavefront view take before any work of the program's.
//   window    a window with one text;
//   controls  the same library set-up as the program (QApplication, the Fusion style),
//             with a login card's label, field and button on a Material pane;
//   view3d    the controls with the 3-D scatter view, set as the program sets it under a
//             software renderer, holding two points.
// Each peer runs in a process of its own (the bench starts itself again), read at its
// first frame and 3 s later, as bench_memory reads the program's first stages. Figures
// only. Run it on an X server, as bench/run.sh memory does after the journey.
//   bench_memorypeer [window|controls|view3d ...]    (all three when none is given)
#include "residentmemory.h"

#include <QApplication>
#include <QMutex>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>
#include <vector>

namespace {

const char* const kChild = "BENCH_MEMORY_PEER";

// One reading as a line the parent reads back: stage, then name=value pairs.
QByteArray encode(const MemoryReading& r)
{
    QByteArray line = "reading\t" + r.stage.toUtf8();
    const auto add = [&line](const QString& name, qint64 value) {
        line += '\t' + name.toUtf8() + '=' + QByteArray::number(value);
    };
    add(QStringLiteral("rss"), r.rss);
    add(QStringLiteral("pss"), r.pss);
    add(QStringLiteral("anon"), r.anonymous);
    add(QStringLiteral("files"), r.files);
    add(QStringLiteral("malloc"), r.mallocInUse);
    for (auto it = r.split.cbegin(); it != r.split.cend(); ++it)
        add(QStringLiteral("split:") + it.key(), it.value());
    return line + '\n';
}

MemoryReading decode(const QByteArray& line)
{
    const QList<QByteArray> fields = line.split('\t');
    MemoryReading r;
    r.stage = QString::fromUtf8(fields.value(1));
    for (qsizetype i = 2; i < fields.size(); ++i) {
        const qsizetype eq = fields[i].lastIndexOf('=');
        const QString name = QString::fromUtf8(fields[i].left(eq));
        const qint64 value = fields[i].mid(eq + 1).toLongLong();
        if (name == QLatin1String("rss"))
            r.rss = value;
        else if (name == QLatin1String("pss"))
            r.pss = value;
        else if (name == QLatin1String("anon"))
            r.anonymous = value;
        else if (name == QLatin1String("files"))
            r.files = value;
        else if (name == QLatin1String("malloc"))
            r.mallocInUse = value;
        else if (name.startsWith(QLatin1String("split:")))
            r.split[name.mid(6)] = value;
    }
    return r;
}

int runPeer(int argc, char* argv[], const QString& peer)
{
    QApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/memorypeer/%1.qml").arg(peer)));
    auto* window = engine.rootObjects().isEmpty() ? nullptr
                                                  : qobject_cast<QQuickWindow*>(engine.rootObjects().first());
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
            std::fputs(encode(readMemory(peer + QStringLiteral(", first frame"), peer)).constData(), stdout);
            std::fflush(stdout);
            QTimer::singleShot(3000, &app, [&app, peer] {
                std::fputs(encode(readMemory(peer + QStringLiteral(", 3 s later"), peer)).constData(), stdout);
                std::fflush(stdout);
                app.quit();
            });
        },
        Qt::DirectConnection);
    return app.exec();
}

} // namespace

int main(int argc, char* argv[])
{
    const QByteArray child = qgetenv(kChild);
    if (!child.isEmpty())
        return runPeer(argc, argv, QString::fromUtf8(child));

    QStringList peers;
    for (int i = 1; i < argc; ++i)
        peers << QString::fromLocal8Bit(argv[i]);
    if (peers.isEmpty())
        peers = {QStringLiteral("window"), QStringLiteral("controls"), QStringLiteral("view3d")};

    std::vector<MemoryReading> readings;
    for (const QString& peer : peers) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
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
                readings.push_back(decode(line));
    }

    std::printf("bench_memorypeer: kB resident (RSS) and proportional (PSS)\n%-40s %8s %8s %8s %8s %8s\n",
                "peer, stage", "RSS", "PSS", "anon", "files", "malloc");
    for (const MemoryReading& r : readings)
        std::printf("%-40s %8lld %8lld %8lld %8lld %8lld\n", qPrintable(r.stage), r.rss, r.pss, r.anonymous,
                    r.files, r.mallocInUse);
    std::printf("\nresident kB by kind of mapping, per reading (1 to %zu)\n", readings.size());
    printMemorySplit(readings);
    return 0;
}
