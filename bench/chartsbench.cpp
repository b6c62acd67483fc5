// Times the wavefront map card's 3-D view with surfaces of the program's own analysis
// (a typical result: -2.50 / -0.75 x 10 over 5 mm, 8,637 points a surface): attaching a
// filled list until the first frame that shows its points, and refilling the three lists
// the way the detailed results screen does on an answer (each given its surface, then
// re-attached) until the first frame that shows the new points.
//
// The view needs OpenGL: run it on an X server, as bench/run.sh charts [runs = 10] does.
#include "analysisfixture.h"
#include "displayunits.h"
#include "freedmemoryrelease.h"
#include "projectenums.h"
#include "wavefrontsurface.h"
#include "wavefrontsurfacemodel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

// The window around the card, with the functions the C++ side calls by name. refill() detaches the
// results before it touches the three lists and attaches them again at the end, so the view takes
// up a finished set. find() searches the item tree depth first by objectName. pointsInView() gives
// -1 while there is no graph, which keeps a missing view apart from an empty one.
const char kHost[] = R"(
import QtQuick
import QtQuick.Window
import BrenvikSolo.Cpp.Extensions 1.0
import "qrc:/components/MyDeviceSection/DetailedResults/."

Window {
    width: 900
    height: 700
    visible: true

    property var answer: ({})

    function refill() {
        card.detachResults()
        all.setSurface(answer.surface)
        lower.setSurface(answer.LOA_surface)
        higher.setSurface(answer.HOA_surface)
        card.forceModelUpdate(0)
    }

    function attach() {
        card.forceModelUpdate(0)
    }

    function find(item, name) {
        for (let i = 0; i < item.children.length; ++i) {
            const child = item.children[i]
            const found = child.objectName === name ? child : find(child, name)
            if (found)
                return found
        }
        return null
    }

    // Points the view's series holds now.
    function pointsInView() {
        const graph = find(card, "scatter3DView").item
        return graph ? graph.seriesList[0].dataProxy.itemCount : -1
    }

    function clearView() {
        card.__shownResults = null
    }

    WavefrontSurfaceModel { id: all }
    WavefrontSurfaceModel { id: lower }
    WavefrontSurfaceModel { id: higher }

    WaveFrontsMaps {
        id: card
        anchors.fill: parent
        examDiameter: 5
        aberrationsMode: 1
        axisVM: answer.axisWM || 0
        axisVM_LOA: answer.axisWM_LOA || 0
        axisVM_HOA: answer.axisWM_HOA || 0
        lOAhOAResults: all
        lOAResults: lower
        hOAResults: higher
    }
}
)";

// Sorts its own copy, so the caller's timings keep the order of the runs.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : (v.size() % 2 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]));
}

double worst(const std::vector<double>& v)
{
    return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end());
}

// A function written in QML hands its result over as a QVariant, so the return argument has to be
// of that type. If the call fails, `count` stays invalid and reads as 0.
int pointsInView(QObject* host)
{
    QVariant count;
    QMetaObject::invokeMethod(host, "pointsInView", Q_RETURN_ARG(QVariant, count));
    return count.toInt();
}

// Both are milliseconds on the clock the caller passes in, so what they measure from depends on
// when the caller last restarted it. The -1 stays when the step was not reached.
struct Timing
{
    double held = -1;  // the series holds the points
    double frame = -1; // the first frame since then has been swapped
};

