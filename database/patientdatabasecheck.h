#pragma once

#include <QString>

// Whether the patient database file can be used, found out by reading it only: the
// file is never written here. Its answer is a ProjectEnums::StorageFault.
class PatientDatabaseCheck
{
public:
    // A missing or empty file is STORAGE_OK: the initialisation makes it new. Anything
    // else must be writable in a writable folder (the journal files live beside it),
    // open as SQLite, pass `PRAGMA quick_check` and hold the results table; with
    // requireTables (after the initialisation) the patients table too.
    static int check(const QString& filePath, bool requireTables);
    // The fault in words, for the log.
    static QString describe(int fault);
};
