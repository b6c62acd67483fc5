#pragma once

#include "btdevicediscovery.h"

class BtSimulatedBackend;
class QTimer;

// Discovery on the simulated adapter: the configured device appears shortly after
// the start and the discovery ends a little later; on a switched-off adapter it
// fails as a device discovery agent does.
class BtSimulatedDeviceDiscovery : public BtDeviceDiscovery
{
    Q_OBJECT
public:
    // Nominal milliseconds after the start, passed through Intervals::ms.
    struct Waits
    {
        static constexpr int deviceAppears = 200;
        static constexpr int discoveryEnds = 1000;
    };

    explicit BtSimulatedDeviceDiscovery(BtSimulatedBackend& backend, QObject* parent = nullptr);

    void start() override;
    void stop() override;
    bool isActive() const override;

private:
    void finish();

    BtSimulatedBackend& m_backend;
    QTimer* m_appear;
    QTimer* m_end;
};
