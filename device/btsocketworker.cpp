/*
 * Runs one connection to the device over a single socket. Arriving bytes go to the frame parser;
 * finished frames are sorted into database batches, file chunks and JSON, handed on by signal or
 * sink, and acknowledged through a paced queue or, on legacy framing, directly. The first frame
 * settles the framing for both directions, and the link counts as connected only once the pairing
 * exchange succeeds. Timers guard pairing, silence inside a frame, the reply to new settings and
 * the pong. socketDisconnected() clears what belongs to one connection.
 */
#include "btsocketworker.h"

#include "btbackend.h"
#include "btdatabasecodec.h"
#include "btfiletransfercodec.h"
#include "btframe.h"
#include "btsocket.h"
#include "clock.h"
#include "communicationencryption.h"
#include "deploymentsettings.h"
#include "devicemessage.h"
#include "firmwareversion.h"
#include "intervals.h"

#include <QBluetoothAddress>
#include <QBluetoothDeviceInfo>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QMutexLocker>
#include <QSocketNotifier>
#include <QTimer>

// setProtocolFrameMode() and noteFramingSettled() cast between the two enums, which works only
// while their values agree.
static_assert(int(BtSocketWorker::NewRawFrame) == int(BtFrameParser::Raw) &&
              int(BtSocketWorker::LegacyQDataStreamFrame) == int(BtFrameParser::Legacy));

namespace {
qint64 now()
{
    return Clock::msecsSinceEpoch();
}

// The Waits values are nominal; Intervals turns them into the time really used, so timers and
// comparisons with now() must both go through here.
int wait(int nominalMs)
{
    return Intervals::ms(nominalMs);
}

const char* framingWords(BtSocketWorker::ProtocolFrameMode mode)
{
    return mode == BtSocketWorker::LegacyQDataStreamFrame ? "legacy wrap" : "raw JSON/binary";
}
} // namespace

BtSocketWorker::BtSocketWorker(QString workerName)
    : name(std::move(workerName))
    , pairingMsgKey(QStringLiteral("pairingMsg"))
{
    // As a child, the socket lives on the worker's thread and follows it to another one. The
    // connections below are therefore direct, and the slots run inside the socket's own signals.
    socket = BtBackend::current().createSocket(this);
    connect(socket, &BtSocket::stateChanged, this, &BtSocketWorker::socketStatusChanged);
    connect(socket, &BtSocket::errorOccurred, this, &BtSocketWorker::socketError);
    connect(socket, &QIODevice::readyRead, this, &BtSocketWorker::readSocketData);
    lastActivityMs = now();
}

BtSocketWorker::~BtSocketWorker()
{
    // The notifier goes while the request whose descriptor it watches is still held; left to
    // QObject, it would be deleted only after the members are gone.
    delete pacedAlarm;
    stopKeepAlive();
    if (socket) {
        // Cut off first, so that the state change caused by abort() does not reach a worker that
        // is being destroyed.
        socket->disconnect();
        socket->abort();
        delete socket;
        socket = nullptr;
    }
}

QString BtSocketWorker::tag(const char* text) const
{
    // The texts passed in bring the closing bracket: name UI and text "Socket Worker] ready" give
    // "[UI Socket Worker] ready".
    return QLatin1Char('[') + name + QLatin1Char(' ') + QLatin1String(text);
}

void BtSocketWorker::setServiceToConnect(BtServiceInfo serviceInfo)
{
    service = serviceInfo;
}

void BtSocketWorker::setFramePageSink(std::shared_ptr<FramePageSink> sink)
{
    frameSink = std::move(sink);
}

void BtSocketWorker::setPacedRequest(std::shared_ptr<PacedRequest> request)
{
    // The old notifier must go before the old request may be released, since it watches that
    // request's descriptor.
    delete pacedAlarm;
    pacedAlarm = nullptr;
    pacedRequest = std::move(request);
    if (pacedRequest && pacedRequest->alarm().isAvailable()) {
        pacedAlarm = new QSocketNotifier(pacedRequest->alarm().descriptor(), QSocketNotifier::Read, this);
        connect(pacedAlarm, &QSocketNotifier::activated, this, &BtSocketWorker::onPacedRequestAlarm);
    }
}

void BtSocketWorker::passFramePageOn(FramePage page)
{
    // The sink has first claim on the page; without a sink, or when it declines, the page goes out
    // by signal.
    if (!(frameSink && frameSink->takeFramePage(page)))
        emit framePageReceived(std::move(page));
}

bool BtSocketWorker::readWorking()
{
    QMutexLocker locker(&sendMutex);
    // Despite the name this tells whether a write is under way; acknowledgements wait or stand
    // back while it is.
    return sendInProgress;
}

// ------------------------------------------------------------------ timers

void BtSocketWorker::armTimer(QTimer*& timer, int ms, bool singleShot, void (BtSocketWorker::*slot)())
{
    // Only the call that creates the timer uses singleShot and slot; later ones just restart it
    // with their interval.
    if (!timer) {
        timer = new QTimer(this);
        timer->setSingleShot(singleShot);
        connect(timer, &QTimer::timeout, this, slot);
    }
    timer->start(ms);
}

void BtSocketWorker::discardTimer(QTimer*& timer)
{
    if (!timer)
        return;
    timer->stop();
    // Often called from the timer's own timeout.
    timer->deleteLater();
    // Null again, so that the next armTimer() makes a fresh timer and a test of the pointer shows
    // that none is set.
    timer = nullptr;
}

// ------------------------------------------------------------------ life cycle

