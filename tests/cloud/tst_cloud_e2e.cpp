// The firmware job of the real facade end to end: the version check and the package
// download from a local HTTPS gateway, and the package's way to the simulated device
// (in-process, over TCP on 127.0.0.1). A package that fails its checks never reaches
// the device, and the firmware update session ends.
#include "cloudtestsupport.h"
#include "dbcontroller.h"
#include "devicesession.h"
#include "deviceshadowmanager.h"
#include "devicesim.h"
#include "firmwareupdate.h"
#include "intervals.h"
#include "maincontroller.h"
#include "prioritytransfers.h"
#include "simconnection.h"
#include "simdatabaseservice.h"
#include "testca.h"
#include "testenvironment.h"
#include "waitfor.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace CloudTest;
using Reply = TestCloudServer::Reply;
using Service = DeviceSimOptions::Service;

// Runs firmware offers through a whole MainController with two local servers behind it: an HTTPS
// gateway scripted for each row and a simulated device. Both servers start once and serve the rows
// in turn; after a row the device's connections are dropped, so that the next one begins
// unconnected. A row first waits until the device's software version is known, because the version
// check needs it, then waits for the offer, and only then downloads. The result is read from the
// device's record of the transfer, not from the controller's signals alone.
Q_DECLARE_METATYPE(TestCloudServer::Reply)

namespace {
constexpr int kE2eWait = 60000;

} // namespace

class TestCloudE2e : public QObject
{
    Q_OBJECT

    DeviceSimOptions m_options = deviceOptions();
    // Members are initialised in the order they are declared, so m_options has to stay above
    // m_sim, and m_sim above m_database.
    DeviceSim m_sim{m_options};
    SimDatabaseService* m_database = new SimDatabaseService(&m_sim, m_options); // owned by the device
    TestCa m_ca;
    QTemporaryDir m_dir;
    std::unique_ptr<TestCloudServer> m_gateway;

