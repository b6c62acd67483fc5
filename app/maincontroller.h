#pragma once

#include "devicesessionstate.h"
#include "duzurarovsettings.h"
#include "projectenums.h"
#include "t_deviceshadow.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

class BtManager;
class BVDicomWrapper;
class DbController;
class QThread;
class QTimer;

// The one object between the screens and the logic (registered as MainController).
// Its operations are split over several files by concern:
//   maincontroller.cpp           construction, data folders, teardown
//   maincontroller_settings.cpp  settings.ini, the options of the screens, countries, text export
//   maincontroller_device.cpp    Bluetooth set-up, the Bluetooth controls and status
//   maincontroller_dispatch.cpp  every device message
//   maincontroller_sync.cpp      record synchronisation, save completion, end comparison
//   maincontroller_frames.cpp    the aberrometry and keratometry frame passes
//   maincontroller_watchdog.cpp  the sync watchdog and the recovery of the link
//   maincontroller_shadow.cpp    the device shadow, setting changes and shadow requests
//   maincontroller_login.cpp     the PIN login and the recovery code
//   maincontroller_inactivity.cpp the inactivity logout
class MainController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int bluetoothStatus READ bluetoothStatus NOTIFY bluetoothStatusChanged)
    Q_PROPERTY(int databaseStatus READ getDatabaseStatus NOTIFY databaseStatusChanged)
    Q_PROPERTY(QString pairedDevicesList READ getPairedDevicesList NOTIFY pairedDevicesListChanged)

