#pragma once

#include "devicesimoptions.h"
#include "simfiletransfer.h"
#include "t_clientrequests.h"
#include "t_serverresponses.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>

class QTcpSocket;

// One connection of the simulated device to the application, on the control or the
// database service: it cuts the application's bytes into frames, answers the pairing
// exchange and pings, notes acknowledgements, and writes the device's frames in the
// configured framing with the configured fault.
class SimConnection : public QObject
{
    Q_OBJECT
public:
    enum class PairingState { AwaitingAnswer, AwaitingCode, Linked, Rejected };
    struct ReceivedRequest
    {
        DeviceSimOptions::Framing framing;
        QJsonObject request;
    };

    SimConnection(QTcpSocket* socket, DeviceSimOptions::Service service, const DeviceSimOptions& options,
                  QObject* parent = nullptr);

    DeviceSimOptions::Service service() const { return m_service; }
    PairingState pairingState() const { return m_pairing; }
    bool isOpen() const;
    // Message ids the application acknowledged, in arrival order (-1: without an id).
    QList<qint64> acknowledgements() const { return m_acknowledgements; }
    // Every JSON request received, with the framing it came in (a legacy device also
    // reads raw frames, as it must for binary payloads; a raw device reads only raw).
    QList<ReceivedRequest> receivedRequests() const { return m_receivedRequests; }
    int pingsReceived() const { return m_pings; }
    // What the device's side of the file transfers received and answered.
    const SimFileTransfer& fileTransfers() const { return m_files; }

    // Sends {"response": name, "payload": payload, "messageId": n} with the next id
    // and returns that id.
    qint64 sendMessage(const QString& response, const QJsonObject& payload = {});
    // Takes the id of the next message for a payload built elsewhere (a database batch).
    qint64 takeMessageId() { return m_nextMessageId++; }
    // Writes a frame around any payload (a database batch, a chunk, broken data).
    void sendPayload(const QByteArray& payload);
    // Writes bytes as they are, without framing and without the fault.
    void sendRaw(const QByteArray& bytes);
    // Closes the connection as the device would when it goes away.
    void drop();

signals:
    void requestReceived(const QJsonObject& request);
    void acknowledged(qint64 messageId);
    void linked();
    void rejected();
    void closed();
    // The device accepted a configuration or firmware package and restarts to apply it.
    void restarting();

private:
    void onReadyRead();
    bool takeFrame(QByteArray* payload, DeviceSimOptions::Framing* framing);
    void handleRequest(const QJsonObject& request);
    void sendTransferReplies(const QList<SimFileTransfer::Reply>& replies);
    void handlePairingAnswer(const QJsonObject& request);
    void handleSecurityCode(const QJsonObject& request);
    void sendPairingChallenge();
    void sendResponse(const QJsonObject& response);
    // A response of the name alone (the pairing verdicts, "pong").
    void sendVerdict(const QString& response);
    QByteArray frame(const QByteArray& payload) const;
    void writeFrame(const QByteArray& payload);

    QTcpSocket* m_socket;
    DeviceSimOptions::Service m_service;
    DeviceSimOptions m_options;
    t_ClientRequests m_requests;
    t_ServerResponses m_responses;
    QByteArray m_received;
    QString m_challenge;
    PairingState m_pairing = PairingState::AwaitingAnswer;
    qint64 m_nextMessageId = 1;
    int m_framesWritten = 0;
    bool m_muted = false; // after a stall or a silent fault
    QByteArray m_heldBack;
    QList<qint64> m_acknowledgements;
    QList<ReceivedRequest> m_receivedRequests;
    int m_pings = 0;
    SimFileTransfer m_files; // log export, configuration import and firmware on the control service
};
