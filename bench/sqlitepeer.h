#pragma once

// The peer of a query benchmark: a SELECT stepped through the SQLite C API in the same
// process (the library Qt's SQLite driver uses), each column read in its stored type,
// texts as their UTF-8 bytes. What the statement itself costs, without any layer above.
#include "cputime.h"

#include <sqlite3.h>

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <ctime>

namespace SqlitePeer {

struct Run
{
    double wallMs = 0;
    double cpuMs = 0;
    long long rows = -1; // -1: the statement failed
};

// Opens the file read-only, prepares `sql` (text parameters bound in order), steps
// every row and reads every column; open and close included, as a records query has
// a connection of its own.
inline Run run(const QString& databaseFile, const char* sql, const QList<QByteArray>& textParameters = {})
{
    timespec wallStart{};
    clock_gettime(CLOCK_MONOTONIC, &wallStart);
    const double cpuStart = CpuTime::threadMs();
    Run result;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(databaseFile.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK) {
            for (int i = 0; i < textParameters.size(); ++i)
                sqlite3_bind_text(statement, i + 1, textParameters[i].constData(),
                                  int(textParameters[i].size()), SQLITE_TRANSIENT);
            const int columns = sqlite3_column_count(statement);
            std::uint64_t sum = 0; // keeps the reads from being left out
            long long rows = 0;
            int step = SQLITE_ROW;
            while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
                ++rows;
                for (int c = 0; c < columns; ++c) {
                    switch (sqlite3_column_type(statement, c)) {
                    case SQLITE_INTEGER:
                        sum += std::uint64_t(sqlite3_column_int64(statement, c));
                        break;
                    case SQLITE_FLOAT:
                        sum += std::uint64_t(sqlite3_column_double(statement, c));
                        break;
                    case SQLITE_NULL:
                        break;
                    default: {
                        const unsigned char* text = sqlite3_column_text(statement, c);
                        const int bytes = sqlite3_column_bytes(statement, c);
                        sum += std::uint64_t(bytes) + (bytes > 0 ? text[0] : 0);
                    }
                    }
                }
            }
            const volatile std::uint64_t sink = sum;
            (void)sink;
            if (step == SQLITE_DONE)
                result.rows = rows;
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    result.cpuMs = CpuTime::threadMs() - cpuStart;
    timespec wallEnd{};
    clock_gettime(CLOCK_MONOTONIC, &wallEnd);
    result.wallMs = (wallEnd.tv_sec - wallStart.tv_sec) * 1e3 + (wallEnd.tv_nsec - wallStart.tv_nsec) / 1e6;
    return result;
}

// The records list's SELECT of result sets, as the records query ran it before it
// stepped its statement itself: one row per set, its dates joined.
constexpr const char* kResultSetsGroupConcat =
    "SELECT patient_id, device_serial_number, reset_index, GROUP_CONCAT(datetime, char(31)), "
    "MAX(id) AS newest_id, study_ID, custom_id FROM results "
    "WHERE (COALESCE(?, '') = '' OR device_serial_number = ?) "
    "GROUP BY patient_id, device_serial_number, reset_index";

// The same rows as the records query reads them now (database/resultsetreader.cpp)
// for all devices and no search text: the results set by set in the order of the index
// on the sets' keys.
constexpr const char* kResultsBySet =
    "SELECT patient_id, device_serial_number, reset_index, datetime, id, study_ID FROM results "
    "ORDER BY patient_id, device_serial_number, reset_index";

} // namespace SqlitePeer
