#include "databaseinitializer.h"

#include "columnnames.h"
#include "dbconnection.h"
#include "dbcontroller.h"
#include "migrationrunner.h"
#include "processfilesizelimit.h"
#include "projectenums.h"
#include "sqlitefault.h"
#include "sqlitestatement.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {
const QString kInitialScript = QStringLiteral(":/migrations/initialize/load_db.sql");
const QString kMigration001 = QStringLiteral(":/migrations/001_first_modification.sql");
const QString kMigration002 = QStringLiteral(":/migrations/002_create_migrations_table.sql");
const QString kLogTag = QStringLiteral("[DbController - initializeDatabase]");
const QString kStatusPrefix = QStringLiteral("initializeDatabase: ");

// The indexes every current file has: name and "table (columns)".
const QList<QPair<QString, QString>> kIndexes{
    {QStringLiteral("idx_results_device_result"),
     QStringLiteral("results (device_serial_number, reset_index, device_result_id)")},
    {QStringLiteral("idx_aberrometry_db_results_id"), QStringLiteral("aberrometry_db (results_id)")},
    {QStringLiteral("idx_keratometry_db_results_id"), QStringLiteral("keratometry_db (results_id)")},
    {QStringLiteral("idx_results_set"),
     QStringLiteral(
         "results (patient_id, device_serial_number, reset_index, datetime, study_ID, custom_id)")},
    {QStringLiteral("idx_results_set_eye"),
     QStringLiteral("results (patient_id, device_serial_number, reset_index, eye)")}};

// Table names here are constants of this file, never text read from a database.
bool tableExists(QSqlDatabase& db, const QString& table, bool* ok = nullptr)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name=?"));
    query.addBindValue(table);
    const bool ran = query.exec() && query.next();
    if (ok)
        *ok = ran;
    return ran && query.value(0).toInt() >= 1;
}

bool triggerExists(QSqlDatabase& db, const QString& trigger)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type='trigger' AND name=?"));
    query.addBindValue(trigger);
    return query.exec() && query.next() && query.value(0).toInt() >= 1;
}

QStringList columnsOf(QSqlDatabase& db, const QString& table)
{
    QStringList names;
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table)))
        return names;
    while (query.next())
        names << query.value(1).toString();
    return names;
}

// True when the file holds no table, index, view or trigger at all.
bool catalogueIsEmpty(QSqlDatabase& db)
{
    QSqlQuery query(db);
    return query.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master")) && query.next() &&
           query.value(0).toLongLong() == 0;
}

qint64 rowCount(QSqlDatabase& db, const QString& table)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table)) || !query.next())
        return -1;
    return query.value(0).toLongLong();
}

// The number of the last migration applied; 0 for a missing table or row, or a text
// that is not a decimal number in integer range.
int readRegister(QSqlDatabase& db)
{
    if (!tableExists(db, QStringLiteral("__migrations")))
        return 0;
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT last_migration FROM __migrations LIMIT 1")) || !query.next())
        return 0;
    bool ok = false;
    const int number = query.value(0).toString().trimmed().toInt(&ok, 10);
    return ok ? number : 0;
}

// Also for BEGIN and COMMIT: QSqlDatabase::transaction() and commit() keep SQLite's
// message of a failure but not its code.
bool exec(QSqlDatabase& db, const QString& sql, QSqlError* error = nullptr)
{
    QSqlQuery query(db);
    if (query.exec(sql))
        return true;
    if (error)
        *error = query.lastError();
    return false;
}

// The fault of a step of the scripts that failed with `code` (SqliteFault::lastCode, read
// right after the failure, so that a write past the file-size limit is told as such): the
// storage's where SQLite names it, a file that another program holds, else data that
// could not be converted.
int migrationFault(int code)
{
    const int fault = SqliteFault::ofStorage(code);
    if (fault != ProjectEnums::STORAGE_OK)
        return fault;
    return SqliteFault::isBusy(code) ? ProjectEnums::STORAGE_IN_USE : ProjectEnums::STORAGE_NOT_UPDATED;
}

// What bringing an older file of `size` bytes up to date may write into one file: its
// backup is a copy of it; migration 002 copies the tables beside the ones it replaces,
// into rows of more columns, which leaves the files the older versions wrote a little more
// than twice as large; its journal holds at most the pages it writes. Half as much again
// and a mebibyte for the tables a file gains make a bound.
qint64 migrationRoom(qint64 size)
{
    return 3 * size + 1024 * 1024;
}

