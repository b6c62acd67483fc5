/*
 * Makes device records and frames as JSON, turns them into the payloads the application would
 * receive, and writes result and frame rows directly by SQL. The JSON builders derive some values
 * from the id or frame number, so that rows can be told apart and a test can work out what it
 * should find. The payload functions send the JSON through the batch writer and back through the
 * reader, so the result has the types and rounding of the wire and not those of the input. The SQL
 * functions need a database that createDatabase() has made under the same folder.
 */
#include "syncfixtures.h"

#include "btdatabasecodec.h"
#include "dbconnection.h"
#include "dbcontroller.h"

#include <QSignalSpy>
#include <QSqlQuery>

namespace SyncFixtures {

QJsonObject record(int id, int patientId, const QString& eye, int measurement, const QString& datetime,
                   int abeCount, int kerCount)
{
    // Sphere and axis vary with the id, the other measured values are constant: id 9 gives sphere
    // -1.25 - 0.25 * 1 = -1.5 and axis 99, and the sphere repeats after 8 ids.
    QJsonObject r{{"id", id},
                  {"patient_id", patientId},
                  {"datetime", datetime},
                  {"eye", eye},
                  {"measurement_number", measurement},
                  {"acq_time", 12},
                  {"abe_cam_frame_rate", 9},
                  {"ker_cam_frame_rate", 18},
                  {"sphere", -1.25 - 0.25 * (id % 8)},
                  {"cylinder", -0.5},
                  {"axis", 90 + id % 90},
                  {"se", -1.5},
                  {"m", -1.5},
                  {"j0", 0.125},
                  {"j45", -0.0625},
                  {"pupil", 5.5},
                  {"x_center", 0.25},
                  {"y_center", -0.25},
                  {"num_spots", 300},
                  {"m_chern", -1.4},
                  {"k_error_type", 0},
                  {"k1_mm", 7.8},
                  {"k2_mm", 7.6},
                  {"k1_diopter", 43.25},
                  {"k2_diopter", 44.5},
                  {"k1_axis", 10},
                  {"k2_axis", 100},
                  {"k_avg_mm", 7.7},
                  {"k_avg_diopter", 43.75},
                  {"k_cyl_diopter", -1.25},
                  {"k_cyl_axis", 10},
                  {"k_pupil", 4.5},
                  {"k_pupil_max", 5.0},
                  {"k_pupil_min", 4.0},
                  {"k_pupil_std", 0.25},
                  {"measure_mode", 1},
                  {"reset_index", 1},
                  {"softwareVersion", "8.1.0"},
                  {"distance", 12.5},
                  {"is_fogging", 1},
                  {"temporal_rxs_count", qMax(0, abeCount)},
                  {"temporal_ker_count", qMax(0, kerCount)}};
    // The coefficients count from zk1 to zk21 here. The step is 1/64, exact in binary, so zk21 is
    // exactly 0.328125 and can be compared without a tolerance.
    for (int i = 1; i <= 21; ++i)
        r.insert(QStringLiteral("zk%1").arg(i), 0.015625 * i);
    return r;
}

QJsonArray records(int firstId, int count)
{
    QJsonArray out;
    for (int id = firstId; id < firstId + count; ++id) {
        // Ids 1 and 2 are the right and left eye of patient 1, ids 3 and 4 those of patient 2. An
        // even firstId therefore starts with a left eye whose right eye is not in the list. Id 30
        // is dated 03/01/2026 10:30:00.
        out.append(record(id, (id + 1) / 2, id % 2 ? QStringLiteral("OD") : QStringLiteral("OS"), 1,
                          QStringLiteral("%1/01/2026 10:%2:00")
                              .arg(1 + id % 28, 2, 10, QLatin1Char('0'))
                              .arg(id % 60, 2, 10, QLatin1Char('0'))));
    }
    return out;
}

QJsonArray abeFrames(int count, int firstNframe)
{
    QJsonArray out;
    for (int i = 0; i < count; ++i) {
        // The pupil grows by an exact 1/64 and the spots by one per frame: frame 64 has pupil 6.0
        // and 344 spots. A later page continues the series through firstNframe.
        const int n = firstNframe + i;
        out.append(QJsonObject{{"nframe", n},
                               {"pupil", 5.0 + n / 64.0},
                               {"num_spots", 280 + n},
                               {"x_center", 0.125},
                               {"y_center", -0.125},
                               {"m", -1.5},
                               {"j0", 0.25},
                               {"j45", -0.25},
                               {"m_chern", -1.25}});
    }
    return out;
}

QJsonArray kerFrames(int count, int firstNframe)
{
    QJsonArray out;
    for (int i = 0; i < count; ++i) {
        // The angle alone follows the frame number, wrapping at 180: frame 185 has angle 5.
        const int n = firstNframe + i;
        out.append(QJsonObject{{"nframe", n},
                               {"distance", 12.0},
                               {"pupil_size", 4.5},
                               {"pupil_x_center", 0.5},
                               {"pupil_y_center", -0.5},
                               {"hint", 1.0},
                               {"hext", 2.0},
                               {"ext_std", 0.125},
                               {"or_center_x", 1.5},
                               {"or_center_y", -1.5},
                               {"ir_center_x", 0.75},
                               {"ir_center_y", -0.75},
                               {"kavg", 43.5},
                               {"k1", 43.0},
                               {"k2", 44.0},
                               {"angle", n % 180}});
    }
    return out;
}

namespace {
// A batch that cannot be decoded gives an empty object, so the caller sees a payload without keys
// and no separate error.
QJsonObject decodedPayload(const QByteArray& batch)
{
    bool ok = false;
    const QJsonObject response = BtDatabaseCodec::toServerResponseJson(batch, &ok);
    return ok ? response.value(QStringLiteral("payload")).toObject() : QJsonObject();
}
} // namespace

QJsonObject recordsPayload(const QJsonArray& records, bool compact)
{
    return decodedPayload(BtDatabaseCodec::packPatientBatch(records, 7, false, compact));
}

QJsonObject abePayload(const QJsonArray& frames, bool compact)
{
    return decodedPayload(BtDatabaseCodec::packAbeBatch(frames, 8, false, compact));
}

QJsonObject kerPayload(const QJsonArray& frames, bool compact)
{
    return decodedPayload(BtDatabaseCodec::packKerBatch(frames, 9, false, compact));
}

QJsonObject framePage(const QJsonObject& payload, int patientId, const QString& eye, int measurement)
{
    // The copy leaves the caller's payload as it was, so one payload can be completed for several
    // results.
    QJsonObject page = payload;
    page.insert(QStringLiteral("patient_id"), patientId);
    page.insert(QStringLiteral("eye"), eye);
    page.insert(QStringLiteral("measurement_number"), measurement);
    return page;
}

bool createDatabase(const QString& dataDir)
{
    DbController controller(dataDir);
    // The spy has to be connected before initializeDatabase(), whose signal it would miss
    // otherwise. It is counted straight after the call, without an event loop, so success means
    // exactly one finished() by then, with an empty text as its first argument.
    QSignalSpy spy(&controller, &DbController::finished);
    controller.initializeDatabase();
    return spy.count() == 1 && spy.first().first().toString().isEmpty();
}

qint64 insertResult(const QString& dataDir, const ResultRow& row)
{
    ScopedDbConnection connection(QStringLiteral("test_insertResult"),
                                  DbController::databaseFilePath(dataDir));
    if (!connection.open())
        return 0;
    QSqlQuery query(connection.db());
    query.prepare(QStringLiteral(
        "INSERT INTO results (device_serial_number, reset_index, device_result_id, patient_id, eye, "
        "measurement_number, datetime, study_ID, expected_abe_count, expected_ker_count, uploaded) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    // The values follow the order of the column list above; a change to one needs the same change
    // to the other. The QVariant members that a test leaves unset are bound as NULL.
    for (const QVariant& value :
         QVariantList{row.serial, row.resetIndex, row.deviceResultId, row.patientId, row.eye, row.measurement,
                      row.datetime, row.studyId, row.expectedAbe, row.expectedKer, row.uploaded})
        query.addBindValue(value);
    return query.exec() ? query.lastInsertId().toLongLong() : 0;
}

bool insertFrames(const QString& dataDir, const QString& table, qint64 resultsId, int count)
{
    ScopedDbConnection connection(QStringLiteral("test_insertFrames"),
                                  DbController::databaseFilePath(dataDir));
    // One transaction for all frames: a failed insert returns before the commit, so no part of the
    // frames is committed.
    if (!connection.open() || !connection.db().transaction())
        return false;
    {
        // The inner block destroys the query before the commit, so that no statement is still open
        // on the connection.
        QSqlQuery query(connection.db());
        // The table name is one of the two frame tables, given by the test.
        query.prepare(QStringLiteral("INSERT INTO %1 (results_id, nframe) VALUES (?, ?)").arg(table));
        // Frame numbers start at 0, as in abeFrames() and kerFrames(). Positional binding starts
        // over after each exec(), so the one prepared statement serves every frame.
        for (int i = 0; i < count; ++i) {
            query.addBindValue(resultsId);
            query.addBindValue(i);
            if (!query.exec())
                return false;
        }
    }
    return connection.db().commit();
}

} // namespace SyncFixtures
