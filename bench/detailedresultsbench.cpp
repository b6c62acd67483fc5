// Times the opening of the detailed results screen against the real facade, as a click
// on a result card opens it (a refraction-and-keratometry result, -2.50 / -0.75 x 10
// over 4.5 mm, with its higher-order terms): from the start of the page's creation to
// its first frame, to the moment the page says it is ready (the analysis answered, its
// pictures and surfaces shown), and to the first frame after that. A timer that ticks
// every millisecond on the interface thread measures the longest time the thread did
// not come back to its event loop meanwhile, and how often that exceeded 50 ms; beside
// them, the interface thread's CPU time within its longest such wait, and the CPU time
// of the interface thread and of the whole process from the click to the ready frame,
// which grow less than the wall times when other programs load the machine.
// Figures only: nothing is asserted. As the main window does, the window shows the
// login before the first opening, and a 3-D view is made and the screen drawn once out
// of sight after its first frame (BENCH_NO_PREPARED_VIEW=1 leaves both out) while the
// login shows for 3 s. Mesa keeps compiled shaders on disk: set MESA_SHADER_CACHE_DIR
// to a kept folder and run twice to see the first opening as a second start of the
// program sees it.
//
// With --other-results every second opening shows another result, with another
// amplitude range on the 3-D view; otherwise every opening shows the same one.
//
// The 3-D view needs OpenGL: run it on an X server, as bench/run.sh detailedresults
// [runs = 5] [width = 1280] [--other-results] does.
#include "cputime.h"
#include "deviceshadowkeys.h"
#include "displayunits.h"
#include "freedmemoryrelease.h"
#include "graphicsdefaults.h"
#include "maincontroller.h"
#include "projectenums.h"
#include "wavefrontsurfacemodel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const char kHost[] = R"(
import QtQuick
import BrenvikSolo.Cpp.Extensions 1.0
import "qrc:/store"
import "qrc:/screens/MyDeviceSection"
import "qrc:/navigation_sections"
import "qrc:/components/MyDeviceSection/DetailedResults/wavefrontGraphShelf.js" as WavefrontGraphShelf

Item {
    id: host
    width: %1
    height: %2

    property Item page: null
    property bool opened: false
    // The page has said it is ready: its analysis answered and its pictures are shown.
    // The host handles no facade signal itself: a QML handler of the analysis answer
    // turns its point lists into script values, which the program does once, not twice.
    property bool ready: page !== null && page.ready

    ListModel { id: resultModel }
    ListModel { id: glassesModel }
    ListModel { id: subjectiveModel }
    ListModel { id: languages }

    Component.onCompleted: {
        ViewportStore.updateScreenType(width, height)
        const row = { s: "-2.50", c: "-0.75", a: "10", se: "-2.88", measureMode: 0, kErrorType: 0, spotSize: "4.5",
                      k1Mm: 7.8, k2Mm: 7.62, kAvgMm: 7.71, k1Diopter: 43.27, k2Diopter: 44.29, kAvgDiopter: 43.77,
                      kCylDiopter: -1.02, k1Axis: 12, k2Axis: 102, kCylAxis: 12, kPupilSize: 4.62,
                      kPupilSizeMax: 4.9, kPupilSizeMin: 4.31, kPupilSizeSTD: 0.14 }
        const z = [-0.1637, 2.5936, -0.4496, 0.04, -0.09, 0.06, -0.03, 0.02, 0.02, 0.08, -0.02, 0.01, 0, 0.01,
                   -0.01, 0.005, 0, 0.01]
        for (let j = 3; j <= 20; ++j)
            row["zk" + j] = String(z[j - 3])
        resultModel.append(row)
        const cells = [["-2.25", "-2.50"], ["-0.75", "-0.50"], ["10", "170"], ["-2.63", "-2.75"], ["-", "-"],
                       ["-", "-"], ["1.0", "1.0"], ["1.0", "1.0"]]
        cells.forEach(pair => {
            glassesModel.append({ OD: pair[0], OS: pair[1], Bino: "-" })
            subjectiveModel.append({ OD: pair[0], OS: pair[1], Bino: "-" })
        })
    }

    // What the main window shows before: the login.
    Loader {
        anchors.fill: parent
        active: !host.opened
        sourceComponent: LoginSection {
            language: "EN"
            languageOptions: languages
        }
    }

    Component {
        id: screen
        DetailedResults {
            width: host.width
            height: host.height
            result: resultModel
            eye: "OD"
            test: 1
            date: "12/03/2024 10:15:00"
            nTest: 3
            patientId: 7
            studyId: "S-17"
            deviceModel: true
            currentGlasses: glassesModel
            subjectiveRefraction: subjectiveModel
            zernikesFromShadow: false
            language: "EN"
            languageOptions: languages
            isDevicePage: false
        }
    }

    // As the main window does after its first frame.
    function prepareView() {
        WavefrontGraphShelf.of(Window.window).prepare()
        warmUp.active = true
    }

    Loader {
        id: warmUp
        x: host.width
        width: host.width
        height: host.height
        active: false
        sourceComponent: DetailedResultsWarmUp {
            onDone: Qt.callLater(() => warmUp.active = false)
        }
    }

    // Every second opening shows another result: other low-order terms, so another
    // amplitude range on the 3-D view, as a click on another result card gives.
    property bool otherResults: false
    property int openings: 0

    function open() {
        opened = true
        ++openings
        if (otherResults) {
            const other = openings % 2 === 0
            resultModel.setProperty(0, "zk3", other ? "-0.6" : "-0.1637")
            resultModel.setProperty(0, "zk4", other ? "0.9" : "2.5936")
        }
        page = screen.createObject(host)
    }

    function close() {
        if (page)
            page.destroy()
        page = null
    }
}
)";

