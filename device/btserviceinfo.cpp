/*
 * Builds the plain service value and judges it by its device alone, whatever its service id or
 * channel.
 */
#include "btserviceinfo.h"

BtServiceInfo::BtServiceInfo(const QBluetoothDeviceInfo& device, const QBluetoothUuid& serviceUuid,
                             int serverChannel)
    : m_device(device)
    , m_serviceUuid(serviceUuid)
    , m_serverChannel(serverChannel)
{}

bool BtServiceInfo::isValid() const
{
    return m_device.isValid();
}
