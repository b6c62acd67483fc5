// The connection settings and the queries of the database synchronisation.
#include "boundquery.h"
#include "databaseinitializer.h"
#include "dbconnection.h"
#include "dbcontroller.h"
#include "jsonvalues.h"
#include "storeddatetime.h"

#include <QSqlQuery>

void DbController::configureSqliteForConcurrentAccess(QSqlDatabase& db)
{
    // The time-out is set first, so that the statements after it, the change of the journal mode
    // among them, wait up to 5000 ms for another connection's lock. WAL stays recorded in the
    // file, while the time-out and the synchronous level belong to this connection and are set
    // again for each new one.
    QSqlQuery query(db);
    query.exec(QStringLiteral("PRAGMA busy_timeout = 5000"));
    // Changing the journal mode writes the file's header. A file that the start-up could
    // not bring up to date is left as it was until a later start migrates it.
    if (DatabaseInitializer::hasCurrentSchema(db))
        query.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    // In WAL mode this level syncs at checkpoints instead of at each commit: a power loss can cost
    // the latest commits but does not corrupt the file.
    query.exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
    applyStorageLimit(db);
}

void DbController::applyStorageLimit(QSqlDatabase& db)
{
    // Without the variable, or when its text is not a number, `limited` is false and SQLite's own
    // limit stays; 0 and negative numbers are ignored too. The limit counts pages, not bytes, and
    // a write that would need more pages fails as on a full disk.
    bool limited = false;
    const int maxPages = qEnvironmentVariableIntValue("BRENVIK_DB_MAX_PAGE_COUNT", &limited);
    if (limited && maxPages > 0)
        QSqlQuery(db).exec(QStringLiteral("PRAGMA max_page_count = %1").arg(maxPages));
}

namespace {
// The results of one device patient of one device and reset index.
const QString kPatientResults =
    QStringLiteral("FROM results WHERE patient_id = ? AND device_serial_number = ? AND reset_index = ?");

// The rows of a frame table that belong to the first result of one measurement.
int countSavedFrames(const QString& connectionPrefix, const QString& frameTable, const QString& dataDir,
                     const QString& serialNumber, int patientId, const QString& eye, int measurementNumber)
{
    // The result is 0 when the database cannot be opened, when no result matches and when a query
    // fails, as well as when there are no frames. The table name is put into the text because
    // SQLite binds values, not names.
    ScopedDbConnection connection(connectionPrefix, DbController::databaseFilePath(dataDir));
    if (!connection.open())
        return 0;
    int count = 0;
    {
        // The block destroys the query before close(), as Qt requires that no query is still using
        // a connection that is being closed and removed.
        QSqlQuery query(connection.db());
        if (execBound(query,
                      QStringLiteral("SELECT id FROM results WHERE device_serial_number = ? AND "
                                     "patient_id = ? AND eye = ? AND measurement_number = ? LIMIT 1"),
                      {serialNumber, patientId, eye, measurementNumber}) &&
            query.next()) {
            // Copied out before the same query object is reused for the count, which discards the
            // row it stands on.
            const QVariant resultsId = query.value(0);
            if (execBound(query,
                          QStringLiteral("SELECT COUNT(*) FROM %1 WHERE results_id = ?").arg(frameTable),
                          {resultsId}) &&
                query.next())
                count = query.value(0).toInt();
        }
    }
    connection.close();
    return count;
}
} // namespace

QPair<int, int> DbController::getLastId(QString dataDir, QString serialNumber, int resetIndex)
{
    ScopedDbConnection connection(QStringLiteral("patientDB_lastId"), databaseFilePath(dataDir));
    if (!connection.open())
        return {0, 0};
    configureSqliteForConcurrentAccess(connection.db());
    // Declared after the connection and therefore destroyed before it, on the early returns as
    // well.
    QSqlQuery query(connection.db());
    if (!execBound(query,
                   QStringLiteral("SELECT MAX(device_result_id), MAX(patient_id) FROM results "
                                  "WHERE device_serial_number = ? AND reset_index = ?"),
                   {serialNumber, resetIndex}) ||
        !query.next())
        return {0, 0};
    // The two maxima are independent and may come from different rows. An aggregate over no rows
    // still gives one row, of NULLs, which convert to 0, so a device without results gives {0, 0},
    // as a failure does.
    return {query.value(0).toInt(), query.value(1).toInt()};
}

int DbController::getLastIdMeasurements(QString dataDir, int patientId, QString serialNumber, int resetIndex)
{
    ScopedDbConnection connection(QStringLiteral("patientDB_count"), databaseFilePath(dataDir));
    if (!connection.open())
        return 0;
    configureSqliteForConcurrentAccess(connection.db());
    QSqlQuery query(connection.db());
    // The values must follow the order of the placeholders in kPatientResults: patient, serial
    // number, reset index.
    if (!execBound(query, QStringLiteral("SELECT COUNT(*) ") + kPatientResults,
                   {patientId, serialNumber, resetIndex}) ||
        !query.next())
        return 0;
    return query.value(0).toInt();
}

