#pragma once

#include "btserviceinfo.h"
#include "devicemessage.h"
#include "framepage.h"
#include "framepagesink.h"
#include "pacedrequest.h"
#include "projectenums.h"
#include "t_clientrequests.h"
#include "t_serverresponses.h"

#include <QBluetoothAddress>
#include <QBluetoothHostInfo>
#include <QBluetoothLocalDevice>
#include <QBluetoothSocket>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class BtAdapter;
class BtScanner;
class BtThreadedSocketWorker;
class QTimer;

// The Bluetooth link to the device: adapter state, discovery, the paired devices
// and the control and database connections. Lives on the GUI thread; its owner
// creates it, connects to its signals and deletes it. Each connection's worker runs
// on a thread of its own, so a busy GUI thread never holds up the link.
class BtManager : public QObject
{
    Q_OBJECT
public:
    // Nominal waits in milliseconds. Every use passes through Intervals::ms, so
    // tests can run them faster.
    struct Waits
    {
        static constexpr int scanCycle = 2000;           // between the end of a scan and the next
        static constexpr int scanAfterIoError = 2000;    // a new scan after an input/output error
        static constexpr int connectAfterScanStop = 500; // the scanner or an old worker lets go
        static constexpr int connectDiscovered = 200;    // a device of this scan, no scanner running
        static constexpr int firstReconnect = 1000;      // doubled for each further attempt
        static constexpr int longestReconnect = 30000;
        static constexpr int dbAfterFirmware = 150;   // database connection after the firmware gate
        static constexpr int dbSoftResetFirst = 1000; // database reconnect of a soft reset
        static constexpr int dbSoftResetStep = 500;   // added per failed reconnect
    };
    static constexpr int kReconnectAttempts = 3;
    static constexpr int kDbSoftResetRetries = 3;
    static constexpr const char* kScanNamePrefix = "Brenvik Solo";
    static constexpr const char* kPairedDevicesFile = "pairedDevices.json";

    struct PairedDeviceInfo
    {
        BtServiceInfo serviceInfo;
        QDateTime lastConnection;
        QString alias;
    };

    explicit BtManager(QString dataDir, QObject* parent = nullptr);
    ~BtManager() override;

    // True when the platform lists NO local Bluetooth adapter.
    static bool checkLocalAdapterAvailability();
    // True only while the default adapter is exactly connectable.
    static bool checkMacHostMode();

    int getInitialState() const;
    int getState() const { return state; }
    void turnBluetoothOnOff(bool on);
    void stopScanning();

    // Control connection.
    void connectToDevice(QString mac);
    void disconnectFromDevice();
    void socketErrorDetected();
    virtual bool hasUiWorker() const { return uiWorker != nullptr; }
    bool hasDbWorker() const { return dbWorker != nullptr; }

    // Request routing. Virtual so that tests can stand in for the link.
    // Sends a {"request", "payload"} message on the connection its name belongs to;
    // false when a control-connection message finds no control-connection worker.
    virtual bool sendRequestToServer(QJsonObject request);
    // A frame page request; on a connected database connection it goes out as text,
    // without a JSON object to build and write, otherwise as sendRequestToServer.
    bool sendFramePageRequest(const DeviceMessage::FramePageRequest& request);
    // A frame page request that the database connection's worker sends by itself once
    // `due` has passed, `beforeSend` run on its thread right before; false, placing
    // nothing, without a connected database connection. A request placed replaces
    // one not yet sent. Virtual so that tests can stand in for the link.
    virtual bool placeFramePageRequest(const DeviceMessage::FramePageRequest& request, QDeadlineTimer due,
                                       std::function<void()> beforeSend);
    // False when no placed request was left to take back: it has been sent.
    virtual bool takeBackFramePageRequest();
    // One binary frame; false when it belongs on the database connection and there is none.
    virtual bool sendBinaryRequestToServer(QByteArray data);
    // Carries later file transfers on the control connection (true) or the database one.
    virtual void setFileTransferUsesUiSocket(bool useUiSocket);
    virtual void setDbInfoAckSuppressed(bool suppressed);

    // Paired devices.
    bool loadPairedDevices();
    bool savePairedDevices();
    // "alias,address" entries joined by ";", most recently connected first.
    QString getPairedDevices(bool emitSignal);
    void addPairedDevice(BtServiceInfo service);
    void deletePairedDevice(QString mac);
    static void jsonToDevInfo(const QJsonObject& object, PairedDeviceInfo& info);
    static void devInfoToJson(const PairedDeviceInfo& info, QJsonObject& object);

