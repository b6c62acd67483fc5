// The log export, the configuration import and the firmware update of the real
// program over real sockets: the facade with its own Bluetooth manager connects to
// the simulated device (in-process, TCP on 127.0.0.1), and each transfer starts while
// the synchronisation runs. What the device received is checked on the device's side,
// the exported archive with an independent decipher; afterwards the synchronisation
// completes with everything stored once.
#include "btfiletransfercodec.h"
#include "dbcontroller.h"
#include "deploymentsettings.h"
#include "devicesession.h"
#include "deviceshadowmanager.h"
#include "devicesim.h"
#include "devicesynchronisation.h"
#include "intervals.h"
#include "logexport.h"
#include "maincontroller.h"
#include "prioritytransfers.h"
#include "simconnection.h"
#include "simdatabaseservice.h"
#include "storedcounts.h"
#include "testenvironment.h"
#include "transferchecks.h"
#include "waitfor.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace {
using Fault = SimFileTransfer::Fault;
using Kind = SimFileTransfer::Kind;
using Service = DeviceSimOptions::Service;

// Generous: ctest runs many tests at once, and these wait for real sockets.
constexpr int kWait = 60000;
// Fast enough for the 3 MB firmware package, slow enough for the pairing window on a
// loaded machine.
constexpr double kScale = 0.05;
constexpr int kResults = 16;

using TransferChecks::decipher;
using TransferChecks::randomBytes;
using TransferChecks::zlibCrc32;

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool isDatabaseRequest(const QString& name)
{
    return name == QLatin1String("database") || name == QLatin1String("databaseAbe") ||
           name == QLatin1String("databaseKer");
}

// The program, in its own data folder, connected to the device.
struct Session
{
    Session(DeviceSim& sim, SimDatabaseService& database)
        : sim(sim)
        , database(database)
    {}

    void start()
    {
        DbController(env.appDataDir() + "/patients").initializeDatabase();
        controller = std::make_unique<MainController>();
        QObject::connect(controller.get(), &MainController::bluetoothStatusChanged, controller.get(),
                         [this](int status, QString, QString mac, QString) {
                             if (status == ProjectEnums::SCANNING && !mac.isEmpty() && !connectAsked) {
                                 connectAsked = true;
                                 controller->connectToDevice(mac);
                             }
                         });
        QObject::connect(&sim, &DeviceSim::connectionClosed, controller.get(), [this](Service service) {
            // Still there: the closed connection goes with the next event loop pass.
            const SimConnection* control = sim.connection(Service::Control);
            if (service == Service::Control && control && !control->fileTransfers().results().isEmpty()) {
                lastClosed = control->fileTransfers();
                restarted = true;
            }
        });
    }

    // The device's side of the transfers: as its control connection holds it, or as it
    // was when that connection closed (the device restarts after accepting a package).
    SimFileTransfer device() const
    {
        const SimConnection* control = sim.connection(Service::Control);
        return restarted || !control ? lastClosed : control->fileTransfers();
    }

    // The device answered the transfer with a failure.
    bool refused() const
    {
        const QList<QString> results = device().results();
        return !results.isEmpty() && results.first() != QLatin1String("OK");
    }

    QString writePackage(const QByteArray& content)
    {
        const QJsonObject entry{{"path", "/config"},
                                {"filename", "unit.cfg"},
                                {"content", QString::fromLatin1(content.toBase64())}};
        const QString path = env.root() + "/package.enc";
        PriorityTransfers::saveEncryptedJsonObject(QJsonObject{{"files", QJsonArray{entry}}},
                                                   DeploymentSettings::transferPassphrase(), path, false);
        return path;
    }