QString DbController::getLastIdLastDate(QString dataDir, int patientId, QString serialNumber, int resetIndex)
{
    ScopedDbConnection connection(QStringLiteral("patientDB_lastDate"), databaseFilePath(dataDir));
    if (!connection.open())
        return QString();
    configureSqliteForConcurrentAccess(connection.db());
    QSqlQuery query(connection.db());
    query.setForwardOnly(true);
    if (!execBound(query,
                   QStringLiteral("SELECT datetime ") + kPatientResults + QStringLiteral(" ORDER BY id"),
                   {patientId, serialNumber, resetIndex}))
        return QString();
    // The dates are compared here and not with MAX() in SQL, since their text order is not their
    // time order. Reading by id makes the choice stable where latest() keeps the first of several
    // candidates.
    QStringList dates;
    while (query.next())
        dates << query.value(0).toString();
    return StoredDateTime::latest(dates);
}

QList<QPair<QString, QString>> DbController::getPatientResultTimes(const QString& dataDir, int patientId,
                                                                   const QString& serialNumber,
                                                                   int resetIndex)
{
    QList<QPair<QString, QString>> times;
    ScopedDbConnection connection(QStringLiteral("patientDB_times"), databaseFilePath(dataDir));
    if (!connection.open())
        return times;
    configureSqliteForConcurrentAccess(connection.db());
    QSqlQuery query(connection.db());
    query.setForwardOnly(true);
    if (!execBound(query, QStringLiteral("SELECT eye, datetime ") + kPatientResults,
                   {patientId, serialNumber, resetIndex}))
        return times;
    // The eye is trimmed, but the date keeps its stored text. An empty list stands for a failure
    // as well as for a patient without results.
    while (query.next())
        times.append({query.value(0).toString().trimmed(), query.value(1).toString()});
    return times;
}

QList<DbController::PendingFrameSyncRow>
DbController::listResultsWithPendingFrames(const QString& dataDir, const QString& serialNumber,
                                           int resetIndex)
{
    // Only results not uploaded yet are looked at: markUploaded() deletes the frames of the
    // others, which would otherwise look incomplete here for good.
    QList<PendingFrameSyncRow> rows;
    ScopedDbConnection connection(QStringLiteral("pendingFrames"), databaseFilePath(dataDir));
    if (!connection.open())
        return rows;
    configureSqliteForConcurrentAccess(connection.db());
    QSqlQuery query(connection.db());
    query.setForwardOnly(true);
    // The frame tables are counted once each, grouped, not once per result.
    if (!execBound(
            query,
            QStringLiteral(
                "SELECT r.id, r.patient_id, r.eye, r.measurement_number, r.expected_abe_count, "
                "r.expected_ker_count, COALESCE(a.n, 0), COALESCE(k.n, 0) FROM results r "
                "LEFT JOIN (SELECT results_id, COUNT(*) AS n FROM aberrometry_db GROUP BY results_id) a "
                "ON a.results_id = r.id "
                "LEFT JOIN (SELECT results_id, COUNT(*) AS n FROM keratometry_db GROUP BY results_id) k "
                "ON k.results_id = r.id "
                "WHERE r.device_serial_number = ? AND r.reset_index = ? AND r.uploaded = 0 "
                "ORDER BY r.patient_id, r.eye, r.measurement_number, r.device_result_id"),
            {serialNumber, resetIndex}))
        return rows;

    // A count the device stated is the count to reach; 0 means it has no frames of that
    // kind (a refraction-only result has no keratometry frames), so nothing is pending.
    // Only a missing count falls back to the page size the synchronisation asks for.
    auto expected = [](const QVariant& stored, int fallback) {
        // A negative stored count is taken as 0, so it asks for no frames.
        return stored.isNull() ? fallback : qMax(0, stored.toInt());
    };
    while (query.next()) {
        PendingFrameSyncRow row;
        row.resultsId = query.value(0).toInt();
        row.patientId = query.value(1).toInt();
        row.eye = query.value(2).toString().trimmed();
        row.measurementNumber = query.value(3).toInt();
        row.expectedAbe = expected(query.value(4), defaultExpectedAbeFrames);
        row.expectedKer = expected(query.value(5), defaultExpectedKerFrames);
        row.savedAbe = query.value(6).toInt();
        row.savedKer = query.value(7).toInt();
        // One kind falling short is enough: 30 of 30 aberrometry frames with 4 of 10 keratometry
        // frames is pending, 30 of 30 with 0 of 0 is not. A surplus does not make a result
        // pending.
        if (row.savedAbe < row.expectedAbe || row.savedKer < row.expectedKer)
            rows << row;
    }
    return rows;
}

int DbController::countSavedAbeFrames(const QString& dataDir, const QString& serialNumber, int patientId,
                                      const QString& eye, int measurementNumber)
{
    return countSavedFrames(QStringLiteral("cntAbe"), QStringLiteral("aberrometry_db"), dataDir, serialNumber,
                            patientId, eye, measurementNumber);
}

int DbController::countSavedKerFrames(const QString& dataDir, const QString& serialNumber, int patientId,
                                      const QString& eye, int measurementNumber)
{
    return countSavedFrames(QStringLiteral("cntKer"), QStringLiteral("keratometry_db"), dataDir, serialNumber,
                            patientId, eye, measurementNumber);
}

QPair<int, int> DbController::getFirstAndLastIdFromServerDB(QJsonObject response)
{
    // An absent "database", or one that is not an array, reads as an empty array and gives {0, 0}.
    const QJsonArray database = response.value(QStringLiteral("database")).toArray();
    if (database.isEmpty())
        return {0, 0};
    const auto id = [](const QJsonValue& element) {
        return JsonValues::integer(element.toObject(), QStringLiteral("id"), 0);
    };
    // First and last go by position in the array, not by the size of the ids; an array of one
    // element gives the same id twice.
    return {id(database.first()), id(database.last())};
}
