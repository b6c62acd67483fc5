/*
 * Plays the device on one accepted socket. Received bytes collect in a buffer, takeFrame() cuts
 * whole frames from it, and onReadyRead() passes JSON to handleRequest() and file transfer frames
 * to the transfer simulation. The constructor opens the pairing, which moves from AwaitingAnswer,
 * by way of AwaitingCode when a code is asked for, to Linked or Rejected. Replies end in
 * writeFrame(), the one place that numbers frames and injects faults; sendRaw() alone goes round
 * it.
 */
#include "simconnection.h"

#include "btfiletransfercodec.h"
#include "btframe.h"
#include "communicationencryption.h"
#include "deploymentsettings.h"
#include "devicemessage.h"

#include <QDebug>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>

namespace {
const QString kPairingMsg = QStringLiteral("pairingMsg");

// Derives the transfer settings of one connection from the device options. The log archive comes
// from a generator started with the seed, so every connection with the same seed and size offers
// the same bytes.
SimFileTransfer::Options transferOptions(const DeviceSimOptions& options)
{
    SimFileTransfer::Options transfer;
    QRandomGenerator generator(options.seed);
    transfer.logArchive.resize(options.logArchiveBytes);
    for (char& byte : transfer.logArchive)
        byte = char(generator.bounded(256));
    transfer.fault = options.transferFault;
    transfer.faultIn = options.transferFaultIn;
    // A refusal answers the request itself, before there are chunks, so it is moved to position 0
    // whatever --transfer-fault-at says; its default of 1 would otherwise apply.
    transfer.faultAt = options.transferFault == SimFileTransfer::Fault::Refuse ? 0 : options.transferFaultAt;
    return transfer;
}

const char* serviceName(DeviceSimOptions::Service service)
{
    return service == DeviceSimOptions::Service::Control ? "control" : "database";
}
} // namespace

SimConnection::SimConnection(QTcpSocket* socket, DeviceSimOptions::Service service,
                             const DeviceSimOptions& options, QObject* parent)
    : QObject(parent)
    , m_socket(socket)
    , m_service(service)
    , m_options(options)
    , m_files(transferOptions(options))
{
    // Makes the connection the owner of the socket, so the socket is deleted along with it.
    m_socket->setParent(this);
    // Each frame goes out at once, as over RFCOMM, not held back for a TCP acknowledgement.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(m_socket, &QIODevice::readyRead, this, &SimConnection::onReadyRead);
    connect(m_socket, &QAbstractSocket::disconnected, this, [this] {
        qInfo() << "[devicesim]" << serviceName(m_service) << "connection closed";
        emit closed();
    });
    qInfo() << "[devicesim]" << serviceName(m_service) << "connection opened";
    // The device speaks first: the challenge is frame 1 of every connection, which is what
    // --fault-at counts from.
    sendPairingChallenge();
}

