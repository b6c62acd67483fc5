/*
 * Adds rows to an existing patient database with direct SQL. store() writes the patients and then
 * two results for each set, enciphering study ids and names on the way. addFrames() multiplies
 * whatever results the database holds by generated frames, so results must be stored before it has
 * anything to extend. Each of the two opens its own connection and transaction and rolls back when
 * an insert fails.
 */
#include "recordsfixture.h"

#include "dbconnection.h"
#include "dbcontroller.h"
#include "deploymentsettings.h"

#include <QHash>
#include <QSqlQuery>
#include <QVariant>

namespace {
// Day first on a 24-hour clock: 2 June 2025, 14:30:05 is stored as 02/06/2025 14:30:05. Such text
// does not sort by time, so dates are compared as QDateTime before they are formatted.
const QString kStoredFormat = QStringLiteral("dd/MM/yyyy HH:mm:ss");

bool insertResults(QSqlDatabase& db, const QList<RecordsFixture::ResultSet>& sets, const QString& passphrase)
{
    QSqlQuery result(db);
    result.prepare(QStringLiteral(
        "INSERT INTO results (device_serial_number, reset_index, device_result_id, patient_id, eye, "
        "measurement_number, datetime, study_ID, sphere, cylinder, axis, se, measure_mode, softwareVersion) "
        "VALUES (?, ?, ?, ?, ?, 1, ?, ?, ?, ?, 90, ?, 1, '8.2.0')"));
    // Grows by one for each eye, so the first set gets 1 and 2, the second 3 and 4. It restarts
    // with each call: two calls with the same serial number and reset index produce the same
    // device result ids.
    int deviceResultId = 0;
    for (const RecordsFixture::ResultSet& set : sets) {
        // An unassigned set stores NULL rather than an enciphered empty text, which would be a
        // value.
        const QVariant study = set.studyId.isEmpty()
                                   ? QVariant(QMetaType::fromType<QString>())
                                   : QVariant(DbController::encryptField(set.studyId, passphrase));
        for (const QString& eye : {QStringLiteral("OD"), QStringLiteral("OS")}) {
            // The order must follow the question marks in the statement. The last value is sphere
            // plus half the cylinder: -1.25 and -0.5 give -1.5.
            for (const QVariant& value :
                 QVariantList{set.serialNumber, set.resetIndex, ++deviceResultId, set.patientId, eye,
                              set.measured.toString(kStoredFormat), study, set.sphere, set.cylinder,
                              set.sphere + set.cylinder / 2})
                result.addBindValue(value);
            if (!result.exec())
                return false;
        }
    }
    return true;
}

bool insertPatients(QSqlDatabase& db, const QList<RecordsFixture::ResultSet>& sets,
                    const QList<RecordsFixture::Patient>& patients, const QString& passphrase)
{
    // Keyed by the plain study id, because the sets and the patients are matched here before
    // anything is enciphered.
    QHash<QString, QDateTime> latest;
    for (const RecordsFixture::ResultSet& set : sets) {
        // An id not met before yields an invalid date, which sorts before a valid one, so its
        // first dated set is taken and later sets replace it only when they are newer.
        if (!set.studyId.isEmpty() && set.measured > latest.value(set.studyId))
            latest.insert(set.studyId, set.measured);
    }
    QSqlQuery patient(db);
    patient.prepare(
        QStringLiteral("INSERT INTO patients (study_ID, patient_name, last_datetime) VALUES (?, ?, ?)"));
    for (const RecordsFixture::Patient& p : patients) {
        const QDateTime last = latest.value(p.studyId);
        patient.addBindValue(DbController::encryptField(p.studyId, passphrase));
        patient.addBindValue(DbController::encryptField(p.name, passphrase));
        // A patient with no dated set gets a dash in place of a date.
        patient.addBindValue(last.isValid() ? last.toString(kStoredFormat) : QStringLiteral("-"));
        if (!patient.exec())
            return false;
    }
    return true;
}
} // namespace

bool RecordsFixture::store(const QString& patientsDir, const QList<ResultSet>& sets,
                           const QList<Patient>& patients)
{
    const QString passphrase = DeploymentSettings::fieldCipherPassphrase();
    ScopedDbConnection connection(QStringLiteral("recordsFixture"),
                                  DbController::databaseFilePath(patientsDir));
    if (!connection.open() || !connection.db().transaction())
        return false;
    // Patients first: the results refer to them.
    if (!insertPatients(connection.db(), sets, patients, passphrase) ||
        !insertResults(connection.db(), sets, passphrase)) {
        connection.db().rollback();
        return false;
    }
    return connection.db().commit();
}

bool RecordsFixture::addFrames(const QString& patientsDir, int aberrometry, int keratometry)
{
    ScopedDbConnection connection(QStringLiteral("recordsFixtureFrames"),
                                  DbController::databaseFilePath(patientsDir));
    if (!connection.open() || !connection.db().transaction())
        return false;
    QSqlQuery q(connection.db());
    // n counts from 1 to the bound limit, and the join without a condition pairs each result with
    // each number: 10 results and 3 frames make 30 rows. The number also varies the values, so
    // frame 250 gets m = -1.25 + 0.25 = -1.0.
    q.prepare(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
        "INSERT INTO aberrometry_db (patient_id, eye, measurement_number, nframe, m, j0, j45, "
        "pupil, x_center, y_center, num_spots, m_chern, zk1, zk2, zk3, zk4, zk5, zk6, zk7, zk8, "
        "zk9, zk10, zk11, zk12, zk13, zk14, zk15, zk16, zk17, zk18, zk19, zk20, zk21, results_id) "
        "SELECT r.patient_id, r.eye, r.measurement_number, n.i, -1.25 + n.i / 1000.0, 0.1, 0.2, "
        "5.5, 0.01, 0.02, 250, -1.2, 0.01 * n.i, 0.02, 0.03, 0.04, 0.05, 0.06, 0.07, 0.08, 0.09, "
        "0.1, 0.11, 0.12, 0.13, 0.14, 0.15, 0.16, 0.17, 0.18, 0.19, 0.2, 0.21, r.id "
        "FROM results r, n"));
    q.addBindValue(aberrometry);
    // The guard is needed because the recursion emits its first row before testing the limit: a
    // limit of 0 would still add one frame to each result.
    bool ok = aberrometry <= 0 || q.exec();
    // Preparing again replaces the first statement, so that one must have run by now. The angle
    // wraps at 180: frame 179 gets 179, frame 180 gets 0.
    q.prepare(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                       "INSERT INTO keratometry_db (patient_id, eye, measurement_number, nframe, distance, "
                       "pupil_size, pupil_x_center, pupil_y_center, hint, hext, ext_std, or_center_x, "
                       "or_center_y, ir_center_x, ir_center_y, kavg, k1, k2, angle, results_id) "
                       "SELECT r.patient_id, r.eye, r.measurement_number, n.i, 95.0 + n.i / 100.0, 4.2, 0.1, "
                       "0.2, 1.1, 1.2, 0.03, 0.4, 0.5, 0.6, 0.7, 7.8, 7.7, 7.9, n.i % 180, r.id "
                       "FROM results r, n"));
    q.addBindValue(keratometry);
    ok = ok && (keratometry <= 0 || q.exec());
    if (!ok) {
        connection.db().rollback();
        return false;
    }
    if (!connection.db().commit())
        return false;
    // Moves the write-ahead log into the database file and empties the log. SQLite cannot do this
    // inside the open transaction, hence its place after the commit; a false from here no longer
    // undoes the frames.
    return q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}
