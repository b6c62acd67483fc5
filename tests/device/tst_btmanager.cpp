// The Bluetooth manager on a fake adapter and fake discovery agents: adapter state,
// scan cycles and scan errors, the paired-devices file, and routing without a link.
#include "btmanager.h"
#include "btservices.h"
#include "clock.h"
#include "fakebtbackend.h"
#include "filesizelimit.h"
#include "intervals.h"
#include "logcapture.h"
#include "waitfor.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {
// Generous: ctest runs many tests at once.
constexpr int kWait = 20000;
// Written in upper case, as QBluetoothAddress::toString() gives it. The manager compares addresses
// as text with case, which deletingADevice checks.
const QString kDeviceA = QStringLiteral("00:11:22:33:44:0A");
const QString kDeviceB = QStringLiteral("00:11:22:33:44:0B");

// Everything the manager tells its owner, in order, as short texts.
struct Events
{
    // Records from the moment it is constructed, so tests create it after the steps they want to
    // leave out. The connections hang on the context object and end with it. It is declared after
    // the manager and destroyed first, so signals sent while the manager is destroyed no longer
    // arrive.
    explicit Events(BtManager* manager)
    {
        QObject::connect(manager, &BtManager::startScanningStarted, &context, [this] { list << "started"; });
        QObject::connect(manager, &BtManager::bluetoothStatusChanged, &context,
                         [this](int status, const QString& name, const QString& mac, const QString& error) {
                             // The state number comes first, and name, address and error follow
                             // only when one of them is set. Trimming removes the spaces left by
                             // empty parts at either end.
                             QString text = QStringLiteral("status %1").arg(status);
                             if (!name.isEmpty() || !mac.isEmpty() || !error.isEmpty())
                                 text += QLatin1Char(' ') +
                                         QStringLiteral("%1 %2 %3").arg(name, mac, error).trimmed();
                             list << text;
                         });
        // The error is written as its enum number, which is why the table rows expect texts such
        // as "scan error 2".
        QObject::connect(
            manager, &BtManager::scanErrorOccurred, &context,
            [this](ProjectEnums::BluetoothScanError e) { list << QStringLiteral("scan error %1").arg(e); });
        QObject::connect(manager, &BtManager::bluetoothOffMac, &context, [this] { list << "off"; });
        // An empty list still leaves the trailing space, so it reads "paired " and not "paired".
        QObject::connect(manager, &BtManager::pairedDevicesListChanged, &context,
                         [this](const QString& text) { list << "paired " + text; });
    }
    // Counts exact texts; a status that carries a device name does not match the bare status.
    int count(const QString& event) const { return int(list.count(event)); }

    QObject context;
    QStringList list;
};

// The text Events writes for a state report without a device, so expectations need not repeat the
// format.
QString status(int state)
{
    return QStringLiteral("status %1").arg(state);
}

// The control service of a device, as a connection to a device found by scanning uses it.
BtServiceInfo serviceOf(const QString& name, const QString& address)
{
    // The channel given here is the one that ends up as "port" 2 in the stored file.
    return BtServices::serviceRecord(QBluetoothDeviceInfo(QBluetoothAddress(address), name, 0),
                                     BtServices::controlServiceUuid(), BtServices::kControlChannel);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A missing file and an empty one look the same to the caller. The tests therefore compare
    // with known content or parse the result.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    // A failed check returns from this helper only. The test is marked as failed, but its
    // remaining lines still run.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// Objects released with deleteLater() normally go when control returns to the event loop. Sending
// the pending events here lets a test check the release at once.
void flushDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
} // namespace

// Each test sets up the fake backend, creates a manager on a temporary directory and then plays
// the adapter and the discovery agent by hand. The manager's signals, the fakes' counters and the
// stored file show what it did. Fakes are fetched from the backend after the manager has created
// them.
class TestBtManager : public QObject
{
    Q_OBJECT

