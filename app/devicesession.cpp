/*
 * Holds the one Bluetooth manager and turns its signals into the session's state and signals. Link
 * changes pass through updateBluetoothStatus(), which tells the synchronisation and the shadow
 * before it announces the status; device messages pass through handleBtServerResponse(), which
 * routes them by name. The manager can be replaced while the program runs, so its wiring is made
 * and cut in one place each. m_manualDisconnect separates a disconnect the user asked for from a
 * link that dropped.
 */
#include "devicesession.h"

#include "btmanager.h"
#include "devicemessage.h"
#include "devicesessionstate.h"
#include "deviceshadowmanager.h"
#include "devicesynchronisation.h"
#include "intervals.h"
#include "t_clientrequests.h"
#include "t_serverresponses.h"

#include <QTimer>

DeviceSession::DeviceSession(const QString& bluetoothDir, const QString& patientsDir, QObject* parent)
    : QObject(parent)
    , m_bluetoothDir(bluetoothDir)
{
    m_shadow = new DeviceShadowManager(*this, this);
    m_sync = new DeviceSynchronisation(*this, patientsDir, this);
}

DeviceSession::~DeviceSession()
{
    // The manager was made without a parent, so it is deleted here, and before the child objects
    // that its signals and frame sink lead to.
    delete m_btManager;
    m_btManager = nullptr;
}

void DeviceSession::start()
{
    m_noLocalAdapter = false;
    // A true result is handled as no usable adapter: setup is then left to the recheck below.
    if (BtManager::checkLocalAdapterAvailability()) {
        m_noLocalAdapter = true;
        checkLocalAdapterMacSlot();
    } else {
        setUpBluetoothManager(false);
    }
}

// ---------------------------------------------------------------------------
// The Bluetooth manager

void DeviceSession::setUpBluetoothManager(bool announcePairedDevices)
{
    adoptBluetoothManager(new BtManager(m_bluetoothDir));
    // The manager is already wired here, so what it emits during these calls reaches the session.
    // The status is stored without a bluetoothStatusChanged.
    m_bluetoothStatus = m_btManager->getState();
    m_pairedDevicesList = m_btManager->getPairedDevices(announcePairedDevices);
    m_btManager->startScanning();
}

void DeviceSession::adoptBluetoothManager(BtManager* manager)
{
    if (manager == m_btManager)
        return;
    cleanupBluetoothManager();
    m_btManager = manager;
    if (m_btManager)
        connectBluetoothManager();
}

void DeviceSession::cleanupBluetoothManager()
{
    if (!m_btManager)
        return;
    // Deletion is deferred, so without these cuts the old manager could still change the session's
    // state until the event loop deletes it. A connection from the manager to another receiver
    // needs its own line here.
    disconnect(m_btManager, nullptr, this, nullptr);
    disconnect(m_btManager, nullptr, m_sync, nullptr);
    disconnect(this, nullptr, m_btManager, nullptr);
    // The old manager may be the sender of the signal being handled.
    m_btManager->deleteLater();
    m_btManager = nullptr;
}

void DeviceSession::connectBluetoothManager()
{
    m_btManager->setFramePageSink(m_sync->frameRoute());
    connect(m_btManager, &BtManager::bluetoothStatusChanged, this, &DeviceSession::updateBluetoothStatus);
    connect(m_btManager, &BtManager::pairedDevicesListChanged, this,
            &DeviceSession::updateListOfPairedDevices);
    connect(m_btManager, &BtManager::connectionErrorOccurred, this, &DeviceSession::handleBtConnectionError);
    connect(m_btManager, &BtManager::startScanningStarted, this, &DeviceSession::startScanningStarted);
    connect(m_btManager, &BtManager::scanErrorOccurred, this, &DeviceSession::handleBtScanError);
    connect(m_btManager, &BtManager::serverResponded, this, &DeviceSession::handleBtServerResponse);
    connect(m_btManager, &BtManager::framePageReceived, this, &DeviceSession::handleFramePage);
    connect(m_btManager, &BtManager::bluetoothSecurityRequested, this,
            &DeviceSession::bluetoothSecurityRequested);
    connect(m_btManager, &BtManager::badSecurityCode, this, &DeviceSession::badSecurityCode);
    connect(m_btManager, &BtManager::resetDatabaseConnectionRequired, m_sync,
            &DeviceSynchronisation::handleResetDatabaseConnection);
    connect(this, &DeviceSession::newAlias, m_btManager, &BtManager::setAlias);
    connect(m_btManager, &BtManager::dbConnectionEstablished, m_sync, &DeviceSynchronisation::dbConnected);
    connect(m_btManager, &BtManager::dbOutboundInfoAckFlushed, this,
            &DeviceSession::dbOutboundInfoAckFlushed);
    connect(m_btManager, &BtManager::dbRxFrameDropped, m_sync, &DeviceSynchronisation::onDbRxFrameDropped);
    connect(m_btManager, &BtManager::bluetoothOffMac, this, &DeviceSession::checkLocalAdapterMacSlot);
}

