#include "btsocketworker.h"

#include "btbackend.h"
#include "btcompression.h"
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
#include <QTimer>
#include <QtEndian>
#include <limits>

bool BtSocketWorker::s_dbRxBusy = false;
int BtSocketWorker::s_dbRxAvail = 0;
qint64 BtSocketWorker::s_dbRxLastProgressMs = 0;

namespace {
qint64 now()
{
    return Clock::msecsSinceEpoch();
}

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
    socket = BtBackend::current().createSocket(this);
    connect(socket, &BtSocket::stateChanged, this, &BtSocketWorker::socketStatusChanged);
    connect(socket, &BtSocket::errorOccurred, this, &BtSocketWorker::socketError);
    connect(socket, &QIODevice::readyRead, this, &BtSocketWorker::readSocketData);
    stream.setDevice(socket);
    stream.setVersion(QDataStream::Qt_5_0);
    stream.setByteOrder(QDataStream::BigEndian);
    blockSize = 0;
    lastActivityMs = now();
}

BtSocketWorker::~BtSocketWorker()
{
    stopKeepAlive();
    if (socket) {
        stream.setDevice(nullptr);
        socket->disconnect();
        socket->abort();
        delete socket;
        socket = nullptr;
    }
}

QString BtSocketWorker::tag(const char* text) const
{
    return QLatin1Char('[') + name + QLatin1Char(' ') + QLatin1String(text);
}

void BtSocketWorker::setServiceToConnect(BtServiceInfo serviceInfo)
{
    service = serviceInfo;
}

bool BtSocketWorker::readWorking()
{
    QMutexLocker locker(&sendMutex);
    return sendInProgress;
}

// ------------------------------------------------------------------ timers

void BtSocketWorker::armTimer(QTimer*& timer, int ms, bool singleShot, void (BtSocketWorker::*slot)())
{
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
    timer = nullptr;
}

// ------------------------------------------------------------------ life cycle

void BtSocketWorker::connectToDevice()
{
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
    clearFraming();
    socket->connectToService(service, QIODevice::ReadWrite);
}

void BtSocketWorker::disconnectFromDevice()
{
    if (!socket)
        return;
    intentionalDisconnect = true;
    if (socket->state() == QBluetoothSocket::SocketState::ConnectedState) {
        socket->disconnectFromService();
        return;
    }
    if (protocolFrameMode == LegacyQDataStreamFrame)
        releaseSocket();
    else
        socket->close();
    socketDisconnected();
}

void BtSocketWorker::releaseSocket()
{
    // A legacy-framed connection is not reused: the socket is closed and destroyed
    // here, and the worker goes on as one without a socket.
    BtSocket* released = socket;
    socket = nullptr;
    stream.setDevice(nullptr);
    released->disconnect(this);
    if (released->state() != QBluetoothSocket::SocketState::UnconnectedState)
        released->abort();
    // Often reached from the socket's own state change.
    released->deleteLater();
}

void BtSocketWorker::socketConnected()
{
    intentionalDisconnect = false;
    disconnectHandled = false;
    startKeepAlive();
    emit deviceConnected();
}

void BtSocketWorker::clearFraming()
{
    framingLocked = false;
    rxPrefix.clear();
    innerLen = 0;
    prefixLogged = false;
    blockSize = 0;
    frameCompressed = false;
    stream.resetStatus();
}

void BtSocketWorker::socketDisconnected()
{
    if (disconnectHandled)
        return;
    disconnectHandled = true;
    qInfo().noquote() << tag("Socket Worker] Socket is disconnected.");
    if (socket && protocolFrameMode == LegacyQDataStreamFrame)
        releaseSocket();
    stopKeepAlive();
    stopPairingTimer();
    ackQueue.clear();
    ackDrainScheduled = false;
    clearFraming();
    intentionalDisconnect = false;
    emit deviceDisconnected();
}

