#pragma once

#include "logrecord.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QQueue>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include "framepage.h"
#include "patientdatabasecheck.h"
#include "t_unitdisplayoptions.h"
#include "uploadrecords.h"

#include <functional>
#include <memory>

class QSqlRecord;
class QTimer;
class ScopedDbConnection;
class StoreConnection;

// Every patient-database operation. One instance lives on its
// own thread for the facade's whole life and stores what the synchronisation hands
// over; other instances run the initialisation on job threads of their own; the rest
// are static operations called on the caller's thread.
class DbController : public QObject
{
    Q_OBJECT
public:
    explicit DbController(QString dataDir, QObject* parent = nullptr);
    ~DbController() override;

    QString dataDir() const { return m_dataDir; }

    // --- The persistent worker ---
    // How a records or frames job ended: its status, empty on success, and for a
    // failure the storage fault (ProjectEnums::StorageFault) that SQLite's result code
    // names: STORAGE_FULL where the disk is full, else STORAGE_NOT_WRITABLE, or the
    // fault of a file the worker leaves unused.
    struct StoreStatus
    {
        QString text;
        int fault = 0;
        // A failure of an SQLite call that ended with the result code `code` (0: none).
        static StoreStatus failure(QString text, int code);
    };
    // True from a hand-over until the `finished` of the job that stores it, and while
    // any job runs. A receiver of `finished` that asks finds the worker idle unless
    // more hand-overs are waiting.
    bool isWorking() const;
    // Hands a "database" payload (key "database": the decoded result records) to the
    // worker for the next "processData". Hand-overs queue up in order; none replaces
    // another, so every hand-over needs exactly one queued "processData".
    void setInfoToSave(QJsonObject packet, QString serialNumber, int resetIndex);
    // Hands a frame page ("databaseAbe" / "databaseKer" payload completed with the key
    // fields of its result) to the worker for the next "processFrameData"; queued like
    // the records. frameOffset 0 replaces the result's frames of the page's kind, a later
    // offset appends. resultsId is the local results row id when known, else -1 or 0.
    void setFramesToSave(QJsonObject packet, QString serialNumber, int resetIndex, int frameOffset,
                         int resultsId);
    // The same for a page decoded from the device's batch, its key fields filled in.
    void setFramesToSave(FramePage page, QString serialNumber, int resetIndex, int frameOffset,
                         int resultsId);
    // From any thread: stores the page in a job of its own on the worker's thread, after
    // the jobs queued before it, as "processFrameData" stores a hand-over, and calls
    // `done` there with the status and fault instead of emitting `finished`. Counted as
    // work from now.
    void queueFramePage(FramePage page, QString serialNumber, int resetIndex, int frameOffset, int resultsId,
                        std::function<void(const QString& status, int fault)> done);
    // The records job's storing step: stores the next records hand-over in one
    // transaction and returns how that ended.
    StoreStatus updateDatabase();
    // Queues the whole-file check (checkWholeFile) on the worker's thread: the
    // hand-overs queued after it are stored only when the file passes. Any thread.
    void requestWholeCheck();
    // STORAGE_OK unless the last whole-file check failed (ProjectEnums::StorageFault),
    // at once: a check still running counts as passed. Any thread.
    int wholeCheckFault() const;
    // The program is ending: a check of the file running on this worker (the whole-file
    // check, or the initialisation's) ends now and one yet to run ends at once, both
    // finding nothing; the writes queued behind the whole-file check are then stored,
    // as the start-up's own check of the records passed. A migration of the
    // initialisation is interrupted and rolled back, leaving the file as it was for the
    // next start. Any thread.
    void interruptChecks();

    // --- The screens' writes beside the whole-file check ---
    // What store() did with a write.
    enum class Write { Stored, Queued, Refused };
    // A write of the screens into the patient database, asked on one thread (the
    // interface's). It runs there at once when no whole-file check is pending and no
    // write queued earlier waits. Otherwise it is queued on the worker's thread behind
    // the check and those writes, so the order of the writes is kept, and runs there
    // once the check has passed, or is dropped when it failed; queuedWritesDone follows
    // the last. Refused, and not run, once the check has failed. It never waits.
    Write store(std::function<void()> write);
    // store() would run a write at once: a write whose caller needs its outcome now (the
    // id of a new patient) may run; otherwise it is refused.
    bool storesAtOnce() const;
    // Runs `then` on the thread of `context` once the requested whole-file check has
    // finished; at once when none is pending. `context` outlives the worker's thread.
    void afterWholeCheck(QObject* context, std::function<void()> then);
    // The first-run flag of the screens without waiting: getAndUpdateQuickstart() when
    // store() would run it at once. While the check runs the flag is read now and
    // cleared behind the check, and a flag read as 1 is answered once. 0 once the
    // check has failed. From the thread that calls store().
    int takeQuickstart();

