#pragma once

#include "cloudjobs.h"
#include "duzurarovsettings.h"
#include "projectenums.h"
#include "wavefrontsurface.h"

#include <QFuture>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>

class ApiController;
class BVDicomWrapper;
class CsvExportJob;
class DatabaseInitJob;
class DbController;
class DetailedResultsRequests;
class DeviceSession;
class DicomReportStep;
struct DicomReportInputs;
class InactivityMonitor;
class LanguageDatabaseInstaller;
class PdfReportJob;
class PinLogin;
class PriorityTransfers;
class ReportWorkFolders;
class QThread;

// The one object between the screens and the logic (registered as MainController).
// A thin surface: it owns one object per concern, wires their signals to its own
// and forwards the screens' calls to them:
//   DeviceSession      the Bluetooth link, the device shadow and the synchronisation
//   PriorityTransfers  the log export, the configuration import and the firmware update
//   PinLogin           the PIN login and the recovery code
//   InactivityMonitor  the inactivity logout
//   DatabaseInitJob    the start-up job that opens, creates or migrates the patient database
//   DetailedResultsRequests  the analysis jobs of the detailed results screen
// Start-up, the data folders and the settings of the screens are its own
// (maincontroller.cpp, maincontroller_settings.cpp). A further concern joins the
// same way: a class of its own created in the constructor, its signals wired to the
// facade's in a wire...() step, each invokable a one-line forward to it.
class MainController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int bluetoothStatus READ bluetoothStatus NOTIFY bluetoothStatusChanged)
    Q_PROPERTY(int databaseStatus READ getDatabaseStatus NOTIFY databaseStatusChanged)
    Q_PROPERTY(QString pairedDevicesList READ getPairedDevicesList NOTIFY pairedDevicesListChanged)
    // The stored settings the screens show, each with the signal of its change.
    Q_PROPERTY(int dataUsagePolicy READ getDataUsagePolicy NOTIFY dataUsagePolicyChanged)
    Q_PROPERTY(QString currentLanguage READ getCurrentLanguage NOTIFY languageValuesSet)
    Q_PROPERTY(
        QJsonObject unitDisplayOptions READ unitDisplayOptions NOTIFY setUnitDisplayConfigurationResults)
    Q_PROPERTY(bool isDbSynced READ getIsDbSynced NOTIFY isDbSyncedChanged)
    // The synchronisation as the Log header shows it, with databaseStatus.
    Q_PROPERTY(QString lastSync READ dbLastSync NOTIFY lastSyncChanged)
    Q_PROPERTY(int syncFault READ syncFault NOTIFY syncFaultChanged)
    Q_PROPERTY(bool syncWaitsForRoom READ syncWaitsForRoom NOTIFY syncWaitsForRoomChanged)
    Q_PROPERTY(int eraseRefusal READ eraseRefusal NOTIFY eraseRefusalChanged)
    // The patient database is being opened, created or brought up to date (from
    // loadDatabase until its job has ended): the login waits for it.
    Q_PROPERTY(bool patientDatabaseLoading READ patientDatabaseLoading NOTIFY patientDatabaseLoadingChanged)

