/*
 * Runs SQL migration scripts on an open connection and copies the database aside beforehand. A
 * script is read, its placeholders are filled in as plain text, it is split into statements, and
 * these run inside one savepoint, so a failure undoes what the script had done. The backup is
 * written under a temporary name and renamed when finished; a backup from an earlier run is probed
 * and kept if complete. SQLite refuses VACUUM INTO inside a transaction, so the backup has to be
 * made before the caller begins one. Failures are returned in the result structs, not thrown.
 */
#include "migrationrunner.h"

#include "dbconnection.h"
#include "sqlitefault.h"
#include "sqlitestatement.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <sqlite3.h>

// Splits by lines without parsing SQL: a statement ends where a line ends in a semicolon outside a
// BEGIN/END body. Scripts must therefore put that semicolon last on its line, and BEGIN and END on
// lines of their own.
QStringList splitSqlStatements(const QString& script)
{
    QStringList statements;
    QString buffer;
    int depth = 0;
    const QStringList lines = script.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const QString trimmed = line.trimmed();
        // Dropped before the semicolon test, so a comment line ending in ";" does not end the
        // statement around it.
        if (trimmed.startsWith(QLatin1String("--")) || trimmed.startsWith(QLatin1String("//")))
            continue;
        const int opens = trimmed.compare(QLatin1String("BEGIN"), Qt::CaseInsensitive) == 0 ? 1 : 0;
        const int closes = (trimmed.compare(QLatin1String("END;"), Qt::CaseInsensitive) == 0 ||
                            trimmed.compare(QLatin1String("END"), Qt::CaseInsensitive) == 0)
                               ? 1
                               : 0;
        buffer += line;
        buffer += QLatin1Char('\n');
        // For a trigger, the BEGIN line gives 0 + 1 against 0, so depth becomes 1; an inner
        // "INSERT ...;" gives 1 against 0 and stays in the buffer; "END;" gives 1 against 1 and
        // completes the statement. An ordinary line outside a body compares 0 with 0, so its
        // semicolon alone decides.
        if (depth + opens == closes && trimmed.endsWith(QLatin1Char(';'))) {
            QString statement = buffer.trimmed();
            statement.chop(1);
            statement = statement.trimmed();
            if (!statement.isEmpty())
                statements << statement;
            buffer.clear();
            depth = 0;
        } else {
            depth += opens - closes;
        }
    }
    // The last statement of a script may lack its semicolon.
    const QString rest = buffer.trimmed();
    if (!rest.isEmpty())
        statements << rest;
    return statements;
}

namespace {
const QString kSavepoint = QStringLiteral("brenvik_migration_script");

bool exec(QSqlDatabase& db, const QString& sql, QSqlError* error = nullptr)
{
    QSqlQuery query(db);
    if (query.exec(sql))
        return true;
    if (error)
        *error = query.lastError();
    return false;
}

// Why the file at `path` is not a complete database, or empty when it is one. Reads the
// file only: it is opened as immutable, so SQLite neither rolls a journal beside it back
// into it nor makes a write-ahead log for it.
QString whyNotComplete(const QString& path)
{
    const QFileInfo file(path);
    if (!file.isFile())
        return QStringLiteral("it is not a file");
    if (file.size() == 0)
        return QStringLiteral("it is empty");
    // A copy written to its end has neither: VACUUM INTO removes its journal when it
    // commits, and nothing opens a backup to write it.
    for (const QString& side : {path + QStringLiteral("-journal"), path + QStringLiteral("-wal")}) {
        // The size of a missing file is 0, so an absent side file and an empty one both pass.
        if (QFileInfo(side).size() > 0)
            return QStringLiteral("%1 lies beside it").arg(QFileInfo(side).fileName());
    }
    // Full encoding keeps characters such as "?" or "#" in the path from being read as the start
    // of the URI's query or fragment.
    ScopedDbConnection connection(QStringLiteral("backupProbe"),
                                  QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) +
                                      QStringLiteral("?mode=ro&immutable=1"),
                                  QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
    if (!connection.open())
        return QStringLiteral("it cannot be opened: ") + connection.db().lastError().text();
    QSqlQuery query(connection.db());
    // SQLite reads the file lazily, so opening can succeed on something that is no database; this
    // first read is what shows it.
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master")) || !query.next())
        return QStringLiteral("its catalogue cannot be read: ") + query.lastError().text();
    if (query.value(0).toInt() == 0)
        return QStringLiteral("it holds no table");
    if (!query.exec(QStringLiteral("PRAGMA quick_check")) || !query.next() ||
        query.value(0).toString() != QLatin1String("ok"))
        return QStringLiteral("it fails its quick check");
    return QString();
}
} // namespace