    // The insert of one `results` row: the 64 columns of createResultsColNames() with
    // their values, in that order, to be bound as parameters.
    struct ResultInsert
    {
        QString sql;
        QVariantList values;
    };
    static ResultInsert createResultInsertQuery(const QJsonObject& record, const QString& serialNumber,
                                                int resetIndex);

    // --- Connection settings and synchronisation queries ---
    // Busy time-out 5000 ms, WAL journal (for a file in the current schema only: one that
    // could not be brought up to date is not written), normal synchronisation; each
    // outcome ignored.
    static void configureSqliteForConcurrentAccess(QSqlDatabase& db);
    // For trying the program against a full disk: with BRENVIK_DB_MAX_PAGE_COUNT set,
    // the connection's file grows to that many pages at most, after which SQLite answers
    // "database or disk is full" as it does when the disk runs out.
    static void applyStorageLimit(QSqlDatabase& db);
    // (largest device_result_id, largest patient_id) of the device's results under the
    // reset index; (0, 0) when there are none or on failure.
    static QPair<int, int> getLastId(QString dataDir, QString serialNumber, int resetIndex);
    // Number of results of one device patient; 0 on failure.
    static int getLastIdMeasurements(QString dataDir, int patientId, QString serialNumber, int resetIndex);
    // The stored date text of the latest of those results (dates compared as dates);
    // empty when there is none or on failure.
    static QString getLastIdLastDate(QString dataDir, int patientId, QString serialNumber, int resetIndex);
    // (eye, stored date text) of every one of those results; empty when there is none or
    // on failure.
    static QList<QPair<QString, QString>> getPatientResultTimes(const QString& dataDir, int patientId,
                                                                const QString& serialNumber, int resetIndex);

    // Frames the synchronisation asks for when the device did not state a count.
    static constexpr int defaultExpectedAbeFrames = 80;
    static constexpr int defaultExpectedKerFrames = 170;

    // One not-uploaded result whose frames are still incomplete.
    struct PendingFrameSyncRow
    {
        int resultsId = 0;
        int patientId = 0;
        QString eye; // trimmed
        int measurementNumber = 0;
        int expectedAbe = 0;
        int expectedKer = 0;
        int savedAbe = 0;
        int savedKer = 0;
    };
    // The device's not-uploaded results with frames of a kind still to copy, ordered by
    // device patient id, eye, measurement number and device result id. A count the
    // device stated is the count to reach (0: none of that kind exist); a missing count
    // falls back to defaultExpectedAbeFrames / defaultExpectedKerFrames. Empty on failure.
    static QList<PendingFrameSyncRow>
    listResultsWithPendingFrames(const QString& dataDir, const QString& serialNumber, int resetIndex);

    // The aberrometry or keratometry frames stored for the first result (in no order)
    // of that device, device patient, eye (compared as stored) and measurement number,
    // under any reset index; 0 when there is none or on failure.
    static int countSavedAbeFrames(const QString& dataDir, const QString& serialNumber, int patientId,
                                   const QString& eye, int measurementNumber);
    static int countSavedKerFrames(const QString& dataDir, const QString& serialNumber, int patientId,
                                   const QString& eye, int measurementNumber);
    // The "id" of the first and of the last element of the response's "database" array,
    // each 0 unless it is a whole number; (0, 0) without the array or when it is empty.
    static QPair<int, int> getFirstAndLastIdFromServerDB(QJsonObject response);

