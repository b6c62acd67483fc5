/*
 * Declares the service discovery that wraps one Qt agent. Set the address and the filter before
 * start(), since they shape the discovery that it begins.
 */
#pragma once

#include "btservicediscovery.h"

// Service discovery through QBluetoothServiceDiscoveryAgent.
class BtPlatformServiceDiscovery : public BtServiceDiscovery
{
    Q_OBJECT
public:
    explicit BtPlatformServiceDiscovery(QObject* parent = nullptr);

    void setRemoteAddress(const QBluetoothAddress& address) override;
    void setUuidFilter(const QBluetoothUuid& uuid) override;
    void start() override;
    void stop() override;
    void clear() override;
    bool isActive() const override;

private:
    QBluetoothServiceDiscoveryAgent* m_agent;
};