bool SimConnection::isOpen() const
{
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

// ------------------------------------------------------------------ reading

void SimConnection::onReadyRead()
{
    // TCP keeps no frame boundaries: one signal may bring half a frame or several. The loop below
    // takes out every complete frame, and the rest stays in the buffer for the next signal.
    m_received.append(m_socket->readAll());
    QByteArray payload;
    DeviceSimOptions::Framing framing = DeviceSimOptions::Framing::Raw;
    while (takeFrame(&payload, &framing)) {
        const QJsonDocument document = QJsonDocument::fromJson(payload);
        // Transfer frames are looked for only in what is not a JSON object, and only on the
        // control service. On the database service such a frame is logged and ignored like other
        // binary data.
        if (!document.isObject() && BtFileTransferCodec::isBvtf(payload) &&
            m_service == DeviceSimOptions::Service::Control) {
            sendTransferReplies(m_files.handleFrame(payload));
            continue;
        }
        if (!document.isObject()) {
            qInfo() << "[devicesim]" << serviceName(m_service) << "binary frame of" << payload.size()
                    << "bytes ignored";
            continue;
        }
        // A mismatch is only logged and the request is still handled. The framing is also kept
        // with the recorded request below.
        if (framing != m_options.framing)
            qWarning() << "[devicesim]" << serviceName(m_service)
                       << "request in raw framing on a legacy link:"
                       << document.object().value(m_requests.request).toString();
        // Recorded before it is handled, so whoever reacts to requestReceived() already finds the
        // request in the list.
        m_receivedRequests.append(ReceivedRequest{framing, document.object()});
        handleRequest(document.object());
    }
}

// The application writes JSON in the connection's framing and binary payloads always
// raw; a legacy frame is told apart by its inner length equal to the outer one.
bool SimConnection::takeFrame(QByteArray* payload, DeviceSimOptions::Framing* framing)
{
    if (m_received.size() < 4)
        return false;
    const quint32 length = BtFrame::readLengthWord(m_received.constData());
    // After a bad length word there is no telling where the next frame starts, so the buffer is
    // thrown away and the link closed instead of searching for one.
    if (!BtFrame::isValidLength(length)) {
        qWarning() << "[devicesim]" << serviceName(m_service) << "invalid length word" << Qt::hex << length
                   << "- closing";
        m_received.clear();
        m_socket->disconnectFromHost();
        return false;
    }
    qsizetype offset = 4;
    // A legacy frame carries its length twice. With a length of 10, the words 10 and 10 put the
    // payload at offset 8 and the frame takes 18 bytes; if the second word differs, it is already
    // payload, the offset stays 4 and the frame takes 14. On a raw link the second word is not
    // examined, so a payload that happens to start with its own length stays whole.
    if (m_options.framing == DeviceSimOptions::Framing::Legacy) {
        if (m_received.size() < 8)
            return false;
        if (BtFrame::readLengthWord(m_received.constData() + 4) == length)
            offset = 8;
    }
    // Nothing has been removed so far, so an incomplete frame is simply read again from its length
    // word when more bytes arrive.
    if (m_received.size() < offset + qsizetype(length))
        return false;
    *payload = m_received.mid(offset, length);
    *framing = offset == 8 ? DeviceSimOptions::Framing::Legacy : DeviceSimOptions::Framing::Raw;
    m_received.remove(0, offset + length);
    return true;
}

// Announces the request before answering it, so a directly connected listener runs ahead of the
// built-in reply. Pairing, acknowledgements and pings are handled here for both services. Other
// requests go to the file transfers on the control service, while on the database service they are
// left to the listeners of requestReceived().
void SimConnection::handleRequest(const QJsonObject& request)
{
    emit requestReceived(request);
    const QString name = request.value(m_requests.request).toString();
    if (name == m_requests.pairingAccepted) {
        handlePairingAnswer(request);
    } else if (name == m_requests.securityResponse) {
        handleSecurityCode(request);
    } else if (name == m_requests.informationReceived) {
        const qint64 messageId = DeviceMessage::messageId(request.value(m_requests.payload).toObject());
        m_acknowledgements.append(messageId);
        emit acknowledged(messageId);
    } else if (name == m_requests.ping) {
        // Counted even when --no-pong suppresses the answer, so the count shows that pings
        // arrived.
        ++m_pings;
        if (m_options.answerPings)
            sendVerdict(m_responses.pong);
    } else if (m_service == DeviceSimOptions::Service::Control) {
        sendTransferReplies(m_files.handleRequest(request));
    }
}

void SimConnection::sendTransferReplies(const QList<SimFileTransfer::Reply>& replies)
{
    for (const SimFileTransfer::Reply& reply : replies) {
        // A reply holds either a binary frame or JSON; the frame goes out as it is, without a
        // message id.
        if (!reply.frame.isEmpty()) {
            sendPayload(reply.frame);
            continue;
        }
        // Chunk acknowledgements carry no id; everything else does.
        QJsonObject message = reply.json;
        const bool chunkAck =
            message.value(m_responses.payload).toObject().value("transferChunkAck").toBool();
        if (!chunkAck)
            message.insert(m_requests.messageId, takeMessageId());
        sendResponse(message);
        const QString response = message.value(m_responses.response).toString();
        // Only a payload that is the string "OK" announces the restart; for an object toString()
        // is empty. The signal follows the sending, so the result is written before anyone acts on
        // the restart.
        if ((response == QLatin1String("fileResult") || response == QLatin1String("firmwareUpdateResult")) &&
            message.value(m_responses.payload).toString() == QLatin1String("OK"))
            emit restarting();
    }
}

// ------------------------------------------------------------------ pairing

void SimConnection::sendPairingChallenge()
{
    // A new random number for each connection, as lowercase hex digits. The plain text is kept
    // because the other side has to decipher the challenge and send back exactly this.
    m_challenge = QString::number(QRandomGenerator::global()->generate64(), 16);
    const quint64 key = DeploymentSettings::pairingKey();
    // Inverting every bit gives a key that differs from the right one whatever its value.
    CommunicationEncryption cipher(m_options.wrongKey ? ~key : key);
    const QJsonObject payload{{kPairingMsg, cipher.encryptToString(m_challenge)}};
    sendResponse(
        QJsonObject{{m_responses.response, m_responses.pairingRequested}, {m_responses.payload, payload}});
}

void SimConnection::handlePairingAnswer(const QJsonObject& request)
{
    // Only the first answer counts. A repeated or late one gets no verdict and cannot change a
    // pairing that is already decided.
    if (m_pairing != PairingState::AwaitingAnswer)
        return;
    const QString answer = request.value(m_requests.payload).toObject().value(kPairingMsg).toString();
    if (answer != m_challenge) {
        m_pairing = PairingState::Rejected;
        qInfo() << "[devicesim]" << serviceName(m_service) << "pairing answer is wrong";
        sendVerdict(m_responses.pairingRejected);
        emit rejected();
        return;
    }
    // The user types the code once, for the control service; the database service
    // follows the linked control service.
    if (!m_options.securityCode.isEmpty() && m_service == DeviceSimOptions::Service::Control) {
        m_pairing = PairingState::AwaitingCode;
        sendVerdict(m_responses.securityRequest);
        return;
    }
    // The state changes and the verdict is sent before linked() is emitted, so whatever a listener
    // sends in response comes after the verdict.
    m_pairing = PairingState::Linked;
    sendVerdict(m_responses.pairingAccepted);
    emit linked();
}

void SimConnection::handleSecurityCode(const QJsonObject& request)
{
    // A code that arrives before the right pairing answer, or after the verdict, is ignored. There
    // is one try: a wrong code ends in Rejected.
    if (m_pairing != PairingState::AwaitingCode)
        return;
    if (request.value(m_requests.payload).toString() != m_options.securityCode) {
        m_pairing = PairingState::Rejected;
        sendVerdict(m_responses.pairingRejected);
        emit rejected();
        return;
    }
    m_pairing = PairingState::Linked;
    sendVerdict(m_responses.pairingAccepted);
    emit linked();
}

// ------------------------------------------------------------------ writing

qint64 SimConnection::sendMessage(const QString& response, const QJsonObject& payload)
{
    // The id is used up and returned even when a fault or a closed link keeps the message from
    // going out.
    const qint64 id = m_nextMessageId++;
    QJsonObject message{{m_responses.response, response}, {m_requests.messageId, id}};
    if (!payload.isEmpty())
        message.insert(m_responses.payload, payload);
    sendResponse(message);
    return id;
}

void SimConnection::sendVerdict(const QString& response)
{
    sendResponse(QJsonObject{{m_responses.response, response}});
}

void SimConnection::sendResponse(const QJsonObject& response)
{
    writeFrame(QJsonDocument(response).toJson(QJsonDocument::Compact));
}

void SimConnection::sendPayload(const QByteArray& payload)
{
    writeFrame(payload);
}

// Writes the bytes as given: no framing, no frame number and no fault, and it still writes after a
// fault has muted writeFrame().
void SimConnection::sendRaw(const QByteArray& bytes)
{
    if (isOpen())
        m_socket->write(bytes);
}

void SimConnection::drop()
{
    // Bytes already handed to the socket are still written before it closes; closed() follows from
    // the disconnected signal.
    m_socket->disconnectFromHost();
}

QByteArray SimConnection::frame(const QByteArray& payload) const
{
    if (m_options.framing == DeviceSimOptions::Framing::Legacy)
        return BtFrame::legacy(payload);
    return m_options.compress ? BtFrame::compressed(payload) : BtFrame::raw(payload);
}

void SimConnection::writeFrame(const QByteArray& payload)
{
    // Counted before the checks, so frames that are swallowed also take a number. As the number
    // only rises, a fault hits at most one frame of a connection directly.
    const int number = ++m_framesWritten;
    if (m_muted || !isOpen())
        return;
    QByteArray bytes = frame(payload);
    const bool faulted = m_options.fault != DeviceSimOptions::Fault::None &&
                         m_options.faultService == m_service && number == m_options.faultAt;
    if (faulted) {
        switch (m_options.fault) {
        case DeviceSimOptions::Fault::Drop:
            qInfo() << "[devicesim] fault: dropping the" << serviceName(m_service) << "link at frame"
                    << number;
            drop();
            return;
        case DeviceSimOptions::Fault::Silent:
            qInfo() << "[devicesim] fault: silent from frame" << number;
            m_muted = true;
            return;
        case DeviceSimOptions::Fault::Stall:
            qInfo() << "[devicesim] fault: stalling frame" << number;
            m_muted = true;
            // Halves the framed bytes, length word included: of 100 bytes, 50 go out. The other
            // side is left waiting for the rest, as the muting holds back all later frames.
            bytes.truncate(bytes.size() / 2);
            break;
        case DeviceSimOptions::Fault::BadLength:
            qInfo() << "[devicesim] fault: bad length word on frame" << number;
            // Overwrites the first four bytes in place, after framing; in a legacy frame the
            // second length word keeps its right value.
            qToBigEndian<quint32>(0x7FFFFFFFu, bytes.data());
            break;
        case DeviceSimOptions::Fault::Merge:
            qInfo() << "[devicesim] fault: frame" << number << "waits for the next one";
            // Kept until another frame is written; if none follows, this one is never sent.
            m_heldBack = bytes;
            return;
        case DeviceSimOptions::Fault::None:
            break;
        }
    }
    // The held frame goes in front, so the order is kept, and both leave in a single write: with
    // --fault-at 3, frames 3 and 4 go together.
    if (!m_heldBack.isEmpty()) {
        bytes.prepend(m_heldBack);
        m_heldBack.clear();
    }
    m_socket->write(bytes);
}
