// The reads of one patient, of the patient list, of a patient's result sets and of the
// results of one eye of a result set.
#include "boundquery.h"
#include "columnnames.h"
#include "dbcontroller.h"
#include "deploymentsettings.h"
#include "recordconnection.h"
#include "storeddatetime.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace {
// The screens' key of each results column of a result map.
const QList<QPair<QString, QString>>& resultKeys()
{
    // Built once, on the first call, and handed out by reference after that. In each pair the
    // screens' key comes first and the column name second; getResultsForEye() looks the names up
    // in the query's record, so the order of the pairs has no effect on the result.
    static const QList<QPair<QString, QString>> keys = [] {
        QList<QPair<QString, QString>> list{
            {QStringLiteral("goodResultNumber"), QStringLiteral("measurement_number")},
            {QStringLiteral("s"), QStringLiteral("sphere")},
            {QStringLiteral("c"), QStringLiteral("cylinder")},
            {QStringLiteral("a"), QStringLiteral("axis")},
            {QStringLiteral("se"), QStringLiteral("se")},
            {QStringLiteral("dateTime"), QStringLiteral("datetime")},
            {QStringLiteral("kErrorType"), QStringLiteral("k_error_type")},
            {QStringLiteral("k1Mm"), QStringLiteral("k1_mm")},
            {QStringLiteral("k2Mm"), QStringLiteral("k2_mm")},
            {QStringLiteral("k1Diopter"), QStringLiteral("k1_diopter")},
            {QStringLiteral("k2Diopter"), QStringLiteral("k2_diopter")},
            {QStringLiteral("k1Axis"), QStringLiteral("k1_axis")},
            {QStringLiteral("k2Axis"), QStringLiteral("k2_axis")},
            {QStringLiteral("kAvgMm"), QStringLiteral("k_avg_mm")},
            {QStringLiteral("kAvgDiopter"), QStringLiteral("k_avg_diopter")},
            {QStringLiteral("kCylDiopter"), QStringLiteral("k_cyl_diopter")},
            {QStringLiteral("kCylAxis"), QStringLiteral("k_cyl_axis")},
            {QStringLiteral("kPupilSize"), QStringLiteral("k_pupil")},
            {QStringLiteral("kPupilSizeMax"), QStringLiteral("k_pupil_max")},
            {QStringLiteral("kPupilSizeMin"), QStringLiteral("k_pupil_min")},
            {QStringLiteral("kPupilSizeSTD"), QStringLiteral("k_pupil_std")},
            {QStringLiteral("spotSize"), QStringLiteral("pupil")},
            {QStringLiteral("serialNumber"), QStringLiteral("device_serial_number")},
            {QStringLiteral("measureMode"), QStringLiteral("measure_mode")},
            {QStringLiteral("softwareVersion"), QStringLiteral("softwareVersion")},
            {QStringLiteral("patientId"), QStringLiteral("patient_id")},
            {QStringLiteral("resetIndex"), QStringLiteral("reset_index")},
            {QStringLiteral("isFoggingResult"), QStringLiteral("is_fogging")}};
        // zk0 to zk20 are the columns zk1 to zk21.
        for (int i = 0; i <= 20; ++i)
            list.append({QStringLiteral("zk%1").arg(i), QStringLiteral("zk%1").arg(i + 1)});
        // The loop shifts the number by one: key zk0 reads column zk1, and key zk20 reads column
        // zk21. The key zk1 therefore does not hold the column of the same name but zk2. With the
        // 28 fixed pairs the list has 49 entries.
        return list;
    }();
    return keys;
}

// What the screens expect of a fresh result: shown, and the screening values not yet
// computed.
const QVariantMap& resultPlaceholders()
{
    // None of these keys occurs in resultKeys(), so the values of a row are added beside the
    // placeholders and replace none of them. A new key must keep the two sets apart, or the
    // column's value will win.
    static const QVariantMap placeholders{{QStringLiteral("display"), true},
                                          {QStringLiteral("screeningAvailable"), true},
                                          {QStringLiteral("hyperopia"), 0},
                                          {QStringLiteral("myopia"), 0},
                                          {QStringLiteral("astigmatism"), 0},
                                          {QStringLiteral("anisometropia"), 0},
                                          {QStringLiteral("anisometropiaAvailable"), false},
                                          {QStringLiteral("strabismus"), 0},
                                          {QStringLiteral("kAnisometropia"), 0},
                                          {QStringLiteral("kAnisometropiaAvailable"), false},
                                          {QStringLiteral("kAstigmatism"), 0},
                                          {QStringLiteral("rmshoa"), 0},
                                          {QStringLiteral("rmshoaAvailable"), false}};
    return placeholders;
}

