/*
 * Drives one QBluetoothServiceDiscoveryAgent and relays its signals through the base class. Finds
 * are converted on the way, while the endings pass unchanged.
 */
#include "btplatformservicediscovery.h"

BtPlatformServiceDiscovery::BtPlatformServiceDiscovery(QObject* parent)
    : BtServiceDiscovery(parent)
    , m_agent(new QBluetoothServiceDiscoveryAgent(this))
{
    connect(m_agent, &QBluetoothServiceDiscoveryAgent::serviceDiscovered, this,
            [this](const QBluetoothServiceInfo& service) {
                // Only the device, service UUID and server channel are carried over; the rest of
                // Qt's record is dropped here.
                emit serviceDiscovered(
                    BtServiceInfo(service.device(), service.serviceUuid(), service.serverChannel()));
            });
    connect(m_agent, &QBluetoothServiceDiscoveryAgent::finished, this, &BtServiceDiscovery::finished);
    connect(m_agent, &QBluetoothServiceDiscoveryAgent::canceled, this, &BtServiceDiscovery::canceled);
    connect(m_agent, &QBluetoothServiceDiscoveryAgent::errorOccurred, this,
            &BtServiceDiscovery::errorOccurred);
}

void BtPlatformServiceDiscovery::setRemoteAddress(const QBluetoothAddress& address)
{
    // Qt refuses a new address while a discovery runs, and that result is not passed on, so set it
    // while the agent is idle.
    m_agent->setRemoteAddress(address);
}

void BtPlatformServiceDiscovery::setUuidFilter(const QBluetoothUuid& uuid)
{
    m_agent->setUuidFilter(uuid);
}

void BtPlatformServiceDiscovery::start()
{
    // Full discovery asks the devices themselves instead of relying on cached service data.
    m_agent->start(QBluetoothServiceDiscoveryAgent::FullDiscovery);
}

void BtPlatformServiceDiscovery::stop()
{
    m_agent->stop();
}

void BtPlatformServiceDiscovery::clear()
{
    m_agent->clear();
}

bool BtPlatformServiceDiscovery::isActive() const
{
    return m_agent->isActive();
}
