/*
 * Declares the device discovery that wraps one Qt agent, which it owns as a child object.
 */
#pragma once

#include "btdevicediscovery.h"

// Device discovery through QBluetoothDeviceDiscoveryAgent.
class BtPlatformDeviceDiscovery : public BtDeviceDiscovery
{
    Q_OBJECT
public:
    explicit BtPlatformDeviceDiscovery(QObject* parent = nullptr);

    void start() override;
    void stop() override;
    bool isActive() const override;

private:
    QBluetoothDeviceDiscoveryAgent* m_agent;
};
