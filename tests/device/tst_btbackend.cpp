// The Bluetooth backend seam: the simulator setting, the simulated socket's
// service mapping and errors, and the frame layouts both backends carry.
#include "btframe.h"
#include "btservices.h"
#include "btsimulatedsocket.h"
#include "btsimulatorconfig.h"
#include "waitfor.h"

#include <QBluetoothAddress>
#include <QBluetoothDeviceInfo>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

class TestBtBackend : public QObject
{
    Q_OBJECT
private slots:
    // One row per form of the setting: host:port, then an optional name and an optional address
    // after commas. Parts left out are expected to take the defaults.
    void simulatorSetting_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        const QString defaultName = QString::fromLatin1(BtSimulatorConfig::defaultName);
        const QString defaultAddress = QString::fromLatin1(BtSimulatorConfig::defaultAddress);
        QTest::newRow("host and port")
            << "127.0.0.1:5000" << true << "127.0.0.1" << 5000 << defaultName << defaultAddress;
        QTest::newRow("with name") << "localhost:6000,Brenvik Solo 42" << true << "localhost" << 6000
                                   << "Brenvik Solo 42" << defaultAddress;
        QTest::newRow("with name and address")
            << "127.0.0.1:6000,Sim,AA:BB:CC:DD:EE:FF" << true << "127.0.0.1" << 6000 << "Sim"
            << "AA:BB:CC:DD:EE:FF";
        // The brackets keep the colons of the address apart from the one before the port; host()
        // is expected without them.
        QTest::newRow("bracketed IPv6")
            << "[::1]:7000" << true << "::1" << 7000 << defaultName << defaultAddress;
        QTest::newRow("no port") << "127.0.0.1" << false << "" << 0 << ""
                                 << "";
        QTest::newRow("no host") << ":5000" << false << "" << 0 << ""
                                 << "";
        QTest::newRow("port 0") << "127.0.0.1:0" << false << "" << 0 << ""
                                << "";
        // The database port is the control port plus one, so 65535 would need 65536, which does
        // not fit in 16 bits. The largest control port that leaves room is 65534.
        QTest::newRow("last port has no database port") << "127.0.0.1:65535" << false << "" << 0 << ""
                                                        << "";
        QTest::newRow("port not a number") << "127.0.0.1:http" << false << "" << 0 << ""
                                           << "";
        QTest::newRow("empty") << "" << false << "" << 0 << ""
                               << "";
    }

    void simulatorSetting()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const auto config = BtSimulatorConfig::parse(text);
        QCOMPARE(config.has_value(), valid);
        // The remaining columns of a refused row are only fillers, and there is no config to read
        // them against.
        if (!valid)
            return;
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, name);
        QFETCH(QString, address);
        QCOMPARE(config->host(), host);
        QCOMPARE(int(config->controlPort()), port);
        QCOMPARE(int(config->databasePort()), port + 1);
        QCOMPARE(config->name(), name);
        QCOMPARE(config->address(), address);
    }

    void servicesMapToPorts()
    {
        const auto config = BtSimulatorConfig::parse(QStringLiteral("127.0.0.1:5000"));
        QVERIFY(config);
        QCOMPARE(BtSimulatedSocket::portForService(*config, BtServices::controlServiceUuid()), quint16(5000));
        QCOMPARE(BtSimulatedSocket::portForService(*config, BtServices::databaseServiceUuid()),
                 quint16(5001));
        // A freshly made UUID matches neither service, and port 0 stands for "no such service".
        QCOMPARE(BtSimulatedSocket::portForService(*config, QBluetoothUuid::createUuid()), quint16(0));
    }

    // Reported as an RFCOMM socket reports them: an error, then the unconnected state.
    void unreachableServices_data()
    {
        QTest::addColumn<bool>("knownService");
        QTest::newRow("service the device lacks") << false;
        QTest::newRow("nothing listening") << true;
    }

    void unreachableServices()
    {
        QFETCH(bool, knownService);
        // A port that was free a moment ago: nothing listens there now.
        QTcpServer probe;
        // Without a port argument the system picks a free one, so the test does not depend on a
        // fixed number.
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();
        const auto config = BtSimulatorConfig::parse(QStringLiteral("127.0.0.1:%1").arg(port));
        QVERIFY(config);

        BtSimulatedSocket socket(*config);
        QSignalSpy errors(&socket, &BtSocket::errorOccurred);
        QSignalSpy states(&socket, &BtSocket::stateChanged);
        const QBluetoothDeviceInfo device(QBluetoothAddress(QStringLiteral("00:00:00:00:00:01")),
                                          QStringLiteral("Sim"), 0);
        const QBluetoothUuid uuid =
            knownService ? BtServices::controlServiceUuid() : QBluetoothUuid::createUuid();
        socket.connectToService(BtServices::serviceRecord(device, uuid, 2));
        WAIT_COMPARE(socket.state(), QBluetoothSocket::SocketState::UnconnectedState, 20000);
        WAIT_COMPARE(errors.count(), 1, 20000);
        // Both rows expect the same error: a service without a port and a refused connection look
        // alike to the caller.
        QCOMPARE(errors.first().first().value<QBluetoothSocket::SocketError>(),
                 QBluetoothSocket::SocketError::ServiceNotFoundError);
        // The last change reported has to be the unconnected state, so a listener that follows
        // only the signal also learns that the attempt is over.
        QCOMPARE(states.last().first().value<QBluetoothSocket::SocketState>(),
                 QBluetoothSocket::SocketState::UnconnectedState);
    }

    // A write is on the wire when it returns, as on an RFCOMM link: the peer reads it
    // while the writer's event loop does not run.
    void writesLeaveAtOnce()
    {
        QTcpServer device;
        QVERIFY(device.listen(QHostAddress::LocalHost));
        const auto config = BtSimulatorConfig::parse(QStringLiteral("127.0.0.1:%1").arg(device.serverPort()));
        QVERIFY(config);
        BtSimulatedSocket socket(*config);
        const QBluetoothDeviceInfo info(QBluetoothAddress(QStringLiteral("00:00:00:00:00:01")),
                                        QStringLiteral("Sim"), 0);
        socket.connectToService(BtServices::serviceRecord(info, BtServices::controlServiceUuid(), 2));
        WAIT_COMPARE(socket.state(), QBluetoothSocket::SocketState::ConnectedState, 20000);
        WAIT_VERIFY(device.hasPendingConnections(), 20000);
        QTcpSocket* peer = device.nextPendingConnection();

        const QByteArray frame = BtFrame::raw(QByteArrayLiteral(R"({"request":"ping"})"));
        QCOMPARE(socket.write(frame), qint64(frame.size()));
        QByteArray received;
        // waitForReadyRead serves the peer's socket only and does not run the event loop. Bytes
        // that write() had merely queued would not arrive here, and the loop would end at the
        // time-out with too few.
        while (received.size() < frame.size() && peer->waitForReadyRead(20000))
            received += peer->readAll();
        QCOMPARE(received, frame);
        QCOMPARE(socket.bytesToWrite(), qint64(0));

        // More than the connection takes at once: the rest follows in order, behind
        // what the next write adds.
        QByteArray large;
        // Eight Mi counter values of 4 bytes make 32 MiB. No two words are alike, so a lost,
        // repeated or swapped piece shows in the comparison.
        for (quint32 i = 0; i < 8 * 1024 * 1024; ++i)
            large.append(reinterpret_cast<const char*>(&i), sizeof i);
        QCOMPARE(socket.write(large), qint64(large.size()));
        // Shows that the connection did not take everything, without which the next write would
        // not test the order behind a waiting rest.
        QVERIFY(socket.bytesToWrite() > 0);
        QCOMPARE(socket.write(frame), qint64(frame.size()));
        received.clear();
        // The left side has an effect: evaluating it drains what the peer has received and appends
        // it, so the size grows towards 32 MiB plus the small frame.
        WAIT_COMPARE((received += peer->readAll()).size(), large.size() + frame.size(), 60000);
        QCOMPARE(received, large + frame);
    }

    void frameLayouts_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray ping(R"({"request":"ping"})");
        // Guards the literals below, since 18 is the 0x12 in the expected length words.
        QCOMPARE(ping.size(), 18);
        const QByteArray binary(46, 'b');
        // The explicit length 4 is needed because the first zero byte would otherwise end the
        // literal. The length is big-endian: 18 becomes 00 00 00 12.
        QTest::newRow("raw request") << BtFrame::raw(ping) << QByteArray("\x00\x00\x00\x12", 4) + ping;
        // The legacy layout carries the same length twice, so the payload begins at byte 8 instead
        // of 4.
        QTest::newRow("legacy request")
            << BtFrame::legacy(ping) << QByteArray("\x00\x00\x00\x12\x00\x00\x00\x12", 8) + ping;
        QTest::newRow("binary payload") << BtFrame::raw(binary) << QByteArray("\x00\x00\x00\x2E", 4) + binary;
        // Only the first byte is compared. A raw length within the limit starts with at most 0x01,
        // as 16 MiB is 01 00 00 00, so 0x80 cannot open a valid raw frame.
        QTest::newRow("compressed payload") << BtFrame::compressed(ping).left(1) << QByteArray("\x80", 1);
    }

    void frameLayouts()
    {
        QFETCH(QByteArray, frame);
        QFETCH(QByteArray, expected);
        QCOMPARE(frame, expected);
    }

    void lengthLimits_data()
    {
        QTest::addColumn<quint32>("length");
        QTest::addColumn<bool>("valid");
        QTest::newRow("0") << 0u << false;
        QTest::newRow("1") << 1u << true;
        // The limit itself is included: 0x01000000 is 16777216, and one more is refused.
        QTest::newRow("16 MiB") << 0x01000000u << true;
        QTest::newRow("16 MiB + 1") << 0x01000001u << false;
    }

    void lengthLimits()
    {
        QFETCH(quint32, length);
        QFETCH(bool, valid);
        QCOMPARE(BtFrame::isValidLength(length), valid);
    }
};

// The sockets and queued signals need an event loop, which this main provides through a
// QCoreApplication, without any GUI.
QTEST_GUILESS_MAIN(TestBtBackend)
#include "tst_btbackend.moc"
