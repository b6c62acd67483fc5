#pragma once

#include "btserviceinfo.h"
#include "projectenums.h"

#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothDeviceInfo>
#include <QBluetoothServiceDiscoveryAgent>
#include <QBluetoothUuid>
#include <QList>
#include <QObject>
#include <QString>

class BtDeviceDiscovery;
class BtServiceDiscovery;

// Device and service discovery behind one small interface: a scan in one of three
// modes, filtered by a device-name prefix and a service UUID, reporting each find,
// the end, a cancellation or an error as its own signal. Finds of every mode arrive
// as service records (a device alone is a record holding just the device).
class BtScanner : public QObject
{
    Q_OBJECT
public:
    enum ScannerModes : qint32 {
        DEVICE = 0,         // device discovery with the name filter
        SERVICE = 1,        // service discovery for the UUID on every reachable device
        DEVICE_SERVICE = 2, // device discovery, then the UUID's services of each device found
    };
    Q_ENUM(ScannerModes)

    BtScanner();
    ~BtScanner() override;

    // DEVICE only: every named device matches.
    void startScanning(ScannerModes mode);
    // DEVICE only: devices whose name starts with the prefix.
    void startScanning(ScannerModes mode, const QString& namePrefix);
    // SERVICE or DEVICE_SERVICE.
    void startScanning(ScannerModes mode, const QBluetoothUuid& uuid);
    // Any mode.
    void startScanning(ScannerModes mode, const QBluetoothUuid& uuid, const QString& namePrefix);
    void stopScanning();
    void stopServiceScan();
    void stopDeviceScan();

signals:
    void deviceFound(BtServiceInfo service);
    void scanFinished();
    void scanCancelled();
    void scanError(ProjectEnums::BluetoothScanError e);

public slots:
    void scanServiceFound(BtServiceInfo service);
    void scanServiceFinished();
    void scanServiceCancelled();
    void scanServiceError(QBluetoothServiceDiscoveryAgent::Error error);
    void scanDeviceFound(QBluetoothDeviceInfo device);
    void scanDeviceFinished();
    void scanDeviceCancelled();
    void scanDeviceError(QBluetoothDeviceDiscoveryAgent::Error error);

private:
    void start();
    void startDeviceScan();
    void startServiceScan();
    void scanServicesForDevice(const QBluetoothDeviceInfo& device);
    void restartServiceAgent();
    void reportAgentError(QBluetoothDeviceDiscoveryAgent::Error error);

    BtServiceDiscovery* serviceAgent;
    QList<BtServiceInfo> discoveredServices;
    BtDeviceDiscovery* deviceAgent;
    QList<QBluetoothDeviceInfo> discoveredDevices;
    ScannerModes scanMode = DEVICE;
    QBluetoothUuid uuidFilter;
    QString namePrefix;
    qint32 serviceScanIndex = 0;
    QString serviceScanDeviceName;
    bool verbose = false;
};
