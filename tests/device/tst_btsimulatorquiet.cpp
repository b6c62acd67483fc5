// With the simulated device (BRENVIK_SIMULATOR set) nothing of the platform's
// Bluetooth stack is made, so a whole session - the adapter checks, a scan, both
// connections, the paired-devices file, a reconnection without a scan - logs
// nothing of Qt Bluetooth. Without a running Bluetooth daemon the stack would
// announce itself with "Cannot find a compatible running Bluez"; with one, its
// debug categories (switched on here) would speak.
//
// The stack speaks once per process, so this executable runs nothing else.
#include "btmanager.h"
#include "devicesim.h"
#include "intervals.h"
#include "logcapture.h"
#include "waitfor.h"

#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using Service = DeviceSimOptions::Service;

namespace {
constexpr int kWait = 30000;
const QString kSimMac = QStringLiteral("00:00:00:00:00:01");
} // namespace

class TestBtSimulatorQuiet : public QObject
{
    Q_OBJECT

    std::unique_ptr<LogCapture> m_log;
    DeviceSim m_sim{DeviceSimOptions{}};
    QTemporaryDir m_dir;

    bool connect(BtManager& manager)
    {
        manager.connectToDevice(kSimMac);
        return QTest::qWaitFor([&] { return manager.getState() == ProjectEnums::CONNECTED; }, kWait);
    }

private slots:
    void initTestCase()
    {
        m_log = std::make_unique<LogCapture>();
        QLoggingCategory::setFilterRules(QStringLiteral("qt.bluetooth*=true"));
        ProjectEnums::registerMetaTypes();
        Intervals::setScale(0.25);
        QVERIFY(m_dir.isValid());
        QVERIFY2(m_sim.listen(), qPrintable(m_sim.errorString()));
        qputenv("BRENVIK_SIMULATOR", QByteArray("127.0.0.1:") + QByteArray::number(m_sim.controlPort()));
    }

    void aSessionWithTheSimulatedDeviceLogsNothingOfTheBluetoothStack()
    {
        QVERIFY(!BtManager::checkLocalAdapterAvailability());
        QVERIFY(BtManager::checkMacHostMode());
        {
            BtManager manager(m_dir.path());
            QSignalSpy status(&manager, &BtManager::bluetoothStatusChanged);
            manager.startScanning();
            WAIT_VERIFY(
                status.contains(QList<QVariant>{int(ProjectEnums::SCANNING),
                                                QStringLiteral("Brenvik Solo SIM"), kSimMac, QString()}),
                kWait);
            QVERIFY(connect(manager));
            QSignalSpy established(&manager, &BtManager::dbConnectionEstablished);
            manager.lockProtocolFromFirmware(true);
            QVERIFY(established.wait(kWait) || established.count() == 1);
            manager.disconnectFromDevice();
            WAIT_COMPARE(manager.getState(), int(ProjectEnums::SCANNING), kWait);
        }
        m_sim.dropAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // The paired device, read back from its file, is reached without a scan.
        BtManager again(m_dir.path());
        QCOMPARE(again.getPairedDevices(false), QStringLiteral("Brenvik Solo SIM,") + kSimMac);
        QVERIFY(connect(again));

        QCOMPARE(m_log->matching(QStringLiteral("Bluez")), QStringList());
        QCOMPARE(m_log->matching(QStringLiteral("BlueZ")), QStringList());
        QCOMPARE(m_log->fromCategory(QStringLiteral("qt.bluetooth")), QStringList());
    }

    void cleanupTestCase()
    {
        m_sim.dropAll();
        m_log.reset();
    }
};

QTEST_GUILESS_MAIN(TestBtSimulatorQuiet)
#include "tst_btsimulatorquiet.moc"
