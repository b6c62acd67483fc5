#pragma once

class QSqlDatabase;
class QSqlError;

// What a failed SQLite call says of the storage, told by its result code rather than
// by its words: the one place that tells a full disk from a file that cannot be
// written, for the checks of the patient database and for every write into it.
class SqliteFault
{
public:
    // Added by lastCode to an input/output error whose cause is the process's file-size
    // limit (EFBIG): SQLite reports it as any failed write (SQLITE_IOERR_WRITE, or
    // SQLITE_IOERR_SHMSIZE for the write-ahead log's shared memory).
    static constexpr int kFileTooLarge = 1 << 24;

    // SQLITE_FULL, and SQLITE_IOERR_SHMSIZE: the shared memory of the write-ahead log,
    // which every reader needs, could not be given its room on disk.
    static bool isFull(int code);
    // The storage fault (ProjectEnums::StorageFault) of a write that failed with `code`:
    // STORAGE_FULL where the disk is full, STORAGE_FILE_TOO_LARGE past the file-size
    // limit, otherwise STORAGE_NOT_WRITABLE.
    static int ofWrite(int code);
    // The storage fault named by `code`, if any: STORAGE_FULL for a full disk,
    // STORAGE_FILE_TOO_LARGE past the file-size limit, STORAGE_NOT_WRITABLE for a
    // read-only file or an input/output error, STORAGE_OK for an error of the statement
    // or of the data rather than of the storage.
    static int ofStorage(int code);
    // SQLITE_BUSY and SQLITE_LOCKED: another connection holds the file locked.
    static bool isBusy(int code);
    // The result code that a Qt SQL error of the SQLite driver carries; 0 without one.
    static int codeOf(const QSqlError& error);
    // The extended result code of the call that failed last on an open SQLite
    // connection, with kFileTooLarge where the system refused a write past the file-size
    // limit; to be read right after the failure, before any other call on it.
    static int lastCode(const QSqlDatabase& db);
};
