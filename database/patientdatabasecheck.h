#pragma once

#include <QMutex>
#include <QString>

#include <atomic>

struct sqlite3;

// Whether the patient database file can be used, found out by reading it only: the
// file is never written here. Its answer is a ProjectEnums::StorageFault.
class PatientDatabaseCheck
{
public:
    // What `PRAGMA quick_check` reads.
    enum class Scope {
        None,
        // Every table but the frame tables, which are most of a file, with their
        // indexes and the catalogue.
        RecordTables,
        // Every page of the file, the free ones included.
        WholeFile
    };

    // Ends the work on a connection from another thread, for the program's end (it is
    // not undone): from interrupt() on, the statement that runs on the attached
    // connection fails with SQLITE_INTERRUPT at once, and one begun later within a
    // thousand of SQLite's steps; a wait for a lock that another program holds ends at
    // once with SQLITE_BUSY. The work asks interrupted() before a step it must not take
    // then (a commit, a check yet to begin).
    class Interruption
    {
    public:
        void interrupt();
        bool interrupted() const;
        // The connection of the work that runs (a check, a migration), or none; on the
        // connection's thread, with no statement running. Detach before undoing work:
        // a rollback must not be interrupted.
        void attach(sqlite3* handle);

    private:
        mutable QMutex m_mutex;
        sqlite3* m_handle = nullptr;
        std::atomic_bool m_interrupted = false;
    };

    // A missing or empty file is STORAGE_OK: the initialisation makes it new. Anything
    // else must be writable in a writable folder (the journal files live beside it),
    // within the process's file-size limit where a journal lies beside it to be rolled back,
    // open as SQLite, pass the quick check of `scope` and hold the results table; with
    // requireTables (after the initialisation) the patients table too. A check ended
    // by `interruption` answers STORAGE_OK, having found nothing: the caller asks
    // interruption->interrupted().
    static int check(const QString& filePath, bool requireTables, Scope scope,
                     Interruption* interruption = nullptr);
    // The fault in words, for the log.
    static QString describe(int fault);
};