struct Run
{
    double firstFrame = -1;
    double ready = -1;
    double readyFrame = -1;
    double longestStall = 0;
    int stallsOver50 = 0;
    double longestStallCpu = 0; // the interface thread's CPU time within the longest stall
    double interfaceCpu = 0;
    double processCpu = 0;
    QString stalls; // "start+length" of each stall over 50 ms
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : (v.size() % 2 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]));
}

double worst(const std::vector<double>& v)
{
    return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end());
}

Run openOnce(QQuickWindow& window, QObject* host)
{
    Run run;
    QElapsedTimer clock;
    QEventLoop loop;
    double lastTick = 0;
    const double interfaceCpuStart = CpuTime::threadMs();
    const double processCpuStart = CpuTime::processMs();
    double lastTickCpu = interfaceCpuStart;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, &loop, [&] {
        const double now = clock.nsecsElapsed() / 1e6;
        const double gap = now - lastTick;
        const double cpu = CpuTime::threadMs();
        if (gap > run.longestStall) {
            run.longestStall = gap;
            run.longestStallCpu = cpu - lastTickCpu;
        }
        lastTickCpu = cpu;
        if (gap > 50) {
            ++run.stallsOver50;
            run.stalls += QStringLiteral(" %1+%2").arg(lastTick, 0, 'f', 0).arg(gap, 0, 'f', 0);
        }
        lastTick = now;
    });
    const auto swapped = QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, [&] {
        const double now = clock.nsecsElapsed() / 1e6;
        if (run.firstFrame < 0)
            run.firstFrame = now;
        if (run.ready >= 0 && run.readyFrame < 0) {
            run.readyFrame = now;
            run.interfaceCpu = CpuTime::threadMs() - interfaceCpuStart;
            run.processCpu = CpuTime::processMs() - processCpuStart;
            // A little longer, to see the frames that follow.
            QTimer::singleShot(300, &loop, &QEventLoop::quit);
        }
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (run.ready < 0 && host->property("ready").toBool()) {
            run.ready = clock.nsecsElapsed() / 1e6;
            window.update();
        }
    });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);

    clock.start();
    ticker.start();
    poll.start(1);
    // The click: the page is made in one go, as the section's stack makes it.
    QMetaObject::invokeMethod(host, "open");
    window.update();
    loop.exec();
    QObject::disconnect(swapped);
    return run;
}

} // namespace

