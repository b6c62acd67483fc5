// The manager itself: construction, the adapter's power state and device discovery.
#include "btmanager.h"

#include "btadapter.h"
#include "btbackend.h"
#include "btscanner.h"
#include "btthreadedsocketworker.h"
#include "intervals.h"

#include <QDebug>
#include <QPointer>
#include <QTimer>
#include <memory>

BtManager::BtManager(QString dataDir, QObject* parent)
    : QObject(parent)
    , dataDir(std::move(dataDir))
    , reconnectTimer(new QTimer(this))
{
    reconnectTimer->setSingleShot(true);
    connect(reconnectTimer, &QTimer::timeout, this, &BtManager::attemptReconnectNow);

    // Comes before the adapter check, so it also runs when the constructor returns early.
    loadPairedDevices();

    BtBackend& backend = BtBackend::current();
    localAdapters = backend.localAdapters();
    if (localAdapters.isEmpty()) {
        // On this path no adapter object is created and no adapter signal connected, so methods
        // that use localDevice test it first.
        state = ProjectEnums::BTOFF;
        return;
    }
    localDevice = backend.createAdapter(localAdapters.first().address(), this);
    // Assigned directly and not through setState: nobody can be connected to the manager's signals
    // during construction.
    state = getInitialState();
    connect(localDevice, &BtAdapter::hostModeStateChanged, this, &BtManager::localDeviceModeChange);
    connect(localDevice, &BtAdapter::errorOccurred, this, &BtManager::localDevicePairingError);
    connect(localDevice, &BtAdapter::pairingFinished, this, &BtManager::localDevicePairingFinished);
}

BtManager::~BtManager()
{
    releaseWorker(uiWorker);
    releaseWorker(dbWorker);
    // The scanner is created without a parent, so the manager has to delete it. Deleting a null
    // pointer does nothing.
    delete scanner;
    scanner = nullptr;
}

bool BtManager::checkLocalAdapterAvailability()
{
    // True when the backend lists no adapter.
    return BtBackend::current().localAdapters().isEmpty();
}

bool BtManager::checkMacHostMode()
{
    // A temporary adapter for a default address, deleted on return. Unlike getInitialState, this
    // accepts only HostConnectable and not the discoverable modes.
    const std::unique_ptr<BtAdapter> adapter(BtBackend::current().createAdapter(QBluetoothAddress()));
    return adapter->hostMode() == QBluetoothLocalDevice::HostConnectable;
}

int BtManager::getInitialState() const
{
    if (!localDevice)
        return ProjectEnums::BTOFF;
    switch (localDevice->hostMode()) {
    case QBluetoothLocalDevice::HostConnectable:
    case QBluetoothLocalDevice::HostDiscoverable:
    case QBluetoothLocalDevice::HostDiscoverableLimitedInquiry:
        return ProjectEnums::BTON;
    default:
        return ProjectEnums::BTOFF;
    }
}

void BtManager::setState(int newState)
{
    // Emits even when the state is unchanged; callers that want no repeat compare first, as
    // bluetoothTurnedOff does.
    state = newState;
    emit bluetoothStatusChanged(state, QString(), QString(), QString());
}

// ------------------------------------------------------------------ adapter

void BtManager::turnBluetoothOnOff(bool on)
{
    if (!localDevice) {
        qWarning() << "[Bt Manager] No local adapter to switch" << (on ? "on" : "off");
        return;
    }
    if (on)
        localDevice->powerOn();
    else
        localDevice->setHostMode(QBluetoothLocalDevice::HostPoweredOff);
}

void BtManager::localDeviceModeChange(QBluetoothLocalDevice::HostMode mode)
{
    if (verbose)
        qDebug() << "[Bt Manager] Host mode changed:" << mode;
    // Only these two modes lead to an action; a change to a discoverable mode leaves the state as
    // it is.
    switch (mode) {
    case QBluetoothLocalDevice::HostPoweredOff:
        bluetoothTurnedOff();
        break;
    case QBluetoothLocalDevice::HostConnectable:
        bluetoothTurnedOn();
        break;
    default:
        break;
    }
}

// The result depends on the state: SCANNING falls back to BTON, any other state starts a new scan.
void BtManager::bluetoothTurnedOn()
{
    // Also the way back to BTON from a scan that ended in an error.
    if (state == ProjectEnums::SCANNING)
        setState(ProjectEnums::BTON);
    else
        startScanning();
}

void BtManager::bluetoothTurnedOff()
{
    // Power-off can be reported both by the adapter and by a scan error; the second report changes
    // nothing.
    if (state != ProjectEnums::BTOFF)
        setState(ProjectEnums::BTOFF);
}

