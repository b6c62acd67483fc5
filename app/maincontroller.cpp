#include "maincontroller.h"

#include "databaseinitjob.h"

#include "btmanager.h"
#include "bvdicomwrapper.h"
#include "cloudjobs.h"
#include "configurationimport.h"
#include "dbcontroller.h"
#include "devicesession.h"
#include "deviceshadowmanager.h"
#include "devicesynchronisation.h"
#include "firmwareupdate.h"
#include "firmwareversion.h"
#include "inactivitymonitor.h"
#include "languagedatabaseinstaller.h"
#include "languagetable.h"
#include "logexport.h"
#include "pinlogin.h"
#include "prioritytransfers.h"
#include "reportworkfolders.h"
#include "startfailuremessage.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

MainController::MainController(QObject* parent)
    : QObject(parent)
{
    ProjectEnums::registerMetaTypes();

    createAppDataDirectory();
    setUpDetailedResults();
    m_startFailed = !copyLanguageDatabase();
    if (m_startFailed)
        return;
    m_deviceSession = new DeviceSession(m_bluetoothDir, m_patientsDir, this);
    m_startFailed = !loadDuzurarovSettings();
    if (m_startFailed)
        return;
    m_transfers = new PriorityTransfers(*m_deviceSession, m_deviceLogsDir, this);
    m_pinLogin = std::make_unique<PinLogin>(m_settingsDir, m_patientsDir);
    m_inactivity = new InactivityMonitor(this);
    connect(m_inactivity, &InactivityMonitor::inactivityLogout, this, &MainController::inactivityLogout);
    m_cloudJobs = new CloudJobs(this);
    wireDeviceSession();
    wirePriorityTransfers();

    m_deviceSession->start();

    startDatabaseWorker();
}

MainController::~MainController()
{
    if (m_verbose)
        qDebug() << "[MainController::Destructor] Cleaning up resources";
    deleteDetailedResultsCtl();
    // A downloaded translation database being put in place is not cut short, and its
    // version is stored with it.
    m_languageInstall.waitForFinished();
    languageInstallEnded();
    if (m_languageDatabase && usesOwnTranslationCopy())
        LanguageTable::setDatabasePath(QString());

    // The cloud jobs end first: nothing of theirs may reach a facade half torn down.
    delete m_cloudJobs;
    m_cloudJobs = nullptr;

    if (m_dbThread || m_dbWorker) {
        m_deviceSession->synchronisation().shutDown();
        if (m_dbThread) {
            // A whole-file check ends now, and the thread ends behind the work queued
            // on it, the edits queued behind the check among it, rather than before.
            m_dbWorker->interruptChecks();
            QMetaObject::invokeMethod(
                m_dbWorker, [] { QThread::currentThread()->quit(); }, Qt::QueuedConnection);
            if (!m_dbThread->wait(5000)) {
                qWarning() << "[MainController::Destructor] Database worker thread did not stop cleanly, "
                              "terminating";
                m_dbThread->terminate();
                m_dbThread->wait(2000);
            }
            delete m_dbThread;
            m_dbThread = nullptr;
        }
        m_deviceSession->synchronisation().setDatabaseWorker(nullptr);
        delete m_dbWorker;
        m_dbWorker = nullptr;
    }

    if (m_dicomThread) {
        m_dicomThread->quit();
        if (!m_dicomThread->wait(2000)) {
            m_dicomThread->terminate();
            m_dicomThread->wait();
        }
        m_dicomWorker = nullptr;
    }

    // The Bluetooth manager goes with the session that owns it.
    delete m_deviceSession;
    m_deviceSession = nullptr;
}

void MainController::createAppDataDirectory()
{
    m_appDataDir = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    m_bluetoothDir = m_appDataDir + QStringLiteral("/bluetooth");
    m_patientsDir = m_appDataDir + QStringLiteral("/patients");
    m_detailedResultsDir = m_appDataDir + QStringLiteral("/detailedResults/");
    m_pdfReportDir = m_appDataDir + QStringLiteral("/pdfReport/");
    m_settingsDir = m_appDataDir + QStringLiteral("/settings/");
    m_deviceLogsDir = m_appDataDir + QStringLiteral("/deviceLogs/");

    const bool settingsFolderExisted = QDir(m_settingsDir).exists();
    for (const QString& dir : {m_appDataDir, m_bluetoothDir, m_patientsDir, m_detailedResultsDir,
                               m_pdfReportDir, m_settingsDir, m_deviceLogsDir}) {
        if (!QDir().mkpath(dir))
            qWarning() << "[Main Controller - createAppDataDirectory] could not create" << dir;
    }

    if (!settingsFolderExisted && QDir(m_settingsDir).exists()) {
        createDefaultDuzurarovSettings();
        saveDuzurarovSettings();
    }
}