public:
    explicit MainController(QObject* parent = nullptr);
    ~MainController() override;

    int bluetoothStatus() const { return m_bluetoothStatus; }
    int getDatabaseStatus() const { return m_databaseStatus; }
    QString getPairedDevicesList() const { return m_pairedDevicesList; }

    // Data folders (absolute; the last five end with "/").
    QString appDataDir() const { return m_appDataDir; }
    QString bluetoothDir() const { return m_bluetoothDir; }
    QString detailedResultsDir() const { return m_detailedResultsDir; }
    QString pdfReportDir() const { return m_pdfReportDir; }
    QString settingsDir() const { return m_settingsDir; }
    QString deviceLogsDir() const { return m_deviceLogsDir; }
    QString settingsFilePath() const { return m_settingsDir + QStringLiteral("settings.ini"); }

    const DuzurarovSettings& settings() const { return m_settings; }
    t_PdfReport pdfReport() const { return m_settings.pdfReport; }

    // --- state queries for the screens ---
    Q_INVOKABLE QString getPatientsDir() const { return m_patientsDir; }
    Q_INVOKABLE bool isNoLocalAdapterAvailable() const { return m_noLocalAdapter; }
    Q_INVOKABLE void isDeviceNotConnectedPageActive(bool isActive) { m_notConnectedPageShown = isActive; }

    // --- unit display options ---
    Q_INVOKABLE void setUnitDisplayConfiguration(int diopterPrecision, int axisPrecision,
                                                 int cylinderNotation, int eyeNotation, int keratometryUnit,
                                                 int keratometryIndex, int matchCurrentDevice,
                                                 int vaNotation);
    Q_INVOKABLE void getUnitDisplayOptions();

    // --- report settings and store logo ---
    Q_INVOKABLE void getPdfConfig();
    Q_INVOKABLE void setPdfConfig(QString storeName, QString storeAddress, QString storeLogoDir,
                                  double visualExamHandle1, double visualExamHandle2, QString customMessage,
                                  int customMessageCheck);
    Q_INVOKABLE void copyStoreLogoToLocalFolder(QString sourcePath);

    // --- language ---
    Q_INVOKABLE QString getCurrentLanguage() const { return m_settings.currentLanguage; }
    Q_INVOKABLE void setCurrentLanguage(QString newLanguage);
    Q_INVOKABLE void getLanguageValidationOptions();
    Q_INVOKABLE QVariantList buildLanguageOptions(QJsonObject validationJson) const;
    Q_INVOKABLE void setLanguageValidationConfiguration(int EN, int ES, int NL, int FR, int DE, int IT,
                                                        int NO, int PT, int SV, int ZH, int ZHT, int JA,
                                                        int AR, int PL, int EL, int TR, int DK);
    Q_INVOKABLE void getLanguageValidationVersion();
    Q_INVOKABLE void setLanguageValidationVersion(QString languageVersion);

    // --- screening options and data-usage consent ---
    Q_INVOKABLE void setScreeningConfiguration(bool enable, bool showPopUp);
    Q_INVOKABLE void getScreeningOptions();
    Q_INVOKABLE int getDataUsagePolicy() const { return m_settings.dataUsagePolicy; }
    Q_INVOKABLE void setDataUsagePolicy(int dataUsage);

    // --- countries list and text export ---
    Q_INVOKABLE void obtainWorldCountriesList();
    Q_INVOKABLE void exportToTextFile(QString filename, QString content);

    // --- firmware version comparison ---
    static bool isFirmwareVersionLowerThan(const QString& version, const QString& minimum);

    // --- device shadow ---
    Q_INVOKABLE QString getDeviceShadow() const { return parseDeviceShadowToQString(); }
    Q_INVOKABLE QString connectedDatabase() const { return m_deviceShadow.serialNumber; }
    void initializeDeviceShadow();
    void parseJsonToDeviceShadow(QJsonObject payload);
    QJsonObject parseDeviceShadowToJson() const;
    QString parseDeviceShadowToQString() const;
    const t_DeviceShadow& deviceShadow() const { return m_deviceShadow; }

    // --- device settings changes and shadow requests ---
    Q_INVOKABLE void updateSettings(QString key, bool value);
    Q_INVOKABLE void updateSettings(QString key, QString value);
    Q_INVOKABLE void updateSettings(QString key, int value);
    Q_INVOKABLE void updateScreeningCfg(QVariantMap screeningCfg);
    Q_INVOKABLE void restoreSettings();
    void requestDeviceShadow();

    // Takes over `manager` (and its ownership) as the Bluetooth link: used by the
    // Bluetooth set-up, and by tests that drive the facade with a stand-in link.
    void adoptBluetoothManager(BtManager* manager);

    // --- PIN login and recovery code ---
    // Writes the login files and returns the recovery code for `pin`; an empty text
    // when system.cache could not be written (the PIN is then not set).
    Q_INVOKABLE QString generatePUK(QString pin);
    Q_INVOKABLE bool checkPIN(QString enteredPIN);
    Q_INVOKABLE bool checkPUK(QString enteredPUK);
    Q_INVOKABLE bool checkifLoginFileExists() const;
    bool encryptContentToFile(QString path, QString passphrase, QString content);
    QString decryptFileToString(QString path, QString passphrase);

    // --- Bluetooth controls ---
    using SyncBatchEntry = ::SyncBatchEntry;
    Q_INVOKABLE void turnBtOnOff(bool onOff);
    Q_INVOKABLE void startScanning();
    Q_INVOKABLE void stopScanning();
    Q_INVOKABLE void deletePairedDevice(QString macAddress);
    Q_INVOKABLE void connectToDevice(QString macAddress);
    Q_INVOKABLE void manualDisconnectCheck() { m_manualDisconnect = true; }
    Q_INVOKABLE void getBluetoothStatus() { emit bluetoothStatusRetrieved(m_bluetoothStatus); }
    Q_INVOKABLE void setAlias(QString alias);
    Q_INVOKABLE QString getAlias() const { return m_alias; }

    // --- database synchronisation ---
    Q_INVOKABLE bool getIsDbSynced() const { return m_isDbSynced; }
    Q_INVOKABLE QString dbLastSync() const { return m_sync.lastSync; }
    const DeviceSessionState& syncState() const { return m_sync; }
    // No synchronisation step, save, watchdog or recovery of the link is pending.
    bool isSyncSettled() const;
    // The end of a synchronisation: publishes SYNCED with the current time.
    void dbSynced();
    int countDisplayTrue(QJsonArray jsonArray) const;
    QString getLastTimeShadow(QJsonArray jsonArray) const;
    void compareLastDate(QString lastPatientIDLastDate, QString lastTimeShadowOD, QString lastTimeShadowOS);
    bool deviceSupportsModernDbSync() const;
    bool shouldDeferDbSync() const { return isPriorityTransferActive(); }
    bool isPriorityTransferActive() const;
    bool technicalSupportUsesChunkedTransfer() const { return deviceSupportsModernDbSync(); }
    bool isSyncPausedForTransfer() const { return m_syncPausedForTransfer; }
    bool isResumeAfterExportAckPending() const { return m_resumeAfterExportAckPending; }

    // --- transfer files ---
    bool saveEncryptedJsonObject(const QJsonObject& object, const QString& passphrase, QString path,
                                 bool append);
    QJsonObject decryptFile(const QString& path, const QString& passphrase);
    bool extractImportPayloadFromConfig(QJsonObject config, QByteArray* outBytes, QString* outPath,
                                        QString* outFilename);
    // The local path behind a screen's URL or absolute path; empty for a blank text
    // and for a relative name, which names no place the user chose.
    static QString resolveUserSelectedPath(const QString& raw);

    // Nominal waits of the device session in milliseconds; every use goes through Intervals::ms.
    struct SessionWaits
    {
        static constexpr int adapterRecheck = 1000;
        static constexpr int connectionErrorRecheck = 100;
        static constexpr int serialNumberRecheck = 50;
        static constexpr int dbUpdate = 50;
        static constexpr int nextRecord = 50;
        static constexpr int restartAfterDbConnected = 50;
        static constexpr int refusedSendRetry = 100;
        static constexpr int databaseUpdatedAfterPhaseA = 300;
        static constexpr int framePage = 400;
        static constexpr int framePageBurstPause = 800;
        static constexpr int abeToKer = 200;
        static constexpr int kerToNextEntry = 400;
        static constexpr int newFramePass = 400;
        static constexpr int watchdogPhaseA = 4000;
        static constexpr int watchdogFrames = 8000;
        static constexpr int databaseReset = 20000;
        static constexpr int releaseAfterAckFlush = 600;
        static constexpr int releaseWithoutAckFlush = 900;
        static constexpr int phaseARestartAfterTransfer = 800;
        static constexpr int transferResumeSettle = 450;
        static constexpr int transferResumeRequest = 300;
    };
    // Limits of the retries that would otherwise go on without end.
    static constexpr int kSaveAttempts = 3;
    static constexpr int kUnconfirmedComparisons = 3;
    static constexpr int kFramePassesWithoutProgress = 3;
    static constexpr int kPhaseABatchesWithoutNewId = 3;
    static constexpr int kSerialNumberWaits = 200;
    static constexpr int kAbePageSize = 80;
    static constexpr int kKerPageSize = 170;
    static constexpr int kBurstLength = 25;

    // --- inactivity logout ---
    Q_INVOKABLE void resetInactivityTimer();
    bool eventFilter(QObject* watched, QEvent* event) override;
    static constexpr int inactivityPeriodMs = 1800000;

    // --- placeholders for the shell until their subsystems arrive ---
    // (defined in maincontroller_shell.cpp; the signals have no emitter yet)
    Q_INVOKABLE void loadDatabase();
    Q_INVOKABLE void updateLanguageValidation();
    Q_INVOKABLE void uploadPatientDbsToAWS();
    Q_INVOKABLE void updateFirmware();
    Q_INVOKABLE void downloadFirmware();
    Q_INVOKABLE void dbDeleteRecord(int patientId, QString serialNumber, int resetIndex);
    Q_INVOKABLE void dbDeletePatient(QString studyId);
    Q_SIGNAL void technicalSupportBusyChanged(bool busy);
    Q_SIGNAL void dbStatusChanged(int status, QString lastSync);
    Q_SIGNAL void firmwareAvailable(QString version, QString newFeatures);
    Q_SIGNAL void firmwareNetworkError();
    Q_SIGNAL void firmwareServerError();
    Q_SIGNAL void firmwareOfflineAvailable();
    Q_SIGNAL void firmwareUpdateCancel();

    Q_INVOKABLE void disconnectFromDevice();
    Q_INVOKABLE void sendBtSecurityCode(QString securityCode);

    // --- log export, configuration import, firmware update ---
    Q_INVOKABLE void requestLogsExport(QString filePath = QString());
    Q_INVOKABLE void sendLogsExportRequest();
    Q_INVOKABLE void cancelLogsExportRequest();
    Q_INVOKABLE void requestConfigurationImport(QString filePath);
    Q_INVOKABLE void cancelFirmwareUpdate();
    Q_SIGNAL void exportFileFinished();
    Q_SIGNAL void importFileFinished();
    // The firmware cloud job and its thread, while there is one.
    void setFirmwareJob(QObject* job, QThread* thread);
    QString technicalSupportFilePath() const { return m_technicalSupportFilePath; }

    // Nominal waits of the priority transfers in milliseconds.
    struct TransferWaits
    {
        static constexpr int exportAfterFlush = 250;
        static constexpr int exportFallback = 350;
        static constexpr int importAfterFlush = 400;
        static constexpr int importFirstFallback = 450;
        static constexpr int importNextFallback = 500;
        static constexpr int firmwareAfterFlush = 250;
        static constexpr int firmwareFirstFallback = 200;
        static constexpr int firmwareNextFallback = 350;
        // A device that answers nothing for this long has abandoned the transfer.
        static constexpr int deviceSilence = 15000;
        // After the last firmware chunk the device checks and installs the package.
        static constexpr int firmwareResult = 180000;
        static constexpr int firmwareJobStop = 5000;
    };
    static constexpr int kTransferChunkSize = 8192;
    static constexpr const char* kFirmwareChunkPath = "../";
    static constexpr const char* kFirmwareChunkFileName = "BV_Solo_update.tar";

    // --- detailed results ---
    // (defined in maincontroller_analysis.cpp) The analysis of one result of one eye for the
    // detailed results screen: pupilSize is the diameter in mm. Returns the request's id,
    // which both answers carry last; a request made while one runs is run after it, and only
    // the latest such one.
    Q_INVOKABLE int getDetailedResults(QVariantList zernikeCoefficients, QVariantList autorrefractionOneEye,
                                       QVariantList subjectiveRefractionOneEye,
                                       QVariantList currentGlassesOneEye, double pupilSize,
                                       int cylinderNotation);
    Q_SIGNAL void sendSurfaces2QML(QJsonArray surface, QJsonArray LOA_surface, QJsonArray HOA_surface,
                                   double arcmin, double axisWM, double axisWM_LOA, double axisWM_HOA,
                                   QVariantList zernikeList, int requestId);
    Q_SIGNAL void detailedResultsImagesSaved(int requestId);