    // --- Deletion ---
    // Each runs in one transaction: true when committed; on failure the database is
    // left as it was, a warning is logged and false is returned.
    // Deletes every result (with its frames) and every patient; the next result gets id 1.
    static bool emptyDatabase(QString dataDir);
    // Deletes the results of one device patient of one device and reset index, with their
    // frames, and brings last_datetime of every patient they were assigned to up to date.
    static bool dbDeleteRecord(QString dataDir, int patientId, QString serialNumber, int resetIndex);
    // Deletes one patient (plain study id) and leaves its results unassigned.
    static bool dbDeletePatient(QString dataDir, QString studyId);

    // --- Records of the Patient Log and the patient page ---
    // Called by the screens through the facade, synchronously on the caller's thread.
    // Each opens a connection of its own on the existing database (a missing file is
    // never created) and gives its empty value when the file does not open or a
    // statement fails. Study ids are plain here and enciphered in the database.
    // Writers wait up to the busy time-out for another connection's write lock.

    // The records list: one row per result set (patientsTab false; its date is that of
    // its latest result) or per patient, each a map of patientId, patientName, date,
    // resetIndex, serialNumber, studyID and isConnected; newest first. The filter
    // is matched, ignoring case, after decipherment. snFilter (a serial number,
    // result sets only) and the day bounds "yyyy-MM-dd" (inclusive) are skipped when
    // empty. connectedResetIdx is not used: every set of the connected serial number
    // is marked.
    static QVariantList getFilteredRecords(QString dataDir, bool patientsTab, QString filter,
                                           QString connectedSN, int connectedResetIdx, QString snFilter,
                                           QString dateFrom, QString dateTo);
    // The same rows, for a list that keeps them itself.
    static QList<LogRecord> filteredLogRecords(const QString& dataDir, bool patientsTab,
                                               const QString& filter, const QString& connectedSN,
                                               int connectedResetIdx, const QString& snFilter,
                                               const QString& dateFrom, const QString& dateTo);
    // The result sets assigned to no patient, as rows of the records list. The filter
    // also finds the device patient number as the screens show it (7 as "0007").
    static QVariantList getUnassignedFilteredRecords(QString dataDir, QString filter);
    // The serial numbers with results inside the day bounds, ascending.
    static QStringList getDistinctSerialNumbers(QString dataDir, QString dateFrom, QString dateTo);
    // The greatest reset index stored for the serial number; 0 for none.
    static int getConnectedResetIndex(QString dataDir, QString serialNumber);

    // Every column of the patient, as text, the enciphered ones deciphered; empty
    // when there is no such patient.
    static QVariantMap getPatient(QString dataDir, QString plainStudyId);
    // {"StudyId", "PatientName"} per patient, the one created last first.
    static QVariantList getAllPatients(QString dataDir);
    // {patientId, serialNumber, resetIndex} of each result set assigned to the patient,
    // the one measured first first. None for an empty id and for "-" (no patient).
    static QVariantList getInfoRowsByStudyId(QString dataDir, QString plainStudyId);
    // The results of one eye ("OD", "OS") of one result set as the screens' result
    // maps, the one stored last first.
    static QVariantList getResultsForEye(QString dataDir, QString eye, int patientId, QString serialNumber,
                                         int resetIndex);
    // The plain study id the result set is assigned to: empty when unassigned, "-"
    // when the set has no stored result.
    static QString getStudyIdForPatient(QString dataDir, QString serialNumber, int patientId, int resetIndex);
    static bool studyIdExistsInPatients(QString dataDir, QString plainStudyId);
    // True when at least one result is assigned to the patient.
    static bool isStudyResultAssignedToPatient(QString dataDir, QString plainStudyId);