bool MainController::copyLanguageDatabase()
{
    m_languageDatabase =
        std::make_unique<LanguageDatabaseInstaller>(m_patientsDir + QStringLiteral("/Databases/"));
    m_languageDatabase->install();
    if (!m_languageDatabase->hasDatabaseInUse()) {
        // A window without a single word: the screens' store would open the database under
        // its name and make it, empty. No text can be read, so the message is in English.
        StartFailureMessage::show(
            {{QString(), QStringLiteral("The program's texts could not be installed in this folder. The "
                                        "program will close.")}},
            m_languageDatabase->writeError(), m_languageDatabase->targetFolder(), QString());
        return false;
    }
    // The report reads the file by its path.
    if (usesOwnTranslationCopy())
        LanguageTable::setDatabasePath(m_languageDatabase->databasePathInUse());
    return true;
}

bool MainController::usesOwnTranslationCopy() const
{
    return m_languageDatabase->databasePathInUse() != m_languageDatabase->installedDatabasePath();
}

QString MainController::translationStoragePath() const
{
    return m_languageDatabase->storagePathInUse();
}

void MainController::startDatabaseWorker()
{
    m_dbWorker = new DbController(m_patientsDir);
    m_dbThread = new QThread();
    m_dbWorker->moveToThread(m_dbThread);
    connect(m_dbThread, &QThread::started, this, [this] {
        if (m_verbose)
            qDebug() << "[MainController] Database worker thread started";
    });
    connect(m_dbWorker, &DbController::finished, &m_deviceSession->synchronisation(),
            &DeviceSynchronisation::dbSavePatientFinished);
    connect(m_dbWorker, &DbController::databaseFaultFound, this,
            &MainController::onPatientDatabaseFaultChanged);
    // Edits made while the worker checked the file are stored now: the screens read again.
    connect(m_dbWorker, &DbController::queuedWritesDone, this, [this](bool stored) {
        if (stored)
            emit databaseUpdated();
    });
    m_dbThread->start(QThread::InheritPriority);
    m_deviceSession->synchronisation().setDatabaseWorker(m_dbWorker);
}

void MainController::startDicomWorker()
{
    m_dicomThread = new QThread(this);
    m_dicomThread->setObjectName(QStringLiteral("dicomThread"));
    m_dicomWorker = new BVDicomWrapper();
    m_dicomWorker->moveToThread(m_dicomThread);
    connect(m_dicomWorker, &BVDicomWrapper::dicomCreated, this, &MainController::onDicomGenerationCompleted);
    connect(m_dicomThread, &QThread::finished, m_dicomWorker.data(), &QObject::deleteLater);
    m_dicomThread->start(QThread::InheritPriority);
}

QString MainController::generatePUK(QString pin)
{
    return m_pinLogin->generatePUK(pin);
}

bool MainController::checkPIN(QString enteredPIN)
{
    return m_pinLogin->checkPIN(enteredPIN);
}

bool MainController::checkPUK(QString enteredPUK)
{
    return m_pinLogin->checkPUK(enteredPUK);
}

bool MainController::checkifLoginFileExists() const
{
    return m_pinLogin->checkifLoginFileExists();
}

bool MainController::loginFileDamaged() const
{
    return m_pinLogin->loginFileWasDamaged();
}

void MainController::resetInactivityTimer()
{
    m_inactivity->resetInactivityTimer();
}

// ---------------------------------------------------------------------------
// The device session

