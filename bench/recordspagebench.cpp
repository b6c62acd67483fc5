// Times the records page of the Patient Log against the real facade on a patient
// database of 10,000 result sets or as many as asked (3 devices, 2,000 patients, a fifth of the sets
// unassigned), rendered headless at 1280 x 880: the first load (page creation, its
// query and the first frame), a search reload, a load with day bounds, a switch to the
// Patients tab and back, the screening outcome filter after a batch screening, a
// streamed batch of 50 rows and the frames of a flick through the list. Each figure
// includes the frame that shows the result and the deletions the step left for the
// event loop, and is given as wall time and as CPU time of the interface thread. Beside the facade's query, the same SELECT stepped through
// the SQLite C API in this process and through the sqlite3 program when it is on the
// PATH. The batch screening also gives the CPU time of the whole process and the
// interface thread's longest stall while the verdicts arrive. Digests of the rows and
// of the verdicts tell that a change kept them. Figures only: nothing is asserted.
//
// Usage: bench_recordspage [runs = 5] [result sets = 10000]
#include "applicationstartup.h"
#include "bvscreening.h"
#include "dbcontroller.h"
#include "deviceshadowkeys.h"
#include "displayunits.h"
#include "maincontroller.h"
#include "projectenums.h"
#include "recordsfixture.h"
#include "recordslistmodel.h"
#include "screeningcontroller.h"
#include "sqlitepeer.h"

#include <QAbstractItemModel>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {
constexpr int kPatients = 2000;
constexpr int kWidth = 1280;
constexpr int kHeight = 880;
const QStringList kSerials{QStringLiteral("K1000001"), QStringLiteral("N2000002"),
                           QStringLiteral("SIM000001")};

bool fill(const QString& patientsDir, int resultSets)
{
    QList<RecordsFixture::ResultSet> sets;
    QList<RecordsFixture::Patient> patients;
    const QDateTime start(QDate(2023, 1, 2), QTime(8, 0));
    for (int p = 0; p < kPatients; ++p)
        patients.append({QStringLiteral("P%1").arg(p, 5, 10, QLatin1Char('0')),
                         QStringLiteral("Name %1").arg(p, 5, 10, QLatin1Char('0'))});
    for (int s = 0; s < resultSets; ++s) {
        RecordsFixture::ResultSet set;
        set.serialNumber = kSerials.at(s % kSerials.size());
        set.resetIndex = 1 + s / 4000;
        set.patientId = 1 + s / kSerials.size();
        set.measured = start.addSecs(qint64(s) * 3 * 3600);
        set.studyId = s % 5 == 4 ? QString() : patients.at(s % kPatients).studyId;
        set.sphere = -3.0 + (s % 25) * 0.25;
        set.cylinder = -(s % 9) * 0.25;
        sets.append(set);
    }
    return RecordsFixture::store(patientsDir, sets, patients);
}

const char* const kPageDocument = R"(
import QtQuick
import "qrc:/store"
import "qrc:/screens/PatientLog"
Item {
    width: %1
    height: %2
    property alias page: page
    ListModel { id: languages }
    RecordsPage {
        id: page
        anchors.fill: parent
        filter: ""
        statusText: ""
        lastSync: ""
        lastIdSelected: 0
        language: "EN"
        languageOptions: languages
        lastHeaderSelected: "Results"
        dataUsagePolicy: 0
        active: true
    }
}
)";

// The records list's SELECT through the sqlite3 program, as its own timer gives it
// (real time, ms); negative when the program is missing.
double sqliteToolMs(const QString& databaseFile)
{
    QProcess tool;
    tool.start(QStringLiteral("sqlite3"), {databaseFile});
    if (!tool.waitForStarted())
        return -1;
    tool.write(".timer on\n.output /dev/null\n"
               "SELECT patient_id, device_serial_number, reset_index, GROUP_CONCAT(datetime, char(31)), "
               "MAX(id) AS newest_id, study_ID, custom_id FROM results "
               "WHERE (COALESCE('', '') = '' OR device_serial_number = '') "
               "GROUP BY patient_id, device_serial_number, reset_index;\n");
    tool.closeWriteChannel();
    if (!tool.waitForFinished(60000))
        return -1;
    const QString output = QString::fromLocal8Bit(tool.readAllStandardOutput() + tool.readAllStandardError());
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("Run Time: real ([0-9.]+)")).match(output);
    return match.hasMatch() ? match.captured(1).toDouble() * 1000.0 : -1;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n == 0 ? 0 : (n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2);
}

class PageBench
{
public:
    PageBench(QQuickWindow& window, QObject* page)
        : m_window(window)
        , m_page(page)
    {}

