#pragma once

#include "btframeparser.h"
#include "btreceiveprogress.h"
#include "btserviceinfo.h"
#include "framepage.h"
#include "framepagesink.h"
#include "pacedrequest.h"
#include "t_clientrequests.h"
#include "t_serverresponses.h"

#include <QBluetoothSocket>
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

#include <memory>

class BtSocket;
class QSocketNotifier;
class QTimer;

// One connection to the device: "UI" (control) or "DB" (database). It connects,
// answers the device's pairing challenge, reads frames through its BtFrameParser
// (raw or legacy framing, detected from the first frame and then locked), passes
// every device message on by serverResponded, acknowledges it at a paced rate, writes
// requests and binary payloads, and on the control connection keeps an idle link
// alive with pings. It works on the thread it lives on; the Bluetooth manager runs
// each worker on a thread of its own (BtThreadedSocketWorker).
class BtSocketWorker : public QObject
{
    Q_OBJECT
public:
    enum ProtocolFrameMode { NewRawFrame = 0, LegacyQDataStreamFrame = 1 };
    Q_ENUM(ProtocolFrameMode)

    // Nominal waits in milliseconds. Every use passes through Intervals::ms, so
    // tests can run them faster.
    struct Waits
    {
        static constexpr int pairingWindow = 3000;
        static constexpr int readTimeout = 20000;
        static constexpr int dbFrameReadTimeout = 4000;
        static constexpr int largeFrameReadTimeout = 900000;
        static constexpr int newSettingsReply = 5000;
        static constexpr int pingPeriod = 15000;
        static constexpr int idleBeforePing = 30000;
        static constexpr int pongTimeout = 8000;
        static constexpr int reconnectThrottle = 3000;
        static constexpr int firstAck = 10;
        static constexpr int ackWhileWriting = 25;
        static constexpr int nextAck = 0;
    };
    // Frames above this size get the long read time-out.
    static constexpr quint32 kLargeFrame = 262144;
    // Frames above this size log their size and progress.
    static constexpr quint32 kProgressLoggedFrame = 5000;

    explicit BtSocketWorker(QString name);
    ~BtSocketWorker() override;

    QString workerName() const { return name; }
    void setServiceToConnect(BtServiceInfo service);
    // Where decoded frame pages go before framePageReceived; none at first.
    void setFramePageSink(std::shared_ptr<FramePageSink> sink);
    // Where requests wait that this worker sends by itself at their time; none at first.
    void setPacedRequest(std::shared_ptr<PacedRequest> request);
    ProtocolFrameMode frameMode() const { return ProtocolFrameMode(parser.framing()); }
    bool isFramingLocked() const { return parser.isLocked(); }
    bool isKeepAliveAllowed() const { return keepAliveAllowed; }

    bool readWorking();
    bool firmwareVersionLowerThan(const QString& a, const QString& b) const;

    // Receive progress of the database connection (always idle on the control
    // connection), read by the synchronisation's watchdog through the manager.
    bool isDbRxBusy() const { return rxProgress.isBusy(); }
    bool isDbRxStalled(int ms) const { return rxProgress.isStalled(ms); }

public slots:
    void connectToDevice();
    void disconnectFromDevice();
    void socketConnected();
    void socketDisconnected();
    void socketStatusChanged(QBluetoothSocket::SocketState state);
    void socketError(QBluetoothSocket::SocketError error);
    void socketErrorDetected();
    void reconnectUISocket();
    void startPairingTimer();
    void stopPairingTimer();

    void setProtocolFrameMode(BtSocketWorker::ProtocolFrameMode mode);
    void applyProtocolFrameMode(int mode);

    void readSocketData();
    void startReadingTimer();
    void stopReadingTimer();
    void onReadingTimeout();
    void resetBlockSize();
    void abortPartialDbFrame();
    void drainOneAck();
    // Arms the send of a placed request for its time.
    void lookForPacedRequest();
    void setSuppressInfoAcks(bool suppress);

    void sendRequest(QJsonObject request);
    // A request already in its compact JSON text.
    void sendRequestText(QByteArray json);
    void sendBinaryPayload(QByteArray payload);
    void startSendingTimer();
    void stopSendingTimer();
    void startKeepAlive();
    void stopKeepAlive();
    void sendPing();
    void onPongTimeout();

