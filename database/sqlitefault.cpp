#include "sqlitefault.h"

#include "projectenums.h"
#include "sqlitestatement.h"

#include <QSqlError>

#include <sqlite3.h>

bool SqliteFault::isFull(int code)
{
    return (code & 0xff) == SQLITE_FULL || code == SQLITE_IOERR_SHMSIZE;
}

int SqliteFault::ofWrite(int code)
{
    return isFull(code) ? ProjectEnums::STORAGE_FULL : ProjectEnums::STORAGE_NOT_WRITABLE;
}

int SqliteFault::ofStorage(int code)
{
    if (isFull(code))
        return ProjectEnums::STORAGE_FULL;
    switch (code & 0xff) {
    case SQLITE_READONLY:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN: // a journal that cannot be made
        return ProjectEnums::STORAGE_NOT_WRITABLE;
    default:
        return ProjectEnums::STORAGE_OK;
    }
}

bool SqliteFault::isBusy(int code)
{
    return (code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED;
}

int SqliteFault::codeOf(const QSqlError& error)
{
    return error.nativeErrorCode().toInt();
}

int SqliteFault::lastCode(const QSqlDatabase& db)
{
    sqlite3* handle = SqliteStatement::handleOf(db);
    return handle ? sqlite3_extended_errcode(handle) : 0;
}
