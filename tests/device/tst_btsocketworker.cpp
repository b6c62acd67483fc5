// The socket worker against the simulated device, in-process over TCP on 127.0.0.1:
// framing detection, pairing, acknowledgements, keep-alive and the device's faults.
#include "btdatabasecodec.h"
#include "btfiletransfercodec.h"
#include "btframe.h"
#include "btservices.h"
#include "btsocket.h"
#include "btsocketworker.h"
#include "devicesim.h"
#include "intervals.h"
#include "pacedrequest.h"
#include "simconnection.h"
#include "testenvironment.h"
#include "waitfor.h"

#include <QBluetoothAddress>
#include <QBluetoothDeviceInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QtEndian>
#include <memory>

using Service = DeviceSimOptions::Service;
using Fault = DeviceSimOptions::Fault;
using Framing = DeviceSimOptions::Framing;
using Mode = BtSocketWorker::ProtocolFrameMode;

// Framing and Fault serve as column types in the data tables below. QTest identifies a column's
// type by its metatype, in addColumn as well as in QFETCH, so both enums are declared as metatypes
// here, at global scope as the macro requires.
Q_DECLARE_METATYPE(DeviceSimOptions::Framing)
Q_DECLARE_METATYPE(DeviceSimOptions::Fault)

namespace {
// Generous: ctest runs many tests at once, and these wait for real sockets.
constexpr int kWait = 20000;

// A Qt message handler is a plain function and cannot carry an object, so the list it fills is
// reached through this pointer. It is set in initTestCase() and cleared in cleanupTestCase(); null
// means nothing is recorded.
QStringList* g_log = nullptr;
// The handler that was installed before ours. Messages are forwarded to it, so the test output
// stays complete, and it is put back at the end of the run.
QtMessageHandler g_previousHandler = nullptr;

// Records the bare text of a message, whatever its severity, then forwards it. Tests therefore
// match on the worker's wording, not on a category or a level.
void captureLog(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (g_log)
        g_log->append(message);
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// Builds by hand the service record that discovery would otherwise supply, so no scan is needed
// before connecting. "DB" selects the database service and channel; any other name falls to the
// control service.
BtServiceInfo serviceFor(const QString& workerName)
{
    const QBluetoothDeviceInfo device(QBluetoothAddress(QStringLiteral("00:00:00:00:00:01")),
                                      QStringLiteral("Brenvik Solo SIM"), 0);
    if (workerName == QLatin1String("DB"))
        return BtServices::serviceRecord(device, BtServices::databaseServiceUuid(),
                                         BtServices::kDatabaseChannel);
    return BtServices::serviceRecord(device, BtServices::controlServiceUuid(), BtServices::kControlChannel);
}

// A worker with a record of everything it reports.
struct Link
{
    // Prepares the worker but does not connect it: the caller calls connectToDevice() once all
    // recorders are attached, so no early event is lost. The lambdas hold `this`, so a Link must
    // stay at its address; linked() therefore hands it out through a unique_ptr.
    Link(const QString& name, Mode hint)
        : worker(name)
    {
        worker.setProtocolFrameMode(hint);
        worker.setServiceToConnect(serviceFor(name));
        QObject::connect(&worker, &BtSocketWorker::deviceConnected, [this] { events << "connected"; });
        QObject::connect(&worker, &BtSocketWorker::deviceDisconnected, [this] { events << "disconnected"; });
        QObject::connect(&worker, &BtSocketWorker::connectionError, [this](QBluetoothSocket::SocketError e) {
            events << QStringLiteral("error %1").arg(int(e));
        });
        QObject::connect(&worker, &BtSocketWorker::serverResponded,
                         [this](const QJsonObject& response) { responses << response; });
    }

    // Counts exact matches. An error is recorded with its number, as "error N", so counting
    // "error" alone finds nothing.
    int count(const QString& event) const { return int(events.count(event)); }
    // The ids of the messages passed on, in order of arrival, with -1 standing for a message
    // without a numeric id. Tests compare the whole list, which checks order, loss and duplicates
    // at once.
    QList<qint64> responseIds() const
    {
        QList<qint64> ids;
        for (const QJsonObject& response : responses)
            ids << response.value(QStringLiteral("messageId")).toInteger(-1);
        return ids;
    }

    // Must stay ahead of the spies: members are initialised in order of declaration, and the spies
    // attach to this worker in their initialisers.
    BtSocketWorker worker;
    // Connections, disconnections and errors share one list because their relative order is part
    // of what is tested: a link broken by the worker reports the error before "disconnected", a
    // drop by the device the other way round.
    QStringList events;
    QList<QJsonObject> responses;
    QSignalSpy detected{&worker, &BtSocketWorker::protocolFrameModeDetected};
    QSignalSpy securityRequested{&worker, &BtSocketWorker::bluetoothSecurityRequested};
    QSignalSpy badCode{&worker, &BtSocketWorker::badSecurityCode};
    QSignalSpy flushed{&worker, &BtSocketWorker::dbOutboundInfoAckFlushed};
    QSignalSpy dropped{&worker, &BtSocketWorker::dbRxFrameDropped};
};

// These two strings must keep the format that Link uses when it records connectionError, since
// they are compared with entries of its event list.
const QString kRemoteClosed =
    QStringLiteral("error %1").arg(int(QBluetoothSocket::SocketError::RemoteHostClosedError));
const QString kUnknownError =
    QStringLiteral("error %1").arg(int(QBluetoothSocket::SocketError::UnknownSocketError));
} // namespace

// Each test sets the simulator's options, connects a Link, has the device side send or withhold
// something, and then compares both ends: what the worker reported and what the device received.
// Worker and simulator share one event loop, so nothing moves unless a test waits; that is why
// most expectations go through the WAIT macros. A test's options are set before its worker
// connects, so that they cover the pairing too.
class TestBtSocketWorker : public QObject
{
    Q_OBJECT

