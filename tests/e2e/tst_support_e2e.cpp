// A service request of the technical support page, end to end: the real page and
// the real facade, the simulated device on 127.0.0.1 and local gateway and
// ticketing servers over HTTPS. The user's attachment "scan 1 é.jpg" and the
// device's log archive, exported for the request, arrive on the ticket.
#include "cloudtestsupport.h"
#include "dbcontroller.h"
#include "devicesession.h"
#include "deviceshadowkeys.h"
#include "deviceshadowmanager.h"
#include "devicesim.h"
#include "displayunits.h"
#include "intervals.h"
#include "maincontroller.h"
#include "projectenums.h"
#include "screenfileurls.h"
#include "simconnection.h"
#include "simdatabaseservice.h"
#include "testca.h"
#include "testenvironment.h"
#include "waitfor.h"

#include <QFile>
#include <QHostAddress>
#include <QHttpServer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace CloudTest;
using Reply = TestCloudServer::Reply;
using Service = DeviceSimOptions::Service;

namespace {
constexpr int kE2eWait = 90000;

// The page in a window of its own, as the support section hosts it.
const char* const kHost = R"(
import QtQuick
import QtQuick.Window
import "screens/SupportSection"
Window {
    property alias page: page
    width: 900; height: 800; visible: true
    ListModel { id: options }
    TechnicalSupportPage {
        id: page
        anchors.fill: parent
        language: "EN"
        languageOptions: options
        probeUrl: PROBE_URL
    }
}
)";
} // namespace

// Runs one service request through the real page. The simulated device, the two HTTPS servers and
// the probe are set up once in initTestCase; the test then connects a controller to the device,
// fills in the page and checks what the ticketing server recorded.
class TestSupportE2e : public QObject
{
    Q_OBJECT

    DeviceSimOptions m_options = deviceOptions();
    // Declared after m_options and before m_database, because members are initialised in
    // declaration order and each of these initialisers uses the ones above it.
    DeviceSim m_sim{m_options};
    SimDatabaseService* m_database = new SimDatabaseService(&m_sim, m_options); // owned by the device
    TestCa m_ca;
    QTemporaryDir m_dir;
    std::unique_ptr<TestCloudServer> m_gateway;
    std::unique_ptr<TestCloudServer> m_ticketing;
    QHttpServer m_probe;
    quint16 m_probePort = 0;