void BtManager::bluetoothTurnedOffMac()
{
    emit bluetoothOffMac();
}

// ------------------------------------------------------------------ scanning

void BtManager::startScanning()
{
    // Workers left over outside a connection are dropped before the scan; those of a CONNECTED
    // state are kept.
    if (state != ProjectEnums::CONNECTED && (uiWorker || dbWorker)) {
        dropStaleMacSocketWorkers();
        ++connectGeneration;
    }
    // Lets devices of an earlier scan be announced again. The repeated cycles of setScanningMode
    // do not clear the list, so within one scan an address is announced once.
    discoveredServices.clear();
    emit startScanningStarted();
    setState(ProjectEnums::SCANNING);

    // The old scanner is disconnected first because the handlers act on the scanner member: a late
    // scanCancelled from it would release the new scanner. deleteLater keeps it alive until its
    // own call has returned.
    if (scanner) {
        // A scan may be started from inside the old scanner's own report.
        scanner->disconnect(this);
        scanner->deleteLater();
    }
    scanner = new BtScanner();
    connect(scanner, &BtScanner::deviceFound, this, &BtManager::deviceFound);
    connect(scanner, &BtScanner::scanFinished, this, &BtManager::scanFinished);
    connect(scanner, &BtScanner::scanCancelled, this, &BtManager::scanCancelled);
    connect(scanner, &BtScanner::scanError, this, &BtManager::scanErrorHandler);
    setScanningMode();
}

void BtManager::stopScanning()
{
    // Only asks the scanner to stop; the pointer is released in scanCancelled.
    if (scanner)
        scanner->stopScanning();
}

void BtManager::setScanningMode()
{
    // A restart that comes after the scanner was released has nothing to start.
    if (!scanner) {
        if (verbose)
            qDebug() << "[Bt Manager] No scanner to restart";
        return;
    }
    scanner->startScanning(BtScanner::DEVICE, QString::fromLatin1(kScanNamePrefix));
}

void BtManager::deviceFound(BtServiceInfo servInfo)
{
    const QString name = servInfo.device().name();
    const QString mac = servInfo.device().address().toString();
    // Devices are told apart by address alone, so one that reappears under another name is not
    // reported again.
    for (const BtServiceInfo& known : std::as_const(discoveredServices))
        if (known.device().address().toString() == mac)
            return;
    discoveredServices.append(servInfo);
    if (verbose)
        qDebug() << "[Bt Manager] Found" << name << mac;
    // Emitted directly, since a found device does not change the state.
    emit bluetoothStatusChanged(ProjectEnums::SCANNING, name, mac, QString());
}

void BtManager::scanFinished()
{
    if (state != ProjectEnums::SCANNING)
        return;
    // The next cycle runs only on the scanner that finished and only while the state
    // is still SCANNING: a cycle started during a connection would announce devices
    // as SCANNING, and restarting a newer scanner's running discovery cancels it.
    const QPointer<BtScanner> finished(scanner);
    // The QPointer becomes null if the scanner is deleted during the wait, and the comparison
    // catches a replacement. The null test is needed as well, because after a cancel both pointers
    // can be null and would compare equal.
    QTimer::singleShot(Intervals::ms(Waits::scanCycle), this, [this, finished] {
        if (finished && finished == scanner && state == ProjectEnums::SCANNING)
            setScanningMode();
    });
}

void BtManager::scanCancelled()
{
    // Can be reached by the signal and by a direct call from scanErrorHandler, so the scanner may
    // already be released.
    if (!scanner)
        return;
    // The scanner is the sender.
    scanner->deleteLater();
    // Cleared at once, although the object lives until the event loop deletes it, so that
    // setScanningMode no longer uses it.
    scanner = nullptr;
}

void BtManager::scanErrorHandler(ProjectEnums::BluetoothScanError e)
{
    if (verbose)
        qDebug() << "[Bt Manager] Scan error" << e;
    switch (e) {
    case ProjectEnums::POWERED_OFF_ERROR:
    case ProjectEnums::UNKNOWN_SCAN_ERROR:
        bluetoothTurnedOff();
        bluetoothTurnedOffMac();
        break;
    case ProjectEnums::INPUT_OUTPUT_ERROR:
        // Restarts from the beginning, with a new scanner and an empty device list, after a pause.
        QTimer::singleShot(Intervals::ms(Waits::scanAfterIoError), this, &BtManager::startScanning);
        break;
    default:
        // The order matters: the scanner is released, then a SCANNING state returns to BTON, and
        // only then is the error emitted, so receivers see the settled state.
        scanCancelled();
        bluetoothTurnedOn();
        emit scanErrorOccurred(e);
        break;
    }
}
