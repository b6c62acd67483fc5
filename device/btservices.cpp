/*
 * Turns the fixed service ids into Bluetooth UUIDs and builds the service values that discovery
 * reports.
 */
#include "btservices.h"

namespace BtServices {

QBluetoothUuid controlServiceUuid()
{
    return QBluetoothUuid(QString::fromLatin1(kControlServiceUuid));
}

QBluetoothUuid databaseServiceUuid()
{
    return QBluetoothUuid(QString::fromLatin1(kDatabaseServiceUuid));
}

BtServiceInfo serviceRecord(const QBluetoothDeviceInfo& device, const QBluetoothUuid& serviceUuid,
                            quint8 channel)
{
    // The unsigned 8-bit channel widens to int, so the -1 of an unknown channel cannot arise here.
    return BtServiceInfo(device, serviceUuid, channel);
}

} // namespace BtServices