// The side files go first, so an interruption here cannot leave a journal without its database, to
// be applied to a later file of the same name.
void removeDatabaseFiles(const QString& path)
{
    for (const QString& suffix : {QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
        QFile::remove(path + suffix);
    QFile::remove(path);
}

// The savepoint nests in the caller's transaction, or starts one itself when none is open. `ok` is
// set only after the savepoint has been released.
MigrationResult applyMigrationFile(QSqlDatabase& db, const QString& resourcePath,
                                   const QMap<QString, QString>& placeholders, bool verbose)
{
    MigrationResult result;
    QFile file(resourcePath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        result.error = QStringLiteral("cannot open resource %1").arg(resourcePath);
        qWarning().noquote() << "[migration] Cannot open resource:" << resourcePath;
        return result;
    }
    if (verbose)
        qDebug().noquote() << "[migration] Applying" << resourcePath;
    QString script = QString::fromUtf8(file.readAll());
    // Values are pasted into the SQL, not bound, so any quoting must already be in the script or
    // the value. Keys are replaced in sorted order, so a value containing the marker of a later
    // key is expanded too.
    for (auto it = placeholders.cbegin(); it != placeholders.cend(); ++it)
        script.replace(QStringLiteral("{{") + it.key() + QStringLiteral("}}"), it.value());
    const QStringList statements = splitSqlStatements(script);

    if (!exec(db, QStringLiteral("SAVEPOINT ") + kSavepoint, &result.sqlError)) {
        result.code = SqliteFault::lastCode(db);
        result.error = QStringLiteral("%1: cannot start: %2").arg(resourcePath, result.sqlError.text());
        qWarning().noquote() << "[migration]" << result.error;
        return result;
    }

    bool interrupted = false;
    for (const QString& statement : statements) {
        QSqlQuery query(db);
        if (query.exec(statement)) {
            ++result.executed;
            continue;
        }
        const QString error = query.lastError().text();
        // SQLite's ADD COLUMN has no IF NOT EXISTS, so a column that is already there counts as
        // done and the script goes on; it is not added to `executed`. The text is matched because
        // SQLite reports this under its general error code.
        if (error.toLower().contains(QLatin1String("duplicate column name")))
            continue;
        result.error = QStringLiteral("%1: %2").arg(resourcePath, error);
        result.failedStatement = statement;
        result.sqlError = query.lastError();
        // Taken before the undo below runs further statements on the same connection.
        result.code = SqliteFault::lastCode(db);
        interrupted = query.lastError().nativeErrorCode() == QLatin1String("9"); // SQLITE_INTERRUPT
        break;
    }

    // The splitter yields no empty statement, so a non-empty text here reliably means failure.
    if (!result.failedStatement.isEmpty()) {
        // Undo every statement of the script; the caller's transaction (if any) stays open.
        // On a full disk or an input/output error SQLite may have ended the transaction
        // itself, savepoint and all: then the caller finds none open.
        QSqlError rollbackError;
        // ROLLBACK TO undoes the changes but leaves the savepoint open; RELEASE then removes it.
        if (!exec(db, QStringLiteral("ROLLBACK TO ") + kSavepoint, &rollbackError) ||
            !exec(db, QStringLiteral("RELEASE ") + kSavepoint, &rollbackError)) {
            sqlite3* handle = SqliteStatement::handleOf(db);
            // Autocommit being on means no transaction is open any more.
            if (handle && sqlite3_get_autocommit(handle))
                result.error += QStringLiteral(" (SQLite ended the transaction)");
            else
                result.error += QStringLiteral(" (undo failed: %1)").arg(rollbackError.text());
        }
        if (interrupted) {
            // The program ends: no fault of the script or of the file.
            qInfo().noquote() << "[migration]" << resourcePath << "interrupted";
            return result;
        }
        // The scripts hold no patient data; long statements are cut for the log.
        QString shown = result.failedStatement;
        if (shown.size() > 240)
            shown = shown.left(240) + QStringLiteral(" …");
        qWarning().noquote() << "[migration]" << resourcePath << "error:" << result.error
                             << "\nStatement:" << shown;
        return result;
    }

    // Without an outer transaction this release is the commit and can itself fail, for instance on
    // a busy database. The savepoint then remains, so it is undone and released below, while the
    // first error is the one reported.
    if (!exec(db, QStringLiteral("RELEASE ") + kSavepoint, &result.sqlError)) {
        result.code = SqliteFault::lastCode(db);
        result.error = QStringLiteral("%1: cannot finish: %2").arg(resourcePath, result.sqlError.text());
        exec(db, QStringLiteral("ROLLBACK TO ") + kSavepoint);
        exec(db, QStringLiteral("RELEASE ") + kSavepoint);
        qWarning().noquote() << "[migration]" << result.error;
        return result;
    }
    result.ok = true;
    if (verbose)
        qDebug().noquote() << "[migration] Done —" << result.executed << "statement(s) executed";
    return result;
}

// On failure both `created` and `alreadyExisted` keep their defaults and `error` says why; whether
// to migrate without a backup is left to the caller. For "a.sqlite" and number "012" the copy is
// "a.sqlite.pre_012.bak".
BackupResult backupBeforeMigration(QSqlDatabase& db, const QString& databaseFilePath,
                                   const QString& migrationNumber, bool verbose)
{
    BackupResult result;
    result.path = databaseFilePath + QStringLiteral(".pre_") + migrationNumber + QStringLiteral(".bak");
    const QString temporary = result.path + QStringLiteral(".tmp");
    // VACUUM INTO fails when its target exists and is not empty, so a leftover of an interrupted
    // run must go first.
    removeDatabaseFiles(temporary);
    if (QFileInfo::exists(result.path)) {
        const QString why = whyNotComplete(result.path);
        if (why.isEmpty()) {
            result.alreadyExisted = true;
            if (verbose)
                qDebug().noquote() << "[migration] Backup already exists, skipping:" << result.path;
            return result;
        }
        qWarning().noquote() << "[migration] The backup is not a complete database (" + why +
                                    "), writing it again:"
                             << result.path;
    }
    QSqlQuery query(db);
    if (query.prepare(QStringLiteral("VACUUM INTO ?"))) {
        query.addBindValue(temporary);
        if (query.exec()) {
            // The journal of an unfinished copy under the backup's name goes with it: left
            // beside the complete copy, it would be rolled back into it.
            removeDatabaseFiles(result.path);
            QFile copy(temporary);
            // QFile::rename does not overwrite, which is another reason the old backup had to be
            // removed before this.
            if (copy.rename(result.path)) {
                removeDatabaseFiles(temporary);
                result.created = true;
                if (verbose)
                    qDebug().noquote()
                        << "[migration] Pre-" + migrationNumber + " backup created:" << result.path;
                return result;
            }
            result.error = copy.errorString();
        }
    }
    // Still empty unless the rename failed, so here the error comes from preparing or running the
    // query.
    if (result.error.isEmpty())
        result.error = query.lastError().text();
    removeDatabaseFiles(temporary);
    qWarning().noquote() << "[migration] WARNING: pre-" + migrationNumber + " backup failed:" << result.error;
    return result;
}