    // Inserts a patient with the next free generated id and returns it; empty when
    // nothing was inserted.
    static QString addPatient(QString dataDir);
    // Inserts a patient with the given id (an empty one: as addPatient) and returns
    // it; empty when nothing was inserted (an id that exists is not inserted again).
    static QString createPatient(QString dataDir, QString plainStudyId);
    // The id after `id`: the last character steps on, 9, Z and z carry to the left,
    // and a carry out of the first character puts "a" in front ("99999" -> "a00000").
    static QString incrementAlphanumericId(QString id);
    // The edits of the patient card; each true when its statement was stored.
    // One column of the closed list of card fields; any other key writes nothing.
    static bool updatePatientField(QString dataDir, QString field, QString value, QString plainStudyId);
    // The 18 current-glasses or subjective columns from 8 rows {"OD", "OS", "Bino"};
    // an empty cell is stored as "-"; fewer than 8 rows write nothing.
    static bool updatePatientGlasses(QString dataDir, QVariantList data, QString plainStudyId);
    static bool updatePatientPrescription(QString dataDir, QVariantList data, QString plainStudyId);
    // {"AddressLine1", "AddressLine2", "PostalCode", "City", "Country"}: the five
    // joined with ";" into the address and the country on its own, both enciphered.
    static bool updatePatientAddress(QString dataDir, QVariantMap address, QString plainStudyId);
    static bool updatePatientVaUncorrected(QString dataDir, QString od, QString os, QString bino,
                                           QString plainStudyId);
    // The keys of the checked {"key", "checked"} entries, joined with ";" in list order.
    static bool updatePatientEyeConditions(QString dataDir, QVariantList conditions, QString plainStudyId);
    // Renames the patient and moves its results with it, in one transaction; nothing
    // changes when no patient or another one already has the new id.
    static bool updatePatientStudyId(QString dataDir, QString newPlainId, QString oldPlainId);
    // Counts one more report of the results of the set (patient number, serial number,
    // reset index) with that eye and mode whose stored time is `datetime` to the minute
    // (either stored form). False on an unreadable date or a database failure.
    static bool updatePdfCounter(QString dataDir, int patientId, QString serialNumber, int resetIndex,
                                 QString datetime, QString eye, QString measureMode, QString softwareVersion);
    // The first-run flag: 1 at the first call on a new database, then 0.
    static int getAndUpdateQuickstart(QString dataDir);
    // What getAndUpdateQuickstart() would answer, read without writing; 0 on failure.
    static int readQuickstart(const QString& dataDir);

    // Assigns every result of the set to the patient (created when missing) and brings
    // the latest dates of the former and the new patient up to date, in one transaction.
    static bool assignResultToPatient(QString dataDir, QString plainStudyId, int patientId,
                                      QString serialNumber, int resetIndex);
    // Unassigns every result of the set and brings its former patient's latest date up
    // to date, in one transaction.
    static bool unassignResult(QString dataDir, int patientId, QString serialNumber, int resetIndex);
    // Unassigns the result set measured at `date` (a stored date text; a text without
    // seconds names its minute). Nothing changes, with a log line, when the date
    // matches results of several sets.
    static bool unassignResult(QString dataDir, QString date);

    // --- Unit display conversions of the CSV columns (common/unitdisplayconversion.h) ---
    static void applyCylinderNotation(double& sphere, double& cylinder, int& axis,
                                      double& sphericalEquivalent, int cylinderNotation);
    static void applyAxisPrecision(int& axis, int axisPrecision);
    static void applyDiopterPrecision(double& value, int diopterPrecision);
    static float applyKerIndex(float radiusMm, int keratometryIndex);
    static void applyKerCylinderNotation(double& cylinder, int& axis, int cylinderNotation);
    // "-" for a column the basic model (serial number starting with "N") does not
    // measure when basicModel is true; otherwise the value unchanged.
    static QString getCheckedValue(QString value, QString columnName, bool basicModel);

    // --- CSV export ---
    // Writes <patientsDir>/patientDB.csv: a header line and one line per result, of the
    // whole database (empty selection) or of the result sets the selection entries
    // {"patientId", "serialNumber", "resetIndex", "studyId"} name, in the units of
    // `options`, with the screening columns when the screening mode is on. Exports run
    // one at a time and the file is replaced only by a complete export: true when it was,
    // false (the previous file kept) otherwise, with `fault` (when given) set to why: a
    // ProjectEnums::ExportFault, EXPORT_DISK_FULL or EXPORT_FILE_TOO_LARGE where the file
    // could not take the export, else EXPORT_NOT_MADE. No signal, no log line.
    static bool exportToCSV(QString patientsDir, t_UnitDisplayOptions options, QJsonArray selection,
                            int* fault = nullptr);
    // The field as one CSV cell: quoted, with inner quotes doubled, when it holds the
    // separator, a quote, a line feed or a carriage return; otherwise unchanged.
    static QString csvEscapeField(const QString& field, QChar separator);