void BtSocketWorker::connectToDevice()
{
    // A worker that gave up its socket after a legacy connection does nothing here.
    if (!socket)
        return;
    if (socket->state() != QBluetoothSocket::SocketState::UnconnectedState) {
        qWarning().noquote() << tag("Socket Worker] Cannot connect to device, socket is busy: ")
                             << socket->state();
        return;
    }
    if (verbose) {
        const QBluetoothDeviceInfo device = service.device();
        qDebug().noquote() << tag("Socket Worker] Trying to connect to device with mac: ")
                           << device.address().toString();
        qDebug().noquote() << tag("Socket Worker] device name ") << device.name();
        qDebug().noquote() << tag("Socket Worker] device pairing valid ") << device.isValid();
        qDebug().noquote() << tag("Socket Worker] uuid") << service.serviceUuid().toString();
        qDebug().noquote() << tag("Socket Worker] socket state") << socket->state();
    }
    // Left-over bytes of an earlier connection must not be read as the start of the new stream.
    clearFraming();
    socket->connectToService(service, QIODevice::ReadWrite);
}

void BtSocketWorker::disconnectFromDevice()
{
    if (!socket)
        return;
    // Set before the socket is touched: the errors and state changes that follow are then taken as
    // wanted and not reported through connectionError().
    intentionalDisconnect = true;
    if (socket->state() == QBluetoothSocket::SocketState::ConnectedState) {
        // The rest follows when the socket reports UnconnectedState and socketStatusChanged()
        // calls socketDisconnected().
        socket->disconnectFromService();
        return;
    }
    if (parser.framing() == BtFrameParser::Legacy)
        releaseSocket();
    else
        socket->close();
    // A socket that was not connected may have no state change left to report, so the clean-up is
    // called here; disconnectHandled absorbs a second call.
    socketDisconnected();
}

void BtSocketWorker::releaseSocket()
{
    // A legacy-framed connection is not reused: the socket is closed and destroyed
    // here, and the worker goes on as one without a socket.
    BtSocket* released = socket;
    // Cleared and disconnected before abort(), so nothing the abort triggers finds the old socket
    // through this worker.
    socket = nullptr;
    released->disconnect(this);
    if (released->state() != QBluetoothSocket::SocketState::UnconnectedState)
        released->abort();
    // Often reached from the socket's own state change.
    released->deleteLater();
}

// Reached from handlePairingRequest() when the device accepts the pairing, not when the socket
// connects. From here on a disconnect is handled and reported afresh.
void BtSocketWorker::socketConnected()
{
    intentionalDisconnect = false;
    disconnectHandled = false;
    startKeepAlive();
    emit deviceConnected();
}

void BtSocketWorker::clearFraming()
{
    parser.reset();
    rxProgress.clear();
}

void BtSocketWorker::socketDisconnected()
{
    // Several paths lead here for one lost link; only the first does the work, until
    // socketConnected() clears the flag.
    if (disconnectHandled)
        return;
    disconnectHandled = true;
    qInfo().noquote() << tag("Socket Worker] Socket is disconnected.");
    // Tested before clearFraming() below, which resets the parser that knows the framing.
    if (socket && parser.framing() == BtFrameParser::Legacy)
        releaseSocket();
    stopKeepAlive();
    stopPairingTimer();
    ackQueue.clear();
    // Ends the drain now rather than at the next ackTimer timeout, so the flag does not carry over
    // to a new connection.
    endAckDrain();
    clearFraming();
    intentionalDisconnect = false;
    // Emitted last, so that listeners find the connection's state already cleared.
    emit deviceDisconnected();
}

void BtSocketWorker::socketStatusChanged(QBluetoothSocket::SocketState state)
{
    switch (state) {
    case QBluetoothSocket::SocketState::UnconnectedState: {
        if (verbose)
            qDebug().noquote() << tag("Socket Worker - socketStatusChanged] Socket is not connected.");
        // Read before socketDisconnected(), which resets the flag. A close by the peer may arrive
        // as a state change alone, so for the UI worker it is turned into an error here.
        const bool wasIntentional = intentionalDisconnect;
        socketDisconnected();
        if (isUiWorker() && !wasIntentional)
            emit connectionError(QBluetoothSocket::SocketError::RemoteHostClosedError);
        break;
    }
    case QBluetoothSocket::SocketState::ServiceLookupState:
        if (verbose)
            qDebug().noquote() << tag(
                "Socket Worker - socketStatusChanged] Socket is querying connection parameters.");
        break;
    case QBluetoothSocket::SocketState::ConnectingState:
        if (verbose)
            qDebug().noquote() << tag(
                "Socket Worker - socketStatusChanged] Socket is attempting to connect to a device.");
        break;
    case QBluetoothSocket::SocketState::ConnectedState:
        if (verbose)
            qDebug().noquote() << tag("Socket Worker - socketStatusChanged] Socket is pairing to a device.");
        // A connected socket is not yet a connected device: the UI worker now has one pairing
        // window to be accepted, and when it runs out the link is closed. Other workers arm no
        // window.
        if (isUiWorker())
            startPairingTimer();
        break;
    case QBluetoothSocket::SocketState::BoundState:
        if (verbose)
            qDebug().noquote() << tag(
                "Socket Worker - socketStatusChanged] Socket is bound to a local address and port.");
        break;
    case QBluetoothSocket::SocketState::ClosingState:
        if (verbose)
            qDebug().noquote() << tag("Socket Worker - socketStatusChanged] Socket is connected and will be "
                                      "closed once all pending data is written to the socket.");
        break;
    case QBluetoothSocket::SocketState::ListeningState:
        if (verbose)
            qDebug().noquote() << tag(
                "Socket Worker - socketStatusChanged] Socket is listening for incoming connections.");
        break;
    default:
        if (verbose)
            qDebug().noquote() << tag(
                "Socket Worker - socketStatusChanged] Socket is connected to a device.");
        break;
    }
}

