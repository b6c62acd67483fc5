#pragma once

#include "btserviceinfo.h"
#include "btsocketworker.h"
#include "framepagesink.h"

#include <QBluetoothSocket>
#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <memory>

class QThread;

// A socket worker that runs on a thread of its own, so that reading, acknowledging
// and the keep-alive of its connection go on while its owner's thread is busy (a
// page being built on the interface thread). It offers the worker's calls and
// signals on the owner's thread: every call is queued to the worker, every signal
// comes back queued, in the order the worker emitted them. The worker, and with it
// the socket, is created, used and destroyed on that thread; destroying this object
// ends the worker (its socket is aborted) and waits for the thread.
class BtThreadedSocketWorker : public QObject
{
    Q_OBJECT
public:
    // Longest wait for the worker's thread to end.
    static constexpr int kStopWaitMs = 5000;

    explicit BtThreadedSocketWorker(QString name, QObject* parent = nullptr);
    ~BtThreadedSocketWorker() override;

    QString workerName() const { return name; }
    // Receive progress of the database connection, read on the owner's thread.
    bool isDbRxBusy() const;
    bool isDbRxStalled(int ms) const;

    void setServiceToConnect(BtServiceInfo service);
    void setFramePageSink(std::shared_ptr<FramePageSink> sink);
    void setPacedRequest(std::shared_ptr<PacedRequest> request);
    // The worker looks for a placed request, which it would not do by itself now.
    void lookForPacedRequest();
    void setProtocolFrameMode(BtSocketWorker::ProtocolFrameMode mode);
    void applyProtocolFrameMode(int mode);
    // Deletes this object once every report its worker sent before this call has
    // reached the owner; deleteLater() would drop those still on their way.
    void deleteAfterItsReports();

public slots:
    void connectToDevice();
    void disconnectFromDevice();
    void socketErrorDetected();
    void startPairingTimer();
    void sendRequest(QJsonObject request);
    void sendRequestText(QByteArray json);
    void sendBinaryPayload(QByteArray payload);
    void setSuppressInfoAcks(bool suppress);
    void resetBlockSize();
    void abortPartialDbFrame();

signals:
    void deviceConnected();
    void deviceDisconnected();
    void connectionError(QBluetoothSocket::SocketError e);
    void serverResponded(QJsonObject response);
    void framePageReceived(FramePage page);
    void protocolFrameModeDetected(int mode);
    void dbOutboundInfoAckFlushed();
    void bluetoothSecurityRequested();
    void badSecurityCode();
    void dbRxFrameDropped();

private:
    // Runs the call on the worker's thread, after every call posted before it.
    template <typename Call> void post(Call call);
    void relaySignals();

    const QString name;
    QThread* thread;
    // Touched on this thread only to post calls and to read the receive progress.
    BtSocketWorker* worker = nullptr;
};