// Ends in the file what a failed transaction left beside it. On a full disk or an
// input/output error SQLite ends the transaction itself but leaves the file part-written
// with its journal, for the next connection that reads it to roll back: a copy of the
// file alone would be neither its older content nor a migrated one. A read rolls the
// journal back now. Only called with every connection of this run closed; true when no
// journal is left.
bool rollBackLeftJournal(const QString& path)
{
    const QString journal = path + QStringLiteral("-journal");
    if (!QFileInfo::exists(journal))
        return true;
    {
        ScopedDbConnection connection(QStringLiteral("initDBRollback"), path);
        if (connection.open())
            QSqlQuery(connection.db()).exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master"));
    }
    return QFileInfo(journal).size() == 0;
}

// Puts the backup taken by this run back in place of the database file. Only called
// with every connection of this run closed.
bool restoreBackup(const QString& path, const QString& backupPath)
{
    if (!QFileInfo::exists(backupPath))
        return false;
    const QString aside = path + QStringLiteral(".failed_migration");
    removeDatabaseFiles(aside);
    QFile::rename(path, aside);
    for (const QString& suffix : {QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
        QFile::remove(path + suffix);
    if (!QFile::copy(backupPath, path)) {
        QFile::rename(aside, path);
        return false;
    }
    QFile::remove(aside);
    return true;
}
} // namespace

DatabaseInitializer::DatabaseInitializer(QString dataDir, QString passphrase, bool verbose,
                                         PatientDatabaseCheck::Interruption* interruption)
    : m_dataDir(std::move(dataDir))
    , m_passphrase(std::move(passphrase))
    , m_verbose(verbose)
    , m_interruption(interruption)
{}

QString DatabaseInitializer::run()
{
    m_filePath = DbController::databaseFilePath(m_dataDir);
    m_encDefaultId = DbController::encryptField(QLatin1String(defaultStudyIdText), m_passphrase);
    m_pendingMarker = DbController::encryptField(QLatin1String(pendingMarkerText), m_passphrase);
    m_doneMarker = DbController::encryptField(QLatin1String(doneMarkerText), m_passphrase);
    m_encNoPatientId = DbController::encryptField(QLatin1String(legacyNoPatientStudyId), m_passphrase);

    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    m_fault = ProjectEnums::STORAGE_OK;
    const QString status = QFileInfo::exists(m_filePath) ? migrateExistingFile() : createNewFile();
    if (!status.isEmpty() && m_fault == ProjectEnums::STORAGE_OK)
        m_fault = ProjectEnums::STORAGE_NOT_OPENED;
    return status;
}

QString DatabaseInitializer::createNewFile()
{
    QString status;
    {
        ScopedDbConnection connection(QStringLiteral("initDB"), m_filePath);
        if (!connection.open()) {
            qWarning().noquote() << kLogTag << "Cannot create DB:" << connection.db().lastError().text();
            return kStatusPrefix + QStringLiteral("cannot create DB");
        }
        DbController::applyStorageLimit(connection.db());
        status = createSchema(connection.db());
    }
    if (status.isEmpty())
        return QString();
    // The file did not exist before this run: leave none, so the next run starts afresh.
    removeDatabaseFiles(m_filePath);
    qWarning().noquote() << kLogTag << "Creating the database failed:" << status;
    return kStatusPrefix + QStringLiteral("migration failed: ") + status;
}

QString DatabaseInitializer::createSchema(QSqlDatabase& db)
{
    if (m_verbose)
        qDebug().noquote() << kLogTag << "New DB — applying initialize/load_db.sql";
    QSqlError error;
    if (!exec(db, QStringLiteral("BEGIN"), &error)) {
        m_fault = migrationFault(SqliteFault::lastCode(db));
        return QStringLiteral("cannot start transaction: ") + error.text();
    }
    const MigrationResult result = applyMigrationFile(
        db, kInitialScript, {{QStringLiteral("ENC_DEFAULT_ID"), m_encDefaultId}}, m_verbose);
    QString status = result.ok ? verifyCurrentSchema(db, false) : result.error;
    if (!status.isEmpty()) {
        m_fault = migrationFault(result.code);
    } else if (!exec(db, QStringLiteral("COMMIT"), &error)) {
        m_fault = migrationFault(SqliteFault::lastCode(db));
        status = QStringLiteral("cannot commit: ") + error.text();
    }
    if (!status.isEmpty()) {
        db.rollback();
        return status;
    }
    finishOpenFile(db);
    return QString();
}

QString DatabaseInitializer::migrateExistingFile()
{
    QString status;
    bool creating = false;
    bool rollbackFailed = false;
    BackupResult backup;
    {
        ScopedDbConnection connection(QStringLiteral("initDB"), m_filePath);
        if (!connection.open()) {
            qWarning().noquote() << kLogTag << "Cannot open DB:" << connection.db().lastError().text();
            return kStatusPrefix + QStringLiteral("cannot open DB");
        }
        QSqlDatabase& db = connection.db();
        DbController::applyStorageLimit(db);

        // A file whose catalogue cannot be read (not a database, locked) is not taken
        // for a legacy file: nothing is run on it.
        bool readable = false;
        const bool hasPatients = tableExists(db, QStringLiteral("patients"), &readable);
        if (!readable) {
            qWarning().noquote() << kLogTag << "Cannot read DB";
            return kStatusPrefix + QStringLiteral("cannot read DB");
        }
        // An empty file, made by a connection opened before this run (the SQLite driver
        // creates a missing file on open): a new database, with nothing to back up or
        // migrate.
        creating = !hasPatients && catalogueIsEmpty(db);
        status = creating ? createSchema(db) : migrateOpenFile(db, hasPatients, &backup, &rollbackFailed);
    }
    if (status.isEmpty())
        return QString();
    // However the transaction ended, the file is to be as it was before this run.
    if (!rollBackLeftJournal(m_filePath))
        rollbackFailed = true;
    if (creating) {
        qWarning().noquote() << kLogTag << "Creating the database failed:" << status;
        return kStatusPrefix + QStringLiteral("migration failed: ") + status;
    }
    if (interrupted() && !rollbackFailed) {
        qInfo().noquote() << kLogTag
                          << "The migration was interrupted by the program's end: the file keeps its older "
                             "content, and the next start migrates it";
        return QLatin1String(interruptedStatus);
    }

    QString report = kStatusPrefix + QStringLiteral("migration failed: ") + status;
    if (rollbackFailed) {
        // Only a backup written by this run holds exactly the state before it; an older
        // one could miss data written since, so it is left for a person to decide.
        if (backup.created && restoreBackup(m_filePath, backup.path))
            report += QStringLiteral(" (database restored from %1)").arg(backup.path);
        else
            report += QStringLiteral(" (the transaction could not be rolled back)");
    }
    qWarning().noquote() << kLogTag << report;
    return report;
}

QString DatabaseInitializer::migrateOpenFile(QSqlDatabase& db, bool hasPatients, BackupResult* backup,
                                             bool* rollbackFailed)
{
    Start start = Start::Legacy;
    if (hasPatients) {
        if (m_verbose)
            qDebug().noquote() << kLogTag << "patients found — checking pending migrations";
        const int last = readRegister(db);
        if (last > 1) {
            if (m_verbose)
                qDebug().noquote() << "[migration] Migration 002 already applied (last_migration =" << last
                                   << ") — skipping";
            finishOpenFile(db);
            return QString();
        }
        start = Start::HalfCurrent;
        if (m_verbose)
            qDebug().noquote() << "[migration] Active connections before 002:"
                               << QSqlDatabase::connectionNames();
    } else if (m_verbose) {
        qDebug().noquote() << kLogTag << "patients not found — applying from migration 001";
    }

    // Past the process's file-size limit the backup cannot be written whole, and a failed
    // migration could not write the file's own pages back, leaving its journal beside it:
    // neither starts unless the limit leaves the room they may need.
    const qint64 size = QFileInfo(m_filePath).size();
    if (!ProcessFileSizeLimit::allows(migrationRoom(size))) {
        m_fault = ProjectEnums::STORAGE_FILE_TOO_LARGE;
        return PatientDatabaseCheck::describe(m_fault) +
               QStringLiteral(": bringing its %1 bytes up to date may write up to %2 bytes into one file, "
                              "and the process's file-size limit is %3 bytes")
                   .arg(size)
                   .arg(migrationRoom(size))
                   .arg(ProcessFileSizeLimit::bytes());
    }

    if (m_interruption)
        m_interruption->attach(SqliteStatement::handleOf(db));
    const auto detach = qScopeGuard([this] {
        if (m_interruption)
            m_interruption->attach(nullptr);
    });
    *backup = backupBeforeMigration(db, m_filePath, QStringLiteral("002"), m_verbose);
    if (interrupted())
        return QStringLiteral("interrupted");
    qInfo().noquote() << kLogTag << "Migrating the patient database to the current schema";
    const QString status = migrate(db, start, rollbackFailed);
    if (!status.isEmpty())
        return status;
    finishOpenFile(db);
    qInfo().noquote() << kLogTag << "The patient database was migrated";
    return QString();
}

QString DatabaseInitializer::migrate(QSqlDatabase& db, Start start, bool* rollbackFailed)
{
    // The table rebuilds of 002 must not cascade: DROP TABLE results would delete the
    // frames of a half-migrated file. (A no-op inside a transaction, so set first.)
    exec(db, QStringLiteral("PRAGMA foreign_keys = OFF"));
    QSqlError transactionError;
    if (!exec(db, QStringLiteral("BEGIN"), &transactionError)) {
        m_fault = migrationFault(SqliteFault::lastCode(db));
        return QStringLiteral("cannot start transaction: ") + transactionError.text();
    }

    auto fail = [&](const QString& why, int fault) {
        m_fault = fault;
        if (m_interruption)
            m_interruption->attach(nullptr);
        if (!db.rollback()) {
            const QString error = db.lastError().text();
            // SQLite may already have rolled the transaction back itself (full disk,
            // I/O error); then there is nothing left to undo.
            if (!error.contains(QLatin1String("no transaction is active"), Qt::CaseInsensitive))
                *rollbackFailed = true;
        }
        return why;
    };

    const QMap<QString, QString> placeholders002{{QStringLiteral("ENC_DEFAULT_ID"), m_encDefaultId},
                                                 {QStringLiteral("ENC_NO_PATIENT_ID"), m_encNoPatientId}};
    qint64 patientsBefore = -1;
    qint64 resultsBefore = -1;

    if (start == Start::Legacy) {
        // Migration 001 gives an info table without study ids the column with the
        // enciphered default: such values are cipher text already, not plain data.
        const bool infoHadStudyIds =
            columnsOf(db, QStringLiteral("info")).contains(QStringLiteral("study_ID"), Qt::CaseInsensitive);
        const MigrationResult first =
            applyMigrationFile(db, kMigration001,
                               {{QStringLiteral("ENC_DEFAULT_ID"), m_encDefaultId},
                                {QStringLiteral("UNENCRYPTED_FLAG"), m_pendingMarker}},
                               m_verbose);
        if (!first.ok)
            return fail(first.error, migrationFault(first.code));

        QString marker;
        {
            QSqlQuery query(db);
            if (query.exec(QStringLiteral("SELECT cache FROM quickstart LIMIT 1")) && query.next())
                marker = DbController::decryptField(query.value(0).toString(), m_passphrase).trimmed();
        }
        QSqlError error;
        if (marker == QLatin1String(pendingMarkerText)) {
            if (m_verbose)
                qDebug().noquote() << kLogTag << "Running one-time encryption migration";
            error = encipher(db, CipherMode::KnownPlain, infoHadStudyIds);
            if (!error.isValid()) {
                QSqlQuery query(db);
                query.prepare(QStringLiteral("UPDATE quickstart SET cache = ?"));
                query.addBindValue(m_doneMarker);
                if (!query.exec())
                    error = query.lastError();
            }
            if (!error.isValid() && m_verbose)
                qDebug().noquote() << kLogTag << "Encryption migration complete";
        } else {
            error = encipher(db, CipherMode::Conservative, true);
        }
        if (error.isValid())
            return fail(QStringLiteral("encipherment: ") + error.text(),
                        migrationFault(SqliteFault::lastCode(db)));

        if (m_verbose)
            qDebug().noquote() << kLogTag << "Applying migration 002";
        patientsBefore = rowCount(db, QStringLiteral("patients"));
        resultsBefore = rowCount(db, QStringLiteral("results"));
        const MigrationResult second = applyMigrationFile(db, kMigration002, placeholders002, m_verbose);
        if (!second.ok)
            return fail(second.error, migrationFault(second.code));
    } else {
        const QSqlError error = encipher(db, CipherMode::Conservative, true);
        if (error.isValid())
            return fail(QStringLiteral("encipherment: ") + error.text(),
                        migrationFault(SqliteFault::lastCode(db)));
        patientsBefore = rowCount(db, QStringLiteral("patients"));
        resultsBefore =
            tableExists(db, QStringLiteral("results")) ? rowCount(db, QStringLiteral("results")) : 0;

        if (columnsOf(db, QStringLiteral("results")).contains(QStringLiteral("device_result_id"))) {
            // The results table was already rebuilt (an earlier run of 002 stopped after
            // that step and the register was never written). Running 002 again would
            // overwrite device_result_id with the local id: complete the file instead.
            const MigrationResult result = applyMigrationFile(
                db, kInitialScript, {{QStringLiteral("ENC_DEFAULT_ID"), m_encDefaultId}}, m_verbose);
            if (!result.ok)
                return fail(result.error, migrationFault(result.code));
            QSqlError error2;
            if (!exec(db, QStringLiteral("UPDATE __migrations SET last_migration = '002'"), &error2))
                return fail(error2.text(), migrationFault(SqliteFault::lastCode(db)));
        } else {
            const MigrationResult result = applyMigrationFile(db, kMigration002, placeholders002, m_verbose);
            if (!result.ok)
                return fail(result.error, migrationFault(result.code));
        }
    }

    const QString problem = verifyCurrentSchema(db, start == Start::HalfCurrent);
    if (!problem.isEmpty())
        return fail(problem, ProjectEnums::STORAGE_NOT_UPDATED);
    if (rowCount(db, QStringLiteral("patients")) != patientsBefore)
        return fail(QStringLiteral("patients rows were lost"), ProjectEnums::STORAGE_ROWS_LOST);
    if (rowCount(db, QStringLiteral("results")) != resultsBefore)
        return fail(QStringLiteral("results rows were lost"), ProjectEnums::STORAGE_ROWS_LOST);
    // A statement too short to be interrupted may have run to its end.
    if (interrupted())
        return fail(QStringLiteral("interrupted"), ProjectEnums::STORAGE_OK);
    if (!exec(db, QStringLiteral("COMMIT"), &transactionError))
        return fail(QStringLiteral("cannot commit: ") + transactionError.text(),
                    migrationFault(SqliteFault::lastCode(db)));
    return QString();
}

QSqlError DatabaseInitializer::encipher(QSqlDatabase& db, CipherMode mode, bool includeInfo)
{
    const bool hasInfo = includeInfo && tableExists(db, QStringLiteral("info"));
    const bool resultsHaveStudyId =
        columnsOf(db, QStringLiteral("results")).contains(QStringLiteral("study_ID"));
    QSqlError error = encipherColumns(db, QStringLiteral("patients"), encryptedColumns, mode);
    if (!error.isValid() && hasInfo)
        error = encipherColumns(db, QStringLiteral("info"), {QStringLiteral("study_ID")}, mode);
    // Only a half-migrated file can have assigned results already. Its study ids follow
    // the same per-value rule as patients.study_ID, so both stay equal.
    if (!error.isValid() && resultsHaveStudyId && mode == CipherMode::Conservative)
        error = encipherColumns(db, QStringLiteral("results"), {QStringLiteral("study_ID")}, mode);
    return error;
}

// KnownPlain: every non-empty value is plain text (the pending marker says so):
// encipher it, even when it looks like hexadecimal ("1234").
// Conservative: the state is not known: encipher only a value that cannot be field-
// cipher text (DbController::isFieldCipherText); such a value reads back the same
// before and after, so nothing that read correctly reads differently. Upper-case
// cipher text is put in lower case (same plain text).
// Empty and NULL values are left as they are. Each changed row is updated by rowid
// with bound values; the caller's transaction makes the pass all or nothing.
QSqlError DatabaseInitializer::encipherColumns(QSqlDatabase& db, const QString& table,
                                               const QStringList& columns, CipherMode mode)
{
    const QStringList existing = columnsOf(db, table);
    QStringList present;
    for (const QString& column : columns) {
        if (existing.contains(column, Qt::CaseInsensitive))
            present << column;
    }
    if (present.isEmpty())
        return QSqlError();

    QStringList quoted;
    QStringList assignments;
    for (const QString& column : present) {
        quoted << QLatin1Char('"') + column + QLatin1Char('"');
        assignments << QLatin1Char('"') + column + QStringLiteral("\" = ?");
    }
    QSqlQuery select(db);
    select.setForwardOnly(true);
    if (!select.exec(
            QStringLiteral("SELECT rowid, %1 FROM \"%2\"").arg(quoted.join(QLatin1Char(',')), table)))
        return select.lastError();

    struct Change
    {
        qint64 rowid;
        QVariantList values;
    };
    QList<Change> changes;
    while (select.next()) {
        Change change{select.value(0).toLongLong(), {}};
        bool changed = false;
        for (int i = 0; i < present.size(); ++i) {
            const QVariant value = select.value(i + 1);
            const QString text = value.toString();
            QVariant stored = value;
            if (!value.isNull() && !text.isEmpty()) {
                if (mode == CipherMode::KnownPlain || !DbController::isFieldCipherText(text, m_passphrase))
                    stored = DbController::encryptField(text, m_passphrase);
                else if (text != text.toLower())
                    stored = text.toLower();
            }
            if (stored != value)
                changed = true;
            change.values << stored;
        }
        if (changed)
            changes << change;
    }
    select.finish();

    QSqlQuery update(db);
    if (!changes.isEmpty() && !update.prepare(QStringLiteral("UPDATE \"%1\" SET %2 WHERE rowid = ?")
                                                  .arg(table, assignments.join(QStringLiteral(", ")))))
        return update.lastError();
    for (const Change& change : std::as_const(changes)) {
        for (const QVariant& value : change.values)
            update.addBindValue(value);
        update.addBindValue(change.rowid);
        if (!update.exec())
            return update.lastError();
    }
    return QSqlError();
}

QString DatabaseInitializer::verifyCurrentSchema(QSqlDatabase& db, bool allowLegacyInfo)
{
    const struct
    {
        const char* table;
        int columns;
    } expected[] = {{"patients", patientsColumnCount},
                    {"results", resultsColumnCount},
                    {"aberrometry_db", aberrometryColumnCount},
                    {"keratometry_db", keratometryColumnCount},
                    {"quickstart", -1},
                    {"__migrations", -1}};
    for (const auto& entry : expected) {
        const QString table = QLatin1String(entry.table);
        if (!tableExists(db, table))
            return QStringLiteral("table %1 is missing").arg(table);
        const qsizetype count = columnsOf(db, table).size();
        if (entry.columns >= 0 && count != entry.columns)
            return QStringLiteral("table %1 has %2 columns instead of %3")
                .arg(table)
                .arg(count)
                .arg(entry.columns);
    }
    for (const char* gone : {"info", "new_patients", "new_results"}) {
        if (allowLegacyInfo && qstrcmp(gone, "info") == 0)
            continue;
        if (tableExists(db, QLatin1String(gone)))
            return QStringLiteral("table %1 is still there").arg(QLatin1String(gone));
    }
    if (!triggerExists(db, QStringLiteral("__migrations_update_date")))
        return QStringLiteral("trigger __migrations_update_date is missing");
    if (readRegister(db) < 2)
        return QStringLiteral("the migration register does not say 002");
    return QString();
}

// WAL journalling for every file the program uses (the operations that may run
// concurrently switch it anyway; doing it here gives a new and a migrated file the
// same persistent settings from the start). Outside any transaction.
//
// And the indices that the synchronisation's lookups need: without them every
// duplicate check scans all results and every frame replacement, frame count and
// cascading delete scans a whole frame table, which makes storing slower the more the
// file holds. The result-set index covers the records list's query, which runs after
// every pause in typing: it groups the results without sorting them and without
// reading the wide result rows; the index of the sets' eyes does the same for a batch
// screening's look-up of each set's latest measurements. Indices add no column and
// change no data; a failure only costs speed.
void DatabaseInitializer::finishOpenFile(QSqlDatabase& db)
{
    exec(db, QStringLiteral("PRAGMA journal_mode = WAL"));
    for (const auto& [name, columns] : kIndexes)
        exec(db, QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2").arg(name, columns));
}

bool DatabaseInitializer::hasCurrentSchema(QSqlDatabase& db)
{
    return tableExists(db, QStringLiteral("patients")) && readRegister(db) > 1;
}

bool DatabaseInitializer::leavesFileAsItIs(const QString& filePath)
{
    ScopedDbConnection connection(QStringLiteral("initDBProbe"), filePath,
                                  QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (!QFileInfo(filePath).isFile() || !connection.open())
        return false;
    QSqlDatabase& db = connection.db();
    if (!hasCurrentSchema(db))
        return false;
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA journal_mode")) || !query.next() ||
        query.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        return false;
    for (const auto& index : kIndexes) {
        query.prepare(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = ?"));
        query.addBindValue(index.first);
        if (!query.exec() || !query.next() || query.value(0).toInt() != 1)
            return false;
    }
    return true;
}
