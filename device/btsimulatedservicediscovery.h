#pragma once

#include "btservicediscovery.h"

class BtSimulatedBackend;
class QTimer;

// Service discovery on the simulated adapter: the configured device offers the
// control and the database service.
class BtSimulatedServiceDiscovery : public BtServiceDiscovery
{
    Q_OBJECT
public:
    // Nominal milliseconds after the start, passed through Intervals::ms.
    struct Waits
    {
        static constexpr int servicesFound = 200;
    };

    explicit BtSimulatedServiceDiscovery(BtSimulatedBackend& backend, QObject* parent = nullptr);

    void setRemoteAddress(const QBluetoothAddress& address) override;
    void setUuidFilter(const QBluetoothUuid& uuid) override;
    void start() override;
    void stop() override;
    void clear() override;
    bool isActive() const override;

private:
    void report();

    BtSimulatedBackend& m_backend;
    QBluetoothAddress m_remoteAddress;
    QBluetoothUuid m_uuidFilter;
    QTimer* m_timer;
};
