/*
 * Drives one QBluetoothDeviceDiscoveryAgent and relays its finds and its three endings (finished,
 * canceled, error) as signals of the base class. The agent is a child of this object.
 */
#include "btplatformdevicediscovery.h"

BtPlatformDeviceDiscovery::BtPlatformDeviceDiscovery(QObject* parent)
    : BtDeviceDiscovery(parent)
    , m_agent(new QBluetoothDeviceDiscoveryAgent(this))
{
    connect(m_agent, &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, this,
            &BtDeviceDiscovery::deviceDiscovered);
    connect(m_agent, &QBluetoothDeviceDiscoveryAgent::finished, this, &BtDeviceDiscovery::finished);
    connect(m_agent, &QBluetoothDeviceDiscoveryAgent::canceled, this, &BtDeviceDiscovery::canceled);
    connect(m_agent, &QBluetoothDeviceDiscoveryAgent::errorOccurred, this, &BtDeviceDiscovery::errorOccurred);
}

void BtPlatformDeviceDiscovery::start()
{
    // Searches for classic Bluetooth devices only; low energy devices are not looked for.
    m_agent->start(QBluetoothDeviceDiscoveryAgent::ClassicMethod);
}

void BtPlatformDeviceDiscovery::stop()
{
    m_agent->stop();
}

bool BtPlatformDeviceDiscovery::isActive() const
{
    return m_agent->isActive();
}
