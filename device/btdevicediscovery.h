#pragma once

#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothDeviceInfo>
#include <QObject>

// Discovery of nearby devices (classic Bluetooth only), as a device discovery agent
// reports it. The Bluetooth backend makes it.
class BtDeviceDiscovery : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~BtDeviceDiscovery() override;

    virtual void start() = 0;
    // Reports canceled() when a discovery was running.
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

signals:
    void deviceDiscovered(QBluetoothDeviceInfo device);
    void finished();
    void canceled();
    void errorOccurred(QBluetoothDeviceDiscoveryAgent::Error error);
};
