/*
 * Imitates a device scan with two single-shot timers started together: the first reports the
 * configured device, the second ends the scan. Starting again restarts both, and stopping before
 * the end reports a cancellation instead of a finish.
 */
#include "btsimulateddevicediscovery.h"

#include "btsimulatedbackend.h"
#include "intervals.h"

#include <QTimer>

BtSimulatedDeviceDiscovery::BtSimulatedDeviceDiscovery(BtSimulatedBackend& backend, QObject* parent)
    : BtDeviceDiscovery(parent)
    , m_backend(backend)
    , m_appear(new QTimer(this))
    , m_end(new QTimer(this))
{
    m_appear->setSingleShot(true);
    m_end->setSingleShot(true);
    connect(m_appear, &QTimer::timeout, this, [this] { emit deviceDiscovered(m_backend.device()); });
    connect(m_end, &QTimer::timeout, this, &BtSimulatedDeviceDiscovery::finish);
}

void BtSimulatedDeviceDiscovery::start()
{
    m_appear->stop();
    m_end->stop();
    if (m_backend.hostMode() == QBluetoothLocalDevice::HostPoweredOff) {
        // Queued, so listeners get the error only after start() has returned.
        QMetaObject::invokeMethod(
            this, [this] { emit errorOccurred(QBluetoothDeviceDiscoveryAgent::PoweredOffError); },
            Qt::QueuedConnection);
        return;
    }
    m_appear->start(Intervals::ms(Waits::deviceAppears));
    m_end->start(Intervals::ms(Waits::discoveryEnds));
}

void BtSimulatedDeviceDiscovery::stop()
{
    if (!isActive())
        return;
    m_appear->stop();
    m_end->stop();
    emit canceled();
}

bool BtSimulatedDeviceDiscovery::isActive() const
{
    // The end timer alone marks a running discovery, since it has the longer wait of the two.
    return m_end->isActive();
}

void BtSimulatedDeviceDiscovery::finish()
{
    // The device is reported before the end, however the timers were served.
    if (m_appear->isActive()) {
        // Stopping the timer keeps the device from being reported a second time after finished().
        m_appear->stop();
        emit deviceDiscovered(m_backend.device());
    }
    emit finished();
}
