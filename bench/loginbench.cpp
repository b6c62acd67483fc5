// The login of the whole program (qrc:/main, headless) on a patient database of 10,000
// results (or as many as asked), each with its aberrometry (80) and keratometry (170)
// frames: from the Return that logs in to the records page listing its rows. The PIN
// is typed once the login page shows and the start-up has opened the database, so the
// database worker is still checking the file whole when the Return comes, as for a
// user who logs in within the first seconds. A timer that ticks every millisecond on
// the interface thread gives its longest time away from the event loop; the interface
// thread's own CPU time is read beside the wall clock. Also the longest stall in the
// three seconds after the rows are listed. Runs on a new profile (the program's cache
// folder empty, as at the first login), on a second start (the cache as the run before
// left it, the file in the page cache: warm) and with the file's pages dropped from the
// page cache first (cold). The last column counts the compiled QML documents (.qmlc,
// .jsc) the program left in its cache folder. With --compare, the bench_login of
// another build is measured beside this one, the two taking turns, each with a cache
// folder of its own. Figures only: nothing is asserted.
//
// Usage: bench_login [runs = 3] [results = 10000] [--compare OTHER_BENCH_LOGIN]
#include "applicationstartup.h"
#include "cputime.h"
#include "dbcontroller.h"
#include "maincontroller.h"
#include "recordsfixture.h"
#include "windowobjects.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

namespace {
const char kPin[] = "1357";
constexpr int kAfterMs = 3000;

// What this process is: the bench, or the program it starts for a first start
// ("--setup") or for one measured login ("--measure").
enum class Role { Bench, Setup, Measure };
Role g_role = Role::Bench;

QQuickWindow* programWindow()
{
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (auto* quick = qobject_cast<QQuickWindow*>(window))
            return quick;
    }
    return nullptr;
}

MainController* facade(QQuickWindow* window)
{
    QQmlEngine* engine = window ? qmlEngine(window) : nullptr;
    const int type = qmlTypeId("BrenvikSolo.Cpp.Extensions", 1, 0, "MainController");
    return engine && type >= 0 ? engine->singletonInstance<MainController*>(type) : nullptr;
}

// Calls `step` every `ms` until it answers true.
void every(int ms, std::function<bool()> step)
{
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, step] {
        if (step()) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(ms);
}

// A first start: the PIN is set up, the initialisation makes the empty database and
// the program ends, printing its patients folder.
void setUp()
{
    every(10, [] {
        MainController* controller = facade(programWindow());
        if (!controller)
            return false;
        controller->generatePUK(QString::fromLatin1(kPin));
        std::printf("patients=%s\n", qPrintable(controller->getPatientsDir()));
        std::fflush(stdout);
        QObject::connect(controller, &MainController::databaseUpdated, QCoreApplication::instance(),
                         &QCoreApplication::quit);
        return true;
    });
}

// One measured login; prints "figures=<return at> <listed after> <longest stall>
// <cpu> <stall after> <rows>" and ends the program.
class LoginRun : public QObject
{
public:
    void start()
    {
        m_sinceStart.start();
        // Queued now, before the program's window and its database job exist, so it runs
        // first in the event loop: before the job's answer is delivered.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (MainController* controller = facade(programWindow()))
                    connect(controller, &MainController::databaseUpdated, this, [this] { m_opened = true; });
                every(1, [this] { return prepare(); });
            },
            Qt::QueuedConnection);
    }

