#pragma once

#include <QBluetoothDeviceInfo>
#include <QBluetoothUuid>
#include <QMetaType>

// A service of a device as the link uses it: the device (address and name), the
// service id and the RFCOMM server channel. A plain value that both backends
// understand; only the platform backend turns it into a QBluetoothServiceInfo,
// whose very construction starts the platform's Bluetooth stack.
class BtServiceInfo
{
public:
    BtServiceInfo() = default;
    BtServiceInfo(const QBluetoothDeviceInfo& device, const QBluetoothUuid& serviceUuid, int serverChannel);

    QBluetoothDeviceInfo device() const { return m_device; }
    void setDevice(const QBluetoothDeviceInfo& device) { m_device = device; }
    QBluetoothUuid serviceUuid() const { return m_serviceUuid; }
    void setServiceUuid(const QBluetoothUuid& uuid) { m_serviceUuid = uuid; }
    // -1 when the service is not known to be on an RFCOMM channel.
    int serverChannel() const { return m_serverChannel; }
    void setServerChannel(int channel) { m_serverChannel = channel; }
    // A device is set.
    bool isValid() const;

private:
    QBluetoothDeviceInfo m_device;
    QBluetoothUuid m_serviceUuid;
    int m_serverChannel = -1;
};

Q_DECLARE_METATYPE(BtServiceInfo)
