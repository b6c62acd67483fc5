#include "patientdatabasecheck.h"

#include "dbconnection.h"
#include "processfilesizelimit.h"
#include "projectenums.h"
#include "sqlitefault.h"
#include "sqlitestatement.h"

#include <QFileInfo>
#include <QMutexLocker>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <sqlite3.h>

namespace {
// Qt's SQLite driver waits this long for a lock by default.
constexpr int kBusyTimeoutMs = 5000;
constexpr int kBusyStepMs = 20;

bool isFull(const QSqlError& error)
{
    return SqliteFault::isFull(SqliteFault::codeOf(error));
}

// The fault of a catalogue that cannot be read: garbage or a cut header is no patient
// database at all, rather than a damaged one. A lock that another program holds past the
// connection's busy time-out is named as such.
int catalogueFault(const QSqlError& error)
{
    if (isFull(error))
        return ProjectEnums::STORAGE_FULL;
    return SqliteFault::isBusy(SqliteFault::codeOf(error)) ? ProjectEnums::STORAGE_IN_USE
                                                           : ProjectEnums::STORAGE_NOT_OPENED;
}

// The fault of a quick check that could not run on a file whose catalogue reads.
int quickCheckFault(const QSqlError& error)
{
    // SQLITE_CORRUPT: a page that cannot be read as what it should be.
    if (error.nativeErrorCode() == QLatin1String("11"))
        return ProjectEnums::STORAGE_DAMAGED;
    return catalogueFault(error);
}

// The quick_check statements of the scope: one for the whole file, else one per table
// (a table's check covers its indexes). None, and the fault, when the catalogue cannot
// be read.
QStringList quickChecks(QSqlDatabase& db, PatientDatabaseCheck::Scope scope, int* fault)
{
    *fault = ProjectEnums::STORAGE_OK;
    if (scope == PatientDatabaseCheck::Scope::WholeFile)
        return {QStringLiteral("PRAGMA quick_check")};
    QStringList checks;
    if (scope == PatientDatabaseCheck::Scope::None)
        return checks;
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT "
                                   "IN ('aberrometry_db', 'keratometry_db')"))) {
        *fault = catalogueFault(query.lastError());
        return checks;
    }
    QStringList tables{QStringLiteral("sqlite_master")};
    while (query.next())
        tables << query.value(0).toString();
    for (const QString& table : std::as_const(tables))
        checks << QStringLiteral("PRAGMA quick_check(%1)")
                      .arg(db.driver()->escapeIdentifier(table, QSqlDriver::TableName));
    return checks;
}
} // namespace

void PatientDatabaseCheck::Interruption::interrupt()
{
    QMutexLocker locker(&m_mutex);
    m_interrupted = true;
    if (m_handle)
        sqlite3_interrupt(m_handle);
}

bool PatientDatabaseCheck::Interruption::interrupted() const
{
    return m_interrupted;
}

void PatientDatabaseCheck::Interruption::attach(sqlite3* handle)
{
    sqlite3* previous = nullptr;
    {
        QMutexLocker locker(&m_mutex);
        previous = m_handle;
        m_handle = handle;
    }
    // sqlite3_interrupt() reaches only the statements running at the time; the
    // progress handler fails those begun after it too. Neither ends the wait for a lock
    // that another program holds: while attached, the wait is made in short steps that
    // end with the interruption, within the driver's own busy time-out.
    if (previous) {
        sqlite3_progress_handler(previous, 0, nullptr, nullptr);
        sqlite3_busy_timeout(previous, kBusyTimeoutMs);
    }
    if (handle) {
        sqlite3_progress_handler(
            handle, 1000, [](void* self) { return static_cast<Interruption*>(self)->interrupted() ? 1 : 0; },
            this);
        sqlite3_busy_handler(
            handle,
            [](void* self, int waits) {
                if (static_cast<Interruption*>(self)->interrupted() || waits >= kBusyTimeoutMs / kBusyStepMs)
                    return 0;
                sqlite3_sleep(kBusyStepMs);
                return 1;
            },
            this);
    }
}

int PatientDatabaseCheck::check(const QString& filePath, bool requireTables, Scope scope,
                                Interruption* interruption)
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
    // The journal of a write that did not end is rolled back into the file by its first
    // read, which writes the file's own pages back: past the process's file-size limit
    // it cannot be, and both are left for a start with room.
    if (QFileInfo(filePath + QStringLiteral("-journal")).size() > 0 &&
        !ProcessFileSizeLimit::allows(file.size()))
        return ProjectEnums::STORAGE_FILE_TOO_LARGE;

    ScopedDbConnection connection(QStringLiteral("dbCheck"), filePath);
    if (!connection.open())
        return ProjectEnums::STORAGE_NOT_OPENED;
    QSqlQuery query(connection.db());
    if (interruption)
        interruption->attach(SqliteStatement::handleOf(connection.db()));
    const auto detach = qScopeGuard([interruption] {
        if (interruption)
            interruption->attach(nullptr);
    });
    // A statement that the program's end cut short found nothing.
    const auto ended = [interruption] {
        return interruption && interruption->interrupted();
    };
    int fault = ProjectEnums::STORAGE_OK;
    const QStringList checks = quickChecks(connection.db(), scope, &fault);
    if (ended())
        return ProjectEnums::STORAGE_OK;
    if (fault != ProjectEnums::STORAGE_OK)
        return fault;
    for (const QString& statement : checks) {
        if (ended())
            return ProjectEnums::STORAGE_OK;
        // Garbage, a cut header, a journal file that cannot be made or a full disk
        // fail here; a page that cannot be read in a file that opens is damage.
        const bool ran = query.exec(statement);
        if (ended())
            return ProjectEnums::STORAGE_OK;
        if (!ran)
            return quickCheckFault(query.lastError());
        if (!query.next() || query.value(0).toString() != QLatin1String("ok"))
            return ProjectEnums::STORAGE_DAMAGED;
        query.finish();
    }
    // Every patient database, the oldest included, has its results table; a file
    // with no table at all is one the initialisation makes new.
    const bool ran =
        query.exec(QStringLiteral("SELECT COUNT(*), SUM(name = 'results'), SUM(name = 'patients') "
                                  "FROM sqlite_master WHERE type = 'table'"));
    if (ended())
        return ProjectEnums::STORAGE_OK;
    if (!ran)
        return catalogueFault(query.lastError());
    if (!query.next())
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
    case ProjectEnums::STORAGE_NOT_UPDATED:
        return QStringLiteral("the file could not be brought up to date");
    case ProjectEnums::STORAGE_ROWS_LOST:
        return QStringLiteral("bringing the file up to date would lose rows");
    case ProjectEnums::STORAGE_IN_USE:
        return QStringLiteral("the file is in use by another program");
    case ProjectEnums::STORAGE_FILE_TOO_LARGE:
        return QStringLiteral("the file is larger than the system allows");
    default:
        return QStringLiteral("the file cannot be opened as a patient database");
    }
}
