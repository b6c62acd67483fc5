#pragma once

#include <QMap>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>

// The outcome of running one schema script.
struct MigrationResult
{
    bool ok = false;         // every statement ran (duplicate columns passed over)
    int executed = 0;        // statements that succeeded
    QString error;           // why the script stopped; empty when ok
    QString failedStatement; // the statement that failed, when one did
    QSqlError sqlError;      // SQLite's error, when a statement failed
    int code = 0;            // its SqliteFault::lastCode, read before the script was undone
};

// Splits a schema script into statements: a statement ends at a line
// whose trimmed text ends with ";", unless it is inside a trigger body (a line that
// is exactly "BEGIN" opens one, a line that is exactly "END;" or "END" closes it,
// case-insensitive); lines starting with "--" or "//" are dropped; the final ";" is
// removed; what is left after the last line is a last statement.
QStringList splitSqlStatements(const QString& script);

// Runs one script resource (or file) on an open connection: replaces
// each "{{KEY}}" by its value, splits the text into statements and executes them in
// order. The script is all or nothing: it runs inside a savepoint (which nests in a
// transaction the caller holds), stops at the first statement that fails for any
// reason other than SQLite's "duplicate column name", rolls back to the savepoint and
// reports the failure. A resource that cannot be opened is a failure too.
MigrationResult applyMigrationFile(QSqlDatabase& db, const QString& resourcePath,
                                   const QMap<QString, QString>& placeholders, bool verbose);

// The backup before a destructive migration: "<database file>.pre_<number>.bak", a
// complete copy of the open connection's database. VACUUM INTO writes it under a
// temporary name beside it (the path bound as a parameter), which is renamed once the
// copy is complete: a failure or a kill never leaves part of a copy under the backup's
// name, and what a killed run left under the temporary name is removed first.
// An existing backup that is a complete database is never overwritten (the copy of the
// state before the first attempt survives). One that is not - empty, unreadable, or
// with the journal of an unfinished write beside it, as a run killed during the copy
// left it - is written again. Must not run inside a transaction.
struct BackupResult
{
    QString path;
    bool created = false;        // written now
    bool alreadyExisted = false; // a complete backup was there and is kept
    QString error;               // when neither
};
BackupResult backupBeforeMigration(QSqlDatabase& db, const QString& databaseFilePath,
                                   const QString& migrationNumber, bool verbose);

// Removes a database file with its journal, write-ahead log and shared-memory file.
void removeDatabaseFiles(const QString& path);