    // --- Result upload ---
    // The upload writer's results: the ids the reader sent, marked by the next
    // markUploadedPatientResults(). Replaces any list given before.
    void setResultIdsToMarkUploaded(const QList<int>& resultIds);
    // Verbose log lines of the upload reader and writer (counts and result ids only).
    void setVerbose(bool verbose) { m_verbose = verbose; }

    // --- The database file ---
    // "1fc772e13bdba3fa5e142a8e26d9c21c.sqlite": MD5 of "Patients_client_v2.0".
    static QString databaseFileName();
    // <dataDir>/Databases/1fc772e13bdba3fa5e142a8e26d9c21c.sqlite
    static QString databaseFilePath(const QString& dataDir);

    // --- Column names ---
    // The 64 `results` columns that a synchronised result fills, joined with ",".
    static QString createResultsColNames();
    // Always empty; nothing calls it.
    static QString createInfoColNames();

    // --- Field cipher ---
    // Forwards to FieldCipher (common/fieldcipher.h), which says what each one does.
    static QString encryptField(const QString& value, const QString& passphrase);
    static QString decryptField(QString value, QString passphrase);
    static bool isFieldCipherText(const QString& value, const QString& passphrase);

    // --- Legacy import ---
    // Copies the results of the legacy databases "Patients_client" and
    // "Patients_client_v1.1" in <dataDir>/Databases into the current database and
    // deletes each legacy file (and its .ini) whose copy was committed. Synchronous.
    static void dbUpdateOldDB(QString dataDir);

public slots:
    // The records job: stores the next records hand-over, then emits finished(status).
    void processData();
    void doWork();
    // The frames job: stores the next frame page, then emits finished(status).
    void processFrameData();
    // Opens, creates or migrates the patient database; ends with
    // finished(status): empty when the file is current, otherwise the reason. A file
    // it writes nothing into gets the quick check of all but its frame tables here,
    // which then are left to the worker's whole-file check (wholeCheckLeft); any
    // other file is checked whole before it is touched.
    void initializeDatabase();
    // The upload reader: the first 100 results not uploaded yet whose frames are all
    // stored, in id order, as the upload document; ends with
    // sendDatabaseToUploadToMainController (empty when nothing is pending or on failure).
    void obtainPatientDBsToUpload();
    // The upload writer: marks the results of setResultIdsToMarkUploaded uploaded and
    // deletes their frames, all or nothing; ends with markUploadedPatientResultsFinished.
    void markUploadedPatientResults();

signals:
    // Status of the job that just ended; empty on success. A records or frames job that
    // failed also gives its storage fault (StoreStatus).
    void finished(QString status, int fault = 0);
    // The initialisation or the whole-file check found the file unusable
    // (ProjectEnums::StorageFault) and left it as it was; after the initialisation,
    // finished(status) follows.
    void databaseFaultFound(int fault);
    // The initialisation found the file sound but left its frame tables unchecked: the
    // worker is to check it whole (requestWholeCheck) before anything is written into
    // it. finished(status) follows.
    void wholeCheckLeft();
    // The writes store() queued have all been handled: stored (true), or dropped
    // because the whole-file check failed (false).
    void queuedWritesDone(bool stored);
    // The upload document and the ids of its results: element i describes resultIds[i].
    void sendDatabaseToUploadToMainController(QJsonArray database, QList<int> resultIds);
    // The end of every marking run, whatever happened.
    void markUploadedPatientResultsFinished();

private:
    // The whole-file check requested by requestWholeCheck, on the worker's thread;
    // emits databaseFaultFound on failure.
    void checkWholeFile();
    // Why nothing may be stored: empty unless the whole-file check failed.
    StoreStatus refusalOfWrites() const;
    // A write store() queued, on the worker's thread after the check.
    void runQueuedWrite(const std::function<void()>& write);

    struct RecordsHandOver
    {
        QJsonObject packet;
        QString serialNumber;
        int resetIndex = 0;
    };
    struct FramesHandOver
    {
        // One page per kind, all of the same measurement.
        QList<FramePage> pages;
        QString serialNumber;
        int resetIndex = 0;
        int frameOffset = 0;
        int resultsId = -1;
    };

