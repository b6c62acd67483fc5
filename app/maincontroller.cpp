#include "maincontroller.h"

#include "btmanager.h"
#include "bvdicomwrapper.h"
#include "dbcontroller.h"
#include "languagedatabaseinstaller.h"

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
    copyLanguageDatabase();
    initializeDeviceShadow();
    loadDuzurarovSettings();
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);

    m_noLocalAdapter = false;
    if (BtManager::checkLocalAdapterAvailability()) {
        m_noLocalAdapter = true;
        checkLocalAdapterMacSlot();
    } else {
        initBluetoothManager();
    }
    resetSynchronisationState();

    m_inactivityTimer = new QTimer(this);
    m_inactivityTimer->setObjectName(QStringLiteral("inactivityTimer"));
    m_inactivityTimer->setSingleShot(true);
    connect(m_inactivityTimer, &QTimer::timeout, this, &MainController::inactivityLogout);

    startDatabaseWorker();
    startDicomWorker();
}

MainController::~MainController()
{
    if (m_verbose)
        qDebug() << "[MainController::Destructor] Cleaning up resources";
    deleteDetailedResultsCtl();

    if (m_dbThread || m_dbWorker) {
        m_isShuttingDown = true;
        if (m_dbThread) {
            m_dbThread->quit();
            if (!m_dbThread->wait(5000)) {
                qWarning() << "[MainController::Destructor] Database worker thread did not stop cleanly, "
                              "terminating";
                m_dbThread->terminate();
                m_dbThread->wait(2000);
            }
            delete m_dbThread;
            m_dbThread = nullptr;
        }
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

    delete m_btManager;
    m_btManager = nullptr;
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

void MainController::copyLanguageDatabase()
{
    LanguageDatabaseInstaller(m_patientsDir + QStringLiteral("/Databases/")).install();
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
    connect(m_dbWorker, SIGNAL(finished(QString)), this, SLOT(dbSavePatientFinished(QString)));
    m_dbThread->start(QThread::InheritPriority);
    m_dbWorkerStarted = true;
}

void MainController::startDicomWorker()
{
    m_dicomThread = new QThread(this);
    m_dicomWorker = new BVDicomWrapper();
    m_dicomWorker->moveToThread(m_dicomThread);
    connect(m_dicomWorker, &BVDicomWrapper::dicomCreated, this, &MainController::onDicomGenerationCompleted);
    connect(m_dicomThread, &QThread::finished, m_dicomWorker.data(), &QObject::deleteLater);
    m_dicomThread->start(QThread::InheritPriority);
}