private:
    bool prepare()
    {
        QQuickWindow* window = programWindow();
        MainController* controller = facade(window);
        if (!controller || !m_opened || !WindowObjects::find(window, QStringLiteral("loginButton")))
            return false;
        m_window = window;
        // The field has the focus as the page shows.
        for (const char digit : QByteArray(kPin))
            QTest::keyClick(window, digit);
        QTimer::singleShot(0, this, [this] { pressReturn(); });
        return true;
    }

    void pressReturn()
    {
        m_figures.returnAt = m_sinceStart.nsecsElapsed() / 1e6;
        m_clock.start();
        m_cpuAtReturn = CpuTime::threadMs();
        m_lastTick = 0;
        m_ticker.setTimerType(Qt::PreciseTimer);
        connect(&m_ticker, &QTimer::timeout, this, [this] { tick(); });
        m_ticker.start(1);
        // The login and the main view's creation run inside the key's handler.
        QTest::keyClick(m_window, Qt::Key_Return);
    }

    void tick()
    {
        const double now = m_clock.nsecsElapsed() / 1e6;
        const double gap = now - m_lastTick;
        m_lastTick = now;
        if (m_figures.listedAt < 0) {
            m_figures.longestStall = std::max(m_figures.longestStall, gap);
            const int rows = listedRows();
            if (rows > 0) {
                m_figures.listedAt = now;
                m_figures.cpuToListed = CpuTime::threadMs() - m_cpuAtReturn;
                m_figures.rows = rows;
            }
            return;
        }
        m_figures.stallAfter = std::max(m_figures.stallAfter, gap);
        if (now - m_figures.listedAt > kAfterMs) {
            m_ticker.stop();
            std::printf("figures=%.1f %.1f %.1f %.1f %.1f %d\n", m_figures.returnAt, m_figures.listedAt,
                        m_figures.longestStall, m_figures.cpuToListed, m_figures.stallAfter, m_figures.rows);
            std::fflush(stdout);
            // Without the teardown: on a cold disk the worker may still be checking the
            // file, and the facade would wait for it and then end its thread.
            std::_Exit(0);
        }
    }

    int listedRows() const
    {
        QObject* page = WindowObjects::find(m_window, QStringLiteral("recordsPage"));
        QObject* model = page ? page->property("__myDeviceRecords").value<QObject*>() : nullptr;
        return model ? model->property("count").toInt() : 0;
    }

    struct Figures
    {
        double returnAt = 0;
        double listedAt = -1;
        double longestStall = 0;
        double cpuToListed = 0;
        double stallAfter = 0;
        int rows = 0;
    };

    QElapsedTimer m_sinceStart;
    QElapsedTimer m_clock;
    QTimer m_ticker;
    QQuickWindow* m_window = nullptr;
    bool m_opened = false;
    double m_lastTick = 0;
    double m_cpuAtReturn = 0;
    Figures m_figures;
};

void startRole()
{
    if (g_role == Role::Setup)
        setUp();
    else if (g_role == Role::Measure) {
        auto* run = new LoginRun;
        run->setParent(QCoreApplication::instance());
        run->start();
    }
}

// Runs `program` (this one unless given) in `role` with the data folders under `root`
// and the cache folder `cache`; its output.
QString runProgram(const QString& root, const QString& role, const QString& cache = QString(),
                   const QString& program = QString())
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"})
        env.insert(QString::fromLatin1(variable),
                   root + QLatin1Char('/') + QString::fromLatin1(variable).toLower());
    env.insert(QStringLiteral("XDG_CACHE_HOME"),
               cache.isEmpty() ? root + QStringLiteral("/xdg_cache_home") : cache);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // A simulated adapter with no device behind it: no Bluetooth stack is asked.
    env.insert(QStringLiteral("BRENVIK_SIMULATOR"), QStringLiteral("127.0.0.1:9"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program.isEmpty() ? QCoreApplication::applicationFilePath() : program, {role});
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

QString valueOf(const QString& output, const QString& key)
{
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        if (line.startsWith(key + QLatin1Char('=')))
            return line.mid(key.size() + 1).trimmed();
    }
    return QString();
}

// Drops the file's pages from the page cache, as after a restart of the computer.
void dropFromCache(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

// The QML documents compiled at run time and kept under the cache folder.
int compiledDocuments(const QString& cache)
{
    int count = 0;
    QDirIterator it(cache, {QStringLiteral("*.qmlc"), QStringLiteral("*.jsc")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++count;
    }
    return count;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : (v.size() % 2 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]));
}

// One of the programs measured: this build's, or the one it is compared with.
struct Program
{
    QString label;
    QString path;
    QString cache;
    std::vector<double> stalls, cpus, listed;
};

