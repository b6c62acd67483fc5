/*
 * Plays the Bluetooth platform for one configured device: it makes the adapter, discovery and
 * socket objects and keeps the host mode that adapters and discoveries consult. These hold a
 * reference to the backend, so it has to outlive them, while sockets get the configuration alone.
 * Switching the mode off reaches the sockets through their own static list.
 */
#include "btsimulatedbackend.h"

#include "btsimulatedadapter.h"
#include "btsimulateddevicediscovery.h"
#include "btsimulatedservicediscovery.h"
#include "btsimulatedsocket.h"

BtSimulatedBackend::BtSimulatedBackend(const BtSimulatorConfig& config)
    : m_config(config)
{}

QList<QBluetoothHostInfo> BtSimulatedBackend::localAdapters()
{
    QBluetoothHostInfo adapter;
    adapter.setName(QStringLiteral("Simulated adapter"));
    adapter.setAddress(QBluetoothAddress(QStringLiteral("00:00:00:00:00:A0")));
    return {adapter};
}

BtAdapter* BtSimulatedBackend::createAdapter(const QBluetoothAddress& address, QObject* parent)
{
    Q_UNUSED(address);
    auto* adapter = new BtSimulatedAdapter(*this, parent);
    // The list holds weak pointers; entries whose adapter was destroyed have turned null and are
    // cleared out here.
    m_adapters.removeAll(nullptr);
    m_adapters.append(adapter);
    return adapter;
}

BtDeviceDiscovery* BtSimulatedBackend::createDeviceDiscovery(QObject* parent)
{
    return new BtSimulatedDeviceDiscovery(*this, parent);
}

BtServiceDiscovery* BtSimulatedBackend::createServiceDiscovery(QObject* parent)
{
    return new BtSimulatedServiceDiscovery(*this, parent);
}

BtSocket* BtSimulatedBackend::createSocket(QObject* parent)
{
    return new BtSimulatedSocket(m_config, parent);
}

QBluetoothDeviceInfo BtSimulatedBackend::device() const
{
    return QBluetoothDeviceInfo(QBluetoothAddress(m_config.address()), m_config.name(), 0);
}

void BtSimulatedBackend::setHostMode(QBluetoothLocalDevice::HostMode mode)
{
    if (mode == m_hostMode)
        return;
    // Stored before the announcements, so a listener that asks hostMode() finds the new mode.
    m_hostMode = mode;
    // The loop below dereferences each entry, so the null ones must go first.
    m_adapters.removeAll(nullptr);
    for (const QPointer<BtSimulatedAdapter>& adapter : std::as_const(m_adapters))
        adapter->announceHostMode(mode);
    if (mode == QBluetoothLocalDevice::HostPoweredOff)
        loseLinks();
}

void BtSimulatedBackend::loseLinks()
{
    BtSimulatedSocket::dropAllLinks();
}