    // One frame: polish, synchronise and render the scene; then the deferred deletions
    // that the program's event loop delivers once it is back, among them the delegates
    // that a reload released. Without them they pile up and weigh on the later runs.
    void frame()
    {
        m_window.grabWindow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Wall and interface-thread CPU time of a step and its frame, ms.
    std::pair<double, double> timed(const std::function<void()>& step)
    {
        QElapsedTimer timer;
        const double cpu = CpuTime::threadMs();
        timer.start();
        step();
        frame();
        return {timer.nsecsElapsed() / 1e6, CpuTime::threadMs() - cpu};
    }

    void call(const char* function) { QMetaObject::invokeMethod(m_page, function); }

    void call(const char* function, const QVariant& argument)
    {
        QMetaObject::invokeMethod(m_page, function, Q_ARG(QVariant, argument));
    }

    int rows() const
    {
        auto* model = m_page->property("__myDeviceRecords").value<QObject*>();
        return model ? model->property("count").toInt() : 0;
    }

    // A digest of the listed rows' roles, in list order, to compare the list before and
    // after a change.
    QString digest(const QStringList& roleNames) const
    {
        auto* model =
            qobject_cast<QAbstractItemModel*>(m_page->property("__myDeviceRecords").value<QObject*>());
        if (!model)
            return QStringLiteral("-");
        QList<int> roles;
        const QHash<int, QByteArray> names = model->roleNames();
        for (const QString& name : roleNames)
            roles.append(names.key(name.toUtf8(), -1));
        QCryptographicHash hash(QCryptographicHash::Sha1);
        for (int row = 0; row < model->rowCount(); ++row) {
            for (int role : std::as_const(roles))
                hash.addData(model->data(model->index(row, 0), role).toString().toUtf8() + '\x1f');
            hash.addData("\n");
        }
        return QString::fromLatin1(hash.result().toHex().left(16));
    }

    bool screening() const { return m_page->property("__screeningLoading").toBool(); }

    QObject* list() const { return m_page->findChild<QObject*>(QStringLiteral("recordsList")); }

private:
    QQuickWindow& m_window;
    QObject* m_page;
};

// Wall and CPU times of the runs of one step.
struct Times
{
    QList<double> wall;
    QList<double> cpu;
    void add(std::pair<double, double> run)
    {
        wall << run.first;
        cpu << run.second;
    }
};

void report(const char* what, const Times& times, long long rows)
{
    std::printf("%-46s %9.1f %9.1f %9.1f %7lld\n", what, median(times.wall), median(times.cpu),
                *std::max_element(times.wall.begin(), times.wall.end()), rows);
}

// The interface thread's events, timed one by one while asked to: the longest is the
// longest the interface stood still (wall time, and the thread's CPU time of that event).
class TimedApplication : public QGuiApplication
{
public:
    using QGuiApplication::QGuiApplication;

    void startTiming()
    {
        m_longestWallMs = 0;
        m_longestCpuMs = 0;
        m_timing = true;
    }
    void stopTiming() { m_timing = false; }
    double longestWallMs() const { return m_longestWallMs; }
    double longestCpuMs() const { return m_longestCpuMs; }

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (!m_timing || m_depth > 0)
            return QGuiApplication::notify(receiver, event);
        ++m_depth;
        QElapsedTimer wall;
        const double cpu = CpuTime::threadMs();
        wall.start();
        const bool handled = QGuiApplication::notify(receiver, event);
        m_longestWallMs = std::max(m_longestWallMs, wall.nsecsElapsed() / 1e6);
        m_longestCpuMs = std::max(m_longestCpuMs, CpuTime::threadMs() - cpu);
        --m_depth;
        return handled;
    }

private:
    bool m_timing = false;
    int m_depth = 0;
    double m_longestWallMs = 0;
    double m_longestCpuMs = 0;
};

