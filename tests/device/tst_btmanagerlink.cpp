// The Bluetooth manager against the simulated device (in-process, over TCP on
// 127.0.0.1) through the simulated backend: discovery and connecting, the database
// connection behind the firmware gate, queued database requests, the soft reset of
// the database connection and the reconnection of the control connection.
#include "btbackend.h"
#include "btframe.h"
#include "btmanager.h"
#include "btsimulatedbackend.h"
#include "btsimulatorconfig.h"
#include "btsocketworker.h"
#include "devicesim.h"
#include "intervals.h"
#include "logcapture.h"
#include "simconnection.h"
#include "waitfor.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <memory>

using Service = DeviceSimOptions::Service;

namespace {
// Generous: ctest runs many tests at once, and these wait for real sockets.
constexpr int kWait = 30000;
// Fast enough to run the reconnect schedules quickly, slow enough for the pairing
// window on a loaded machine.
constexpr double kScale = 0.25;
const QString kSimName = QStringLiteral("Brenvik Solo SIM");
const QString kSimMac = QStringLiteral("00:00:00:00:00:01");

QJsonObject request(const char* name)
{
    return QJsonObject{{QStringLiteral("request"), QLatin1String(name)},
                       {QStringLiteral("payload"), QJsonObject()}};
}

// Waits a multiple of a nominal interval of the manager, to see that nothing more happens.
void waitBeyond(int nominalMs)
{
    QTest::qWait(Intervals::ms(nominalMs) * 3);
}

// The delays of the lines that start with the text, in order.
QList<int> delaysLogged(const QStringList& lines, const QString& text)
{
    QList<int> delays;
    for (const QString& line : lines)
        if (line.startsWith(text))
            delays << line.section(QLatin1Char(' '), -2, -2).toInt();
    return delays;
}

// The simulated device on a thread of its own, so that it answers while the test's
// thread is held up; the manager reaches it through a backend of its own.
class DeviceOnItsOwnThread
{
public:
    explicit DeviceOnItsOwnThread(const DeviceSimOptions& options)
        : m_sim(new DeviceSim(options))
    {
        m_sim->moveToThread(&m_thread);
        QObject::connect(&m_thread, &QThread::finished, m_sim, &QObject::deleteLater);
        QObject::connect(m_sim, &DeviceSim::requestReceived, m_sim, [this](Service, const QJsonObject& r) {
            if (r.value(QStringLiteral("request")).toString() == QLatin1String("ping"))
                ++pings;
        });
        QObject::connect(m_sim, &DeviceSim::connectionOpened, m_sim, [this] { ++connections; });
        m_thread.start();
        quint16 port = 0;
        QMetaObject::invokeMethod(
            m_sim, [this, &port] { port = m_sim->listen() ? m_sim->controlPort() : 0; },
            Qt::BlockingQueuedConnection);
        if (port != 0) {
            m_backend = std::make_unique<BtSimulatedBackend>(
                *BtSimulatorConfig::parse(QStringLiteral("127.0.0.1:%1").arg(port)));
            BtBackend::setCurrent(m_backend.get());
        }
    }
    ~DeviceOnItsOwnThread()
    {
        BtBackend::setCurrent(nullptr);
        m_thread.quit();
        m_thread.wait();
    }
    bool isListening() const { return m_backend != nullptr; }

    std::atomic<int> pings{0};
    std::atomic<int> connections{0};

private:
    QThread m_thread;
    DeviceSim* m_sim;
    std::unique_ptr<BtSimulatedBackend> m_backend;
};
} // namespace

class TestBtManagerLink : public QObject
{
    Q_OBJECT

    DeviceSim m_sim{DeviceSimOptions{}};
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<LogCapture> m_log;
    QMap<Service, int> m_opened;
    QMap<Service, QStringList> m_requests;

    int opened(Service service) const { return m_opened.value(service); }
    QStringList requests(Service service) const { return m_requests.value(service); }

