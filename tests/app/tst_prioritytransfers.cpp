// The log export, the configuration import and the firmware update against the
// simulated device, and how they hold and release the synchronisation.
#include "btdatabasecodec.h"
#include "btfiletransfercodec.h"
#include "btmanager.h"
#include "dbcontroller.h"
#include "deploymentsettings.h"
#include "devicesession.h"
#include "deviceshadowmanager.h"
#include "devicesynchronisation.h"
#include "intervals.h"
#include "logexport.h"
#include "maincontroller.h"
#include "prioritytransfers.h"
#include "simdataset.h"
#include "simfiletransfer.h"
#include "storedcounts.h"
#include "testenvironment.h"
#include "transferchecks.h"
#include "waitfor.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {
using Fault = SimFileTransfer::Fault;
using Kind = SimFileTransfer::Kind;

using TransferChecks::decipher;
using TransferChecks::randomBytes;
using TransferChecks::zlibCrc32;

// The Bluetooth link with the simulated device behind it: records and frames for
// the synchronisation, the file transfers through SimFileTransfer. Export chunks
// reach the facade as the connection worker hands them on.
class TransferLink : public BtManager
{
    Q_OBJECT
public:
    // Inside the initialiser list the name data means the parameter, so the member is filled by
    // moving from it. The options go to the simulated device, which carries the fault a test asks
    // for; the synchronisation side of the link answers from the data set alone.
    TransferLink(SimDataSet data, const SimFileTransfer::Options& options)
        : BtManager(QString())
        , data(std::move(data))
        , device(options)
    {}

    // Requests fall into three groups: the shadow and the three database names are answered here
    // from the data set, anything else goes to the simulated device. Each request is appended to
    // the list before it is answered, so a test that looks at the last entry or counts a name sees
    // the full order of sending.
    bool sendRequestToServer(QJsonObject request) override
    {
        const QString name = request.value("request").toString();
        requests.append(request);
        if (name == "shadowState") {
            // A reply with an empty frame is passed on by deliver() as plain JSON; only replies
            // that carry a frame go through the chunk decoder.
            deliver({SimFileTransfer::Reply{
                QJsonObject{{"response", "shadowAvailable"}, {"payload", shadow()}, {"messageId", 1}}, {}}});
        } else if (name == "database" || name == "databaseAbe" || name == "databaseKer") {
            // transferRunning follows the controller's busy signal, connected in the Session
            // constructor. A database request that arrives while it is set means the
            // synchronisation was not held, so the tests expect this counter to stay at 0.
            if (transferRunning)
                ++databaseRequestsDuringTransfer;
            deliver({SimFileTransfer::Reply{databaseAnswer(name, request.value("payload").toObject()), {}}});
        } else {
            deliver(device.handleRequest(request));
        }
        return !refuseSends;
    }
    bool sendBinaryRequestToServer(QByteArray frame) override
    {
        // Counted before the refusal check, so the number stands for frames the program tried to
        // send, whether or not the device got them.
        ++framesSent;
        if (refuseSends)
            return false;
        deliver(device.handleFrame(frame));
        return true;
    }
    void setFileTransferUsesUiSocket(bool) override {}
    void lockProtocolFromFirmware(bool) override {}
    // Only recorded. Session::released() reads it back to tell whether a transfer still holds the
    // acknowledgements.
    void setDbInfoAckSuppressed(bool suppressed) override { ackSuppressed = suppressed; }

    // The comparison yields a bool, which adds 1 for a match and 0 otherwise. Tests wait on
    // count("database") > 0 to know that a synchronisation has really begun.
    int count(const QString& name) const
    {
        int n = 0;
        for (const QJsonObject& request : requests)
            n += request.value("request").toString() == name;
        return n;
    }
    // Built anew for each request, so it reflects the data set and firmware text of that moment.
    // The non-empty softwareVersion matters: many tests wait until it appears in the program's own
    // shadow as the sign that the device has answered.
    QJsonObject shadow() const
    {
        return QJsonObject{{"serialNumber", data.serialNumber()},
                           {"resetIndex", data.resetIndex()},
                           {"softwareVersion", firmware},
                           {"results", data.shadowResults()}};
    }

