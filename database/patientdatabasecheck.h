#pragma once

#include <QMutex>
#include <QString>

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

    // Ends a check from another thread through SQLite's interrupt; a check that
    // begins after interrupt() ends at once. For the program's end: it is not undone.
    class Interruption
    {
    public:
        void interrupt();
        bool interrupted() const;

    private:
        friend class PatientDatabaseCheck;
        // The connection of the check that runs, or none.
        void attach(sqlite3* handle);

        mutable QMutex m_mutex;
        sqlite3* m_handle = nullptr;
        bool m_interrupted = false;
    };

    // A missing or empty file is STORAGE_OK: the initialisation makes it new. Anything
    // else must be writable in a writable folder (the journal files live beside it),
    // open as SQLite, pass the quick check of `scope` and hold the results table; with
    // requireTables (after the initialisation) the patients table too. A check ended
    // by `interruption` answers STORAGE_OK, having found nothing: the caller asks
    // interruption->interrupted().
    static int check(const QString& filePath, bool requireTables, Scope scope,
                     Interruption* interruption = nullptr);
    // The fault in words, for the log.
    static QString describe(int fault);
};
