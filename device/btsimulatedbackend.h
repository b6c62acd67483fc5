#pragma once

#include "btbackend.h"
#include "btsimulatorconfig.h"

#include <QBluetoothDeviceInfo>
#include <QBluetoothLocalDevice>
#include <QList>
#include <QPointer>

class BtSimulatedAdapter;

// The simulated device over TCP (tools/devicesim): one adapter, present and
// connectable, whose discovery finds the one configured device.
class BtSimulatedBackend : public BtBackend
{
public:
    explicit BtSimulatedBackend(const BtSimulatorConfig& config);

    QList<QBluetoothHostInfo> localAdapters() override;
    BtAdapter* createAdapter(const QBluetoothAddress& address, QObject* parent = nullptr) override;
    BtDeviceDiscovery* createDeviceDiscovery(QObject* parent = nullptr) override;
    BtServiceDiscovery* createServiceDiscovery(QObject* parent = nullptr) override;
    BtSocket* createSocket(QObject* parent = nullptr) override;

    // The device that discovery finds.
    QBluetoothDeviceInfo device() const;

    // The one simulated adapter's host mode, shared by every adapter object. Powered
    // off, it reports the new mode and drops every link.
    QBluetoothLocalDevice::HostMode hostMode() const { return m_hostMode; }
    void setHostMode(QBluetoothLocalDevice::HostMode mode);
    // Every link drops, the adapter staying on (the device went out of range).
    void loseLinks();

private:
    BtSimulatorConfig m_config;
    QBluetoothLocalDevice::HostMode m_hostMode = QBluetoothLocalDevice::HostConnectable;
    QList<QPointer<BtSimulatedAdapter>> m_adapters;
};
