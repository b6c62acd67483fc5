/*
 * Runs scans as a small state machine driven by the signals of two discovery agents. Every start
 * stores the mode and filters and then starts one agent. A device scan collects the matching
 * devices; in DEVICE_SERVICE mode its end begins a walk through them, one service scan at a time,
 * with serviceScanIndex marking the place. Finds go out as deviceFound, and scanFinished comes
 * only after the last step. The slots decide what to do from scanMode, so it must stay unchanged
 * while a scan runs.
 */
#include "btscanner.h"

#include "btbackend.h"
#include "btdevicediscovery.h"
#include "btservicediscovery.h"

#include <QDebug>
#include <QMetaEnum>

namespace {
// Gives the enum key for the log, or a null pointer for a value that has no key.
template <typename E> const char* errorName(E error)
{
    return QMetaEnum::fromType<E>().valueToKey(error);
}
} // namespace

// The agents get no parent, so the destructor has to delete them.
BtScanner::BtScanner()
    : serviceAgent(BtBackend::current().createServiceDiscovery())
    , deviceAgent(BtBackend::current().createDeviceDiscovery())
{
    connect(serviceAgent, &BtServiceDiscovery::serviceDiscovered, this, &BtScanner::scanServiceFound);
    connect(serviceAgent, &BtServiceDiscovery::finished, this, &BtScanner::scanServiceFinished);
    connect(serviceAgent, &BtServiceDiscovery::canceled, this, &BtScanner::scanServiceCancelled);
    connect(serviceAgent, &BtServiceDiscovery::errorOccurred, this, &BtScanner::scanServiceError);
    connect(deviceAgent, &BtDeviceDiscovery::deviceDiscovered, this, &BtScanner::scanDeviceFound);
    connect(deviceAgent, &BtDeviceDiscovery::finished, this, &BtScanner::scanDeviceFinished);
    connect(deviceAgent, &BtDeviceDiscovery::canceled, this, &BtScanner::scanDeviceCancelled);
    connect(deviceAgent, &BtDeviceDiscovery::errorOccurred, this, &BtScanner::scanDeviceError);
}

BtScanner::~BtScanner()
{
    // Nothing is reported on the way out.
    serviceAgent->disconnect(this);
    // Stopping can make an agent report a cancellation. With the connections already cut, that no
    // longer reaches scanServiceCancelled and goes out as a signal.
    if (serviceAgent->isActive())
        serviceAgent->stop();
    delete serviceAgent;
    deviceAgent->disconnect(this);
    if (deviceAgent->isActive())
        deviceAgent->stop();
    delete deviceAgent;
}

// ------------------------------------------------------------------ starting

void BtScanner::startScanning(ScannerModes mode)
{
    startScanning(mode, QString());
}

void BtScanner::startScanning(ScannerModes mode, const QString& prefix)
{
    // A wrong mode starts nothing and emits nothing, so the caller gets no finished or error
    // signal for it.
    if (mode != DEVICE) {
        if (verbose)
            qDebug() << "[Bt Scanner] ERROR Incompatible mode. Should be DEVICE";
        return;
    }
    scanMode = mode;
    namePrefix = prefix;
    start();
}

void BtScanner::startScanning(ScannerModes mode, const QBluetoothUuid& uuid)
{
    if (mode == DEVICE) {
        if (verbose)
            qDebug() << "[Bt Scanner] ERROR Incompatible mode. Should NOT be DEVICE";
        return;
    }
    startScanning(mode, uuid, QString());
}

// Accepts every mode, but not every filter counts in each: the UUID is unused in DEVICE mode, and
// the prefix is not applied to finds in SERVICE mode.
void BtScanner::startScanning(ScannerModes mode, const QBluetoothUuid& uuid, const QString& prefix)
{
    scanMode = mode;
    uuidFilter = uuid;
    namePrefix = prefix;
    start();
}