    // Counts a hand-over as outstanding work; called before it is queued.
    void addOutstanding();
    void takeOutstanding();
    // The frames job on a hand-over: stores it and returns how that ended.
    StoreStatus runFramesJob(const FramesHandOver& handOver);
    void setJobRunning(bool running);
    // The oldest waiting hand-over of the queue, or an empty one when none waits.
    template <typename HandOver> HandOver takeHandOver(QQueue<HandOver>& queue);

    // While jobs keep coming the worker holds one connection on the file, and the jobs
    // store on it: no job opens and configures a connection of its own, and no job's
    // close is the last close of the file (which checkpoints the write-ahead log and
    // syncs it to disk). It runs one statement when opened and holds no transaction or
    // lock between jobs; it is closed once no job has come for a while and when the
    // worker's thread finishes.
    void keepLogOpen();
    void releaseLogLater();
    void releaseLog();

    // Sets the patient's last_datetime to the date text of its latest result, or "-".
    static bool updatePatientLastDatetime(QSqlDatabase& db, const QString& encStudyId,
                                          QString* error = nullptr);
    // Sets the study id of every result of the set {patient_id, serial number, reset
    // index} (an empty one unassigns) and brings the latest dates of the set's former
    // patients and of the new one up to date.
    static bool linkResultSet(QSqlDatabase& db, const QVariantList& set, const QString& encStudyId);
    // Inserts a patient with `plainStudyId`, or with the next free generated id when
    // it is empty; the id inserted, or empty.
    static QString insertPatient(const QString& connectionPrefix, const QString& dataDir,
                                 const QString& plainStudyId);
    static bool updatePrescriptionColumns(const QString& connectionPrefix, const QString& columnPrefix,
                                          const QString& dataDir, const QVariantList& data,
                                          const QString& plainStudyId);

    // The upload reader's steps, on its open connection.
    QList<t_UploadMeasurement> buildUploadMeasurements(QSqlDatabase& db, QList<int>& resultIds) const;
    QList<t_UploadAberrometryFrame> fetchAberrometryFrames(QSqlDatabase& db, int resultId) const;
    QList<t_UploadKeratometryFrame> fetchKeratometryFrames(QSqlDatabase& db, int resultId) const;
    QList<t_UploadPupilFrame> fetchPupilFrames(QSqlDatabase& db, int resultId) const;
    t_UploadMeasurement buildUploadMeasurement(QSqlDatabase& db, const QSqlRecord& row) const;
    static t_UploadRx buildSubjective(const QSqlRecord& row, const QString& eye);
    static t_UploadRx buildGlasses(const QSqlRecord& row, const QString& eye);
    static QList<t_UploadVisualAcuityEntry> buildVisualAcuity(const QSqlRecord& row, const QString& eye);
    static t_UploadPatientInfo buildPatientInfo(QSqlDatabase& db, const QSqlRecord& row);
    static QJsonObject uploadMeasurementToJson(const t_UploadMeasurement& m);
    // The upload writer's transaction; false when it was rolled back.
    bool markUploaded(QSqlDatabase& db) const;

    // On `held` when it is open, else on a connection of their own.
    static StoreStatus storeRecords(const QString& dataDir, const RecordsHandOver& handOver,
                                    StoreConnection* held = nullptr);
    static StoreStatus storeFramePage(const QString& dataDir, const FramesHandOver& handOver,
                                      StoreConnection* held = nullptr);

    QString m_dataDir;
    bool m_verbose = false;

    mutable QMutex m_busyMutex;
    int m_outstanding = 0; // handed over, not yet taken by a job
    bool m_jobRunning = false;

    std::unique_ptr<StoreConnection> m_logKeeper;
    QTimer* m_logKeeperIdle = nullptr;
    bool m_releaseAtThreadEnd = false;

    QList<int> m_resultIdsToMarkUploaded;

    PatientDatabaseCheck::Interruption m_checkInterruption;
    mutable QMutex m_checkMutex;
    int m_checksRequested = 0; // not finished yet
    int m_wholeCheckFault = 0;
    int m_queuedWrites = 0;          // queued by store(), not yet run or dropped
    bool m_quickstartQueued = false; // the flag's clearing is among them

    QMutex m_handOverMutex;
    QQueue<RecordsHandOver> m_recordsHandOvers;
    QQueue<FramesHandOver> m_framesHandOvers;
};