void DeviceSession::checkLocalAdapterMacSlot()
{
    // Asks again after each adapterRecheck interval until the status is SCANNING or the host mode
    // check succeeds; then a new manager replaces the old one.
    if (m_bluetoothStatus != ProjectEnums::SCANNING && !BtManager::checkMacHostMode()) {
        QTimer::singleShot(Intervals::ms(SessionWaits::adapterRecheck), this,
                           &DeviceSession::checkLocalAdapterMacSlot);
        return;
    }
    cleanupBluetoothManager();
    setUpBluetoothManager(true);
}

bool DeviceSession::managerHasControlWorker() const
{
    return m_btManager && m_btManager->hasUiWorker();
}

// ---------------------------------------------------------------------------
// The link status

void DeviceSession::updateBluetoothStatus(int status, QString name, QString mac, QString error)
{
    // While the control connection lives the screens keep seeing CONNECTED.
    if (status != ProjectEnums::CONNECTED && managerHasControlWorker() && !m_manualDisconnect)
        return;

    m_bluetoothStatus = status;
    if (status == ProjectEnums::CONNECTED) {
        m_alias = name;
        m_sync->onControlConnected();
        m_manualDisconnect = false;
        emit linkConnected();
        m_shadow->requestDeviceShadow();
    } else {
        m_shadow->endDeviceShadowSession();
        emit linkLost();
        // The argument is true only when the link dropped without the user asking for it.
        m_sync->onLinkLost(!m_manualDisconnect);
    }
    emit bluetoothStatusChanged(status, name, mac, error);
}

void DeviceSession::updateListOfPairedDevices(QString pairedDevices)
{
    m_pairedDevicesList = pairedDevices;
    emit pairedDevicesListChanged(m_pairedDevicesList);
}

void DeviceSession::handleBtConnectionError(ProjectEnums::BluetoothConnectionError error)
{
    if (m_manualDisconnect)
        return;
    // Until the not-connected page is shown the error is kept and tried again by timer; a manual
    // disconnect in the meantime drops it.
    if (m_notConnectedPageShown) {
        emit btConnectionErrorOccurred(error);
        return;
    }
    QTimer::singleShot(Intervals::ms(SessionWaits::connectionErrorRecheck), this,
                       [this, error] { handleBtConnectionError(error); });
}

void DeviceSession::handleBtScanError(ProjectEnums::BluetoothScanError error)
{
    emit btScanErrorOccurred(error);
}

// ---------------------------------------------------------------------------
// The Bluetooth controls

void DeviceSession::turnBtOnOff(bool onOff)
{
    if (m_btManager)
        m_btManager->turnBluetoothOnOff(onOff);
}

void DeviceSession::startScanning()
{
    if (m_btManager)
        m_btManager->startScanning();
}

void DeviceSession::stopScanning()
{
    if (m_btManager)
        m_btManager->stopScanning();
}

void DeviceSession::deletePairedDevice(const QString& macAddress)
{
    if (m_btManager)
        m_btManager->deletePairedDevice(macAddress);
}

void DeviceSession::connectToDevice(const QString& macAddress)
{
    m_manualDisconnect = false;
    m_sync->onConnectionChosen();
    emit connectionRequested();
    if (m_btManager)
        m_btManager->connectToDevice(macAddress);
}

void DeviceSession::disconnectFromDevice()
{
    emit disconnectRequested();
    // Must be set before the manager disconnects: otherwise updateBluetoothStatus() would swallow
    // the lost status for as long as a control worker exists, and connection errors would still be
    // shown.
    m_manualDisconnect = true;
    m_sync->onUserDisconnect();
    if (m_btManager)
        m_btManager->disconnectFromDevice();
    m_shadow->initializeDeviceShadow();
    // Set and announced here without waiting for the manager, so the screens leave CONNECTED even
    // when there is none.
    m_bluetoothStatus = ProjectEnums::BTON;
    emit bluetoothStatusChanged(ProjectEnums::BTON, QString(), QString(), QString());
}

