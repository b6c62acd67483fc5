// The memory of the whole program along a user's first journey: the real program from
// qrc:/main against devicesim (the keratometry model, N result sets with their frames)
// in an empty data folder. It reads the process's resident and proportional set sizes
// from /proc at each stage, with the split of where they lie, the seconds since the
// process started and the CPU time it has used:
//   1. the first frame, the login on an empty patient database;
//   2. the login 3 s later, once what is made after the first frame is made;
//   3. after the PIN set-up, the login, the connection and the synchronisation of the
//      N result sets, on the connected page;
//   4. one detailed result open and ready (its analysis, pictures and 3-D view shown);
//   5. back on the connected page after the detailed result closed.
// Figures only: nothing is asserted. One journey per process, since memory does not go
// back to where it was; run it several times and take medians. The program's waits are
// scaled down (BRENVIK_TIME_SCALE, 0.05 unless set) so that the synchronisation does not
// wait on its pacing.
//
// The 3-D view needs OpenGL: run it on an X server, as bench/run.sh memory [result sets]
// does.
// bench_memorypeer reads small programs the same way, beside it. The program starts on
// empty cache, settings and data folders of its own (XDG_CACHE_HOME and the others, which
// the e2e start sets), as each peer does. With BENCH_MEMORY_READINGS=FILE the readings are
// also written to FILE, for bench_memorypeer --program FILE to set beside the peers'.
//
// Each opening of the detailed results is timed from the click to the page's saying it is
// ready, and to the frame after that, with the longest time the interface thread did not
// come back to its event loop until half a second after that frame. With --openings N it
// closes and opens the detailed results again, N openings in all.
//
//   bench_memory DEVICESIM [result sets (5000)] [--timeout SECONDS per step (60)]
//                [--openings N (1)]
#include "devicesession.h"
#include "devicesynchronisation.h"
#include "maincontroller.h"
#include "projectenums.h"
#include "residentmemory.h"
#include "simulateddevice.h"
#include "storedcounts.h"
#include "uiscript.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

constexpr int kPin = 2580;
const QString kSecurityCode = QStringLiteral("4711");

void countLayers(QQuickItem* item, MemoryReading& reading)
{
    if (!item->isVisible())
        return;
    auto* layer = item->property("layer").value<QObject*>();
    if (layer && layer->property("enabled").toBool()) {
        ++reading.layers;
        reading.layerPixels += qint64(item->width()) * qint64(item->height());
    }
    for (QQuickItem* child : item->childItems())
        countLayers(child, reading);
}

class MemoryJourney : public UiScript
{
public:
    MemoryJourney(int resultSets, int openings)
        : UiScript(QStringLiteral("bench_memory"))
        , m_resultSets(resultSets)
        , m_openings(openings)
    {
        m_clock.start();
        m_ticker.setTimerType(Qt::PreciseTimer);
        m_ticker.setInterval(1);
        QObject::connect(&m_ticker, &QTimer::timeout, [this] { tick(); });
    }

    ~MemoryJourney() override { report(); }

private:
    void plan() override
    {
        // Read on the render thread, as the first frame is shown.
        m_firstFrame = QObject::connect(
            window(), &QQuickWindow::frameSwapped, window(),
            [this] {
                QMutexLocker lock(&m_mutex);
                if (m_readings.empty()) {
                    m_readings.push_back(readMemory(QStringLiteral("first frame (login, empty database)")));
                    endIfAsked();
                }
            },
            Qt::DirectConnection);
        until(QStringLiteral("the first frame is shown"), [this] {
            QMutexLocker lock(&m_mutex);
            return !m_readings.empty();
        });
        act(QStringLiteral("stop watching frames"), [this] { return QObject::disconnect(m_firstFrame); });
        settleAndRead(QStringLiteral("login, 3 s after the first frame"), 3000);
        layersOf(0);

        planLogin(QString::number(kPin));
        planConnect(kSecurityCode);
        until(QStringLiteral("the result sets are synchronised and shown"), [this] {
            auto* facade = qobject_cast<MainController*>(this->facade());
            return facade && facade->getDatabaseStatus() == ProjectEnums::SYNCED &&
                   facade->deviceSession().synchronisation().isSyncSettled() &&
                   StoredCounts::read(facade->getPatientsDir()).results >= m_resultSets &&
                   read(QStringLiteral("deviceConnectedPage"), "__anyResults").toBool();
        });
        settleAndRead(QStringLiteral("synchronised, connected page"), 2000);

        planOpening();
        settleAndRead(QStringLiteral("one detailed result open"), 2000);
        layersOf(3);
        planClosing();
        settleAndRead(QStringLiteral("detailed results closed"), 2000);
        for (int i = 1; i < m_openings; ++i) {
            planOpening();
            planClosing();
            act(QStringLiteral("wait"), [this] {
                m_waitStart = m_clock.elapsed();
                return true;
            });
            until(QStringLiteral("let it settle"),
                  [this] { return m_clock.elapsed() - m_waitStart >= 1000; });
        }
    }