private:
    void setUpDetailedResults();
    // Stops the running analysis (waiting within a bound) and forgets the waiting request.
    void deleteDetailedResultsCtl();
    class DetailedResultsRequests* m_detailedResults = nullptr;

public slots:
    void checkLocalAdapterMacSlot();
    void requestDatabase();
    void startSequentialSync(int fromRecordId);
    void requestNextRecord();
    void pauseFrameSyncForNewRecord();
    void startPhaseADelta();
    void restartPhaseAAfterInterruption(const char* reason);
    void dbUpdate();
    void setDbUpdateTimer();
    void startBatchB();
    void startBatchC();
    void requestNextAbePatient();
    void requestNextKerPatient();
    void onBatchCycleComplete();
    void resumeFrameSyncAfterPhaseA();
    void rebuildSyncBatchFromLocalDb();
    bool ensureSyncBatchForFrames();
    void onDatabaseWatchdogTimeout();
    void dbSavePatientFinished(QString status);
    void onDicomGenerationCompleted(bool success, QString message);
    void updateBluetoothStatus(int status, QString name, QString mac, QString error);
    void updateListOfPairedDevices(QString pairedDevices);
    void handleBtConnectionError(ProjectEnums::BluetoothConnectionError error);
    void handleBtScanError(ProjectEnums::BluetoothScanError error);
    void handleBtServerResponse(QJsonObject response);
    void handleResetDatabaseConnection();
    void requestNewSettingsShadow(QJsonObject newSettingsShadow);
    void dbConnected();
    void onDbOutboundInfoAckFlushed();
    void onDbRxFrameDropped();
    void syncPriorityTransferSocketGuards();
    void scheduleResumeAfterExportAck();
    void onPriorityTransferFinished();
    void pauseDbSyncForPriorityTransfer(bool force = false);
    void cancelPendingSyncResumeTimer();
    void scheduleSyncResumeAfterPriorityTransfer();
    void resumeDbSyncAfterPriorityTransfer();
    void resumePriorityTransferAfterDbReconnect();
    void armNextExportChunkAfterAck();
    void sendConfigurationFile(QJsonObject payload);
    void startBinaryImportTransfer();
    void scheduleFirstImportChunkAfterReady();
    void armNextImportChunkAfterAck();
    void sendNextImportBinaryChunk();
    void clearTechnicalSupportImportState();
    void beginFirmwareUpdateSession();
    void requestNewFirmware(QByteArray pkg);
    void sendFirmwareHandshakeRequest();
    void scheduleFirstFirmwareChunkAfterReady();
    void armNextFirmwareChunkAfterAck();
    void sendNextFirmwareBinaryChunk();
    void endFirmwareUpdateSession();
    void clearFirmwareTransferState();
    void onFirmwareDownloadFailed();

