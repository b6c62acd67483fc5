#pragma once

#include "btadapter.h"
#include "btbackend.h"
#include "btdevicediscovery.h"
#include "btservicediscovery.h"

#include <QList>
#include <QPointer>

// A Bluetooth backend whose adapter and discovery agents the test drives: it sets
// the host mode, makes discoveries report devices, finish or fail, and reads what
// the code under test asked of them. Sockets go nowhere.
class FakeAdapter : public BtAdapter
{
    Q_OBJECT
public:
    using BtAdapter::BtAdapter;
    QBluetoothLocalDevice::HostMode hostMode() const override { return mode; }
    void powerOn() override { ++powerOnCalls; }
    void setHostMode(QBluetoothLocalDevice::HostMode requested) override { requestedModes << requested; }

    QBluetoothLocalDevice::HostMode mode = QBluetoothLocalDevice::HostConnectable;
    int powerOnCalls = 0;
    QList<QBluetoothLocalDevice::HostMode> requestedModes;
};

class FakeDeviceDiscovery : public BtDeviceDiscovery
{
    Q_OBJECT
public:
    using BtDeviceDiscovery::BtDeviceDiscovery;
    void start() override
    {
        ++starts;
        active = true;
    }
    void stop() override
    {
        if (!active)
            return;
        active = false;
        emit canceled();
    }
    bool isActive() const override { return active; }

    void find(const QString& name, const QString& address)
    {
        emit deviceDiscovered(QBluetoothDeviceInfo(QBluetoothAddress(address), name, 0));
    }
    void finish()
    {
        active = false;
        emit finished();
    }
    void fail(QBluetoothDeviceDiscoveryAgent::Error error)
    {
        active = false;
        emit errorOccurred(error);
    }

    int starts = 0;
    bool active = false;
};

class FakeServiceDiscovery : public BtServiceDiscovery
{
    Q_OBJECT
public:
    using BtServiceDiscovery::BtServiceDiscovery;
    void setRemoteAddress(const QBluetoothAddress& address) override { remoteAddress = address; }
    void setUuidFilter(const QBluetoothUuid& uuid) override { uuidFilter = uuid; }
    void start() override
    {
        startedFor << remoteAddress;
        active = true;
    }
    void stop() override
    {
        if (!active)
            return;
        active = false;
        emit canceled();
    }
    void clear() override {}
    bool isActive() const override { return active; }

    // A record of the service of the scanned device; its device entry has no name,
    // as service records often have none.
    void findService()
    {
        BtServiceInfo service;
        service.setDevice(QBluetoothDeviceInfo(remoteAddress, QString(), 0));
        service.setServiceUuid(uuidFilter);
        emit serviceDiscovered(service);
    }
    void finish()
    {
        active = false;
        emit finished();
    }
    void fail(QBluetoothServiceDiscoveryAgent::Error error) { emit errorOccurred(error); }

    QBluetoothAddress remoteAddress;
    QBluetoothUuid uuidFilter;
    QList<QBluetoothAddress> startedFor;
    bool active = false;
};

class FakeBtBackend : public BtBackend
{
public:
    FakeBtBackend() { BtBackend::setCurrent(this); }
    ~FakeBtBackend() override { BtBackend::setCurrent(nullptr); }

    QList<QBluetoothHostInfo> localAdapters() override { return adapters; }
    BtAdapter* createAdapter(const QBluetoothAddress& address, QObject* parent = nullptr) override;
    BtDeviceDiscovery* createDeviceDiscovery(QObject* parent = nullptr) override;
    BtServiceDiscovery* createServiceDiscovery(QObject* parent = nullptr) override;
    BtSocket* createSocket(QObject* parent = nullptr) override;

    // One adapter, as most machines have.
    QList<QBluetoothHostInfo> adapters = {QBluetoothHostInfo()};
    // The host mode of adapters made from now on.
    QBluetoothLocalDevice::HostMode hostMode = QBluetoothLocalDevice::HostConnectable;

    QPointer<FakeAdapter> adapter;
    QPointer<FakeDeviceDiscovery> deviceDiscovery;
    QPointer<FakeServiceDiscovery> serviceDiscovery;
};