    // A manager that found the simulated device by scanning and connected to it.
    std::unique_ptr<BtManager> connectedManager()
    {
        auto manager = std::make_unique<BtManager>(m_dir->path());
        QSignalSpy status(manager.get(), &BtManager::bluetoothStatusChanged);
        manager->startScanning();
        const QList<QVariant> found{int(ProjectEnums::SCANNING), kSimName, kSimMac, QString()};
        if (!QTest::qWaitFor([&] { return status.contains(found); }, kWait))
            return nullptr;
        manager->connectToDevice(kSimMac);
        if (!QTest::qWaitFor([&] { return manager->getState() == ProjectEnums::CONNECTED; }, kWait))
            return nullptr;
        return manager;
    }

    // From now on the device closes every new connection of the service at once.
    void dropNewConnections(Service service)
    {
        DeviceSimOptions dropping;
        dropping.fault = DeviceSimOptions::Fault::Drop;
        dropping.faultService = service;
        dropping.faultAt = 1;
        m_sim.setOptions(dropping);
    }

    // Opens the database connection as current firmware does.
    bool connectDatabase(BtManager& manager)
    {
        QSignalSpy established(&manager, &BtManager::dbConnectionEstablished);
        manager.lockProtocolFromFirmware(true);
        return established.wait(kWait) || established.count() > 0;
    }

private slots:
    void initTestCase()
    {
        ProjectEnums::registerMetaTypes();
        QVERIFY2(m_sim.listen(), qPrintable(m_sim.errorString()));
        qputenv("BRENVIK_SIMULATOR", QByteArray("127.0.0.1:") + QByteArray::number(m_sim.controlPort()));
        connect(&m_sim, &DeviceSim::connectionOpened, this, [this](Service service) { ++m_opened[service]; });
        connect(&m_sim, &DeviceSim::requestReceived, this, [this](Service service, const QJsonObject& r) {
            const QString name = r.value(QStringLiteral("request")).toString();
            if (name != QLatin1String("informationReceived") && name != QLatin1String("ping") &&
                name != QLatin1String("pairingAccepted"))
                m_requests[service] << name;
        });
    }

    void init()
    {
        Intervals::setScale(kScale);
        m_sim.setOptions(DeviceSimOptions{});
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_log = std::make_unique<LogCapture>();
        m_opened.clear();
        m_requests.clear();
    }

    void cleanup()
    {
        m_sim.resumeDatabaseService();
        m_sim.dropAll();
        m_log.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Intervals::setScale(1.0);
    }

    void scanFindsTheSimulatedDeviceAndConnects()
    {
        BtManager manager(m_dir->path());
        QStringList events;
        connect(&manager, &BtManager::bluetoothStatusChanged, this,
                [&](int status, const QString& name, const QString& mac) {
                    events << QStringLiteral("%1 %2 %3").arg(status).arg(name, mac).trimmed();
                });
        connect(&manager, &BtManager::pairedDevicesListChanged, this,
                [&](const QString& text) { events << "paired " + text; });
        manager.startScanning();
        const QString found = QStringLiteral("3 %1 %2").arg(kSimName, kSimMac);
        WAIT_VERIFY(events.contains(found), kWait);

        // Asked twice within the wait for the scan to stop: one connection.
        manager.connectToDevice(kSimMac);
        manager.connectToDevice(kSimMac);
        WAIT_COMPARE(manager.getState(), int(ProjectEnums::CONNECTED), kWait);
        QCOMPARE(events, (QStringList{"3", found, "2", "2", "2", "paired " + kSimName + "," + kSimMac,
                                      "4 " + kSimName}));
        waitBeyond(BtManager::Waits::connectAfterScanStop);
        QCOMPARE(opened(Service::Control), 1);
        QVERIFY(manager.hasUiWorker());

        // Without the firmware's word there is no database connection.
        waitBeyond(BtManager::Waits::dbAfterFirmware);
        QCOMPARE(opened(Service::Database), 0);
        QVERIFY(!manager.hasDbWorker());

        QVERIFY(manager.sendRequestToServer(request("shadowState")));
        WAIT_COMPARE(requests(Service::Control), QStringList{"shadowState"}, kWait);
    }