    SimDataSet data;
    // Can be replaced in the middle of a test: lostLinkEndsTheTransfer assigns a fresh one without
    // a fault before it connects again, while the recorded requests and frame count stay.
    SimFileTransfer device;
    QString firmware = "8.2.0";
    QList<QJsonObject> requests;
    int framesSent = 0;
    bool refuseSends = false;
    bool flushAcks = true; // the control connection reports its acknowledgements sent
    bool ackSuppressed = false;
    bool transferRunning = false;
    int databaseRequestsDuringTransfer = 0;

private:
    // Each reply goes out from the event loop, never inside the send call, so the program has
    // returned from sending before the answer reaches it. The lambda holds its own copy of the
    // reply because the list is often a temporary, and with this as context a reply still waiting
    // is dropped when the link is destroyed.
    void deliver(const QList<SimFileTransfer::Reply>& replies)
    {
        for (const SimFileTransfer::Reply& reply : replies)
            QTimer::singleShot(0, this, [this, reply] {
                if (reply.frame.isEmpty()) {
                    emit serverResponded(reply.json);
                } else {
                    BtFileTransferCodec::ExportChunkMeta meta;
                    bool ok = false;
                    // A failed check returns from the lambda alone. The failure is recorded, but
                    // the chunk and the flush signal after it are not sent, so the transfer under
                    // test then sees a silent device.
                    QVERIFY(BtFileTransferCodec::decodeExportChunk(reply.frame, &meta, &ok) && ok);
                    emit serverResponded(BtFileTransferCodec::toFileTransferResponseJson(meta));
                }
                // Sent after the reply has been handed on, once for each reply. With flushAcks off
                // this signal never comes, and an export has to get to its next chunk request by
                // its fallback instead.
                if (flushAcks)
                    emit dbOutboundInfoAckFlushed();
            });
    }
    // The answer is packed into the binary batch form and then turned back into JSON, so the
    // synchronisation receives what the codec makes of a batch and not the data set's own objects.
    // Message numbers are raised before use: the first batch is 101, well apart from the 1 of the
    // shadow answer.
    QJsonObject databaseAnswer(const QString& name, const QJsonObject& payload)
    {
        bool hasMore = false;
        QByteArray batch;
        if (name == "database") {
            const QJsonArray records = data.recordsAfter(payload.value("id").toInt(), 7, &hasMore);
            batch = BtDatabaseCodec::packPatientBatch(records, ++messageId, hasMore, false);
        } else {
            // The caller lets only three names through and "database" is handled above, so what is
            // not databaseAbe here is databaseKer. Both kinds take the same key of patient, eye
            // and measurement number plus an offset and a limit, and report through hasMore
            // whether another request is needed.
            const bool abe = name == "databaseAbe";
            const int patient = payload.value("patient_id").toInt();
            const QString eye = payload.value("eye").toString();
            const int number = payload.value("measurement_number").toInt();
            const int offset = payload.value("databaseOffset").toInt();
            const int limit = payload.value("databaseLimit").toInt();
            const QJsonArray frames = abe ? data.abeFrames(patient, eye, number, offset, limit, &hasMore)
                                          : data.kerFrames(patient, eye, number, offset, limit, &hasMore);
            batch = abe ? BtDatabaseCodec::packAbeBatch(frames, ++messageId, hasMore, false)
                        : BtDatabaseCodec::packKerBatch(frames, ++messageId, hasMore, false);
        }
        bool ok = false;
        return BtDatabaseCodec::toServerResponseJson(batch, &ok);
    }
    qint64 messageId = 100;
};

// One controller on its own data directory, joined to one simulated link. A test builds it, calls
// connect() when it needs a device, starts a transfer and then waits on released(), syncIdle() and
// holdsEverything(). Without connect() the program behaves as with no device present.
struct Session
{
    explicit Session(const SimFileTransfer::Options& options, int results = 0)
    {
        // The database has to exist before the controller is built on the same directory. The
        // temporary DbController is gone at the end of this statement, so it does not share the
        // files with the controller.
        DbController(env.appDataDir() + "/patients").initializeDatabase();
        controller = std::make_unique<MainController>();
        link = new TransferLink(SimDataSet(5, results), options);
        controller->deviceSession().adoptBluetoothManager(link);
        // The link is the context of this connection, so the lambda cannot run once the link is
        // destroyed. It keeps the address of this Session, which therefore has to stay where it
        // was constructed and must not be moved.
        QObject::connect(controller.get(), &MainController::technicalSupportBusyChanged, link,
                         [this](bool busy) { link->transferRunning = busy; });
    }
    // The status change comes first, so the session counts as connected by the time the
    // synchronisation is told that the database channel is up. Calling it again after a lost link
    // starts the next synchronisation, as lostLinkEndsTheTransfer does.
    void connect()
    {
        controller->deviceSession().updateBluetoothStatus(ProjectEnums::CONNECTED, "Solo", "", "");
        controller->deviceSession().synchronisation().dbConnected();
    }
    // Compares what is on disk with what the device offers, for the results and for both kinds of
    // frames. A synchronisation that stored the records but lost frames during a transfer
    // therefore does not pass.
    bool holdsEverything() const
    {
        const StoredCounts counts = StoredCounts::read(controller->getPatientsDir());
        return counts.results == link->data.size() && counts.abeFrames == link->data.totalAbeFrames() &&
               counts.kerFrames == link->data.totalKerFrames();
    }
    // Looks at the phase, the progress flag, the packet queue and the jobs handed to the worker,
    // since work may be left in one of them when the others are already empty. Idle says nothing
    // about what was stored, so the tests pair it with holdsEverything().
    bool syncIdle() const
    {
        const DeviceSessionState& s = controller->deviceSession().synchronisation().state();
        return s.syncPhase == 0 && !s.dbSyncInProgress && s.dbPacketQueue.isEmpty() &&
               s.jobsAtWorker.isEmpty();
    }
    // Nothing of any transfer holds the synchronisation or its acknowledgements.
    bool released() const
    {
        // The middle condition covers the stretch after an export has ended while its resume still
        // waits for an acknowledgement. Without it a test could go on while the synchronisation is
        // still held.
        return !controller->priorityTransfers().isPriorityTransferActive() &&
               !controller->priorityTransfers().isResumeAfterExportAckPending() && !link->ackSuppressed;
    }
    // Writes a package with a single file, its bytes in base64 because JSON cannot carry raw
    // bytes. The path is the same on each call, so a second package in one Session would take the
    // place of the first.
    QString writePackage(const QByteArray& content, const QString& fileName = "unit.cfg")
    {
        const QJsonObject entry{{"path", "/config"},
                                {"filename", fileName},
                                {"content", QString::fromLatin1(content.toBase64())}};
        const QString path = env.root() + "/package.enc";
        PriorityTransfers::saveEncryptedJsonObject(QJsonObject{{"files", QJsonArray{entry}}},
                                                   DeploymentSettings::transferPassphrase(), path, false);
        return path;
    }