    // A click on a result card's detailed results button, timed from the click to the
    // page's saying it is ready and to the frame after that, with the longest time the
    // interface thread did not come back to its event loop meanwhile (a timer that ticks
    // every millisecond).
    void planOpening()
    {
        act(QStringLiteral("scroll the first result card into view"), [this] { return scrollIntoView(); });
        act(QStringLiteral("open the detailed results of a result card"), [this] {
            m_timings.push_back({});
            m_openClock.start();
            m_lastTick = 0;
            m_ticker.start();
            return click(visibleItem(window()->contentItem(), QStringLiteral("detailedResultBtn")));
        });
        until(QStringLiteral("the detailed results are ready"), [this] { return m_timings.back().watched; });
    }

    void planClosing()
    {
        act(QStringLiteral("close the detailed results"), [this] {
            QQuickItem* page = detailedResults();
            return page && QMetaObject::invokeMethod(page, "returnBtnClicked");
        });
        until(QStringLiteral("the connected page shows again"),
              [this] { return sectionPage() == QLatin1String("DeviceConnectedPage"); });
    }

    void tick()
    {
        Opening& opening = m_timings.back();
        const double now = m_openClock.nsecsElapsed() / 1e6;
        opening.longestStall = std::max(opening.longestStall, now - m_lastTick);
        if (now - m_lastTick > 50)
            opening.stalls +=
                QStringLiteral(" %1+%2").arg(m_lastTick, 0, 'f', 0).arg(now - m_lastTick, 0, 'f', 0);
        m_lastTick = now;
        // Watched until half a second after the frame that shows the page ready: the 3-D
        // view takes its points a few frames after it is there.
        if (opening.readyFrame >= 0 && now > opening.readyFrame + 500) {
            m_ticker.stop();
            opening.watched = true;
            return;
        }
        QQuickItem* page = detailedResults();
        if (opening.ready < 0 && page && page->property("ready").toBool()) {
            opening.ready = now;
            m_readyFrame = QObject::connect(window(), &QQuickWindow::frameSwapped, window(), [this] {
                m_timings.back().readyFrame = m_openClock.nsecsElapsed() / 1e6;
                QObject::disconnect(m_readyFrame);
            });
            window()->update();
        }
    }

    void settleAndRead(const QString& stage, int waitMs)
    {
        act(QStringLiteral("wait"), [this] {
            m_waitStart = m_clock.elapsed();
            return true;
        });
        until(QStringLiteral("let it settle"),
              [this, waitMs] { return m_clock.elapsed() - m_waitStart >= waitMs; });
        act(QStringLiteral("read the memory: ") + stage, [this, stage] {
            QMutexLocker lock(&m_mutex);
            m_readings.push_back(readMemory(stage));
            endIfAsked();
            return true;
        });
    }

    // With BENCH_MEMORY_END_AFTER=N the process ends at once after its Nth reading, with
    // nothing torn down, so that a heap profiler run around it (heaptrack) counts what was
    // held then as never freed.
    void endIfAsked() const
    {
        if (qEnvironmentVariableIntValue("BENCH_MEMORY_END_AFTER") == int(m_readings.size())) {
            std::fflush(stdout);
            std::_Exit(0);
        }
    }

    // The layers of the window at the latest reading, and at the reading `first`.
    void layersOf(size_t first)
    {
        act(QStringLiteral("count the layers"), [this, first] {
            QMutexLocker lock(&m_mutex);
            countLayers(window()->contentItem(), m_readings.back());
            if (first < m_readings.size() - 1 && m_readings[first].layers == 0)
                m_readings[first].layers = m_readings.back().layers;
            return true;
        });
    }

    QQuickItem* detailedResults() const
    {
        auto* page = read(QStringLiteral("myDeviceSection"), "currentItem").value<QQuickItem*>();
        return page && page->metaObject()->indexOfProperty("__savedId") >= 0 ? page : nullptr;
    }

    // Scrolls the page, as the wheel would, so that the first card's detailed results
    // button shows.
    bool scrollIntoView()
    {
        QQuickItem* button = qobject_cast<QQuickItem*>(find(QStringLiteral("detailedResultBtn")));
        // The page's own scroll area, around the cards' rows that scroll on their own.
        QQuickItem* flickable = nullptr;
        for (QQuickItem* item = button ? button->parentItem() : nullptr; item; item = item->parentItem()) {
            if (item->inherits("QQuickFlickable"))
                flickable = item;
        }
        if (!flickable)
            return false;
        const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
        return flickable->setProperty("contentY", flickable->property("contentY").toReal() + centre.y() -
                                                      window()->height() / 2.0);
    }

