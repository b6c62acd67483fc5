/*
 * Imitates a service search with one single-shot timer. start() only checks the host mode and arms
 * the timer; the address and the UUID filter are applied in report(), so the values set at that
 * moment count. Matching services are signalled one by one, and finished() follows even when none
 * matched.
 */
#include "btsimulatedservicediscovery.h"

#include "btservices.h"
#include "btsimulatedbackend.h"
#include "intervals.h"

#include <QTimer>

BtSimulatedServiceDiscovery::BtSimulatedServiceDiscovery(BtSimulatedBackend& backend, QObject* parent)
    : BtServiceDiscovery(parent)
    , m_backend(backend)
    , m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &BtSimulatedServiceDiscovery::report);
}

void BtSimulatedServiceDiscovery::setRemoteAddress(const QBluetoothAddress& address)
{
    m_remoteAddress = address;
}

void BtSimulatedServiceDiscovery::setUuidFilter(const QBluetoothUuid& uuid)
{
    m_uuidFilter = uuid;
}

void BtSimulatedServiceDiscovery::start()
{
    m_timer->stop();
    if (m_backend.hostMode() == QBluetoothLocalDevice::HostPoweredOff) {
        // Queued, so listeners run only after start() has returned; the timer stays stopped, so
        // isActive() is false meanwhile.
        QMetaObject::invokeMethod(
            this, [this] { emit errorOccurred(QBluetoothServiceDiscoveryAgent::PoweredOffError); },
            Qt::QueuedConnection);
        return;
    }
    m_timer->start(Intervals::ms(Waits::servicesFound));
}

void BtSimulatedServiceDiscovery::stop()
{
    if (!isActive())
        return;
    m_timer->stop();
    emit canceled();
}

// Found services are signalled and not kept, so nothing needs clearing; the address and filter
// stay set.
void BtSimulatedServiceDiscovery::clear() {}

bool BtSimulatedServiceDiscovery::isActive() const
{
    return m_timer->isActive();
}

void BtSimulatedServiceDiscovery::report()
{
    const QBluetoothDeviceInfo device = m_backend.device();
    // A null address accepts the configured device; another device's address yields no service but
    // still a finished().
    if (m_remoteAddress.isNull() || m_remoteAddress == device.address()) {
        const QList<BtServiceInfo> services{
            BtServices::serviceRecord(device, BtServices::controlServiceUuid(), BtServices::kControlChannel),
            BtServices::serviceRecord(device, BtServices::databaseServiceUuid(),
                                      BtServices::kDatabaseChannel)};
        for (const BtServiceInfo& service : services)
            if (m_uuidFilter.isNull() || service.serviceUuid() == m_uuidFilter)
                emit serviceDiscovered(service);
    }
    emit finished();
}
