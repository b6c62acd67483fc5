#pragma once

#include "patientdatabasecheck.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>

struct BackupResult;

// The work of DbController::initializeDatabase, on the calling thread
// with a connection of its own. run() returns the status that finished() carries:
// empty when the file ends current, otherwise why not.
//
// Every migration is one transaction: the scripts, the encipherment and a check of
// the result commit together or not at all, so a file is left either as it was or
// current; what a failed transaction leaves beside the file (the journal of a full
// disk) is rolled back before run() answers. The backup "<file>.pre_002.bak" is taken
// before the transaction (for a legacy file: before migration 001, so it is the
// untouched legacy file). Neither is started where the process's file-size limit leaves
// less room than they may need: the file is left as it is, and the fault says that it is
// larger than the system allows.
//
// The program's end (`interruption`) interrupts the backup and the migration: the
// transaction is rolled back, run() answers interruptedStatus, and the next run
// migrates the file again.
class DatabaseInitializer
{
public:
    DatabaseInitializer(QString dataDir, QString passphrase, bool verbose = false,
                        PatientDatabaseCheck::Interruption* interruption = nullptr);

    QString run();
    // Why the last run() failed, as a ProjectEnums::StorageFault (STORAGE_NOT_OPENED where
    // no finer cause is known); STORAGE_OK after one that succeeded.
    int fault() const { return m_fault; }
    // True when run() on this existing file would write nothing into it: it has the
    // current schema, its write-ahead log and every index.
    static bool leavesFileAsItIs(const QString& filePath);
    // True when the open file has the patients table and its register says 002 or later,
    // as a file that run() brought up to date has.
    static bool hasCurrentSchema(QSqlDatabase& db);

    // The three texts and the no-patient study id of the legacy data.
    static constexpr const char* pendingMarkerText = "FLAG USED TO ENCRYPT DB IN CASE IS NOT";
    static constexpr const char* doneMarkerText = "ENCRYPTED DB";
    static constexpr const char* defaultStudyIdText = "-";
    static constexpr const char* legacyNoPatientStudyId = "00";
    // What run() answers when the program's end interrupted the migration.
    static constexpr const char* interruptedStatus =
        "initializeDatabase: ended with the program during the migration";

    // Expected column counts of the current tables.
    static constexpr int patientsColumnCount = 58;
    static constexpr int resultsColumnCount = 69;
    static constexpr int aberrometryColumnCount = 35;
    static constexpr int keratometryColumnCount = 21;

private:
    enum class Start { Legacy, HalfCurrent };
    enum class CipherMode { KnownPlain, Conservative };

    QString createNewFile();
    // Creates the current schema in the open, empty file, in one transaction.
    QString createSchema(QSqlDatabase& db);
    QString migrateExistingFile();
    // Backs up and migrates the open file unless it is current; hasPatients: it has the
    // patients table.
    QString migrateOpenFile(QSqlDatabase& db, bool hasPatients, BackupResult* backup, bool* rollbackFailed);
    QString migrate(QSqlDatabase& db, Start start, bool* rollbackFailed);
    bool interrupted() const { return m_interruption && m_interruption->interrupted(); }
    QSqlError encipher(QSqlDatabase& db, CipherMode mode, bool includeInfo);
    QSqlError encipherColumns(QSqlDatabase& db, const QString& table, const QStringList& columns,
                              CipherMode mode);
    // allowLegacyInfo: a half-migrated file completed without 002 may keep its unused
    // legacy `info` table.
    QString verifyCurrentSchema(QSqlDatabase& db, bool allowLegacyInfo);
    void finishOpenFile(QSqlDatabase& db);

    QString m_dataDir;
    QString m_passphrase;
    bool m_verbose;
    PatientDatabaseCheck::Interruption* m_interruption;
    QString m_filePath;
    QString m_encDefaultId;
    QString m_pendingMarker;
    QString m_doneMarker;
    QString m_encNoPatientId;
    int m_fault = 0;
};