    // Static, so the member initialiser of m_options can call it while the object is still being
    // built.
    static DeviceSimOptions deviceOptions()
    {
        DeviceSimOptions options;
        options.seed = 7;
        options.results = 3;
        options.recordsPerPage = 10;
        options.logArchiveBytes = 20000;
        return options;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_ca.isValid(), qPrintable(m_ca.error()));
        m_ca.trustOnly();
        ProjectEnums::registerMetaTypes();
        Intervals::setScale(0.05);
        // The device has to listen before its control port can be put into the environment, and
        // both happen before the test constructs the controller.
        QVERIFY2(m_sim.listen(), qPrintable(m_sim.errorString()));
        qputenv("BRENVIK_SIMULATOR", QByteArray("127.0.0.1:") + QByteArray::number(m_sim.controlPort()));
        m_gateway = std::make_unique<TestCloudServer>(m_ca.serverConfiguration());
        m_ticketing = std::make_unique<TestCloudServer>(m_ca.serverConfiguration());
        QVERIFY(m_gateway->listen() && m_ticketing->listen());
        // Written after both servers listen, since the file takes the authorities they are reached
        // at.
        writeDeployment(m_dir.filePath("deployment.ini"), m_gateway->authority(), QString(),
                        m_ticketing->authority());
        m_gateway->on("/release/auth", token());
        // The canned replies form a chain: the id F1 given here is the folder in the task path
        // below, and the T1 returned there is the task in the attachment path. Changing one id
        // means changing the path that uses it.
        m_gateway->on("/release/technical-support-duzurarov-app",
                      Reply::json(R"({"access_token":"wt-secret","custom_fields":{"wrike_id":"F1"}})"));
        m_ticketing->on("/api/v4/folders/F1/tasks", Reply::json(R"({"data":[{"id":"T1"}]})"));
        m_ticketing->on("/api/v4/tasks/T1/attachments", Reply::json(R"({"data":[{"id":"A"}]})"));
        m_probe.route("/", [] { return QHttpServerResponse(QHttpServerResponder::StatusCode::NoContent); });
        // Without a port argument the system picks a free one; 0 means that listening failed.
        m_probePort = m_probe.listen(QHostAddress::LocalHost);
        QVERIFY(m_probePort != 0);
    }

    void cleanupTestCase() { DeploymentSettings::setFilePath(QString()); }

    void requestCarriesTheScanAndTheLogArchive()
    {
        // Declared before the controller, so the environment outlives it: locals are destroyed in
        // reverse order.
        TestEnvironment env;
        // A temporary controller creates the database and is gone before MainController starts on
        // the same folder.
        DbController(env.appDataDir() + "/patients").initializeDatabase();
        MainController controller;
        bool connectAsked = false;
        connect(&controller, &MainController::bluetoothStatusChanged, &controller,
                [&](int status, QString, QString mac, QString) {
                    // The flag keeps repeated scanning reports from asking for a second
                    // connection.
                    if (status == ProjectEnums::SCANNING && !mac.isEmpty() && !connectAsked) {
                        connectAsked = true;
                        controller.connectToDevice(mac);
                    }
                });
        // A software version in the shadow shows that the device's data has arrived, not merely
        // that a socket opened. The page is created after that.
        WAIT_VERIFY(!controller.deviceSession().shadow().deviceShadow().softwareVersion.isEmpty(), kE2eWait);

        // The screens' objects, registered as the program registers them.
        ProjectEnums enums;
        // These objects stay owned by the test. Being declared before the engine, they outlive it
        // and the page bound to them.
        DeviceShadowKeys keys;
        qmlRegisterSingletonInstance("BrenvikSolo.Cpp.Extensions", 1, 0, "MainController", &controller);
        qmlRegisterSingletonInstance("BrenvikSolo.Cpp.Extensions", 1, 0, "ENUMS", &enums);
        qmlRegisterSingletonInstance("BrenvikSolo.Cpp.Extensions", 1, 0, "SHADOW_KEYS", &keys);
        ScreenFileUrls::registerInQml();
        DisplayUnits::registerInQml();
        QQmlEngine engine;
        QQmlComponent component(&engine);
        const QString probe = QStringLiteral("\"http://127.0.0.1:%1/\"").arg(m_probePort);
        // The URL names no existing file; it is the base for relative imports, so
        // "screens/SupportSection" resolves to qrc:/screens/SupportSection.
        component.setData(QByteArray(kHost).replace("PROBE_URL", probe.toUtf8()),
                          QUrl("qrc:/support_e2e.qml"));
        // create() returns null on a QML error, and the component's error string then says why.
        // The window is declared after the engine and so is destroyed before it.
        std::unique_ptr<QObject> window(component.create());
        QVERIFY2(window, qPrintable(component.errorString()));
        QObject* page = window->property("page").value<QObject*>();
        QVERIFY(page);
        // The page keeps its own view of the connection, so wait for that as well before filling
        // it in.
        WAIT_VERIFY(page->property("__deviceConnected").toBool(), kE2eWait);

        // The spaces and the accented letter are deliberate: the name has to survive URL encoding
        // and the multipart header.
        const QString scan = m_dir.filePath(QString::fromUtf8("scan 1 é.jpg"));
        QFile file(scan);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("the scan's bytes") > 0);
        file.close();
        const QList<std::pair<const char*, QString>> values = {{"__nameTextField", "Ann"},
                                                               {"__emailTextField", "ann@example.org"},
                                                               {"__phoneNumberTextField", "1"},
                                                               {"__addressTextField", "Road 1"},
                                                               {"__countryFieldTextField", "Norway"},
                                                               {"__productModelSelected", "Brenvik Solo"},
                                                               {"__productSellerTextField", "Shop"},
                                                               {"__issueDescriptionTextField", "It rattles"},
                                                               {"__issueSelectedIssues", "Other"}};
        // setProperty returns false for a property the page doesn't declare, so a renamed field
        // fails here instead of leaving the form incomplete.
        for (const auto& [name, value] : values)
            QVERIFY(page->setProperty(name, value));
        // A QML function takes its arguments as QVariant. The fully encoded URL carries the name
        // as scan%201%20%C3%A9.jpg, which the page's side has to decode again for the upload.
        QVERIFY(QMetaObject::invokeMethod(
            page, "addAttachment", Q_ARG(QVariant, QUrl::fromLocalFile(scan).toString(QUrl::FullyEncoded))));
        QVERIFY(QMetaObject::invokeMethod(page, "startServiceRequest"));

        // Two uploads are expected: the user's file and the exported log archive.
        WAIT_COMPARE(m_ticketing->requestsTo("/api/v4/tasks/T1/attachments").size(), 2, kE2eWait);
        // The second upload is recorded on the server before its reply has been handled by the
        // page, so the pending flag is awaited separately.
        WAIT_VERIFY(!page->property("__ticketPending").toBool(), kE2eWait);
        QVERIFY(!page->property("__loadingPageEnabled").toBool());
        const QList<TestCloudServer::Request> sent = m_ticketing->requestsTo("/api/v4/tasks/T1/attachments");
        // The order matters: the user's file is expected first and the archive second. On a
        // mismatch the first 300 bytes of the body show the part header that was sent.
        QVERIFY2(sent[0].body.contains(QString::fromUtf8("filename=\"scan 1 é.jpg\"").toUtf8()),
                 sent[0].body.left(300));
        QVERIFY(sent[0].body.contains("the scan's bytes"));
        QVERIFY2(sent[1].body.contains("filename=\"deviceLogs.enc\""), sent[1].body.left(300));
        // Both attachments belong to a single task; a repeated creation request would make this 2.
        QCOMPARE(m_ticketing->requestsTo("/api/v4/folders/F1/tasks").size(), 1);
        // The message is found by its objectName, and its visibility is awaited because the page
        // may show it after the ticket stops pending.
        WAIT_VERIFY(window->findChild<QObject*>("complaintFinishedMsg")->property("visible").toBool(),
                    kE2eWait);
    }
};

QTEST_MAIN(TestSupportE2e)
#include "tst_support_e2e.moc"
