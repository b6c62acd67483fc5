// The discovery scanner on fake discovery agents: the name filter, the three modes,
// cancellation and the translation of the agents' errors.
#include "btscanner.h"
#include "fakebtbackend.h"

#include <QSignalSpy>
#include <QTest>

// QTest::addColumn() and QFETCH carry row values through QVariant, so the enum types used as
// columns below have to be declared as metatypes.
Q_DECLARE_METATYPE(BtScanner::ScannerModes)
Q_DECLARE_METATYPE(QBluetoothDeviceDiscoveryAgent::Error)
Q_DECLARE_METATYPE(QBluetoothServiceDiscoveryAgent::Error)

namespace {
const QString kPrefix = QStringLiteral("Brenvik Solo");
const QBluetoothUuid kControl(QStringLiteral("cb6c183d-d411-4962-bae6-fa8f819fb4b6"));

// Keeps the order and the repeats of the emissions, so comparing the result with a list checks how
// many devices were reported and in which sequence, not just which ones.
QStringList foundNames(const QSignalSpy& spy)
{
    QStringList names;
    for (const QList<QVariant>& arguments : spy)
        names << arguments.first().value<BtServiceInfo>().device().name();
    return names;
}

// Flattens the first argument of each emission to an int, so a row can state its expectation as a
// plain list. An empty list then means that the signal was not emitted at all.
QList<int> errors(const QSignalSpy& spy)
{
    QList<int> list;
    for (const QList<QVariant>& arguments : spy)
        list << arguments.first().toInt();
    return list;
}
} // namespace

// QTest runs all the test functions on one object, so m_backend is shared by them. Each test
// creates its own BtScanner first and only then reads the fake agents from the backend, because
// the agent pointers belong to the current scanner.
class TestBtScanner : public QObject
{
    Q_OBJECT

    FakeBtBackend m_backend;

private slots:
    // Runs once before the first test. QSignalSpy can only record arguments whose types the
    // metatype system knows, so the registration has to come before any spy is created.
    void initTestCase()
    {
        ProjectEnums::registerMetaTypes();
        qRegisterMetaType<BtServiceInfo>();
    }