void BtSocketWorker::socketError(QBluetoothSocket::SocketError error)
{
    if (intentionalDisconnect) {
        qInfo().noquote() << tag("Socket Worker - socketError] ignored intentional disconnect");
        return;
    }
    using E = QBluetoothSocket::SocketError;
    // Errors that leave this true reach connectionError(); the rest are only logged. Nothing is
    // torn down here, since that follows the socket's state change.
    bool report = true;
    switch (error) {
    case E::NoSocketError:
        qInfo().noquote() << tag("Socket Worker - socketError] No error. Used for testing.");
        report = false;
        break;
    case E::UnknownSocketError:
        qWarning().noquote() << tag("Socket Worker - socketError] An unknown error has occurred.");
        break;
    case E::RemoteHostClosedError:
        qWarning().noquote() << tag("Socket Worker - socketError] The remote host closed the connection. "
                                    "This value was introduced by Qt 5.10.");
        break;
    case E::HostNotFoundError:
        qWarning().noquote() << tag("Socket Worker - socketError] Could not find the remote host.");
        break;
    case E::ServiceNotFoundError:
        qWarning().noquote()
            << tag("Socket Worker - socketError] Could not find the service UUID on remote host.")
            << (socket ? socket->peerName() : QString());
        break;
    case E::NetworkError:
        qWarning().noquote() << tag(
            "Socket Worker - socketError] Attempt to read or write from socket returned an error");
        break;
    case E::UnsupportedProtocolError:
        qWarning().noquote() << tag(
            "Socket Worker - socketError] The Protocol is not supported on this platform.");
        report = false;
        break;
    case E::OperationError:
        qWarning().noquote() << tag(
            "Socket Worker - socketError] An operation was attempted while the socket "
            "was in a state that did not permit it.");
        report = false;
        break;
    default:
        qWarning().noquote() << tag("Socket Worker - socketError] Error not available");
        report = false;
        break;
    }
    if (report)
        emit connectionError(error);
}

void BtSocketWorker::socketErrorDetected()
{
    qInfo().noquote() << tag("Socket Worker - socketErrorDetected] ");
    reconnectUISocket();
}

void BtSocketWorker::reconnectUISocket()
{
    qInfo().noquote() << tag("Socket Worker - reconnectUISocket] ");
    const qint64 t = now();
    // Zero means no reconnect yet. With a throttle of, say, 5000 ms and a first call at 20000, a
    // call at 24999 is ignored, disconnect included, and one at 25000 goes through.
    if (lastReconnectMs != 0 && t - lastReconnectMs < wait(Waits::reconnectThrottle)) {
        qInfo().noquote() << tag("Socket Worker - reconnectUISocket] throttled");
        return;
    }
    lastReconnectMs = t;
    // Listeners learn of the failure before the link is closed. Nothing in this method connects
    // again.
    emit connectionError(QBluetoothSocket::SocketError::UnknownSocketError);
    disconnectFromDevice();
}

void BtSocketWorker::startPairingTimer()
{
    // The timeout slot is disconnectFromDevice(), so a pairing that is not settled in time ends as
    // an intentional disconnect.
    armTimer(pairingTimer, wait(Waits::pairingWindow), true, &BtSocketWorker::disconnectFromDevice);
}

void BtSocketWorker::stopPairingTimer()
{
    discardTimer(pairingTimer);
}

// ------------------------------------------------------------------ framing

void BtSocketWorker::setProtocolFrameMode(BtSocketWorker::ProtocolFrameMode mode)
{
    parser.setFramingHint(BtFrameParser::Framing(mode));
}

void BtSocketWorker::applyProtocolFrameMode(int mode)
{
    if (mode == NewRawFrame) {
        parser.lockFraming(BtFrameParser::Raw);
        qInfo().noquote() << tag("Socket Worker] session framing: raw JSON/binary (TX+RX)");
    } else if (mode == LegacyQDataStreamFrame) {
        parser.lockFraming(BtFrameParser::Legacy);
        // Legacy framing rules out pings at once; the raw branch leaves the permission to what the
        // device sends, and any other mode value changes nothing.
        keepAliveAllowed = false;
        qInfo().noquote() << tag("Socket Worker] session framing: legacy wrap (TX+RX)");
    }
}

// The first frame of a connection settled its framing: binary or compressed payloads
// come only from firmware that takes keep-alive pings; a first JSON message leaves
// that to the firmware version of a shadow.
void BtSocketWorker::noteFramingSettled(const BtFrameParser::Frame& frame)
{
    const auto locked = ProtocolFrameMode(parser.framing());
    if (BtFrameParser::bodyIsExpectedBinary(frame.payload) || frame.compressed) {
        keepAliveAllowed = true;
    } else {
        const QJsonObject message = DeviceMessage::parseServerMessage(frame.payload);
        // noteFirmware() has already set keepAliveAllowed when it returns true; otherwise pings
        // stay off until a later JSON message names the version.
        if (!noteFirmware(message, locked)) {
            keepAliveAllowed = false;
            qInfo().noquote() << tag("Socket Worker] RX JSON (") + DeviceMessage::responseName(message) +
                                     QLatin1String(") wire:")
                              << framingWords(locked) << "— locking TX+RX (keepAlive pending firmware)";
        }
    }
    qInfo().noquote() << tag("Socket Worker] session framing locked:") << framingWords(locked) << "(TX+RX)";
    // Goes out before the frame itself is dispatched, so listeners know the framing when the first
    // message reaches them.
    emit protocolFrameModeDetected(locked);
}

// A shadow that names the firmware version decides whether the peer takes pings.
bool BtSocketWorker::noteFirmware(const QJsonObject& message, ProtocolFrameMode framing)
{
    const QString version = message.value(serverResponses.payload)
                                .toObject()
                                .value(QStringLiteral("softwareVersion"))
                                .toString()
                                .trimmed();
    if (DeviceMessage::responseName(message) != serverResponses.shadowAvailable || version.isEmpty())
        return false;
    // 8.1.0 itself is allowed, being not lower than the limit. On legacy framing sendPing() still
    // refuses, whatever is set here.
    keepAliveAllowed = !firmwareVersionLowerThan(version, QStringLiteral("8.1.0"));
    qInfo().noquote() << tag("Socket Worker] firmware") << version
                      << "wire:" << (framing == LegacyQDataStreamFrame ? "legacy wrap" : "raw JSON")
                      << "keepAlive:" << keepAliveAllowed << "(TX+RX)";
    return true;
}