    TestEnvironment m_environment;
    // One simulator listens for the whole run. Isolation between tests comes from init(), which
    // resets its options, and cleanup(), which drops its connections.
    DeviceSim m_sim{DeviceSimOptions{}};
    // Filled by captureLog() through g_log and emptied in init(), so logContains() sees the lines
    // of the current data row and not those of an earlier one.
    QStringList m_log;

    // The baseline that init() applies: default options, raw framing. Tests start from it and
    // change just the fields they are about.
    DeviceSimOptions options(Framing framing = Framing::Raw) const
    {
        DeviceSimOptions o;
        o.framing = framing;
        return o;
    }

    bool logContains(const QString& text) const
    {
        for (const QString& line : m_log)
            if (line.contains(text))
                return true;
        return false;
    }

    // Connects a worker and waits for the pairing to complete.
    std::unique_ptr<Link> linked(const QString& name, Mode hint = BtSocketWorker::NewRawFrame)
    {
        // The wait also ends on a disconnection, so a failed pairing is noticed at once and not
        // after the full 20 s. The result is null unless exactly one "connected" was recorded, so
        // callers check it before use.
        auto link = std::make_unique<Link>(name, hint);
        link->worker.connectToDevice();
        if (!QTest::qWaitFor([&] { return link->count("connected") == 1 || link->count("disconnected"); },
                             kWait) ||
            link->count("connected") != 1)
            return nullptr;
        return link;
    }

    // The device's end of a link. It can still be null shortly after the worker starts to connect,
    // which is why pairing() waits for it. Tests in which the link goes down hold the result in a
    // QPointer.
    SimConnection* device(Service service) const { return m_sim.connection(service); }

    // Makes the control connection eligible for keep-alive, as current firmware does.
    qint64 announceCurrentFirmware()
    {
        // Returns as soon as the message is handed to the device's side. The worker has not read
        // it by then, so callers wait for isKeepAliveAllowed() before relying on it.
        return device(Service::Control)
            ->sendMessage(QStringLiteral("shadowAvailable"),
                          QJsonObject{{QStringLiteral("softwareVersion"), QStringLiteral("8.2.0")}});
    }

private slots:
    void initTestCase()
    {
        // Listening comes first because the port that goes into the environment variable is known
        // only afterwards. The variable has to be set before a worker connects, as it leads the
        // worker to the simulator.
        QVERIFY2(m_sim.listen(), qPrintable(m_sim.errorString()));
        qputenv("BRENVIK_SIMULATOR", QByteArray("127.0.0.1:") + QByteArray::number(m_sim.controlPort()));
        // The target is set before the handler is installed, so the first message that reaches the
        // handler is already recorded.
        g_log = &m_log;
        g_previousHandler = qInstallMessageHandler(captureLog);
    }

    void cleanupTestCase()
    {
        // The handler is taken out before the pointer is cleared, and both happen before m_log
        // goes away with the test object; a later message must not reach a destroyed list.
        qInstallMessageHandler(g_previousHandler);
        g_log = nullptr;
    }

    void init()
    {
        // Several tests shrink the time scale. Pairing has to start at full scale in the next one,
        // or a loaded machine could run past the shortened pairing window.
        Intervals::setScale(1.0);
        m_sim.setOptions(options());
        m_log.clear();
    }

    void cleanup()
    {
        // Runs after a failed check as well, where the test function returned early. Time is back
        // to normal before the remaining connections are dropped.
        Intervals::setScale(1.0);
        m_sim.dropAll();
    }

    // The hint is what the worker assumes before anything arrives, the framing is what the device
    // really speaks. Rows where the two disagree show that the first frame received overrides the
    // hint.
    void firstFrameLocksTheFraming_data()
    {
        QTest::addColumn<Framing>("framing");
        QTest::addColumn<bool>("compress");
        QTest::addColumn<int>("hint");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("keepAlive");
        // Hint and expected value are frame modes as integers: 0 is raw, 1 is legacy. Here hint 1
        // meets a raw device, so the worker must end in mode 0.
        QTest::newRow("raw device, legacy hint") << Framing::Raw << false << 1 << 0 << false;
        QTest::newRow("raw device, raw hint") << Framing::Raw << false << 0 << 0 << false;
        QTest::newRow("legacy device, raw hint") << Framing::Legacy << false << 0 << 1 << false;
        QTest::newRow("legacy device, legacy hint") << Framing::Legacy << false << 1 << 1 << false;
        // Compressed frames still count as raw framing, hence the expected 0. This is the one row
        // with keep-alive allowed straight after pairing: receiving compressed frames is enough,
        // without a shadow naming the firmware.
        QTest::newRow("compressed frames, legacy hint") << Framing::Raw << true << 1 << 0 << true;
    }

    void firstFrameLocksTheFraming()
    {
        QFETCH(Framing, framing);
        QFETCH(bool, compress);
        QFETCH(int, hint);
        QFETCH(int, expected);
        QFETCH(bool, keepAlive);
        DeviceSimOptions o = options(framing);
        o.compress = compress;
        m_sim.setOptions(o);

        // Pairing completes only when the answer went out in the framing the device speaks.
        auto link = linked(QStringLiteral("UI"), Mode(hint));
        QVERIFY(link);
        // The device sends two messages while pairing, yet the mode is reported once: the first
        // frame settles it and the following ones do not announce it again.
        QCOMPARE(link->detected.count(), 1);
        QCOMPARE(link->detected.first().first().toInt(), expected);
        QVERIFY(link->worker.isFramingLocked());
        QCOMPARE(int(link->worker.frameMode()), expected);
        QCOMPARE(link->worker.isKeepAliveAllowed(), keepAlive);
    }

