#pragma once

#include "framepage.h"
#include "projectenums.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>

class BtManager;
class DeviceShadowManager;
class DeviceSynchronisation;

// The device session: the Bluetooth link with the status and the controls the
// screens use, and the dispatch of every device message. It owns the device shadow
// and the synchronisation; the concerns beside it (the priority transfers, the
// inactivity logout) hear of the link and of their messages through its signals.
class DeviceSession : public QObject
{
    Q_OBJECT
public:
    DeviceSession(const QString& bluetoothDir, const QString& patientsDir, QObject* parent = nullptr);
    ~DeviceSession() override;

    // Sets the Bluetooth link up when the platform lists a local adapter, or waits
    // until the adapter can connect.
    void start();

    DeviceShadowManager& shadow() const { return *m_shadow; }
    DeviceSynchronisation& synchronisation() const { return *m_sync; }

    // Takes over `manager` (and its ownership) as the Bluetooth link: used by the
    // Bluetooth set-up, and by tests that drive the session with a stand-in link.
    void adoptBluetoothManager(BtManager* manager);
    BtManager* btManager() const { return m_btManager; }

    int bluetoothStatus() const { return m_bluetoothStatus; }
    bool isConnected() const { return m_bluetoothStatus == ProjectEnums::CONNECTED; }
    QString pairedDevicesList() const { return m_pairedDevicesList; }
    QString alias() const { return m_alias; }
    bool isNoLocalAdapterAvailable() const { return m_noLocalAdapter; }
    // Connection errors wait until the not-connected page exists.
    void setNotConnectedPageActive(bool isActive) { m_notConnectedPageShown = isActive; }
    // The user is ending the connection: what the link reports next is not an error.
    void manualDisconnectCheck() { m_manualDisconnect = true; }
    void getBluetoothStatus() { emit bluetoothStatusRetrieved(m_bluetoothStatus); }

    // --- Bluetooth controls ---
    void turnBtOnOff(bool onOff);
    void startScanning();
    void stopScanning();
    void deletePairedDevice(const QString& macAddress);
    void connectToDevice(const QString& macAddress);
    void disconnectFromDevice();
    void sendBtSecurityCode(const QString& securityCode);
    void setAlias(const QString& alias);

public slots:
    // What the Bluetooth manager reports.
    void updateBluetoothStatus(int status, QString name, QString mac, QString error);
    void updateListOfPairedDevices(QString pairedDevices);
    void handleBtConnectionError(ProjectEnums::BluetoothConnectionError error);
    void handleBtScanError(ProjectEnums::BluetoothScanError error);
    void handleBtServerResponse(QJsonObject response);
    void handleFramePage(FramePage page);
    void checkLocalAdapterMacSlot();

signals:
    void bluetoothStatusChanged(int status, QString name, QString mac, QString error);
    void bluetoothStatusRetrieved(int status);
    void pairedDevicesListChanged(QString pairedDevices);
    void startScanningStarted();
    void bluetoothSecurityRequested();
    void badSecurityCode();
    void btConnectionErrorOccurred(ProjectEnums::BluetoothConnectionError error);
    void btScanErrorOccurred(ProjectEnums::BluetoothScanError error);
    void newAlias(QString alias);
    void deviceShadowUpdated();

    // For the concerns beside the session.
    void linkConnected(); // a CONNECTED status was taken over
    void linkLost();      // any other status was taken over
    void connectionRequested();
    void disconnectRequested(); // the user's disconnect, before anything of the link ends
    void fileTransferReceived(QJsonObject payload);
    void fileResultReceived(QJsonValue payload);
    void firmwareUpdateResultReceived(QJsonValue payload);
    void dbOutboundInfoAckFlushed();

private:
    void setUpBluetoothManager(bool announcePairedDevices);
    void connectBluetoothManager();
    void cleanupBluetoothManager();
    bool managerHasControlWorker() const;
    void handleShadow(const QJsonObject& payload);

    QString m_bluetoothDir;
    DeviceShadowManager* m_shadow = nullptr;
    DeviceSynchronisation* m_sync = nullptr;
    BtManager* m_btManager = nullptr;
    bool m_noLocalAdapter = false;
    bool m_notConnectedPageShown = false;
    int m_bluetoothStatus = ProjectEnums::BTOFF;
    QString m_pairedDevicesList;
    QString m_alias;
    bool m_manualDisconnect = false;
    bool m_verbose = false;
};
