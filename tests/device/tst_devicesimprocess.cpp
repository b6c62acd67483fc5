// The devicesim program as a separate process: the socket workers reach it through
// BRENVIK_SIMULATOR, pair on both services and lock the framing it speaks.
#include "btservices.h"
#include "btsocketworker.h"
#include "testenvironment.h"
#include "waitfor.h"

#include <QBluetoothAddress>
#include <QBluetoothDeviceInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

// Starts the simulator once for the whole run, takes the setting it prints on standard output and
// puts it into this process's environment, then runs the pairing test for the control and the
// database service in turn. Both rows talk to the same process, so initTestCase has to succeed
// before a worker can connect, and cleanupTestCase ends the process after the last row.
class TestDeviceSimProcess : public QObject
{
    Q_OBJECT

    TestEnvironment m_environment;
    QProcess m_sim;

private slots:
    void initTestCase()
    {
        m_sim.setProgram(QStringLiteral(DEVICESIM_PATH));
        m_sim.setArguments({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--framing"),
                            QStringLiteral("legacy")});
        // Keeps standard error out of the stream that is searched for the setting below.
        m_sim.setProcessChannelMode(QProcess::SeparateChannels);
        m_sim.start();
        QVERIFY2(m_sim.waitForStarted(20000), qPrintable(m_sim.errorString()));
        QByteArray setting;
        WAIT_VERIFY(
            [&] {
                // canReadLine holds back a line that has only partly arrived, so the setting can't
                // be cut short.
                while (m_sim.canReadLine()) {
                    const QByteArray line = m_sim.readLine().trimmed();
                    if (line.startsWith("BRENVIK_SIMULATOR="))
                        setting = line.mid(int(qstrlen("BRENVIK_SIMULATOR=")));
                }
                return !setting.isEmpty();
            }(),
            20000);
        qputenv("BRENVIK_SIMULATOR", setting);
    }

    void cleanupTestCase()
    {
        m_sim.kill();
        // The QProcess member must not be destroyed while its process still runs.
        m_sim.waitForFinished(20000);
    }

    void bothServicesPairAndLockTheFraming_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("control") << "UI";
        QTest::newRow("database") << "DB";
    }

    void bothServicesPairAndLockTheFraming()
    {
        QFETCH(QString, name);
        const QBluetoothDeviceInfo device(QBluetoothAddress(QStringLiteral("00:00:00:00:00:01")),
                                          QStringLiteral("Brenvik Solo SIM"), 0);
        BtSocketWorker worker(name);
        worker.setServiceToConnect(name == QLatin1String("UI")
                                       ? BtServices::serviceRecord(device, BtServices::controlServiceUuid(),
                                                                   BtServices::kControlChannel)
                                       : BtServices::serviceRecord(device, BtServices::databaseServiceUuid(),
                                                                   BtServices::kDatabaseChannel));
        // Both spies exist before connectToDevice, so a signal sent during that call is counted
        // too.
        QSignalSpy connected(&worker, &BtSocketWorker::deviceConnected);
        QSignalSpy detected(&worker, &BtSocketWorker::protocolFrameModeDetected);
        worker.connectToDevice();
        WAIT_COMPARE(connected.count(), 1, 20000);
        // Checked without a further wait: the framing must be known by the time deviceConnected is
        // seen.
        QCOMPARE(detected.count(), 1);
        QCOMPARE(detected.first().first().toInt(), int(BtSocketWorker::LegacyQDataStreamFrame));
    }
};

QTEST_GUILESS_MAIN(TestDeviceSimProcess)
#include "tst_devicesimprocess.moc"
