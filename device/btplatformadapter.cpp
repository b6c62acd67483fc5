/*
 * Passes calls down to one QBluetoothLocalDevice and its signals up unchanged, so users of
 * BtAdapter never touch the Qt device.
 */
#include "btplatformadapter.h"

// A null address selects the system's default adapter. The Qt device is a child of this object and
// is deleted with it.
BtPlatformAdapter::BtPlatformAdapter(const QBluetoothAddress& address, QObject* parent)
    : BtAdapter(parent)
    , m_device(address.isNull() ? new QBluetoothLocalDevice(this) : new QBluetoothLocalDevice(address, this))
{
    connect(m_device, &QBluetoothLocalDevice::hostModeStateChanged, this, &BtAdapter::hostModeStateChanged);
    connect(m_device, &QBluetoothLocalDevice::errorOccurred, this, &BtAdapter::errorOccurred);
    connect(m_device, &QBluetoothLocalDevice::pairingFinished, this, &BtAdapter::pairingFinished);
}

QBluetoothLocalDevice::HostMode BtPlatformAdapter::hostMode() const
{
    return m_device->hostMode();
}

void BtPlatformAdapter::powerOn()
{
    m_device->powerOn();
}

void BtPlatformAdapter::setHostMode(QBluetoothLocalDevice::HostMode mode)
{
    m_device->setHostMode(mode);
}
