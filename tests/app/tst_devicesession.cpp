#include "btdatabasecodec.h"
#include "btmanager.h"
#include "dbcontroller.h"
#include "devicesession.h"
#include "deviceshadowmanager.h"
#include "devicesynchronisation.h"
#include "filesizelimit.h"
#include "fulldisk.h"
#include "fullfolder.h"
#include "intervals.h"
#include "lockedbyanotherprogram.h"
#include "maincontroller.h"
#include "simdataset.h"
#include "storedcounts.h"
#include "syncfixtures.h"
#include "testenvironment.h"
#include "waitfor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QQueue>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStorageInfo>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <utility>

namespace {
// Plays the device behind the Bluetooth link: answers the shadow and database
// requests from a generated data set with real database batches.
class SimulatedLink : public BtManager
{
    Q_OBJECT
public:
    explicit SimulatedLink(SimDataSet data)
        : BtManager(QString())
        , data(std::move(data))
    {
        placedTimer.setSingleShot(true);
        placedTimer.setTimerType(Qt::PreciseTimer);
        connect(&placedTimer, &QTimer::timeout, this, &SimulatedLink::sendPlaced);
    }

    bool sendRequestToServer(QJsonObject request) override
    {
        const QString name = request.value("request").toString();
        const QJsonObject payload = request.value("payload").toObject();
        // As the Bluetooth manager: a database request waits for the database connection.
        if (databaseLinkDown && (name == "database" || name == "databaseAbe" || name == "databaseKer")) {
            waitingForDatabaseLink.append(request);
            return true;
        }
        requests.append(request);
        if (requestSeen)
            requestSeen(name);
        if (name == "database" || name == "databaseAbe" || name == "databaseKer") {
            if (silentFrom >= 0 && requests.size() > silentFrom)
                return true;
            if (silentIn == name)
                return true;
        }
        QTimer::singleShot(0, this, [this, name, payload, generation = linkGeneration] {
            if (generation == linkGeneration)
                answer(name, payload);
        });
        return true;
    }
    // As the database connection's worker: a placed frame page request goes out once
    // due, unless it is taken back first; with holdPlaced it waits for sendPlaced().
    bool placeFramePageRequest(const DeviceMessage::FramePageRequest& request, QDeadlineTimer due,
                               std::function<void()> beforeSend) override
    {
        placed = Placed{DeviceMessage::framePageRequest(request), std::move(beforeSend)};
        ++placedCount;
        if (!holdPlaced)
            placedTimer.start(Intervals::msUntil(due));
        return true;
    }
    bool takeBackFramePageRequest() override
    {
        const bool wasPlaced = placed.has_value();
        placed.reset();
        return wasPlaced;
    }
    void sendPlaced()
    {
        if (!placed)
            return;
        const Placed request = *std::exchange(placed, std::nullopt);
        request.beforeSend();
        sendRequestToServer(request.request);
    }
    // The link goes: answers not yet delivered are lost with it.
    void dropLink()
    {
        ++linkGeneration;
        held.clear();
    }
    // The database connection comes up: the requests that waited for it go out on it,
    // and then it is announced, as the Bluetooth manager does.
    void bringDatabaseLinkUp()
    {
        databaseLinkDown = false;
        for (const QJsonObject& request : std::exchange(waitingForDatabaseLink, {}))
            sendRequestToServer(request);
        emit dbConnectionEstablished();
    }
    void releaseHeld(int count = -1)
    {
        for (int i = 0; (count < 0 || i < count) && !held.isEmpty(); ++i)
            emitAnswer(held.dequeue());
    }
    // Frame pages go where the database connection's socket worker puts them.
    void setFramePageSink(std::shared_ptr<FramePageSink> sink) override
    {
        frameSink = sink;
        BtManager::setFramePageSink(std::move(sink));
    }
    void setFileTransferUsesUiSocket(bool useUiSocket) override { modernGate = useUiSocket; }
    bool hasUiWorker() const override { return controlConnectionAlive; }
    void lockProtocolFromFirmware(bool) override {}

    void sendShadow()
    {
        emit serverResponded(
            QJsonObject{{"response", "shadowAvailable"}, {"payload", shadow()}, {"messageId", 1}});
    }
    QJsonObject shadow() const
    {
        QJsonObject results = data.shadowResults();
        if (editShadowResults)
            editShadowResults(results);
        return QJsonObject{{"serialNumber", data.serialNumber()},
                           {"resetIndex", data.resetIndex()},
                           {"softwareVersion", firmware},
                           {"results", results}};
    }
    int count(const QString& name) const
    {
        int n = 0;
        for (const QJsonObject& request : requests)
            n += request.value("request").toString() == name;
        return n;
    }

    SimDataSet data;
    QString firmware = "8.2.0";
    QList<QJsonObject> requests;
    int recordsPerPage = 7;
    bool compact = false;    // records in the compact encoding
    int silentFrom = -1;     // no database answer once this many requests were seen
    QString silentIn;        // no answer to requests of this name
    int kerFramesLost = 0;   // the last frames of every keratometry series the device never delivers
    int recordsWithheld = 0; // the newest records, shown in the shadow, that the device never sends
    std::function<void(QJsonObject&)> editShadowResults; // the shadow lists other than the data set
    std::function<void(const QString&)> requestSeen;     // told the name of every request sent
    bool modernGate = false;
    bool controlConnectionAlive = false;
    QString holdIn; // answers to requests of this name wait for releaseHeld()
    bool databaseLinkDown = false;
    QList<QJsonObject> waitingForDatabaseLink;
    // A response, or a frame page decoded from its batch as the socket worker decodes it.
    struct Answer
    {
        QJsonObject response;
        std::optional<FramePage> page;
    };
    QQueue<Answer> held;
    int linkGeneration = 0;
    std::shared_ptr<FramePageSink> frameSink;
    struct Placed
    {
        QJsonObject request;
        std::function<void()> beforeSend;
    };
    std::optional<Placed> placed;
    int placedCount = 0;
    bool holdPlaced = false;
    QTimer placedTimer;
    int pagesTakenBySink = 0;

private:
    void answer(const QString& name, const QJsonObject& payload)
    {
        bool hasMore = false;
        QByteArray batch;
        if (name == "shadowState") {
            sendShadow();
            return;
        }
        if (name == "database") {
            const QJsonArray records =
                data.recordsAfter(payload.value("id").toInt(), recordsPerPage, &hasMore, recordsWithheld);
            batch = BtDatabaseCodec::packPatientBatch(records, ++messageId, hasMore, compact);
        } else if (name == "databaseAbe" || name == "databaseKer") {
            const bool abe = name == "databaseAbe";
            const int patient = payload.value("patient_id").toInt();
            const QString eye = payload.value("eye").toString();
            const int number = payload.value("measurement_number").toInt();
            const int offset = payload.value("databaseOffset").toInt();
            const int limit = payload.value("databaseLimit").toInt();
            QJsonArray frames = abe ? data.abeFrames(patient, eye, number, offset, limit, &hasMore)
                                    : data.kerFrames(patient, eye, number, offset, limit, &hasMore);
            if (!abe && kerFramesLost > 0 && !hasMore) {
                for (int i = 0; i < kerFramesLost && !frames.isEmpty(); ++i)
                    frames.removeLast();
            }
            batch = abe ? BtDatabaseCodec::packAbeBatch(frames, ++messageId, hasMore, false)
                        : BtDatabaseCodec::packKerBatch(frames, ++messageId, hasMore, false);
        } else {
            return;
        }
        bool ok = false;
        Answer answer{BtDatabaseCodec::toServerResponseJson(batch, &ok), {}};
        QVERIFY(ok);
        if (FramePage page; BtDatabaseCodec::toFramePage(batch, &page))
            answer.page = page;
        deliver(answer);
    }
    // Answers leave in the order they were made; once one is held, the later ones
    // wait behind it, as on a real link.
    void deliver(const Answer& answer)
    {
        const QString name = answer.response.value("response").toString();
        if (!held.isEmpty() || (!holdIn.isEmpty() && name == holdIn)) {
            held.enqueue(answer);
            return;
        }
        emitAnswer(answer);
    }
    void emitAnswer(Answer answer)
    {
        if (!answer.page) {
            emit serverResponded(answer.response);
            return;
        }
        if (frameSink && frameSink->takeFramePage(*answer.page)) {
            ++pagesTakenBySink;
            return;
        }
        emit framePageReceived(*answer.page);
    }
    qint64 messageId = 100;
};

StoredCounts storedCounts(const QString& patientsDir)
{
    return StoredCounts::read(patientsDir);
}

// A facade with an initialised patient database, driven through a simulated link.
struct Session
{
    explicit Session(SimDataSet data, bool initialise = true)
    {
        if (initialise)
            initialiseDatabase();
        controller = std::make_unique<MainController>();
        link = new SimulatedLink(std::move(data));
        controller->deviceSession().adoptBluetoothManager(link);
    }
    void initialiseDatabase()
    {
        DbController initializer(env.appDataDir() + "/patients");
        initializer.initializeDatabase();
    }
    // The link comes up: CONNECTED asks for the shadow, the database connection follows.
    void connect()
    {
        controller->deviceSession().updateBluetoothStatus(ProjectEnums::CONNECTED, "Solo", "", "");
        controller->deviceSession().synchronisation().dbConnected();
    }
    bool idle() const
    {
        const DeviceSessionState& s = controller->deviceSession().synchronisation().state();
        return s.syncPhase == 0 && !s.dbSyncInProgress && s.dbPacketQueue.isEmpty() &&
               s.jobsAtWorker.isEmpty();
    }
    QString describe() const
    {
        const StoredCounts c = storedCounts(controller->getPatientsDir());
        const DeviceSessionState& s = controller->deviceSession().synchronisation().state();
        return QString("stored %1/%2 results, %3/%4 abe, %5/%6 ker; phase %7 running %8 batch %9 index %10")
            .arg(c.results)
            .arg(link->data.size())
            .arg(c.abeFrames)
            .arg(link->data.totalAbeFrames())
            .arg(c.kerFrames)
            .arg(link->data.totalKerFrames())
            .arg(s.syncPhase)
            .arg(s.dbSyncInProgress)
            .arg(s.syncBatch.size())
            .arg(s.syncBatchIndex);
    }
    bool holdsEverything() const
    {
        const StoredCounts counts = storedCounts(controller->getPatientsDir());
        return counts.results == link->data.size() && counts.abeFrames == link->data.totalAbeFrames() &&
               counts.kerFrames == link->data.totalKerFrames();
    }
    void verifyStoredExactlyOnce() const
    {
        const StoredCounts counts = storedCounts(controller->getPatientsDir());
        QCOMPARE(counts.results, link->data.size());
        QCOMPARE(counts.distinctResults, counts.results);
        QCOMPARE(counts.abeFrames, link->data.totalAbeFrames());
        QCOMPARE(counts.kerFrames, link->data.totalKerFrames());
        QCOMPARE(counts.distinctAbeFrames, counts.abeFrames);
        QCOMPARE(counts.distinctKerFrames, counts.kerFrames);
    }