    // Database connection.
    // Firmware 8.1.0 or later (true): new framing on both connections and a database connection.
    virtual void lockProtocolFromFirmware(bool newFirmware);
    void scheduleConnectToDatabaseService(int ms);
    BtServiceInfo createDbService() const;
    // Where the database connection's workers put the frame pages they decode before
    // framePageReceived: set before the connection opens. Virtual so that tests can
    // stand in for the link.
    virtual void setFramePageSink(std::shared_ptr<FramePageSink> sink);
    void resetDbSocketFrameParser();
    void abortPartialDbFrame();
    // Receive progress of the database connection, for the sync watchdog: a frame
    // is being read, and no byte of it arrived for `ms` milliseconds.
    virtual bool isDbFrameBeingReceived() const;
    virtual bool isDbFrameReceiveStalled(int ms) const;

signals:
    void killBtManager();
    void bluetoothStatusChanged(int status, QString name, QString mac, QString error);
    void pairedDevicesListChanged(QString nameMacList);
    void connectionErrorOccurred(ProjectEnums::BluetoothConnectionError e);
    void scanErrorOccurred(ProjectEnums::BluetoothScanError e);
    void serverResponded(QJsonObject response);
    // A batch of frames from either connection, in its place among the responses.
    void framePageReceived(FramePage page);
    void bluetoothSecurityRequested();
    void badSecurityCode();
    void startTimer();
    void dbConnectionEstablished();
    void dbOutboundInfoAckFlushed();
    void dbRxFrameDropped();
    void uiSocketSendData(QJsonObject data);
    void uiSocketSendBinary(QByteArray data);
    void dbSocketSendData(QJsonObject data);
    void dbSocketSendBinary(QByteArray data);
    void startScanningStarted();
    void bluetoothOffMac();
    void resetDatabaseConnectionRequired();

public slots:
    void startScanning();

    void bluetoothTurnedOn();
    void bluetoothTurnedOff();
    void bluetoothTurnedOffMac();
    void localDeviceModeChange(QBluetoothLocalDevice::HostMode state);
    void localDevicePairingError(QBluetoothLocalDevice::Error error);
    void localDevicePairingFinished(QBluetoothAddress address, QBluetoothLocalDevice::Pairing pairing);
    void setScanningMode();
    void deviceFound(BtServiceInfo servInfo);
    void scanFinished();
    void scanCancelled();
    void scanErrorHandler(ProjectEnums::BluetoothScanError e);
    void startConnecting();
    void connectionEstablished();
    void uiConnectionClosed();
    void dbConnectionClosed();
    void connectionError(QBluetoothSocket::SocketError e);
    void connectToDatabaseService();
    void handleDbConnectionEstablished();
    void resetDatabaseConnection();
    void attemptReconnectNow();
    void onUiServerResponded(QJsonObject response);
    void onProtocolFrameModeDetected(int mode);
    void setAlias(QString alias);

private:
    void setState(int newState);
    void scheduleMacStartConnecting(int ms);
    void dropStaleMacSocketWorkers();
    void releaseWorker(BtThreadedSocketWorker*& worker);
    void disconnectWorkersLater();
    void scheduleReconnectAttempt();
    void giveUpReconnecting();
    // The synchronisation's requests that wait for the database connection: one that is
    // reset forgets them, and the synchronisation asks again once it is back.
    void dropPendingSyncRequests(const char* why);
    void dropPendingDbRequests(const char* why);
    bool isDatabaseWorker(QObject* object) const;
    void handleDbConnectionError();
    void startDbSoftReset(bool reconnectScheduled);
    void endDbSoftReset();
    void scheduleDbSoftResetReconnect(int delay);
    void applyFramingToWorkers(int mode, QObject* except);
    QString pairedDevicesPath() const;
    void keepUnreadablePairedDevicesFile(const QString& reason);

    QString dataDir;
    int state = ProjectEnums::BTOFF;
    QList<QBluetoothHostInfo> localAdapters;
    BtAdapter* localDevice = nullptr;
    BtThreadedSocketWorker* uiWorker = nullptr;
    BtThreadedSocketWorker* dbWorker = nullptr;
    BtServiceInfo serviceInfo;
    t_ClientRequests clientRequests;
    t_ServerResponses serverResponses;
    BtScanner* scanner = nullptr;
    QList<PairedDeviceInfo> pairedDevices;
    QList<BtServiceInfo> discoveredServices;
    bool verbose = false;

    // Control connection and reconnection.
    QString targetMac;
    bool userDisconnect = false;
    int reconnectAttempts = 0;
    bool reconnectScheduled = false;
    bool reconnecting = false;
    int protocolAttempts = 0;
    bool handshakeOk = false;
    int uiProtocolMode = 0;
    unsigned int connectGeneration = 0;
    QTimer* reconnectTimer = nullptr;

    // Routing.
    bool fileTransferUsesUiSocket = false;
    QList<QJsonObject> pendingDbRequests;

    // Database connection.
    bool dbConnected = false;
    bool dbConnectScheduled = false;
    bool dbAllowedByFirmware = false;
    bool dbResetRequested = false;
    bool dbSoftResetActive = false;
    int dbSoftResetRetries = 0;
    bool dbSoftResetScheduled = false;
    std::shared_ptr<FramePageSink> framePageSink;
    // Shared by the database connections' workers, one after the other.
    std::shared_ptr<PacedRequest> pacedRequest = std::make_shared<PacedRequest>();
};
