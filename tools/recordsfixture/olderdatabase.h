#pragma once

#include <QString>

// Writes a patient database as an older version of the program left it, for the
// runs that bring one up: the migration benchmark and the whole-process runs that end
// the program during a migration. One transaction, through SQLite directly.
namespace OlderDatabase {

enum class Kind {
    // Results and the per-measurement `info` table, no patients table: the start runs
    // migration 001, the one-time encipherment and migration 002.
    Legacy,
    // What migration 001 left: a patients table without key, the legacy results and
    // `info`, no migration register: the start runs migration 002.
    HalfCurrent
};

// `results` results on one device, two eyes per device patient, each patient with one
// `info` row (its study id and custom id) and, in a half-current file, its patients
// row. The file must not exist. False (and no file) on failure.
bool write(const QString& filePath, int results, Kind kind);

} // namespace OlderDatabase