    TestEnvironment env;
    std::unique_ptr<MainController> controller;
    SimulatedLink* link = nullptr; // owned by the facade
};

// Scales the program's waits to `factor` for as long as it lives.
class ScaledTime
{
public:
    explicit ScaledTime(double factor)
        : m_previous(Intervals::scale())
    {
        Intervals::setScale(factor);
    }
    ~ScaledTime() { Intervals::setScale(m_previous); }
    ScaledTime(const ScaledTime&) = delete;
    ScaledTime& operator=(const ScaledTime&) = delete;

private:
    double m_previous;
};

constexpr int kSyncTimeout = 60000;

qint64 monotonicMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Every record request goes out only once the answer before it is stored and the pause
// after that save has passed, and never while one is unanswered; `early` names those
// that did not. The save is timed on the worker's thread as it ends, before the
// synchronisation hears of it, so the pause measured is never longer than the one kept.
struct RecordPace
{
    RecordPace(Session& session, DbController* worker, QObject* context)
    {
        QVERIFY(worker);
        DeviceSynchronisation& sync = session.controller->deviceSession().synchronisation();
        session.link->requestSeen = [this, &sync](const QString& name) {
            if (name != "database")
                return;
            ++asked;
            if (answerDue)
                early.append(QString("request %1: before the answer to the one before").arg(asked));
            answerDue = true;
            const DeviceSessionState& state = sync.state();
            if (answered) {
                const bool stored =
                    state.dbPacketQueue.isEmpty() && state.jobsAtWorker.isEmpty() && !awaitingSave->load();
                const qint64 sinceSave = monotonicMs() - savedAt->load();
                if (!stored || sinceSave < pause->load())
                    early.append(QString("request %1: %2 ms after the save of the answer before it, %3")
                                     .arg(asked)
                                     .arg(stored ? sinceSave : -1)
                                     .arg(stored ? "stored" : "not stored"));
            }
            answered = false;
            if (onRecordRequest)
                onRecordRequest();
        };
        QObject::connect(session.controller.get(), &MainController::patientLogRecordsArrived, context,
                         [this] {
                             answered = true;
                             answerDue = false;
                             awaitingSave->store(true);
                         });
        QObject::connect(
            worker, &DbController::finished, context,
            [awaitingSave = awaitingSave, savedAt = savedAt, pause = pause] {
                if (!awaitingSave->exchange(false))
                    return;
                savedAt->store(monotonicMs());
                pause->store(Intervals::ms(SessionWaits::nextRecord));
            },
            Qt::DirectConnection);
    }
    // The link went: the answer to its last request will not come.
    void linkLost() { answerDue = false; }

    std::function<void()> onRecordRequest;
    int asked = 0;
    bool answerDue = false;
    bool answered = false;
    std::shared_ptr<std::atomic<bool>> awaitingSave = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<qint64>> savedAt = std::make_shared<std::atomic<qint64>>(0);
    std::shared_ptr<std::atomic<int>> pause = std::make_shared<std::atomic<int>>(0);
    QStringList early;
};

// The database worker's thread does nothing else while held, as on a disk that takes its
// time: what is handed over to it meanwhile stays at the worker.
class HeldWorker
{
public:
    explicit HeldWorker(DbController* worker)
    {
        QMetaObject::invokeMethod(
            worker,
            [held = m_held] {
                while (held->load())
                    QThread::msleep(1);
            },
            Qt::QueuedConnection);
    }
    ~HeldWorker() { release(); }
    void release() { m_held->store(false); }

private:
    std::shared_ptr<std::atomic<bool>> m_held = std::make_shared<std::atomic<bool>>(true);
};

// How many record requests asked for the records from the first one on.
int requestsFromTheFirstRecord(const QList<QJsonObject>& requests)
{
    int fromFirst = 0;
    for (const QJsonObject& sent : requests)
        fromFirst +=
            sent.value("request") == "database" && sent.value("payload").toObject().value("id").toInt() == 0;
    return fromFirst;
}

} // namespace

