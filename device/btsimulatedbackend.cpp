#include "btsimulatedbackend.h"

#include "btsimulatedsocket.h"

BtSimulatedBackend::BtSimulatedBackend(const BtSimulatorConfig& config)
    : m_config(config)
{}

BtSocket* BtSimulatedBackend::createSocket(QObject* parent)
{
    return new BtSimulatedSocket(m_config, parent);
}
