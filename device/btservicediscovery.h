#pragma once

#include "btserviceinfo.h"

#include <QBluetoothAddress>
#include <QBluetoothServiceDiscoveryAgent>
#include <QBluetoothUuid>
#include <QObject>

// Discovery of the services of one device (or of every reachable device when no
// remote address is set) that match a service UUID, as a service discovery agent
// reports it. The Bluetooth backend makes it.
class BtServiceDiscovery : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~BtServiceDiscovery() override;

    virtual void setRemoteAddress(const QBluetoothAddress& address) = 0;
    virtual void setUuidFilter(const QBluetoothUuid& uuid) = 0;
    // Full discovery: the services' records are read, not only listed.
    virtual void start() = 0;
    // Reports canceled() when a discovery was running.
    virtual void stop() = 0;
    virtual void clear() = 0;
    virtual bool isActive() const = 0;

signals:
    void serviceDiscovered(BtServiceInfo service);
    void finished();
    void canceled();
    void errorOccurred(QBluetoothServiceDiscoveryAgent::Error error);
};