void BtScanner::start()
{
    switch (scanMode) {
    // Both modes begin with the same device scan; they part in scanDeviceFinished.
    case DEVICE:
    case DEVICE_SERVICE:
        startDeviceScan();
        break;
    case SERVICE:
        startServiceScan();
        break;
    default:
        qWarning() << "[Bt Scanner] ERROR: Unknown scanning mode";
        break;
    }
}

void BtScanner::startDeviceScan()
{
    // Finds of an earlier scan must go, or DEVICE_SERVICE would also visit the old devices.
    discoveredDevices.clear();
    if (deviceAgent->isActive())
        deviceAgent->stop();
    deviceAgent->start();
    if (verbose)
        qDebug() << "[Bt Scanner] DEVICE Scan has started";
}

void BtScanner::restartServiceAgent()
{
    discoveredServices.clear();
    if (serviceAgent->isActive()) {
        serviceAgent->clear();
        serviceAgent->stop();
    }
}

void BtScanner::startServiceScan()
{
    restartServiceAgent();
    serviceAgent->setUuidFilter(uuidFilter);
    serviceAgent->start();
    if (verbose)
        qDebug() << "[BT Scanner] SERVICE Scan has started";
}

// The caller must first set serviceScanIndex to the position of this device, because the name is
// taken from the list by index while the address comes from the argument.
void BtScanner::scanServicesForDevice(const QBluetoothDeviceInfo& device)
{
    serviceScanDeviceName = discoveredDevices.at(serviceScanIndex).name();
    restartServiceAgent();
    // Set after the agent was stopped and before it starts, as a running discovery does not take a
    // new address.
    serviceAgent->setRemoteAddress(device.address());
    serviceAgent->setUuidFilter(uuidFilter);
    serviceAgent->start();
    if (verbose)
        qDebug() << "[BT Scanner] SERVICE Scan has started";
}

// Stops both agents, since in DEVICE_SERVICE mode either may be the one at work. The cancellation
// is reported later, through their canceled signals.
void BtScanner::stopScanning()
{
    stopServiceScan();
    stopDeviceScan();
}

void BtScanner::stopServiceScan()
{
    serviceAgent->stop();
}

void BtScanner::stopDeviceScan()
{
    deviceAgent->stop();
}

// ------------------------------------------------------------------ devices

void BtScanner::scanDeviceFound(QBluetoothDeviceInfo device)
{
    // Unnamed devices are dropped whatever the prefix. The match is case sensitive: prefix "Ab"
    // takes "Ab12" but not "ab12".
    const QString name = device.name();
    if (name.isEmpty() || !name.startsWith(namePrefix, Qt::CaseSensitive))
        return;
    discoveredDevices.append(device);
    // In DEVICE_SERVICE mode the device is only stored here. It is reported later, once for each
    // service found on it, so a device without a matching service never reaches the caller.
    if (scanMode == DEVICE) {
        BtServiceInfo service;
        service.setDevice(device);
        emit deviceFound(service);
    }
}

void BtScanner::scanDeviceFinished()
{
    if (verbose)
        qDebug() << "[Bt Scanner] ------ DEVICE Scan has finished";
    switch (scanMode) {
    case DEVICE:
        emit scanFinished();
        break;
    case DEVICE_SERVICE:
        // Without a device there is no service scan whose end could report the finish, so it is
        // reported here.
        if (discoveredDevices.isEmpty()) {
            emit scanFinished();
        } else {
            // Starts the walk at the first device; scanServiceFinished takes it on from there.
            serviceScanIndex = 0;
            scanServicesForDevice(discoveredDevices.first());
        }
        break;
    default:
        break;
    }
}

// A cancelled device scan ends the whole scan: the service scans of DEVICE_SERVICE are not begun,
// even if devices were already found.
void BtScanner::scanDeviceCancelled()
{
    if (verbose)
        qDebug() << "[Bt Scanner] DEVICE Scan has been cancelled";
    emit scanCancelled();
}

