#pragma once

#include "btserviceinfo.h"

#include <QBluetoothDeviceInfo>
#include <QBluetoothUuid>

// The device's two RFCOMM services.
namespace BtServices {

inline constexpr const char* kControlServiceUuid = "cb6c183d-d411-4962-bae6-fa8f819fb4b6";
inline constexpr const char* kDatabaseServiceUuid = "e8e10f95-1a70-4b27-9ccf-02010264e9c9";
inline constexpr quint8 kControlChannel = 2;
inline constexpr quint8 kDatabaseChannel = 1;

QBluetoothUuid controlServiceUuid();
QBluetoothUuid databaseServiceUuid();

// A service of the device: its id on the given RFCOMM server channel.
BtServiceInfo serviceRecord(const QBluetoothDeviceInfo& device, const QBluetoothUuid& serviceUuid,
                            quint8 channel);

} // namespace BtServices