bool BtSocketWorker::firmwareVersionLowerThan(const QString& a, const QString& b) const
{
    return FirmwareVersion::isLowerThan(a, b);
}

// ------------------------------------------------------------------ receiving

void BtSocketWorker::readSocketData()
{
    // Any arrival counts as the reply that the newSettings timer waits for, whatever the message
    // says.
    stopSendingTimer();
    if (!socket)
        return;
    lastActivityMs = now();
    receivedSincePing = true;
    parser.append(socket->readAll());
    readFrames();
}

void BtSocketWorker::readFrames()
{
    // A message passed on may end the link (and let go of the socket) before the
    // next pass.
    while (socket) {
        BtFrameParser::Frame frame;
        switch (parser.next(&frame)) {
        case BtFrameParser::Step::NeedMore:
            // Running out of complete frames is the usual end of the loop; the reading timer then
            // watches for the missing bytes.
            waitForMoreBytes();
            return;
        case BtFrameParser::Step::FrameStarted:
            noteFrameStarted();
            break;
        case BtFrameParser::Step::InvalidLength:
            if (parser.rejectedInnerLength() != 0)
                qWarning().noquote() << tag("Socket Worker - readSocketData] Invalid legacy length: outer=")
                                     << parser.rejectedLength() << "inner=" << parser.rejectedInnerLength();
            else
                qWarning().noquote() << tag("Socket Worker - readSocketData] Invalid blockSize:")
                                     << parser.rejectedLength();
            // A wrong length leaves no way to find where the next frame starts, so this asks for
            // the link to be dropped instead of skipping ahead.
            reconnectUISocket();
            resetBlockSize();
            return;
        case BtFrameParser::Step::Undecodable:
            qWarning().noquote() << tag(
                "Socket Worker] First frame did not decode as JSON or binary — dropping");
            resetBlockSize();
            break;
        case BtFrameParser::Step::InflateFailed:
            qWarning().noquote() << tag("Socket Worker] qUncompress failed - discarding frame");
            resetBlockSize();
            break;
        case BtFrameParser::Step::Frame:
            if (verbose && frame.compressed)
                qDebug().noquote() << "[SYNC] zlib ->" << frame.payload.size() << "bytes";
            // Reset before dispatching, so the reading timer no longer runs for a finished frame
            // and the slots called below start from a cleared frame state.
            resetBlockSize();
            if (frame.settlesFraming)
                noteFramingSettled(frame);
            // The frame that settles the framing takes the general path even on legacy framing,
            // with its message id and a queued acknowledgement; only later legacy frames take the
            // direct one.
            if (frame.framing == BtFrameParser::Legacy && !frame.settlesFraming)
                dispatchLegacyFrame(frame.payload);
            else
                dispatchPayload(frame.payload, frame.framing);
            break;
        }
    }
}

void BtSocketWorker::noteFrameStarted()
{
    lastProgressPercent = -1;
    timeoutMaxAvail = 0;
    timeoutStallCount = 0;
    if (isDbWorker())
        rxProgress.frameStarted(parser.frameBytesReceived());
    if (verbose) {
        qDebug().noquote() << tag("Socket Worker] incoming frame bytes=") << parser.frameLength()
                           << "zlib=" << (parser.frameCompressed() ? "true" : "false");
        if (parser.frameLength() > kProgressLoggedFrame)
            qDebug().noquote() << tag("Socket Worker - readSocketData] Incoming payload size:")
                               << parser.frameLength();
    }
    startReadingTimer();
}

// The reading timer measures silence, not the whole frame: every arrival restarts it.
void BtSocketWorker::waitForMoreBytes()
{
    // Length zero means that the header is not complete: a partial header gets a timeout, an empty
    // buffer needs none.
    if (parser.frameLength() == 0) {
        if (parser.bufferedBytes() > 0)
            startReadingTimer();
        return;
    }
    startReadingTimer();
    const qint64 received = parser.frameBytesReceived();
    if (isDbWorker())
        rxProgress.noteReceived(received);
    if (isDbWorker() || parser.frameLength() > kProgressLoggedFrame)
        noteProgress(received, parser.frameBytesExpected());
}

void BtSocketWorker::noteProgress(qint64 received, qint64 total)
{
    if (total <= 0)
        return;
    // Held at 99 even when the count is full: 500 of 2000 bytes give 25, 2000 of 2000 still give
    // 99.
    const int percent = int(qBound<qint64>(0, received * 100 / total, qint64(99)));
    if (percent == lastProgressPercent)
        return;
    lastProgressPercent = percent;
    if (verbose)
        qDebug().noquote() << tag("Socket Worker] Read progress:") << percent << "% (" << received << "/"
                           << total << ")";
}