    // A security code is given in one row alone; an empty one means that the device asks for none.
    // The rows take the three branches of pairing().
    void pairing_data()
    {
        QTest::addColumn<QString>("worker");
        QTest::addColumn<bool>("wrongKey");
        QTest::addColumn<QString>("securityCode");
        QTest::newRow("control, right key") << "UI" << false << QString();
        QTest::newRow("database, right key") << "DB" << false << QString();
        QTest::newRow("control, wrong key") << "UI" << true << QString();
        QTest::newRow("control, security code") << "UI" << false << "4711";
    }

    void pairing()
    {
        QFETCH(QString, worker);
        QFETCH(bool, wrongKey);
        QFETCH(QString, securityCode);
        DeviceSimOptions o = options();
        // Both fields are set for each row, and pairing() checks wrongKey first, so a row with a
        // wrong key and a code would take the wrong-key branch.
        o.wrongKey = wrongKey;
        o.securityCode = securityCode;
        m_sim.setOptions(o);

        // Built directly and not through linked(), because two of the rows must look at the worker
        // while it is not connected, a state for which linked() returns null.
        Link link(worker, BtSocketWorker::NewRawFrame);
        link.worker.connectToDevice();
        if (wrongKey) {
            // A wrong key is reported but does not close the link. The row goes on to the common
            // part below, where a message is still passed on and acknowledged and no disconnection
            // is recorded.
            WAIT_COMPARE(link.badCode.count(), 1, kWait);
            QCOMPARE(link.count("connected"), 0);
        } else if (!securityCode.isEmpty()) {
            // At this point the device is waiting for the code, so "connected" must not have been
            // reported yet. It may follow only after the response below.
            WAIT_COMPARE(link.securityRequested.count(), 1, kWait);
            QCOMPARE(link.count("connected"), 0);
            // What the manager does with the user's code: send it and reopen the window.
            link.worker.sendRequest(
                QJsonObject{{QStringLiteral("request"), QStringLiteral("securityResponse")},
                            {QStringLiteral("payload"), securityCode}});
            link.worker.startPairingTimer();
            WAIT_COMPARE(link.count("connected"), 1, kWait);
        } else {
            WAIT_COMPARE(link.count("connected"), 1, kWait);
        }
        // The pairing messages are the worker's own: neither passed on nor acknowledged.
        const Service service = worker == QLatin1String("DB") ? Service::Database : Service::Control;
        WAIT_VERIFY(device(service), kWait);
        const qint64 id = device(service)->sendMessage(QStringLiteral("logMessagesAvailable"));
        // The exact list matters: had a pairing message been acknowledged, its entry would stand
        // ahead of this id. The comparison of responseIds() does the same for messages passed on.
        WAIT_COMPARE(device(service)->acknowledgements(), QList<qint64>{id}, kWait);
        QCOMPARE(link.responseIds(), QList<qint64>{id});
        QCOMPARE(link.count("disconnected"), 0);
    }

    void pairingWindowExpiresWithoutAChallenge()
    {
        DeviceSimOptions o = options();
        // The fault is placed at the device's first message, so no challenge reaches the worker
        // and its pairing timer is what ends the attempt.
        o.fault = Fault::Silent;
        o.faultAt = 1;
        m_sim.setOptions(o);
        // Shortened before connecting, so that the pairing window runs at a tenth of its length
        // and the test stays quick.
        Intervals::setScale(0.1);

        Link link(QStringLiteral("UI"), BtSocketWorker::NewRawFrame);
        link.worker.connectToDevice();
        WAIT_COMPARE(link.count("disconnected"), 1, kWait);
        // The worker closed the link itself: no error.
        QCOMPARE(link.events, QStringList{"disconnected"});
    }

    void messagesAreAcknowledgedInOrder_data()
    {
        QTest::addColumn<Framing>("framing");
        QTest::addColumn<bool>("compress");
        QTest::newRow("raw") << Framing::Raw << false;
        QTest::newRow("raw, compressed") << Framing::Raw << true;
        QTest::newRow("legacy") << Framing::Legacy << false;
    }

    void messagesAreAcknowledgedInOrder()
    {
        QFETCH(Framing, framing);
        QFETCH(bool, compress);
        DeviceSimOptions o = options(framing);
        o.compress = compress;
        m_sim.setOptions(o);
        auto link = linked(QStringLiteral("UI"));
        QVERIFY(link);

        // The three messages are sent back to back, without waiting in between, so the worker may
        // find several frames in one read and has to split them in order.
        SimConnection* sim = device(Service::Control);
        QList<qint64> sent;
        for (int i = 0; i < 3; ++i)
            sent << sim->sendMessage(QStringLiteral("fileResult"), QJsonObject{{QStringLiteral("n"), i}});

        WAIT_COMPARE(sim->acknowledgements().size(), 3, kWait);
        // No wait is needed here: a message is passed on before its acknowledgement goes out, so
        // three acknowledgements at the device mean three entries in the list. The ids survive in
        // legacy framing too; it is the acknowledgement that lacks them.
        QCOMPARE(link->responseIds(), sent);
        // Legacy connections acknowledge without the message id.
        const QList<qint64> expected = framing == Framing::Legacy ? QList<qint64>{-1, -1, -1} : sent;
        QCOMPARE(sim->acknowledgements(), expected);
        // Checked for raw framing only. The signal may cover several acknowledgements at once, so
        // the test asks for at least one and not for three.
        if (framing == Framing::Raw)
            WAIT_VERIFY(link->flushed.count() >= 1, kWait);
    }

    void acknowledgementCarriesTheMessageId_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<qint64>("ack");
        // acknowledgements() lists -1 for an acknowledgement without an id. The next row keeps 0
        // apart from that: an id of 0 is a real id and must come back as 0.
        QTest::newRow("without id") << QByteArray(R"({"response":"fileResult"})") << qint64(-1);
        QTest::newRow("id 0") << QByteArray(R"({"response":"fileResult","messageId":0})") << qint64(0);
        // 9007199254740991 is 2^53 - 1, far beyond a 32-bit integer. Narrowing the id anywhere
        // between reading the message and writing the acknowledgement would change the value that
        // comes back.
        QTest::newRow("large id") << QByteArray(R"({"response":"fileResult","messageId":9007199254740991})")
                                  << qint64(9007199254740991);
    }