public:
    explicit MainController(QObject* parent = nullptr);
    ~MainController() override;

    // The program cannot start (no translations, no settings): the user was told why, and
    // the construction stopped there. Only the destructor may follow.
    bool startFailed() const { return m_startFailed; }

    int bluetoothStatus() const;
    int getDatabaseStatus() const;
    QString getPairedDevicesList() const;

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

    // The concerns the facade owns.
    DeviceSession& deviceSession() const { return *m_deviceSession; }
    PriorityTransfers& priorityTransfers() const { return *m_transfers; }
    PinLogin& pinLogin() const { return *m_pinLogin; }
    InactivityMonitor& inactivityMonitor() const { return *m_inactivity; }

    // --- state queries for the screens ---
    Q_INVOKABLE QString getPatientsDir() const { return m_patientsDir; }
    // The offline storage path under which the screens' engine reads the translations:
    // the patients folder, or the folder of the program's own copy when the installed
    // translation database could not be made complete.
    QString translationStoragePath() const;
    Q_INVOKABLE bool isNoLocalAdapterAvailable() const;
    Q_INVOKABLE void isDeviceNotConnectedPageActive(bool isActive);

    // --- unit display options ---
    Q_INVOKABLE void setUnitDisplayConfiguration(int diopterPrecision, int axisPrecision,
                                                 int cylinderNotation, int eyeNotation, int keratometryUnit,
                                                 int keratometryIndex, int matchCurrentDevice,
                                                 int vaNotation);
    Q_INVOKABLE void getUnitDisplayOptions();
    // The eight stored options under the keys of getUnitDisplayConfigurationResults.
    QJsonObject unitDisplayOptions() const;

    // --- report settings and store logo ---
    // setPdfConfig answers with saveFinished(ok): false when settings.ini could not be
    // written, which then keeps the stored values. The logo copy replaces storeLogo.png
    // whole or not at all; a failed copy or removal returns false and emits
    // saveFinished(false).
    Q_INVOKABLE void getPdfConfig();
    Q_INVOKABLE void setPdfConfig(QString storeName, QString storeAddress, QString storeLogoDir,
                                  double visualExamHandle1, double visualExamHandle2, QString customMessage,
                                  int customMessageCheck);
    Q_INVOKABLE bool copyStoreLogoToLocalFolder(QString sourcePath);
    // A new empty folder under the pdfReport folder for a report's working files (the
    // files made only to build the outputs asked for); empty when none could be made.
    // The report whose working files it holds removes it when it ends.
    Q_INVOKABLE QString newReportWorkFolder();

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
    // Stores the consent and announces it with dataUsagePolicyChanged when it changed.
    Q_INVOKABLE void setDataUsagePolicy(int dataUsage);
    Q_SIGNAL void dataUsagePolicyChanged();
    // True when the deployment names a cloud gateway host: the result upload can run.
    Q_INVOKABLE bool isCloudGatewayConfigured() const;

    // --- countries list and text export ---
    Q_INVOKABLE void obtainWorldCountriesList();
    // The file as a URL or a path from a screen; false when nothing could be written.
    Q_INVOKABLE bool exportToTextFile(QString filename, QString content);

    // --- firmware version comparison ---
    static bool isFirmwareVersionLowerThan(const QString& version, const QString& minimum);

    // --- device shadow and setting changes ---
    Q_INVOKABLE QString getDeviceShadow() const;
    Q_INVOKABLE QString connectedDatabase() const;
    // True when the change went out to the device ("updateFolder": when it was taken).
    Q_INVOKABLE bool updateSettings(QString key, bool value);
    Q_INVOKABLE bool updateSettings(QString key, QString value);
    Q_INVOKABLE bool updateSettings(QString key, int value);
    Q_INVOKABLE void updateScreeningCfg(QVariantMap screeningCfg);
    Q_INVOKABLE bool restoreSettings();

    // --- PIN login and recovery code ---
    Q_INVOKABLE QString generatePUK(QString pin);
    Q_INVOKABLE bool checkPIN(QString enteredPIN);
    Q_INVOKABLE bool checkPUK(QString enteredPUK);
    Q_INVOKABLE bool checkifLoginFileExists() const;
    // A damaged login file was set aside: the PIN set-up says why it is shown.
    Q_INVOKABLE bool loginFileDamaged() const;

    // --- Bluetooth controls ---
    Q_INVOKABLE void turnBtOnOff(bool onOff);
    Q_INVOKABLE void startScanning();
    Q_INVOKABLE void stopScanning();
    Q_INVOKABLE void deletePairedDevice(QString macAddress);
    Q_INVOKABLE void connectToDevice(QString macAddress);
    Q_INVOKABLE void manualDisconnectCheck();
    Q_INVOKABLE void getBluetoothStatus();
    Q_INVOKABLE void setAlias(QString alias);
    Q_INVOKABLE QString getAlias() const;

    // --- database synchronisation ---
    // Every record and frame of the connected device is stored and its shadow agrees, or
    // the device's firmware is below 8.1.0 (never synchronised): only then are the erase
    // and the factory reset sent (updateSettings, restoreSettings).
    Q_INVOKABLE bool getIsDbSynced() const;
    Q_SIGNAL void isDbSyncedChanged();
    Q_INVOKABLE QString dbLastSync() const;
    Q_SIGNAL void lastSyncChanged();
    // Why the last synchronisation failed (ProjectEnums::StorageFault) while the
    // status is SYNC_FAILED; STORAGE_OK otherwise.
    int syncFault() const;
    Q_SIGNAL void syncFaultChanged();
    // The synchronisation failed on a full disk and goes on by itself once there is room.
    // False once it has given up: connecting the device again resumes it.
    bool syncWaitsForRoom() const;
    Q_SIGNAL void syncWaitsForRoomChanged();
    // Why the erase and the factory reset are refused now (ProjectEnums::EraseRefusal):
    // while a synchronisation runs, or after one failed, with syncFault its cause.
    int eraseRefusal() const;
    Q_SIGNAL void eraseRefusalChanged();
    // Why the patient database cannot be used (ProjectEnums::StorageFault), as the
    // start-up check found it; STORAGE_OK when it is sound. Nothing is written into
    // an unusable file.
    Q_INVOKABLE int patientDatabaseFault() const;
    Q_SIGNAL void patientDatabaseFaultChanged();

    // --- inactivity logout ---
    Q_INVOKABLE void resetInactivityTimer();

    // --- placeholders for the shell until their subsystems arrive ---
    // (the signals have no emitter yet)
    Q_SIGNAL void technicalSupportBusyChanged(bool busy);
    Q_SIGNAL void dbStatusChanged(int status, QString lastSync);
    Q_SIGNAL void firmwareUpdateCancel();

    // --- patient records ---
    // (maincontroller_records.cpp) Reads and edits of patients and result sets for the
    // records, patient and connected-device pages; each forwards to its DbController
    // operation with the patients directory. Study ids are plain text here.
    Q_INVOKABLE QVariantList getFilteredRecords(bool patientsTab, QString filter, QString connectedSN,
                                                int connectedResetIdx, QString snFilter = QString(),
                                                QString dateFrom = QString(), QString dateTo = QString());
    // The same rows, loaded into the records list's model (a RecordsListModel).
    Q_INVOKABLE void loadFilteredRecords(QObject* model, bool patientsTab, QString filter,
                                         QString connectedSN, int connectedResetIdx, QString snFilter,
                                         QString dateFrom, QString dateTo);
    Q_INVOKABLE QVariantList getUnassignedFilteredRecords(QString filter);
    Q_INVOKABLE QStringList getDistinctSerialNumbers(QString dateFrom, QString dateTo);
    Q_INVOKABLE int getConnectedResetIndex(QString serialNumber);
    Q_INVOKABLE QVariantMap getPatient(QString plainStudyId);
    Q_INVOKABLE QVariantList getAllPatients();
    Q_INVOKABLE QVariantList getInfoRowsByStudyId(QString plainStudyId);
    Q_INVOKABLE QVariantList getResultsForEye(QString eye, int patientId, QString serialNumber,
                                              int resetIndex);
    Q_INVOKABLE QString getStudyIdForPatient(QString serialNumber, int patientId, int resetIndex);
    Q_INVOKABLE bool studyIdExistsInPatients(QString plainStudyId);
    Q_INVOKABLE bool isStudyResultAssignedToPatient(QString studyId);
    Q_INVOKABLE QString addPatient();
    Q_INVOKABLE QString createPatient(QString plainStudyId);
    Q_INVOKABLE void updatePatientField(QString field, QString value, QString plainStudyId);
    Q_INVOKABLE void updatePatientGlasses(QVariantList data, QString plainStudyId);
    Q_INVOKABLE void updatePatientPrescription(QVariantList data, QString plainStudyId);
    Q_INVOKABLE void updatePatientAddress(QVariantMap address, QString plainStudyId);
    Q_INVOKABLE void updatePatientVaUncorrected(QString od, QString os, QString bino, QString plainStudyId);
    Q_INVOKABLE void updatePatientEyeConditions(QVariantList conditions, QString plainStudyId);
    Q_INVOKABLE void updatePatientStudyId(QString newPlainId, QString oldPlainId);
    Q_INVOKABLE void updatePdfCounter(int patientId, QString serialNumber, int resetIndex, QString datetime,
                                      QString eye, QString measureMode, QString softwareVersion);
    Q_INVOKABLE int getAndUpdateQuickstart();
    Q_INVOKABLE void copyPatientInfo(QString plainStudyId);
    Q_INVOKABLE void assignResultToPatient(QString plainStudyId, int patientId, QString serialNumber,
                                           int resetIndex);
    // The result set measured at `date`; nothing when the date names several sets.
    Q_INVOKABLE void unassignResult(QString date);
    Q_INVOKABLE void unassignResult(int patientId, QString serialNumber, int resetIndex);
    // Deletions and emptying; each emits databaseUpdated() whatever the outcome.
    Q_INVOKABLE void dbDeleteRecord(int patientId, QString serialNumber, int resetIndex);
    Q_INVOKABLE void dbDeletePatient(QString studyId);
    Q_INVOKABLE void dbRestore();
    Q_INVOKABLE void updateOldDB();
    // Starts the initialisation of the patient database (one job at a time); a
    // successful job emits databaseUpdated().
    Q_INVOKABLE void loadDatabase();
    bool patientDatabaseLoading() const;
    Q_SIGNAL void patientDatabaseLoadingChanged();
    // The CSV export (patientDB.csv in the patients directory) in the current unit
    // display options, of every result or of the records page's checked rows
    // {"patientId", "serialNumber", "resetIndex", "studyId"}, on the thread pool; each
    // returns at once. One export at a time; each ends with databaseSaved or exportFailed.
    Q_INVOKABLE void dbDownload();
    Q_INVOKABLE void exportSelectionToCSV(QVariantList list);
    // Copies the export file to the file chosen in the save dialog (a file URL, or the
    // path less its "file:///"); exportFailed with the cause (a ProjectEnums::ExportFault)
    // when it cannot.
    Q_INVOKABLE void saveDatabase(QString path);
    Q_SIGNAL void databaseSaved();
    Q_SIGNAL void exportFailed(int fault);