// A frame of a connection locked to the legacy framing: a database batch or JSON,
// acknowledged directly and without a message id for JSON.
void BtSocketWorker::dispatchLegacyFrame(const QByteArray& payload)
{
    if (BtDatabaseCodec::isBvdb(payload)) {
        if (FramePage page; BtDatabaseCodec::toFramePage(payload, &page)) {
            passFramePageOn(std::move(page));
            sendLegacyAck(BtDatabaseCodec::messageId(payload));
            return;
        }
        bool ok = false;
        const QJsonObject object = BtDatabaseCodec::toServerResponseJson(payload, &ok);
        if (ok && !object.isEmpty()) {
            emit serverResponded(object);
            sendLegacyAck(DeviceMessage::messageId(object));
        } else {
            qWarning().noquote() << "[SYNC] BVDB decode FAILED bytes=" << payload.size()
                                 << "— not acknowledged";
        }
        return;
    }
    const QJsonDocument document = QJsonDocument::fromJson(payload);
    const QJsonObject object = document.object();
    if (!document.isObject() || object.isEmpty()) {
        if (verbose)
            qDebug().noquote() << tag("Socket Worker - readSocketData] legacy frame ignored, bytes=")
                               << payload.size();
        return;
    }
    // A pairing message is answered by its own exchange and gets no acknowledgement.
    if (!handlePairingRequest(object)) {
        emit serverResponded(object);
        sendLegacyAck(-1);
    }
}

void BtSocketWorker::sendLegacyAck(qint64 messageId)
{
    // This way bypasses ackQueue, so neither its pacing nor suppressInfoAcks applies; a write
    // under way at that moment makes the acknowledgement lapse. With the worker as context, its
    // destruction cancels the call.
    QTimer::singleShot(wait(Waits::firstAck), this, [this, messageId] {
        if (!readWorking())
            writeAcknowledgement(messageId, BtFrameParser::Legacy);
    });
}

void BtSocketWorker::dispatchPayload(const QByteArray& payload, BtFrameParser::Framing framing)
{
    if (BtDatabaseCodec::isBvdb(payload)) {
        if (FramePage page; BtDatabaseCodec::toFramePage(payload, &page)) {
            const qint64 id = BtDatabaseCodec::messageId(payload);
            if (verbose)
                qDebug().noquote() << "[SYNC] BVDB decoded" << page.frameCount()
                                   << "frames bytes=" << payload.size() << "messageId=" << id;
            passFramePageOn(std::move(page));
            // Scheduled after the hand-over, so a directly connected listener has the batch before
            // the device may regard it as delivered.
            scheduleInfoAck(id, framing);
            return;
        }
        bool ok = false;
        const QJsonObject object = BtDatabaseCodec::toServerResponseJson(payload, &ok);
        if (!ok || object.isEmpty()) {
            // Not acknowledged: the device must not take the batch as delivered.
            qWarning().noquote() << "[SYNC] BVDB decode FAILED bytes=" << payload.size()
                                 << "messageId=" << BtDatabaseCodec::messageId(payload)
                                 << "— not acknowledged";
            return;
        }
        qint64 id = DeviceMessage::messageId(object);
        // A JSON form without an id of its own falls back to the id in the batch.
        if (id < 0)
            id = BtDatabaseCodec::messageId(payload);
        if (verbose)
            qDebug().noquote() << "[SYNC] BVDB decoded" << DeviceMessage::responseName(object)
                               << "bytes=" << payload.size() << "messageId=" << id;
        emit serverResponded(object);
        scheduleInfoAck(id, framing);
        return;
    }
    if (BtFileTransferCodec::isBvtf(payload)) {
        BtFileTransferCodec::ExportChunkMeta meta;
        bool ok = false;
        // Both the return value and ok must agree before the chunk's fields are used; a chunk that
        // fails is left unacknowledged, as a batch is.
        if (!BtFileTransferCodec::decodeExportChunk(payload, &meta, &ok) || !ok) {
            qWarning().noquote() << "[FILE_TRANSFER] BVTF decode failed bytes=" << payload.size()
                                 << "— not acknowledged";
            return;
        }
        if (verbose) {
            // Header, path and file name share the payload with the data. The names are measured
            // in UTF-8 bytes, not characters: "é.txt" counts 6.
            const qsizetype dataSize = payload.size() - BtFileTransferCodec::kHeaderSize -
                                       meta.path.toUtf8().size() - meta.filename.toUtf8().size();
            qDebug().noquote() << "[FILE_EXPORT] BVTF chunk received" << meta.chunkIndex + 1 << "/"
                               << meta.totalChunks << "msgId=" << meta.messageId << "bytes=" << dataSize
                               << "/" << meta.totalBytes;
        }
        emit serverResponded(BtFileTransferCodec::toFileTransferResponseJson(meta));
        scheduleInfoAck(meta.messageId, framing);
        return;
    }
    dispatchJson(payload, framing);
}

void BtSocketWorker::dispatchJson(const QByteArray& payload, BtFrameParser::Framing framing)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(payload, &error);
    if (error.error != QJsonParseError::NoError) {
        qWarning().noquote() << tag("Socket Worker - readSocketData] Failed to create JSON doc");
        return;
    }
    if (!document.isObject()) {
        qWarning().noquote() << tag("Socket Worker - readSocketData] JSON is not an object");
        return;
    }
    const QJsonObject object = document.object();
    if (object.isEmpty()) {
        qWarning().noquote() << tag("Socket Worker - readSocketData] JSON object is empty");
        return;
    }
    // Runs for each JSON object, so a shadow that arrives late can still switch pings on or off.
    noteFirmware(object, frameMode());
    const QString response = DeviceMessage::responseName(object);
    if (response == serverResponses.pong) {
        // A pong serves the keep-alive alone: no signal and no acknowledgement follow.
        awaitingPong = false;
        discardTimer(pongTimer);
        return;
    }
    // Pairing messages end here too; only what is left over reaches serverResponded() and the
    // acknowledgement queue.
    if (handlePairingRequest(object))
        return;
    if (response == serverResponses.fileTransfer && verbose) {
        const QJsonObject progress = object.value(serverResponses.payload).toObject();
        if (progress.value(clientRequests.transferReady).toBool())
            qDebug().noquote() << tag("Socket Worker] FILE_TRANSFER TRANSFER_READY received");
        const auto number = [&progress](const char* key) {
            // Missing or non-numeric fields become -1 and so fail the tests below, which keeps
            // incomplete progress out of the log.
            return progress.value(QLatin1String(key)).toInteger(-1);
        };
        if (number("transferChunkIndex") > 0 && number("transferTotalChunks") > 0 &&
            number("transferSentBytes") >= 0 && number("transferTotalBytes") > 0 &&
            number("transferProgressPercent") >= 0)
            qDebug().noquote() << tag("Socket Worker - fileTransfer] Global progress:")
                               << number("transferProgressPercent") << "% | chunk"
                               << number("transferChunkIndex") << "/" << number("transferTotalChunks")
                               << "| bytes" << number("transferSentBytes") << "/"
                               << number("transferTotalBytes");
    }
    emit serverResponded(object);
    scheduleInfoAck(DeviceMessage::messageId(object), framing);
}