    void acknowledgementCarriesTheMessageId()
    {
        QFETCH(QByteArray, message);
        QFETCH(qint64, ack);
        auto link = linked(QStringLiteral("UI"));
        QVERIFY(link);
        // sendPayload() takes the JSON as written, so the test decides whether there is an id and
        // which. sendMessage() would supply an id of its own.
        device(Service::Control)->sendPayload(message);
        WAIT_COMPARE(device(Service::Control)->acknowledgements(), QList<qint64>{ack}, kWait);
        QCOMPARE(link->responses.size(), 1);
    }

    // An acknowledgement goes out in the framing its message came in, also when the
    // connection's framing is imposed anew before it leaves (as the manager does when a
    // shadow names the firmware): a device that speaks only the legacy framing reads
    // nothing else.
    void acknowledgementKeepsTheFramingOfItsMessage_data()
    {
        QTest::addColumn<Framing>("framing");
        QTest::addColumn<int>("imposed");
        // In each row the imposed mode is the opposite of what the device speaks, so an
        // acknowledgement sent in the connection's current mode would show up as the wrong
        // framing.
        QTest::newRow("legacy device, raw imposed") << Framing::Legacy << int(BtSocketWorker::NewRawFrame);
        QTest::newRow("raw device, legacy imposed")
            << Framing::Raw << int(BtSocketWorker::LegacyQDataStreamFrame);
    }

    void acknowledgementKeepsTheFramingOfItsMessage()
    {
        QFETCH(Framing, framing);
        QFETCH(int, imposed);
        m_sim.setOptions(options(framing));
        auto link = linked(QStringLiteral("UI"));
        QVERIFY(link);
        BtSocketWorker* worker = &link->worker;
        connect(worker, &BtSocketWorker::serverResponded, worker, [worker, imposed] {
            // Queued, so the new mode is applied once the worker has finished handling the message
            // and not in the middle of its signal. With the worker as context object, the call is
            // discarded if the worker is destroyed first.
            QMetaObject::invokeMethod(
                worker, [worker, imposed] { worker->applyProtocolFrameMode(imposed); }, Qt::QueuedConnection);
        });

        SimConnection* sim = device(Service::Control);
        sim->sendMessage(QStringLiteral("shadowAvailable"),
                         QJsonObject{{QStringLiteral("softwareVersion"), QStringLiteral("8.2.0")}});
        WAIT_COMPARE(sim->acknowledgements().size(), 1, kWait);
        // The imposed mode did take effect on the connection. Together with the framing check
        // below, this shows that the acknowledgement used the framing remembered with its message.
        QCOMPARE(int(worker->frameMode()), imposed);
        const QList<SimConnection::ReceivedRequest> received = sim->receivedRequests();
        // The device's list also holds the requests from pairing, so the acknowledgement is looked
        // for at its end.
        QCOMPARE(received.last().request.value(QStringLiteral("request")).toString(),
                 QStringLiteral("informationReceived"));
        QCOMPARE(received.last().framing, framing);
    }

    // A legacy peer may count the inner length word in the outer length.
    void legacyOuterLengthMayIncludeTheInnerOne()
    {
        m_sim.setOptions(options(Framing::Legacy));
        auto link = linked(QStringLiteral("UI"), BtSocketWorker::LegacyQDataStreamFrame);
        QVERIFY(link);
        SimConnection* sim = device(Service::Control);

        // The message is 39 bytes long, so the frame announces 43 in the outer word and 39 in the
        // inner one, followed by the 39 bytes. Taking 43 as the size of the JSON would swallow the
        // first four bytes of the next frame.
        const QByteArray json(R"({"response":"fileResult","messageId":5})");
        QByteArray frame(8, Qt::Uninitialized);
        qToBigEndian<quint32>(quint32(json.size() + 4), frame.data());
        qToBigEndian<quint32>(quint32(json.size()), frame.data() + 4);
        sim->sendRaw(frame + json);
        // An ordinary message right behind the hand-made one. It is understood only if the parser
        // consumed exactly the first frame, so its arrival checks the length handling as much as
        // the first message does.
        sim->sendMessage(QStringLiteral("fileResult"));
        WAIT_COMPARE(link->responses.size(), 2, kWait);
        QCOMPARE(link->responses.first().value(QStringLiteral("messageId")).toInt(), 5);
        WAIT_COMPARE(sim->acknowledgements(), (QList<qint64>{-1, -1}), kWait);
    }