// Runs the event loop until a frame has been swapped after the view holds `points`;
// the milliseconds since `clock` started, -1 when not reached within 30 s.
Timing untilFrameWith(QQuickWindow* window, QObject* host, int points, const QElapsedTimer& clock)
{
    QEventLoop loop;
    bool held = false;
    Timing at;
    // The window may swap frames on its render thread. With the loop as receiver the lambda is
    // queued to this thread, so `held` and `at` need no lock. Swaps seen before the points are
    // held are ignored.
    const auto connection = QObject::connect(window, &QQuickWindow::frameSwapped, &loop, [&] {
        if (held) {
            at.frame = clock.nsecsElapsed() / 1e6;
            loop.quit();
        }
    });
    // The number of points is polled every millisecond, so `held` can be late by about that much,
    // or by more while this thread is busy.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!held && pointsInView(host) == points) {
            held = true;
            at.held = clock.nsecsElapsed() / 1e6;
            // Asks for a frame explicitly; a view that has nothing left to redraw would otherwise
            // swap none and the wait would run into its limit.
            window->update();
        }
    });
    poll.start(1);
    // Tied to the loop, so the timer lapses with it when the wait ends early and cannot disturb a
    // later one.
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(connection);
    return at;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 10;

    // Static, so that it outlives the engine, which uses the instance without owning it. This and
    // the registrations below must come before the component is created, as its imports are
    // resolved then.
    static ProjectEnums enums;
    qmlRegisterSingletonInstance("BrenvikSolo.Cpp.Extensions", 1, 0, "ENUMS", &enums);
    DisplayUnits::registerInQml();
    WavefrontSurfaceModel::registerInQml();
    FreedMemoryRelease::registerInQml();
    // Declared before the component and the host object so that it is destroyed after them.
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(kHost, QUrl(QStringLiteral("qrc:/bench/ChartsBench.qml")));
    std::unique_ptr<QObject> host(component.create());
    auto* window = qobject_cast<QQuickWindow*>(host.get());
    // Null both when the QML did not compile and when its root is no window; the message carries
    // the component's errors.
    if (!window) {
        std::fprintf(stderr, "cannot make the card: %s\n", qPrintable(component.errorString()));
        return 2;
    }
    QElapsedTimer shown;
    shown.start();
    // A window that is not exposed draws no frames, so events are handled until it is, for 10 s at
    // most.
    while (!window->isExposed() && shown.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (window->rendererInterface()->graphicsApi() != QSGRendererInterface::OpenGL) {
        std::fprintf(stderr, "no OpenGL: run on an X server (see the usage above)\n");
        return 2;
    }

    AnalysisFixture analysis;
    // The second-order terms are at indexes 3 to 5. From 6 on these are the higher-order values of
    // the typical eye in bench/analysisbench.cpp, with 0 at 15 and 19.
    const QVariantList typicalEye{0,     0,    0,     -0.1637, 2.5936, -0.4496, 0.04,
                                  -0.09, 0.06, -0.03, 0.02,    0.02,   0.08,    -0.02,
                                  0.01,  0,    0.01,  -0.01,   0.005,  0,       0.01};
    const QVariantMap answer = analysis.detailedResults(typicalEye, 5.0);
    // The count the waits below look for: a surface is taken as shown when the series holds
    // exactly this many points.
    const int points = answer.value(QStringLiteral("surface")).value<WavefrontSurface>().length();
    host->setProperty("answer", answer);
    QMetaObject::invokeMethod(host.get(), "refill");
    QElapsedTimer clock;
    clock.start();
    // This first fill is only a check and a warm-up. It takes the one-time set-up costs and does
    // not enter the figures.
    if (untilFrameWith(window, host.get(), points, clock).frame < 0) {
        std::fprintf(stderr, "the view never showed the %d points\n", points);
        return 1;
    }

    std::vector<Timing> attach;
    std::vector<Timing> refill;
    std::vector<double> redraw;
    for (int run = 0; run < runs; ++run) {
        // Emptied first, and waited for until a frame shows 0 points. The old and new counts are
        // equal, so without this the next wait would take the old points for the new ones.
        QMetaObject::invokeMethod(host.get(), "clearView");
        untilFrameWith(window, host.get(), 0, clock);
        // Restarted only now, so that emptying the view is not counted.
        clock.restart();
        QMetaObject::invokeMethod(host.get(), "attach");
        attach.push_back(untilFrameWith(window, host.get(), points, clock));

        // Emptied again, since the attach just measured has left the view full.
        QMetaObject::invokeMethod(host.get(), "clearView");
        untilFrameWith(window, host.get(), 0, clock);
        clock.restart();
        QMetaObject::invokeMethod(host.get(), "refill");
        refill.push_back(untilFrameWith(window, host.get(), points, clock));

        // A frame of the same points, for the renderer's share.
        clock.restart();
        // The points are already there, so the first poll succeeds and the time is that of a poll
        // and one redraw.
        window->update();
        redraw.push_back(untilFrameWith(window, host.get(), points, clock).frame);
    }
    // Pulls one of the two times out of each run, since median() and worst() work on plain
    // numbers.
    const auto held = [](const std::vector<Timing>& t) {
        std::vector<double> v;
        for (const Timing& one : t)
            v.push_back(one.held);
        return v;
    };
    const auto frame = [](const std::vector<Timing>& t) {
        std::vector<double> v;
        for (const Timing& one : t)
            v.push_back(one.frame);
        return v;
    };
    std::printf("wavefront map card, %d-point surfaces, %d runs, OpenGL\n", points, runs);
    const auto row = [](const char* what, const std::vector<double>& ms) {
        std::printf("  %-52s median %7.1f ms   worst %7.1f ms\n", what, median(ms), worst(ms));
    };
    row("attach one list: the series holds the points", held(attach));
    row("attach one list: the next frame has been swapped", frame(attach));
    row("refill three lists: the series holds the points", held(refill));
    row("refill three lists: the next frame has been swapped", frame(refill));
    row("a frame of the same points", redraw);
    return 0;
}