signals:
    void bluetoothStatusChanged(int status, QString name, QString mac, QString error);
    void databaseStatusChanged();
    void pairedDevicesListChanged(QString pairedDevices);
    void startScanningStarted();
    void bluetoothSecurityRequested();
    void badSecurityCode();
    void btConnectionErrorOccurred(ProjectEnums::BluetoothConnectionError error);
    void btScanErrorOccurred(ProjectEnums::BluetoothScanError error);
    void newSettingsShadow(QJsonObject settingsShadow);
    void deviceShadowUpdated();
    void newAlias(QString alias);
    void inactivityLogout();
    void dicomReportFinished(bool success, QString message);
    void bluetoothStatusRetrieved(int _btStatus);
    void patientLogRecordsArrived(QVariantList records);
    void databaseUpdated();
    void technicalSupportProgressChanged(int progressPercent);

    void setUnitDisplayConfigurationResults();
    void getUnitDisplayConfigurationResults(QJsonObject results);
    void readFinished(QJsonObject data);
    void languageValuesSet();
    void getLanguageValidationConfigurationResults(QJsonObject results);
    void getLanguageValidationVersionResult(QString languageVersion);
    void setScreeningConfigurationResults();
    void getScreeningConfigurationResults(QJsonObject results);
    void sendWorldCountriesListToQML(QStringList countryList);
    // Declared for the screens that handle them; nothing emits them.
    void saveFinished(bool status);
    void getPatientDisplayConfigurationResults(QJsonObject results);

