// Bluetooth set-up, the Bluetooth controls of the screens and the link status.
#include "maincontroller.h"

#include "btmanager.h"
#include "devicemessage.h"
#include "firmwareversion.h"
#include "inactivitymonitor.h"
#include "intervals.h"
#include "t_clientrequests.h"

#include <QTimer>

void MainController::initBluetoothManager()
{
    setUpBluetoothManager(false);
}

// Builds a fresh manager and asks it for its state, because signals sent before the connections
// existed never reached this object. Scanning starts last, so startScanningStarted() already has
// its receiver. The argument is false at first set-up and true when checkLocalAdapterMacSlot()
// replaces a manager.
void MainController::setUpBluetoothManager(bool announcePairedDevices)
{
    adoptBluetoothManager(new BtManager(m_bluetoothDir));
    m_bluetoothStatus = m_btManager->getState();
    m_pairedDevicesList = m_btManager->getPairedDevices(announcePairedDevices);
    m_btManager->startScanning();
}

// The old manager is taken down before the pointer changes, since the cleanup works on
// m_btManager. Passing the current manager does nothing, which keeps it from being deleted and
// then used. Passing null leaves the controller without one, and the Bluetooth controls below test
// for that.
void MainController::adoptBluetoothManager(BtManager* manager)
{
    if (manager == m_btManager)
        return;
    cleanupBluetoothManager();
    m_btManager = manager;
    if (m_btManager)
        connectBluetoothManager();
}

void MainController::cleanupBluetoothManager()
{
    if (!m_btManager)
        return;
    // Both directions are cut, because deleteLater() leaves the object alive until control returns
    // to the event loop, and it could still emit, or receive newAlias(), meanwhile.
    disconnect(m_btManager, nullptr, this, nullptr);
    disconnect(this, nullptr, m_btManager, nullptr);
    // The old manager may be the sender of the signal being handled.
    m_btManager->deleteLater();
    m_btManager = nullptr;
}

void MainController::connectBluetoothManager()
{
    connect(m_btManager, SIGNAL(bluetoothStatusChanged(int, QString, QString, QString)), this,
            SLOT(updateBluetoothStatus(int, QString, QString, QString)));
    connect(m_btManager, SIGNAL(pairedDevicesListChanged(QString)), this,
            SLOT(updateListOfPairedDevices(QString)));
    connect(m_btManager, SIGNAL(connectionErrorOccurred(ProjectEnums::BluetoothConnectionError)), this,
            SLOT(handleBtConnectionError(ProjectEnums::BluetoothConnectionError)));
    connect(m_btManager, SIGNAL(startScanningStarted()), this, SIGNAL(startScanningStarted()));
    connect(m_btManager, SIGNAL(scanErrorOccurred(ProjectEnums::BluetoothScanError)), this,
            SLOT(handleBtScanError(ProjectEnums::BluetoothScanError)));
    connect(m_btManager, SIGNAL(serverResponded(QJsonObject)), this,
            SLOT(handleBtServerResponse(QJsonObject)));
    connect(m_btManager, SIGNAL(bluetoothSecurityRequested()), this, SIGNAL(bluetoothSecurityRequested()));
    connect(m_btManager, SIGNAL(badSecurityCode()), this, SIGNAL(badSecurityCode()));
    connect(m_btManager, SIGNAL(resetDatabaseConnectionRequired()), this,
            SLOT(handleResetDatabaseConnection()));
    // This connection runs from the controller to itself, so cleanupBluetoothManager() does not
    // remove it. Without the flag, a second set-up would add a second connection and one
    // newSettingsShadow() would run the slot twice.
    if (!m_newSettingsShadowConnected) {
        connect(this, SIGNAL(newSettingsShadow(QJsonObject)), this,
                SLOT(requestNewSettingsShadow(QJsonObject)));
        m_newSettingsShadowConnected = true;
    }
    connect(this, SIGNAL(newAlias(QString)), m_btManager, SLOT(setAlias(QString)));
    connect(m_btManager, SIGNAL(dbConnectionEstablished()), this, SLOT(dbConnected()));
    connect(m_btManager, SIGNAL(dbOutboundInfoAckFlushed()), this, SLOT(onDbOutboundInfoAckFlushed()));
    connect(m_btManager, SIGNAL(dbRxFrameDropped()), this, SLOT(onDbRxFrameDropped()));
    connect(m_btManager, SIGNAL(bluetoothOffMac()), this, SLOT(checkLocalAdapterMacSlot()));
}

