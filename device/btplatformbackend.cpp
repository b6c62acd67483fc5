/*
 * Creates the Qt-based implementation of each Bluetooth role and returns it by its abstract type.
 * Ownership follows the parent: without one, the caller must delete the object, as BtScanner does
 * with its agents.
 */
#include "btplatformbackend.h"

#include "btplatformadapter.h"
#include "btplatformdevicediscovery.h"
#include "btplatformservicediscovery.h"
#include "btplatformsocket.h"

#include <QBluetoothLocalDevice>

QList<QBluetoothHostInfo> BtPlatformBackend::localAdapters()
{
    return QBluetoothLocalDevice::allDevices();
}

// A null address gives the default adapter.
BtAdapter* BtPlatformBackend::createAdapter(const QBluetoothAddress& address, QObject* parent)
{
    return new BtPlatformAdapter(address, parent);
}

BtDeviceDiscovery* BtPlatformBackend::createDeviceDiscovery(QObject* parent)
{
    return new BtPlatformDeviceDiscovery(parent);
}

BtServiceDiscovery* BtPlatformBackend::createServiceDiscovery(QObject* parent)
{
    return new BtPlatformServiceDiscovery(parent);
}

BtSocket* BtPlatformBackend::createSocket(QObject* parent)
{
    return new BtPlatformSocket(parent);
}