private:
    void createAppDataDirectory();
    void copyLanguageDatabase();
    void loadDuzurarovSettings();
    void createDefaultDuzurarovSettings();
    void saveDuzurarovSettings();
    void initBluetoothManager();
    void connectBluetoothManager();
    void resetSynchronisationState();
    void cleanupBluetoothManager();
    void setUpBluetoothManager(bool announcePairedDevices);
    bool managerHasControlWorker() const;
    void clearSyncHold();
    void endPriorityTransfersOnLinkLoss();
    void forgetTransferProgress();
    bool priorityGuardValue() const { return isPriorityTransferActive() || m_resumeAfterExportAckPending; }
    void releaseAfterFinalAck();
    void onSyncResumeTimer();
    void resumeSyncAt(int phase);
    void handleFileTransfer(const QJsonObject& payload);
    void handleFileResult(const QJsonValue& payload);
    void handleFirmwareUpdateResult(const QJsonValue& payload);
    void handleExportChunk(const QJsonObject& payload);
    void handleSingleMessageExport(const QJsonObject& payload);
    void endLogExport();
    void clearLogExportState();
    bool startFirmwareChunksOnReady();
    void armChunk(bool* armed, int fallbackMs, bool* running, void (MainController::*send)());
    QByteArray packBinaryChunk(const QByteArray& data, qint32 index, const QString& path, const QString& name,
                               int* progress);
    bool sendChunkFrame(const QByteArray& frame);
    void expectDeviceWithin(int ms);
    void stopDeviceSilenceTimer();
    void onDeviceSilent();
    void stopFirmwareJob();
    void releaseFirmwareJob();
    void publishNotSyncing();
    void publishDatabaseStatus(int status, const QString& lastSync);
    DeviceIdentity shadowIdentity() const;
    void forgetOtherDeviceSync();
    void handleShadow(const QJsonObject& payload);
    void handleRecords(const QJsonObject& payload);
    void handleFrames(const QJsonObject& payload, int phase);
    void postEmptyCompletion();
    void completeJob(const QString& status, const WorkerJob* job);
    void onFramePageSaved(bool saved);
    void completePhaseA();
    void compareWithShadow();
    void notifyPatientLogDatabaseUpdated(bool updated);
    void emitPhaseARecordsForPatientLog(const QJsonArray& records);
    void scheduleNextRecordStep();
    void refreshPhaseAWatermarkFromLocalDb();
    void stopDatabaseTimer();
    void armSyncWatchdog(int ms);
    void armDatabaseResetTimer();
    bool repeatSyncRequest();
    void abandonSynchronisation(const char* why);
    enum class FramePageSend { Next, Repeat };
    void requestFramePage(int phase, FramePageSend send = FramePageSend::Next);
    bool frameSaveAtWorker() const;
    bool isLateFramePageCopy(const QJsonArray& frames);
    void forgetFramePageAnswers();
    int framesStillMissing() const;
    bool waitForPendingSaves(void (MainController::*retry)());
    void logCompactRecordLimits(const QJsonArray& records, int requestedAfterId);
    void startDatabaseWorker();
    void startDicomWorker();
    void changeSetting(const QString& key, const QJsonValue& value);
    QJsonObject settingsForChange() const;
    void endDeviceShadowSession();
    void pauseInactivityTimerForConnection();
    void resumeInactivityTimerAfterConnection();
    QString systemCachePath() const;
    QString configStorePath() const;
    bool systemCacheHolds(const QString& recoveryCode) const;

    // Data folders
    QString m_appDataDir;
    QString m_bluetoothDir;
    QString m_patientsDir;
    QString m_detailedResultsDir;
    QString m_pdfReportDir;
    QString m_settingsDir;
    QString m_deviceLogsDir;

    DuzurarovSettings m_settings;

    // Persistent workers
    DbController* m_dbWorker = nullptr;
    QThread* m_dbThread = nullptr;
    bool m_dbWorkerStarted = false;
    bool m_isShuttingDown = false;
    QThread* m_dicomThread = nullptr;
    QPointer<BVDicomWrapper> m_dicomWorker;

    // Bluetooth link
    BtManager* m_btManager = nullptr;
    bool m_newSettingsShadowConnected = false;
    bool m_noLocalAdapter = false;
    bool m_notConnectedPageShown = false;
    int m_bluetoothStatus = ProjectEnums::BTOFF;
    QString m_pairedDevicesList;

    // Device shadow
    t_DeviceShadow m_deviceShadow;
    bool m_isFoggingResult = false;
    // Set once the device has sent its shadow since the link last left CONNECTED;
    // until then the settings held are not the device's.
    bool m_shadowReceivedThisSession = false;
    // Settings sent to the device that no shadow has answered yet: the next change
    // carries them, so two quick changes do not undo each other.
    QJsonObject m_settingsAwaitingShadow;
    bool m_newSettingsSent = false;

    // Synchronisation state
    int m_databaseStatus = ProjectEnums::SYNCED;
    bool m_isDbSynced = true;
    DeviceSessionState m_sync;
    QTimer* m_databaseTimer = nullptr;
    QString m_alias;
    bool m_manualDisconnect = false;
    bool m_justUiConnected = false;
    bool m_justDbConnected = false;
    // Priority transfers (log export, configuration import, firmware update).
    bool m_logExportActive = false;
    bool m_importHandshakePending = false;
    bool m_importTransferActive = false;
    bool m_firmwareSessionOpen = false;
    bool m_firmwareTransferActive = false;
    bool m_resumeAfterExportAckPending = false;
    int m_resumeGeneration = 0;
    bool m_syncPausedForTransfer = false;
    bool m_syncResumePending = false;
    QTimer* m_syncResumeTimer = nullptr;
    QTimer* m_deviceSilenceTimer = nullptr;
    QString m_technicalSupportFilePath;
    int m_exportChunkIndex = 0;
    bool m_exportNextChunkArmed = false;
    QByteArray m_exportBuffer;
    QString m_exportDevicePath;
    QString m_exportDeviceFileName;
    bool m_importNextChunkArmed = false;
    // A legacy import was asked for: only then does an empty "fileTransfer" send a package.
    bool m_legacyImportAwaitingReady = false;
    // A single-message export was asked for: only then is its answer written.
    bool m_singleExportAwaitingAnswer = false;
    QByteArray m_importPayload;
    QString m_importTargetPath;
    QString m_importTargetFileName;
    qint32 m_importChunkIndex = 0;
    bool m_firmwareNextChunkArmed = false;
    QByteArray m_firmwarePackage;
    quint32 m_firmwarePackageCrc32 = 0;
    qint32 m_firmwareChunkIndex = 0;
    QPointer<QObject> m_firmwareApiCtl;
    QPointer<QThread> m_firmwareApiThread;

    QTimer* m_inactivityTimer = nullptr;
    bool m_inactivityTimerPaused = false;
    bool m_verbose = false;
};
