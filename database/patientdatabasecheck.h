#pragma once

#include <QString>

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

    // A missing or empty file is STORAGE_OK: the initialisation makes it new. Anything
    // else must be writable in a writable folder (the journal files live beside it),
    // open as SQLite, pass the quick check of `scope` and hold the results table; with
    // requireTables (after the initialisation) the patients table too.
    static int check(const QString& filePath, bool requireTables, Scope scope);
    // The fault in words, for the log.
    static QString describe(int fault);
};
