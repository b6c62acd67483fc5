#include "migrationrunner.h"

#include <QDebug>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

QStringList splitSqlStatements(const QString& script)
{
    QStringList statements;
    QString buffer;
    int depth = 0;
    const QStringList lines = script.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1String("--")) || trimmed.startsWith(QLatin1String("//")))
            continue;
        const int opens = trimmed.compare(QLatin1String("BEGIN"), Qt::CaseInsensitive) == 0 ? 1 : 0;
        const int closes = (trimmed.compare(QLatin1String("END;"), Qt::CaseInsensitive) == 0 ||
                            trimmed.compare(QLatin1String("END"), Qt::CaseInsensitive) == 0)
                               ? 1
                               : 0;
        buffer += line;
        buffer += QLatin1Char('\n');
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
    const QString rest = buffer.trimmed();
    if (!rest.isEmpty())
        statements << rest;
    return statements;
}

namespace {
const QString kSavepoint = QStringLiteral("brenvik_migration_script");

bool exec(QSqlDatabase& db, const QString& sql, QString* error = nullptr)
{
    QSqlQuery query(db);
    if (query.exec(sql))
        return true;
    if (error)
        *error = query.lastError().text();
    return false;
}
} // namespace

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
    for (auto it = placeholders.cbegin(); it != placeholders.cend(); ++it)
        script.replace(QStringLiteral("{{") + it.key() + QStringLiteral("}}"), it.value());
    const QStringList statements = splitSqlStatements(script);

    if (!exec(db, QStringLiteral("SAVEPOINT ") + kSavepoint, &result.error)) {
        result.error = QStringLiteral("%1: cannot start: %2").arg(resourcePath, result.error);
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
        if (error.toLower().contains(QLatin1String("duplicate column name")))
            continue;
        result.error = QStringLiteral("%1: %2").arg(resourcePath, error);
        result.failedStatement = statement;
        interrupted = query.lastError().nativeErrorCode() == QLatin1String("9"); // SQLITE_INTERRUPT
        break;
    }

    if (!result.failedStatement.isEmpty()) {
        // Undo every statement of the script; the caller's transaction (if any) stays open.
        QString rollbackError;
        if (!exec(db, QStringLiteral("ROLLBACK TO ") + kSavepoint, &rollbackError) ||
            !exec(db, QStringLiteral("RELEASE ") + kSavepoint, &rollbackError)) {
            result.error += QStringLiteral(" (undo failed: %1)").arg(rollbackError);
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

    QString releaseError;
    if (!exec(db, QStringLiteral("RELEASE ") + kSavepoint, &releaseError)) {
        result.error = QStringLiteral("%1: cannot finish: %2").arg(resourcePath, releaseError);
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

BackupResult backupBeforeMigration(QSqlDatabase& db, const QString& databaseFilePath,
                                   const QString& migrationNumber, bool verbose)
{
    BackupResult result;
    result.path = databaseFilePath + QStringLiteral(".pre_") + migrationNumber + QStringLiteral(".bak");
    if (QFile::exists(result.path)) {
        result.alreadyExisted = true;
        if (verbose)
            qDebug().noquote() << "[migration] Backup already exists, skipping:" << result.path;
        return result;
    }
    QSqlQuery query(db);
    if (query.prepare(QStringLiteral("VACUUM INTO ?"))) {
        query.addBindValue(result.path);
        if (query.exec()) {
            result.created = true;
            if (verbose)
                qDebug().noquote() << "[migration] Pre-" + migrationNumber + " backup created:"
                                   << result.path;
            return result;
        }
    }
    result.error = query.lastError().text();
    // A half-written backup must not pass for the copy of the state before the first attempt.
    QFile::remove(result.path);
    qWarning().noquote() << "[migration] WARNING: pre-" + migrationNumber + " backup failed:" << result.error;
    return result;
}