void BtSocketWorker::startReadingTimer()
{
    const quint32 length = parser.frameLength();
    int interval = wait(Waits::readTimeout);
    // A large frame gets its own limit on either worker; below that size only a database frame
    // whose length is known differs from the default.
    if (length > kLargeFrame)
        interval = wait(Waits::largeFrameReadTimeout);
    else if (isDbWorker() && length != 0)
        interval = wait(Waits::dbFrameReadTimeout);
    armTimer(readingTimer, interval, true, &BtSocketWorker::onReadingTimeout);
}

// Stopped, not discarded: every frame starts it again.
void BtSocketWorker::stopReadingTimer()
{
    if (readingTimer)
        readingTimer->stop();
}

void BtSocketWorker::onReadingTimeout()
{
    qWarning().noquote() << tag("Socket Worker - onReadingTimeout] Timeout while reading frame");
    const quint32 length = parser.frameLength();
    // Only part of a header came: the bytes are given up and the link stays.
    if (length == 0) {
        resetBlockSize();
        return;
    }
    qWarning().noquote() << tag("Socket Worker] read timeout with partial frame blockSize=") << length;
    if (isDbWorker()) {
        if (!socket) {
            resetBlockSize();
            return;
        }
        const qint64 received = parser.frameBytesReceived();
        // Each timeout compares with the one before. Of a frame stuck at 4000 bytes the first
        // timeout finds 4000 > 0, notes it and waits again; the second finds 4000 > 4000 false and
        // drops the frame.
        if (received > timeoutMaxAvail) {
            timeoutMaxAvail = received;
            timeoutStallCount = 0;
            rxProgress.noteReceived(received);
            qInfo().noquote() << tag("Socket Worker] DB frame still growing") << received << "/" << length
                              << "— extending read timeout";
            startReadingTimer();
            return;
        }
        ++timeoutStallCount;
        qWarning().noquote() << tag("Socket Worker] DB frame stalled at") << received << "/" << length
                             << "— abort and re-request";
        resetBlockSize();
        emit dbRxFrameDropped();
        return;
    }
    // A device that takes pings is expected to keep talking, so silence inside a frame puts the
    // link in question; otherwise the frame alone is lost.
    if (keepAliveAllowed)
        reconnectUISocket();
    else
        qInfo().noquote() << tag("Socket Worker] UI read timeout — drop frame, keep link (legacy UI-only)");
    resetBlockSize();
}

// Ends the frame being read. The database connection takes one frame per arrival:
// whatever came after it is dropped too.
void BtSocketWorker::resetBlockSize()
{
    stopReadingTimer();
    if (isDbWorker()) {
        rxProgress.clear();
        const qint64 stale = parser.bufferedBytes() + (socket ? socket->bytesAvailable() : 0);
        if (stale > 0) {
            qInfo().noquote() << tag("Socket Worker] resetBlockSize discarding") << stale << "stale RX bytes";
            if (socket)
                socket->readAll();
        }
        parser.discardBuffered();
        // Acknowledgements already queued belong to messages received whole; they stay.
    } else {
        parser.abandonFrame();
    }
    lastProgressPercent = -1;
    timeoutMaxAvail = -1;
    timeoutStallCount = 0;
}

void BtSocketWorker::abortPartialDbFrame()
{
    // Does the same as a stalled timeout without waiting for it; with no frame started there is
    // nothing to drop and no signal.
    if (!isDbWorker() || parser.frameLength() == 0)
        return;
    qWarning().noquote() << tag("Socket Worker] aborting stalled frame blockSize=") << parser.frameLength()
                         << "avail=" << parser.frameBytesReceived();
    resetBlockSize();
    emit dbRxFrameDropped();
}

// ------------------------------------------------------------------ acknowledgements

void BtSocketWorker::scheduleInfoAck(qint64 messageId, BtFrameParser::Framing framing)
{
    if (suppressInfoAcks) {
        qInfo().noquote() << tag("Socket Worker] suppress INFO_RECEIVED messageId=") << messageId;
        return;
    }
    // Each entry keeps the framing its message came in, which then frames the acknowledgement.
    ackQueue.append(PendingAck{messageId, framing});
    // One running drain serves entries added later, so only the first one arms the timer.
    if (!ackDrainScheduled) {
        ackDrainScheduled = true;
        // The drain's end looks for a placed request: the request's owner need not
        // wake this thread to hand it over.
        if (pacedRequest)
            pacedRequest->willLook();
        scheduleDrain(Waits::firstAck);
    }
}

// One timer paces the whole queue: a drain scheduled replaces none, since at most one
// is pending at a time.
void BtSocketWorker::scheduleDrain(int nominalMs)
{
    armTimer(ackTimer, wait(nominalMs), true, &BtSocketWorker::drainOneAck);
}

void BtSocketWorker::endAckDrain()
{
    // Cleared before looking, so an acknowledgement queued from now on makes a new promise with
    // willLook().
    ackDrainScheduled = false;
    lookForPacedRequest();
}