    static DeviceSimOptions deviceOptions()
    {
        DeviceSimOptions options;
        options.seed = 5;
        options.results = 4;
        options.recordsPerPage = 10;
        return options;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_ca.isValid(), qPrintable(m_ca.error()));
        m_ca.trustOnly();
        ProjectEnums::registerMetaTypes();
        Intervals::setScale(0.05);
        QVERIFY2(m_sim.listen(), qPrintable(m_sim.errorString()));
        // The port is known only once listen() has succeeded, and the variable has to be set
        // before a row constructs its controller.
        qputenv("BRENVIK_SIMULATOR", QByteArray("127.0.0.1:") + QByteArray::number(m_sim.controlPort()));
        m_gateway = std::make_unique<TestCloudServer>(m_ca.serverConfiguration());
        QVERIFY(m_gateway->listen());
        writeDeployment(m_dir.filePath("deployment.ini"), m_gateway->authority());
    }

    void cleanupTestCase() { DeploymentSettings::setFilePath(QString()); }

    void cleanup()
    {
        m_sim.dropAll();
        WAIT_VERIFY(!m_sim.connection(Service::Control) && !m_sim.connection(Service::Database), kE2eWait);
    }

    void packageToTheDevice_data()
    {
        QTest::addColumn<QString>("address"); // %G: the gateway
        QTest::addColumn<QString>("members");
        QTest::addColumn<Reply>("file");
        QTest::addColumn<bool>("delivered");

        // 41060 bytes, which is five blocks of 8192 and a remainder of 100, so the length is no
        // multiple of 8192.
        const QByteArray package = randomBytes(5 * 8192 + 100, 9);
        const QString sha =
            QString::fromLatin1(QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex());
        // Starts with a comma because it is pasted right behind the url value of the JSON reply;
        // an empty string there leaves an object with the url alone.
        const QString checked = QStringLiteral(R"(,"size":%1,"sha256":"%2")").arg(package.size()).arg(sha);
        const Reply good = Reply::json(package);
        QTest::newRow("good package") << "%G/pkg" << checked << good << true;
        QTest::newRow("wrong checksum")
            << "%G/pkg" << QString(checked).replace(sha.left(6), "000000") << good << false;
        QTest::newRow("wrong size") << "%G/pkg"
                                    << R"(,"size":100)" << good << false;
        // Announces 41061 bytes for a file of 41060. The checksum is that of the bytes sent, so it
        // gives no reason to refuse them.
        QTest::newRow("shorter than its size")
            << "%G/pkg" << QStringLiteral(R"(,"size":%1,"sha256":"%2")").arg(package.size() + 1).arg(sha)
            << good << false;
        QTest::newRow("over http") << "http://%A/pkg" << checked << good << false;
        QTest::newRow("from another host") << "https://localhost:%P/pkg" << checked << good << false;
        // Neither size nor checksum is announced and the body is the good package, so the refusal
        // has to come from the status.
        QTest::newRow("status 404") << "%G/pkg"
                                    << "" << Reply::json(package, 404) << false;
        QTest::newRow("access denied document")
            << "%G/pkg"
            << "" << Reply::json("<?xml version=\"1.0\"?><Error/>") << false;
    }

    void packageToTheDevice()
    {
        QFETCH(QString, address);
        QFETCH(QString, members);
        QFETCH(Reply, file);
        QFETCH(bool, delivered);
        address.replace("%G", "https://" + m_gateway->authority())
            .replace("%A", m_gateway->authority())
            .replace("%P", QString::number(m_gateway->port()));
        m_gateway->clearRequests();
        m_gateway->on("/release/auth", token());
        m_gateway->on("/release/software-version/brenvik-solo", Reply::json(R"({"version":"99.0.0"})"));
        m_gateway->on("/release/save-software-version-records-duzurarov-app", Reply::json("{}"));
        m_gateway->on("/release/software-package/brenvik-solo",
                      Reply::json(QStringLiteral(R"({"url":"%1"%2})").arg(address, members).toUtf8()));
        m_gateway->on("/pkg", file);

        TestEnvironment env;
        DbController(env.appDataDir() + "/patients").initializeDatabase();
        MainController controller;
        bool connectAsked = false;
        connect(&controller, &MainController::bluetoothStatusChanged, &controller,
                [&](int status, QString, QString mac, QString) {
                    if (status == ProjectEnums::SCANNING && !mac.isEmpty() && !connectAsked) {
                        connectAsked = true;
                        controller.connectToDevice(mac);
                    }
                });
        // A device that accepted a package restarts: its side is taken as it closed.
        SimFileTransfer received;
        // Closings of the database connection arrive here too and are passed over; only the
        // control connection carries the file transfers.
        connect(&m_sim, &DeviceSim::connectionClosed, &controller, [&](Service service) {
            const SimConnection* control = m_sim.connection(Service::Control);
            if (service == Service::Control && control)
                received = control->fileTransfers();
        });
        WAIT_VERIFY(!controller.deviceSession().shadow().deviceShadow().softwareVersion.isEmpty(), kE2eWait);

        QSignalSpy available(&controller, &MainController::firmwareAvailable);
        QSignalSpy serverError(&controller, &MainController::firmwareServerError);
        controller.updateFirmware();
        QVERIFY(available.wait(kE2eWait));
        QCOMPARE(available.first().value(0).toString(), QString("99.0.0"));
        controller.downloadFirmware();
        FirmwareUpdate& update = controller.priorityTransfers().firmwareUpdate();
        // No wait stands between the two calls, so the session has to open inside
        // downloadFirmware(), before the package has come.
        QVERIFY(update.isSessionOpen());

        if (delivered) {
            // `received` is filled when the control connection closes, so this waits for the
            // device's restart, not for the last chunk. Comparing sizes first keeps the wait
            // cheap.
            WAIT_COMPARE(received.firmwareReceived().size(), file.body.size(), kE2eWait);
            QCOMPARE(received.firmwareReceived(), file.body);
            QCOMPARE(received.results(), QList<QString>({"OK"}));
        } else {
            QVERIFY(serverError.wait(kE2eWait));
            WAIT_VERIFY(!update.isOpen(), kE2eWait);
            // A device that got no package does not restart, so its connection is still there and
            // is read directly instead of through `received`.
            const SimConnection* control = m_sim.connection(Service::Control);
            QVERIFY(control);
            // No handshake announced a package, no chunk came.
            QVERIFY(control->fileTransfers().announcedFirmwareSize() <= 0);
            QVERIFY(control->fileTransfers().firmwareReceived().isEmpty());
            QCOMPARE(control->fileTransfers().firmwareFramesReceived(), 0);
        }
        WAIT_VERIFY(!controller.cloudJobs().has(CloudJobs::Kind::Firmware), kE2eWait);
        WAIT_COMPARE(controller.cloudJobs().threadsAlive(), 0, kE2eWait);
    }
};

QTEST_MAIN(TestCloudE2e)
#include "tst_cloud_e2e.moc"