private:
    CsvExportJob& csvExports();

    DatabaseInitJob* m_dbInitJob = nullptr;
    CsvExportJob* m_csvExports = nullptr;

public:
    Q_INVOKABLE void disconnectFromDevice();
    Q_INVOKABLE void sendBtSecurityCode(QString securityCode);

    // --- log export, configuration import, firmware update ---
    Q_INVOKABLE void requestLogsExport(QString filePath = QString());
    Q_INVOKABLE void sendLogsExportRequest();
    Q_INVOKABLE void cancelLogsExportRequest();
    Q_INVOKABLE void requestConfigurationImport(QString filePath);
    Q_INVOKABLE void cancelFirmwareUpdate();
    // Every export and every import ends with its signal, ok only when the archive
    // was written or the device accepted the package; a cancel by the user ends
    // without one.
    Q_SIGNAL void exportFileFinished(bool ok);
    Q_SIGNAL void importFileFinished(bool ok);
    // The firmware cloud job and its thread, while there is one.
    void setFirmwareJob(QObject* job, QThread* thread);

    // --- detailed results ---
    // (defined in maincontroller_analysis.cpp) The analysis of one result of one eye for the
    // detailed results screen: pupilSize is the diameter in mm. Returns the request's id,
    // which both answers carry last; a request made while one runs is run after it, and only
    // the latest such one.
    Q_INVOKABLE int getDetailedResults(QVariantList zernikeCoefficients, QVariantList autorrefractionOneEye,
                                       QVariantList subjectiveRefractionOneEye,
                                       QVariantList currentGlassesOneEye, double pupilSize,
                                       int cylinderNotation);
    Q_SIGNAL void sendSurfaces2QML(WavefrontSurface surface, WavefrontSurface LOA_surface,
                                   WavefrontSurface HOA_surface, double arcmin, double axisWM,
                                   double axisWM_LOA, double axisWM_HOA, QVariantList zernikeList,
                                   int requestId);
    Q_SIGNAL void detailedResultsImagesSaved(int requestId);
    // The folder the analysis writes its pictures into, as a file URL ending in "/".
    Q_INVOKABLE QString detailedResultsFolderUrl() const;