    // One chunk of a log export as the connection worker hands it on, ahead of the
    // simulated device's own answers; `number` counts from 1, and 0 sends none.
    void sendExportChunk(int number, int total, const QString& fileName, const QByteArray& data, bool more)
    {
        BtFileTransferCodec::ExportChunkMeta meta;
        // The index on the wire counts from 0, so number 1 gives 0 and number 2 gives 1. A number
        // of 0 also gives 0 here, which keeps the frame valid; the index is taken out of the
        // answer further down.
        meta.chunkIndex = qMax(number, 1) - 1;
        meta.totalChunks = total;
        // Treats the chunks as equally long. For chunk 2 of 3 with the 12 bytes of "abandoned 2|"
        // the total is 36 and the sent count 24.
        meta.totalBytes = quint64(data.size()) * total;
        meta.sentBytes = quint64(data.size()) * (meta.chunkIndex + 1);
        meta.path = "/logs";
        meta.filename = fileName;
        meta.hasMore = more;
        // Packing and decoding again is what puts the data into meta, since it is passed to the
        // packer only. A failed check ends this helper and not the calling test, which goes on
        // without the chunk.
        QVERIFY(
            BtFileTransferCodec::decodeExportChunk(BtFileTransferCodec::packExportChunk(meta, data), &meta));
        QJsonObject answer = BtFileTransferCodec::toFileTransferResponseJson(meta);
        // value() returns a copy of the payload, so removing the index from it changes nothing
        // until the copy is inserted back into the answer.
        if (number == 0) {
            QJsonObject payload = answer.value("payload").toObject();
            payload.remove("transferChunkIndex");
            answer.insert("payload", payload);
        }
        // Emitted at once instead of through deliver(), so a test can check the effect of the
        // chunk right after this call, without waiting.
        emit link->serverResponded(answer);
    }

    // A log export, a 30,000-byte configuration import or a 40,000-byte firmware update.
    void startTransfer(SimFileTransfer::Kind kind)
    {
        // The sizes make each transfer span several chunks, so a fault at a later chunk is
        // reached: 30,000 bytes are four chunks of up to 8192, 40,000 bytes are five. An export
        // takes its size from options.logArchive, which the test has to set beforehand.
        if (kind == SimFileTransfer::Kind::Export) {
            controller->requestLogsExport();
        } else if (kind == SimFileTransfer::Kind::Import) {
            controller->requestConfigurationImport(writePackage(randomBytes(30000, 2)));
        } else {
            // The update is opened first and given its package second. The hold on the
            // synchronisation starts with the opening, as firmwarePackageReassemblesOnTheDevice
            // checks between the two calls.
            controller->downloadFirmware();
            controller->requestNewFirmware(randomBytes(40000, 4));
        }
    }

    // Declared before the controller and so destroyed after it: the directories outlive the
    // program that works in them.
    TestEnvironment env;
    std::unique_ptr<MainController> controller;
    TransferLink* link = nullptr; // owned by the facade
};

// The fault applies to one kind of transfer only. The tests pass 0 as the position for a refusal
// or for silence at the handshake, and a higher number for a chunk.
SimFileTransfer::Options withFault(Fault fault, Kind kind, int at)
{
    SimFileTransfer::Options options;
    options.fault = fault;
    options.faultIn = kind;
    options.faultAt = at;
    return options;
}

constexpr int kTimeout = 60000;
} // namespace

