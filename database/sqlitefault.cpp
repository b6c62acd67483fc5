#include "sqlitefault.h"

#include "projectenums.h"
#include "sqlitestatement.h"

#include <QSqlError>

#include <sqlite3.h>

#include <cerrno>

bool SqliteFault::isFull(int code)
{
    if (code & kFileTooLarge)
        return false;
    return (code & 0xff) == SQLITE_FULL || code == SQLITE_IOERR_SHMSIZE;
}

int SqliteFault::ofWrite(int code)
{
    if (code & kFileTooLarge)
        return ProjectEnums::STORAGE_FILE_TOO_LARGE;
    return isFull(code) ? ProjectEnums::STORAGE_FULL : ProjectEnums::STORAGE_NOT_WRITABLE;
}

int SqliteFault::ofStorage(int code)
{
    if (code & kFileTooLarge)
        return ProjectEnums::STORAGE_FILE_TOO_LARGE;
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
    if (!handle)
        return 0;
    const int code = sqlite3_extended_errcode(handle);
    if ((code & 0xff) != SQLITE_IOERR)
        return code;
    // SQLite keeps the system's error of a failed write only on some of its paths (not
    // at a commit); right after the call that failed, this thread's errno still holds it.
    const int system = sqlite3_system_errno(handle);
    if (system == EFBIG || (system == 0 && errno == EFBIG))
        return code | kFileTooLarge;
    return code;
}
