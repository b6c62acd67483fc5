#pragma once

#include "btbackend.h"
#include "btsimulatorconfig.h"

// The simulated device over TCP (tools/devicesim).
class BtSimulatedBackend : public BtBackend
{
public:
    explicit BtSimulatedBackend(const BtSimulatorConfig& config);

    BtSocket* createSocket(QObject* parent = nullptr) override;

private:
    BtSimulatorConfig m_config;
};