class TestDeviceSession : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { Intervals::setScale(0.02); }

    void syncStoresEveryResultAndFrameOnce()
    {
        Session session(SimDataSet(7, 24));
        QSignalSpy status(session.controller.get(), &MainController::dbStatusChanged);
        QSignalSpy rows(session.controller.get(), &MainController::patientLogRecordsArrived);
        session.connect();
        // Waits by the clock, so that a synchronisation that never settles fails here and
        // not after QTRY's second look at twice the time.
        QVERIFY2(QTest::qWaitFor([&] { return session.idle() && session.holdsEverything(); }, kSyncTimeout),
                 qPrintable(session.describe()));
        QVERIFY(QTest::qWaitFor(
            [&] { return status.size() > 0 && status.last().at(0).toInt() == ProjectEnums::SYNCED; },
            kSyncTimeout));
        session.verifyStoredExactlyOnce();
        QVERIFY(!session.controller->dbLastSync().isEmpty());
        QVERIFY(session.link->modernGate);
        // Without a fault every page answers a first request and goes from the link to
        // the database worker directly.
        QCOMPARE(session.link->pagesTakenBySink,
                 session.link->count("databaseAbe") + session.link->count("databaseKer"));
        // The pages after the first go out from the link at their paced time.
        QVERIFY(session.link->placedCount > 0);

        int rowsSeen = 0;
        for (const QList<QVariant>& arguments : rows)
            rowsSeen += arguments.at(0).toList().size();
        QCOMPARE(rowsSeen, 24);
        // Every page request stays within the page sizes of the device.
        for (const QJsonObject& request : session.link->requests) {
            const QString name = request.value("request").toString();
            const int limit = request.value("payload").toObject().value("databaseLimit").toInt();
            if (name == "databaseAbe")
                QCOMPARE(limit, 80);
            if (name == "databaseKer")
                QCOMPARE(limit, 170);
        }
        // A result measured without a kind of frames is never asked for it.
        for (const SimDataSet::Result& result : session.link->data.results()) {
            for (const QJsonObject& request : session.link->requests) {
                const QJsonObject payload = request.value("payload").toObject();
                if (payload.value("patient_id") != result.record.value("patient_id") ||
                    payload.value("eye") != result.record.value("eye") ||
                    payload.value("measurement_number") != result.record.value("measurement_number"))
                    continue;
                const QString name = request.value("request").toString();
                QVERIFY(!(name == "databaseAbe" && result.abeFrames == 0));
                QVERIFY(!(name == "databaseKer" && result.kerFrames == 0));
            }
        }

        // A second synchronisation starts after the stored results and adds nothing.
        session.link->requests.clear();
        session.controller->deviceSession().synchronisation().dbConnected();
        QVERIFY(QTest::qWaitFor([&] { return session.link->count("database") > 0; }, kSyncTimeout));
        QVERIFY2(QTest::qWaitFor([&] { return session.idle(); }, kSyncTimeout),
                 qPrintable(session.describe()));
        QCOMPARE(session.link->requests.first().value("payload").toObject().value("id").toInt(), 24);
        QCOMPARE(session.link->count("databaseAbe") + session.link->count("databaseKer"), 0);
        session.verifyStoredExactlyOnce();
    }

    void linkLostInEachPhaseLosesNothing_data()
    {
        QTest::addColumn<QString>("silentIn");
        QTest::newRow("records") << "database";
        QTest::newRow("aberrometry frames") << "databaseAbe";
        QTest::newRow("keratometry frames") << "databaseKer";
    }
    void linkLostInEachPhaseLosesNothing()
    {
        QFETCH(QString, silentIn);
        Session session(SimDataSet(11, 20));
        session.link->recordsPerPage = 3;
        session.connect();
        // Let the phase begin, then the device stops answering and the link goes.
        WAIT_VERIFY(session.link->count(silentIn) >= 2, kSyncTimeout);
        session.link->silentIn = silentIn;
        session.link->dropLink();
        session.controller->deviceSession().updateBluetoothStatus(ProjectEnums::BTON, "", "", "");
        QVERIFY(session.idle() ||
                session.controller->deviceSession().synchronisation().state().syncPhase == 0);
        QCOMPARE(session.controller->getDatabaseStatus(), int(ProjectEnums::SYNCED));

        session.link->silentIn.clear();
        session.connect();
        WAIT_VERIFY2(session.idle() && session.holdsEverything(), qPrintable(session.describe()),
                     kSyncTimeout);
        session.verifyStoredExactlyOnce();
    }

    // The database connection, or the whole link, goes and comes back during the records:
    // every record request still goes out only once the answer before it is stored, and
    // its pause after that save has passed; none is sent twice for one answer.
    void recordRequestsKeepTheirPaceAcrossAReconnect_data()
    {
        QTest::addColumn<bool>("controlToo");
        QTest::newRow("database connection") << false;
        QTest::newRow("the link") << true;
    }
    void recordRequestsKeepTheirPaceAcrossAReconnect()
    {
        QFETCH(bool, controlToo);
        // Pauses long enough to be told from none.
        const ScaledTime fifth(0.2);
        Session session(SimDataSet(11, 20));
        session.link->recordsPerPage = 3;
        DeviceSynchronisation& sync = session.controller->deviceSession().synchronisation();
        RecordPace pace(session, sync.databaseWorker(), this);
        session.connect();
        WAIT_VERIFY(pace.asked >= 4, kSyncTimeout);
        session.link->dropLink();
        pace.linkLost();
        if (controlToo) {
            session.controller->deviceSession().updateBluetoothStatus(ProjectEnums::BTON, "", "", "");
            session.connect();
        } else {
            emit session.link->resetDatabaseConnectionRequired();
            emit session.link->dbConnectionEstablished();
        }
        WAIT_VERIFY2(session.idle() && sync.isSyncSettled() && sync.getIsDbSynced(),
                     qPrintable(session.describe()), kSyncTimeout);
        QVERIFY2(pace.early.isEmpty(), qPrintable(pace.early.join("; ")));
        session.verifyStoredExactlyOnce();
    }

    // Both links go during the records, and the control link comes back before the
    // database connection: the shadow starts the synchronisation, its first request
    // waiting for the database connection; the restart the database connection brings
    // 50 ms after it comes up then runs into that synchronisation, before the next
    // request of its chain (its answer held until the restart is past) or after it (the
    // restart's wait made longer than the save and the pause). Also with the save of the
    // last answer before the drop held at the worker across the reconnect. In each case
    // one chain of record requests goes on, each paced after the save before it.
    void oneChainOfRecordRequestsAfterAReconnect_data()
    {
        QTest::addColumn<QString>("order");
        QTest::newRow("restart first") << "restart first";
        QTest::newRow("next request first") << "request first";
        QTest::newRow("a save held across the reconnect") << "held save";
    }
    void oneChainOfRecordRequestsAfterAReconnect()
    {
        QFETCH(QString, order);
        const ScaledTime fifth(0.2);
        Session session(SimDataSet(11, 20));
        session.link->recordsPerPage = 3;
        DeviceSynchronisation& sync = session.controller->deviceSession().synchronisation();
        RecordPace pace(session, sync.databaseWorker(), this);
        DeviceSession& device = session.controller->deviceSession();
        // As a device does: the control link, its shadow, then the database connection.
        const auto connectControlLink = [&] {
            const int shadows = session.link->count("shadowState");
            device.updateBluetoothStatus(ProjectEnums::CONNECTED, "Solo", "", "");
            WAIT_VERIFY(session.link->count("shadowState") > shadows &&
                            !device.shadow().identity().serialNumber.isEmpty(),
                        kSyncTimeout);
        };
        connectControlLink();
        session.link->bringDatabaseLinkUp();
        WAIT_VERIFY(pace.asked >= 4, kSyncTimeout);

        std::optional<HeldWorker> held;
        if (order == "held save") {
            // Held before the answer to the next request comes: its save waits at the worker.
            pace.onRecordRequest = [&] {
                if (!held)
                    held.emplace(sync.databaseWorker());
            };
            WAIT_VERIFY2(held && !sync.state().jobsAtWorker.isEmpty(), qPrintable(session.describe()),
                         kSyncTimeout);
        }
        const int askedBefore = pace.asked;
        session.link->dropLink();
        pace.linkLost();
        session.link->databaseLinkDown = true;
        device.updateBluetoothStatus(ProjectEnums::BTON, "", "", "");
        connectControlLink();
        // The shadow started it; nothing reached the device, which has no database connection.
        WAIT_VERIFY2(sync.isRunning(), qPrintable(session.describe()), kSyncTimeout);
        QCOMPARE(pace.asked, askedBefore);
        if (order == "held save") {
            QVERIFY(session.link->waitingForDatabaseLink.isEmpty());
        } else {
            QCOMPARE(session.link->waitingForDatabaseLink.size(), 1);
        }

        if (order == "request first") {
            // The restart's wait is long; the pause after each save short.
            Intervals::setScale(10.0);
            session.link->bringDatabaseLinkUp();
            Intervals::setScale(0.02);
            WAIT_VERIFY2(pace.asked >= askedBefore + 2, qPrintable(session.describe()), kSyncTimeout);
            Intervals::setScale(0.2);
            // Past the restart's wait.
            QTest::qWait(600);
        } else {
            // The restart's wait is short, the pause after a save long; the answer to the
            // request that waited for the connection is held until the restart is past.
            session.link->holdIn = "database";
            Intervals::setScale(0.02);
            session.link->bringDatabaseLinkUp();
            Intervals::setScale(0.2);
            QTest::qWait(50);
            if (held) {
                QCOMPARE(pace.asked, askedBefore);
                held->release();
            }
            session.link->holdIn.clear();
            session.link->releaseHeld();
        }
        WAIT_VERIFY2(session.idle() && sync.isSyncSettled() && sync.getIsDbSynced(),
                     qPrintable(session.describe()), kSyncTimeout);
        QVERIFY2(pace.early.isEmpty(), qPrintable(pace.early.join("; ")));
        QCOMPARE(requestsFromTheFirstRecord(session.link->requests), 1);
        session.verifyStoredExactlyOnce();
    }

    // The device answers a frame page only after the watchdog has sent it again: both
    // answers arrive, the second while the next page is outstanding, and the page is
    // stored once.
    void lateAnswerToARepeatedFramePageIsStoredOnce()
    {
        Session session(SimDataSet(7, 24));
        const auto& results = session.link->data.results();
        const auto firstWithAbe = std::find_if(results.begin(), results.end(),
                                               [](const SimDataSet::Result& r) { return r.abeFrames > 0; });
        QVERIFY(firstWithAbe != results.end() && firstWithAbe->abeFrames > 80);
        session.link->holdIn = "databaseAbe";
        session.connect();
        WAIT_VERIFY(session.link->count("databaseAbe") >= 2, kSyncTimeout);
        const QJsonObject repeated = session.link->requests.last();
        session.link->holdIn.clear();
        session.link->releaseHeld(1);
        WAIT_VERIFY(session.link->requests.last() != repeated, kSyncTimeout);
        QCOMPARE(session.link->requests.last().value("payload").toObject().value("databaseOffset").toInt(),
                 80);
        session.link->releaseHeld();
        WAIT_VERIFY2(session.idle() && session.holdsEverything(), qPrintable(session.describe()),
                     kSyncTimeout);
        session.verifyStoredExactlyOnce();
    }

    // Without a fault each frame page of each result is asked for once: its pages in
    // order from offset 0 by the page size, none again and none beyond its frames,
    // whatever the extents of the results before it, also when the frames resume after
    // a new result has been fetched in their midst.
    void eachFramePageIsAskedForOnce_data()
    {
        QTest::addColumn<int>("results");
        QTest::addColumn<bool>("newResultDuringFrames");
        QTest::newRow("one run") << 24 << false;
        // The new result is the newest patient's fourth, or a new patient's first.
        QTest::newRow("resumed after a new result") << 23 << true;
        QTest::newRow("resumed after a new patient's result") << 24 << true;
    }
    void eachFramePageIsAskedForOnce()
    {
        QFETCH(int, results);
        QFETCH(bool, newResultDuringFrames);
        Session session(SimDataSet(7, results));
        session.connect();
        if (newResultDuringFrames) {
            WAIT_VERIFY(session.link->count("databaseAbe") >= 3, kSyncTimeout);
            session.link->data.addResult();
            session.link->sendShadow();
        }
        QVERIFY2(QTest::qWaitFor([&] { return session.idle() && session.holdsEverything(); }, kSyncTimeout),
                 qPrintable(session.describe()));
        for (const SimDataSet::Result& result : session.link->data.results()) {
            for (const auto& [name, frames, limit] : {std::tuple{"databaseAbe", result.abeFrames, 80},
                                                      std::tuple{"databaseKer", result.kerFrames, 170}}) {
                QList<int> offsets;
                QStringList asked;
                for (const QJsonObject& request : session.link->requests) {
                    const QJsonObject payload = request.value("payload").toObject();
                    if (request.value("request") == QLatin1String(name) &&
                        payload.value("patient_id") == result.record.value("patient_id") &&
                        payload.value("eye") == result.record.value("eye") &&
                        payload.value("measurement_number") == result.record.value("measurement_number")) {
                        offsets << payload.value("databaseOffset").toInt();
                        asked << QString::number(offsets.last());
                    }
                }
                QList<int> expected;
                for (int offset = 0; offset < frames; offset += limit)
                    expected << offset;
                QVERIFY2(offsets == expected, qPrintable(QStringLiteral("%1 of %2 frames: asked at %3")
                                                             .arg(QLatin1String(name))
                                                             .arg(frames)
                                                             .arg(asked.join(' '))));
            }
        }
    }

    // A new result is announced while a frame page is being stored, and the watchdog's
    // wait for that page runs out before its save has ended: the records of the new result
    // are asked for once the page is stored, and the synchronisation finishes, nothing
    // asked for twice.
    void aNewResultWhileAFramePageIsStoredIsFetched()
    {
        Session session(SimDataSet(7, 23));
        DeviceSynchronisation& sync = session.controller->deviceSession().synchronisation();
        std::optional<HeldWorker> held;
        int pages = 0;
        session.link->requestSeen = [&](const QString& name) {
            if (name == "databaseAbe" && ++pages == 3)
                held.emplace(sync.databaseWorker());
        };
        session.connect();
        WAIT_VERIFY2(held && sync.frameRoute()->pagesUnreported() > 0, qPrintable(session.describe()),
                     kSyncTimeout);
        const int asked = session.link->count("database");
        session.link->data.addResult();
        session.link->sendShadow();
        QTest::qWait(2 * Intervals::ms(SessionWaits::watchdogFrames));
        // The page being stored was answered: the records wait for its save.
        QCOMPARE(session.link->count("database"), asked);
        held->release();
        WAIT_VERIFY2(session.idle() && session.holdsEverything(), qPrintable(session.describe()),
                     kSyncTimeout);
        session.verifyStoredExactlyOnce();
    }

    // A frame page request placed with the link waits out its pace there. A transfer,
    // a new result or the link's end in the meantime takes it back: the page is not
    // asked for, what the event calls for follows, and nothing is lost.
    void placedPageRequestIsTakenBack_data()
    {
        QTest::addColumn<QString>("event");
        QTest::newRow("log export") << "transfer";
        QTest::newRow("new result") << "result";
        QTest::newRow("link lost") << "link";
    }
    void placedPageRequestIsTakenBack()
    {
        QFETCH(QString, event);
        Session session(SimDataSet(7, 24));
        session.link->holdPlaced = true;
        session.connect();
        QVERIFY(QTest::qWaitFor([&] { return session.link->placed.has_value(); }, kSyncTimeout));
        const int asked = session.link->requests.size();
        if (event == "transfer") {
            session.controller->requestLogsExport(session.env.appDataDir() + "/device.log");
        } else if (event == "result") {
            session.link->data.addResult();
            session.link->sendShadow();
        } else {
            session.link->dropLink();
            session.controller->deviceSession().updateBluetoothStatus(ProjectEnums::BTON, "", "", "");
        }
        QVERIFY(!session.link->placed);
        session.link->holdPlaced = false;
        // Longer than the pace of any page.
        QTest::qWait(Intervals::ms(1200));
        QStringList then;
        for (int i = asked; i < session.link->requests.size(); ++i)
            then << session.link->requests.at(i).value("request").toString();
        if (event == "transfer") {
            QCOMPARE(then, QStringList{"fileExport"});
            session.controller->cancelLogsExportRequest();
        } else if (event == "result") {
            QVERIFY2(!then.isEmpty() && then.first() == "database", qPrintable(then.join(' ')));
        } else {
            QCOMPARE(then, QStringList());
            session.connect();
        }
        QVERIFY2(QTest::qWaitFor([&] { return session.idle() && session.holdsEverything(); }, kSyncTimeout),
                 qPrintable(session.describe()));
        session.verifyStoredExactlyOnce();
    }

    // Records that cannot be saved are tried again, then the synchronisation stops
    // without publishing SYNCED; the next one fetches them from the last stored id.
    void failedSavesAreNeitherLostNorReportedSynced()
    {
        Session session(SimDataSet(4, 10), false);
        QSignalSpy status(session.controller.get(), &MainController::dbStatusChanged);
        // The Log header follows the time and the cause as properties.
        QSignalSpy fault(session.controller.get(), &MainController::syncFaultChanged);
        QSignalSpy lastSync(session.controller.get(), &MainController::lastSyncChanged);
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("saving a records packet failed, trying again"));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("saving a records packet failed, trying again"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("saving a records packet failed 3 times"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("synchronisation stopped"));
        DeviceSynchronisation& sync = session.controller->deviceSession().synchronisation();
        session.connect();
        // The status leaves SYNCING and says why; erasing the device stays refused.
        WAIT_COMPARE(session.controller->getDatabaseStatus(), int(ProjectEnums::SYNC_FAILED), kSyncTimeout);
        WAIT_VERIFY2(sync.isSyncSettled(), qPrintable(session.describe()), kSyncTimeout);
        // Nothing asks the device again on its own.
        QTest::qWait(100);
        QCOMPARE(session.link->count("database"), 1);
        QCOMPARE(session.controller->syncFault(), int(ProjectEnums::STORAGE_NOT_WRITABLE));
        QVERIFY(!session.controller->getIsDbSynced());
        QCOMPARE(session.controller->dbLastSync(), QString());
        QCOMPARE(fault.size(), 1);
        QCOMPARE(session.controller->property("syncFault").toInt(), int(ProjectEnums::STORAGE_NOT_WRITABLE));
        QCOMPARE(lastSync.size(), 0);
        QCOMPARE(status.last().at(0).toInt(), int(ProjectEnums::SYNC_FAILED));
        for (const QList<QVariant>& arguments : status)
            QVERIFY(arguments.at(0).toInt() != int(ProjectEnums::SYNCED));
        QCOMPARE(sync.state().lastId, 0);
        // Nothing syncs: the erase is refused because the device's data is not all stored.
        QSignalSpy refusal(session.controller.get(), &MainController::eraseRefusalChanged);
        QCOMPARE(session.controller->property("eraseRefusal").toInt(),
                 int(ProjectEnums::ERASE_NOT_ALL_STORED));
        QTest::ignoreMessage(QtInfoMsg,
                             QRegularExpression("Erase refused: the device's data is not all stored"));
        QVERIFY(!session.controller->restoreSettings());

        session.initialiseDatabase();
        sync.dbConnected();
        WAIT_COMPARE(session.controller->getDatabaseStatus(), int(ProjectEnums::SYNCING), kSyncTimeout);
        QCOMPARE(session.controller->eraseRefusal(), int(ProjectEnums::ERASE_WHILE_SYNCING));
        QVERIFY(!refusal.isEmpty());
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("Erase refused: a synchronisation runs"));
        QVERIFY(!session.controller->updateSettings(QString("eraseData"), true));
        // The end is SYNCED, which the last save's completion publishes once queued.
        WAIT_COMPARE(session.controller->getDatabaseStatus(), int(ProjectEnums::SYNCED), kSyncTimeout);
        WAIT_VERIFY2(sync.isSyncSettled(), qPrintable(session.describe()), kSyncTimeout);
        session.verifyStoredExactlyOnce();
        QVERIFY(!session.controller->dbLastSync().isEmpty());
        QCOMPARE(session.controller->syncFault(), int(ProjectEnums::STORAGE_OK));
        QVERIFY(session.controller->getIsDbSynced());
        QCOMPARE(fault.size(), 2);
        QCOMPARE(session.controller->property("syncFault").toInt(), int(ProjectEnums::STORAGE_OK));
        QVERIFY(lastSync.size() >= 1);
        QCOMPARE(session.controller->property("lastSync").toString(), session.controller->dbLastSync());
        QCOMPARE(session.controller->eraseRefusal(), int(ProjectEnums::ERASE_ALLOWED));
    }

    // The disk fills while the records or the frames are stored, and room comes back:
    // the failure is shown with its cause while storing fails, "Syncing" again as soon
    // as a save succeeds, and the synchronisation finishes by itself on the same link,
    // the database holding what an undisturbed one stores. The erase stays refused,
    // for the failure and then as while syncing, until the end.
    void storingAgainAfterAFullDiskShowsSyncingAgain_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<int>("nth");
        QTest::addColumn<int>("phase");
        QTest::newRow("records") << "database" << 2 << 1;
        QTest::newRow("frames") << "databaseKer" << 1 << 3;
    }
    void storingAgainAfterAFullDiskShowsSyncingAgain()
    {
        QFETCH(QString, request);
        QFETCH(int, nth);
        QFETCH(int, phase);
        FullDisk disk;
        if (!disk.isInstalled())
            QSKIP("SQLite's file system cannot be wrapped here");
        const SimDataSet data(5, 30);
        QByteArray undisturbed;
        {
            Session session(data);
            DeviceSynchronisation& sync = session.controller->deviceSession().synchronisation();
            session.connect();
            QVERIFY2(QTest::qWaitFor(
                         [&] { return session.idle() && sync.isSyncSettled() && sync.getIsDbSynced(); },
                         kSyncTimeout),
                     qPrintable(session.describe()));
            undisturbed = StoredCounts::contentDigestOfFramesInAnyOrder(session.controller->getPatientsDir());
            QVERIFY(!undisturbed.isEmpty());
        }

        Session session(data);
        DeviceSynchronisation& sync = session.controller->deviceSession().synchronisation();
        // Full from the nth request of that name on.
        int seen = 0;
        session.link->requestSeen = [&](const QString& name) {
            if (name == request && ++seen == nth)
                disk.setFull(true);
        };
        QSignalSpy resets(session.link, &BtManager::resetDatabaseConnectionRequired);
        struct Shown
        {
            int status;
            int fault;
            int phase;
            bool running;
            int eraseRefusal;
        };
        QList<Shown> shown;
        bool eraseTriedWhileFull = false;
        connect(session.controller.get(), &MainController::dbStatusChanged, this, [&](int status, QString) {
            shown.append({status, session.controller->syncFault(), sync.state().syncPhase, sync.isRunning(),
                          session.controller->eraseRefusal()});
            if (status == ProjectEnums::SYNC_FAILED && sync.isRunning() && disk.isFull()) {
                QTest::ignoreMessage(QtInfoMsg, QRegularExpression("Erase refused"));
                eraseTriedWhileFull = !session.controller->updateSettings(QString("eraseData"), true);
                disk.setFull(false);
            }
        });
        session.connect();
        // Until it has ended, finished or failed: the end is published by a completion
        // queued once the passes are over.
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         return seen > 0 && session.idle() && sync.isSyncSettled() &&
                                sync.databaseStatus() != ProjectEnums::SYNCING;
                     },
                     kSyncTimeout),
                 qPrintable(session.describe()));
        QVERIFY(disk.refusedWrites() > 0);

        const auto failed = std::find_if(
            shown.begin(), shown.end(), [](const Shown& s) { return s.status == ProjectEnums::SYNC_FAILED; });
        QVERIFY(failed != shown.end());
        QCOMPARE(failed->fault, int(ProjectEnums::STORAGE_FULL));
        QVERIFY(failed->running);
        QCOMPARE(failed->phase, phase);
        QCOMPARE(failed->eraseRefusal, int(ProjectEnums::ERASE_NOT_ALL_STORED));
        QVERIFY(eraseTriedWhileFull);
        const auto again = std::find_if(failed, shown.end(),
                                        [](const Shown& s) { return s.status == ProjectEnums::SYNCING; });
        QVERIFY2(again != shown.end(), "the failure stayed while the synchronisation went on");
        QVERIFY(again->running);
        QCOMPARE(again->fault, int(ProjectEnums::STORAGE_OK));
        QCOMPARE(again->eraseRefusal, int(ProjectEnums::ERASE_WHILE_SYNCING));
        for (auto it = shown.begin(); it != shown.end() - 1; ++it)
            QVERIFY(it->eraseRefusal != ProjectEnums::ERASE_ALLOWED);
        QCOMPARE(shown.last().status, int(ProjectEnums::SYNCED));
        QCOMPARE(session.controller->syncFault(), int(ProjectEnums::STORAGE_OK));
        QVERIFY(!session.controller->dbLastSync().isEmpty());
        QVERIFY(session.controller->getIsDbSynced());
        QCOMPARE(session.controller->eraseRefusal(), int(ProjectEnums::ERASE_ALLOWED));

        // On the same link: the database connection was not reset, and the records were
        // not read again from the first.
        QCOMPARE(resets.size(), 0);
        QCOMPARE(requestsFromTheFirstRecord(session.link->requests), 1);
        session.verifyStoredExactlyOnce();
        // A frame page that could not be stored is fetched in a later pass, after the
        // frames of the results behind it.
        QCOMPARE(StoredCounts::contentDigestOfFramesInAnyOrder(session.controller->getPatientsDir()),
                 undisturbed);
    }

    // Records that found the disk full are tried again once a second, one recheck at a
    // time: room at the first recheck after the third failure, or after several, finishes
    // the synchronisation; a disk that stays full ends it as failed once two minutes have
    // passed, and room then starts nothing until the device connects again.
    void theWaitForRoomIsBoundedByTheTimeWaited_data()
    {
        QTest::addColumn<int>("roomAtRecheck"); // 0: never
        QTest::newRow("room at the first recheck") << 1;
        QTest::newRow("room after several rechecks") << 6;
        QTest::newRow("no room") << 0;
    }
    void theWaitForRoomIsBoundedByTheTimeWaited()
    {
        QFETCH(int, roomAtRecheck);
        FullDisk disk;
        if (!disk.isInstalled())
            QSKIP("SQLite's file system cannot be wrapped here");
        Session session(SimDataSet(5, 30));
        DeviceSynchronisation& sync = session.controller->deviceSession().synchronisation();
        int records = 0;
        session.link->requestSeen = [&](const QString& name) {
            if (name == "database" && ++records == 2)
                disk.setFull(true);
        };
        QElapsedTimer waited;
        connect(session.controller.get(), &MainController::dbStatusChanged, this, [&](int status, QString) {
            if (status != ProjectEnums::SYNC_FAILED || waited.isValid())
                return;
            waited.start();
            QVERIFY(sync.isWaitingForRoom());
            QCOMPARE(session.controller->syncFault(), int(ProjectEnums::STORAGE_FULL));
            if (roomAtRecheck == 1)
                disk.setFull(false);
        });
        auto* recheck = sync.findChild<QTimer*>("roomRecheck");
        QVERIFY(recheck);
        // While the records wait the watchdog does nothing: it counts no retry and resets no
        // connection, however long the wait (two minutes, past its four retries of 4 s).
        QSignalSpy resets(session.link, &BtManager::resetDatabaseConnectionRequired);
        int retriesWhileWaiting = 0;
        int rechecks = 0;
        // Room after that recheck's save at the earliest: the one after may find it.
        connect(recheck, &QTimer::timeout, this, [&] {
            retriesWhileWaiting = qMax(retriesWhileWaiting, sync.state().watchdogRetryCount);
            if (++rechecks == roomAtRecheck - 1)
                disk.setFull(false);
        });
        session.connect();
        WAIT_VERIFY2(waited.isValid(), qPrintable(session.describe()), kSyncTimeout);
        const int bound = Intervals::ms(SessionWaits::fullDiskWait);
        WAIT_VERIFY2(session.idle() && sync.isSyncSettled() &&
                         sync.databaseStatus() != ProjectEnums::SYNCING && !sync.isWaitingForRoom(),
                     qPrintable(session.describe()), bound + kSyncTimeout);
        if (roomAtRecheck > 0) {
            QCOMPARE(sync.databaseStatus(), int(ProjectEnums::SYNCED));
            QVERIFY(session.controller->getIsDbSynced());
            if (roomAtRecheck == 1)
                QCOMPARE(rechecks, 1);
            else
                QVERIFY2(rechecks >= roomAtRecheck - 1, qPrintable(QString::number(rechecks)));
            session.verifyStoredExactlyOnce();
            return;
        }
        // The bound is the time waited, one recheck a second.
        QVERIFY2(waited.elapsed() >= bound * 95 / 100, qPrintable(QString::number(waited.elapsed())));
        QCOMPARE(retriesWhileWaiting, 0);
        QCOMPARE(resets.size(), 0);
        QVERIFY(session.link->requests.size() > 0 && session.controller->bluetoothStatus() == ProjectEnums::CONNECTED);
        QVERIFY2(rechecks <= SessionWaits::fullDiskWait / SessionWaits::fullDiskRecheck + 1,
                 qPrintable(QString::number(rechecks)));
        QCOMPARE(sync.databaseStatus(), int(ProjectEnums::SYNC_FAILED));
        QCOMPARE(session.controller->syncFault(), int(ProjectEnums::STORAGE_FULL));
        QVERIFY(!session.controller->property("syncWaitsForRoom").toBool());
        QCOMPARE(session.controller->eraseRefusal(), int(ProjectEnums::ERASE_NOT_ALL_STORED));

        // Room alone starts nothing: no save, no request.
        disk.setFull(false);
        const int asked = session.link->count("database");
        const int rechecked = rechecks;
        QTest::qWait(Intervals::ms(5 * SessionWaits::fullDiskRecheck));
        QCOMPARE(rechecks, rechecked);
        QCOMPARE(session.link->count("database"), asked);
        QCOMPARE(sync.databaseStatus(), int(ProjectEnums::SYNC_FAILED));
        // Connecting the device again resumes it.
        session.connect();
        WAIT_VERIFY2(session.idle() && sync.isSyncSettled() && sync.getIsDbSynced(),
                     qPrintable(session.describe()), kSyncTimeout);
        session.verifyStoredExactlyOnce();
    }

    // The disk fills while the records are stored; 5 s into the wait for room the link
    // drops (the whole link, or only its database connection) and comes back a second
    // later with the disk still full, or only after room has come back 20 s after the
    // failure was shown. The wait goes on through it all: nothing more is asked of the
    // device while the packet waits, and once it is stored the synchronisation finishes on
    // that link. Stored while the device is away, it is what any synchronisation cut by a
    // lost link is: nothing failed.
    void theWaitForRoomOutlastsADroppedLink_data()
    {
        QTest::addColumn<bool>("controlToo");
        QTest::addColumn<bool>("backBeforeRoom");
        QTest::newRow("the link") << true << true;
        QTest::newRow("its database connection") << false << true;
        QTest::newRow("the link, back after room") << true << false;
    }
    void theWaitForRoomOutlastsADroppedLink()
    {
        QFETCH(bool, controlToo);
        QFETCH(bool, backBeforeRoom);
        FullDisk disk;
        if (!disk.isInstalled())
            QSKIP("SQLite's file system cannot be wrapped here");
        // The waits at a tenth: a machine that holds the test up for a second or two does
        // not outlast the two minutes' wait.
        const ScaledTime tenth(0.1);
        Session session(SimDataSet(5, 30));
        DeviceSynchronisation& sync = session.controller->deviceSession().synchronisation();
        int records = 0;
        bool failureShown = false;
        int askedWhileWaiting = 0;
        session.link->requestSeen = [&](const QString& name) {
            if (name != "database")
                return;
            if (++records == 2)
                disk.setFull(true);
            if (failureShown && disk.isFull())
                ++askedWhileWaiting;
        };
        QElapsedTimer sinceFailure;
        QList<int> shownWhileFull;
        connect(session.controller.get(), &MainController::dbStatusChanged, this, [&](int status, QString) {
            if (status == ProjectEnums::SYNC_FAILED && !failureShown) {
                failureShown = true;
                sinceFailure.start();
            }
            if (failureShown && disk.isFull())
                shownWhileFull.append(status);
        });
        QSignalSpy resets(session.link, &BtManager::resetDatabaseConnectionRequired);
        session.connect();
        WAIT_VERIFY2(failureShown, qPrintable(session.describe()), kSyncTimeout);

        QTest::qWait(Intervals::ms(5000));
        session.link->dropLink();
        if (controlToo)
            session.controller->deviceSession().updateBluetoothStatus(ProjectEnums::BTON, "", "", "");
        else
            emit session.link->resetDatabaseConnectionRequired();
        const auto linkBack = [&] {
            if (controlToo)
                session.connect();
            else
                emit session.link->dbConnectionEstablished();
        };
        if (backBeforeRoom) {
            QTest::qWait(Intervals::ms(1000));
            linkBack();
        }
        QTest::qWait(qMax<qint64>(0, Intervals::ms(20000) - sinceFailure.elapsed()));
        if (sinceFailure.elapsed() > Intervals::ms(SessionWaits::fullDiskWait) * 9 / 10)
            QSKIP("the machine held the test up past the wait for room");
        QVERIFY2(sync.isWaitingForRoom(), qPrintable(session.describe()));
        QVERIFY(session.controller->property("syncWaitsForRoom").toBool());
        disk.setFull(false);
        if (!backBeforeRoom) {
            WAIT_VERIFY2(!sync.isWaitingForRoom() && sync.isSyncSettled(), qPrintable(session.describe()),
                         kSyncTimeout);
            QCOMPARE(session.controller->getDatabaseStatus(), int(ProjectEnums::SYNCED));
            QCOMPARE(session.controller->syncFault(), int(ProjectEnums::STORAGE_OK));
            QCOMPARE(session.controller->dbLastSync(), QString());
            QVERIFY(!session.controller->getIsDbSynced());
            QCOMPARE(session.controller->eraseRefusal(), int(ProjectEnums::ERASE_WHILE_SYNCING));
            QCOMPARE(session.link->count("database"), records);
            linkBack();
        }

        WAIT_VERIFY2(session.idle() && sync.isSyncSettled() && sync.getIsDbSynced(),
                     qPrintable(session.describe()), kSyncTimeout);
        QCOMPARE(sync.databaseStatus(), int(ProjectEnums::SYNCED));
        QCOMPARE(askedWhileWaiting, 0);
        // The failure stayed shown, with its cause, while the disk was full.
        for (int status : std::as_const(shownWhileFull))
            QCOMPARE(status, int(ProjectEnums::SYNC_FAILED));
        // On that link: the program reset no connection, and read no record twice.
        QCOMPARE(resets.size(), controlToo ? 0 : 1);
        QCOMPARE(requestsFromTheFirstRecord(session.link->requests), 1);
        session.verifyStoredExactlyOnce();
    }

    // The patient database's disk fills during the frames: the failure stays shown, with
    // its cause, until the passes end, although a small page still fits in what the full
    // disk has left; it is no wait for room. So too when a few hundred KiB are freed after
    // the failure (pages are stored again, but the disk has not room enough to count as
    // having room), and when the device connects again while the disk is still full.
    // The room the disk has is half of what the frames take in the database, whatever its
    // write-ahead log and checkpoints do.
    void aFullDiskDuringTheFramesStaysShown_data()
    {
        QTest::addColumn<QString>("then");
        QTest::newRow("stays full") << "";
        QTest::newRow("some KiB freed") << "freed";
        QTest::newRow("connected again") << "reconnect";
    }
    void aFullDiskDuringTheFramesStaysShown()
    {
        QFETCH(QString, then);
        const SimDataSet data(5, 30);
        // The database's size, write-ahead log included, as its pages count it.
        const auto databaseBytes = [](const QString& patientsDir) {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "measure");
            db.setDatabaseName(DbController::databaseFilePath(patientsDir));
            qint64 bytes = 0;
            if (db.open()) {
                QSqlQuery query(db);
                if (query.exec(
                        "SELECT page_count * page_size FROM pragma_page_count(), pragma_page_size()") &&
                    query.next())
                    bytes = query.value(0).toLongLong();
            }
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase("measure");
            return bytes;
        };
        qint64 records = 0;
        qint64 whole = 0;
        {
            Session session(data);
            DeviceSynchronisation& sync = session.controller->deviceSession().synchronisation();
            session.connect();
            WAIT_VERIFY2(sync.state().syncPhase >= 2 || session.holdsEverything(),
                         qPrintable(session.describe()), kSyncTimeout);
            records = databaseBytes(session.controller->getPatientsDir());
            WAIT_VERIFY2(session.idle() && sync.isSyncSettled() && session.holdsEverything(),
                         qPrintable(session.describe()), kSyncTimeout);
            whole = databaseBytes(session.controller->getPatientsDir());
        }
        QVERIFY2(whole - records > 256 * 1024, qPrintable(QString("%1 %2").arg(records).arg(whole)));
        const qint64 freed = qMin<qint64>(300 * 1024, (whole - records) / 8);
        QMap<QString, QByteArray> files;
        if (then == "freed")
            files.insert("freed-later", QByteArray(int(freed), 'x'));
        // Room for the records, the write-ahead log's index and half of the frames.
        FullFolder folder(files, records + 64 * 1024 + (whole - records) / 2);
        if (!folder.isFull())
            QSKIP(qPrintable(folder.whyNot()));
        Session session(data, false);
        const QString patients = session.controller->getPatientsDir();
        QVERIFY(QDir(patients + "/Databases").removeRecursively());
        QVERIFY(QFile::link(folder.path(), patients + "/Databases"));
        session.initialiseDatabase();
        session.controller->loadDatabase();
        WAIT_VERIFY(!session.controller->patientDatabaseLoading(), kSyncTimeout);
        DeviceSynchronisation& sync = session.controller->deviceSession().synchronisation();
        QList<int> shown;
        connect(session.controller.get(), &MainController::dbStatusChanged, this,
                [&](int status, QString) { shown.append(status); });
        session.connect();
        WAIT_VERIFY2(shown.contains(int(ProjectEnums::SYNC_FAILED)), qPrintable(session.describe()),
                     kSyncTimeout);
        QVERIFY2(sync.state().syncPhase >= 2, qPrintable(session.describe()));
        if (then == "freed") {
            QVERIFY(QFile::remove(folder.filePath("freed-later")));
            const QStorageInfo disk(folder.path());
            QVERIFY2(disk.bytesAvailable() >= freed && disk.bytesAvailable() < 1024 * 1024,
                     qPrintable(QString::number(disk.bytesAvailable())));
        } else if (then == "reconnect") {
            session.link->dropLink();
            session.controller->deviceSession().updateBluetoothStatus(ProjectEnums::BTON, "", "", "");
            const int asked = session.link->count("database");
            session.connect();
            WAIT_VERIFY2(session.link->count("database") > asked, qPrintable(session.describe()),
                         kSyncTimeout);
        }
        WAIT_VERIFY2(sync.isSyncSettled() && sync.databaseStatus() != ProjectEnums::SYNCING,
                     qPrintable(session.describe()), kSyncTimeout);
        const qsizetype failed = shown.indexOf(int(ProjectEnums::SYNC_FAILED));
        QStringList statuses;
        for (int status : std::as_const(shown))
            statuses << QString::number(status);
        QVERIFY2(!shown.mid(failed).contains(int(ProjectEnums::SYNCING)),
                 qPrintable(session.describe() + "; shown " + statuses.join(' ')));
        QVERIFY2(!session.holdsEverything(), qPrintable(session.describe()));
        QCOMPARE(sync.databaseStatus(), int(ProjectEnums::SYNC_FAILED));
        QCOMPARE(session.controller->syncFault(), int(ProjectEnums::STORAGE_FULL));
        QVERIFY(!session.controller->syncWaitsForRoom());
    }

    // The patient database reaches the process's file-size limit during a synchronisation,
    // SIGXFSZ ignored as the program ignores it: the program goes on, and the failure is
    // told as the file being larger than the system allows, not as an input/output error
    // or a full disk, with no wait for room that would never come.
    void aFileSizeLimitIsToldAsTheFileTooLarge_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<int>("nth");
        QTest::addColumn<bool>("reconnect"); // the device connects again once the failure shows
        QTest::newRow("records") << "database" << 2 << false;
        QTest::newRow("frames") << "databaseAbe" << 2 << false;
        QTest::newRow("frames, connected again") << "databaseAbe" << 2 << true;
    }
    void aFileSizeLimitIsToldAsTheFileTooLarge()
    {
        QFETCH(QString, request);
        QFETCH(int, nth);
        QFETCH(bool, reconnect);
        // Every failed save names the limit in the log.
        static QMutex logged;
        static QStringList failedSaves;
        static QtMessageHandler previous = nullptr;
        failedSaves.clear();
        previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
                if (message.contains("Storing a frame page failed") ||
                    message.contains("Storing result records failed")) {
                    QMutexLocker locker(&logged);
                    failedSaves.append(message);
                }
                previous(type, context, message);
            });
        const auto restore = qScopeGuard([] { qInstallMessageHandler(previous); });
        Session session(SimDataSet(5, 30));
        DeviceSynchronisation& sync = session.controller->deviceSession().synchronisation();
        const QString path = DbController::databaseFilePath(session.controller->getPatientsDir());
        std::optional<FileSizeLimit> limit;
        int records = 0;
        session.link->requestSeen = [&](const QString& name) {
            if (name != request || ++records != nth)
                return;
            // No file of the database may grow any more.
            limit.emplace(qMax(QFileInfo(path).size(), QFileInfo(path + "-wal").size()));
        };
        bool waitedForRoom = false;
        connect(session.controller.get(), &MainController::syncWaitsForRoomChanged, this,
                [&] { waitedForRoom = waitedForRoom || session.controller->syncWaitsForRoom(); });
        QList<int> shown;
        connect(session.controller.get(), &MainController::dbStatusChanged, this,
                [&](int status, QString) { shown.append(status); });
        session.connect();
        if (reconnect) {
            WAIT_VERIFY2(shown.contains(int(ProjectEnums::SYNC_FAILED)), qPrintable(session.describe()),
                         kSyncTimeout);
            session.link->dropLink();
            session.controller->deviceSession().updateBluetoothStatus(ProjectEnums::BTON, "", "", "");
            const int asked = session.link->count("database");
            session.connect();
            WAIT_VERIFY2(session.link->count("database") > asked, qPrintable(session.describe()),
                         kSyncTimeout);
        }
        WAIT_VERIFY2(records >= 2 && sync.isSyncSettled() && sync.databaseStatus() != ProjectEnums::SYNCING,
                     qPrintable(session.describe()), kSyncTimeout);
        QVERIFY(limit.has_value());
        if (!limit->isSet())
            QSKIP("the file-size limit cannot be set here");
        limit.reset();
        // Under the limit nothing more can grow: once shown, the failure stays shown.
        QStringList statuses;
        for (int status : std::as_const(shown))
            statuses << QString::number(status);
        const qsizetype failed = shown.indexOf(int(ProjectEnums::SYNC_FAILED));
        QVERIFY2(failed >= 0 && !shown.mid(failed).contains(int(ProjectEnums::SYNCING)),
                 qPrintable(session.describe() + "; shown " + statuses.join(' ')));
        QCOMPARE(sync.databaseStatus(), int(ProjectEnums::SYNC_FAILED));
        QCOMPARE(session.controller->syncFault(), int(ProjectEnums::STORAGE_FILE_TOO_LARGE));
        {
            QMutexLocker locker(&logged);
            QVERIFY(!failedSaves.isEmpty());
            for (const QString& line : std::as_const(failedSaves))
                QVERIFY2(line.contains("the file is larger than the system allows"), qPrintable(line));
        }
        QVERIFY(!waitedForRoom);
        QVERIFY(!session.controller->getIsDbSynced());
        QCOMPARE(session.controller->eraseRefusal(), int(ProjectEnums::ERASE_NOT_ALL_STORED));
    }

    // A patient database the start-up check refused is told to the user and written by
    // nothing: no synchronisation (the device is not even asked for records), no
    // patient, no first-run flag, no deletion; the file keeps its bytes. A damaged
    // frame page is found by the database worker right after the start, with the same
    // outcome.
    void unusableDatabaseIsWrittenByNothing_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<int>("fault");
        QTest::newRow("not a database") << "garbage" << int(ProjectEnums::STORAGE_NOT_OPENED);
        QTest::newRow("two damaged pages") << "pages" << int(ProjectEnums::STORAGE_DAMAGED);
        QTest::newRow("a damaged frame page") << "frames" << int(ProjectEnums::STORAGE_DAMAGED);
        // A 20 KB limit on the files the process writes, while the program starts.
        QTest::newRow("20 KB free") << "full" << int(ProjectEnums::STORAGE_FULL);
        // Held locked by another program, in the rollback journal mode.
        QTest::newRow("in use by another program") << "locked" << int(ProjectEnums::STORAGE_IN_USE);
    }
    void unusableDatabaseIsWrittenByNothing()
    {
        QFETCH(QString, damage);
        QFETCH(int, fault);
        const bool garbage = damage == "garbage";
        Session session(SimDataSet(4, 10), !garbage);
        const QString path = DbController::databaseFilePath(session.controller->getPatientsDir());
        QDir().mkpath(QFileInfo(path).absolutePath());
        qint64 offset = 8 * 4096;
        qint64 length = 2 * 4096;
        if (!garbage) {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "damage");
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery q(db);
            if (damage == "frames") {
                QVERIFY(q.exec("INSERT INTO results (device_serial_number, reset_index, device_result_id, "
                               "patient_id, eye, measurement_number) VALUES ('K0000001', 1, 1, 1, 'OD', 1)"));
                QVERIFY(
                    q.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                           "INSERT INTO aberrometry_db (results_id, nframe) SELECT 1, i FROM n"));
                QVERIFY(q.exec("SELECT rootpage FROM sqlite_master WHERE name = 'aberrometry_db'") &&
                        q.next());
                offset = (q.value(0).toLongLong() - 1) * 4096;
                length = 4096;
            } else if (damage == "locked") {
                QVERIFY(q.exec("PRAGMA journal_mode = DELETE"));
            } else {
                QVERIFY(q.exec("CREATE TABLE filler(x BLOB)"));
                QVERIFY(
                    q.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
                           "INSERT INTO filler SELECT randomblob(200) FROM n"));
            }
            q.finish();
            db.close(); // the last connection: the journal is written back
        }
        QSqlDatabase::removeDatabase("damage");
        QVERIFY(!QFile::exists(path + "-wal"));
        QByteArray bytes;
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            if (damage == "full" || damage == "locked")
                length = 0;
            QVERIFY(file.seek(offset));
            QVERIFY(file.write(QByteArray(length, garbage ? 'x' : '\x5a')) == length);
            if (garbage)
                QVERIFY(file.seek(0) && file.write(QByteArray(8 * 4096, 'x')) == 8 * 4096);
            file.close();
            QVERIFY(file.open(QIODevice::ReadOnly));
            bytes = file.readAll();
        }
        std::optional<LockedByAnotherProgram> lock;
        if (damage == "locked") {
            lock.emplace(path);
            QVERIFY2(lock->isLocked(), qPrintable(lock->whyNot()));
        }
        QSignalSpy faultChanged(session.controller.get(), &MainController::patientDatabaseFaultChanged);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("patient database is left unused"));
        if (damage != "frames")
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Database initialisation failed"));
        {
            std::optional<FileSizeLimit> twentyKilobytes;
            if (damage == "full")
                twentyKilobytes.emplace(20 * 1024);
            session.controller->loadDatabase();
            WAIT_COMPARE(faultChanged.size(), 1, kSyncTimeout);
        }
        QCOMPARE(session.controller->patientDatabaseFault(), fault);

        QCOMPARE(session.controller->addPatient(), QString());
        QCOMPARE(session.controller->createPatient("P-1"), QString());
        QCOMPARE(session.controller->getAndUpdateQuickstart(), 0);
        session.controller->dbRestore();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("synchronisation refused"));
        QElapsedTimer refusal;
        refusal.start();
        session.connect();
        WAIT_COMPARE(session.controller->getDatabaseStatus(), int(ProjectEnums::SYNC_FAILED), kSyncTimeout);
        // Without reading the file first: each read of a locked file waits out SQLite's busy
        // time-out of five seconds on the interface thread (three reads before).
        QVERIFY2(refusal.elapsed() < 10000, qPrintable(QString::number(refusal.elapsed())));
        QTest::qWait(200);
        QCOMPARE(session.controller->syncFault(), fault);
        QVERIFY(!session.controller->getIsDbSynced());
        QCOMPARE(session.link->count("database"), 0);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll() == bytes);
    }

    // The shadow lists every measurement of its patient, the failed one among them, as
    // the device's database holds them; the count decides. One result fewer stored than
    // listed (the newest, never sent) is not synced: after the recoveries the
    // synchronisation ends as failed, with that cause. As many as listed is synced.
    void theShadowsCountIsTheBoundaryOfSynced_data()
    {
        QTest::addColumn<int>("withheld");
        QTest::newRow("one result fewer") << 1;
        QTest::newRow("as many as listed") << 0;
    }
    void theShadowsCountIsTheBoundaryOfSynced()
    {
        QFETCH(int, withheld);
        SimDataSet data(7, 23);
        data.addFailedResult(); // the newest measurement, of the shadow's patient
        Session session(std::move(data));
        session.link->recordsWithheld = withheld;
        DeviceSynchronisation& sync = session.controller->deviceSession().synchronisation();
        // A reset database connection comes back, as the link's would.
        connect(session.link, &BtManager::resetDatabaseConnectionRequired, session.link,
                [&sync] { QTimer::singleShot(0, &sync, &DeviceSynchronisation::dbConnected); });
        QSignalSpy status(session.controller.get(), &MainController::dbStatusChanged);
        if (withheld > 0)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("still lists results it did not send"));
        session.connect();
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         return !status.isEmpty() && sync.isSyncSettled() &&
                                status.last().at(0).toInt() != ProjectEnums::SYNCING;
                     },
                     kSyncTimeout),
                 qPrintable(session.describe()));
        QCOMPARE(storedCounts(session.controller->getPatientsDir()).results, 24 - withheld);
        if (withheld == 0) {
            QCOMPARE(session.controller->getDatabaseStatus(), int(ProjectEnums::SYNCED));
            QVERIFY(!session.controller->dbLastSync().isEmpty());
            QVERIFY(session.controller->getIsDbSynced());
            return;
        }
        QCOMPARE(session.controller->getDatabaseStatus(), int(ProjectEnums::SYNC_FAILED));
        QCOMPARE(session.controller->syncFault(), int(ProjectEnums::DEVICE_RESULTS_MISSING));
        QCOMPARE(session.controller->dbLastSync(), QString());
        QVERIFY(!session.controller->getIsDbSynced());
        for (const QList<QVariant>& arguments : status)
            QVERIFY(arguments.at(0).toInt() != int(ProjectEnums::SYNCED));
        QVERIFY(session.link->count("database") > 1); // the recoveries asked again
    }

    // The patient database holds other results under the device's serial number and
    // reset index (24 of them); the device holds 10 of its own, taken later under ids 1
    // to 10, below the local watermark. They are read again from the first id and
    // stored. When the newest is never sent the database does not hold what the shadow
    // lists: the synchronisation fails because the device did not send it (the other
    // results are not in the way once all the device's were read), the erase and the
    // factory reset stay refused with that cause, and the link is not reset over and over.
    void otherResultsUnderTheSameNumber_data()
    {
        QTest::addColumn<int>("withheld");
        QTest::newRow("all sent") << 0;
        QTest::newRow("the newest never sent") << 1;
    }
    void otherResultsUnderTheSameNumber()
    {
        QFETCH(int, withheld);
        Session session(SimDataSet(7, 24));
        session.connect();
        WAIT_VERIFY(session.idle() && session.holdsEverything(), kSyncTimeout);
        WAIT_VERIFY(session.controller->getIsDbSynced(), kSyncTimeout);

        SimDataSet other(8, 10);
        other.takeDaysLater(3);
        session.link->data = other;
        session.link->recordsWithheld = withheld;
        session.link->requests.clear();
        DeviceSynchronisation& sync = session.controller->deviceSession().synchronisation();
        QSignalSpy resets(session.link, &BtManager::resetDatabaseConnectionRequired);
        if (withheld)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("still lists results it did not send"));
        session.link->sendShadow();
        sync.dbConnected();
        WAIT_VERIFY(session.link->count("database") > 0, kSyncTimeout);
        WAIT_VERIFY2(session.idle() && sync.isSyncSettled() &&
                         session.controller->getDatabaseStatus() != ProjectEnums::SYNCING,
                     qPrintable(session.describe()), kSyncTimeout);
        QTest::qWait(200);
        QVERIFY(sync.isSyncSettled());

        QList<int> askedAfter;
        for (const QJsonObject& request : session.link->requests)
            if (request.value("request") == "database")
                askedAfter.append(request.value("payload").toObject().value("id").toInt());
        QCOMPARE(askedAfter.first(), 24);
        QVERIFY(askedAfter.contains(0));
        const StoredCounts counts = storedCounts(session.controller->getPatientsDir());
        // Those read again that were stored already are not stored twice.
        QCOMPARE(counts.results, 24 + 10 - withheld);
        QCOMPARE(counts.distinctResults, counts.results);
        QCOMPARE(resets.size(), 0);
        QCOMPARE(session.controller->bluetoothStatus(), int(ProjectEnums::CONNECTED));
        if (!withheld) {
            QCOMPARE(session.controller->getDatabaseStatus(), int(ProjectEnums::SYNCED));
            QVERIFY(session.controller->getIsDbSynced());
            QVERIFY(session.controller->updateSettings(QString("eraseData"), true));
            return;
        }
        QCOMPARE(session.controller->getDatabaseStatus(), int(ProjectEnums::SYNC_FAILED));
        QCOMPARE(session.controller->syncFault(), int(ProjectEnums::DEVICE_RESULTS_MISSING));
        QVERIFY(!session.controller->getIsDbSynced());
        QCOMPARE(session.controller->eraseRefusal(), int(ProjectEnums::ERASE_NOT_ALL_STORED));
        QTest::ignoreMessage(QtInfoMsg,
                             QRegularExpression("Erase refused: the device's data is not all stored"));
        QVERIFY(!session.controller->updateSettings(QString("eraseData"), true));
        QTest::ignoreMessage(QtInfoMsg,
                             QRegularExpression("Erase refused: the device's data is not all stored"));
        QVERIFY(!session.controller->restoreSettings());
        // The records were read again once, not in a loop.
        QTest::qWait(500);
        QCOMPARE(session.link->count("database"), askedAfter.size());
        QCOMPARE(resets.size(), 0);
    }

    // The end comparison with the shadow, whose patient 2 has results 5 to 8 (two an eye),
    // over what the patient database holds of the device. It is synced only when every
    // listed result is stored, also one listed without a time that can be read; other
    // results under the same ids are read again from the first id, results fewer than
    // listed make the link reset. A shadow of the next patient, with nothing measured
    // yet, agrees only when the patient before it is stored.
    void endComparison_data()
    {
        QTest::addColumn<QList<int>>("stored");   // device result ids stored as the device holds them
        QTest::addColumn<QList<int>>("otherIds"); // ids stored with other times (another data set)
        QTest::addColumn<QString>("shadow");      // "as held" by the device, "undated": result 8 listed
                                                  // without a readable time, "next patient": patient 3
                                                  // with no result listed
        QTest::addColumn<QString>("outcome");
        using Ids = QList<int>;
        QTest::newRow("all stored") << Ids{1, 2, 3, 4, 5, 6, 7, 8} << Ids{} << "as held"
                                    << "synced";
        QTest::newRow("the newest missing") << Ids{1, 2, 3, 4, 5, 6, 7} << Ids{} << "as held"
                                            << "reset";
        QTest::newRow("an earlier one missing, the newest stored")
            << Ids{1, 2, 3, 4, 5, 7, 8} << Ids{} << "as held"
            << "reset";
        QTest::newRow("the current patient missing") << Ids{1, 2, 3, 4} << Ids{} << "as held"
                                                     << "reset";
        QTest::newRow("as many, of another data set") << Ids{1, 2, 3, 4} << Ids{5, 6, 7, 8} << "as held"
                                                      << "read again";
        QTest::newRow("more, the listed among them") << Ids{1, 2, 3, 4, 5, 6, 7, 8} << Ids{5} << "as held"
                                                     << "synced";
        QTest::newRow("more, a listed one missing") << Ids{1, 2, 3, 4, 5, 6, 7} << Ids{5, 6} << "as held"
                                                    << "read again";
        QTest::newRow("the undated one stored") << Ids{1, 2, 3, 4, 5, 6, 7, 8} << Ids{} << "undated"
                                                << "synced";
        QTest::newRow("the undated one missing") << Ids{1, 2, 3, 4, 5, 6, 7} << Ids{} << "undated"
                                                 << "reset";
        QTest::newRow("next patient, the one before stored")
            << Ids{1, 2, 3, 4, 5, 6, 7, 8} << Ids{} << "next patient"
            << "synced";
        QTest::newRow("next patient, the one before missing") << Ids{1, 2, 3, 4} << Ids{} << "next patient"
                                                              << "reset";
    }
    void endComparison()
    {
        QFETCH(QList<int>, stored);
        QFETCH(QList<int>, otherIds);
        QFETCH(QString, shadow);
        QFETCH(QString, outcome);
        Session session(SimDataSet(1, 8));
        const int shadowPatient = shadow == "next patient" ? 3 : 2;
        if (shadow == "next patient") {
            session.link->editShadowResults = [](QJsonObject& results) {
                results =
                    QJsonObject{{"patientID", 3}, {"rightEye", QJsonArray()}, {"leftEye", QJsonArray()}};
            };
        } else if (shadow == "undated") {
            const QString eye = session.link->data.results().at(7).record.value("eye").toString();
            session.link->editShadowResults = [eye](QJsonObject& results) {
                const QString list = eye == "OD" ? "rightEye" : "leftEye";
                QJsonArray listed = results.value(list).toArray();
                QJsonObject newest = listed.last().toObject();
                newest.insert("dateTime", "05/03/2024 10:15:00"); // day first: not read
                listed.replace(listed.size() - 1, newest);
                results.insert(list, listed);
            };
        }
        const QString dir = session.controller->getPatientsDir();
        const auto store = [&](int id, int daysLater) {
            const QJsonObject record = session.link->data.results().at(id - 1).record;
            SyncFixtures::ResultRow row;
            row.serial = session.link->data.serialNumber();
            row.resetIndex = session.link->data.resetIndex();
            row.deviceResultId = id;
            row.patientId = record.value("patient_id").toInt();
            row.eye = record.value("eye").toString();
            row.measurement = record.value("measurement_number").toInt();
            row.datetime = QDateTime::fromString(record.value("datetime").toString(), "dd/MM/yyyy HH:mm:ss")
                               .addDays(daysLater)
                               .toString("dd/MM/yyyy HH:mm:ss");
            row.expectedAbe = 0;
            row.expectedKer = 0;
            QVERIFY(SyncFixtures::insertResult(dir, row) > 0);
        };
        for (int id : stored)
            store(id, 0);
        for (int id : otherIds)
            store(id, 3);
        session.link->silentIn = "database";
        QSignalSpy resets(session.link, &BtManager::resetDatabaseConnectionRequired);
        session.controller->deviceSession().updateBluetoothStatus(ProjectEnums::CONNECTED, "Solo", "", "");
        QTRY_COMPARE(session.controller->deviceSession().shadow().deviceShadow().patientID, shadowPatient);
        QVERIFY(session.idle());
        if (outcome == "read again")
            QTest::ignoreMessage(QtInfoMsg, QRegularExpression("reading the device's records again"));
        session.controller->deviceSession().synchronisation().dbSavePatientFinished(QString());

        QCOMPARE(session.controller->getIsDbSynced(), outcome == "synced");
        QCOMPARE(session.controller->eraseRefusal() == ProjectEnums::ERASE_ALLOWED, outcome == "synced");
        QCOMPARE(session.controller->dbLastSync().isEmpty(), outcome != "synced");
        if (outcome == "read again") {
            QCOMPARE(session.controller->getDatabaseStatus(), int(ProjectEnums::SYNCING));
            QCOMPARE(session.link->count("database"), 1);
            QCOMPARE(session.link->requests.last().value("payload").toObject().value("id").toInt(), 0);
        }
        if (outcome == "reset") {
            QTRY_COMPARE(resets.size(), 1);
            QCOMPARE(session.link->count("database"), 0);
        } else {
            QCOMPARE(resets.size(), 0);
        }
    }

    // The watermark belongs to one device and reset index: after a reset of the
    // device its records are fetched from the start.
    void watermarkDoesNotCarryOverToAnotherResetIndex()
    {
        Session session(SimDataSet(6, 8, "SIM42", 1));
        DeviceSynchronisation& sync = session.controller->deviceSession().synchronisation();
        session.connect();
        // The first synchronisation has ended, its end comparison included.
        WAIT_VERIFY2(session.holdsEverything() && sync.isSyncSettled() && sync.getIsDbSynced(),
                     qPrintable(session.describe()), kSyncTimeout);
        QCOMPARE(sync.state().lastId, 8);

        // The device, reset, connects again: its database connection, then its shadow.
        session.link->data = SimDataSet(8, 5, "SIM42", 2);
        session.link->requests.clear();
        sync.dbConnected();
        session.link->sendShadow();
        QCOMPARE(sync.state().lastId, 0);
        WAIT_VERIFY(session.link->count("database") > 0, kSyncTimeout);
        QCOMPARE(session.link->requests.first().value("payload").toObject().value("id").toInt(), 0);
        WAIT_VERIFY2(session.idle() && storedCounts(session.controller->getPatientsDir()).results == 13,
                     qPrintable(session.describe()), kSyncTimeout);
        QCOMPARE(storedCounts(session.controller->getPatientsDir()).distinctResults, 13);
    }

    // Within one connection the device names another reset index or serial number, its
    // shadow listing the same results as before: what was stored belongs to the earlier
    // one, so the erase is refused until the new one's results are stored.
    void anotherIdentityIsStoredBeforeTheErase_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<int>("resetIndex");
        QTest::newRow("reset index") << "SIM42" << 2;
        QTest::newRow("serial number") << "SIM43" << 1;
    }
    void anotherIdentityIsStoredBeforeTheErase()
    {
        QFETCH(QString, serial);
        QFETCH(int, resetIndex);
        Session session(SimDataSet(6, 8, "SIM42", 1));
        const DeviceSynchronisation& sync = session.controller->deviceSession().synchronisation();
        const auto status = [&] {
            return session.controller->getDatabaseStatus();
        };
        const auto synced = [&] {
            return session.controller->getIsDbSynced() && sync.isSyncSettled();
        };
        session.connect();
        WAIT_VERIFY2(synced(), qPrintable(session.describe()), kSyncTimeout);
        // The device reports its shadow again, with nothing new: the connection's
        // synchronisations are over.
        session.link->sendShadow();
        WAIT_VERIFY2(synced(), qPrintable(session.describe()), kSyncTimeout);
        QVERIFY(session.holdsEverything());

        session.link->data = SimDataSet(6, 8, serial, resetIndex);
        session.link->requests.clear();
        session.link->sendShadow();
        QVERIFY(!session.controller->getIsDbSynced());
        QCOMPARE(session.controller->eraseRefusal(), int(ProjectEnums::ERASE_WHILE_SYNCING));
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("Erase refused"));
        QVERIFY(!session.controller->updateSettings(QString("eraseData"), true));
        // The new one's synchronisation starts with the shadow and reads from its first id.
        QCOMPARE(status(), int(ProjectEnums::SYNCING));
        QCOMPARE(session.link->count("database"), 1);
        QCOMPARE(session.link->requests.first().value("payload").toObject().value("id").toInt(), 0);
        WAIT_COMPARE(status(), int(ProjectEnums::SYNCED), kSyncTimeout);
        WAIT_VERIFY2(sync.isSyncSettled(), qPrintable(session.describe()), kSyncTimeout);
        QCOMPARE(storedCounts(session.controller->getPatientsDir()).results, 16);
        QVERIFY(session.controller->getIsDbSynced());
        QVERIFY(session.controller->updateSettings(QString("eraseData"), true));
    }

    void newResultDuringFramesIsFetched()
    {
        // The newest patient has one result; the device adds a second for that patient.
        Session session(SimDataSet(3, 13));
        session.connect();
        WAIT_VERIFY(session.link->count("databaseAbe") >= 1, kSyncTimeout);
        session.link->data.addResult();
        session.link->sendShadow();
        WAIT_VERIFY(session.idle() && session.holdsEverything(), kSyncTimeout);
        session.verifyStoredExactlyOnce();
    }

    // The device's next patient has a first result: the shadow lists fewer results than
    // before, one of them new. The device may not be erased until it is stored, and it
    // is fetched.
    void aNewPatientsFirstResultIsFetched()
    {
        Session session(SimDataSet(1, 8));
        session.connect();
        const auto settled = [&] {
            return QTest::qWaitFor(
                [&] {
                    return session.idle() && session.holdsEverything() && session.controller->getIsDbSynced();
                },
                kSyncTimeout);
        };
        QVERIFY(settled());
        // Patient 3's four results, then patient 4's first.
        for (int id = 9; id <= 13; ++id) {
            session.link->data.addResult();
            session.link->sendShadow();
            QVERIFY2(!session.controller->getIsDbSynced(), qPrintable(QString("result %1").arg(id)));
            QVERIFY2(settled(), qPrintable(session.describe()));
        }
        session.verifyStoredExactlyOnce();
    }

    void oldFirmwareIsNotSynchronised()
    {
        Session session(SimDataSet(5, 6));
        session.link->firmware = "8.0.9";
        QTest::ignoreMessage(QtDebugMsg,
                             "[MainController] FW < 8.1.0 — skip DB sync (UI + firmware update only)");
        QTest::ignoreMessage(QtDebugMsg,
                             "[SYNC] requestDatabase skipped — FW < 8.1.0 (firmware-update path only)");
        session.connect();
        QTRY_COMPARE(session.controller->deviceSession().shadow().deviceShadow().softwareVersion,
                     QString("8.0.9"));
        QTest::qWait(200);
        QCOMPARE(session.link->count("database"), 0);
        QVERIFY(!session.link->modernGate);
        QCOMPARE(storedCounts(session.controller->getPatientsDir()).results, 0);
    }

    // A device that delivers fewer frames than it announced would make frame passes
    // without end; the passes stop once they bring nothing new.
    void framePassesWithoutProgressEnd()
    {
        Session session(SimDataSet(9, 3));
        session.link->kerFramesLost = 5;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("passes without progress"));
        session.connect();
        WAIT_VERIFY(session.link->count("databaseKer") > 0, kSyncTimeout);
        WAIT_VERIFY(session.idle(), kSyncTimeout);
        const StoredCounts counts = storedCounts(session.controller->getPatientsDir());
        QCOMPARE(counts.results, 3);
        QCOMPARE(counts.abeFrames, session.link->data.totalAbeFrames());
        // Frames of the device are missing: the synchronisation did not finish.
        WAIT_COMPARE(session.controller->getDatabaseStatus(), int(ProjectEnums::SYNC_FAILED), kSyncTimeout);
        QCOMPARE(session.controller->syncFault(), int(ProjectEnums::DEVICE_RESULTS_MISSING));
        QVERIFY(!session.controller->getIsDbSynced());
    }

    // An unanswered frame page is asked for again, with the same offset, and the
    // database connection is reset after three repeats.
    void unansweredPageIsRepeatedThenConnectionReset()
    {
        Session session(SimDataSet(2, 2));
        session.connect();
        WAIT_VERIFY(session.link->count("databaseAbe") >= 1, kSyncTimeout);
        session.link->silentIn = "databaseAbe";
        QSignalSpy reset(session.link, &BtManager::resetDatabaseConnectionRequired);
        WAIT_VERIFY(reset.size() == 1, kSyncTimeout);
        QList<QJsonObject> pages;
        for (const QJsonObject& request : session.link->requests)
            if (request.value("request") == "databaseAbe")
                pages.append(request);
        QVERIFY(pages.size() >= 4);
        const QJsonObject repeated = pages.at(pages.size() - 1);
        for (int i = pages.size() - 4; i < pages.size(); ++i)
            QCOMPARE(pages.at(i), repeated);
        QCOMPARE(session.controller->deviceSession().synchronisation().state().watchdogRetryCount, 0);
    }

    void bluetoothControls()
    {
        TestEnvironment env;
        MainController controller;
        auto* link = new SimulatedLink(SimDataSet(1, 0));
        controller.deviceSession().adoptBluetoothManager(link);

        QSignalSpy retrieved(&controller, &MainController::bluetoothStatusRetrieved);
        controller.deviceSession().updateBluetoothStatus(ProjectEnums::CONNECTED, "Solo 7", "", "");
        controller.getBluetoothStatus();
        QCOMPARE(retrieved.size(), 1);
        QCOMPARE(retrieved.first().first().toInt(), int(ProjectEnums::CONNECTED));
        QCOMPARE(controller.getAlias(), QString("Solo 7"));

        QString aliasSeen;
        connect(&controller, &MainController::newAlias, &controller,
                [&] { aliasSeen = controller.getAlias(); });
        controller.setAlias("Front desk");
        QCOMPARE(aliasSeen, QString("Front desk"));

        link->requests.clear();
        controller.sendBtSecurityCode("4711");
        QCOMPARE(link->requests.size(), 1);
        QCOMPARE(link->requests.first().value("request").toString(), QString("securityResponse"));
        QCOMPARE(link->requests.first().value("payload"), QJsonValue("4711"));
        controller.sendBtSecurityCode("");
        QCOMPARE(link->requests.size(), 1);
    }

    // A connection error waits until the not-connected page exists, and is dropped
    // once the user has disconnected.
    void connectionErrorsWaitForThePage()
    {
        TestEnvironment env;
        MainController controller;
        QSignalSpy errors(&controller, &MainController::btConnectionErrorOccurred);
        controller.deviceSession().handleBtConnectionError(ProjectEnums::BluetoothConnectionError(1));
        QTest::qWait(50);
        QCOMPARE(errors.size(), 0);
        controller.isDeviceNotConnectedPageActive(true);
        QTRY_COMPARE(errors.size(), 1);

        controller.isDeviceNotConnectedPageActive(false);
        controller.deviceSession().handleBtConnectionError(ProjectEnums::BluetoothConnectionError(1));
        controller.manualDisconnectCheck();
        controller.isDeviceNotConnectedPageActive(true);
        QTest::qWait(50);
        QCOMPARE(errors.size(), 1);
    }

    // The user's disconnect during a synchronisation ends it, resets the shadow and
    // shows BTON; the status leaves SYNCING (a header made after a new login says nothing
    // runs), and neither it nor the statuses that follow mark the database synchronised.
    void disconnectDuringSynchronisation()
    {
        Session session(SimDataSet(12, 10));
        session.connect();
        WAIT_VERIFY(session.link->count("databaseAbe") >= 1, kSyncTimeout);
        QSignalSpy bluetooth(session.controller.get(), &MainController::bluetoothStatusChanged);
        QSignalSpy status(session.controller.get(), &MainController::dbStatusChanged);
        const QString lastSync = session.controller->dbLastSync();

        session.controller->manualDisconnectCheck();
        session.controller->disconnectFromDevice();
        QCOMPARE(session.controller->deviceSession().synchronisation().state().syncPhase, 0);
        QVERIFY(!session.controller->deviceSession().synchronisation().state().dbSyncInProgress);
        QCOMPARE(session.controller->deviceSession().shadow().deviceShadow().serialNumber, QString());
        QCOMPARE(bluetooth.size(), 1);
        QCOMPARE(bluetooth.first().first().toInt(), int(ProjectEnums::BTON));
        QCOMPARE(session.controller->getDatabaseStatus(), int(ProjectEnums::SYNCED));
        QCOMPARE(status.size(), 1);
        session.controller->deviceSession().updateBluetoothStatus(ProjectEnums::SCANNING, "", "", "");
        QCOMPARE(status.size(), 1);
        QCOMPARE(session.controller->dbLastSync(), lastSync);
        QVERIFY(!session.controller->getIsDbSynced());
    }

    // While the control connection lives, a status the database connection reports on
    // its way down does not reach the screens or stop the synchronisation; after the
    // user's disconnect it does.
    void statusesAreKeptConnectedWhileTheControlConnectionLives()
    {
        Session session(SimDataSet(14, 6));
        session.link->controlConnectionAlive = true;
        session.connect();
        WAIT_VERIFY(session.link->count("database") >= 1, kSyncTimeout);
        QSignalSpy bluetooth(session.controller.get(), &MainController::bluetoothStatusChanged);
        session.controller->deviceSession().updateBluetoothStatus(ProjectEnums::BTON, "", "", "");
        QCOMPARE(bluetooth.size(), 0);
        QCOMPARE(session.controller->bluetoothStatus(), int(ProjectEnums::CONNECTED));
        WAIT_VERIFY(session.idle() && session.holdsEverything(), kSyncTimeout);

        session.controller->manualDisconnectCheck();
        session.controller->deviceSession().updateBluetoothStatus(ProjectEnums::BTON, "", "", "");
        QCOMPARE(bluetooth.size(), 1);
        QCOMPARE(session.controller->bluetoothStatus(), int(ProjectEnums::BTON));
    }

    // Compact records carry no seconds: they are stored all the same, and the limit is
    // logged once per synchronisation.
    void compactRecordsAreStoredAndTheLimitLogged()
    {
        Session session(SimDataSet(13, 9));
        session.link->compact = true;
        session.link->recordsPerPage = 2;
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("without seconds"));
        session.connect();
        WAIT_VERIFY(session.idle() && session.holdsEverything(), kSyncTimeout);
        session.verifyStoredExactlyOnce();
    }

    void compareLastDate_data()
    {
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("od");
        QTest::addColumn<QString>("os");
        QTest::addColumn<int>("expected");
        QTest::newRow("equal to the minute") << "05/03/2024 10:15"
                                             << "05/03/2024 10:15"
                                             << "" << 1;
        QTest::newRow("stored with seconds") << "05/03/2024 10:15:07"
                                             << "05/03/2024 10:15"
                                             << "" << 1;
        QTest::newRow("database later") << "05/03/2024 10:16:00"
                                        << "05/03/2024 10:15"
                                        << "04/03/2024 09:00" << 2;
        QTest::newRow("database earlier") << "05/03/2024 10:14:59"
                                          << ""
                                          << "05/03/2024 10:15" << 0;
        QTest::newRow("no shadow time") << "05/03/2024 10:15"
                                        << ""
                                        << "" << 0;
        QTest::newRow("no database time") << ""
                                          << "05/03/2024 10:15"
                                          << "" << 0;
        QTest::newRow("day first, not month first") << "13/03/2024 10:15"
                                                    << "13/03/2024 10:15"
                                                    << "" << 1;
    }
    void compareLastDate()
    {
        QFETCH(QString, database);
        QFETCH(QString, od);
        QFETCH(QString, os);
        QFETCH(int, expected);
        TestEnvironment env;
        MainController controller;
        controller.deviceSession().synchronisation().compareLastDate(database, od, os);
        QCOMPARE(controller.deviceSession().synchronisation().state().shadowDbTimeCheck, expected);
    }

    void lastTimeOfTheShadow()
    {
        TestEnvironment env;
        MainController controller;
        const QJsonArray two{QJsonObject{{"dateTime", "2024-03-05 10:15:59"}},
                             QJsonObject{{"dateTime", "2024-03-05 09:00:00"}}};
        QCOMPARE(controller.deviceSession().synchronisation().getLastTimeShadow(two),
                 QString("05/03/2024 10:15"));
        QCOMPARE(controller.deviceSession().synchronisation().getLastTimeShadow({}), QString());
        QCOMPARE(controller.deviceSession().synchronisation().getLastTimeShadow(
                     QJsonArray{QJsonObject{{"dateTime", "05/03/2024 10:15:00"}}}),
                 QString());
        const QJsonArray four{QJsonObject{{"display", true}}, QJsonObject{{"display", 1}}, QJsonObject{}, 3};
        QCOMPARE(controller.deviceSession().synchronisation().countDisplayTrue(four), 1);
    }

    // "Last synced" belongs to a completed synchronisation only.
    void statusChangesDoNotSetLastSynced()
    {
        TestEnvironment env;
        MainController controller;
        auto* link = new SimulatedLink(SimDataSet(1, 0));
        controller.deviceSession().adoptBluetoothManager(link);
        QSignalSpy status(&controller, &MainController::dbStatusChanged);
        controller.deviceSession().updateBluetoothStatus(ProjectEnums::SCANNING, "Solo SIM",
                                                         "00:00:00:00:00:01", "");
        controller.deviceSession().updateBluetoothStatus(ProjectEnums::BTON, "", "", "");
        QCOMPARE(controller.dbLastSync(), QString());
        QCOMPARE(status.size(), 0);
        QCOMPARE(controller.getDatabaseStatus(), int(ProjectEnums::SYNCED));
    }

    // Without a serial number in the shadow the start is retried a bounded number of
    // times while connected, not for ever.
    void missingSerialNumberIsNotAwaitedForever()
    {
        TestEnvironment env;
        MainController controller;
        auto* link = new SimulatedLink(SimDataSet(1, 1, QString()));
        controller.deviceSession().adoptBluetoothManager(link);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("names no serial number"));
        controller.deviceSession().updateBluetoothStatus(ProjectEnums::CONNECTED, "Solo", "", "");
        WAIT_VERIFY(controller.deviceSession().synchronisation().state().serialNumberWaits >
                        DeviceSynchronisation::kSerialNumberWaits,
                    kSyncTimeout);
        QTest::qWait(100);
        QCOMPARE(controller.deviceSession().synchronisation().state().serialNumberWaits,
                 DeviceSynchronisation::kSerialNumberWaits + 1);
        QCOMPARE(link->count("database"), 0);
    }
};

QTEST_MAIN(TestDeviceSession)
#include "tst_devicesession.moc"