    // Every result and frame of the device stored once, and nothing held or pending.
    bool syncedAndReleased() const
    {
        const QString patients = controller->getPatientsDir();
        const StoredCounts stored = StoredCounts::read(patients);
        const SimDataSet& data = database.data();
        return stored.results == data.size() && stored.abeFrames == data.totalAbeFrames() &&
               stored.kerFrames == data.totalKerFrames() && !stored.hasDuplicates() &&
               !controller->priorityTransfers().isPriorityTransferActive() &&
               !controller->priorityTransfers().isResumeAfterExportAckPending() &&
               controller->deviceSession().synchronisation().isSyncSettled() &&
               controller->getDatabaseStatus() == ProjectEnums::SYNCED &&
               DbController::listResultsWithPendingFrames(
                   patients, controller->deviceSession().shadow().deviceShadow().serialNumber,
                   controller->deviceSession().shadow().deviceShadow().resetIndex)
                   .isEmpty();
    }

    // What was stored and what still holds the synchronisation, for a failure message.
    QString describe() const
    {
        const StoredCounts stored = StoredCounts::read(controller->getPatientsDir());
        const SimDataSet& data = database.data();
        const DeviceSessionState& sync = controller->deviceSession().synchronisation().state();
        return QStringLiteral(
                   "results %1/%2, aberrometry frames %3/%4, keratometry frames %5/%6, "
                   "transfer active %7, resume pending %8, settled %9, phase %10, in progress %11, "
                   "database status %12")
            .arg(stored.results)
            .arg(data.size())
            .arg(stored.abeFrames)
            .arg(data.totalAbeFrames())
            .arg(stored.kerFrames)
            .arg(data.totalKerFrames())
            .arg(controller->priorityTransfers().isPriorityTransferActive())
            .arg(controller->priorityTransfers().isResumeAfterExportAckPending())
            .arg(controller->deviceSession().synchronisation().isSyncSettled())
            .arg(sync.syncPhase)
            .arg(sync.dbSyncInProgress)
            .arg(controller->getDatabaseStatus());
    }

    DeviceSim& sim;
    SimDatabaseService& database;
    TestEnvironment env;
    std::unique_ptr<MainController> controller;
    bool connectAsked = false;
    bool restarted = false;
    SimFileTransfer lastClosed;
};
} // namespace

class TestTransfersE2e : public QObject
{
    Q_OBJECT

    // One device for the whole run: the program finds it once per process. Each case
    // gives it the transfer fault for the connections it accepts from then on.
    DeviceSimOptions m_options = deviceOptions();
    DeviceSim m_sim{m_options};
    SimDatabaseService* m_database = new SimDatabaseService(&m_sim, m_options); // owned by the device

    static DeviceSimOptions deviceOptions()
    {
        DeviceSimOptions options;
        options.seed = 11;
        options.results = kResults;
        options.recordsPerPage = 10;
        return options;
    }

private slots:
    void initTestCase()
    {
        ProjectEnums::registerMetaTypes();
        Intervals::setScale(kScale);
        QVERIFY2(m_sim.listen(), qPrintable(m_sim.errorString()));
        qputenv("BRENVIK_SIMULATOR", QByteArray("127.0.0.1:") + QByteArray::number(m_sim.controlPort()));
    }

    // The next case starts without a connection of the last one left.
    void cleanup()
    {
        m_sim.dropAll();
        WAIT_VERIFY(!m_sim.connection(Service::Control) && !m_sim.connection(Service::Database), kWait);
    }

    void transferDuringSynchronisation_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<int>("at");
        QTest::addColumn<int>("size");           // archive or package bytes
        QTest::addColumn<QString>("during");     // the request of the synchronisation it interrupts
        QTest::addColumn<int>("framesExpected"); // chunks the device receives or serves
        QTest::addColumn<bool>("olderArchive");  // an archive of an earlier export is in place