private:
    void setUpDetailedResults();
    // Stops the running analysis (waiting within a bound) and forgets the waiting request.
    void deleteDetailedResultsCtl();
    DetailedResultsRequests* m_detailedResults = nullptr;

public:
    // --- cloud services ---
    // (maincontroller_cloud.cpp) The cloud jobs: the application, firmware and
    // translation checks with their downloads, support tickets and the start-up
    // result upload. CloudJobs keeps one job of a kind at a time on its own thread;
    // each kind has its own outcome signals.
    Q_INVOKABLE void updateApp();
    Q_INVOKABLE void downloadApp();
    Q_INVOKABLE void cancelAppUpdate();
    Q_INVOKABLE void updateFirmware();
    // Opens the device session's firmware update, then asks the firmware job for the package.
    Q_INVOKABLE void downloadFirmware();
    Q_INVOKABLE void updateLanguageValidation();
    Q_INVOKABLE void cancelLangUpdate();
    // A service request: the form object and the attachment list ([{"path": ...}]) as JSON texts.
    Q_INVOKABLE void sendComplainFormToWrike(QString formData, QString uploadedFilepaths);
    // The start-up upload of the results not uploaded yet: read on a thread of its own,
    // sent, and marked uploaded once the cloud accepted them. Only with the user's
    // consent to data usage and a configured cloud gateway; refused while an upload
    // runs. Its outcome is only logged.
    Q_INVOKABLE void uploadPatientDbsToAWS();
    CloudJobs& cloudJobs() const { return *m_cloudJobs; }
    Q_SIGNAL void appAvailable(QString version, QString newFeatures);
    Q_SIGNAL void appNetworkError();
    Q_SIGNAL void appServerError();
    Q_SIGNAL void getApp();
    Q_SIGNAL void firmwareAvailable(QString version, QString newFeatures);
    Q_SIGNAL void firmwareNetworkError();
    Q_SIGNAL void firmwareServerError();
    Q_SIGNAL void firmwareOfflineAvailable();
    Q_SIGNAL void getFirmware();
    Q_SIGNAL void getLanguage();
    Q_SIGNAL void langNetworkError();
    Q_SIGNAL void langServerError();
    Q_SIGNAL void sendComplainFormToWrikeFinishedToQML();
    // `mayHaveArrived`: the ticket's task or an attachment went out and no answer came
    // back, so the service may hold it; sending again could make a second task.
    Q_SIGNAL void ticketNetworkError(bool mayHaveArrived);
    Q_SIGNAL void ticketServerError();
    // The ticket failed because an attachment's file changed while it was sent.
    Q_SIGNAL void ticketAttachmentChanged();