void MainController::wireDeviceSession()
{
    DeviceSession* session = m_deviceSession;
    DeviceSynchronisation* sync = &session->synchronisation();
    connect(session, &DeviceSession::bluetoothStatusChanged, this, &MainController::bluetoothStatusChanged);
    connect(session, &DeviceSession::bluetoothStatusRetrieved, this,
            &MainController::bluetoothStatusRetrieved);
    connect(session, &DeviceSession::pairedDevicesListChanged, this,
            &MainController::pairedDevicesListChanged);
    connect(session, &DeviceSession::startScanningStarted, this, &MainController::startScanningStarted);
    connect(session, &DeviceSession::bluetoothSecurityRequested, this,
            &MainController::bluetoothSecurityRequested);
    connect(session, &DeviceSession::badSecurityCode, this, &MainController::badSecurityCode);
    connect(session, &DeviceSession::btConnectionErrorOccurred, this,
            &MainController::btConnectionErrorOccurred);
    connect(session, &DeviceSession::btScanErrorOccurred, this, &MainController::btScanErrorOccurred);
    connect(session, &DeviceSession::newAlias, this, &MainController::newAlias);
    connect(session, &DeviceSession::deviceShadowUpdated, this, &MainController::deviceShadowUpdated);
    connect(&session->shadow(), &DeviceShadowManager::newSettingsShadow, this,
            &MainController::newSettingsShadow);
    connect(sync, &DeviceSynchronisation::dbStatusChanged, this, &MainController::dbStatusChanged);
    connect(sync, &DeviceSynchronisation::databaseStatusChanged, this,
            &MainController::databaseStatusChanged);
    connect(sync, &DeviceSynchronisation::isDbSyncedChanged, this, &MainController::isDbSyncedChanged);
    connect(sync, &DeviceSynchronisation::lastSyncChanged, this, &MainController::lastSyncChanged);
    connect(sync, &DeviceSynchronisation::syncFaultChanged, this, &MainController::syncFaultChanged);
    connect(sync, &DeviceSynchronisation::waitsForRoomChanged, this,
            &MainController::syncWaitsForRoomChanged);
    connect(sync, &DeviceSynchronisation::eraseRefusalChanged, this, &MainController::eraseRefusalChanged);
    connect(sync, &DeviceSynchronisation::databaseUpdated, this, &MainController::databaseUpdated);
    connect(sync, &DeviceSynchronisation::patientLogRecordsArrived, this,
            &MainController::patientLogRecordsArrived);

    connect(session, &DeviceSession::linkConnected, m_inactivity,
            &InactivityMonitor::pauseInactivityTimerForConnection);
    connect(session, &DeviceSession::linkLost, m_inactivity,
            &InactivityMonitor::resumeInactivityTimerAfterConnection);
}

// The transfers hear of the link and of their messages from the device session, and
// the synchronisation asks them whether it is held.
void MainController::wirePriorityTransfers()
{
    PriorityTransfers* transfers = m_transfers;
    DeviceSession* session = m_deviceSession;
    DeviceSynchronisation* sync = &session->synchronisation();
    connect(transfers, &PriorityTransfers::technicalSupportProgressChanged, this,
            &MainController::technicalSupportProgressChanged);
    connect(transfers, &PriorityTransfers::technicalSupportBusyChanged, this,
            &MainController::technicalSupportBusyChanged);
    connect(transfers, &PriorityTransfers::exportFileFinished, this, &MainController::exportFileFinished);
    connect(transfers, &PriorityTransfers::importFileFinished, this, &MainController::importFileFinished);
    connect(transfers, &PriorityTransfers::firmwareUpdateCancel, this, &MainController::firmwareUpdateCancel);

    connect(session, &DeviceSession::linkLost, transfers, &PriorityTransfers::endPriorityTransfersOnLinkLoss);
    connect(session, &DeviceSession::connectionRequested, transfers,
            &PriorityTransfers::onConnectionRequested);
    connect(session, &DeviceSession::disconnectRequested, transfers, &PriorityTransfers::onUserDisconnect);
    connect(session, &DeviceSession::fileTransferReceived, transfers, &PriorityTransfers::handleFileTransfer);
    connect(session, &DeviceSession::fileResultReceived, transfers, &PriorityTransfers::handleFileResult);
    connect(session, &DeviceSession::firmwareUpdateResultReceived, transfers,
            &PriorityTransfers::handleFirmwareUpdateResult);
    connect(session, &DeviceSession::dbOutboundInfoAckFlushed, transfers,
            &PriorityTransfers::onDbOutboundInfoAckFlushed);
    connect(sync, &DeviceSynchronisation::syncHoldCleared, transfers, &PriorityTransfers::onSyncHoldCleared);
    sync->setPriorityTransferTest([transfers] { return transfers->isPriorityTransferActive(); });
}

int MainController::bluetoothStatus() const
{
    return m_deviceSession->bluetoothStatus();
}

int MainController::getDatabaseStatus() const
{
    return m_deviceSession->synchronisation().databaseStatus();
}

QString MainController::getPairedDevicesList() const
{
    return m_deviceSession->pairedDevicesList();
}