void DeviceSession::sendBtSecurityCode(const QString& securityCode)
{
    if (!m_btManager)
        return;
    // An empty code gives up the connection. This goes straight to the manager and not through
    // disconnectFromDevice(), so m_manualDisconnect is left as it was.
    if (securityCode.isEmpty()) {
        m_btManager->disconnectFromDevice();
        return;
    }
    const QJsonObject request = DeviceMessage::request(t_ClientRequests().securityResponse, securityCode);
    if (!m_btManager->sendRequestToServer(request) && m_verbose)
        qDebug() << "[Main Controller] security code not sent: no control connection";
}

void DeviceSession::setAlias(const QString& alias)
{
    // Kept because handleShadow() announces it when it restores CONNECTED; the next connection
    // overwrites it with the name the manager reports.
    m_alias = alias;
    emit newAlias(m_alias);
}

// ---------------------------------------------------------------------------
// Every message of the device

void DeviceSession::handleBtServerResponse(QJsonObject response)
{
    const t_ServerResponses names;
    const QJsonValue name = response.value(names.response);
    if (!name.isString())
        return;
    const QString responseName = name.toString();
    // A payload that is not an object becomes an empty one here, so the two result messages are
    // handed on as the raw value instead; a file result may be the plain string OK.
    const QJsonObject payload = response.value(names.payload).toObject();

    if (responseName == names.shadowAvailable)
        handleShadow(payload);
    else if (responseName == names.database)
        m_sync->handleRecords(payload);
    else if (responseName == names.databaseAbe)
        m_sync->handleFrames(FramePage::fromJson(payload, FramePage::Aberrometry));
    else if (responseName == names.databaseKer)
        m_sync->handleFrames(FramePage::fromJson(payload, FramePage::Keratometry));
    else if (responseName == names.fileTransfer)
        emit fileTransferReceived(payload);
    else if (responseName == names.fileResult)
        emit fileResultReceived(response.value(names.payload));
    else if (responseName == names.firmwareUpdateResult)
        emit firmwareUpdateResultReceived(response.value(names.payload));
    else if (m_verbose)
        qDebug() << "[MainController] response not handled:" << responseName;
}

// A batch of frames decoded without its JSON form: what a "databaseAbe" or "databaseKer"
// response would have carried.
void DeviceSession::handleFramePage(FramePage page)
{
    m_sync->handleFrames(page);
}

void DeviceSession::handleShadow(const QJsonObject& payload)
{
    // A shadow that arrives while the control worker exists shows the link to be alive, so a
    // status that fell out of CONNECTED is restored, with the last known alias. linkConnected is
    // not emitted. After a manual disconnect a late shadow restores nothing.
    if (!isConnected() && managerHasControlWorker() && !m_manualDisconnect) {
        if (m_verbose)
            qDebug() << "[MainController] SHADOW while not CONNECTED but UI socket alive — healing BT UI to "
                        "CONNECTED";
        m_bluetoothStatus = ProjectEnums::CONNECTED;
        m_sync->onControlConnected();
        emit bluetoothStatusChanged(ProjectEnums::CONNECTED, m_alias, QString(), QString());
    }

    // Both are read before parsing, which overwrites them. If patient 4 with 6 results is followed
    // by patient 5 with 2, then 2 > 6 is false, yet nextPatient is true; with 0 results it stays
    // false and nothing is new unless the device changed.
    const int previousTotal = m_shadow->resultTotal();
    const int previousPatient = m_shadow->deviceShadow().patientID;
    m_shadow->parseJsonToDeviceShadow(payload);
    const int newTotal = m_shadow->resultTotal();
    // The first results of the device's next patient are new too, though the shadow then
    // lists fewer than it did for the patient before.
    const bool nextPatient = m_shadow->deviceShadow().patientID != previousPatient && newTotal > 0;
    // Under another serial number or reset index every result the shadow lists is new.
    const bool otherDevice = m_sync->forgetOtherDeviceSync();
    emit deviceShadowUpdated();
    // otherDevice was worked out in a statement of its own because forgetOtherDeviceSync() must
    // run for each shadow, and the short circuit of this condition could skip it.
    m_sync->onShadowArrived(newTotal > previousTotal || nextPatient || otherDevice);
}