QVariantList streamedRows(int first, int count)
{
    QVariantList rows;
    for (int i = 0; i < count; ++i)
        rows.append(QVariantMap{{QStringLiteral("patientId"), first + i},
                                {QStringLiteral("patientName"), QStringLiteral("-")},
                                {QStringLiteral("date"), QStringLiteral("09/03/2026")},
                                {QStringLiteral("resetIndex"), 9},
                                {QStringLiteral("serialNumber"), kSerials.last()},
                                {QStringLiteral("studyID"), QString()},
                                {QStringLiteral("isConnected"), true}});
    return rows;
}
} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir data;
    for (const char* variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(variable, data.filePath(QString::fromLatin1(variable).toLower()).toUtf8());
    TimedApplication app(argc, argv);
    const int runs = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;
    const int sets = argc > 2 ? qMax(1, QString::fromLocal8Bit(argv[2]).toInt()) : 10000;

    MainController controller;
    const QString patientsDir = controller.getPatientsDir();
    {
        DbController initializer(patientsDir);
        initializer.initializeDatabase();
    }
    if (!fill(patientsDir, sets)) {
        std::fprintf(stderr, "could not fill the patient database\n");
        return 1;
    }

    ProjectEnums enums;
    DeviceShadowKeys keys;
    QQmlEngine engine;
    engine.setOfflineStoragePath(patientsDir);
    qmlRegisterSingletonInstance("BrenvikSolo.Cpp.Extensions", 1, 0, "MainController", &controller);
    qmlRegisterSingletonInstance("BrenvikSolo.Cpp.Extensions", 1, 0, "ENUMS", &enums);
    DisplayUnits::registerInQml();
    qmlRegisterSingletonInstance("BrenvikSolo.Cpp.Extensions", 1, 0, "SHADOW_KEYS", &keys);
    RecordsListModel::registerInQml();
    BVScreening screening;
    screening.load();
    ScreeningController screeningController(&screening);
    screeningController.setDbPath(DbController::databaseFilePath(patientsDir));
    engine.rootContext()->setContextProperty(QStringLiteral("BVScreening"), &screening);
    engine.rootContext()->setContextProperty(QStringLiteral("screeningController"), &screeningController);
    engine.rootContext()->setContextProperty(QStringLiteral("QtOsName"), QStringLiteral("Bench"));

    QQuickWindow window;
    window.resize(kWidth, kHeight);
    window.show();
    QQmlComponent component(&engine);
    component.setData(QString::fromLatin1(kPageDocument).arg(kWidth).arg(kHeight).toUtf8(),
                      QUrl(QStringLiteral("qrc:/bench/RecordsPageBench.qml")));
    // The screen class is Large at this width, before the page is made.
    QQmlComponent viewport(&engine);
    viewport.setData(
        QStringLiteral("import QtQuick\nimport \"qrc:/store\"\nQtObject { Component.onCompleted: "
                       "ViewportStore.updateScreenType(%1, %2) }")
            .arg(kWidth)
            .arg(kHeight)
            .toUtf8(),
        QUrl(QStringLiteral("qrc:/bench/Viewport.qml")));
    delete viewport.create();

    QElapsedTimer clock;
    clock.start();
    const double firstLoadCpu = CpuTime::threadMs();
    QObject* root = component.create();
    if (!root) {
        std::fprintf(stderr, "the records page could not be created: %s\n",
                     qPrintable(component.errorString()));
        return 1;
    }
    auto* rootItem = qobject_cast<QQuickItem*>(root);
    rootItem->setParentItem(window.contentItem());
    auto* page = root->property("page").value<QObject*>();
    PageBench bench(window, page);
    bench.frame();
    Times firstLoad;
    firstLoad.add({clock.nsecsElapsed() / 1e6, CpuTime::threadMs() - firstLoadCpu});

    std::printf("%d result sets, %d patients, 3 devices; %d runs (ms, each with its frame)\n", sets,
                kPatients, runs);
    std::printf("%-46s %9s %9s %9s %7s\n", "step", "wall", "CPU", "worst", "rows");
    // The facade's query alone, as the page calls it, and as the page loads its rows
    // (straight into its list model), runs of the two and of the C API peer in turn.
    Times query, load, peer, peerBySet;
    int queried = 0;
    RecordsListModel model;
    const QString databaseFile = DbController::databaseFilePath(patientsDir);
    long long peerRows = 0;
    long long peerBySetRows = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        double cpu = CpuTime::threadMs();
        timer.start();
        queried = int(controller.getFilteredRecords(false, QString(), QString(), 0).size());
        query.add({timer.nsecsElapsed() / 1e6, CpuTime::threadMs() - cpu});
        cpu = CpuTime::threadMs();
        timer.start();
        controller.loadFilteredRecords(&model, false, QString(), QString(), 0, QString(), QString(),
                                       QString());
        load.add({timer.nsecsElapsed() / 1e6, CpuTime::threadMs() - cpu});
        const SqlitePeer::Run run =
            SqlitePeer::run(databaseFile, SqlitePeer::kResultSetsGroupConcat, {"", ""});
        peer.add({run.wallMs, run.cpuMs});
        peerRows = run.rows;
        const SqlitePeer::Run bySet = SqlitePeer::run(databaseFile, SqlitePeer::kResultsBySet);
        peerBySet.add({bySet.wallMs, bySet.cpuMs});
        peerBySetRows = bySet.rows;
    }
    report("facade query alone, Results tab", query, queried);
    report("facade load into the list model alone", load, model.count());
    report("C API: the sets' SELECT with GROUP_CONCAT", peer, peerRows);
    report("C API: the results set by set (rows read now)", peerBySet, peerBySetRows);
    const double tool = sqliteToolMs(databaseFile);
    if (tool >= 0) {
        Times toolTimes;
        toolTimes.add({tool, 0});
        report("sqlite3 program: the GROUP_CONCAT SELECT", toolTimes, queried);
    }
    report("first load (creation, query, first frame)", firstLoad, bench.rows());
    const QStringList shownRoles{"patientId", "patientName", "date",      "resetIndex",      "serialNumber",
                                 "studyID",   "isConnected", "textColor", "screeningPassed", "checked"};
    std::printf("digest of the listed rows: %s\n", qPrintable(bench.digest(shownRoles)));

    Times reload, search, dates, tab;
    for (int i = 0; i < runs; ++i) {
        reload.add(bench.timed([&] { bench.call("filterRecords"); }));
        page->setProperty("filter", QStringLiteral("p01"));
        search.add(bench.timed([&] { bench.call("filterRecords"); }));
        const int searchRows = bench.rows();
        page->setProperty("filter", QString());
        page->setProperty("__dateFrom", QStringLiteral("2024-01-01"));
        page->setProperty("__dateTo", QStringLiteral("2024-06-30"));
        dates.add(bench.timed([&] { bench.call("filterRecords"); }));
        const int dateRows = bench.rows();
        page->setProperty("__dateFrom", QString());
        page->setProperty("__dateTo", QString());
        tab.add(bench.timed([&] { bench.call("switchTab", true); }));
        const int patientRows = bench.rows();
        bench.timed([&] { bench.call("switchTab", false); });
        if (i == runs - 1) {
            report("reload, Results tab", reload, bench.rows());
            report("search reload (\"p01\")", search, searchRows);
            report("day bounds load (2024-01-01 to 2024-06-30)", dates, dateRows);
            report("switch to the Patients tab", tab, patientRows);
        }
    }

    // The search field's pause timer, started by the searches above, fires its load
    // first, so that the batch below is the only one.
    QTest::qWait(500);
    // Screening mode on: the load starts a batch over every listed row. While the
    // verdicts arrive, every event of the interface thread is timed.
    QElapsedTimer batchClock;
    const double batchCpu = CpuTime::threadMs();
    const double batchProcessCpu = CpuTime::processMs();
    batchClock.start();
    controller.setScreeningConfiguration(true, false);
    const double loadMs = batchClock.nsecsElapsed() / 1e6;
    app.startTiming();
    while (bench.screening() && batchClock.elapsed() < 600000)
        QTest::qWait(5);
    app.stopTiming();
    bench.frame();
    Times batch;
    batch.add({batchClock.nsecsElapsed() / 1e6, CpuTime::threadMs() - batchCpu});
    report("batch screening of the listed rows", batch, bench.rows());
    std::printf("  of which the load that starts it %.1f ms; whole process CPU %.1f ms; longest event of the "
                "interface thread while verdicts arrive %.1f ms wall, %.1f ms CPU\n",
                loadMs, CpuTime::processMs() - batchProcessCpu, app.longestWallMs(), app.longestCpuMs());
    std::printf("digest of the verdicts: %s\n",
                qPrintable(bench.digest({"patientId", "serialNumber", "resetIndex", "screeningPassed"})));
    Times pass;
    int passed = 0;
    for (int i = 0; i < runs; ++i) {
        pass.add(bench.timed([&] { bench.call("passFilterChosen", 1); }));
        passed = page->property("__visibleCount").toInt();
        bench.timed([&] { bench.call("passFilterChosen", 0); });
    }
    report("outcome filter \"Pass\"", pass, passed);
    controller.setScreeningConfiguration(false, false);

    Times streamed;
    for (int i = 0; i < runs; ++i)
        streamed.add(
            bench.timed([&] { bench.call("addStreamedRecords", streamedRows(100000 + 50 * i, 50)); }));
    report("streamed batch of 50 rows", streamed, bench.rows());

    // A flick: the view moves 60 px a frame, 200 frames.
    QObject* list = bench.list();
    Times frames;
    for (int i = 1; i <= 200; ++i) {
        const double y = list->property("originY").toDouble() + i * 60.0;
        frames.add(bench.timed([&] { list->setProperty("contentY", y); }));
    }
    report("flick frame (60 px a frame)", frames, bench.rows());
    delete root;
    return 0;
}