bool MainController::isNoLocalAdapterAvailable() const
{
    return m_deviceSession->isNoLocalAdapterAvailable();
}

void MainController::isDeviceNotConnectedPageActive(bool isActive)
{
    m_deviceSession->setNotConnectedPageActive(isActive);
}

bool MainController::isFirmwareVersionLowerThan(const QString& version, const QString& minimum)
{
    return FirmwareVersion::isLowerThan(version, minimum);
}

QString MainController::getDeviceShadow() const
{
    return m_deviceSession->shadow().parseDeviceShadowToQString();
}

QString MainController::connectedDatabase() const
{
    return m_deviceSession->shadow().deviceShadow().serialNumber;
}

bool MainController::updateSettings(QString key, bool value)
{
    return m_deviceSession->shadow().updateSettings(key, value);
}

bool MainController::updateSettings(QString key, QString value)
{
    return m_deviceSession->shadow().updateSettings(key, value);
}

bool MainController::updateSettings(QString key, int value)
{
    return m_deviceSession->shadow().updateSettings(key, value);
}

void MainController::updateScreeningCfg(QVariantMap screeningCfg)
{
    m_deviceSession->shadow().updateScreeningCfg(screeningCfg);
}

bool MainController::restoreSettings()
{
    return m_deviceSession->shadow().restoreSettings();
}

void MainController::turnBtOnOff(bool onOff)
{
    m_deviceSession->turnBtOnOff(onOff);
}

void MainController::startScanning()
{
    m_deviceSession->startScanning();
}

void MainController::stopScanning()
{
    m_deviceSession->stopScanning();
}

void MainController::deletePairedDevice(QString macAddress)
{
    m_deviceSession->deletePairedDevice(macAddress);
}

void MainController::connectToDevice(QString macAddress)
{
    m_deviceSession->connectToDevice(macAddress);
}

void MainController::manualDisconnectCheck()
{
    m_deviceSession->manualDisconnectCheck();
}

void MainController::getBluetoothStatus()
{
    m_deviceSession->getBluetoothStatus();
}

void MainController::setAlias(QString alias)
{
    m_deviceSession->setAlias(alias);
}

QString MainController::getAlias() const
{
    return m_deviceSession->alias();
}

void MainController::disconnectFromDevice()
{
    m_deviceSession->disconnectFromDevice();
}

void MainController::sendBtSecurityCode(QString securityCode)
{
    m_deviceSession->sendBtSecurityCode(securityCode);
}

bool MainController::getIsDbSynced() const
{
    return m_deviceSession->synchronisation().getIsDbSynced();
}

QString MainController::dbLastSync() const
{
    return m_deviceSession->synchronisation().dbLastSync();
}

int MainController::syncFault() const
{
    return m_deviceSession->synchronisation().syncFault();
}

bool MainController::syncWaitsForRoom() const
{
    return m_deviceSession->synchronisation().waitsForRoom();
}

int MainController::eraseRefusal() const
{
    return m_deviceSession->synchronisation().eraseRefusal();
}

int MainController::patientDatabaseFault() const
{
    const int fault = m_dbInitJob ? m_dbInitJob->databaseFault() : ProjectEnums::STORAGE_OK;
    return fault == ProjectEnums::STORAGE_OK && m_dbWorker ? m_dbWorker->wholeCheckFault() : fault;
}

// ---------------------------------------------------------------------------
// The priority transfers

void MainController::requestLogsExport(QString filePath)
{
    m_transfers->logExport().requestLogsExport(filePath);
}

void MainController::sendLogsExportRequest()
{
    m_transfers->logExport().sendLogsExportRequest();
}

void MainController::cancelLogsExportRequest()
{
    m_transfers->cancelLogsExportRequest();
}

void MainController::requestConfigurationImport(QString filePath)
{
    m_transfers->configurationImport().requestConfigurationImport(filePath);
}

void MainController::requestNewFirmware(QByteArray pkg)
{
    m_transfers->firmwareUpdate().requestNewFirmware(pkg);
}

void MainController::onFirmwareDownloadFailed()
{
    m_transfers->firmwareUpdate().onFirmwareDownloadFailed();
}

void MainController::cancelFirmwareUpdate()
{
    m_transfers->firmwareUpdate().cancelFirmwareUpdate();
    m_cloudJobs->release(CloudJobs::Kind::Firmware);
}

void MainController::setFirmwareJob(QObject* job, QThread* thread)
{
    m_transfers->firmwareUpdate().setFirmwareJob(job, thread);
}