// Each test that needs a controller builds its own Session, so no transfer, spy or stored record
// passes from one test or data row to the next.
class TestPriorityTransfers : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the first test. The scale shortens the program's intervals to a fiftieth,
    // so the tests that depend on a fallback or on a device falling silent do not have to sit out
    // the full times.
    void initTestCase() { Intervals::setScale(0.02); }

    // The export starts while a synchronisation runs: the synchronisation sends
    // nothing until the archive is written, then completes.
    void exportedArchiveDeciphersToTheDeviceBytes_data()
    {
        QTest::addColumn<bool>("flushAcks");
        QTest::newRow("paced by the acknowledgement flush") << true;
        QTest::newRow("paced by the fallback") << false;
    }
    void exportedArchiveDeciphersToTheDeviceBytes()
    {
        QFETCH(bool, flushAcks);
        SimFileTransfer::Options options;
        // 20,000 bytes are expected to come in three chunks, which is where the 3 served chunks
        // and the indices 0, 1, 2 below come from.
        options.logArchive = randomBytes(20000, 7);
        Session session(options, 12);
        session.link->flushAcks = flushAcks;
        QSignalSpy finished(session.controller.get(), &MainController::exportFileFinished);
        session.connect();
        // Waiting for the first database request makes sure the export interrupts a
        // synchronisation that is under way. Twelve results leave it with work still to do after
        // the archive is written.
        WAIT_VERIFY(session.link->count("database") > 0, kTimeout);
        session.controller->requestLogsExport();
        WAIT_COMPARE(finished.size(), 1, kTimeout);
        QVERIFY(finished.first().at(0).toBool());

        QCOMPARE(session.link->device.exportChunksServed(), 3);
        QList<int> asked;
        for (const QJsonObject& request : session.link->requests)
            if (request.value("request") == "fileExport")
                asked << request.value("payload").toObject().value("chunkIndex").toInt();
        // The exact list shows that each chunk was asked for once and in order, so neither the
        // flush signal nor the fallback led to a second request for the same chunk.
        QCOMPARE(asked, QList<int>({0, 1, 2}));
        const QString path = session.controller->priorityTransfers().technicalSupportFilePath();
        QCOMPARE(QFileInfo(path).fileName(), QString("deviceLogs.enc"));
        // The path the screens attach to a service request.
        QCOMPARE(session.controller->getDeviceLogsArchivePath(), path);
        const QJsonObject entry = decipher(path).value("files").toArray().first().toObject();
        QCOMPARE(QByteArray::fromBase64(entry.value("content").toString().toLatin1()), options.logArchive);
        QCOMPARE(entry.value("filename").toString(), options.logFileName);

        // The end of the export is signalled before the synchronisation has caught up, so release,
        // idleness and stored data are waited for together. The zero checked afterwards then
        // covers the whole run.
        WAIT_VERIFY(session.released() && session.syncIdle() && session.holdsEverything(), kTimeout);
        QCOMPARE(session.link->databaseRequestsDuringTransfer, 0);
    }

    // A last chunk that brings no bytes at all is no archive.
    void emptyArchiveIsAFailedExport()
    {
        Session session(SimFileTransfer::Options{});
        QSignalSpy finished(session.controller.get(), &MainController::exportFileFinished);
        QSignalSpy progress(session.controller.get(), &MainController::technicalSupportProgressChanged);
        session.connect();
        WAIT_VERIFY(!session.controller->deviceSession().shadow().deviceShadow().softwareVersion.isEmpty(),
                    kTimeout);
        // An expected message has to be announced before the step that logs it. Qt Test also fails
        // the test if the message never comes, so this checks the reason for the failure as well
        // as hiding the warning.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Failed to build encrypted export file"));
        session.controller->requestLogsExport();
        WAIT_VERIFY(session.released(), kTimeout);
        QCOMPARE(finished.size(), 1);
        QVERIFY(!finished.first().at(0).toBool());
        QVERIFY(!QFile::exists(session.controller->priorityTransfers().technicalSupportFilePath()));
        // A failed export puts the progress back to 0, so the last value is checked and not merely
        // that a change was signalled.
        QCOMPARE(progress.last().at(0).toInt(), 0);
    }

    // A device that keeps sending chunks cannot grow the archive without end: an archive
    // at the limit is still taken, a chunk beyond it fails the export as any failed
    // export does, the device is told to stop and nothing is written.
    void archiveBeyondTheLimitFailsTheExport()
    {
        SimFileTransfer::Options options;
        options.logArchive = randomBytes(20000, 8);
        Session session(options);
        QSignalSpy finished(session.controller.get(), &MainController::exportFileFinished);
        QSignalSpy progress(session.controller.get(), &MainController::technicalSupportProgressChanged);
        QSignalSpy busy(session.controller.get(), &MainController::technicalSupportBusyChanged);
        session.connect();
        WAIT_VERIFY(!session.controller->deviceSession().shadow().deviceShadow().softwareVersion.isEmpty(),
                    kTimeout);
        // A reference, so the checks in and after the loop read the live state of the export and
        // not a copy from this moment.
        const LogExport& logExport = session.controller->priorityTransfers().logExport();
        session.controller->requestLogsExport();

        // Large chunks that arrive before the device's own answer to the first request.
        const qsizetype chunkSize = 16 * 1024 * 1024;
        // The number of whole chunks that fit. If the limit were 64 MiB this would be 4, and the
        // loop below, running from 0 to 4, would send five: the first four are taken and the fifth
        // goes beyond the limit.
        const int chunksAtTheLimit = int(PriorityTransfers::kMaxLogArchiveBytes / chunkSize);
        const QByteArray data(chunkSize, 'L');
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("archive grows beyond"));
        for (int index = 0; index <= chunksAtTheLimit; ++index) {
            // Checked before each chunk, so in the last round it proves that the export survived
            // the chunk that brought it up to the limit. The total is given as two more than fit
            // and more stays true, so no chunk sent here passes for the final one.
            QVERIFY(logExport.isActive());
            session.sendExportChunk(index + 1, chunksAtTheLimit + 2, "logs.tar", data, true);
        }
        QVERIFY(!logExport.isActive());
        // Nothing has run the event loop since the export was requested, so no other request can
        // have come after the cancel and the last entry is the one to look at.
        const QJsonObject last = session.link->requests.last();
        QCOMPARE(last.value("request").toString(), QString("fileExport"));
        QVERIFY(last.value("payload").toObject().value("cancel").toBool());

        WAIT_VERIFY(session.released(), kTimeout);
        QCOMPARE(finished.size(), 1);
        QVERIFY(!finished.first().at(0).toBool());
        QVERIFY(!QFile::exists(session.controller->priorityTransfers().technicalSupportFilePath()));
        QCOMPARE(progress.last().at(0).toInt(), 0);
        QVERIFY(!busy.last().at(0).toBool());
    }

    // A device that starts its chunk numbering again within one export sends its
    // archive anew: what is written is its last run alone, under that run's name.
    void aDeviceThatStartsItsNumberingAgainGivesItsLastRun_data()
    {
        // The number is passed to sendExportChunk(), where 1 repeats the first index and 0 leaves
        // the index out. Both have to be understood as a new start.
        QTest::addColumn<int>("restartNumber");
        QTest::newRow("chunk 1 again") << 1;
        QTest::newRow("a chunk without a number") << 0;
    }
    void aDeviceThatStartsItsNumberingAgainGivesItsLastRun()
    {
        QFETCH(int, restartNumber);
        Session session(SimFileTransfer::Options{});
        QSignalSpy finished(session.controller.get(), &MainController::exportFileFinished);
        session.connect();
        WAIT_VERIFY(!session.controller->deviceSession().shadow().deviceShadow().softwareVersion.isEmpty(),
                    kTimeout);
        session.controller->requestLogsExport();
        session.sendExportChunk(1, 3, "first.tar", "abandoned 1|", true);
        session.sendExportChunk(2, 3, "first.tar", "abandoned 2|", true);
        // The third chunk carries a new name and a new total as well. The two abandoned pieces
        // must not end up in front of "kept 1|", and the name of the first run must not remain.
        session.sendExportChunk(restartNumber, 2, "second.tar", "kept 1|", true);
        session.sendExportChunk(2, 2, "second.tar", "kept 2", false);
        // No wait is needed: the chunk before this was sent with more set to false and is handled
        // within the call, ahead of the answers the simulated device still has queued.
        QCOMPARE(finished.size(), 1);
        QVERIFY(finished.first().at(0).toBool());

        const QString path = session.controller->priorityTransfers().technicalSupportFilePath();
        const QJsonObject entry = decipher(path).value("files").toArray().first().toObject();
        QCOMPARE(QByteArray::fromBase64(entry.value("content").toString().toLatin1()),
                 QByteArray("kept 1|kept 2"));
        QCOMPARE(entry.value("filename").toString(), QString("second.tar"));
        WAIT_VERIFY(session.released(), kTimeout);
    }

    void importedPackageReassemblesOnTheDevice_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<int>("frames");
        // These rows sit on both sides of the chunk size: 8192 bytes fill one frame and one byte
        // more needs a second. The 20,000 bytes are chunks of 8192, 8192 and 3616, and the
        // repeated acknowledgement brings one further frame, which makes 4.
        QTest::newRow("8193 bytes") << 8193 << Fault::None << 2;
        QTest::newRow("8192 bytes") << 8192 << Fault::None << 1;
        QTest::newRow("chunk 1 acknowledged again") << 20000 << Fault::RepeatAck << 4;
    }
    void importedPackageReassemblesOnTheDevice()
    {
        QFETCH(int, size);
        QFETCH(Fault, fault);
        QFETCH(int, frames);
        Session session(withFault(fault, Kind::Import, 1), 8);
        QSignalSpy finished(session.controller.get(), &MainController::importFileFinished);
        QSignalSpy progress(session.controller.get(), &MainController::technicalSupportProgressChanged);
        const QByteArray content = randomBytes(size, 3);
        session.connect();
        WAIT_VERIFY(session.link->count("database") > 0, kTimeout);
        // The path is given as a file URL here, while startTransfer() passes a plain one, so both
        // forms are carried through to an import.
        session.controller->requestConfigurationImport(
            QUrl::fromLocalFile(session.writePackage(content)).toString());
        WAIT_COMPARE(finished.size(), 1, kTimeout);
        QCOMPARE(session.link->device.results(), QList<QString>({"OK"}));
        QVERIFY(finished.first().at(0).toBool());
        QCOMPARE(session.link->device.importReceived(), content);
        // The program's own checksum is compared with the one from the test helpers, so an error
        // in the codec's calculation cannot cancel itself out by being used on both sides.
        QCOMPARE(BtFileTransferCodec::crc32(session.link->device.importReceived()), zlibCrc32(content));
        QCOMPARE(session.link->device.importFramesReceived(), frames);
        QCOMPARE(session.link->device.importFileName(), QString("unit.cfg"));
        QCOMPARE(progress.last().at(0).toInt(), 100);
        QVERIFY(session.released());
        QCOMPARE(session.link->databaseRequestsDuringTransfer, 0);
    }

    void firmwarePackageReassemblesOnTheDevice_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<Fault>("fault");
        // The rows cover a long run of 384 full chunks, a short last chunk, and an exact multiple
        // of the chunk size with a repeated acknowledgement.
        QTest::newRow("3 MB") << 3 * 1024 * 1024 << Fault::None;
        QTest::newRow("5 chunks and 100 bytes") << 5 * 8192 + 100 << Fault::None;
        QTest::newRow("chunk 2 acknowledged again") << 5 * 8192 << Fault::RepeatAck;
    }
    void firmwarePackageReassemblesOnTheDevice()
    {
        QFETCH(int, size);
        QFETCH(Fault, fault);
        Session session(withFault(fault, Kind::Firmware, 2));
        QSignalSpy cancelled(session.controller.get(), &MainController::firmwareUpdateCancel);
        const QByteArray package = randomBytes(size, 9);
        session.connect();
        WAIT_VERIFY(!session.controller->deviceSession().shadow().deviceShadow().softwareVersion.isEmpty(),
                    kTimeout);
        session.controller->downloadFirmware();
        // The hold is already checked here, before there is a package: the synchronisation has to
        // stay quiet from the opening of the update and not just from its first chunk.
        QVERIFY(session.controller->priorityTransfers().isPriorityTransferActive());
        QVERIFY(session.link->ackSuppressed);
        session.controller->requestNewFirmware(package);
        WAIT_COMPARE(session.link->device.results().size(), 1, kTimeout);

        QCOMPARE(session.link->device.results().first(), QString("OK"));
        QCOMPARE(session.link->device.firmwareReceived(), package);
        QCOMPARE(session.link->device.announcedFirmwareCrc32(), zlibCrc32(package));
        QCOMPARE(session.link->device.announcedFirmwareSize(), qint64(size));
        // Rounds up. 41,060 bytes give 6 chunks, the last with 100 bytes, and 40,960 give exactly
        // 5. The row with the repeated acknowledgement expects one frame more than that, so 6.
        const int chunks = (size + 8191) / 8192;
        QCOMPARE(session.link->device.firmwareFramesReceived(), chunks + (fault == Fault::RepeatAck ? 1 : 0));
        WAIT_VERIFY(session.released(), kTimeout);
        QCOMPARE(cancelled.size(), 0);
    }

    // A device that refuses or stops answering ends the transfer; the synchronisation
    // that was running when it began then completes.
    void refusalAndSilenceReleaseTheSynchronisation_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<int>("at");
        QTest::newRow("export refused") << Kind::Export << Fault::Refuse << 0;
        QTest::newRow("export silent at chunk 1") << Kind::Export << Fault::Silent << 1;
        QTest::newRow("import refused") << Kind::Import << Fault::Refuse << 0;
        QTest::newRow("import silent at the handshake") << Kind::Import << Fault::Silent << 0;
        QTest::newRow("import silent at chunk 1") << Kind::Import << Fault::Silent << 1;
        QTest::newRow("firmware refused") << Kind::Firmware << Fault::Refuse << 0;
        QTest::newRow("firmware silent at chunk 3") << Kind::Firmware << Fault::Silent << 3;
    }
    void refusalAndSilenceReleaseTheSynchronisation()
    {
        QFETCH(Kind, kind);
        QFETCH(Fault, fault);
        QFETCH(int, at);
        SimFileTransfer::Options options = withFault(fault, kind, at);
        options.logArchive = randomBytes(30000, 1);
        Session session(options, 10);
        QSignalSpy exported(session.controller.get(), &MainController::exportFileFinished);
        QSignalSpy imported(session.controller.get(), &MainController::importFileFinished);
        QSignalSpy cancelled(session.controller.get(), &MainController::firmwareUpdateCancel);
        // The warnings depend on how the transfer ends, so only the one that belongs to the row is
        // announced; an announced message that never came would fail the row. A refused export has
        // none to announce.
        if (fault == Fault::Silent)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("stopped answering"));
        if (kind == Kind::Import && fault == Fault::Refuse)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("failed import"));
        if (kind == Kind::Firmware && fault == Fault::Refuse)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("failed update"));
        session.connect();
        WAIT_VERIFY(session.link->count("database") > 0, kTimeout);
        session.startTransfer(kind);
        // Still before the event loop runs, so no refusal can have arrived yet and the transfer
        // has to be active whatever the row's fault is.
        QVERIFY(session.controller->priorityTransfers().isPriorityTransferActive());
        WAIT_VERIFY(session.released() && session.syncIdle() && session.holdsEverything(), kTimeout);
        QCOMPARE(session.link->databaseRequestsDuringTransfer, 0);
        // Every end but the user's cancel is told, as a failure.
        QCOMPARE(exported.size(), kind == Kind::Export ? 1 : 0);
        QCOMPARE(imported.size(), kind == Kind::Import ? 1 : 0);
        // The spy of the kind that did not run is empty and passes through the first condition,
        // which also keeps first() from being called on an empty list.
        for (const QSignalSpy* finished : {&exported, &imported})
            QVERIFY(finished->isEmpty() || !finished->first().at(0).toBool());
        QCOMPARE(cancelled.size(), kind == Kind::Firmware ? 1 : 0);
        // The simulated device noted no result, so the transfer ended on the program's side
        // without the package having been completed.
        QVERIFY(session.link->device.results().isEmpty());
    }

    // A link that goes in the middle of a transfer ends it: nothing stays held, and
    // the next connection synchronises.
    void lostLinkEndsTheTransfer_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::newRow("export") << Kind::Export;
        QTest::newRow("import") << Kind::Import;
        QTest::newRow("firmware") << Kind::Firmware;
    }
    void lostLinkEndsTheTransfer()
    {
        QFETCH(Kind, kind);
        // The device goes silent at the second chunk, so the transfer is still running.
        SimFileTransfer::Options options = withFault(Fault::Silent, kind, 1);
        options.logArchive = randomBytes(30000, 5);
        Session session(options, 6);
        QSignalSpy busy(session.controller.get(), &MainController::technicalSupportBusyChanged);
        QSignalSpy exported(session.controller.get(), &MainController::exportFileFinished);
        QSignalSpy imported(session.controller.get(), &MainController::importFileFinished);
        session.connect();
        WAIT_VERIFY(!session.controller->deviceSession().shadow().deviceShadow().softwareVersion.isEmpty(),
                    kTimeout);
        session.startTransfer(kind);
        // Import and firmware show progress as frames sent, an export as chunks served, so the sum
        // works for all three kinds. It makes sure the link is cut after data has begun to move.
        WAIT_VERIFY(session.link->framesSent + session.link->device.exportChunksServed() >= 1, kTimeout);
        QVERIFY(session.controller->priorityTransfers().isPriorityTransferActive());
        QVERIFY(session.link->ackSuppressed);

        session.controller->deviceSession().updateBluetoothStatus(ProjectEnums::BTON, "", "", "");
        // No wait here: losing the link has to release everything within the status change itself,
        // since no further answer will come to trigger it.
        QVERIFY(session.released());
        if (kind != Kind::Firmware)
            QVERIFY(!busy.isEmpty() && !busy.last().at(0).toBool());
        QCOMPARE(exported.size(), kind == Kind::Export ? 1 : 0);
        QCOMPARE(imported.size(), kind == Kind::Import ? 1 : 0);
        for (const QSignalSpy* finished : {&exported, &imported})
            QVERIFY(finished->isEmpty() || !finished->first().at(0).toBool());

        // The old device would stay silent on a later transfer of this kind. The fresh one has no
        // fault, and the new connection then has to fetch whatever the cut synchronisation had not
        // stored.
        session.link->device = SimFileTransfer(SimFileTransfer::Options{});
        session.connect();
        WAIT_VERIFY(session.syncIdle() && session.holdsEverything(), kTimeout);
        QVERIFY(session.released());
    }

    // What the device sends uninvited makes the program send or write nothing.
    void uninvitedTransferAnswersAreIgnored()
    {
        Session session(SimFileTransfer::Options{});
        session.connect();
        WAIT_VERIFY(!session.controller->deviceSession().shadow().deviceShadow().softwareVersion.isEmpty(),
                    kTimeout);
        // The first answer has an empty payload, the second looks like a package entry with a
        // path, a name and content. No transfer was started, so neither may lead to a request, a
        // frame or a file.
        emit session.link->serverResponded(
            QJsonObject{{"response", "fileTransfer"}, {"payload", QJsonObject{}}});
        const QJsonObject file{{"path", "/tmp"}, {"filename", "planted"}, {"content", "AAAA"}};
        emit session.link->serverResponded(
            QJsonObject{{"response", "fileTransfer"}, {"payload", QJsonObject{{"files", QJsonArray{file}}}}});
        QCOMPARE(session.link->count("fileTransfer"), 0);
        QCOMPARE(session.link->framesSent, 0);
        QVERIFY(!QFile::exists("/tmp/planted"));
        QVERIFY(session.released());
    }

    // A name that does not fit a chunk ends the import instead of sending an empty frame.
    void nameTooLongForAChunkEndsTheImport()
    {
        Session session(SimFileTransfer::Options{});
        QSignalSpy busy(session.controller.get(), &MainController::technicalSupportBusyChanged);
        session.connect();
        WAIT_VERIFY(!session.controller->deviceSession().shadow().deviceShadow().softwareVersion.isEmpty(),
                    kTimeout);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("too long for a chunk"));
        // The content is tiny and only the 600-character name is too large, so the failure cannot
        // come from the size of the package.
        session.controller->requestConfigurationImport(session.writePackage("config", QString(600, 'n')));
        WAIT_VERIFY(session.released() && !busy.isEmpty() && !busy.last().at(0).toBool(), kTimeout);
        QCOMPARE(session.link->framesSent, 0);
        QCOMPARE(session.link->device.importFramesReceived(), 0);
    }

    // A firmware update opening during an export takes over; the export's resume
    // then lapses and the update keeps the acknowledgements held.
    void firmwareUpdateTakesOverFromAnExport()
    {
        SimFileTransfer::Options options;
        options.logArchive = randomBytes(40000, 6);
        Session session(options);
        QSignalSpy exported(session.controller.get(), &MainController::exportFileFinished);
        session.connect();
        WAIT_VERIFY(!session.controller->deviceSession().shadow().deviceShadow().softwareVersion.isEmpty(),
                    kTimeout);
        session.controller->requestLogsExport();
        // Follows the export request with no event loop in between, so the update opens while the
        // first chunk request is still unanswered.
        session.controller->downloadFirmware();
        // Lets the event loop run so that the export's pending resume has its chance to act. The
        // two checks after it would fail if that resume released what the update now holds.
        QTest::qWait(Intervals::ms(2000));
        QVERIFY(session.controller->priorityTransfers().isPriorityTransferActive());
        QVERIFY(session.link->ackSuppressed);
        QCOMPARE(session.link->count("fileExport"), 2); // the first request and its cancel
        session.controller->cancelFirmwareUpdate();
        WAIT_VERIFY(session.released(), kTimeout);
        // The export that was pushed aside is still reported, once and as failed, so whoever
        // started it is not left waiting.
        QCOMPARE(exported.size(), 1);
        QVERIFY(!exported.first().at(0).toBool());
    }

    void explicitPauseAndResume()
    {
        Session session(SimFileTransfer::Options{}, 6);
        // Nothing runs: nothing is recorded, and the resume does nothing.
        session.controller->priorityTransfers().pauseDbSyncForPriorityTransfer();
        QVERIFY(!session.controller->priorityTransfers().isSyncPausedForTransfer());
        // The argument makes the pause count even with no synchronisation running; the same call
        // without it has just recorded nothing.
        session.controller->priorityTransfers().pauseDbSyncForPriorityTransfer(true);
        QVERIFY(session.controller->priorityTransfers().isSyncPausedForTransfer());
        // With the link down the record is consumed and nothing starts.
        session.controller->priorityTransfers().resumeDbSyncAfterPriorityTransfer();
        QVERIFY(!session.controller->priorityTransfers().isSyncPausedForTransfer());
        QCOMPARE(session.link->requests.size(), 0);

        // A synchronisation paused between records resumes and completes.
        session.connect();
        WAIT_VERIFY(session.link->count("database") > 0, kTimeout);
        // The same call without the argument as at the start, but now a synchronisation is
        // running, so this time the pause is recorded.
        session.controller->priorityTransfers().pauseDbSyncForPriorityTransfer();
        QVERIFY(session.controller->priorityTransfers().isSyncPausedForTransfer());
        // Uses the scheduled resume, where the first half called the direct one. The pause is
        // therefore not lifted at once, and the record is waited for instead of checked
        // immediately.
        session.controller->priorityTransfers().scheduleSyncResumeAfterPriorityTransfer();
        WAIT_VERIFY(!session.controller->priorityTransfers().isSyncPausedForTransfer(), kTimeout);
        WAIT_VERIFY(session.syncIdle() && session.holdsEverything(), kTimeout);
    }

    void userSelectedPaths_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("resolved");
        // Blanks around the text are dropped and %20 becomes a space. A content URI is handed back
        // unchanged, and whatever is neither a URL nor an absolute path gives an empty string,
        // which callers have to take as no usable path.
        QTest::newRow("file URL, blanks, encoded space") << "  file:///home/a/my%20logs.enc "
                                                         << "/home/a/my logs.enc";
        QTest::newRow("content URI") << "content://docs/42"
                                     << "content://docs/42";
        QTest::newRow("absolute path") << "/home/a/x.enc"
                                       << "/home/a/x.enc";
        QTest::newRow("relative name") << "logs/x.enc"
                                       << "";
        QTest::newRow("bare name") << "x.enc"
                                   << "";
        QTest::newRow("blank") << "   "
                               << "";
    }
    void userSelectedPaths()
    {
        QFETCH(QString, raw);
        QFETCH(QString, resolved);
        QCOMPARE(PriorityTransfers::resolveUserSelectedPath(raw), resolved);
    }

    // An export to a relative name fails without writing anywhere.
    void exportWithoutAUsablePathFails()
    {
        SimFileTransfer::Options options;
        // Gives the device something to export, so the only thing left to fail is the path.
        options.logArchive = "logs";
        Session session(options);
        session.connect();
        WAIT_VERIFY(!session.controller->deviceSession().shadow().deviceShadow().softwareVersion.isEmpty(),
                    kTimeout);
        QSignalSpy finished(session.controller.get(), &MainController::exportFileFinished);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no archive path"));
        session.controller->requestLogsExport("deviceLogs.enc");
        QVERIFY(session.released());
        // The path is judged before the device is asked, so no request goes out and the failure is
        // already there when requestLogsExport() returns.
        QCOMPARE(session.link->count("fileExport"), 0);
        QCOMPARE(finished.size(), 1);
        QVERIFY(!finished.first().at(0).toBool());
    }

    // A transfer the facade cannot start ends at once, failed, so the screen that
    // waits for it is told.
    void refusedStartsEndFailed_data()
    {
        // The wording of these texts steers the test: the ending "without a device" skips the
        // connection, and a beginning of "export" selects which signal is expected. A new row has
        // to keep to both.
        QTest::addColumn<QString>("situation");
        QTest::newRow("export, no device") << "export without a device";
        QTest::newRow("import, no device") << "import without a device";
        QTest::newRow("export during an import") << "export during an import";
        QTest::newRow("import during a firmware update") << "import during a firmware update";
        QTest::newRow("import of an unreadable package") << "unreadable package";
    }
    void refusedStartsEndFailed()
    {
        QFETCH(QString, situation);
        SimFileTransfer::Options options;
        options.fault = Fault::Silent; // nothing the device would answer interferes
        options.faultIn = Kind::Import;
        Session session(options);
        if (!situation.endsWith("without a device")) {
            session.connect();
            WAIT_VERIFY(
                !session.controller->deviceSession().shadow().deviceShadow().softwareVersion.isEmpty(),
                kTimeout);
        }
        QSignalSpy exported(session.controller.get(), &MainController::exportFileFinished);
        QSignalSpy imported(session.controller.get(), &MainController::importFileFinished);
        const QString package = session.writePackage("config");
        if (situation == "export without a device") {
            session.controller->requestLogsExport();
        } else if (situation == "import without a device") {
            session.controller->requestConfigurationImport(package);
        } else if (situation == "export during an import") {
            session.controller->requestConfigurationImport(package);
            // Drops whatever the first import may have signalled, so the final count of 0 imports
            // speaks only for the time after the export was tried, when the running import has to
            // stay untouched.
            imported.clear();
            session.controller->requestLogsExport();
        } else if (situation == "import during a firmware update") {
            session.controller->downloadFirmware();
            session.controller->requestConfigurationImport(package);
        } else {
            // The package was written above like the others; deleting it leaves a path that leads
            // to no file.
            QFile::remove(package);
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("holds no file"));
            session.controller->requestConfigurationImport(package);
            // This is the one case that is waited for, as the package has to be opened before it
            // can be found missing. In the other rows the failure is expected by the time the
            // request returns.
            WAIT_COMPARE(imported.size(), 1, kTimeout);
        }
        const bool isExport = situation.startsWith("export");
        QCOMPARE(exported.size(), isExport ? 1 : 0);
        QCOMPARE(imported.size(), isExport ? 0 : 1);
        // The size checks above stop the test if the expected signal is absent, so first() has an
        // entry to read.
        QVERIFY(!(isExport ? exported : imported).first().at(0).toBool());
    }
};

// Supplies main() with the application object that the timers and the event loop need. The moc
// output is included after it because the classes with Q_OBJECT are defined in this source and not
// in a header.
QTEST_MAIN(TestPriorityTransfers)
#include "tst_prioritytransfers.moc"