void BtSocketWorker::drainOneAck()
{
    // The queue may have been cleared since the timer was armed.
    if (ackQueue.isEmpty()) {
        endAckDrain();
        return;
    }
    // Nothing is taken from the queue yet, so the acknowledgement keeps its place until the write
    // is done.
    if (readWorking()) {
        scheduleDrain(Waits::ackWhileWriting);
        return;
    }
    const PendingAck ack = ackQueue.takeFirst();
    if (verbose)
        qDebug().noquote() << tag("Socket Worker - drainOneAck] messageId:") << ack.messageId
                           << "remaining:" << ackQueue.size();
    writeAcknowledgement(ack.messageId, ack.framing);
    // With ids 5, 6 and 7 queued, 5 goes at the first timeout, 6 and 7 follow one nextAck wait
    // apart, and after 7 the drain ends and the flush is signalled. A drain that finds the queue
    // already emptied ends without that signal.
    if (!ackQueue.isEmpty()) {
        scheduleDrain(Waits::nextAck);
        return;
    }
    endAckDrain();
    emit dbOutboundInfoAckFlushed();
}

void BtSocketWorker::lookForPacedRequest()
{
    if (!pacedRequest)
        return;
    // look() gives the due time of a placed request, or nothing. That time may lie ahead, so the
    // request is only timed here and taken later by sendPacedRequest().
    const std::optional<QDeadlineTimer> due = pacedRequest->look();
    if (!due)
        return;
    if (!pacedTimer) {
        pacedTimer = new QTimer(this);
        pacedTimer->setSingleShot(true);
        // Precise, as the pacing timer it stands for: a coarse timer may run out early.
        pacedTimer->setTimerType(Qt::PreciseTimer);
        connect(pacedTimer, &QTimer::timeout, this, &BtSocketWorker::sendPacedRequest);
    }
    pacedTimer->start(Intervals::msUntil(*due));
}

// Without a connection the request stays placed: its owner takes it back when it
// learns that the connection is gone.
void BtSocketWorker::sendPacedRequest()
{
    if (!pacedRequest || !socket || socket->state() != QBluetoothSocket::SocketState::ConnectedState)
        return;
    // Taken at the last moment, so until then the owner can still withdraw or move it.
    const std::optional<PacedRequest::Placed> request = pacedRequest->takeIfDue();
    if (!request) {
        // Taken back, or placed anew for a later time.
        lookForPacedRequest();
        return;
    }
    // The text is ready-made JSON and goes past writeRequest(), so no sending timer is armed for
    // it.
    writeJson(request->text, parser.framing());
}

// A request placed while this worker would not look for it is due: as when the timer
// that looking arms runs out.
void BtSocketWorker::onPacedRequestAlarm()
{
    // Acknowledged first: a socket notifier keeps firing while its descriptor is readable.
    pacedRequest->alarm().acknowledge();
    sendPacedRequest();
}

void BtSocketWorker::setSuppressInfoAcks(bool suppress)
{
    suppressInfoAcks = suppress;
    // Queued acknowledgements are thrown away and the drain ends at once, which still honours the
    // promise to look for a placed request. Switching back affects only messages received
    // afterwards.
    if (suppress) {
        ackQueue.clear();
        endAckDrain();
    }
    qInfo().noquote() << tag("Socket Worker] suppressInfoAcks=") << (suppress ? "true" : "false");
}

// ------------------------------------------------------------------ sending

void BtSocketWorker::writeFrame(const QByteArray& frame, bool loopUntilWritten)
{
    // Raw frames are handed over in one write and the rest is left to the socket; legacy frames
    // loop until all is taken or a write takes nothing.
    if (!loopUntilWritten) {
        const qint64 written = socket->write(frame);
        lastActivityMs = now();
        if (verbose)
            qDebug().noquote() << tag("Socket Worker - sendRequest] Bytes queued: ") << written << "/"
                               << frame.size();
        return;
    }
    qint64 sent = 0;
    int lastPercent = -1;
    while (sent < frame.size()) {
        const qint64 n = socket->write(frame.constData() + sent, frame.size() - sent);
        if (n < 1)
            break;
        sent += n;
        const int percent = int(qMin<qint64>(100, sent * 100 / frame.size()));
        if (verbose) {
            qDebug().noquote() << tag("Socket Worker - sendRequest] nBytes Sent: ") << n;
            if (percent != lastPercent)
                qDebug().noquote() << tag("Socket Worker - sendRequest] Send progress:") << percent << "% ("
                                   << sent << "/" << frame.size() << ")";
        }
        lastPercent = percent;
    }
    lastActivityMs = now();
    if (verbose)
        qDebug().noquote() << tag("Socket Worker - sendRequest] Bytes sent: ") << sent;
}

void BtSocketWorker::sendRequest(QJsonObject request)
{
    writeRequest(request, parser.framing());
}

void BtSocketWorker::sendRequestText(QByteArray json)
{
    writeJson(json, parser.framing());
}

void BtSocketWorker::writeRequest(const QJsonObject& request, BtFrameParser::Framing framing)
{
    // Only a newSettings request that found the socket connected arms the reply timer;
    // readSocketData() disarms it.
    if (writeJson(QJsonDocument(request).toJson(QJsonDocument::Compact), framing) &&
        request.value(clientRequests.request).toString() == clientRequests.newSettings)
        startSendingTimer();
}

void BtSocketWorker::writeAcknowledgement(qint64 messageId, BtFrameParser::Framing framing)
{
    writeJson(DeviceMessage::acknowledgementText(messageId), framing);
}

bool BtSocketWorker::writeJson(const QByteArray& json, BtFrameParser::Framing framing)
{
    {
        // The lock guards the flag alone, not the write, so readWorking() can answer while the
        // write is still running.
        QMutexLocker locker(&sendMutex);
        sendInProgress = true;
    }
    const bool legacy = framing == BtFrameParser::Legacy;
    const bool connected = socket && socket->state() == QBluetoothSocket::SocketState::ConnectedState;
    if (connected)
        writeFrame(legacy ? BtFrame::legacy(json) : BtFrame::raw(json), legacy);
    QMutexLocker locker(&sendMutex);
    sendInProgress = false;
    // True means that the socket was connected, not that each byte left.
    return connected;
}