int bench(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString other;
    if (const int at = args.indexOf(QStringLiteral("--compare")); at >= 0 && at + 1 < args.size()) {
        other = QFileInfo(args.at(at + 1)).absoluteFilePath();
        args.remove(at, 2);
    }
    const int runs = args.size() > 0 ? std::max(1, args.at(0).toInt()) : 3;
    const int results = args.size() > 1 ? std::max(2, args.at(1).toInt()) : 10000;
    QTemporaryDir root;
    const QString patientsDir = valueOf(runProgram(root.path(), QStringLiteral("--setup")), "patients");
    if (patientsDir.isEmpty()) {
        std::printf("bench_login: the first start did not end\n");
        return 1;
    }
    QList<RecordsFixture::ResultSet> sets;
    QList<RecordsFixture::Patient> patients;
    const QDateTime start(QDate(2024, 1, 1), QTime(9, 0));
    for (int p = 0; p < 500; ++p)
        patients.append(
            {QStringLiteral("P%1").arg(p, 4, 10, QLatin1Char('0')), QStringLiteral("Name %1").arg(p)});
    for (int i = 0; i < results / 2; ++i)
        sets.append({QStringLiteral("N%1").arg(1000 + i % 20), 1, i + 1, start.addSecs(600LL * i),
                     i % 5 == 4 ? QString() : patients.at(i % patients.size()).studyId});
    if (!RecordsFixture::store(patientsDir, sets, patients) ||
        !RecordsFixture::addFrames(patientsDir, 80, 170)) {
        std::printf("bench_login: the fixture could not be written\n");
        return 1;
    }
    std::vector<Program> programs{
        {QStringLiteral("this"), QString(), root.filePath(QStringLiteral("cache-this")), {}, {}, {}}};
    if (!other.isEmpty())
        programs.push_back(
            {QStringLiteral("other"), other, root.filePath(QStringLiteral("cache-other")), {}, {}, {}});
    const QString file = DbController::databaseFilePath(patientsDir);
    std::printf("bench_login: %d results, 80 + 170 frames each, file %.1f MB; ms from the Return\n", results,
                QFileInfo(file).size() / 1048576.0);
    if (!other.isEmpty())
        std::printf("other: %s\n", qPrintable(other));
    std::printf("%-6s %-6s %4s %10s %10s %14s %12s %12s %6s %6s\n", "", "start", "run", "Return at", "listed",
                "longest stall", "cpu", "stall after", "rows", "qmlc");
    enum class Start { New, Warm, Cold };
    for (const Start kind : {Start::New, Start::Warm, Start::Cold}) {
        const char* name = kind == Start::New ? "new" : kind == Start::Warm ? "warm" : "cold";
        for (Program& program : programs)
            program.stalls.clear(), program.cpus.clear(), program.listed.clear();
        for (int run = 1; run <= runs; ++run) {
            // Taking turns, so that neither always meets the same load.
            for (size_t i = 0; i < programs.size(); ++i) {
                Program& program = programs[(i + run) % programs.size()];
                if (kind == Start::New)
                    QDir(program.cache).removeRecursively();
                if (kind == Start::Cold)
                    dropFromCache(file);
                const QStringList f =
                    valueOf(runProgram(root.path(), QStringLiteral("--measure"), program.cache, program.path),
                            "figures")
                        .split(QLatin1Char(' '), Qt::SkipEmptyParts);
                if (f.size() != 6) {
                    std::printf("%-6s %-6s %4d   the login did not list the records\n",
                                qPrintable(program.label), name, run);
                    continue;
                }
                std::printf("%-6s %-6s %4d %10s %10s %14s %12s %12s %6s %6d\n", qPrintable(program.label),
                            name, run, qPrintable(f[0]), qPrintable(f[1]), qPrintable(f[2]), qPrintable(f[3]),
                            qPrintable(f[4]), qPrintable(f[5]), compiledDocuments(program.cache));
                std::fflush(stdout);
                program.listed.push_back(f[1].toDouble());
                program.stalls.push_back(f[2].toDouble());
                program.cpus.push_back(f[3].toDouble());
            }
        }
        for (const Program& program : programs)
            std::printf("%-6s %-6s %4s %10s %10.1f %14.1f %12.1f\n", qPrintable(program.label), name, "med",
                        "", median(program.listed), median(program.stalls), median(program.cpus));
        std::fflush(stdout);
    }
    return 0;
}
} // namespace

Q_COREAPP_STARTUP_FUNCTION(startRole)

int main(int argc, char* argv[])
{
    const QString role = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (role == QLatin1String("--setup"))
        g_role = Role::Setup;
    else if (role == QLatin1String("--measure"))
        g_role = Role::Measure;
    if (g_role == Role::Bench)
        return bench(argc, argv);
    return runApplication(argc, argv, QUrl(QStringLiteral("qrc:/main")));
}
