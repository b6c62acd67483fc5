#pragma once

#include "framepage.h"
#include "sqlitestatement.h"

#include <QHash>
#include <QSqlDatabase>
#include <QString>

#include <memory>

// Writes the per-frame rows of one result into `aberrometry_db` and `keratometry_db`
// on an open connection, inside the caller's transaction. The statements are prepared
// once on the connection's native handle and reused for every page, each inserting
// several frames: a page's values are bound straight, without a QVariant each. Frame
// values are stored at full precision; a value that is not finite is stored as NULL,
// and a whole-number column holding no whole number within 32 bits as 0. Each operation
// stops at the first failure and reports it. The writer must go before its connection
// closes.
class FrameTableWriter
{
public:
    // The measurement that the frames belong to, written into every row.
    struct Owner
    {
        int patientId = 0;
        QString eye;
        int measurementNumber = 0;
        int resultsId = 0;
    };

    explicit FrameTableWriter(QSqlDatabase& db);

    // Deletes the result's frames of the page's kind, then inserts the page's frames
    // (replace), or only inserts them (append). False on the first failing statement.
    bool store(const FramePage& page, const Owner& owner, bool replace);
    QString lastError() const { return m_lastError; }

private:
    // patient_id, eye, measurement_number and results_id, bound once per statement.
    static constexpr int kOwnerParameters = 4;
    static constexpr int kMaxRowsPerInsert = 32;

    // The most frames one insert takes when `zeroFrom` frame columns are bound for each.
    int rowsPerInsert(int zeroFrom) const;
    // The insert of `rows` frames of the kind whose frame columns from `zeroFrom` on are
    // the constant 0, prepared once; null when it cannot be prepared.
    SqliteStatement* insertFor(FramePage::Kind kind, int zeroFrom, int rows);
    bool fail(const SqliteStatement& statement);

    QSqlDatabase& m_db;
    QHash<int, std::shared_ptr<SqliteStatement>> m_inserts;
    std::unique_ptr<SqliteStatement> m_delete[2];
    QString m_lastError;
    // SQLite's own limit when the connection does not tell it.
    int m_parameterLimit = 999;
};
