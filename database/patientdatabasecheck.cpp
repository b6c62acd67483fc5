#include "patientdatabasecheck.h"

#include "dbconnection.h"
#include "projectenums.h"

#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace {
// SQLite's SQLITE_CORRUPT: a page that cannot be read as what it should be.
const QString kCorruptCode = QStringLiteral("11");

// The quick_check statements of the scope: one for the whole file, else one per table
// (a table's check covers its indexes). Empty when the catalogue cannot be read.
QStringList quickChecks(QSqlDatabase& db, PatientDatabaseCheck::Scope scope, bool* readable)
{
    *readable = true;
    if (scope == PatientDatabaseCheck::Scope::WholeFile)
        return {QStringLiteral("PRAGMA quick_check")};
    QStringList checks;
    if (scope == PatientDatabaseCheck::Scope::None)
        return checks;
    QSqlQuery query(db);
    *readable = query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT "
                                          "IN ('aberrometry_db', 'keratometry_db')"));
    QStringList tables{QStringLiteral("sqlite_master")};
    while (*readable && query.next())
        tables << query.value(0).toString();
    for (const QString& table : std::as_const(tables))
        checks << QStringLiteral("PRAGMA quick_check(%1)")
                      .arg(db.driver()->escapeIdentifier(table, QSqlDriver::TableName));
    return checks;
}
} // namespace

int PatientDatabaseCheck::check(const QString& filePath, bool requireTables, Scope scope)
{
    const QFileInfo file(filePath);
    if (!file.exists())
        return ProjectEnums::STORAGE_OK;
    if (!file.isFile())
        return ProjectEnums::STORAGE_NOT_OPENED;
    if (file.size() == 0 && !requireTables)
        return ProjectEnums::STORAGE_OK;
    if (!file.isWritable() || !QFileInfo(file.absolutePath()).isWritable())
        return ProjectEnums::STORAGE_NOT_WRITABLE;

    ScopedDbConnection connection(QStringLiteral("dbCheck"), filePath);
    if (!connection.open())
        return ProjectEnums::STORAGE_NOT_OPENED;
    QSqlQuery query(connection.db());
    bool readable = false;
    const QStringList checks = quickChecks(connection.db(), scope, &readable);
    if (!readable)
        return ProjectEnums::STORAGE_NOT_OPENED;
    for (const QString& statement : checks) {
        // Garbage, a cut header or a journal file that cannot be made fail here; a
        // page that cannot be read in a file that opens is damage like any other.
        if (!query.exec(statement))
            return query.lastError().nativeErrorCode() == kCorruptCode ? ProjectEnums::STORAGE_DAMAGED
                                                                       : ProjectEnums::STORAGE_NOT_OPENED;
        if (!query.next() || query.value(0).toString() != QLatin1String("ok"))
            return ProjectEnums::STORAGE_DAMAGED;
        query.finish();
    }
    // Every patient database, the oldest included, has its results table; a file
    // with no table at all is one the initialisation makes new.
    if (!query.exec(QStringLiteral("SELECT COUNT(*), SUM(name = 'results'), SUM(name = 'patients') FROM "
                                   "sqlite_master WHERE type = 'table'")) ||
        !query.next())
        return ProjectEnums::STORAGE_NOT_OPENED;
    const bool empty = query.value(0).toInt() == 0;
    const bool results = query.value(1).toInt() == 1;
    const bool patients = query.value(2).toInt() == 1;
    if (requireTables ? !(results && patients) : !(empty || results))
        return ProjectEnums::STORAGE_NOT_OPENED;
    return ProjectEnums::STORAGE_OK;
}

QString PatientDatabaseCheck::describe(int fault)
{
    switch (fault) {
    case ProjectEnums::STORAGE_OK:
        return QStringLiteral("usable");
    case ProjectEnums::STORAGE_FULL:
        return QStringLiteral("the disk is full");
    case ProjectEnums::STORAGE_NOT_WRITABLE:
        return QStringLiteral("the file or its folder cannot be written");
    case ProjectEnums::STORAGE_DAMAGED:
        return QStringLiteral("the file fails its quick check");
    default:
        return QStringLiteral("the file cannot be opened as a patient database");
    }
}
