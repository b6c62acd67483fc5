/*
 * Creates a database file in an old schema and fills it with generated rows. write() makes the two
 * legacy tables and insertRows() fills them through insertEach(); for a half-current file
 * makeHalfCurrent() then applies the first migration and adds patients. These steps share the
 * connection and the transaction that write() opens, and the first one to return false stops the
 * chain. Row contents follow from the row number alone, so a given count yields the same plain
 * values on each run.
 */
#include "olderdatabase.h"

#include "dbconnection.h"
#include "dbcontroller.h"
#include "deploymentsettings.h"
#include "migrationrunner.h"

#include <QFile>
#include <QSqlQuery>
#include <QVariant>

#include <functional>

namespace {
// The results table of the oldest files, and their `info` table.
const char kResultsDdl[] =
    "CREATE TABLE results (id INTEGER, device_serial_number VARCHAR(8), patient_id INTEGER, datetime "
    "CHAR(19), eye CHAR(2), measurement_number INTEGER, sphere REAL, cylinder REAL, axis INTEGER, se REAL, "
    "k_error_type INTEGER, k1_mm REAL, k2_mm REAL, k1_diopter REAL, k2_diopter REAL, k1_axis INTEGER, "
    "k2_axis INTEGER, k_avg_mm REAL, k_avg_diopter REAL, k_cyl_diopter REAL, k_cyl_axis INTEGER, k_pupil "
    "REAL DEFAULT 0.0, k_pupil_max REAL DEFAULT 0.0, k_pupil_min REAL DEFAULT 0.0, k_pupil_std REAL DEFAULT "
    "0.0, m REAL DEFAULT 0.0, j0 REAL DEFAULT 0.0, j45 REAL DEFAULT 0.0, pupil REAL DEFAULT 0.0, x_center "
    "REAL DEFAULT 0.0, y_center REAL DEFAULT 0.0, num_spots INTEGER DEFAULT 0, m_chern REAL DEFAULT 0.0, zk1 "
    "REAL DEFAULT 0.0, zk2 REAL DEFAULT 0.0, zk3 REAL DEFAULT 0.0, zk4 REAL DEFAULT 0.0, zk5 REAL DEFAULT "
    "0.0, zk6 REAL DEFAULT 0.0, zk7 REAL DEFAULT 0.0, zk8 REAL DEFAULT 0.0, zk9 REAL DEFAULT 0.0, zk10 REAL "
    "DEFAULT 0.0, zk11 REAL DEFAULT 0.0, zk12 REAL DEFAULT 0.0, zk13 REAL DEFAULT 0.0, zk14 REAL DEFAULT "
    "0.0, zk15 REAL DEFAULT 0.0, zk16 REAL DEFAULT 0.0, zk17 REAL DEFAULT 0.0, zk18 REAL DEFAULT 0.0, zk19 "
    "REAL DEFAULT 0.0, zk20 REAL DEFAULT 0.0, zk21 REAL DEFAULT 0.0, measure_mode INTEGER DEFAULT 0, "
    "reset_index INTEGER DEFAULT 1, softwareVersion VARCHAR(8) DEFAULT '-')";
// Neither this table nor results declares a key, so the schema accepts repeated ids; they stay
// distinct only because the inserts count upwards.
const char kInfoDdl[] =
    "CREATE TABLE info (id INTEGER, device_serial_number VARCHAR(8), patient_id INTEGER, last_datetime "
    "CHAR(19), patient_gender VARCHAR(20), patient_birthday VARCHAR(50), custom_id VARCHAR(20), reset_index "
    "INTEGER DEFAULT 1, study_ID VARCHAR(100))";
const char kSerial[] = "BV000001";

// Pads the number to six digits, so patient 7 becomes P-000007. The info and patients rows both
// take their id from here, which is what makes them match.
QString studyId(int patient)
{
    return QStringLiteral("P-%1").arg(patient, 6, 10, QLatin1Char('0'));
}

// Runs `sql` once for each of 1 to `count`, with the values `values` gives for it bound.
bool insertEach(QSqlDatabase& db, const QString& sql, int count,
                const std::function<QVariantList(int)>& values)
{
    QSqlQuery query(db);
    if (!query.prepare(sql))
        return false;
    // Counting starts at 1, the number the generators expect; a count of 0 inserts nothing and
    // still succeeds.
    for (int i = 1; i <= count; ++i) {
        // Values are bound by position, so the list must have one entry for each question mark, in
        // the same order. After exec() the binding starts again at the first placeholder, which
        // lets one prepared statement serve all rows.
        for (const QVariant& value : values(i))
            query.addBindValue(value);
        if (!query.exec())
            return false;
    }
    return true;
}

// Writes one info row for each two results, rounded up: 5 results belong to patients 1, 1, 2, 2
// and 3, and (5 + 1) / 2 gives the 3 info rows.
bool insertRows(QSqlDatabase& db, int results)
{
    return insertEach(db,
                      QStringLiteral(
                          "INSERT INTO results (id, device_serial_number, patient_id, datetime, eye, "
                          "measurement_number, sphere, cylinder, axis, se, k_error_type, k1_mm, k2_mm, "
                          "k1_diopter, k2_diopter, k1_axis, k2_axis, pupil, zk4, measure_mode, reset_index, "
                          "softwareVersion) VALUES (?, ?, ?, ?, ?, ?, ?, -0.5, 90, ?, 0, 7.8, 7.6, 43.27, "
                          "44.41, 10, 100, 4.5, 0.125, 0, 1, '5.2.1')"),
                      results,
                      [](int i) {
                          // Runs from 0 down to -5.75 in quarter steps and repeats after 24
                          // results, so results 1 and 25 both get -0.25.
                          const double sphere = -0.25 * (i % 24);
                          // Results 1 and 2 go to patient 1, 3 and 4 to patient 2, the odd one as
                          // OD and the even one as OS. The day stays within 1 to 28 and so exists
                          // in any month: result 30 is dated 03/07/2019 10:30:00. The last value
                          // is the sphere plus half the fixed cylinder of -0.5.
                          return QVariantList{i,
                                              QLatin1String(kSerial),
                                              (i + 1) / 2,
                                              QStringLiteral("%1/%2/2019 10:%3:00")
                                                  .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                                                  .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                                                  .arg(i % 60, 2, 10, QLatin1Char('0')),
                                              i % 2 ? QStringLiteral("OD") : QStringLiteral("OS"),
                                              i,
                                              sphere,
                                              sphere - 0.25};
                      }) &&
           insertEach(db,
                      QStringLiteral("INSERT INTO info (id, device_serial_number, patient_id, last_datetime, "
                                     "patient_gender, patient_birthday, custom_id, reset_index, study_ID) "
                                     "VALUES (?, ?, ?, '11/01/2019 10:00:00', 'F', '02/03/1990', ?, 1, ?)"),
                      (results + 1) / 2, [](int patient) {
                          return QVariantList{patient, QLatin1String(kSerial), patient,
                                              QStringLiteral("C%1").arg(patient), studyId(patient)};
                      });
}

// The shape migration 001 gives a legacy file, with each device patient in it.
bool makeHalfCurrent(QSqlDatabase& db, int results)
{
    const QString passphrase = DeploymentSettings::fieldCipherPassphrase();
    // The two values for the script's named slots are enciphered first, whereas the patients rows
    // added afterwards are bound as plain text.
    const MigrationResult first = applyMigrationFile(
        db, QStringLiteral(":/migrations/001_first_modification.sql"),
        {{QStringLiteral("ENC_DEFAULT_ID"), DbController::encryptField(QStringLiteral("-"), passphrase)},
         {QStringLiteral("UNENCRYPTED_FLAG"),
          DbController::encryptField(QStringLiteral("ENCRYPTED DB"), passphrase)}},
        false);
    // The patients table is not among the two created by write(), so these inserts depend on the
    // script having succeeded. The count equals that of the info rows, giving each study id there
    // its patient.
    return first.ok &&
           insertEach(db,
                      QStringLiteral("INSERT INTO patients (study_ID, patient_name, last_datetime, "
                                     "patient_birthday, patient_gender, country) VALUES (?, ?, "
                                     "'11/01/2019 10:00:00', '02/03/1990', 1, 'NO')"),
                      (results + 1) / 2, [](int patient) {
                          return QVariantList{studyId(patient), QStringLiteral("Patient %1").arg(patient)};
                      });
}
} // namespace

bool OlderDatabase::write(const QString& filePath, int results, Kind kind)
{
    // Refusing an existing file also protects it: the clean-up at the end can then only delete
    // what this call created.
    if (QFile::exists(filePath))
        return false;
    bool ok = false;
    {
        // The inner block ends the connection's life before the file may have to be removed;
        // Windows does not delete a file that is still open.
        ScopedDbConnection connection(QStringLiteral("olderDatabase"), filePath);
        QSqlDatabase& db = connection.db();
        if (connection.open() && db.transaction()) {
            QSqlQuery ddl(db);
            // Order matters: the tables must exist before the rows, and the migration comes last
            // so that it meets a filled legacy file.
            ok = ddl.exec(QLatin1String(kResultsDdl)) && ddl.exec(QLatin1String(kInfoDdl)) &&
                 insertRows(db, results) && (kind == Kind::Legacy || makeHalfCurrent(db, results));
            // The comma expression rolls back and yields false whatever the rollback returns. A
            // failed commit leaves ok false too, so the file goes in both cases.
            ok = ok ? db.commit() : (db.rollback(), false);
        }
    }
    if (!ok)
        QFile::remove(filePath);
    return ok;
}
