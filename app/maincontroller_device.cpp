// Bluetooth set-up and the device session.
#include "maincontroller.h"

#include "btmanager.h"
#include "firmwareversion.h"
#include "devicemessage.h"
#include "t_serverresponses.h"

#include <QTimer>

void MainController::initBluetoothManager()
{
    adoptBluetoothManager(new BtManager(m_bluetoothDir));
    m_bluetoothStatus = m_btManager->getState();
    m_pairedDevicesList = m_btManager->getPairedDevices(false);
    m_btManager->startScanning();
}

void MainController::adoptBluetoothManager(BtManager* manager)
{
    if (manager == m_btManager)
        return;
    if (m_btManager) {
        disconnect(m_btManager, nullptr, this, nullptr);
        disconnect(this, nullptr, m_btManager, nullptr);
        // The old manager may be the sender of the signal being handled.
        m_btManager->deleteLater();
    }
    m_btManager = manager;
    if (m_btManager)
        connectBluetoothManager();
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

void MainController::checkLocalAdapterMacSlot()
{
    if (m_bluetoothStatus != ProjectEnums::SCANNING && !BtManager::checkMacHostMode()) {
        QTimer::singleShot(1000, this, &MainController::checkLocalAdapterMacSlot);
        return;
    }
    if (!m_btManager)
        adoptBluetoothManager(new BtManager(m_bluetoothDir));
    m_bluetoothStatus = m_btManager->getState();
    m_pairedDevicesList = m_btManager->getPairedDevices(true);
    m_btManager->startScanning();
    resetSynchronisationState();
}

void MainController::resetSynchronisationState()
{
    m_databaseStatus = ProjectEnums::SYNCED;
    m_isDbSynced = true;
}

void MainController::updateBluetoothStatus(int status, QString name, QString mac, QString error)
{
    m_bluetoothStatus = status;
    if (status == ProjectEnums::CONNECTED) {
        pauseInactivityTimerForConnection();
        requestDeviceShadow();
    } else {
        resumeInactivityTimerAfterConnection();
        endDeviceShadowSession();
    }
    emit bluetoothStatusChanged(status, name, mac, error);
}

void MainController::updateListOfPairedDevices(QString pairedDevices)
{
    m_pairedDevicesList = pairedDevices;
    emit pairedDevicesListChanged(pairedDevices);
}

void MainController::handleBtConnectionError(ProjectEnums::BluetoothConnectionError error)
{
    if (m_notConnectedPageShown)
        emit btConnectionErrorOccurred(error);
}

void MainController::handleBtScanError(ProjectEnums::BluetoothScanError error)
{
    emit btScanErrorOccurred(error);
}

void MainController::handleBtServerResponse(QJsonObject response)
{
    const t_ServerResponses names;
    if (DeviceMessage::responseName(response) == names.shadowAvailable) {
        parseJsonToDeviceShadow(response.value(names.payload).toObject());
        emit deviceShadowUpdated();
    }
}

void MainController::handleResetDatabaseConnection() {}

void MainController::dbConnected() {}

void MainController::onDbOutboundInfoAckFlushed() {}

void MainController::onDbRxFrameDropped() {}

void MainController::dbSavePatientFinished(QString status)
{
    if (!status.isEmpty() && m_verbose)
        qDebug() << "[MainController] Error saving patient measurement." << status;
}

void MainController::onDicomGenerationCompleted(bool success, QString message)
{
    emit dicomReportFinished(success, message);
}

bool MainController::isFirmwareVersionLowerThan(const QString& version, const QString& minimum)
{
    return FirmwareVersion::isLowerThan(version, minimum);
}