    void disconnectWithinTheWaitCancelsTheStart()
    {
        BtManager manager(m_dir->path());
        QSignalSpy status(&manager, &BtManager::bluetoothStatusChanged);
        manager.startScanning();
        const QList<QVariant> found{int(ProjectEnums::SCANNING), kSimName, kSimMac, QString()};
        WAIT_VERIFY(status.contains(found), kWait);
        manager.connectToDevice(kSimMac);
        QCOMPARE(manager.getState(), int(ProjectEnums::PAIRING));
        manager.disconnectFromDevice();
        waitBeyond(BtManager::Waits::connectAfterScanStop);
        QVERIFY(!manager.hasUiWorker());
        QCOMPARE(opened(Service::Control), 0);
    }

    void pairedDeviceConnectsWithoutAScan()
    {
        QVERIFY(connectedManager());
        m_sim.dropAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        BtManager manager(m_dir->path());
        QCOMPARE(manager.getPairedDevices(false), kSimName + "," + kSimMac);
        manager.connectToDevice(kSimMac);
        QVERIFY(manager.hasUiWorker());
        WAIT_COMPARE(manager.getState(), int(ProjectEnums::CONNECTED), kWait);
        QCOMPARE(opened(Service::Control), 2);
    }

    void legacySessionEndsWithoutReconnecting()
    {
        DeviceSimOptions legacy;
        legacy.framing = DeviceSimOptions::Framing::Legacy;
        m_sim.setOptions(legacy);
        auto manager = connectedManager();
        QVERIFY(manager);
        QSignalSpy started(manager.get(), &BtManager::startScanningStarted);
        m_sim.connection(Service::Control)->drop();
        WAIT_COMPARE(started.count(), 1, kWait);
        QCOMPARE(manager->getState(), int(ProjectEnums::SCANNING));
        waitBeyond(BtManager::Waits::firstReconnect);
        QVERIFY(m_log->matching(QStringLiteral("[Bt Manager] Reconnect attempt")).isEmpty());
        QCOMPARE(opened(Service::Control), 1);
    }

    // A device that speaks only the legacy framing but names firmware 8.1.0 or later:
    // the firmware's word imposes the raw framing on the control connection until the
    // database connection finds the legacy one again. The shadow's acknowledgement,
    // sent in between, still goes out in the legacy framing the shadow came in.
    void legacyDeviceWithCurrentFirmwareReadsEveryRequest()
    {
        DeviceSimOptions legacy;
        legacy.framing = DeviceSimOptions::Framing::Legacy;
        m_sim.setOptions(legacy);
        auto manager = connectedManager();
        QVERIFY(manager);
        BtManager* link = manager.get();
        // What the facade does with a shadow that names the firmware.
        connect(link, &BtManager::serverResponded, this, [link](const QJsonObject& response) {
            if (response.value(QStringLiteral("response")).toString() == QLatin1String("shadowAvailable"))
                link->lockProtocolFromFirmware(true);
        });
        QSignalSpy established(link, &BtManager::dbConnectionEstablished);

        SimConnection* control = m_sim.connection(Service::Control);
        control->sendMessage(QStringLiteral("shadowAvailable"),
                             QJsonObject{{QStringLiteral("softwareVersion"), QStringLiteral("8.2.0")}});
        QVERIFY(established.wait(kWait) || established.count() == 1);
        WAIT_COMPARE(control->acknowledgements(), QList<qint64>{-1}, kWait);
        for (const SimConnection::ReceivedRequest& received : control->receivedRequests())
            QVERIFY2(received.framing == DeviceSimOptions::Framing::Legacy,
                     qPrintable(received.request.value(QStringLiteral("request")).toString()));
        QVERIFY(m_log->matching(QStringLiteral("request in raw framing on a legacy link")).isEmpty());
    }

    void framingFallsBackWhenTheDeviceDoesNotAnswer()
    {
        DeviceSimOptions silent;
        silent.fault = DeviceSimOptions::Fault::Silent;
        silent.faultService = Service::Control;
        silent.faultAt = 1;
        m_sim.setOptions(silent);
        BtManager manager(m_dir->path());
        QSignalSpy status(&manager, &BtManager::bluetoothStatusChanged);
        manager.startScanning();
        const QList<QVariant> found{int(ProjectEnums::SCANNING), kSimName, kSimMac, QString()};
        WAIT_VERIFY(status.contains(found), kWait);
        manager.connectToDevice(kSimMac);

        const QString attempt = QStringLiteral("[Bt Manager] Control RFCOMM attempt");
        WAIT_COMPARE(m_log->matching(attempt).size(), 2, kWait);
        QCOMPARE(m_log->matching(attempt),
                 (QStringList{attempt + " 1 in framing 0", attempt + " 2 in framing 1"}));
    }

