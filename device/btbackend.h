#pragma once

#include <QBluetoothAddress>
#include <QBluetoothHostInfo>
#include <QList>
#include <QObject>

class BtAdapter;
class BtDeviceDiscovery;
class BtServiceDiscovery;
class BtSocket;

// What the Bluetooth link needs of the machine's Bluetooth: the local adapters and
// their state, discovery of devices and services, and the sockets to the device's
// services. The platform backend uses the Bluetooth stack; the simulated one
// (BRENVIK_SIMULATOR set) plays one device reached over TCP. Everything above this
// seam is the same for both.
class BtBackend
{
public:
    virtual ~BtBackend();

    // The local adapters the platform lists.
    virtual QList<QBluetoothHostInfo> localAdapters() = 0;
    // The adapter of that address; the default adapter for a null address.
    virtual BtAdapter* createAdapter(const QBluetoothAddress& address, QObject* parent = nullptr) = 0;
    virtual BtDeviceDiscovery* createDeviceDiscovery(QObject* parent = nullptr) = 0;
    virtual BtServiceDiscovery* createServiceDiscovery(QObject* parent = nullptr) = 0;
    // A new, unconnected socket.
    virtual BtSocket* createSocket(QObject* parent = nullptr) = 0;

    // The backend of this process: the one set by setCurrent, else the one chosen at
    // the first call from the environment.
    static BtBackend& current();
    // Puts a backend in place of the chosen one (tests); nullptr goes back to it.
    // The caller keeps ownership.
    static void setCurrent(BtBackend* backend);
};