private:
    ApiController* newCloudJob(CloudJobs::Kind kind, int model, const QString& develStage);
    void getAppVersion();
    void getFirmwareVersion();
    void getLanguageValidation();
    void checkAppVersion(QString latestVersion, QString newFeatures);
    void checkFirmwareVersion(QString latestVersion, QString newFeatures);
    void firmwareOfflineCheck();
    void checkLanguageVersion(QString latestVersion);
    void languageValidationAvailable(QJsonObject languageValidation);
    void saveLanguageDatabase(QByteArray dataReceived);
    // Stores the version that the install of a downloaded translation database brings,
    // once that install has put the file in place; nothing while it runs.
    void languageInstallEnded();
    void deleteAppApiCtl();
    void deleteFirmwareApiCtl();
    void deleteLangApiCtl();
    void deleteTechnicalSupportApiCtl();
    void sendResultsToUpload(const QJsonArray& database, const QList<int>& resultIds);
    void markUploadedResults(const QList<int>& resultIds);
    void startUploadMarks(const QList<int>& resultIds);
    void deleteUploadPatientDbCtl();
    void deleteDbUploadDbReaderCtl();
    void deleteDbUploadDbWriterCtl();

    CloudJobs* m_cloudJobs = nullptr;
    QString m_announcedLanguageVersion;
    bool m_languageDownloadAsked = false;
    // The version m_languageInstall brings, while it is not stored or dropped.
    QString m_languageInstallVersion;
    bool m_languageInstallPending = false;