    // The first item of that name that shows inside the window, as a user would click it.
    QQuickItem* visibleItem(QQuickItem* root, const QString& name) const
    {
        if (!root->isVisible())
            return nullptr;
        if (root->objectName() == name) {
            const QPointF centre = root->mapToScene(QPointF(root->width() / 2, root->height() / 2));
            if (QRectF(QPointF(0, 0), QSizeF(window()->size())).contains(centre))
                return root;
        }
        for (QQuickItem* child : root->childItems()) {
            if (QQuickItem* found = visibleItem(child, name))
                return found;
        }
        return nullptr;
    }

    void report()
    {
        QMutexLocker lock(&m_mutex);
        std::printf("\nbench_memory: %d result sets; kB resident (RSS) and proportional (PSS)\n",
                    m_resultSets);
        std::printf("%-40s %7s %7s %8s %8s %8s %8s %8s %9s %7s\n", "stage", "s", "cpu s", "RSS", "PSS",
                    "anon", "files", "malloc", "free", "layers");
        for (const MemoryReading& r : m_readings)
            std::printf("%-40s %7.2f %7.2f %8lld %8lld %8lld %8lld %8lld %9lld %7d\n", qPrintable(r.stage),
                        r.seconds, r.cpuSeconds, r.rss, r.pss, r.anonymous, r.files, r.mallocInUse,
                        r.mallocFree, r.layers);
        QFile readings(qEnvironmentVariable("BENCH_MEMORY_READINGS"));
        if (!readings.fileName().isEmpty() && readings.open(QIODevice::WriteOnly))
            for (const MemoryReading& r : m_readings)
                readings.write(encodeReading(r));
        std::printf("\nresident kB by kind of mapping, per stage (1 to %zu)\n", m_readings.size());
        printMemorySplit(m_readings);
        std::printf("\nopenings of the detailed results (ms from the click)\n%-8s %10s %12s %14s\n",
                    "opening", "ready", "ready frame", "longest stall");
        for (size_t i = 0; i < m_timings.size(); ++i)
            std::printf("%-8zu %10.1f %12.1f %14.1f  %s\n", i + 1, m_timings[i].ready,
                        m_timings[i].readyFrame, m_timings[i].longestStall, qPrintable(m_timings[i].stalls));
        std::fflush(stdout);
    }

    struct Opening
    {
        double ready = -1;      // ms from the click
        double readyFrame = -1; // the frame after that
        double longestStall = 0;
        QString stalls; // "start+length" of each stall over 50 ms
        bool watched = false;
    };

    int m_resultSets;
    int m_openings;
    QElapsedTimer m_clock;
    QElapsedTimer m_openClock;
    QTimer m_ticker;
    double m_lastTick = 0;
    QMetaObject::Connection m_readyFrame;
    std::vector<Opening> m_timings;
    qint64 m_waitStart = 0;
    QMetaObject::Connection m_firstFrame;
    QMutex m_mutex;
    std::vector<MemoryReading> m_readings;
};

int g_resultSets = 5000;
int g_openings = 1;

void scheduleJourney()
{
    UiScript::startSoon(new MemoryJourney(g_resultSets, g_openings));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(scheduleJourney)

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: bench_memory DEVICESIM [result sets] [--timeout SECONDS] [--openings N]\n");
        return 2;
    }
    const QString devicesim = QString::fromLocal8Bit(argv[1]);
    const int resultSets = argc > 2 && argv[2][0] != '-' ? QString::fromLocal8Bit(argv[2]).toInt() : 5000;
    g_resultSets = resultSets;
    // The openings of the detailed results after the first, for their timings.
    for (int i = 2; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--openings") == 0)
            g_openings = qMax(1, atoi(argv[i + 1]));
    }
    dropCacheOverrides();
    if (qEnvironmentVariableIsEmpty("BRENVIK_TIME_SCALE"))
        qputenv("BRENVIK_TIME_SCALE", "0.05");

    QProcess sim;
    if (!startSimulatedDevice(sim, devicesim,
                              {QStringLiteral("--results"), QString::number(resultSets),
                               QStringLiteral("--model"), QStringLiteral("keratometry"),
                               QStringLiteral("--serial"), QStringLiteral("K0000042"),
                               QStringLiteral("--security-code"), kSecurityCode})) {
        std::fprintf(stderr, "bench_memory: devicesim did not start\n");
        return 1;
    }
    // Only the bench's own lines.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type >= QtCriticalMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    const int code = UiScript::runProgram(QStringLiteral("bench_memory"), argc, argv);
    sim.kill();
    sim.waitForFinished();
    return code;
}