void BtScanner::scanDeviceError(QBluetoothDeviceDiscoveryAgent::Error error)
{
    if (verbose)
        qDebug() << "[Bt Scanner] DEVICE Scan error: " << errorName(error);
    reportAgentError(error);
}

// Shared by both agents, so a caller gets the same scanError value whichever kind of discovery
// failed.
void BtScanner::reportAgentError(QBluetoothDeviceDiscoveryAgent::Error error)
{
    using E = QBluetoothDeviceDiscoveryAgent;
    switch (error) {
    case E::InputOutputError:
        if (verbose)
            qDebug() << "[Bt Scanner] Input - Output error.";
        emit scanError(ProjectEnums::INPUT_OUTPUT_ERROR);
        break;
    case E::PoweredOffError:
        emit scanError(ProjectEnums::POWERED_OFF_ERROR);
        break;
    case E::InvalidBluetoothAdapterError:
        if (verbose)
            qDebug() << "[Bt Scanner] The passed local adapter address does not match the physical adapter "
                        "address of any local Bluetooth device";
        break;
    case E::UnsupportedPlatformError:
        emit scanError(ProjectEnums::UNSUPPORTED_PLATFORM);
        break;
    case E::UnsupportedDiscoveryMethod:
        emit scanError(ProjectEnums::UNSUPPORTED_DISCOVERY);
        break;
    case E::LocationServiceTurnedOffError:
        emit scanError(ProjectEnums::LOCATION_IS_OFF);
        break;
    case E::UnknownError:
        emit scanError(ProjectEnums::UNKNOWN_SCAN_ERROR);
        break;
    default:
        break;
    }
}

// ------------------------------------------------------------------ services

void BtScanner::scanServiceFound(BtServiceInfo service)
{
    if (verbose) {
        qDebug() << "[Bt Scanner] Discovered SERVICE on" << service.device().name()
                 << service.device().address().toString();
        qDebug() << "\tUUID" << service.serviceUuid().toString();
        qDebug() << "\tRFCOMM server channel:" << service.serverChannel();
    }
    discoveredServices.append(service);
    switch (scanMode) {
    case DEVICE_SERVICE: {
        // The record's own device entry may lack the name.
        BtServiceInfo named = service;
        // Works on a copy of the device entry, which has to be put back with setDevice for the
        // name to reach the record. The name is the one saved by scanServicesForDevice for the
        // device now being scanned.
        QBluetoothDeviceInfo device = named.device();
        device.setName(serviceScanDeviceName);
        named.setDevice(device);
        emit deviceFound(named);
        break;
    }
    // No device scan ran in this mode, so there is no saved name to fill in and the record goes
    // out as found.
    case SERVICE:
        emit deviceFound(service);
        break;
    default:
        break;
    }
}

void BtScanner::scanServiceFinished()
{
    if (verbose)
        qDebug() << "[Bt Scanner] ------ SERVICE Scan has finished";
    switch (scanMode) {
    case DEVICE_SERVICE:
        // With three devices the index goes 0, 1, 2; the third finish makes it 3, equal to the
        // list size, and scanFinished goes out once. Only a finished scan moves the walk on: a
        // cancellation or an error does not start the next device.
        ++serviceScanIndex;
        if (serviceScanIndex < discoveredDevices.size())
            scanServicesForDevice(discoveredDevices.at(serviceScanIndex));
        else
            emit scanFinished();
        break;
    case SERVICE:
        emit scanFinished();
        break;
    default:
        break;
    }
}

void BtScanner::scanServiceCancelled()
{
    if (verbose)
        qDebug() << "[Bt Scanner] SERVICE Scan has been cancelled";
    emit scanCancelled();
}

void BtScanner::scanServiceError(QBluetoothServiceDiscoveryAgent::Error error)
{
    if (verbose)
        qDebug() << "[Bt Scanner] SERVICE Scan error: " << errorName(error);
    // The service agent's errors are the device agent's of the same values; those
    // only a device discovery can have never come from it.
    reportAgentError(QBluetoothDeviceDiscoveryAgent::Error(error));
}