    void deviceModeReportsNamesWithThePrefix_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("product prefix") << kPrefix << QStringList{"Brenvik Solo 1234", "Brenvik Solo 1234"};
        // With no prefix the headset and the lower-case name pass as well. The row above leaves
        // out "brenvik solo 99", which pins the prefix match as case-sensitive.
        QTest::newRow("empty prefix")
            << QString()
            << QStringList{"Brenvik Solo 1234", "brenvik solo 99", "Headset", "Brenvik Solo 1234"};
    }

    void deviceModeReportsNamesWithThePrefix()
    {
        QFETCH(QString, prefix);
        QFETCH(QStringList, expected);
        BtScanner scanner;
        QSignalSpy found(&scanner, &BtScanner::deviceFound);
        QSignalSpy finished(&scanner, &BtScanner::scanFinished);
        scanner.startScanning(BtScanner::DEVICE, prefix);
        FakeDeviceDiscovery* agent = m_backend.deviceDiscovery;
        QCOMPARE(agent->starts, 1);

        agent->find(QStringLiteral("Brenvik Solo 1234"), QStringLiteral("00:11:22:33:44:55"));
        agent->find(QStringLiteral("brenvik solo 99"), QStringLiteral("00:11:22:33:44:56"));
        // A device without a name is in neither expected list, so even an empty prefix must not
        // let it through.
        agent->find(QString(), QStringLiteral("00:11:22:33:44:57"));
        agent->find(QStringLiteral("Headset"), QStringLiteral("00:11:22:33:44:58"));
        // The scanner reports every discovery report; telling repeats apart is the manager's job.
        agent->find(QStringLiteral("Brenvik Solo 1234"), QStringLiteral("00:11:22:33:44:55"));
        agent->finish();

        QCOMPARE(foundNames(found), expected);
        // Taking the first emission is safe from an empty list here: QCOMPARE leaves the function
        // on a mismatch, and both rows expect at least two names.
        const auto first = found.first().first().value<BtServiceInfo>();
        QCOMPARE(first.device().address().toString(), QStringLiteral("00:11:22:33:44:55"));
        QCOMPARE(finished.count(), 1);
    }

    // The overload column is a number chosen by this test: 0 is the call with a mode only, 1 adds
    // a name prefix and 2 adds a service uuid.
    void overloadsRefuseModesTheyDoNotTake_data()
    {
        QTest::addColumn<int>("overload");
        QTest::addColumn<BtScanner::ScannerModes>("mode");
        QTest::newRow("mode only, SERVICE") << 0 << BtScanner::SERVICE;
        QTest::newRow("prefix, SERVICE") << 1 << BtScanner::SERVICE;
        QTest::newRow("prefix, DEVICE_SERVICE") << 1 << BtScanner::DEVICE_SERVICE;
        QTest::newRow("uuid, DEVICE") << 2 << BtScanner::DEVICE;
    }

    void overloadsRefuseModesTheyDoNotTake()
    {
        QFETCH(int, overload);
        QFETCH(BtScanner::ScannerModes, mode);
        BtScanner scanner;
        QSignalSpy found(&scanner, &BtScanner::deviceFound);
        if (overload == 0)
            scanner.startScanning(mode);
        else if (overload == 1)
            scanner.startScanning(mode, kPrefix);
        else
            scanner.startScanning(mode, kControl);
        // A refused call must leave both agents untouched. Checking only deviceFound would miss a
        // scan that was started but had not found anything yet.
        QCOMPARE(m_backend.deviceDiscovery->starts, 0);
        QVERIFY(m_backend.serviceDiscovery->startedFor.isEmpty());
        QCOMPARE(found.count(), 0);
    }

    void serviceModeReportsRecordsOfEveryDevice()
    {
        BtScanner scanner;
        QSignalSpy found(&scanner, &BtScanner::deviceFound);
        QSignalSpy finished(&scanner, &BtScanner::scanFinished);
        scanner.startScanning(BtScanner::SERVICE, kControl);
        FakeServiceDiscovery* agent = m_backend.serviceDiscovery;
        // A default-constructed address stands for no particular device, so this expects a single
        // search that is not tied to one address.
        QCOMPARE(agent->startedFor, QList<QBluetoothAddress>{QBluetoothAddress()});
        QCOMPARE(agent->uuidFilter, kControl);
        // Service mode goes straight to the service agent, with no device scan before it.
        QCOMPARE(m_backend.deviceDiscovery->starts, 0);
        agent->findService();
        agent->finish();
        QCOMPARE(found.count(), 1);
        QCOMPARE(finished.count(), 1);
    }

    // Traces the two phases: the device scan collects A and B and drops "Other" by its name, then
    // the service agent is started for A, and for B only once A has finished.
    void deviceServiceScansDevicesOneAfterTheOther()
    {
        BtScanner scanner;
        QSignalSpy found(&scanner, &BtScanner::deviceFound);
        QSignalSpy finished(&scanner, &BtScanner::scanFinished);
        scanner.startScanning(BtScanner::DEVICE_SERVICE, kControl, kPrefix);
        FakeDeviceDiscovery* devices = m_backend.deviceDiscovery;
        FakeServiceDiscovery* services = m_backend.serviceDiscovery;
        devices->find(QStringLiteral("Brenvik Solo A"), QStringLiteral("00:00:00:00:00:0A"));
        devices->find(QStringLiteral("Other"), QStringLiteral("00:00:00:00:00:0C"));
        devices->find(QStringLiteral("Brenvik Solo B"), QStringLiteral("00:00:00:00:00:0B"));
        // In this mode a matching device is only remembered; it is reported when a service record
        // turns up on it.
        QCOMPARE(found.count(), 0);
        devices->finish();
        QCOMPARE(finished.count(), 0);

        const QBluetoothAddress a(QStringLiteral("00:00:00:00:00:0A"));
        const QBluetoothAddress b(QStringLiteral("00:00:00:00:00:0B"));
        QCOMPARE(services->startedFor, QList<QBluetoothAddress>{a});
        services->findService();
        services->finish();
        // The extra parentheses keep the preprocessor from splitting the braced list at its comma
        // into separate macro arguments.
        QCOMPARE(services->startedFor, (QList<QBluetoothAddress>{a, b}));
        services->findService();
        // B has reported its record, but the scan as a whole ends only when the service agent
        // finishes with the last device.
        QCOMPARE(finished.count(), 0);
        services->finish();

        // findService() is not told a device, so the names show that each record is matched to the
        // device being searched at that moment.
        QCOMPARE(foundNames(found), (QStringList{"Brenvik Solo A", "Brenvik Solo B"}));
        QCOMPARE(found.at(1).first().value<BtServiceInfo>().device().address(), b);
        QCOMPARE(finished.count(), 1);
    }

    // "Other" fails the prefix, so no device is left to search. The end of the device scan must
    // then end the whole scan, since no service agent will run to do it.
    void deviceServiceWithoutDevicesFinishesAfterTheDeviceScan()
    {
        BtScanner scanner;
        QSignalSpy finished(&scanner, &BtScanner::scanFinished);
        scanner.startScanning(BtScanner::DEVICE_SERVICE, kControl, kPrefix);
        m_backend.deviceDiscovery->find(QStringLiteral("Other"), QStringLiteral("00:00:00:00:00:0C"));
        m_backend.deviceDiscovery->finish();
        QCOMPARE(finished.count(), 1);
        QVERIFY(m_backend.serviceDiscovery->startedFor.isEmpty());
    }

    void stoppingCancelsAndDestructionReportsNothing()
    {
        // Created on the heap so that the test can destroy it in the middle of a scan while the
        // spy lives on and keeps its count.
        auto* scanner = new BtScanner;
        QSignalSpy cancelled(scanner, &BtScanner::scanCancelled);
        scanner->startScanning(BtScanner::DEVICE, kPrefix);
        scanner->stopScanning();
        QCOMPARE(cancelled.count(), 1);

        // The second start also shows that a scanner can be used again after it was stopped.
        scanner->startScanning(BtScanner::DEVICE, kPrefix);
        // QPointer turns null when its object is destroyed, which lets the last check prove that
        // the agent goes away with the scanner.
        QPointer<FakeDeviceDiscovery> agent = m_backend.deviceDiscovery;
        QVERIFY(agent->isActive());
        delete scanner;
        // Still the one emission from stopScanning(); deleting a scanner with an active agent adds
        // none.
        QCOMPARE(cancelled.count(), 1);
        QVERIFY(!agent);
    }

    // Rows with an empty list are errors for which scanError must stay silent: invalid adapter,
    // missing permissions and no error.
    void deviceAgentErrors_data()
    {
        QTest::addColumn<QBluetoothDeviceDiscoveryAgent::Error>("error");
        QTest::addColumn<QList<int>>("emitted");
        using E = QBluetoothDeviceDiscoveryAgent;
        QTest::newRow("input/output") << E::InputOutputError << QList<int>{ProjectEnums::INPUT_OUTPUT_ERROR};
        QTest::newRow("powered off") << E::PoweredOffError << QList<int>{ProjectEnums::POWERED_OFF_ERROR};
        QTest::newRow("invalid adapter") << E::InvalidBluetoothAdapterError << QList<int>{};
        QTest::newRow("unsupported platform")
            << E::UnsupportedPlatformError << QList<int>{ProjectEnums::UNSUPPORTED_PLATFORM};
        QTest::newRow("unsupported method")
            << E::UnsupportedDiscoveryMethod << QList<int>{ProjectEnums::UNSUPPORTED_DISCOVERY};
        QTest::newRow("location off")
            << E::LocationServiceTurnedOffError << QList<int>{ProjectEnums::LOCATION_IS_OFF};
        QTest::newRow("unknown") << E::UnknownError << QList<int>{ProjectEnums::UNKNOWN_SCAN_ERROR};
        QTest::newRow("missing permissions") << E::MissingPermissionsError << QList<int>{};
        QTest::newRow("no error") << E::NoError << QList<int>{};
    }

    void deviceAgentErrors()
    {
        QFETCH(QBluetoothDeviceDiscoveryAgent::Error, error);
        QFETCH(QList<int>, emitted);
        BtScanner scanner;
        QSignalSpy spy(&scanner, &BtScanner::scanError);
        scanner.startScanning(BtScanner::DEVICE, kPrefix);
        m_backend.deviceDiscovery->fail(error);
        QCOMPARE(errors(spy), emitted);
    }

    // The codes expected here match those of the device agent for the errors that both agents
    // share.
    void serviceAgentErrors_data()
    {
        QTest::addColumn<QBluetoothServiceDiscoveryAgent::Error>("error");
        QTest::addColumn<QList<int>>("emitted");
        using E = QBluetoothServiceDiscoveryAgent;
        QTest::newRow("input/output") << E::InputOutputError << QList<int>{ProjectEnums::INPUT_OUTPUT_ERROR};
        QTest::newRow("powered off") << E::PoweredOffError << QList<int>{ProjectEnums::POWERED_OFF_ERROR};
        QTest::newRow("invalid adapter") << E::InvalidBluetoothAdapterError << QList<int>{};
        QTest::newRow("unknown") << E::UnknownError << QList<int>{ProjectEnums::UNKNOWN_SCAN_ERROR};
        QTest::newRow("missing permissions") << E::MissingPermissionsError << QList<int>{};
    }

    void serviceAgentErrors()
    {
        QFETCH(QBluetoothServiceDiscoveryAgent::Error, error);
        QFETCH(QList<int>, emitted);
        BtScanner scanner;
        QSignalSpy spy(&scanner, &BtScanner::scanError);
        QSignalSpy finished(&scanner, &BtScanner::scanFinished);
        scanner.startScanning(BtScanner::SERVICE, kControl);
        m_backend.serviceDiscovery->fail(error);
        QCOMPARE(errors(spy), emitted);
        // A finish that follows the error, as the service agent sends one, still ends the scan.
        m_backend.serviceDiscovery->finish();
        // Exactly one, also for the errors that emit nothing: the error itself must not add a
        // second scanFinished to the one from finish().
        QCOMPARE(finished.count(), 1);
    }
};

// Runs the tests under a QCoreApplication, without a GUI. The moc include below is needed because
// a class with Q_OBJECT is defined in this source file rather than in a header.
QTEST_GUILESS_MAIN(TestBtScanner)
#include "tst_btscanner.moc"