    // Whatever does not decode is neither passed on nor acknowledged, and the link
    // goes on: the next message arrives and is acknowledged alone.
    void payloadsThatDoNotDecode_data()
    {
        QTest::addColumn<QByteArray>("bytes"); // a complete frame as written on the wire
        QTest::addColumn<QString>("logged");

        QJsonObject record;
        record.insert(QStringLiteral("id"), 5);
        QByteArray batch = BtDatabaseCodec::packPatientBatch(QJsonArray{record}, 77, false, true);
        // Cut before framing: the frame's length is correct for the shortened batch, so the frame
        // parser accepts it and the database codec is what refuses it.
        batch.chop(10);
        QTest::newRow("database batch cut short") << BtFrame::raw(batch) << "BVDB decode FAILED";

        // A complete one-chunk file of four bytes, with sizes that agree with each other. The
        // checksum is then left as the only reason for the codec to refuse it.
        BtFileTransferCodec::ExportChunkMeta meta;
        meta.messageId = 78;
        meta.totalChunks = 1;
        meta.totalBytes = 4;
        meta.sentBytes = 4;
        meta.filename = QStringLiteral("log.txt");
        QByteArray chunk = BtFileTransferCodec::packExportChunk(meta, "data");
        chunk[chunk.size() - 1] = 'X'; // breaks the CRC
        QTest::newRow("file chunk with a bad checksum") << BtFrame::raw(chunk) << "BVTF decode failed";

        // A compressed frame announcing 2 GiB: refused before inflating anything.
        QByteArray huge = qCompress(QByteArray(R"({"response":"fileResult","messageId":1})"));
        // qCompress() puts the uncompressed size in front as a big-endian 32-bit word. Overwriting
        // it with 0x7FFFFFFF makes a tiny frame claim 2^31 - 1 bytes. The first byte of the
        // finished frame is then set to 0x80 to mark it as compressed.
        qToBigEndian<quint32>(0x7FFFFFFFu, huge.data());
        QTest::newRow("compressed frame announcing 2 GiB")
            << QByteArray(BtFrame::raw(huge)).replace(0, 1, "\x80") << "discarding frame";

        // A compressed frame that announces a little and inflates past 16 MiB.
        QByteArray bomb = qCompress(QByteArray(20 * 1024 * 1024, ' '), 9);
        // The 20 MiB of spaces shrink to some 20 KB, and the size word is lowered from 20971520 to
        // 1024. A check of the announced size lets this through, so the limit has to act on what
        // really comes out while inflating.
        qToBigEndian<quint32>(1024u, bomb.data());
        QTest::newRow("compressed frame inflating past 16 MiB")
            << QByteArray(BtFrame::raw(bomb)).replace(0, 1, "\x80") << "discarding frame";

        // The payload announces 16 bytes and continues with text that is no zlib stream. The
        // length 11 (four bytes plus "garbage") is passed explicitly because the literal starts
        // with zero bytes and would otherwise be taken as empty.
        QTest::newRow("compressed frame of garbage")
            << QByteArray(BtFrame::raw(QByteArray("\x00\x00\x00\x10garbage", 11))).replace(0, 1, "\x80")
            << "discarding frame";
        // The last three rows are well framed and uncompressed, so they get as far as the JSON
        // step. The logged text tells which of its checks refused them: the wrong top-level type,
        // no content, or no JSON at all.
        QTest::newRow("JSON array") << BtFrame::raw("[1,2]") << "JSON is not an object";
        QTest::newRow("empty JSON object") << BtFrame::raw("{}") << "JSON object is empty";
        QTest::newRow("not JSON") << BtFrame::raw("hello") << "Failed to create JSON doc";
    }