public:
    // --- connected-device page ---
    // The patient's age in whole months by the program's one age rule; an empty,
    // malformed or future birthday gives the age that stands for an unknown one.
    Q_INVOKABLE int patientAgeMonths(QString birthday) const;

    // --- support tab ---
    // (maincontroller_support.cpp) The web addresses of the deployment: "manual",
    // "contact", "store", "manualsPage" and "onlineProbe" (empty when not configured),
    // and the local path of the device log archive a service request attaches.
    Q_INVOKABLE QVariantMap getSupportWebAddresses() const;
    Q_INVOKABLE QString getDeviceLogsArchivePath() const;

    // --- PDF report ---
    // (maincontroller_report.cpp) The report wizard's request: a PDF of the chosen sections,
    // its JPG pages and a DICOM file as asked for, made by PdfReportJob one report at a time.
    // Returns the request's id, which its one pdfReportFinished carries last: ok only when
    // every file asked for was written, otherwise the reason (a request made while a report
    // runs is refused with its own). Paths come from the screens as URLs or paths.
    Q_INVOKABLE int
    generatePdfReport(QString patientName, QString patientID, QString patientBirthday, QString patientGender,
                      QString patientEthnicity, QString patientOccupation, QString patientStudentCurrentGrade,
                      QString patientAcademicQualification, QString patientPhone, QString patientEmail,
                      QVariantMap patientAddress, QString organizationName, QString organizationSite,
                      QVariantMap patientUncorrectedVA, QVariantList patientOcularConditions,
                      QString patientOtherOcularConditions, bool patientCorrectionGiven,
                      QString patientAdditionalComments, QVariantMap selectedResultsOD,
                      QVariantMap selectedResultsOS, QVariantList subjectiveRefractionOD,
                      QVariantList subjectiveRefractionOS, QVariantList currentGlassesOD,
                      QVariantList currentGlassesOS, int vaNotation, int cylynderNotation, QString pdfPath,
                      QVariantList jpgPaths, QString dicomPath, QVariantList componentList, bool useSubjRefr,
                      bool needPDF, bool needJPG, bool needDicom, bool dicomWithPDF, bool dicomWithJPG);
    // The pages of a report of these sections and results (one JPG file each).
    Q_INVOKABLE int pdfReportPageCount(QVariantList componentList, QVariantMap selectedResultsOD,
                                       QVariantMap selectedResultsOS) const;
    PdfReportJob& pdfReportJob();
    // Both eyes' pictures are written and the document starts.
    Q_SIGNAL void pdfReportStart();
    Q_SIGNAL void pdfReportFinished(bool ok, QString message, int requestId);

private:
    void onPdfReportJobFinished(bool ok, QString message, int requestId);
    // The DICOM step of the kept request, when one was asked for.
    void onPdfGenerationCompleted(bool success);
    void generateDicomReport();
    ReportWorkFolders& reportWorkFolders();
    PdfReportJob* m_pdfReport = nullptr;
    std::unique_ptr<ReportWorkFolders> m_reportWorkFolders;
    // The working folders each running request claimed, by request id.
    QHash<int, QStringList> m_reportWorkFoldersOf;

public:
    // --- DICOM export ---
    // (maincontroller_dicom.cpp) The DICOM step of a report, after its PDF generator has
    // finished: DicomReportStep queues the inputs to the DICOM worker, which writes the file
    // on its own thread; the step ends with one dicomReportFinished(ok, reason), and a
    // success removes the PDF or pages that were made only for the DICOM file.
    void generateDicomReport(const DicomReportInputs& inputs);

private:
    void onDicomGenerationCompleted(bool success, QString message, QString writeError);
    DicomReportStep& dicomReportStep();
    DicomReportStep* m_dicomStep = nullptr;

public slots:
    // The firmware cloud job hands over the downloaded package, or reports a failed download.
    void requestNewFirmware(QByteArray pkg);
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
    // False, once the user was told, when the screens would have no translation database to read.
    bool copyLanguageDatabase();
    bool usesOwnTranslationCopy() const;
    // False, once the user was told, when settings.ini is missing and cannot be created.
    bool loadDuzurarovSettings();
    void createDefaultDuzurarovSettings();
    void saveDuzurarovSettings();
    void wireDeviceSession();
    void wirePriorityTransfers();
    void startDatabaseWorker();
    // The record reads may open the file: it is not held locked by another program.
    bool patientDatabaseReadable() const;
    // A write whose caller needs its outcome at once may run: no fault, and the
    // worker's whole-file check has passed with no edit still queued behind it.
    bool patientDatabaseWritable() const;
    // A screen's edit of the patient database, refused over a fault, queued on the
    // worker while its whole-file check runs (DbController::store); true when it ran.
    bool storeRecordEdit(std::function<void()> write);
    // Hands a new patientDatabaseFault() to the synchronisation and the screens.
    void onPatientDatabaseFaultChanged();
    void startDicomWorker();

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
    QThread* m_dicomThread = nullptr;
    QPointer<BVDicomWrapper> m_dicomWorker;

    // The concerns
    DeviceSession* m_deviceSession = nullptr;
    PriorityTransfers* m_transfers = nullptr;
    std::unique_ptr<PinLogin> m_pinLogin;
    InactivityMonitor* m_inactivity = nullptr;
    std::unique_ptr<LanguageDatabaseInstaller> m_languageDatabase;
    // A downloaded translation database being checked and put in place, off this thread.
    QFuture<bool> m_languageInstall;

    bool m_startFailed = false;
    bool m_verbose = false;
};
