/*
 * Presents the backend's single host mode as an adapter: reads and changes go to the backend,
 * which calls back through announceHostMode() to report a change.
 */
#include "btsimulatedadapter.h"

#include "btsimulatedbackend.h"

BtSimulatedAdapter::BtSimulatedAdapter(BtSimulatedBackend& backend, QObject* parent)
    : BtAdapter(parent)
    , m_backend(backend)
{}

QBluetoothLocalDevice::HostMode BtSimulatedAdapter::hostMode() const
{
    return m_backend.hostMode();
}

void BtSimulatedAdapter::powerOn()
{
    if (m_backend.hostMode() == QBluetoothLocalDevice::HostPoweredOff)
        m_backend.setHostMode(QBluetoothLocalDevice::HostConnectable);
}

void BtSimulatedAdapter::setHostMode(QBluetoothLocalDevice::HostMode mode)
{
    m_backend.setHostMode(mode);
}

void BtSimulatedAdapter::announceHostMode(QBluetoothLocalDevice::HostMode mode)
{
    // Queued so that the setter returns before listeners run; the mode is captured, so two quick
    // changes report two values.
    QMetaObject::invokeMethod(
        this, [this, mode] { emit hostModeStateChanged(mode); }, Qt::QueuedConnection);
}