    void payloadsThatDoNotDecode()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, logged);
        auto link = linked(QStringLiteral("UI"));
        QVERIFY(link);
        SimConnection* sim = device(Service::Control);

        // The bad frame and a good one go out one after the other. If the worker lost its place in
        // the stream after the bad one, the good one would not be recognised and the wait below
        // would time out.
        sim->sendRaw(bytes);
        const qint64 next = sim->sendMessage(QStringLiteral("fileResult"));
        WAIT_COMPARE(sim->acknowledgements(), QList<qint64>{next}, kWait);
        QCOMPARE(link->responseIds(), QList<qint64>{next});
        // No wait is needed: the good message has been acknowledged, and the bad frame lay ahead
        // of it in the stream, so it has been dealt with and logged by now.
        QVERIFY(logContains(logged));
        QCOMPARE(link->count("disconnected"), 0);
    }

    void binaryPayloadsArePassedOnAndAcknowledged()
    {
        auto link = linked(QStringLiteral("DB"));
        QVERIFY(link);
        SimConnection* sim = device(Service::Database);

        QJsonObject record;
        record.insert(QStringLiteral("id"), 12);
        // The id 501 travels inside the packed batch. Its return in the acknowledgement shows that
        // binary payloads are acknowledged with their own id, just as JSON messages are.
        sim->sendPayload(BtDatabaseCodec::packPatientBatch(QJsonArray{record}, 501, false, true));
        WAIT_COMPARE(sim->acknowledgements(), QList<qint64>{501}, kWait);

        BtFileTransferCodec::ExportChunkMeta meta;
        meta.messageId = 502;
        meta.totalChunks = 1;
        meta.totalBytes = 4;
        meta.sentBytes = 4;
        meta.filename = QStringLiteral("log.txt");
        sim->sendPayload(BtFileTransferCodec::packExportChunk(meta, "data"));
        // The chunk is sent after the batch has been acknowledged, so the two reach the database
        // connection separately; that connection takes one frame per arrival.
        WAIT_COMPARE(sim->acknowledgements(), (QList<qint64>{501, 502}), kWait);

        QCOMPARE(link->responses.size(), 2);
        // The codecs turn both binary formats into JSON objects, so receivers of serverResponded
        // tell them apart by "response", as with any other message.
        QCOMPARE(link->responses.at(0).value(QStringLiteral("response")).toString(),
                 QStringLiteral("database"));
        QCOMPARE(link->responses.at(1).value(QStringLiteral("response")).toString(),
                 QStringLiteral("fileTransfer"));
    }

    void resettingTheParserKeepsQueuedAcknowledgements()
    {
        auto link = linked(QStringLiteral("DB"));
        QVERIFY(link);
        SimConnection* sim = device(Service::Database);
        // The reset comes before the queued acknowledgement has gone out.
        connect(&link->worker, &BtSocketWorker::serverResponded, &link->worker,
                &BtSocketWorker::resetBlockSize);

        // The reset runs directly inside the signal, with the acknowledgement still queued. If it
        // emptied that queue along with the parser's state, the device would wait for this id in
        // vain.
        const qint64 id = sim->sendMessage(QStringLiteral("database"));
        WAIT_COMPARE(sim->acknowledgements(), QList<qint64>{id}, kWait);
    }

    void suppressedAcknowledgementsAreDropped()
    {
        auto link = linked(QStringLiteral("DB"));
        QVERIFY(link);
        SimConnection* sim = device(Service::Database);
        // Link's own recorder was connected first and slots run in order of connection, so the
        // list already holds the new message here. The first message gives size 1 and turns
        // suppression on; the second gives 2 and turns it off before its acknowledgement leaves.
        connect(&link->worker, &BtSocketWorker::serverResponded, &link->worker,
                [&link] { link->worker.setSuppressInfoAcks(link->responses.size() == 1); });

        sim->sendMessage(QStringLiteral("database"));
        // The second message waits until the first has been handled. Sent together, they could
        // arrive at once, and the database connection drops what comes along with a frame.
        WAIT_COMPARE(link->responses.size(), 1, kWait);
        const qint64 second = sim->sendMessage(QStringLiteral("database"));
        // The list holds the second id alone: the suppressed acknowledgement was discarded, not
        // kept back and sent later once suppression ended.
        WAIT_COMPARE(sim->acknowledgements(), QList<qint64>{second}, kWait);
        QCOMPARE(link->responses.size(), 2);
    }

    // A request placed with the database connection's worker goes out by itself once
    // due: placed while an acknowledgement is pending, the worker looks for it when its
    // acknowledgements are out; placed after that, the request's alarm wakes the worker
    // when it is due (only without an alarm must the worker be told to look); placed
    // anew for a later time, only the later one goes out; taken back before it is due,
    // it never goes out.
    void placedRequestGoesOutOnce_data()
    {
        QTest::addColumn<bool>("placedWhileAcknowledging");
        QTest::addColumn<bool>("placedAnew");
        QTest::addColumn<bool>("takenBack");
        QTest::newRow("placed while acknowledging") << true << false << false;
        QTest::newRow("placed later") << false << false << false;
        QTest::newRow("placed later, then anew") << false << true << false;
        QTest::newRow("taken back") << false << false << true;
    }
    // The request is held in an object shared by the test and the worker. The test places it
    // there, and the worker takes it out and sends it when due. The counters tell which placement
    // was sent, and probes() tells how often the device received it.
    void placedRequestGoesOutOnce()
    {
        QFETCH(bool, placedWhileAcknowledging);
        QFETCH(bool, placedAnew);
        QFETCH(bool, takenBack);
        auto link = linked(QStringLiteral("DB"));
        QVERIFY(link);
        auto paced = std::make_shared<PacedRequest>();
        link->worker.setPacedRequest(paced);
        SimConnection* sim = device(Service::Database);
        const QJsonObject request{{QStringLiteral("request"), QStringLiteral("pacedProbe")}};
        // One counter for each placement. The callback given with a request runs when that request
        // is sent, so a request that was replaced or taken back must leave its counter at 0.
        int beforeSendRuns = 0;
        int laterRuns = 0;
        // The result of the latest place(): true when the worker will not find the request by
        // itself and the caller has to call lookForPacedRequest().
        bool mustTell = false;
        // The counter's address is captured by value, so a later placement with another counter
        // does not change what an earlier callback counts.
        const auto placeAt = [&](int ms, int* runs) {
            mustTell = paced->place({QJsonDocument(request).toJson(QJsonDocument::Compact),
                                     QDeadlineTimer(Intervals::ms(ms), Qt::PreciseTimer), [runs] {
                                         ++*runs;
                                     }});
        };
        const auto place = [&] {
            placeAt(100, &beforeSendRuns);
        };
        // Queued: once the page is passed on, its acknowledgement is pending.
        if (placedWhileAcknowledging)
            connect(&link->worker, &BtSocketWorker::serverResponded, &link->worker, place,
                    Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
        // The page sets off an acknowledgement. In the rows that place later, waiting for it first
        // makes sure that no acknowledgement is pending any more, so the worker has no other
        // reason to look for the request.
        const qint64 page = sim->sendMessage(QStringLiteral("databaseAbe"));
        WAIT_COMPARE(sim->acknowledgements(), QList<qint64>{page}, kWait);
        // Counts by comparing the whole JSON object, as the device's list also holds pairing
        // requests and the acknowledgement.
        const auto probes = [&] {
            int n = 0;
            for (const SimConnection::ReceivedRequest& received : sim->receivedRequests())
                n += received.request == request;
            return n;
        };
        // Whether alarms exist depends on where the test runs, so the expected result of place()
        // is derived from it and the test covers both cases.
        const bool alarm = paced->alarm().isAvailable();
        if (!placedWhileAcknowledging) {
            place();
            QCOMPARE(mustTell, !alarm);
            if (placedAnew) {
                // The second placement replaces the first: due after 300 ms in place of 100 ms.
                // The first callback must then stay at 0 runs, which is checked further down.
                placeAt(300, &laterRuns);
                QCOMPARE(mustTell, !alarm);
            }
            if (takenBack)
                QVERIFY(paced->takeBack());
            else if (mustTell)
                link->worker.lookForPacedRequest();
        } else {
            // The worker still had an acknowledgement to send when the request was placed and will
            // look for it afterwards, so no call from outside is asked for.
            QVERIFY(!mustTell);
        }
        if (takenBack) {
            // The request would have been due after 100 ms; 400 ms leave ample room for one that
            // was taken back to show up all the same.
            QTest::qWait(Intervals::ms(400));
            QCOMPARE(probes(), 0);
            QCOMPARE(beforeSendRuns, 0);
            return;
        }
        WAIT_COMPARE(probes(), 1, kWait);
        // With a second placement the counters read 0 and 1, without one they read 1 and 0. Either
        // way one callback ran, matching the single request at the device.
        QCOMPARE(beforeSendRuns, placedAnew ? 0 : 1);
        QCOMPARE(laterRuns, placedAnew ? 1 : 0);
        // Once sent, the request is gone from the shared object, so there is nothing to take back
        // and the call answers false.
        QVERIFY(!paced->takeBack());
        // One arrival has been seen already; this further wait would reveal a second sending, for
        // instance by an alarm and a look that both found the same request.
        QTest::qWait(Intervals::ms(200));
        QCOMPARE(probes(), 1);
    }

    void keepAlive_data()
    {
        QTest::addColumn<bool>("answerPings");
        QTest::newRow("pong in time") << true;
        QTest::newRow("no pong") << false;
    }

    void keepAlive()
    {
        QFETCH(bool, answerPings);
        DeviceSimOptions o = options();
        o.answerPings = answerPings;
        m_sim.setOptions(o);
        auto link = linked(QStringLiteral("UI"));
        QVERIFY(link);
        // In the row without a pong the link goes down during the test, and the device's
        // connection can be destroyed with it.
        QPointer<SimConnection> sim = device(Service::Control);
        announceCurrentFirmware();
        WAIT_VERIFY(link->worker.isKeepAliveAllowed(), kWait);

        // Ping after 3 s of silence, checked every 1.5 s; pong expected within 0.8 s.
        Intervals::setScale(0.1);
        // Started after the scale is set, so its timers run at a tenth: a ping after 0.3 s of
        // silence, checked every 0.15 s, and 80 ms for the pong. Pairing and the shadow were
        // handled at full scale before that.
        link->worker.startKeepAlive();
        if (answerPings) {
            // A second ping shows that the link outlived the first pong's deadline.
            WAIT_VERIFY(sim->pingsReceived() >= 2, kWait);
            QCOMPARE(link->count("disconnected"), 0);
            QVERIFY(link->responses.size() == 1); // the shadow; pongs are not passed on
        } else {
            WAIT_COMPARE(sim->pingsReceived(), 1, kWait);
            WAIT_COMPARE(link->count("disconnected"), 1, kWait);
            // The worker gives up the link itself, so the error comes first and the disconnection
            // follows. The log line below ties it to the missing pong and not to some other
            // timeout.
            QCOMPARE(link->events, (QStringList{"connected", kUnknownError, "disconnected"}));
            QVERIFY(logContains(QStringLiteral("Pong timeout")));
        }
    }

    void unansweredNewSettingsReportsABrokenLink()
    {
        auto link = linked(QStringLiteral("UI"));
        QVERIFY(link);
        Intervals::setScale(0.05);
        // The simulator leaves this request unanswered, and the worker watches for its answer. The
        // scale is reduced first, so the wait for that answer runs at a twentieth of its length.
        link->worker.sendRequest(QJsonObject{{QStringLiteral("request"), QStringLiteral("newSettings")},
                                             {QStringLiteral("payload"), QJsonObject{}}});
        WAIT_COMPARE(link->count("disconnected"), 1, kWait);
        QCOMPARE(link->events, (QStringList{"connected", kUnknownError, "disconnected"}));
    }

    void reconnectRequestsAreThrottled()
    {
        Link link(QStringLiteral("UI"), BtSocketWorker::NewRawFrame);
        // No connection is made here. The first call reports the link as broken; the second
        // follows immediately, is throttled and leaves only a log line, so the list holds one pair
        // of events and not two.
        link.worker.reconnectUISocket();
        link.worker.reconnectUISocket();
        QCOMPARE(link.events, (QStringList{kUnknownError, "disconnected"}));
        QVERIFY(logContains(QStringLiteral("reconnectUISocket] throttled")));
    }

    void deviceFaults_data()
    {
        QTest::addColumn<QString>("worker");
        QTest::addColumn<Framing>("framing");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<bool>("keepAlive");
        QTest::addColumn<QStringList>("events"); // after "connected"
        QTest::addColumn<int>("passedOn");       // messages passed on (of two sent, then one more)

        // The event sequences shared by the rows. When the device drops the link, both connections
        // report "disconnected", but an error follows only on the control connection. A link that
        // the worker itself declares broken has the error first.
        const QStringList dropped{"disconnected"};
        const QStringList droppedWithError{"disconnected", kRemoteClosed};
        const QStringList broken{kUnknownError, "disconnected"};
        const QStringList none;

        QTest::newRow("control drops")
            << "UI" << Framing::Raw << Fault::Drop << false << droppedWithError << 0;
        QTest::newRow("database drops") << "DB" << Framing::Raw << Fault::Drop << false << dropped << 0;
        QTest::newRow("legacy control drops")
            << "UI" << Framing::Legacy << Fault::Drop << false << droppedWithError << 0;
        QTest::newRow("control bad length")
            << "UI" << Framing::Raw << Fault::BadLength << false << broken << 0;
        QTest::newRow("database bad length")
            << "DB" << Framing::Raw << Fault::BadLength << false << broken << 0;
        QTest::newRow("legacy bad length")
            << "UI" << Framing::Legacy << Fault::BadLength << false << broken << 0;
        // Two frames in one write: the control connection takes both; the database
        // connection keeps to one frame per arrival and drops what came with it.
        QTest::newRow("control merged frames") << "UI" << Framing::Raw << Fault::Merge << false << none << 3;
        QTest::newRow("legacy merged frames")
            << "UI" << Framing::Legacy << Fault::Merge << false << none << 3;
        QTest::newRow("database merged frames") << "DB" << Framing::Raw << Fault::Merge << false << none << 2;
        // A frame that stops half-way: the control connection of current firmware
        // reports a broken link, the legacy one drops the frame and stays.
        QTest::newRow("control stalls") << "UI" << Framing::Raw << Fault::Stall << true << broken << 0;
        QTest::newRow("legacy control stalls")
            << "UI" << Framing::Legacy << Fault::Stall << false << none << 0;
        QTest::newRow("database stalls") << "DB" << Framing::Raw << Fault::Stall << false << none << 0;
    }

    void deviceFaults()
    {
        QFETCH(QString, worker);
        QFETCH(Framing, framing);
        QFETCH(Fault, fault);
        QFETCH(bool, keepAlive);
        QFETCH(QStringList, events);
        QFETCH(int, passedOn);
        const Service service = worker == QLatin1String("DB") ? Service::Database : Service::Control;
        DeviceSimOptions o = options(framing);
        o.fault = fault;
        o.faultService = service;
        // Pairing takes the device's messages 1 and 2, so number 3 is the first one sent here.
        // With keep-alive the shadow becomes number 3 and the fault moves to 4. A change in the
        // number of pairing messages would have to be followed here.
        o.faultAt = keepAlive ? 4 : 3; // the first message after pairing (after the shadow)
        m_sim.setOptions(o);
        auto link = linked(worker);
        QVERIFY(link);
        SimConnection* sim = device(service);
        if (keepAlive) {
            announceCurrentFirmware();
            WAIT_VERIFY(link->worker.isKeepAliveAllowed(), kWait);
            // Removes the shadow, so that the counts below cover the fault's messages alone.
            link->responses.clear();
        }
        // Reduced after pairing, so that the timeout for an unfinished frame passes quickly while
        // the connection itself was set up at normal speed.
        Intervals::setScale(0.05);

        const QString name = QStringLiteral("fileResult");
        // Two messages go out without a wait between them, because the Merge fault needs a second
        // frame to put into the same write.
        sim->sendMessage(name);
        sim->sendMessage(name);
        const QStringList expected = QStringList{"connected"} + events;
        // Rows that end in a disconnection finish here: there is no link left for the third
        // message.
        if (events.contains(QLatin1String("disconnected"))) {
            WAIT_COMPARE(link->count("disconnected"), 1, kWait);
            QCOMPARE(link->events, expected);
            return;
        }
        // The rows where a stalled frame does not cost the link. The database worker announces the
        // dropped frame by a signal, the legacy control connection only in the log. Neither of the
        // two messages may have been passed on.
        if (fault == Fault::Stall) {
            if (worker == QLatin1String("DB"))
                WAIT_COMPARE(link->dropped.count(), 1, kWait);
            else
                WAIT_VERIFY(logContains(QStringLiteral("drop frame, keep link")), kWait);
            QVERIFY(link->responses.isEmpty());
            QCOMPARE(link->events, expected);
            return;
        }
        // The next message goes in an arrival of its own.
        WAIT_VERIFY(!link->responses.isEmpty(), kWait);
        const qint64 last = sim->sendMessage(name);
        // Waiting for the last id first makes the count below final: whatever came before it has
        // been passed on or dropped by then.
        WAIT_VERIFY(link->responseIds().contains(last), kWait);
        // Merged frames give 2 + 1 = 3 on the control connection. On the database connection the
        // second of the merged pair is lost, which gives 1 + 1 = 2. The acknowledgements must
        // agree, so a dropped message is not confirmed to the device.
        QCOMPARE(link->responses.size(), passedOn);
        WAIT_COMPARE(sim->acknowledgements().size(), passedOn, kWait);
        QCOMPARE(link->events, expected);
    }

    void legacySocketIsClosedAndDestroyedWhenDropped_data()
    {
        QTest::addColumn<bool>("byDevice");
        QTest::newRow("worker disconnects") << false;
        QTest::newRow("device drops") << true;
    }

    void legacySocketIsClosedAndDestroyedWhenDropped()
    {
        QFETCH(bool, byDevice);
        m_sim.setOptions(options(Framing::Legacy));
        auto link = linked(QStringLiteral("UI"), BtSocketWorker::LegacyQDataStreamFrame);
        QVERIFY(link);
        // The socket is found as a child of the worker. The QPointer turns null when the socket is
        // destroyed, which is what the test waits for; a socket merely closed would keep it set.
        QPointer<BtSocket> socket = link->worker.findChild<BtSocket*>();
        QVERIFY(socket);
        QPointer<SimConnection> sim = device(Service::Control);

        if (byDevice)
            sim->drop();
        else
            link->worker.disconnectFromDevice();
        WAIT_VERIFY(socket.isNull(), kWait);
        WAIT_VERIFY(sim.isNull(), kWait); // the device saw the link close
        QCOMPARE(link->count("disconnected"), 1);
        // A worker without a socket does nothing.
        link->worker.connectToDevice();
        link->worker.sendRequest(QJsonObject{{QStringLiteral("request"), QStringLiteral("ping")}});
        link->worker.disconnectFromDevice();
        // Still one: without a socket, connecting, sending and disconnecting return without
        // reporting anything, so receivers are not told twice about the same disconnection.
        QCOMPARE(link->count("disconnected"), 1);
    }

    // Each version is compared with 8.1.0. Missing parts count as 0, so "8.1" equals the limit and
    // is not lower, and "9" is above it. An empty version counts as lower, so unknown firmware is
    // treated as old.
    void firmwareVersionComparison_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("lower");
        QTest::newRow("empty") << "" << true;
        QTest::newRow("9") << "9" << false;
        QTest::newRow("8.1") << "8.1" << false;
        // The number is picked out of the surrounding text. 8.0.12 is lower because the middle
        // part decides, 0 against 1, before the 12 is looked at. In "8.10.0" that part is ten,
        // which is above 1.
        QTest::newRow("8.0.12 in text") << "v8.0.12-beta" << true;
        QTest::newRow("8.10.0") << "8.10.0" << false;
        QTest::newRow("8.0.9") << "8.0.9" << true;
    }

    void firmwareVersionComparison()
    {
        QFETCH(QString, version);
        QFETCH(bool, lower);
        // The comparison needs no connection, so a bare worker is enough and the simulator plays
        // no part.
        BtSocketWorker worker(QStringLiteral("UI"));
        QCOMPARE(worker.firmwareVersionLowerThan(version, QStringLiteral("8.1.0")), lower);
    }
};

// Runs with a QCoreApplication: the sockets and timers need an event loop but no display.
QTEST_GUILESS_MAIN(TestBtSocketWorker)
#include "tst_btsocketworker.moc"