// Runs a query whose first column is a count, on a connection of its own. False stands for a count
// of zero as well as for a database that did not open or a query that failed, so callers cannot
// tell these apart.
bool countAboveZero(const QString& connectionPrefix, const QString& dataDir, const QString& sql,
                    const QVariantList& values)
{
    RecordConnection connection(connectionPrefix, dataDir, RecordConnection::Use::Read);
    if (!connection.open())
        return false;
    // Declared after the connection and so destroyed before it: Qt wants no query left on a
    // connection that is being removed.
    QSqlQuery query(connection.db());
    // The order matters: value(0) can be read only once next() has moved onto the row, and next()
    // makes sense only after a successful execution.
    return execBound(query, sql, values) && query.next() && query.value(0).toLongLong() > 0;
}
} // namespace

// The id is enciphered and compared with the stored text, so the lookup relies on encryptField()
// giving the same text for the same id and passphrase. The map's keys are the table's column
// names. An empty map means no such patient, or a database or query that failed.
QVariantMap DbController::getPatient(QString dataDir, QString plainStudyId)
{
    QVariantMap patient;
    RecordConnection connection(QStringLiteral("patientDB_getPatient"), dataDir, RecordConnection::Use::Read);
    if (!connection.open())
        return patient;
    const QString passphrase = DeploymentSettings::fieldCipherPassphrase();
    QSqlQuery query(connection.db());
    if (!execBound(query, QStringLiteral("SELECT * FROM patients WHERE study_ID = ?"),
                   {encryptField(plainStudyId, passphrase)}) ||
        !query.next())
        return patient;
    // The query selects every column, so the names come from the record and a column added to the
    // table reaches the caller without a change here.
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i) {
        const QString column = record.fieldName(i);
        const QString value = query.value(i).toString();
        // Each value goes out as text: a number 42 becomes "42", and NULL becomes an empty string.
        // A column that is stored enciphered must be listed in encryptedColumns, or its enciphered
        // text is passed on as it is.
        patient.insert(column, encryptedColumns.contains(column) ? decryptField(value, passphrase) : value);
    }
    return patient;
}

// Lists patients by descending rowid, which normally puts the last one added first. The keys are
// StudyId and PatientName, not the column names that getPatient() uses.
QVariantList DbController::getAllPatients(QString dataDir)
{
    QVariantList patients;
    RecordConnection connection(QStringLiteral("patientDB_getAllPatients"), dataDir,
                                RecordConnection::Use::Read);
    if (!connection.open())
        return patients;
    const QString passphrase = DeploymentSettings::fieldCipherPassphrase();
    QSqlQuery query(connection.db());
    // Must be set before the query is executed. The rows are read once from first to last, so Qt
    // need not keep those already passed.
    query.setForwardOnly(true);
    if (!execBound(query, QStringLiteral("SELECT study_ID, patient_name FROM patients ORDER BY rowid DESC")))
        return patients;
    while (query.next()) {
        patients.append(QVariantMap{
            {QStringLiteral("StudyId"), decryptField(query.value(0).toString(), passphrase)},
            {QStringLiteral("PatientName"), decryptField(query.value(1).toString(), passphrase)}});
    }
    return patients;
}

// Gives one map per result set of the patient, the set with the earliest result first. The three
// values of a map are what getResultsForEye() needs, besides the eye, to read the set's results.
QVariantList DbController::getInfoRowsByStudyId(QString dataDir, QString plainStudyId)
{
    QVariantList sets;
    // No patient: the page of the legacy "-" patient must not list everyone's results.
    if (plainStudyId.isEmpty() || plainStudyId == QLatin1String("-"))
        return sets;
    RecordConnection connection(QStringLiteral("patientDB_infoByStudyId"), dataDir,
                                RecordConnection::Use::Read);
    if (!connection.open())
        return sets;
    QSqlQuery query(connection.db());
    query.setForwardOnly(true);
    // GROUP BY folds the results of a set into one row, and MIN takes the set's earliest moment. A
    // set measured at 09:00 and 11:00 thus comes before one measured at 10:00. Sets that start at
    // the same moment are ordered by their lowest id.
    if (!execBound(query,
                   QStringLiteral("SELECT patient_id, device_serial_number, reset_index FROM results "
                                  "WHERE study_ID = ? GROUP BY patient_id, device_serial_number, reset_index "
                                  "ORDER BY MIN(%1) ASC, MIN(id) ASC")
                       .arg(StoredDateTime::sqlSortable(QStringLiteral("datetime"))),
                   {encryptField(plainStudyId, DeploymentSettings::fieldCipherPassphrase())}))
        return sets;
    while (query.next()) {
        sets.append(QVariantMap{{QStringLiteral("patientId"), query.value(0).toInt()},
                                {QStringLiteral("serialNumber"), query.value(1).toString()},
                                {QStringLiteral("resetIndex"), query.value(2).toInt()}});
    }
    return sets;
}