void BtSocketWorker::sendBinaryPayload(QByteArray payload)
{
    {
        QMutexLocker locker(&sendMutex);
        sendInProgress = true;
    }
    if (socket && socket->state() == QBluetoothSocket::SocketState::ConnectedState) {
        // Binary payloads go out raw whatever framing the session has.
        writeFrame(BtFrame::raw(payload), false);
        if (verbose)
            qDebug().noquote() << tag("Socket Worker - sendBinaryPayload] bytes=") << payload.size();
    }
    QMutexLocker locker(&sendMutex);
    sendInProgress = false;
}

void BtSocketWorker::startSendingTimer()
{
    // A request sent while another still waits keeps the earlier deadline.
    if (sendingTimer) {
        if (verbose)
            qDebug().noquote() << tag("Socket Worker] Unable to start sending timer");
        return;
    }
    armTimer(sendingTimer, wait(Waits::newSettingsReply), true, &BtSocketWorker::reconnectUISocket);
}

void BtSocketWorker::stopSendingTimer()
{
    discardTimer(sendingTimer);
}

// ------------------------------------------------------------------ keep-alive

void BtSocketWorker::startKeepAlive()
{
    if (!isUiWorker())
        return;
    // A ping left open by an earlier connection must not block new ones.
    awaitingPong = false;
    armTimer(pingTimer, wait(Waits::pingPeriod), false, &BtSocketWorker::sendPing);
}

void BtSocketWorker::stopKeepAlive()
{
    awaitingPong = false;
    discardTimer(pingTimer);
    discardTimer(pongTimer);
}

void BtSocketWorker::sendPing()
{
    // The repeating timer only offers the chance to ping. Until a frame has settled the framing,
    // nothing is known of what the device understands, so no ping goes out.
    if (parser.framing() == BtFrameParser::Legacy || !parser.isLocked() || !keepAliveAllowed)
        return;
    if (!isUiWorker() || !socket || socket->state() != QBluetoothSocket::SocketState::ConnectedState ||
        awaitingPong)
        return;
    // Recent traffic in either direction makes a ping needless, since writes update lastActivityMs
    // as well.
    if (now() - lastActivityMs < wait(Waits::idleBeforePing))
        return;
    sendRequest(DeviceMessage::request(clientRequests.ping));
    awaitingPong = true;
    // Set after the write, so from here on only new arrivals count as a sign of life.
    receivedSincePing = false;
    armTimer(pongTimer, wait(Waits::pongTimeout), true, &BtSocketWorker::onPongTimeout);
}

// Bytes that arrived with the time-out are read before the link is judged.
void BtSocketWorker::onPongTimeout()
{
    if (!awaitingPong)
        return;
    if (socket && socket->bytesAvailable() > 0)
        readSocketData();
    // Reading may have brought the pong, or ended the connection, which clears the flag through
    // stopKeepAlive().
    if (!awaitingPong)
        return;
    awaitingPong = false;
    // The ping's own write does not count: only bytes from the device show that the
    // link still carries traffic.
    if (!receivedSincePing) {
        qWarning().noquote() << tag("Socket Worker] Pong timeout");
        reconnectUISocket();
        return;
    }
    qInfo().noquote() << tag("Socket Worker] Pong delayed but link active");
}

// ------------------------------------------------------------------ pairing

bool BtSocketWorker::handlePairingRequest(QJsonObject response)
{
    // Returns true when the message belonged to pairing and must go no further; false lets the
    // caller treat it as an ordinary one.
    const QString responseName = DeviceMessage::responseName(response);
    const bool windowOpen = pairingTimer && pairingTimer->isActive();
    // The UI worker takes pairing messages only while its window runs; the database worker needs
    // no window and takes them at any time.
    const bool allowed = windowOpen || isDbWorker();
    if (!allowed)
        return false;

    if (responseName == serverResponses.pairingRequested) {
        const QJsonObject payload = response.value(serverResponses.payload).toObject();
        if (!payload.contains(pairingMsgKey))
            return false;
        const QString challenge = payload.value(pairingMsgKey).toString();
        CommunicationEncryption cipher;
        cipher.setKey(DeploymentSettings::pairingKey());
        // The answer is the challenge decrypted with the pairing key; being able to return it
        // shows the device that both sides hold the same key.
        const QString answer = cipher.decryptToString(challenge);
        QJsonObject answerPayload;
        answerPayload.insert(pairingMsgKey, answer);
        sendRequest(DeviceMessage::request(clientRequests.pairingAccepted, answerPayload));
        if (windowOpen) {
            // The device gets a full new window to judge the answer, instead of what was left of
            // the first.
            stopPairingTimer();
            startPairingTimer();
        }
        if (verbose)
            qDebug().noquote() << tag("Socket Worker] Socket is connecting to a device.");
        return true;
    }
    if (responseName == serverResponses.pairingAccepted) {
        // The timer must stop before success is announced, or its timeout would disconnect the
        // paired link.
        if (windowOpen)
            stopPairingTimer();
        socketConnected();
        return true;
    }
    if (responseName == serverResponses.securityRequest) {
        // With the window closed no pairing timeout ends the link; what follows a security request
        // or a rejection is left to the listeners of the signal.
        if (windowOpen)
            stopPairingTimer();
        emit bluetoothSecurityRequested();
        return true;
    }
    if (responseName == serverResponses.pairingRejected) {
        if (windowOpen)
            stopPairingTimer();
        emit badSecurityCode();
        return true;
    }
    return false;
}
