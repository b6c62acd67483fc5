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

QBluetoothServiceInfo serviceRecord(const QBluetoothDeviceInfo& device, const QBluetoothUuid& serviceUuid,
                                    quint8 channel)
{
    QBluetoothServiceInfo service;
    service.setDevice(device);
    service.setServiceUuid(serviceUuid);
    QBluetoothServiceInfo::Sequence rfcomm;
    rfcomm << QVariant::fromValue(QBluetoothUuid(QBluetoothUuid::ProtocolUuid::Rfcomm))
           << QVariant::fromValue(channel);
    QBluetoothServiceInfo::Sequence descriptors;
    descriptors.append(QVariant::fromValue(rfcomm));
    service.setAttribute(QBluetoothServiceInfo::ProtocolDescriptorList, descriptors);
    return service;
}

} // namespace BtServices
