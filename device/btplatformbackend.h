/*
 * Declares the backend that supplies Qt's Bluetooth objects behind the abstract interfaces. It has
 * no data members, and every create call makes a new object for the given parent to own.
 */
#pragma once

#include "btbackend.h"

// The machine's Bluetooth stack.
class BtPlatformBackend : public BtBackend
{
public:
    QList<QBluetoothHostInfo> localAdapters() override;
    BtAdapter* createAdapter(const QBluetoothAddress& address, QObject* parent = nullptr) override;
    BtDeviceDiscovery* createDeviceDiscovery(QObject* parent = nullptr) override;
    BtServiceDiscovery* createServiceDiscovery(QObject* parent = nullptr) override;
    BtSocket* createSocket(QObject* parent = nullptr) override;
};