// Polls by arming a single shot again until the status is SCANNING or checkMacHostMode() returns
// true, then replaces the manager. The timer has this object as its context, so a destroyed
// controller gets no late call.
void MainController::checkLocalAdapterMacSlot()
{
    if (m_bluetoothStatus != ProjectEnums::SCANNING && !BtManager::checkMacHostMode()) {
        QTimer::singleShot(Intervals::ms(SessionWaits::adapterRecheck), this,
                           &MainController::checkLocalAdapterMacSlot);
        return;
    }
    cleanupBluetoothManager();
    setUpBluetoothManager(true);
}

void MainController::resetSynchronisationState()
{
    m_databaseStatus = ProjectEnums::SYNCED;
    m_isDbSynced = true;
}

bool MainController::managerHasControlWorker() const
{
    return m_btManager && m_btManager->hasUiWorker();
}

// Settles session, transfers and synchronisation first and emits last, so that receivers find the
// fields already updated. m_manualDisconnect lets a loss through even while the control worker is
// still there.
void MainController::updateBluetoothStatus(int status, QString name, QString mac, QString error)
{
    // While the control connection lives the screens keep seeing CONNECTED.
    if (status != ProjectEnums::CONNECTED && managerHasControlWorker() && !m_manualDisconnect)
        return;

    m_bluetoothStatus = status;
    if (status == ProjectEnums::CONNECTED) {
        m_alias = name;
        // handleShadow() reads this flag when the shadow requested below arrives, and starts the
        // database synchronisation from there.
        m_justUiConnected = true;
        m_manualDisconnect = false;
        m_inactivity->pauseInactivityTimerForConnection();
        requestDeviceShadow();
    } else {
        m_inactivity->resumeInactivityTimerAfterConnection();
        endDeviceShadowSession();
        // Has to come before clearSyncHold(): that call also resets the two firmware flags, and a
        // firmware transfer tested afterwards would look closed and never reach
        // onPriorityTransferFinished().
        endPriorityTransfersOnLinkLoss();
        forgetFramePageAnswers();
        if (m_sync.dbSyncInProgress || m_sync.syncPhase != 0)
            clearSyncHold();
        // Only a completed synchronisation sets "last synced"; a link that goes away
        // merely ends the SYNCING display.
        if (!m_manualDisconnect)
            publishNotSyncing();
    }
    emit bluetoothStatusChanged(status, name, mac, error);
}

// Each transfer the lost link ends lets go of the synchronisation and of the held
// acknowledgements as it would at any other end.
void MainController::endPriorityTransfersOnLinkLoss()
{
    // The waiting resume counts as an open export here, even though isPriorityTransferActive()
    // leaves it out. The flags drop before onPriorityTransferFinished(), so a check made from
    // there finds the export closed.
    if (m_logExportActive || m_resumeAfterExportAckPending) {
        m_logExportActive = false;
        m_resumeAfterExportAckPending = false;
        ++m_resumeGeneration;
        clearLogExportState();
        emit technicalSupportProgressChanged(0);
        emit technicalSupportBusyChanged(false);
        onPriorityTransferFinished();
    }
    if (m_importTransferActive || m_importHandshakePending) {
        clearTechnicalSupportImportState();
        onPriorityTransferFinished();
    }
    if (m_firmwareSessionOpen || m_firmwareTransferActive) {
        clearFirmwareTransferState();
        onPriorityTransferFinished();
    }
    // Runs even when no block above did, since a single export or a legacy import keeps flags that
    // those tests do not look at.
    forgetTransferProgress();
}

// What a transfer keeps between two messages of the device; a new link starts none.
void MainController::forgetTransferProgress()
{
    stopDeviceSilenceTimer();
    clearLogExportState();
    m_importNextChunkArmed = false;
    m_importPayload.clear();
    m_importChunkIndex = 0;
    m_legacyImportAwaitingReady = false;
    m_singleExportAwaitingAnswer = false;
    m_firmwareNextChunkArmed = false;
    m_firmwarePackage.clear();
    m_firmwareChunkIndex = 0;
}

// Ends the phases and the pause for a transfer but keeps lastId and syncBatch, so the watermark
// survives a lost link. forgetOtherDeviceSync() drops those when the device differs.
void MainController::clearSyncHold()
{
    m_sync.syncPhase = 0;
    m_sync.batchAComplete = false;
    m_sync.phaseADeltaPending = false;
    m_firmwareTransferActive = false;
    m_firmwareSessionOpen = false;
    m_sync.dbSyncInProgress = false;
    m_sync.hasMoreRecords = false;
    m_sync.requestInFlight = false;
    m_sync.framePageOutstanding = false;
    m_syncPausedForTransfer = false;
    m_syncResumePending = false;
}

