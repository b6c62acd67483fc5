#pragma once

#include "projectenums.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

// The Bluetooth link to the device: adapter state, discovery, the paired devices
// and the control and database connections.
class BtManager : public QObject
{
    Q_OBJECT
public:
    explicit BtManager(QString bluetoothDir, QObject* parent = nullptr);
    ~BtManager() override;

    // True when the platform lists no local Bluetooth adapter.
    static bool checkLocalAdapterAvailability();
    // True when the local adapter is present and connectable.
    static bool checkMacHostMode();

    int getState() const { return m_state; }
    QString getPairedDevices(bool emitSignal);

    // Request routing. Virtual so that tests can stand in for the link.
    // Sends a {"request", "payload"} message on the connection its name belongs to;
    // false when a control-connection message finds no control-connection worker.
    virtual bool sendRequestToServer(QJsonObject request);
    // Carries later file transfers on the control connection (true) or the database one.
    virtual void setFileTransferUsesUiSocket(bool useUiSocket);
    // Firmware 8.1.0 or later (true): new framing on both connections and a database connection.
    virtual void lockProtocolFromFirmware(bool newFirmware);

public slots:
    void startScanning();
    void setAlias(QString alias);

signals:
    void bluetoothStatusChanged(int status, QString name, QString mac, QString error);
    void pairedDevicesListChanged(QString pairedDevices);
    void connectionErrorOccurred(ProjectEnums::BluetoothConnectionError error);
    void startScanningStarted();
    void scanErrorOccurred(ProjectEnums::BluetoothScanError error);
    void serverResponded(QJsonObject response);
    void bluetoothSecurityRequested();
    void badSecurityCode();
    void resetDatabaseConnectionRequired();
    void dbConnectionEstablished();
    void dbOutboundInfoAckFlushed();
    void dbRxFrameDropped();
    void bluetoothOffMac();

private:
    QString m_bluetoothDir;
    int m_state = ProjectEnums::BTON;
};
