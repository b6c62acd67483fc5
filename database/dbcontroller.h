#pragma once

#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QQueue>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <memory>

class QTimer;
class ScopedDbConnection;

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
    // The records job's storing step: stores the next records hand-over in one
    // transaction and returns the status (empty on success).
    QString updateDatabase();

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
    // Busy time-out 5000 ms, WAL journal, normal synchronisation; each outcome ignored.
    static void configureSqliteForConcurrentAccess(QSqlDatabase& db);
    // (largest device_result_id, largest patient_id) of the device's results under the
    // reset index; (0, 0) when there are none or on failure.
    static QPair<int, int> getLastId(QString dataDir, QString serialNumber, int resetIndex);
    // Number of results of one device patient; 0 on failure.
    static int getLastIdMeasurements(QString dataDir, int patientId, QString serialNumber, int resetIndex);
    // The stored date text of the latest of those results (dates compared as dates);
    // empty when there is none or on failure.
    static QString getLastIdLastDate(QString dataDir, int patientId, QString serialNumber, int resetIndex);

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
    // finished(status): empty when the file is current, otherwise the reason.
    void initializeDatabase();

signals:
    // Status of the job that just ended; empty on success.
    void finished(QString status);

private:
    struct RecordsHandOver
    {
        QJsonObject packet;
        QString serialNumber;
        int resetIndex = 0;
    };
    struct FramesHandOver
    {
        QJsonObject packet;
        QString serialNumber;
        int resetIndex = 0;
        int frameOffset = 0;
        int resultsId = -1;
    };

    // Counts a hand-over as outstanding work; called before it is queued.
    void addOutstanding();
    void setJobRunning(bool running);
    // The oldest waiting hand-over of the queue, or an empty one when none waits.
    template <typename HandOver> HandOver takeHandOver(QQueue<HandOver>& queue);

    // While jobs keep coming the worker holds one idle connection on the file, so
    // that closing a job's own connection is not the last close of the file (which
    // checkpoints the write-ahead log and syncs it to disk, every job). It runs one
    // statement when opened and then holds no transaction or lock; it is closed once
    // no job has come for a while and when the worker's thread finishes.
    void keepLogOpen();
    void releaseLogLater();
    void releaseLog();

    static QString storeRecords(const QString& dataDir, const RecordsHandOver& handOver);
    static QString storeFramePage(const QString& dataDir, const FramesHandOver& handOver);

    QString m_dataDir;
    bool m_verbose = false;

    mutable QMutex m_busyMutex;
    int m_outstanding = 0; // handed over, not yet taken by a job
    bool m_jobRunning = false;

    std::unique_ptr<ScopedDbConnection> m_logKeeper;
    QTimer* m_logKeeperIdle = nullptr;
    bool m_releaseAtThreadEnd = false;

    QMutex m_handOverMutex;
    QQueue<RecordsHandOver> m_recordsHandOvers;
    QQueue<FramesHandOver> m_framesHandOvers;
};