        QTest::newRow("log export, 20000 bytes in 3 chunks")
            << Kind::Export << Fault::None << 0 << 20000 << "database" << 3 << false;
        QTest::newRow("import, 8193 bytes in 2 chunks")
            << Kind::Import << Fault::None << 0 << 8193 << "databaseAbe" << 2 << false;
        QTest::newRow("firmware, 3 MB")
            << Kind::Firmware << Fault::None << 0 << 3 * 1024 * 1024 << "database" << 384 << false;
        QTest::newRow("firmware, 16385 bytes in 3 chunks")
            << Kind::Firmware << Fault::None << 0 << 2 * 8192 + 1 << "databaseKer" << 3 << false;
        QTest::newRow("import, chunk 1 acknowledged again")
            << Kind::Import << Fault::RepeatAck << 1 << 20000 << "databaseKer" << 4 << false;
        QTest::newRow("firmware, chunk 2 acknowledged again")
            << Kind::Firmware << Fault::RepeatAck << 2 << 5 * 8192 << "databaseAbe" << 6 << false;
        QTest::newRow("export refused")
            << Kind::Export << Fault::Refuse << 0 << 20000 << "database" << 0 << false;
        QTest::newRow("import silent at chunk 1")
            << Kind::Import << Fault::Silent << 1 << 20000 << "databaseAbe" << 0 << false;
        QTest::newRow("log export over an older archive")
            << Kind::Export << Fault::None << 0 << 20000 << "databaseAbe" << 3 << true;
        // The older archive stays as it was until a new one is complete.
        QTest::newRow("export silent at chunk 1, an older archive kept")
            << Kind::Export << Fault::Silent << 1 << 20000 << "database" << 1 << true;
        QTest::newRow("firmware silent at chunk 3")
            << Kind::Firmware << Fault::Silent << 3 << 5 * 8192 << "database" << 4 << false;
    }

    void transferDuringSynchronisation()
    {
        QFETCH(Kind, kind);
        QFETCH(Fault, fault);
        QFETCH(int, at);
        QFETCH(int, size);
        QFETCH(QString, during);
        QFETCH(int, framesExpected);
        QFETCH(bool, olderArchive);

        DeviceSimOptions options = m_options;
        options.logArchiveBytes = kind == Kind::Export ? size : 100;
        options.transferFault = fault;
        options.transferFaultIn = kind;
        options.transferFaultAt = at;
        m_sim.setOptions(options);
        Session session(m_sim, *m_database);
        session.start();
        MainController& controller = *session.controller;
        const QString archivePath = controller.priorityTransfers().logExport().defaultArchivePath();
        const QByteArray older = olderArchive ? randomBytes(3000, 99) : QByteArray();
        if (olderArchive) {
            QFile file(archivePath);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(older) == older.size());
        }
        QSignalSpy exported(&controller, &MainController::exportFileFinished);
        QSignalSpy imported(&controller, &MainController::importFileFinished);
        QSignalSpy firmwareCancelled(&controller, &MainController::firmwareUpdateCancel);

        // The transfer starts while the device holds a request of the synchronisation
        // unanswered, so from then on no request of the synchronisation may reach it
        // until the program has released it.
        const QByteArray package = randomBytes(kind == Kind::Export ? 0 : size, 5);
        const QString packagePath = kind == Kind::Import ? session.writePackage(package) : QString();
        bool started = false;
        int requestsWhileHeld = 0;
        QList<int> exportChunksAsked;
        QElapsedTimer caseClock;
        caseClock.start();
        qint64 startedAt = 0;
        connect(&m_sim, &DeviceSim::requestReceived, session.controller.get(),
                [&](Service service, const QJsonObject& request) {
                    const QString name = request.value("request").toString();
                    if (name == QLatin1String("fileExport"))
                        exportChunksAsked << request.value("payload").toObject().value("chunkIndex").toInt();
                    if (service != Service::Database || !isDatabaseRequest(name))
                        return;
                    if (started && (controller.priorityTransfers().isPriorityTransferActive() ||
                                    controller.priorityTransfers().isResumeAfterExportAckPending()))
                        ++requestsWhileHeld;
                    if (started || name != during)
                        return;
                    started = true;
                    startedAt = caseClock.elapsed();
                    if (kind == Kind::Export) {
                        controller.requestLogsExport();
                    } else if (kind == Kind::Import) {
                        controller.requestConfigurationImport(packagePath);
                    } else {
                        controller.downloadFirmware();
                        controller.requestNewFirmware(package);
                    }
                    QVERIFY(controller.priorityTransfers().isPriorityTransferActive());
                });

        QVERIFY2(QTest::qWaitFor([&] { return started; }, kWait), qPrintable(session.describe()));
        WAIT_VERIFY(!controller.priorityTransfers().isPriorityTransferActive() &&
                        !controller.priorityTransfers().isResumeAfterExportAckPending(),
                    kWait);
        const qint64 releasedAt = caseClock.elapsed();
        // A device that accepted a package restarts: its state is taken as it closed. One
        // that refused it stays, and the checks below say why.
        if (kind != Kind::Export && fault != Fault::Silent)
            WAIT_VERIFY(session.restarted || session.refused(), kWait);
        const SimFileTransfer device = session.device();

        if (kind == Kind::Export) {
            QCOMPARE(device.exportChunksServed(), framesExpected);
            if (fault == Fault::None) {
                QCOMPARE(exported.size(), 1);
                QVERIFY(exported.first().at(0).toBool());
                QCOMPARE(exportChunksAsked, QList<int>({0, 1, 2}));
                const QString path = controller.priorityTransfers().technicalSupportFilePath();
                QCOMPARE(QFileInfo(path).fileName(), QString("deviceLogs.enc"));
                const QJsonObject entry = decipher(path).value("files").toArray().first().toObject();
                QCOMPARE(QByteArray::fromBase64(entry.value("content").toString().toLatin1()),
                         randomBytes(size, options.seed));
            } else {
                QCOMPARE(exported.size(), 1);
                QVERIFY(!exported.first().at(0).toBool());
                if (olderArchive)
                    QCOMPARE(readFile(archivePath), older);
            }
        } else if (kind == Kind::Import) {
            if (fault == Fault::Silent) {
                // The abandoned import is cancelled, which clears what the device held.
                QVERIFY(device.results().isEmpty());
                QCOMPARE(device.importReceived(), QByteArray());
                QCOMPARE(imported.size(), 1);
                QVERIFY(!imported.first().at(0).toBool());
            } else {
                QCOMPARE(device.results(), QList<QString>({"OK"}));
                QCOMPARE(device.importFramesReceived(), framesExpected);
                QCOMPARE(imported.size(), 1);
                QVERIFY(imported.first().at(0).toBool());
                QCOMPARE(device.importReceived(), package);
                QCOMPARE(BtFileTransferCodec::crc32(device.importReceived()), zlibCrc32(package));
                QCOMPARE(device.importFileName(), QString("unit.cfg"));
            }
        } else {
            QCOMPARE(device.results(), fault == Fault::Silent ? QList<QString>() : QList<QString>({"OK"}));
            QCOMPARE(device.firmwareFramesReceived(), framesExpected);
            QCOMPARE(device.announcedFirmwareCrc32(), zlibCrc32(package));
            QCOMPARE(device.announcedFirmwareSize(), qint64(size));
            QCOMPARE(firmwareCancelled.size(), fault == Fault::Silent ? 1 : 0);
            if (fault != Fault::Silent)
                QCOMPARE(device.firmwareReceived(), package);
        }

        QVERIFY2(QTest::qWaitFor([&] { return session.syncedAndReleased(); }, kWait),
                 qPrintable(session.describe()));
        qInfo("transfer started after %lld ms, held the synchronisation %lld ms, all stored after %lld ms",
              startedAt, releasedAt - startedAt, caseClock.elapsed());
        QCOMPARE(requestsWhileHeld, 0);
    }
};

QTEST_MAIN(TestTransfersE2e)
#include "tst_transfers_e2e.moc"
