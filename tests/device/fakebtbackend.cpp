/*
 * Makes the fakes that the code under test asks for and keeps a pointer to the latest of each
 * kind, so that a test can drive an object owned by its parent.
 */
#include "fakebtbackend.h"

#include "btsimulatedsocket.h"
#include "btsimulatorconfig.h"

BtAdapter* FakeBtBackend::createAdapter(const QBluetoothAddress& address, QObject* parent)
{
    Q_UNUSED(address);
    auto* created = new FakeAdapter(parent);
    // The mode is copied here, so a later change of hostMode leaves this adapter alone.
    created->mode = hostMode;
    adapter = created;
    return created;
}

BtDeviceDiscovery* FakeBtBackend::createDeviceDiscovery(QObject* parent)
{
    auto* created = new FakeDeviceDiscovery(parent);
    deviceDiscovery = created;
    return created;
}

BtServiceDiscovery* FakeBtBackend::createServiceDiscovery(QObject* parent)
{
    auto* created = new FakeServiceDiscovery(parent);
    serviceDiscovery = created;
    return created;
}

BtSocket* FakeBtBackend::createSocket(QObject* parent)
{
    // Port 9 (discard) on the loopback: nothing answers.
    return new BtSimulatedSocket(*BtSimulatorConfig::parse(QStringLiteral("127.0.0.1:9")), parent);
}