    bool handlePairingRequest(QJsonObject response);

signals:
    // Emitted on request, after every report before it (see BtThreadedSocketWorker).
    void reportsFlushed();
    void deviceConnected();
    void deviceDisconnected();
    void connectionError(QBluetoothSocket::SocketError e);
    void serverResponded(QJsonObject response);
    // A batch of frames, decoded straight into a page instead of a "databaseAbe" or
    // "databaseKer" response; it keeps its place among the responses.
    void framePageReceived(FramePage page);
    void protocolFrameModeDetected(int mode);
    void dbOutboundInfoAckFlushed();
    void bluetoothSecurityRequested();
    void badSecurityCode();
    void dbRxFrameDropped();

private:
    bool isDbWorker() const { return name == QLatin1String("DB"); }
    bool isUiWorker() const { return name == QLatin1String("UI"); }
    QString tag(const char* text) const;

    void noteFramingSettled(const BtFrameParser::Frame& frame);
    bool noteFirmware(const QJsonObject& message, ProtocolFrameMode framing);
    void scheduleInfoAck(qint64 messageId, BtFrameParser::Framing framing);
    void scheduleDrain(int nominalMs);
    void endAckDrain();
    void sendPacedRequest();
    void onPacedRequestAlarm();

    void readFrames();
    void noteFrameStarted();
    void waitForMoreBytes();
    void dispatchPayload(const QByteArray& payload, BtFrameParser::Framing framing);
    void dispatchJson(const QByteArray& payload, BtFrameParser::Framing framing);
    void dispatchLegacyFrame(const QByteArray& payload);
    void passFramePageOn(FramePage page);
    void sendLegacyAck(qint64 messageId);
    void noteProgress(qint64 received, qint64 total);
    void writeRequest(const QJsonObject& request, BtFrameParser::Framing framing);
    void writeAcknowledgement(qint64 messageId, BtFrameParser::Framing framing);
    // Writes the JSON text in the framing; false, writing nothing, without a connected socket.
    bool writeJson(const QByteArray& json, BtFrameParser::Framing framing);
    void writeFrame(const QByteArray& frame, bool loopUntilWritten);
    void clearFraming();
    void releaseSocket();
    void armTimer(QTimer*& timer, int ms, bool singleShot, void (BtSocketWorker::*slot)());
    static void discardTimer(QTimer*& timer);

    QString name;
    BtSocket* socket = nullptr;
    QTimer* pairingTimer = nullptr;
    QTimer* readingTimer = nullptr;
    QTimer* sendingTimer = nullptr;
    QTimer* pingTimer = nullptr;
    QTimer* pongTimer = nullptr;
    QTimer* ackTimer = nullptr;
    bool awaitingPong = false;
    qint64 lastActivityMs = 0;
    bool receivedSincePing = false;
    qint64 lastReconnectMs = 0;
    bool intentionalDisconnect = false;
    bool disconnectHandled = false;
    BtServiceInfo service;
    BtFrameParser parser;
    // An acknowledgement goes out in the framing its message came in, even when the
    // connection's framing changed in between.
    struct PendingAck
    {
        qint64 messageId;
        BtFrameParser::Framing framing;
    };
    QList<PendingAck> ackQueue;
    bool ackDrainScheduled = false;
    bool suppressInfoAcks = false;
    int lastProgressPercent = -1;
    qint64 timeoutMaxAvail = -1;
    int timeoutStallCount = 0;
    t_ServerResponses serverResponses;
    t_ClientRequests clientRequests;
    QString pairingMsgKey;
    bool sendInProgress = false;
    QMutex sendMutex;
    bool verbose = false;
    bool keepAliveAllowed = false;
    BtReceiveProgress rxProgress;
    std::shared_ptr<FramePageSink> frameSink;
    std::shared_ptr<PacedRequest> pacedRequest;
    QTimer* pacedTimer = nullptr;
    // Watches the placed request's alarm; goes before the request that holds it.
    QSocketNotifier* pacedAlarm = nullptr;
};