void BtSocketWorker::socketStatusChanged(QBluetoothSocket::SocketState state)
{
    switch (state) {
    case QBluetoothSocket::SocketState::UnconnectedState: {
        if (verbose)
            qDebug().noquote() << tag("Socket Worker - socketStatusChanged] Socket is not connected.");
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
    if (lastReconnectMs != 0 && t - lastReconnectMs < wait(Waits::reconnectThrottle)) {
        qInfo().noquote() << tag("Socket Worker - reconnectUISocket] throttled");
        return;
    }
    lastReconnectMs = t;
    emit connectionError(QBluetoothSocket::SocketError::UnknownSocketError);
    disconnectFromDevice();
}

void BtSocketWorker::startPairingTimer()
{
    armTimer(pairingTimer, wait(Waits::pairingWindow), true, &BtSocketWorker::disconnectFromDevice);
}

void BtSocketWorker::stopPairingTimer()
{
    discardTimer(pairingTimer);
}

// ------------------------------------------------------------------ framing

void BtSocketWorker::setProtocolFrameMode(BtSocketWorker::ProtocolFrameMode mode)
{
    protocolFrameMode = mode;
}

void BtSocketWorker::applyProtocolFrameMode(int mode)
{
    if (mode == NewRawFrame) {
        protocolFrameMode = NewRawFrame;
        framingLocked = true;
        qInfo().noquote() << tag("Socket Worker] session framing: raw JSON/binary (TX+RX)");
    } else if (mode == LegacyQDataStreamFrame) {
        protocolFrameMode = LegacyQDataStreamFrame;
        frameCompressed = false;
        framingLocked = true;
        keepAliveAllowed = false;
        qInfo().noquote() << tag("Socket Worker] session framing: legacy wrap (TX+RX)");
    }
}

void BtSocketWorker::lockProtocolFrameMode(ProtocolFrameMode mode)
{
    const bool changed = !framingLocked || protocolFrameMode != mode;
    protocolFrameMode = mode;
    framingLocked = true;
    if (mode == LegacyQDataStreamFrame)
        frameCompressed = false;
    if (!changed)
        return;
    qInfo().noquote() << tag("Socket Worker] session framing locked:") << framingWords(mode) << "(TX+RX)";
    emit protocolFrameModeDetected(mode);
}

void BtSocketWorker::maybeLockSessionFromDecodedPayload(const QByteArray& payload, ProtocolFrameMode mode)
{
    if (bodyIsExpectedBinary(payload) || frameCompressed) {
        keepAliveAllowed = true;
        lockProtocolFrameMode(NewRawFrame);
        return;
    }
    if (!bodyIsExpectedJson(payload))
        return;
    const QJsonObject object = QJsonDocument::fromJson(payload).object();
    const QString response = DeviceMessage::responseName(object);
    const QString version = object.value(serverResponses.payload)
                                .toObject()
                                .value(QStringLiteral("softwareVersion"))
                                .toString()
                                .trimmed();
    if (response == serverResponses.shadowAvailable && !version.isEmpty()) {
        keepAliveAllowed = !firmwareVersionLowerThan(version, QStringLiteral("8.1.0"));
        qInfo().noquote() << tag("Socket Worker] firmware") << version
                          << "wire:" << (mode == LegacyQDataStreamFrame ? "legacy wrap" : "raw JSON")
                          << "keepAlive:" << keepAliveAllowed << "(TX+RX)";
        lockProtocolFrameMode(mode);
    } else if (!framingLocked) {
        keepAliveAllowed = false;
        qInfo().noquote() << tag("Socket Worker] RX JSON (") + response + QLatin1String(") wire:")
                          << framingWords(mode) << "— locking TX+RX (keepAlive pending firmware)";
        lockProtocolFrameMode(mode);
    }
}

bool BtSocketWorker::consumeAndClassifyUnconfirmedPrefix(ProtocolFrameMode* mode)
{
    if (!mode || !socket)
        return false;
    if (framingLocked) {
        *mode = protocolFrameMode;
        return true;
    }
    if (blockSize >= 1 && blockSize <= 3) {
        *mode = NewRawFrame;
        return true;
    }
    while (rxPrefix.size() < 4) {
        const int missing = 4 - int(rxPrefix.size());
        if (socket->bytesAvailable() < missing)
            return false;
        char bytes[4];
        const int n = stream.readRawData(bytes, missing);
        if (n <= 0)
            return false;
        rxPrefix.append(bytes, n);
        if (rxPrefix.size() < 4)
            return false;
    }
    innerLen = qFromBigEndian<qint32>(rxPrefix.constData());

    auto classified = ProtocolFrameMode(classifyFrameModeFromPrefix(rxPrefix));
    // A compressed frame is raw (legacy frames carry no compression bit), and a
    // legacy frame's inner length never exceeds its outer one: otherwise the reader
    // would wait for bytes that belong to later frames.
    if (classified == LegacyQDataStreamFrame &&
        (frameCompressed || innerLen < 1 || quint32(innerLen) > blockSize))
        classified = NewRawFrame;
    *mode = classified;

    if (!prefixLogged) {
        prefixLogged = true;
        if (verbose) {
            const char* kind = "unknown";
            if (prefixLooksLikeJson(rxPrefix))
                kind = "expected JSON";
            else if (prefixLooksLikeNewBinary(rxPrefix))
                kind = "expected binary";
            else if (classified == LegacyQDataStreamFrame)
                kind = "legacy length wrap";
            qDebug().noquote() << tag("Socket Worker] RX prefix:") << kind
                               << "readAs:" << (classified == LegacyQDataStreamFrame ? "legacy" : "raw")
                               << "innerLen=" << innerLen << "outer=" << blockSize
                               << "b0=" << quint8(rxPrefix.at(0));
        }
    }
    return true;
}

int BtSocketWorker::classifyFrameModeFromPrefix(const QByteArray& prefix) const
{
    if (prefix.isEmpty())
        return protocolFrameMode;
    const auto b0 = quint8(prefix.at(0));
    if (b0 == 0x5B || b0 == 0x78 || b0 == 0x7B)
        return NewRawFrame;
    if (prefix.size() < 4)
        return protocolFrameMode;
    if (prefix.startsWith("BVDB") || prefix.startsWith("BVTF"))
        return NewRawFrame;
    const auto value = qFromBigEndian<qint32>(prefix.constData());
    if (looksLikeLegacyLengthPrefix(quint32(value), blockSize))
        return LegacyQDataStreamFrame;
    if (b0 == 0x00)
        return LegacyQDataStreamFrame;
    return protocolFrameMode;
}

bool BtSocketWorker::firmwareVersionLowerThan(const QString& a, const QString& b) const
{
    return FirmwareVersion::isLowerThan(a, b);
}

bool BtSocketWorker::prefixLooksLikeJson(const QByteArray& prefix) const
{
    return !prefix.isEmpty() && (quint8(prefix.at(0)) & ~0x20u) == 0x5B;
}

bool BtSocketWorker::prefixLooksLikeNewBinary(const QByteArray& prefix) const
{
    if (prefix.isEmpty())
        return false;
    if (quint8(prefix.at(0)) == 0x78)
        return true;
    return prefix.size() >= 4 && (prefix.startsWith("BVDB") || prefix.startsWith("BVTF"));
}

bool BtSocketWorker::looksLikeLegacyLengthPrefix(quint32 inner, quint32 outer) const
{
    return inner >= 1 && inner <= BtFrame::kMaxPayload && (quint64(inner) + 4 == outer || inner == outer);
}

bool BtSocketWorker::unwrapLegacyQByteArray(const QByteArray& in, QByteArray* out) const
{
    if (!out || in.size() < 4)
        return false;
    QDataStream unwrap(in);
    unwrap.setVersion(QDataStream::Qt_5_0);
    QByteArray array;
    unwrap >> array;
    if (unwrap.status() != QDataStream::Ok || array.isEmpty())
        return false;
    *out = array;
    return true;
}

bool BtSocketWorker::bodyIsExpectedBinary(const QByteArray& body) const
{
    return BtDatabaseCodec::isBvdb(body) || BtFileTransferCodec::isBvtf(body);
}

bool BtSocketWorker::bodyIsExpectedJson(const QByteArray& body) const
{
    bool ok = false;
    DeviceMessage::parseServerMessage(body, &ok);
    return ok;
}

bool BtSocketWorker::bodyDecodesAsServerFrame(const QByteArray& in, QByteArray* out) const
{
    if (!out || in.isEmpty())
        return false;
    if (!bodyIsExpectedBinary(in) && !bodyIsExpectedJson(in))
        return false;
    *out = in;
    return true;
}

bool BtSocketWorker::payloadDecodesAsServerFrame(const QByteArray& in, bool allowZlib, QByteArray* out) const
{
    if (bodyDecodesAsServerFrame(in, out))
        return true;
    if (!allowZlib)
        return false;
    bool ok = false;
    const QByteArray inflated = BtCompression::uncompressBounded(in, BtFrame::kMaxPayload, &ok);
    return ok && !inflated.isEmpty() && bodyDecodesAsServerFrame(inflated, out);
}

// ------------------------------------------------------------------ receiving

void BtSocketWorker::readSocketData()
{
    stopSendingTimer();
    if (!socket)
        return;
    lastActivityMs = now();
    receivedSincePing = true;
    if (framingLocked && protocolFrameMode == LegacyQDataStreamFrame)
        readLockedLegacyFrame();
    else
        readFrames();
}

void BtSocketWorker::readLockedLegacyFrame()
{
    if (blockSize == 0) {
        startReadingTimer();
        if (socket->bytesAvailable() < 4)
            return;
        quint32 outer = 0;
        stream >> outer;
        if (outer < 1 || outer > BtFrame::kMaxPayload + 4) {
            qWarning().noquote() << tag("Socket Worker - readSocketData] Invalid blockSize:") << outer;
            reconnectUISocket();
            resetBlockSize();
            return;
        }
        blockSize = outer;
    }
    // The inner length is taken as soon as it is there, so that the frame is read
    // whole whether the outer length counts it or not.
    if (rxPrefix.size() < 4) {
        if (socket->bytesAvailable() < 4)
            return;
        rxPrefix.resize(4);
        stream.readRawData(rxPrefix.data(), 4);
        innerLen = qFromBigEndian<qint32>(rxPrefix.constData());
        if (!looksLikeLegacyLengthPrefix(quint32(innerLen), blockSize)) {
            qWarning().noquote() << tag("Socket Worker - readSocketData] Invalid legacy length: outer=")
                                 << blockSize << "inner=" << quint32(innerLen);
            reconnectUISocket();
            resetBlockSize();
            return;
        }
    }
    if (socket->bytesAvailable() < innerLen)
        return;
    QByteArray body(innerLen, Qt::Uninitialized);
    const int read = stream.readRawData(body.data(), innerLen);
    if (read != innerLen) {
        qWarning().noquote() << tag("Socket Worker - readSocketData] Incomplete legacy payload")
                             << "expected=" << innerLen << "read=" << read;
        stream.resetStatus();
        startReadingTimer();
        return;
    }
    resetBlockSize();

    if (BtDatabaseCodec::isBvdb(body)) {
        bool ok = false;
        const QJsonObject object = BtDatabaseCodec::toServerResponseJson(body, &ok);
        if (ok && !object.isEmpty()) {
            emit serverResponded(object);
            sendLegacyAck(DeviceMessage::messageId(object));
        } else {
            qWarning().noquote() << "[SYNC] BVDB decode FAILED bytes=" << body.size() << "— not acknowledged";
        }
    } else {
        const QJsonDocument document = QJsonDocument::fromJson(body);
        const QJsonObject object = document.object();
        if (document.isObject() && !object.isEmpty()) {
            if (!handlePairingRequest(object)) {
                emit serverResponded(object);
                sendLegacyAck(-1);
            }
        } else if (verbose) {
            qDebug().noquote() << tag("Socket Worker - readSocketData] legacy frame ignored, bytes=")
                               << body.size();
        }
    }

    // One frame per call; a further frame that came with this one is read on the
    // next turn rather than left waiting for more bytes.
    if (socket && socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &BtSocketWorker::readSocketData, Qt::QueuedConnection);
}

void BtSocketWorker::sendLegacyAck(qint64 messageId)
{
    QTimer::singleShot(wait(Waits::firstAck), this, [this, messageId] {
        if (!readWorking())
            sendRequest(DeviceMessage::acknowledgement(messageId));
    });
}

bool BtSocketWorker::readFrameLength()
{
    const qint64 available = socket->bytesAvailable();
    if (available < 4)
        return false;
    quint32 word = 0;
    stream >> word;
    frameCompressed = (word & BtFrame::kCompressedBit) != 0;
    blockSize = word & BtFrame::kLengthMask;
    if (!BtFrame::isValidLength(blockSize)) {
        qWarning().noquote() << tag("Socket Worker - readSocketData] Invalid blockSize:") << blockSize;
        reconnectUISocket();
        resetBlockSize();
        return false;
    }
    lastProgressPercent = -1;
    timeoutMaxAvail = 0;
    timeoutStallCount = 0;
    if (isDbWorker()) {
        s_dbRxBusy = true;
        s_dbRxLastProgressMs = now();
        noteDbRxActivity(available - 4);
    }
    if (verbose) {
        qDebug().noquote() << tag("Socket Worker] incoming frame bytes=") << blockSize
                           << "zlib=" << (frameCompressed ? "true" : "false");
        if (blockSize > kProgressLoggedFrame)
            qDebug().noquote() << tag("Socket Worker - readSocketData] Incoming payload size:") << blockSize;
    }
    startReadingTimer();
    return true;
}

void BtSocketWorker::noteProgress(qint64 available, qint64 total)
{
    if (total <= 0)
        return;
    const int percent = int(qBound<qint64>(0, available * 100 / total, qint64(99)));
    if (percent == lastProgressPercent)
        return;
    lastProgressPercent = percent;
    if (verbose)
        qDebug().noquote() << tag("Socket Worker] Read progress:") << percent << "% (" << available << "/"
                           << total << ")";
}

void BtSocketWorker::readFrames()
{
    while (socket) {
        if (framingLocked && protocolFrameMode == LegacyQDataStreamFrame) {
            // The first frame has just locked the legacy framing; its reader takes over.
            if (socket->bytesAvailable() > 0)
                QMetaObject::invokeMethod(this, &BtSocketWorker::readSocketData, Qt::QueuedConnection);
            return;
        }
        if (blockSize == 0 && !readFrameLength())
            return;

        ProtocolFrameMode mode = protocolFrameMode;
        if (!consumeAndClassifyUnconfirmedPrefix(&mode)) {
            startReadingTimer();
            return;
        }
        const bool prefixTaken = rxPrefix.size() == 4;
        const qint64 prefixBytes = prefixTaken ? 4 : 0;
        const bool legacy = mode == LegacyQDataStreamFrame;
        const qint64 total = legacy ? innerLen : qint64(blockSize);
        const qint64 needed = legacy ? innerLen : qMax<qint64>(0, qint64(blockSize) - prefixBytes);

        const qint64 available = socket->bytesAvailable();
        if (available < needed) {
            startReadingTimer();
            if (isDbWorker())
                noteDbRxActivity(available);
            if (isDbWorker() || blockSize > kProgressLoggedFrame)
                noteProgress(available + prefixBytes, total);
            return;
        }

        QByteArray body(needed, Qt::Uninitialized);
        const int read = needed > 0 ? stream.readRawData(body.data(), int(needed)) : 0;
        if (read != needed) {
            qWarning().noquote() << tag(legacy ? "Socket Worker - readSocketData] Incomplete legacy payload"
                                               : "Socket Worker - readSocketData] Incomplete payload read")
                                 << "expected=" << needed << "read=" << read;
            stream.resetStatus();
            startReadingTimer();
            return;
        }
        if (!legacy && prefixTaken)
            body.prepend(rxPrefix);

        if (!framingLocked) {
            ProtocolFrameMode accepted = mode;
            if (!acceptFirstFrame(mode, &body, &accepted)) {
                qWarning().noquote() << tag(
                    "Socket Worker] First frame did not decode as JSON or binary — dropping");
                resetBlockSize();
                continue;
            }
            maybeLockSessionFromDecodedPayload(body, accepted);
            frameCompressed = false;
        }
        if (verbose && blockSize > kProgressLoggedFrame)
            qDebug().noquote() << tag("Socket Worker - readSocketData] Read progress: 100% (") << total << "/"
                               << total << ")";

        QByteArray payload = body;
        if (frameCompressed && protocolFrameMode == NewRawFrame) {
            bool ok = false;
            payload = BtCompression::uncompressBounded(body, BtFrame::kMaxPayload, &ok);
            if (!ok || payload.isEmpty()) {
                qWarning().noquote() << tag("Socket Worker] qUncompress failed - discarding frame");
                resetBlockSize();
                continue;
            }
            if (verbose)
                qDebug().noquote() << "[SYNC] zlib" << body.size() << "->" << payload.size() << "bytes";
        }
        resetBlockSize();
        dispatchPayload(payload);
    }
}

bool BtSocketWorker::acceptFirstFrame(ProtocolFrameMode mode, QByteArray* body,
                                      ProtocolFrameMode* acceptedMode)
{
    QByteArray out;
    if (payloadDecodesAsServerFrame(*body, mode == NewRawFrame && frameCompressed, &out)) {
        *body = out;
        *acceptedMode = mode;
        return true;
    }
    if (mode == LegacyQDataStreamFrame) {
        if (payloadDecodesAsServerFrame(rxPrefix + *body, frameCompressed, &out) ||
            payloadDecodesAsServerFrame(*body, frameCompressed, &out)) {
            *body = out;
            *acceptedMode = NewRawFrame;
            return true;
        }
        return false;
    }
    QByteArray unwrapped;
    bool unwrappedOk = unwrapLegacyQByteArray(*body, &unwrapped);
    if (!unwrappedOk && innerLen == qint32(blockSize) && socket && socket->bytesAvailable() >= 4) {
        // A legacy frame whose outer length counts only the payload.
        char more[4];
        if (stream.readRawData(more, 4) == 4) {
            body->append(more, 4);
            unwrappedOk = unwrapLegacyQByteArray(*body, &unwrapped);
        }
    }
    if (unwrappedOk && (bodyIsExpectedBinary(unwrapped) || bodyIsExpectedJson(unwrapped))) {
        *body = unwrapped;
        *acceptedMode = LegacyQDataStreamFrame;
        frameCompressed = false;
        return true;
    }
    return false;
}

void BtSocketWorker::dispatchPayload(const QByteArray& payload)
{
    if (BtDatabaseCodec::isBvdb(payload)) {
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
        if (id < 0)
            id = BtDatabaseCodec::messageId(payload);
        if (verbose)
            qDebug().noquote() << "[SYNC] BVDB decoded" << DeviceMessage::responseName(object)
                               << "bytes=" << payload.size() << "messageId=" << id;
        emit serverResponded(object);
        scheduleInfoAck(id);
        return;
    }
    if (BtFileTransferCodec::isBvtf(payload)) {
        BtFileTransferCodec::ExportChunkMeta meta;
        bool ok = false;
        if (!BtFileTransferCodec::decodeExportChunk(payload, &meta, &ok) || !ok) {
            qWarning().noquote() << "[FILE_TRANSFER] BVTF decode failed bytes=" << payload.size()
                                 << "— not acknowledged";
            return;
        }
        if (verbose) {
            const qsizetype dataSize = payload.size() - BtFileTransferCodec::kHeaderSize -
                                       meta.path.toUtf8().size() - meta.filename.toUtf8().size();
            qDebug().noquote() << "[FILE_EXPORT] BVTF chunk received" << meta.chunkIndex + 1 << "/"
                               << meta.totalChunks << "msgId=" << meta.messageId << "bytes=" << dataSize
                               << "/" << meta.totalBytes;
        }
        emit serverResponded(BtFileTransferCodec::toFileTransferResponseJson(meta));
        scheduleInfoAck(meta.messageId);
        return;
    }
    dispatchJson(payload);
}

void BtSocketWorker::dispatchJson(const QByteArray& payload)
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
    maybeLockSessionFromDecodedPayload(payload, protocolFrameMode);
    const QString response = DeviceMessage::responseName(object);
    if (response == serverResponses.pong) {
        awaitingPong = false;
        discardTimer(pongTimer);
        return;
    }
    if (handlePairingRequest(object))
        return;
    if (response == serverResponses.fileTransfer && verbose) {
        const QJsonObject progress = object.value(serverResponses.payload).toObject();
        if (progress.value(clientRequests.transferReady).toBool())
            qDebug().noquote() << tag("Socket Worker] FILE_TRANSFER TRANSFER_READY received");
        const auto number = [&progress](const char* key) {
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
    scheduleInfoAck(DeviceMessage::messageId(object));
}

void BtSocketWorker::startReadingTimer()
{
    int interval = wait(Waits::readTimeout);
    if (blockSize > kLargeFrame)
        interval = wait(Waits::largeFrameReadTimeout);
    else if (isDbWorker() && blockSize != 0)
        interval = wait(Waits::dbFrameReadTimeout);
    armTimer(readingTimer, interval, true, &BtSocketWorker::onReadingTimeout);
}

void BtSocketWorker::stopReadingTimer()
{
    discardTimer(readingTimer);
}

void BtSocketWorker::onReadingTimeout()
{
    qWarning().noquote() << tag("Socket Worker - onReadingTimeout] Timeout while reading frame");
    if (blockSize == 0) {
        resetBlockSize();
        return;
    }
    qWarning().noquote() << tag("Socket Worker] read timeout with partial frame blockSize=") << blockSize;
    if (isDbWorker()) {
        if (!socket) {
            resetBlockSize();
            return;
        }
        const qint64 available = socket->bytesAvailable();
        if (available > timeoutMaxAvail) {
            timeoutMaxAvail = available;
            timeoutStallCount = 0;
            noteDbRxActivity(available);
            qInfo().noquote() << tag("Socket Worker] DB frame still growing") << available << "/" << blockSize
                              << "— extending read timeout";
            startReadingTimer();
            return;
        }
        ++timeoutStallCount;
        qWarning().noquote() << tag("Socket Worker] DB frame stalled at") << available << "/" << blockSize
                             << "— abort and re-request";
        resetBlockSize();
        emit dbRxFrameDropped();
        return;
    }
    if (keepAliveAllowed)
        reconnectUISocket();
    else
        qInfo().noquote() << tag("Socket Worker] UI read timeout — drop frame, keep link (legacy UI-only)");
    resetBlockSize();
}

void BtSocketWorker::resetBlockSize()
{
    stopReadingTimer();
    if (isDbWorker()) {
        s_dbRxBusy = false;
        s_dbRxAvail = 0;
        s_dbRxLastProgressMs = 0;
        if (socket && socket->bytesAvailable() > 0) {
            qInfo().noquote() << tag("Socket Worker] resetBlockSize discarding") << socket->bytesAvailable()
                              << "stale RX bytes";
            socket->readAll();
        }
        // Acknowledgements already queued belong to messages received whole; they stay.
    }
    stream.resetStatus();
    rxPrefix.clear();
    innerLen = 0;
    prefixLogged = false;
    blockSize = 0;
    frameCompressed = false;
    lastProgressPercent = -1;
    timeoutMaxAvail = -1;
    timeoutStallCount = 0;
}

void BtSocketWorker::abortPartialDbFrame()
{
    if (!isDbWorker() || blockSize == 0)
        return;
    qWarning().noquote() << tag("Socket Worker] aborting stalled frame blockSize=") << blockSize
                         << "avail=" << (socket ? socket->bytesAvailable() : 0);
    resetBlockSize();
    emit dbRxFrameDropped();
}

// ------------------------------------------------------------------ acknowledgements

void BtSocketWorker::scheduleInfoAck(qint64 messageId)
{
    if (suppressInfoAcks) {
        qInfo().noquote() << tag("Socket Worker] suppress INFO_RECEIVED messageId=") << messageId;
        return;
    }
    ackQueue.append(messageId);
    if (!ackDrainScheduled) {
        ackDrainScheduled = true;
        QTimer::singleShot(wait(Waits::firstAck), this, &BtSocketWorker::drainOneAck);
    }
}

void BtSocketWorker::drainOneAck()
{
    if (ackQueue.isEmpty()) {
        ackDrainScheduled = false;
        return;
    }
    if (readWorking()) {
        QTimer::singleShot(wait(Waits::ackWhileWriting), this, &BtSocketWorker::drainOneAck);
        return;
    }
    const qint64 id = ackQueue.takeFirst();
    if (verbose)
        qDebug().noquote() << tag("Socket Worker - drainOneAck] messageId:") << id
                           << "remaining:" << ackQueue.size();
    sendRequest(DeviceMessage::acknowledgement(id));
    if (!ackQueue.isEmpty()) {
        QTimer::singleShot(wait(Waits::nextAck), this, &BtSocketWorker::drainOneAck);
        return;
    }
    ackDrainScheduled = false;
    emit dbOutboundInfoAckFlushed();
}

void BtSocketWorker::setSuppressInfoAcks(bool suppress)
{
    suppressInfoAcks = suppress;
    if (suppress) {
        ackQueue.clear();
        ackDrainScheduled = false;
    }
    qInfo().noquote() << tag("Socket Worker] suppressInfoAcks=") << (suppress ? "true" : "false");
}

// ------------------------------------------------------------------ receive progress

bool BtSocketWorker::isDbRxBusy()
{
    return s_dbRxBusy;
}

bool BtSocketWorker::isDbRxStalled(int ms)
{
    return s_dbRxBusy && (s_dbRxLastProgressMs <= 0 || now() - s_dbRxLastProgressMs >= ms);
}

bool BtSocketWorker::dbRxBusy()
{
    return isDbRxBusy();
}

void BtSocketWorker::setDbRxBusy(bool busy)
{
    if (busy) {
        s_dbRxBusy = true;
        s_dbRxLastProgressMs = now();
        return;
    }
    s_dbRxBusy = false;
    s_dbRxAvail = 0;
    s_dbRxLastProgressMs = 0;
}

void BtSocketWorker::noteDbRxActivity(qint64 avail)
{
    if (s_dbRxAvail < avail)
        s_dbRxLastProgressMs = now();
    s_dbRxAvail = int(qMin<qint64>(avail, std::numeric_limits<int>::max()));
}

// ------------------------------------------------------------------ sending

void BtSocketWorker::writeFrame(const QByteArray& frame, bool loopUntilWritten)
{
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
    {
        QMutexLocker locker(&sendMutex);
        sendInProgress = true;
    }
    const QByteArray json = QJsonDocument(request).toJson(QJsonDocument::Compact);
    const bool legacy = protocolFrameMode == LegacyQDataStreamFrame;
    if (socket && socket->state() == QBluetoothSocket::SocketState::ConnectedState) {
        writeFrame(legacy ? BtFrame::legacy(json) : BtFrame::raw(json), legacy);
        if (request.value(clientRequests.request).toString() == clientRequests.newSettings)
            startSendingTimer();
    }
    QMutexLocker locker(&sendMutex);
    sendInProgress = false;
}

void BtSocketWorker::sendBinaryPayload(QByteArray payload)
{
    {
        QMutexLocker locker(&sendMutex);
        sendInProgress = true;
    }
    if (socket && socket->state() == QBluetoothSocket::SocketState::ConnectedState) {
        writeFrame(BtFrame::raw(payload), false);
        if (verbose)
            qDebug().noquote() << tag("Socket Worker - sendBinaryPayload] bytes=") << payload.size();
    }
    QMutexLocker locker(&sendMutex);
    sendInProgress = false;
}

void BtSocketWorker::startSendingTimer()
{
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
    if (protocolFrameMode == LegacyQDataStreamFrame || !framingLocked || !keepAliveAllowed)
        return;
    if (!isUiWorker() || !socket || socket->state() != QBluetoothSocket::SocketState::ConnectedState ||
        awaitingPong)
        return;
    if (now() - lastActivityMs < wait(Waits::idleBeforePing))
        return;
    sendRequest(DeviceMessage::request(clientRequests.ping));
    awaitingPong = true;
    receivedSincePing = false;
    armTimer(pongTimer, wait(Waits::pongTimeout), true, &BtSocketWorker::onPongTimeout);
}

void BtSocketWorker::onPongTimeout()
{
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
    const QString responseName = DeviceMessage::responseName(response);
    const bool windowOpen = pairingTimer && pairingTimer->isActive();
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
        const QString answer = cipher.decryptToString(challenge);
        QJsonObject answerPayload;
        answerPayload.insert(pairingMsgKey, answer);
        sendRequest(DeviceMessage::request(clientRequests.pairingAccepted, answerPayload));
        if (windowOpen) {
            stopPairingTimer();
            startPairingTimer();
        }
        if (verbose)
            qDebug().noquote() << tag("Socket Worker] Socket is connecting to a device.");
        return true;
    }
    if (responseName == serverResponses.pairingAccepted) {
        if (windowOpen)
            stopPairingTimer();
        socketConnected();
        return true;
    }
    if (responseName == serverResponses.securityRequest) {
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