    FakeBtBackend m_backend;
    // A pointer, because each test needs a directory of its own and init() replaces it.
    std::unique_ptr<QTemporaryDir> m_dir;

    QString pairedFile() const { return m_dir->filePath(QStringLiteral("pairedDevices.json")); }

    // Managers created within one test share the directory, and with it the stored list. The
    // round-trip test uses this to imitate a restart.
    std::unique_ptr<BtManager> manager() { return std::make_unique<BtManager>(m_dir->path()); }

    // A manager that is scanning, with the scan's discovery agent.
    std::unique_ptr<BtManager> scanningManager()
    {
        // The scan starts before any Events object exists, so the signals of this first start do
        // not appear in the recorded lists.
        auto m = manager();
        m->startScanning();
        return m;
    }

private slots:
    void initTestCase() { ProjectEnums::registerMetaTypes(); }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // The default is one adapter that is switched on. Tests that need something else change it
        // before creating the manager, which reads it in its constructor.
        m_backend.adapters = {QBluetoothHostInfo()};
        m_backend.hostMode = QBluetoothLocalDevice::HostConnectable;
        // Shortens the manager's waits to a hundredth. It has to be in place before a test starts
        // a scan, and the tests scale their own waits through the same class.
        Intervals::setScale(0.01);
    }

    void cleanup()
    {
        // Clears objects still waiting for deletion, so that none of them is destroyed in the
        // middle of a later test.
        flushDeferredDeletes();
        Intervals::setScale(1.0);
        // Some tests install a fixed time source. It is global, so it would otherwise stay in
        // force for the tests that follow.
        Clock::reset();
    }

    void stateFollowsTheAdapterAtConstruction_data()
    {
        QTest::addColumn<bool>("adapterListed");
        QTest::addColumn<QBluetoothLocalDevice::HostMode>("mode");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("hostModeReady");
        QTest::newRow("powered off") << true << QBluetoothLocalDevice::HostPoweredOff
                                     << int(ProjectEnums::BTOFF) << false;
        QTest::newRow("connectable") << true << QBluetoothLocalDevice::HostConnectable
                                     << int(ProjectEnums::BTON) << true;
        // The adapter counts as on, yet the host mode is not ready: of the modes in this table,
        // only connectable is.
        QTest::newRow("discoverable")
            << true << QBluetoothLocalDevice::HostDiscoverable << int(ProjectEnums::BTON) << false;
        QTest::newRow("limited inquiry") << true << QBluetoothLocalDevice::HostDiscoverableLimitedInquiry
                                         << int(ProjectEnums::BTON) << false;
        // The two checks are independent. Without an adapter the state is BTOFF, while the
        // host-mode check still looks at the mode alone and says true.
        QTest::newRow("no adapter") << false << QBluetoothLocalDevice::HostConnectable
                                    << int(ProjectEnums::BTOFF) << true;
    }

    void stateFollowsTheAdapterAtConstruction()
    {
        QFETCH(bool, adapterListed);
        QFETCH(QBluetoothLocalDevice::HostMode, mode);
        QFETCH(int, state);
        QFETCH(bool, hostModeReady);
        if (!adapterListed)
            m_backend.adapters.clear();
        // Set before the manager is created, because the state is taken from the adapter during
        // construction.
        m_backend.hostMode = mode;
        // The result is true when no adapter is listed, the reverse of what the name suggests.
        // Callers have to read it as "missing".
        QCOMPARE(BtManager::checkLocalAdapterAvailability(), !adapterListed);
        QCOMPARE(BtManager::checkMacHostMode(), hostModeReady);
        auto m = manager();
        QCOMPARE(m->getState(), state);
    }

    void adapterPowerChanges()
    {
        auto m = manager();
        Events events(m.get());
        FakeAdapter* adapter = m_backend.adapter;

        // The two directions take different paths: off is a request for a host mode, on is the
        // adapter's separate power-on call. That is why one requested mode and one power-on call
        // are expected.
        m->turnBluetoothOnOff(false);
        m->turnBluetoothOnOff(true);
        QCOMPARE(adapter->requestedModes, QList{QBluetoothLocalDevice::HostPoweredOff});
        QCOMPARE(adapter->powerOnCalls, 1);
        QVERIFY(events.list.isEmpty()); // the state follows the adapter's own report

        emit adapter->hostModeStateChanged(QBluetoothLocalDevice::HostPoweredOff);
        emit adapter->hostModeStateChanged(QBluetoothLocalDevice::HostPoweredOff);
        // The adapter reports the same mode twice and the state changes once, so the owner hears
        // of it once.
        QCOMPARE(events.list, QStringList{status(ProjectEnums::BTOFF)});

        // Switched on while off: a scan, not BTON.
        emit adapter->hostModeStateChanged(QBluetoothLocalDevice::HostConnectable);
        QCOMPARE(events.list,
                 (QStringList{status(ProjectEnums::BTOFF), "started", status(ProjectEnums::SCANNING)}));
        // Switched on while scanning: BTON.
        emit adapter->hostModeStateChanged(QBluetoothLocalDevice::HostConnectable);
        // The same report has a different effect now, because the state is SCANNING and no longer
        // BTOFF.
        QCOMPARE(events.list.last(), status(ProjectEnums::BTON));
        QCOMPARE(m->getState(), int(ProjectEnums::BTON));
        // Discoverable changes nothing.
        emit adapter->hostModeStateChanged(QBluetoothLocalDevice::HostDiscoverable);
        // Four in all: off, started, scanning, on.
        QCOMPARE(events.list.size(), 4);
    }

    void scanErrors_data()
    {
        QTest::addColumn<int>("agentError"); // -1: the error comes as no agent reports it
        QTest::addColumn<int>("scanError");
        QTest::addColumn<QStringList>("emitted");
        QTest::addColumn<bool>("scannerReleased");
        using E = QBluetoothDeviceDiscoveryAgent;
        const QString off = status(ProjectEnums::BTOFF);
        const QString on = status(ProjectEnums::BTON);
        // This error is treated as the adapter going off. The owner gets BTOFF and the separate
        // off signal but no scan error, and the scanner object is kept.
        QTest::newRow("powered off") << int(E::PoweredOffError) << int(ProjectEnums::POWERED_OFF_ERROR)
                                     << QStringList{off, "off"} << false;
        // An error without a known cause is handled in the same way as a switched-off adapter.
        QTest::newRow("unknown") << int(E::UnknownError) << int(ProjectEnums::UNKNOWN_SCAN_ERROR)
                                 << QStringList{off, "off"} << false;
        // From here on the adapter itself is considered working: the state goes to BTON first,
        // then the error follows by number, and the scanner is released.
        QTest::newRow("unsupported platform")
            << int(E::UnsupportedPlatformError) << int(ProjectEnums::UNSUPPORTED_PLATFORM)
            << QStringList{on, "scan error 2"} << true;
        QTest::newRow("unsupported discovery")
            << int(E::UnsupportedDiscoveryMethod) << int(ProjectEnums::UNSUPPORTED_DISCOVERY)
            << QStringList{on, "scan error 3"} << true;
        QTest::newRow("location off")
            << int(E::LocationServiceTurnedOffError) << int(ProjectEnums::LOCATION_IS_OFF)
            << QStringList{on, "scan error 4"} << true;
        // The discovery agent has no error for this case, so the test passes it to the handler
        // directly.
        QTest::newRow("no local adapter")
            << -1 << int(ProjectEnums::NO_LOCAL_ADAPTER) << QStringList{on, "scan error 6"} << true;
    }

    void scanErrors()
    {
        QFETCH(int, agentError);
        QFETCH(int, scanError);
        QFETCH(QStringList, emitted);
        QFETCH(bool, scannerReleased);
        auto m = scanningManager();
        Events events(m.get());
        // The guarded pointer becomes null when the object is destroyed, which makes the release
        // visible without touching a dead object.
        QPointer<FakeDeviceDiscovery> discovery = m_backend.deviceDiscovery;
        if (agentError >= 0)
            discovery->fail(QBluetoothDeviceDiscoveryAgent::Error(agentError));
        else
            m->scanErrorHandler(ProjectEnums::BluetoothScanError(scanError));
        QCOMPARE(events.list, emitted);
        // The scanner is released through a deferred deletion, so it would still exist if the
        // check came straight after the error.
        flushDeferredDeletes();
        QCOMPARE(discovery.isNull(), scannerReleased);
        // None of these errors starts another scan.
        QTest::qWait(Intervals::ms(BtManager::Waits::scanAfterIoError) * 5);
        // The wait above is five times the delay used after an input/output error, the one case
        // that scans again by itself. A restart wrongly scheduled here would have shown by then.
        QCOMPARE(events.count("started"), 0);
    }

    void inputOutputErrorScansAgainLater()
    {
        auto m = scanningManager();
        Events events(m.get());
        m_backend.deviceDiscovery->fail(QBluetoothDeviceDiscoveryAgent::InputOutputError);
        // Nothing is reported at the moment of the error. To the owner the scan simply goes on and
        // starts again a little later.
        QVERIFY(events.list.isEmpty());
        WAIT_COMPARE(events.list, (QStringList{"started", status(ProjectEnums::SCANNING)}), kWait);
        // The count belongs to the object the backend holds now. A reused scanner would show 2.
        QCOMPARE(m_backend.deviceDiscovery->starts, 1); // a new scanner
    }

    void devicesAreAnnouncedOncePerScan()
    {
        auto m = scanningManager();
        Events events(m.get());
        FakeDeviceDiscovery* discovery = m_backend.deviceDiscovery;
        discovery->find(QStringLiteral("Brenvik Solo 7"), kDeviceA);
        // The same address again within a cycle, as an agent may report a device repeatedly. It
        // must not produce a second event.
        discovery->find(QStringLiteral("Brenvik Solo 7"), kDeviceA);
        discovery->find(QStringLiteral("Brenvik Solo 8"), kDeviceB);
        discovery->finish();
        // The next cycle starts on the same scanner and keeps the list.
        QCOMPARE(discovery->starts, 1);
        // The next cycle starts after a pause and not inside finish(), so the test has to wait for
        // it.
        WAIT_COMPARE(discovery->starts, 2, kWait);
        discovery->find(QStringLiteral("Brenvik Solo 7"), kDeviceA);
        const QString scanning = status(ProjectEnums::SCANNING);
        // Four finds over two cycles give two announcements, in the order of discovery.
        QCOMPARE(events.list, (QStringList{scanning + " Brenvik Solo 7 " + kDeviceA,
                                           scanning + " Brenvik Solo 8 " + kDeviceB}));

        // A new scan announces every device again.
        m->startScanning();
        // The agent is fetched from the backend again, because a new scan may have replaced the
        // one held in the local pointer.
        m_backend.deviceDiscovery->find(QStringLiteral("Brenvik Solo 7"), kDeviceA);
        QCOMPARE(events.list.last(), scanning + " Brenvik Solo 7 " + kDeviceA);
    }

    void scanCycleEndsWhenTheStateLeavesScanning()
    {
        auto m = scanningManager();
        FakeDeviceDiscovery* discovery = m_backend.deviceDiscovery;
        // Finishing while the state is SCANNING schedules the next cycle, which is then pending
        // when the adapter reports a change.
        discovery->finish();
        // The state leaves SCANNING while the next cycle waits.
        emit m_backend.adapter->hostModeStateChanged(QBluetoothLocalDevice::HostConnectable);
        QCOMPARE(m->getState(), int(ProjectEnums::BTON));
        QTest::qWait(Intervals::ms(BtManager::Waits::scanCycle) * 5);
        // Still the first start. The pending cycle has to look at the state when it is due, not
        // only when it was scheduled.
        QCOMPARE(discovery->starts, 1);

        // A cycle that ends outside SCANNING is not followed by another.
        discovery->start();
        // The test started the agent itself, which makes the count 2. Its end comes in state BTON,
        // so the count must stay there.
        discovery->finish();
        QTest::qWait(Intervals::ms(BtManager::Waits::scanCycle) * 5);
        QCOMPARE(discovery->starts, 2);
    }

    void restartAfterTheScannerWasReleasedStartsNothing()
    {
        auto m = scanningManager();
        QPointer<FakeDeviceDiscovery> discovery = m_backend.deviceDiscovery;
        // Leaves a cycle pending, so that the scanner disappears while something is still going to
        // ask for it.
        discovery->finish();
        // The discovery is cancelled before the next cycle: the scanner is released.
        emit discovery->canceled();
        WAIT_VERIFY(discovery.isNull(), kWait);
        // Long enough for the pending cycle to come due with no scanner left. It must do nothing
        // and must not use the deleted object.
        QTest::qWait(Intervals::ms(BtManager::Waits::scanCycle) * 5);
        m->setScanningMode();
        // The state can be set to SCANNING without a scanner. Being in that state therefore does
        // not prove that a discovery is running.
        QCOMPARE(m->getState(), int(ProjectEnums::SCANNING));
        // A new scan still works.
        m->startScanning();
        QCOMPARE(m_backend.deviceDiscovery->starts, 1);
    }

    void connectingToAnUnknownDeviceDoesNothing()
    {
        auto m = scanningManager();
        Events events(m.get());
        // The address has not been reported by this scan, so there is no service to connect to. No
        // worker is created and no state is announced.
        m->connectToDevice(kDeviceA);
        QVERIFY(events.list.isEmpty());
        QVERIFY(!m->hasUiWorker());
        // The scan was stopped.
        QVERIFY(!m_backend.deviceDiscovery || !m_backend.deviceDiscovery->isActive());
    }

    void pairedDevicesRoundTrip()
    {
        // A fixed time makes the stored text predictable: 05.03.2024_14:07:09, day first and with
        // two digits throughout.
        Clock::setSource([] { return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)); });
        auto m = manager();
        Events events(m.get());
        // The argument asks for an announcement, so the empty list is sent as well and is the
        // first event below.
        QCOMPARE(m->getPairedDevices(true), QString());
        m->addPairedDevice(serviceOf(QStringLiteral("Brenvik Solo 1"), kDeviceA));
        m->addPairedDevice(serviceOf(QStringLiteral("Brenvik Solo 2"), kDeviceB));
        // The list text is name, comma, address, with semicolons between devices and the latest
        // connection first.
        const QString bThenA = "Brenvik Solo 2," + kDeviceB + ";Brenvik Solo 1," + kDeviceA;
        QCOMPARE(events.list,
                 (QStringList{"paired ", "paired Brenvik Solo 1," + kDeviceA, "paired " + bThenA}));

        const QJsonArray stored = QJsonDocument::fromJson(readFile(pairedFile())).array();
        QCOMPARE(stored.size(), 2);
        const QJsonObject b = stored.at(0).toObject();
        // The exact set of keys, sorted by keys(). A record with one more or one less would fail
        // here.
        QCOMPARE(b.keys(), (QStringList{"alias", "lastConnection", "mac", "name", "port", "serviceUuid"}));
        QCOMPARE(b.value("alias").toString(), QStringLiteral("Brenvik Solo 2"));
        QCOMPARE(b.value("name").toString(), QStringLiteral("Brenvik Solo 2"));
        QCOMPARE(b.value("mac").toString(), kDeviceB);
        QCOMPARE(b.value("lastConnection").toString(), QStringLiteral("05.03.2024_14:07:09"));
        QCOMPARE(b.value("port").toInt(), 2);
        QCOMPARE(b.value("serviceUuid").toString(), QStringLiteral("{cb6c183d-d411-4962-bae6-fa8f819fb4b6}"));

        // Reconnecting to the second device moves it to the front and changes only its time.
        Clock::setSource([] { return QDateTime(QDate(2024, 3, 6), QTime(9, 0, 0)); });
        // The record is found by its address, so the new name is ignored. Adding it by name would
        // give one device two entries.
        m->addPairedDevice(serviceOf(QStringLiteral("Renamed"), kDeviceA));
        const QString aThenB = "Brenvik Solo 1," + kDeviceA + ";Brenvik Solo 2," + kDeviceB;
        QCOMPARE(m->getPairedDevices(false), aThenB);
        const QJsonArray moved = QJsonDocument::fromJson(readFile(pairedFile())).array();
        QCOMPARE(moved.at(0).toObject().value("lastConnection").toString(),
                 QStringLiteral("06.03.2024_09:00:00"));
        QCOMPARE(moved.at(0).toObject().value("name").toString(), QStringLiteral("Brenvik Solo 1"));
        // Moving one device must leave the other record as it was, including its time.
        QCOMPARE(moved.at(1).toObject(), b);

        // A new manager reads the same list, and announces it only when asked to.
        auto reread = manager();
        Events rereadEvents(reread.get());
        QCOMPARE(reread->getPairedDevices(false), aThenB);
        QVERIFY(rereadEvents.list.isEmpty());
        // Saving a list that was just read gives the same records, so nothing is lost or
        // reformatted on the way through memory.
        QCOMPARE(reread->savePairedDevices(), true);
        QCOMPARE(QJsonDocument::fromJson(readFile(pairedFile())).array(), moved);
    }

    void storedRecordsRebuildTheControlService()
    {
        BtManager::PairedDeviceInfo info;
        // A record with only address, name and service id. The id has no braces here; they are
        // accepted as missing when reading and added when writing.
        BtManager::jsonToDevInfo(QJsonObject{{"mac", kDeviceA},
                                             {"name", "Brenvik Solo 1"},
                                             {"serviceUuid", "cb6c183d-d411-4962-bae6-fa8f819fb4b6"}},
                                 info);
        QCOMPARE(info.serviceInfo.serverChannel(), 2); // no "port"
        QCOMPARE(info.serviceInfo.serviceUuid(),
                 QBluetoothUuid(QStringLiteral("cb6c183d-d411-4962-bae6-fa8f819fb4b6")));
        QCOMPARE(info.serviceInfo.device().address().toString(), kDeviceA);
        // A record without a time gives an invalid date, not the current time. It is written back
        // as an empty text below.
        QVERIFY(!info.lastConnection.isValid());

        QJsonObject written;
        BtManager::devInfoToJson(info, written);
        QCOMPARE(written.value("port").toInt(), 2);
        QCOMPARE(written.value("serviceUuid").toString(),
                 QStringLiteral("{cb6c183d-d411-4962-bae6-fa8f819fb4b6}"));
        QCOMPARE(written.value("lastConnection").toString(), QString());
        // The missing alias stays empty; the name is not copied into it.
        QCOMPARE(written.value("alias").toString(), QString());
    }

    void unreadableFileIsKeptAside_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("listText");
        // A complete record whose alias differs from its name. The list text shows "Desk", so it
        // is the alias that is displayed.
        const QByteArray good = R"({"alias":"Desk","mac":"00:11:22:33:44:0A","name":"Brenvik Solo 1",)"
                                R"("port":2,"serviceUuid":"{cb6c183d-d411-4962-bae6-fa8f819fb4b6}"})";
        QTest::newRow("object at the top") << QByteArray(R"({"devices":[)" + good + "]}") << QString();
        // The closing bracket is missing, so the text does not parse, and the good record in it is
        // not salvaged.
        QTest::newRow("not JSON") << QByteArray("[" + good) << QString();
        // The array itself is valid, so its elements are read one by one. The number becomes an
        // entry with an empty name and the null address, and the good record after it survives.
        QTest::newRow("an element that is no object")
            << QByteArray("[1," + good + "]") << QStringLiteral(",00:00:00:00:00:00;Desk,") + kDeviceA;
    }

    void unreadableFileIsKeptAside()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, listText);
        writeFile(pairedFile(), content);
        // Started before the manager, so the warning is caught whether the file is read during
        // construction or on the first request.
        LogCapture log;
        auto m = manager();
        QCOMPARE(m->getPairedDevices(false), listText);
        // One warning in all, even though the list is both loaded and asked for.
        QCOMPARE(log.matching(QStringLiteral("[Bt Manager]")).filter(QStringLiteral("unreadable")).size(), 1);
        QCOMPARE(readFile(pairedFile()), content); // untouched until the next save

        m->addPairedDevice(serviceOf(QStringLiteral("Brenvik Solo 9"), kDeviceB));
        QVERIFY(QJsonDocument::fromJson(readFile(pairedFile())).isArray());
        // The first save puts the old content into a second file before writing the new array, so
        // a list that could not be read can still be recovered by hand.
        QCOMPARE(readFile(pairedFile() + ".bad"), content);
    }

    // A save the system takes only in part (here the file-size limit, as a disk that fills
    // does) leaves the stored list as it was, never cut or empty.
    void aSaveTheSystemTakesInPartKeepsTheStoredList()
    {
        auto m = manager();
        m->addPairedDevice(serviceOf(QStringLiteral("Brenvik Solo 1"), kDeviceA));
        const QByteArray stored = readFile(pairedFile());
        LogCapture log;
        {
            // The limit is the size of the file with one record, so a list of two records cannot
            // be written completely. The block confines the limit to this one save.
            FileSizeLimit limit(stored.size());
            QVERIFY(limit.isSet());
            m->addPairedDevice(serviceOf(QStringLiteral("Brenvik Solo 2"), kDeviceB));
        }
        QCOMPARE(log.matching(QStringLiteral("[Bt Manager] Cannot write")).size(), 1);
        // The old file has to survive the failure byte for byte, so it cannot be opened for
        // overwriting before the new content is complete.
        QCOMPARE(readFile(pairedFile()), stored);
        // A failed save must not leave a partial or temporary file behind either.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{"pairedDevices.json"});
    }

    void deletingADevice()
    {
        auto m = manager();
        m->addPairedDevice(serviceOf(QStringLiteral("Brenvik Solo 1"), kDeviceA));
        m->addPairedDevice(serviceOf(QStringLiteral("Brenvik Solo 2"), kDeviceB));
        Events events(m.get());
        const QByteArray before = readFile(pairedFile());

        // The address differs in the case of one letter and does not match. Neither this nor an
        // unknown address announces anything or changes the file.
        m->deletePairedDevice(kDeviceA.toLower());
        m->deletePairedDevice(QStringLiteral("00:00:00:00:00:99"));
        QVERIFY(events.list.isEmpty());
        QCOMPARE(readFile(pairedFile()), before);

        m->deletePairedDevice(kDeviceA);
        // A real removal is announced with the remaining list, and the file below holds one
        // record.
        QCOMPARE(events.list, QStringList{"paired Brenvik Solo 2," + kDeviceB});
        QCOMPARE(QJsonDocument::fromJson(readFile(pairedFile())).array().size(), 1);
    }

    void separatorsInNamesCannotForgeEntries_data()
    {
        QTest::addColumn<QString>("name");
        // The list text has no quoting, so a name with a comma could put a false address where the
        // reader expects the real one.
        QTest::newRow("comma") << QStringLiteral("Brenvik Solo 1,00:00:00:00:00:66");
        // Copied as it is, this name would split into two entries, the second one complete with an
        // address of its own.
        QTest::newRow("semicolon") << QStringLiteral("Brenvik Solo 1;Forged,00:00:00:00:00:66");
        QTest::newRow("both at the ends") << QStringLiteral(";Brenvik Solo,");
    }

    void separatorsInNamesCannotForgeEntries()
    {
        QFETCH(QString, name);
        auto m = manager();
        m->addPairedDevice(serviceOf(name, kDeviceA));
        m->addPairedDevice(serviceOf(QStringLiteral("Brenvik Solo 2"), kDeviceB));
        const QStringList entries = m->getPairedDevices(false).split(QLatin1Char(';'));
        QCOMPARE(entries.size(), 2);
        // Two devices have to give exactly two entries of two fields each, whatever their names
        // contain.
        for (const QString& entry : entries)
            QCOMPARE(entry.split(QLatin1Char(',')).size(), 2);
        // The device with the odd name was added first and so stands second. Its address has to be
        // the real one, not the one inside the name.
        QCOMPARE(entries.at(1).split(QLatin1Char(',')).at(1), kDeviceA);
        // The file keeps the name as the device gave it.
        const QJsonArray stored = QJsonDocument::fromJson(readFile(pairedFile())).array();
        QCOMPARE(stored.at(1).toObject().value("alias").toString(), name);
    }

    void routingWithoutALink_data()
    {
        QTest::addColumn<QJsonObject>("request");
        // Chooses the link for file transfers: false sends them the database way, true the control
        // way.
        QTest::addColumn<bool>("fileTransfersOnControl");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("queued");
        auto named = [](const char* name) {
            return QJsonObject{{"request", name}};
        };
        // Requests for the control link are refused at once when it is down. They are not kept for
        // later.
        QTest::newRow("shadowState") << named("shadowState") << false << false << false;
        QTest::newRow("securityResponse") << named("securityResponse") << false << false << false;
        QTest::newRow("no request name") << QJsonObject{{"payload", 1}} << false << false << false;
        // Database requests are accepted without a link and wait in a queue, so a true result does
        // not mean that anything was sent.
        QTest::newRow("database") << named("database") << false << true << true;
        QTest::newRow("databaseKer") << named("databaseKer") << false << true << true;
        // File requests follow the switch: the database way queues them, and the control way
        // refuses them like other control requests, as the next row shows.
        QTest::newRow("fileExport, database way") << named("fileExport") << false << true << true;
        QTest::newRow("firmware, control way") << named("firmware") << true << false << false;
    }

    void routingWithoutALink()
    {
        QFETCH(QJsonObject, request);
        QFETCH(bool, fileTransfersOnControl);
        QFETCH(bool, accepted);
        QFETCH(bool, queued);
        auto m = manager();
        m->setFileTransferUsesUiSocket(fileTransfersOnControl);
        // Both outgoing signals are watched, because a request sent on the wrong link would be as
        // much a failure as one sent too early.
        QSignalSpy control(m.get(), &BtManager::uiSocketSendData);
        QSignalSpy database(m.get(), &BtManager::dbSocketSendData);
        LogCapture log;
        QCOMPARE(m->sendRequestToServer(request), accepted);
        QCOMPARE(log.matching(QStringLiteral("[Bt Manager] Queue DB request until DB RFCOMM is up:")).size(),
                 queued ? 1 : 0);
        // Neither acceptance nor queueing may send anything while no link exists.
        QCOMPARE(control.count() + database.count(), 0);
        // No link: nothing is opened for the queue either.
        QVERIFY(!m->hasDbWorker());
        // Binary data is refused without a link, where a database request in JSON form would have
        // been queued.
        QCOMPARE(m->sendBinaryRequestToServer(QByteArray("BVTF")), false);
    }
};

// An application object without a user interface is enough. It supplies the event loop that the
// scan timers and deferred deletions need.
QTEST_GUILESS_MAIN(TestBtManager)
#include "tst_btmanager.moc"