bool MainController::isPriorityTransferActive() const
{
    return m_logExportActive || m_importHandshakePending || m_importTransferActive || m_firmwareSessionOpen ||
           m_firmwareTransferActive;
}

void MainController::updateListOfPairedDevices(QString pairedDevices)
{
    m_pairedDevicesList = pairedDevices;
    emit pairedDevicesListChanged(m_pairedDevicesList);
}

// An error is held back while the page that shows it is not up: the call repeats itself after each
// interval until the page appears, or until a manual disconnect drops the error.
void MainController::handleBtConnectionError(ProjectEnums::BluetoothConnectionError error)
{
    if (m_manualDisconnect)
        return;
    if (m_notConnectedPageShown) {
        emit btConnectionErrorOccurred(error);
        return;
    }
    QTimer::singleShot(Intervals::ms(SessionWaits::connectionErrorRecheck), this,
                       [this, error] { handleBtConnectionError(error); });
}

void MainController::handleBtScanError(ProjectEnums::BluetoothScanError error)
{
    emit btScanErrorOccurred(error);
}

void MainController::turnBtOnOff(bool onOff)
{
    if (m_btManager)
        m_btManager->turnBluetoothOnOff(onOff);
}

void MainController::startScanning()
{
    if (m_btManager)
        m_btManager->startScanning();
}

void MainController::stopScanning()
{
    if (m_btManager)
        m_btManager->stopScanning();
}

void MainController::deletePairedDevice(QString macAddress)
{
    if (m_btManager)
        m_btManager->deletePairedDevice(macAddress);
}

void MainController::connectToDevice(QString macAddress)
{
    m_manualDisconnect = false;
    // A connection the user chose starts the mismatch count afresh.
    m_sync.unconfirmedComparisons = 0;
    // Unlike a lost link, this ends the transfers without onPriorityTransferFinished(), so the
    // hold on database acknowledgements is lifted here directly.
    if (isPriorityTransferActive() || m_resumeAfterExportAckPending) {
        m_logExportActive = false;
        m_resumeAfterExportAckPending = false;
        ++m_resumeGeneration;
        m_importTransferActive = false;
        m_importHandshakePending = false;
        m_firmwareSessionOpen = false;
        m_firmwareTransferActive = false;
        forgetTransferProgress();
        if (m_btManager)
            m_btManager->setDbInfoAckSuppressed(false);
        emit technicalSupportBusyChanged(false);
    }
    if (m_btManager)
        m_btManager->connectToDevice(macAddress);
}

void MainController::disconnectFromDevice()
{
    // The export is cancelled before the manager is told to drop the link. m_manualDisconnect is
    // also set before that call, so that a status arriving during it passes the control worker
    // test in updateBluetoothStatus() and a waiting connection error is dropped. BTON is then
    // published here without waiting for a report of the manager.
    if (m_logExportActive)
        cancelLogsExportRequest();
    forgetTransferProgress();
    m_manualDisconnect = true;
    clearSyncHold();
    forgetFramePageAnswers();
    if (m_btManager)
        m_btManager->disconnectFromDevice();
    initializeDeviceShadow();
    m_bluetoothStatus = ProjectEnums::BTON;
    emit bluetoothStatusChanged(ProjectEnums::BTON, QString(), QString(), QString());
}

void MainController::sendBtSecurityCode(QString securityCode)
{
    if (!m_btManager)
        return;
    // With an empty code nothing is sent and the connection is ended instead.
    if (securityCode.isEmpty()) {
        m_btManager->disconnectFromDevice();
        return;
    }
    const QJsonObject request = DeviceMessage::request(t_ClientRequests().securityResponse, securityCode);
    if (!m_btManager->sendRequestToServer(request) && m_verbose)
        qDebug() << "[Main Controller] security code not sent: no control connection";
}

void MainController::setAlias(QString alias)
{
    m_alias = alias;
    emit newAlias(m_alias);
}

void MainController::onDicomGenerationCompleted(bool success, QString message)
{
    emit dicomReportFinished(success, message);
}

bool MainController::isFirmwareVersionLowerThan(const QString& version, const QString& minimum)
{
    return FirmwareVersion::isLowerThan(version, minimum);
}

// An unknown version counts as too old, so no synchronisation starts before the shadow has named
// one. With the minimum 8.1.0, "8.0.9" gives false and "8.1.0" itself gives true.
bool MainController::deviceSupportsModernDbSync() const
{
    const QString version = m_deviceShadow.softwareVersion.trimmed();
    return !version.isEmpty() && !isFirmwareVersionLowerThan(version, QStringLiteral("8.1.0"));
}