    void aliasOfTheConnectedDevice()
    {
        auto manager = connectedManager();
        QVERIFY(manager);
        QSignalSpy listed(manager.get(), &BtManager::pairedDevicesListChanged);
        const QString alias = QStringLiteral("Front desk; room 2,left");
        manager->setAlias(alias);
        QCOMPARE(listed.count(), 1);
        QCOMPARE(listed.first().first().toString(), QStringLiteral("Front desk  room 2 left,") + kSimMac);

        QFile file(m_dir->filePath(QStringLiteral("pairedDevices.json")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject stored = QJsonDocument::fromJson(file.readAll()).array().first().toObject();
        QCOMPARE(stored.value("alias").toString(), alias);
        QCOMPARE(stored.value("name").toString(), kSimName);
    }

    void databaseConnectionFollowsTheFirmwareGate_data()
    {
        QTest::addColumn<bool>("newFirmware");
        QTest::newRow("8.1.0 or later") << true;
        QTest::newRow("older") << false;
    }

    void databaseConnectionFollowsTheFirmwareGate()
    {
        QFETCH(bool, newFirmware);
        auto manager = connectedManager();
        QVERIFY(manager);
        QSignalSpy established(manager.get(), &BtManager::dbConnectionEstablished);
        manager->lockProtocolFromFirmware(newFirmware);
        manager->lockProtocolFromFirmware(newFirmware);
        const QStringList scheduled = m_log->matching(QStringLiteral("[Bt Manager] DB RFCOMM scheduled in"));
        if (newFirmware) {
            QCOMPARE(scheduled, QStringList{"[Bt Manager] DB RFCOMM scheduled in 150 ms"});
            QVERIFY(established.wait(kWait));
            QCOMPARE(opened(Service::Database), 1);
            QVERIFY(manager->hasDbWorker());
        } else {
            QVERIFY(scheduled.isEmpty());
            manager->scheduleConnectToDatabaseService(0);
            QVERIFY(manager->sendRequestToServer(request("database")));
            waitBeyond(BtManager::Waits::dbAfterFirmware);
            QCOMPARE(opened(Service::Database), 0);
            QCOMPARE(established.count(), 0);
        }
    }

    void queuedRequestsGoOutWhenTheDatabaseConnects()
    {
        auto manager = connectedManager();
        QVERIFY(manager);
        QStringList events;
        connect(manager.get(), &BtManager::dbSocketSendData, this,
                [&](const QJsonObject& r) { events << r.value("request").toString(); });
        connect(manager.get(), &BtManager::dbConnectionEstablished, this, [&] { events << "established"; });

        for (const char* name : {"database", "databaseAbe", "databaseKer"})
            QVERIFY(manager->sendRequestToServer(request(name)));
        QVERIFY(events.isEmpty());
        QCOMPARE(
            m_log->matching(QStringLiteral("[Bt Manager] Queue DB request until DB RFCOMM is up:")).size(),
            3);

        QVERIFY(connectDatabase(*manager));
        QCOMPARE(events, (QStringList{"database", "databaseAbe", "databaseKer", "established"}));
        WAIT_COMPARE(requests(Service::Database), (QStringList{"database", "databaseAbe", "databaseKer"}),
                     kWait);

        // With the connection up, requests go straight out.
        QVERIFY(manager->sendRequestToServer(request("database")));
        QCOMPARE(events.last(), QStringLiteral("database"));
        WAIT_COMPARE(requests(Service::Database).size(), 4, kWait);
    }

    // What the synchronisation's watchdog asks: a database frame is being received,
    // and whether its bytes stopped growing. The answer belongs to the connection: a
    // frame cut off by a dropped link is not reported after the drop.
    void receiveProgressOfTheDatabaseConnection()
    {
        auto manager = connectedManager();
        QVERIFY(manager);
        QVERIFY(connectDatabase(*manager));
        QVERIFY(!manager->isDbFrameBeingReceived());
        QVERIFY(!manager->isDbFrameReceiveStalled(0));

        // Half a frame, and then nothing. The control connection's frames never count.
        const QByteArray frame = BtFrame::raw(R"({"response":"database","messageId":9})");
        m_sim.connection(Service::Control)->sendRaw(frame.left(20));
        QTest::qWait(200);
        QVERIFY(!manager->isDbFrameBeingReceived());
        QSignalSpy dropped(manager.get(), &BtManager::dbRxFrameDropped);
        m_sim.connection(Service::Database)->sendRaw(frame.left(20));
        WAIT_VERIFY(manager->isDbFrameBeingReceived(), kWait);
        QVERIFY(!manager->isDbFrameReceiveStalled(60000));
        QTest::qWait(300);
        QVERIFY(manager->isDbFrameReceiveStalled(200));

        manager->abortPartialDbFrame();
        WAIT_COMPARE(dropped.count(), 1, kWait);
        QVERIFY(!manager->isDbFrameBeingReceived());

        m_sim.connection(Service::Database)->sendRaw(frame.left(20));
        WAIT_VERIFY(manager->isDbFrameBeingReceived(), kWait);
        QSignalSpy resetRequired(manager.get(), &BtManager::resetDatabaseConnectionRequired);
        m_sim.connection(Service::Database)->drop();
        WAIT_COMPARE(resetRequired.count(), 1, kWait);
        QVERIFY(!manager->isDbFrameBeingReceived());
        QVERIFY(!manager->isDbFrameReceiveStalled(0));
    }

    void anEndedSessionLeavesNothingQueued()
    {
        auto manager = connectedManager();
        QVERIFY(manager);
        manager->lockProtocolFromFirmware(false);
        QVERIFY(manager->sendRequestToServer(request("database")));
        manager->disconnectFromDevice();
        WAIT_COMPARE(manager->getState(), int(ProjectEnums::SCANNING), kWait);
        QVERIFY(!m_log->matching(QStringLiteral("[Bt Manager] Dropped 1 queued DB requests")).isEmpty());

        // The next session, on firmware with a database connection, gets only its own requests.
        QSignalSpy status(manager.get(), &BtManager::bluetoothStatusChanged);
        const QList<QVariant> found{int(ProjectEnums::SCANNING), kSimName, kSimMac, QString()};
        WAIT_VERIFY(status.contains(found), kWait);
        manager->connectToDevice(kSimMac);
        WAIT_COMPARE(manager->getState(), int(ProjectEnums::CONNECTED), kWait);
        QVERIFY(connectDatabase(*manager));
        QVERIFY(manager->sendRequestToServer(request("databaseKer")));
        WAIT_COMPARE(requests(Service::Database), QStringList{"databaseKer"}, kWait);
    }

    void databaseDropIsRepairedBySoftResetThenReconnect()
    {
        auto manager = connectedManager();
        QVERIFY(manager);
        QVERIFY(connectDatabase(*manager));
        QSignalSpy established(manager.get(), &BtManager::dbConnectionEstablished);
        QSignalSpy resetRequired(manager.get(), &BtManager::resetDatabaseConnectionRequired);
        QSignalSpy errors(manager.get(), &BtManager::connectionErrorOccurred);
        QSignalSpy status(manager.get(), &BtManager::bluetoothStatusChanged);

        // The device drops the database link, then every reconnect of the soft reset;
        // it heals once the fourth reconnect is open, so the full reconnect succeeds.
        dropNewConnections(Service::Database);
        const int openedBefore = opened(Service::Database);
        auto healOnFifth = connect(&m_sim, &DeviceSim::connectionOpened, this, [&](Service service) {
            if (service == Service::Database && opened(Service::Database) - openedBefore == 4)
                m_sim.setOptions(DeviceSimOptions{});
        });
        m_sim.connection(Service::Database)->drop();

        WAIT_COMPARE(resetRequired.count(), 1, kWait);
        QVERIFY(established.wait(kWait) || established.count() == 1);
        disconnect(healOnFifth);
        QCOMPARE(opened(Service::Database) - openedBefore, 5);
        QCOMPARE(delaysLogged(m_log->lines(), QStringLiteral("[Bt Manager] DB soft reset: reconnect in")),
                 (QList<int>{1000, 1500, 2000, 2500}));
        QCOMPARE(delaysLogged(m_log->lines(), QStringLiteral("[Bt Manager] Reconnect attempt")),
                 QList<int>{1000});
        // The control connection was never touched.
        QCOMPARE(errors.count(), 0);
        QCOMPARE(status.count(), 0);
        QCOMPARE(opened(Service::Control), 1);
        QVERIFY(manager->hasDbWorker());

        // A later drop starts a new soft reset at 1000 ms.
        m_log->clear();
        m_sim.connection(Service::Database)->drop();
        WAIT_COMPARE(established.count(), 2, kWait);
        QCOMPARE(delaysLogged(m_log->lines(), QStringLiteral("[Bt Manager] DB soft reset: reconnect in")),
                 QList<int>{1000});
    }

    // The device goes out of range: the database link goes first, its soft reset waits on
    // its timer, then the control link goes too and the soft reset ends while the control
    // link is down (the first reconnect attempt finds no device). The second attempt
    // pairs again, and the database service is not up yet: the device closes the first
    // database connect at once, or refuses it. The database connection comes back once
    // the service is up, and the control link is left alone.
    void databaseBackAfterBothLinksWentDatabaseFirst_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("closed at once") << false;
        QTest::newRow("refused") << true;
    }

    void databaseBackAfterBothLinksWentDatabaseFirst()
    {
        QFETCH(bool, refused);
        auto manager = connectedManager();
        QVERIFY(manager);
        QVERIFY(connectDatabase(*manager));
        QSignalSpy established(manager.get(), &BtManager::dbConnectionEstablished);

        const int databaseOpened = opened(Service::Database);
        m_sim.connection(Service::Database)->drop();
        WAIT_VERIFY(!m_log->matching(QStringLiteral("[Bt Manager] DB soft reset: reconnect in")).isEmpty(),
                    kWait);
        dropNewConnections(Service::Control);
        m_sim.connection(Service::Control)->drop();
        // The first reconnect attempt is dropped; the device is back for the second, with
        // its database service not up yet.
        auto comeBack = connect(&m_sim, &DeviceSim::connectionOpened, this, [&](Service service) {
            if (service != Service::Control || opened(Service::Control) != 2)
                return;
            if (refused) {
                m_sim.setOptions(DeviceSimOptions{});
                m_sim.pauseDatabaseService();
            } else {
                dropNewConnections(Service::Database);
            }
        });
        WAIT_COMPARE(opened(Service::Control), 3, kWait);
        disconnect(comeBack);
        WAIT_COMPARE(manager->getState(), int(ProjectEnums::CONNECTED), kWait);
        // The soft reset's timer ran while the control link was down: it opened nothing.
        QCOMPARE(opened(Service::Database), databaseOpened);

        // The facade learns the firmware from the new shadow.
        const int failuresBefore =
            m_log->matching(QStringLiteral("[DB Socket Worker] Socket is disconnected")).size();
        manager->lockProtocolFromFirmware(true);
        WAIT_VERIFY(m_log->matching(QStringLiteral("[DB Socket Worker] Socket is disconnected")).size() >
                        failuresBefore,
                    kWait);
        // The service comes up.
        m_sim.setOptions(DeviceSimOptions{});
        m_sim.resumeDatabaseService();

        WAIT_VERIFY2(established.count() == 1,
                     qPrintable(QStringLiteral("the database connection never came back; soft reset: %1")
                                    .arg(m_log->matching(QStringLiteral("[Bt Manager] DB soft reset"))
                                             .join(QStringLiteral(" | ")))),
                     kWait);
        QVERIFY(manager->hasDbWorker());
        QCOMPARE(manager->getState(), int(ProjectEnums::CONNECTED));
        QCOMPARE(opened(Service::Control), 3);
    }

    // The database service refuses every connect from a drop of the database link on,
    // while the control link stays up: the soft resets and the reconnects (one more
    // database connect each) run out, and the manager gives up. The device is then not
    // shown connected: the session ends as a lost link does, and nothing more follows.
    void databaseThatNeverComesBackEndsTheSession()
    {
        auto manager = connectedManager();
        QVERIFY(manager);
        QVERIFY(connectDatabase(*manager));
        Intervals::setScale(0.1);
        QSignalSpy errors(manager.get(), &BtManager::connectionErrorOccurred);
        QSignalSpy status(manager.get(), &BtManager::bluetoothStatusChanged);
        QPointer<SimConnection> control = m_sim.connection(Service::Control);
        m_sim.pauseDatabaseService();
        m_sim.connection(Service::Database)->drop();

        WAIT_VERIFY(!m_log->matching(QStringLiteral("[Bt Manager] Reconnect gave up")).isEmpty(), kWait);
        QCOMPARE(delaysLogged(m_log->lines(), QStringLiteral("[Bt Manager] Reconnect attempt")),
                 (QList<int>{1000, 2000, 4000}));
        WAIT_VERIFY(errors.contains(QList<QVariant>{QVariant::fromValue(ProjectEnums::NO_HOST_AVAILABLE)}),
                    kWait);
        WAIT_COMPARE(manager->getState(), int(ProjectEnums::BTON), kWait);
        QVERIFY(status.contains(QList<QVariant>{int(ProjectEnums::BTON), "", "", ""}));
        QVERIFY(!manager->hasUiWorker());
        WAIT_VERIFY(control.isNull(), kWait);

        // Nothing more follows, also once the service is up again.
        m_sim.resumeDatabaseService();
        const int databaseOpened = opened(Service::Database);
        waitBeyond(BtManager::Waits::dbSoftResetFirst + BtManager::Waits::dbSoftResetStep * 3);
        QCOMPARE(opened(Service::Control), 1);
        QCOMPARE(opened(Service::Database), databaseOpened);
        QCOMPARE(manager->getState(), int(ProjectEnums::BTON));
    }

    void controlDropReconnectsThenGivesUp()
    {
        auto manager = connectedManager();
        QVERIFY(manager);
        QSignalSpy errors(manager.get(), &BtManager::connectionErrorOccurred);
        // The device is there but closes every new connection at once.
        dropNewConnections(Service::Control);
        m_sim.connection(Service::Control)->drop();

        WAIT_VERIFY(!m_log->matching(QStringLiteral("[Bt Manager] Reconnect gave up")).isEmpty(), kWait);
        QCOMPARE(delaysLogged(m_log->lines(), QStringLiteral("[Bt Manager] Reconnect attempt")),
                 (QList<int>{1000, 2000, 4000}));
        QCOMPARE(opened(Service::Control), 1 + 3);
        for (const QString& line : m_log->matching(QStringLiteral("[Bt Manager] Control RFCOMM attempt")))
            QVERIFY2(line.endsWith(QLatin1String("in framing 0")), qPrintable(line));
        WAIT_VERIFY(errors.contains(QList<QVariant>{QVariant::fromValue(ProjectEnums::NO_HOST_AVAILABLE)}),
                    kWait);

        // Nothing more follows.
        waitBeyond(BtManager::Waits::firstReconnect << BtManager::kReconnectAttempts);
        QCOMPARE(opened(Service::Control), 4);
        QCOMPARE(m_log->matching(QStringLiteral("[Bt Manager] Reconnect attempt")).size(), 3);
        QCOMPARE(m_log->matching(QStringLiteral("[Bt Manager] Reconnect gave up")).size(), 1);
        QCOMPARE(manager->getState(), int(ProjectEnums::BTON));
        QVERIFY(!manager->hasUiWorker());
    }

    // A device that closes every connection from the first one: the connect fails, and
    // so does each reconnect attempt, those after the first in the legacy framing. Every
    // attempt the log announces is made, and then the manager says it gave up.
    void everyAnnouncedReconnectIsMade()
    {
        auto manager = std::make_unique<BtManager>(m_dir->path());
        QSignalSpy status(manager.get(), &BtManager::bluetoothStatusChanged);
        QSignalSpy errors(manager.get(), &BtManager::connectionErrorOccurred);
        manager->startScanning();
        const QList<QVariant> found{int(ProjectEnums::SCANNING), kSimName, kSimMac, QString()};
        WAIT_VERIFY(status.contains(found), kWait);
        dropNewConnections(Service::Control);
        manager->connectToDevice(kSimMac);

        WAIT_VERIFY(!m_log->matching(QStringLiteral("[Bt Manager] Reconnect gave up")).isEmpty(), kWait);
        QCOMPARE(delaysLogged(m_log->lines(), QStringLiteral("[Bt Manager] Reconnect attempt")),
                 (QList<int>{1000, 2000, 4000}));
        QCOMPARE(opened(Service::Control), 1 + 3);
        WAIT_VERIFY(errors.contains(QList<QVariant>{QVariant::fromValue(ProjectEnums::NO_HOST_AVAILABLE)}),
                    kWait);
        waitBeyond(BtManager::Waits::firstReconnect << BtManager::kReconnectAttempts);
        QCOMPARE(opened(Service::Control), 4);
    }

    // A page that takes the interface thread for seconds (the detailed results
    // opening) holds up nothing of the link: pings go out and their pongs are read
    // while it is busy, and the session goes on.
    void keepAliveGoesOnWhileTheInterfaceThreadIsHeldUp()
    {
        DeviceSimOptions o;
        o.compress = true; // firmware that takes keep-alive pings
        DeviceOnItsOwnThread device(o);
        QVERIFY(device.isListening());
        // Ping after 3 s of silence, checked every 1.5 s; pong expected within 0.8 s.
        Intervals::setScale(0.1);
        auto manager = connectedManager();
        QVERIFY(manager);
        QSignalSpy status(manager.get(), &BtManager::bluetoothStatusChanged);
        WAIT_VERIFY(device.pings >= 1, kWait);

        // Held up from right after a ping, for the pong's time-out several times over
        // and past the next ping's time, and on until the next ping has gone out (a
        // loaded machine may take longer to send it).
        const int pingsBefore = device.pings;
        const int holdMs =
            Intervals::ms(BtSocketWorker::Waits::idleBeforePing + 2 * BtSocketWorker::Waits::pingPeriod);
        QElapsedTimer heldUp;
        heldUp.start();
        while (heldUp.elapsed() < holdMs || (device.pings == pingsBefore && heldUp.elapsed() < kWait))
            QThread::msleep(10);
        QVERIFY2(device.pings > pingsBefore, "no ping went out while the interface thread was held up");

        QTest::qWait(Intervals::ms(BtSocketWorker::Waits::pongTimeout) * 2);
        QCOMPARE(manager->getState(), int(ProjectEnums::CONNECTED));
        QCOMPARE(status.count(), 0);
        QCOMPARE(device.connections.load(), 1);
        QVERIFY(m_log->matching(QStringLiteral("Pong timeout")).isEmpty());
    }

    // Quitting while connected: the manager goes while both links carry messages;
    // both close at once and nothing the workers still report reaches anyone.
    void closingWhileConnectedEndsBothLinks()
    {
        auto manager = connectedManager();
        QVERIFY(manager);
        QVERIFY(connectDatabase(*manager));
        QPointer<SimConnection> control = m_sim.connection(Service::Control);
        QPointer<SimConnection> database = m_sim.connection(Service::Database);
        QSignalSpy responded(manager.get(), &BtManager::serverResponded);
        for (int i = 0; i < 20; ++i) {
            control->sendMessage(QStringLiteral("fileResult"));
            database->sendMessage(QStringLiteral("database"));
        }
        WAIT_VERIFY(responded.count() > 0, kWait);

        manager.reset();
        WAIT_VERIFY(control.isNull() && database.isNull(), kWait);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void userDisconnectCancelsAPendingReconnect()
    {
        auto manager = connectedManager();
        QVERIFY(manager);
        QSignalSpy status(manager.get(), &BtManager::bluetoothStatusChanged);
        m_sim.connection(Service::Control)->drop();
        WAIT_VERIFY(status.contains(QList<QVariant>{int(ProjectEnums::BTON), "", "", ""}), kWait);
        QCOMPARE(m_log->matching(QStringLiteral("[Bt Manager] Reconnect attempt 1")).size(), 1);

        manager->disconnectFromDevice();
        waitBeyond(BtManager::Waits::firstReconnect);
        QCOMPARE(opened(Service::Control), 1);
        QCOMPARE(manager->getState(), int(ProjectEnums::BTON));
    }
};

QTEST_GUILESS_MAIN(TestBtManagerLink)
#include "tst_btmanagerlink.moc"