// Gives one map per result of the eye, highest id first. Each map holds the placeholders plus
// every key of resultKeys(), whether or not the table has the column.
QVariantList DbController::getResultsForEye(QString dataDir, QString eye, int patientId, QString serialNumber,
                                            int resetIndex)
{
    QVariantList results;
    RecordConnection connection(QStringLiteral("patientDB_resultsForEye"), dataDir,
                                RecordConnection::Use::Read);
    if (!connection.open())
        return results;
    QSqlQuery query(connection.db());
    query.setForwardOnly(true);
    // The values are bound in the order of the question marks, not of the parameters: patientId
    // comes before eye.
    if (!execBound(query,
                   QStringLiteral("SELECT * FROM results WHERE patient_id = ? AND eye = ? AND "
                                  "device_serial_number = ? AND reset_index = ? ORDER BY id DESC"),
                   {patientId, eye, serialNumber, resetIndex}))
        return results;
    // The column positions are looked up once, before the first row, so that the loop below reads
    // by index instead of searching 49 names for each row. indexOf() gives -1 for a column the
    // table lacks.
    const QSqlRecord record = query.record();
    QList<QPair<QString, int>> columns; // key, column index
    for (const auto& [key, column] : resultKeys())
        columns.append({key, record.indexOf(column)});
    while (query.next()) {
        QVariantMap entry = resultPlaceholders();
        // A missing column gives an invalid QVariant under its key. The others keep the type the
        // database driver returned, unlike in getPatient(), which turns them into text.
        for (const auto& [key, index] : std::as_const(columns))
            entry.insert(key, index < 0 ? QVariant() : query.value(index));
        results.append(entry);
    }
    return results;
}

// Returns "-" when the database does not open, the query fails or the set has no results.
// getInfoRowsByStudyId() answers that value with an empty list, so it can be passed on as it is.
QString DbController::getStudyIdForPatient(QString dataDir, QString serialNumber, int patientId,
                                           int resetIndex)
{
    RecordConnection connection(QStringLiteral("patientDB_studyIdForPatient"), dataDir,
                                RecordConnection::Use::Read);
    if (!connection.open())
        return QStringLiteral("-");
    QSqlQuery query(connection.db());
    // One row is enough, as linkResultSet() writes the same study id to all results of a set.
    // Without an ORDER BY, which row is read is left open.
    if (!execBound(query,
                   QStringLiteral("SELECT study_ID FROM results WHERE device_serial_number = ? AND "
                                  "patient_id = ? AND reset_index = ? LIMIT 1"),
                   {serialNumber, patientId, resetIndex}) ||
        !query.next())
        return QStringLiteral("-");
    return decryptField(query.value(0).toString(), DeploymentSettings::fieldCipherPassphrase());
}

// Asks the patients table only; results that carry the id do not count. As false also covers a
// failed read, it does not prove that the id is free.
bool DbController::studyIdExistsInPatients(QString dataDir, QString plainStudyId)
{
    return countAboveZero(QStringLiteral("patientDB_studyIdExists"), dataDir,
                          QStringLiteral("SELECT COUNT(*) FROM patients WHERE study_ID = ?"),
                          {encryptField(plainStudyId, DeploymentSettings::fieldCipherPassphrase())});
}

// Asks the results table only: one result with the id is enough, whether or not the patient has a
// row in patients.
bool DbController::isStudyResultAssignedToPatient(QString dataDir, QString plainStudyId)
{
    return countAboveZero(QStringLiteral("patientDB_check"), dataDir,
                          QStringLiteral("SELECT COUNT(*) FROM results WHERE study_ID = ?"),
                          {encryptField(plainStudyId, DeploymentSettings::fieldCipherPassphrase())});
}