int main(int argc, char* argv[])
{
    QTemporaryDir data;
    for (const char* variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(variable, data.filePath(QString::fromLatin1(variable).toLower()).toUtf8());
    // As the program sets up its graphics (the environment may say otherwise).
    GraphicsDefaults::apply();
    QApplication app(argc, argv);
    QStringList numbers = app.arguments().mid(1);
    const bool otherResults = numbers.removeAll(QStringLiteral("--other-results")) > 0;
    const int runs = numbers.size() > 0 ? qMax(1, numbers[0].toInt()) : 5;
    const int width = numbers.size() > 1 ? qMax(320, numbers[1].toInt()) : 1280;
    const int height = width >= 1000 ? 880 : 800;

    MainController controller;
    ProjectEnums enums;
    DeviceShadowKeys keys;
    QQmlEngine engine;
    engine.setOfflineStoragePath(controller.getPatientsDir());
    qmlRegisterSingletonInstance("BrenvikSolo.Cpp.Extensions", 1, 0, "MainController", &controller);
    qmlRegisterSingletonInstance("BrenvikSolo.Cpp.Extensions", 1, 0, "ENUMS", &enums);
    DisplayUnits::registerInQml();
    WavefrontSurfaceModel::registerInQml();
    FreedMemoryRelease::registerInQml();
    qmlRegisterSingletonInstance("BrenvikSolo.Cpp.Extensions", 1, 0, "SHADOW_KEYS", &keys);
    engine.rootContext()->setContextProperty(QStringLiteral("QtOsName"), QStringLiteral("Bench"));

    QQuickWindow window;
    window.resize(width, height);
    // As the main window does: objects made asynchronously are made in the time left
    // between frames.
    engine.setIncubationController(window.incubationController());
    QQmlComponent component(&engine);
    component.setData(QString::fromLatin1(kHost).arg(width).arg(height).toUtf8(),
                      QUrl(QStringLiteral("qrc:/bench/DetailedResultsBench.qml")));
    QObject* host = component.create();
    if (!host) {
        std::fprintf(stderr, "the host could not be created: %s\n", qPrintable(component.errorString()));
        return 1;
    }
    host->setProperty("otherResults", otherResults);
    qobject_cast<QQuickItem*>(host)->setParentItem(window.contentItem());
    window.show();
    {
        QEventLoop settle;
        QTimer::singleShot(300, &settle, &QEventLoop::quit);
        settle.exec();
        if (!qEnvironmentVariableIsSet("BENCH_NO_PREPARED_VIEW"))
            QMetaObject::invokeMethod(host, "prepareView");
        QTimer::singleShot(3000, &settle, &QEventLoop::quit);
        settle.exec();
    }

    std::printf(
        "detailed results at %d x %d, %d runs%s (ms from the click; the first run also loads the types)\n",
        width, height, runs, otherResults ? ", another result at every second one" : "");
    std::printf("%-5s %12s %12s %12s %14s %10s %10s %10s %10s\n", "run", "first frame", "ready",
                "ready frame", "longest stall", "its cpu", "ui cpu", "all cpu", "stalls>50");
    std::vector<double> firstFrames, readies, readyFrames, stalls, stallCpus, interfaceCpus, processCpus;
    for (int i = 0; i < runs; ++i) {
        const Run run = openOnce(window, host);
        std::printf("%-5d %12.1f %12.1f %12.1f %14.1f %10.1f %10.1f %10.1f %10d  %s\n", i + 1, run.firstFrame,
                    run.ready, run.readyFrame, run.longestStall, run.longestStallCpu, run.interfaceCpu,
                    run.processCpu, run.stallsOver50, qPrintable(run.stalls));
        if (i > 0 || runs == 1) {
            firstFrames.push_back(run.firstFrame);
            readies.push_back(run.ready);
            readyFrames.push_back(run.readyFrame);
            stalls.push_back(run.longestStall);
            stallCpus.push_back(run.longestStallCpu);
            interfaceCpus.push_back(run.interfaceCpu);
            processCpus.push_back(run.processCpu);
        }
        QMetaObject::invokeMethod(host, "close");
        QEventLoop settle;
        QTimer::singleShot(300, &settle, &QEventLoop::quit);
        settle.exec();
    }
    std::printf("%-5s %12.1f %12.1f %12.1f %14.1f %10.1f %10.1f %10.1f\n", "med", median(firstFrames),
                median(readies), median(readyFrames), median(stalls), median(stallCpus),
                median(interfaceCpus), median(processCpus));
    std::printf("%-5s %12.1f %12.1f %12.1f %14.1f %10.1f %10.1f %10.1f\n", "worst", worst(firstFrames),
                worst(readies), worst(readyFrames), worst(stalls), worst(stallCpus), worst(interfaceCpus),
                worst(processCpus));
    delete host;
    return 0;
}
