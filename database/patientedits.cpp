// Creating patients and storing the edits of the patient card.
#include "boundquery.h"
#include "columnnames.h"
#include "dbcontroller.h"
#include "deploymentsettings.h"
#include "recordconnection.h"
#include "sqlwritetransaction.h"
#include "storeddatetime.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {
// Generated ids tried after the newest patient's before the search gives up.
constexpr int kMaxIdCandidates = 1000;

// The columns the patient card edits one at a time.
const QStringList& cardFields()
{
    // updatePatientField() puts a name from this list into its SQL text, where a parameter cannot
    // stand for a column, so only literal names of columns in patients belong here.
    static const QStringList fields{QStringLiteral("patient_name"),
                                    QStringLiteral("patient_birthday"),
                                    QStringLiteral("patient_gender"),
                                    QStringLiteral("patient_ethnicity"),
                                    QStringLiteral("patient_occupation"),
                                    QStringLiteral("patient_student_current_grade"),
                                    QStringLiteral("patient_academic_qualification"),
                                    QStringLiteral("patient_phone"),
                                    QStringLiteral("patient_email"),
                                    QStringLiteral("organization_name"),
                                    QStringLiteral("organization_site"),
                                    QStringLiteral("other_eye_health_conditions"),
                                    QStringLiteral("correction_given"),
                                    QStringLiteral("additional_comments")};
    return fields;
}

// Runs one statement on a connection of its own that waits for another writer.
bool writeOne(const QString& connectionPrefix, const QString& dataDir, const QString& sql,
              const QVariantList& values)
{
    RecordConnection connection(connectionPrefix, dataDir, RecordConnection::Use::Concurrent);
    if (!connection.open())
        return false;
    QSqlQuery query(connection.db());
    // The answer is execBound's alone: the number of rows changed is not looked at, so an unknown
    // study id is not told apart here.
    return execBound(query, sql, values);
}

// The first id from the successor of the newest patient's on that no patient has.
bool nextFreeStudyId(QSqlDatabase& db, const QString& passphrase, QString* id)
{
    // Newest means the highest rowid, the row inserted last, and not the highest id: after "00007"
    // and then a hand-given "B12" the search starts at "B13".
    QSqlQuery newest(db);
    if (!execBound(newest, QStringLiteral("SELECT study_ID FROM patients ORDER BY rowid DESC LIMIT 1")))
        return false;
    QString candidate = QStringLiteral("00001");
    // The stored id is encrypted, so it is decrypted before it can be counted up. With no patient
    // yet, the candidate stays "00001" and is itself tried first.
    if (newest.next())
        candidate = DbController::incrementAlphanumericId(
            DbController::decryptField(newest.value(0).toString(), passphrase));
    for (int attempt = 0; attempt < kMaxIdCandidates; ++attempt) {
        QSqlQuery taken(db);
        // The candidate is compared in its encrypted form, as the column holds it. This, like each
        // WHERE study_ID in these functions, relies on encryptField() giving the same text for the
        // same id and passphrase.
        if (!execBound(taken, QStringLiteral("SELECT COUNT(*) FROM patients WHERE study_ID = ?"),
                       {DbController::encryptField(candidate, passphrase)}) ||
            !taken.next())
            return false;
        if (taken.value(0).toLongLong() == 0) {
            *id = candidate;
            return true;
        }
        // A taken id moves the search one further: after a newest "00009" it tries "00010", then
        // "00011".
        candidate = DbController::incrementAlphanumericId(candidate);
    }
    // All the candidates were taken; *id is left as it was.
    return false;
}

// The text stored for one cell of a prescription table: a missing key, a null value and an empty
// text all become "-".
QString cellText(const QVariantMap& row, const QString& key)
{
    const QVariant value = row.value(key);
    const QString text = value.isNull() ? QString() : value.toString();
    return text.isEmpty() ? QStringLiteral("-") : text;
}

QString dashWhenEmpty(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("-") : text;
}
} // namespace

// Counts an id up like an odometer, from the last character leftwards. A '9', 'Z' or 'z' wraps to
// the start of its own kind and carries to the left; any other character takes the next code unit
// and ends the count. So "00009" gives "00010", and "Az9" gives "Ba0": '9' and 'z' wrap, then 'A'
// becomes 'B'. The length stays the same unless every character wraps.
QString DbController::incrementAlphanumericId(QString id)
{
    if (id.isEmpty())
        return QStringLiteral("a");
    for (qsizetype i = id.size() - 1; i >= 0; --i) {
        const char16_t c = id.at(i).unicode();
        if (c == u'9') {
            id[i] = u'0';
        } else if (c == u'Z') {
            id[i] = u'A';
        } else if (c == u'z') {
            id[i] = u'a';
        } else {
            id[i] = QChar(char16_t(c + 1));
            return id;
        }
    }
    // The carry ran past the first character, so the id grows by a leading 'a', whatever kind
    // wrapped: "999" gives "a000" and "zz" gives "aaa".
    return QLatin1Char('a') + id;
}

// Inserts a row that holds only the encrypted study id; the update functions below fill in the
// other columns. It returns the plain id, or an empty string on failure. A given id is not looked
// up first, so a clash with an existing patient can show only as a failed INSERT.
QString DbController::insertPatient(const QString& connectionPrefix, const QString& dataDir,
                                    const QString& plainStudyId)
{
    RecordConnection connection(connectionPrefix, dataDir, RecordConnection::Use::Concurrent);
    if (!connection.open())
        return QString();
    const QString passphrase = DeploymentSettings::fieldCipherPassphrase();
    QString id = plainStudyId;
    // An empty id asks for a generated one; the search runs on the same connection as the insert
    // that follows.
    if (id.isEmpty() && !nextFreeStudyId(connection.db(), passphrase, &id))
        return QString();
    QSqlQuery insert(connection.db());
    if (!execBound(insert, QStringLiteral("INSERT INTO patients (study_ID) VALUES (?)"),
                   {encryptField(id, passphrase)}))
        return QString();
    return id;
}

QString DbController::addPatient(QString dataDir)
{
    return insertPatient(QStringLiteral("patientDB_add"), dataDir, QString());
}

QString DbController::createPatient(QString dataDir, QString plainStudyId)
{
    // An empty plainStudyId is not refused: it gets a generated id, as addPatient() does.
    return insertPatient(QStringLiteral("patientDB_createPatient"), dataDir, plainStudyId);
}

bool DbController::updatePatientField(QString dataDir, QString field, QString value, QString plainStudyId)
{
    // This must stay ahead of the SQL text below: the field name is pasted into it, while the
    // value and the id are bound.
    if (!cardFields().contains(field))
        return false;
    const QString passphrase = DeploymentSettings::fieldCipherPassphrase();
    // Only the columns named in encryptedColumns are stored encrypted; the rest are stored as they
    // were typed. The study id in the WHERE clause is encrypted either way.
    const QString stored = encryptedColumns.contains(field) ? encryptField(value, passphrase) : value;
    // The column name is one of cardFields().
    return writeOne(QStringLiteral("patientDB_updateField"), dataDir,
                    QStringLiteral("UPDATE patients SET %1 = ? WHERE study_ID = ?").arg(field),
                    {stored, encryptField(plainStudyId, passphrase)});
}

// Writes a whole prescription table in one UPDATE. Each of the eight rows of data fills a _right
// and a _left column from its "OD" and "OS" cells, and the last two rows a _bino column as well: 8
// x 2 + 2 = 18 columns. With the prefix "glasses_", row 6 goes to glasses_va_near_right,
// glasses_va_near_left and glasses_va_near_bino. The rows are known by position alone, so data
// must come in the order of rowNames.
bool DbController::updatePrescriptionColumns(const QString& connectionPrefix, const QString& columnPrefix,
                                             const QString& dataDir, const QVariantList& data,
                                             const QString& plainStudyId)
{
    static const char* const rowNames[] = {"sphere", "cylinder", "axis",    "se",
                                           "add",    "prism",    "va_near", "va_far"};
    // kRows must match the length of rowNames, and kFirstBinocularRow the index of "va_near" in
    // it.
    constexpr int kRows = 8;
    constexpr int kFirstBinocularRow = 6;
    // A shorter list is refused before anything is written; entries past the eighth are ignored.
    if (data.size() < kRows)
        return false;
    QStringList assignments;
    QVariantList values;
    for (int i = 0; i < kRows; ++i) {
        const QVariantMap row = data.at(i).toMap();
        const QString column = columnPrefix + QLatin1String(rowNames[i]);
        // The placeholders are positional, so names and values must be appended in the same order,
        // here and in the binocular branch; otherwise a value lands in another column.
        assignments << column + QStringLiteral("_right = ?") << column + QStringLiteral("_left = ?");
        values << cellText(row, QStringLiteral("OD")) << cellText(row, QStringLiteral("OS"));
        if (i >= kFirstBinocularRow) {
            assignments << column + QStringLiteral("_bino = ?");
            values << cellText(row, QStringLiteral("Bino"));
        }
    }
    // The id comes last because the WHERE clause holds the last placeholder, the nineteenth.
    values << encryptField(plainStudyId, DeploymentSettings::fieldCipherPassphrase());
    return writeOne(connectionPrefix, dataDir,
                    QStringLiteral("UPDATE patients SET %1 WHERE study_ID = ?")
                        .arg(assignments.join(QStringLiteral(", "))),
                    values);
}

bool DbController::updatePatientGlasses(QString dataDir, QVariantList data, QString plainStudyId)
{
    return updatePrescriptionColumns(QStringLiteral("patientDB_updateGlasses"), QStringLiteral("glasses_"),
                                     dataDir, data, plainStudyId);
}

bool DbController::updatePatientPrescription(QString dataDir, QVariantList data, QString plainStudyId)
{
    return updatePrescriptionColumns(QStringLiteral("patientDB_updatePrescription"),
                                     QStringLiteral("subjective_"), dataDir, data, plainStudyId);
}

bool DbController::updatePatientAddress(QString dataDir, QVariantMap address, QString plainStudyId)
{
    // The order of the keys is the stored format: the five parts are joined by ';' and empty ones
    // keep their place, as in "A;;1000;B;C" for an address without a second line. Country must
    // stay last, since parts.last() also fills the country column.
    QStringList parts;
    for (const char* key : {"AddressLine1", "AddressLine2", "PostalCode", "City", "Country"})
        parts << address.value(QLatin1String(key)).toString();
    const QString passphrase = DeploymentSettings::fieldCipherPassphrase();
    return writeOne(QStringLiteral("patientDB_updateAddress"), dataDir,
                    QStringLiteral("UPDATE patients SET patient_address = ?, country = ? WHERE study_ID = ?"),
                    {encryptField(parts.join(QLatin1Char(';')), passphrase),
                     encryptField(parts.last(), passphrase), encryptField(plainStudyId, passphrase)});
}

bool DbController::updatePatientVaUncorrected(QString dataDir, QString od, QString os, QString bino,
                                              QString plainStudyId)
{
    return writeOne(QStringLiteral("patientDB_updateVaUncorrected"), dataDir,
                    QStringLiteral("UPDATE patients SET uncorrected_va_right = ?, uncorrected_va_left = ?, "
                                   "uncorrected_va_bino = ? WHERE study_ID = ?"),
                    {dashWhenEmpty(od), dashWhenEmpty(os), dashWhenEmpty(bino),
                     encryptField(plainStudyId, DeploymentSettings::fieldCipherPassphrase())});
}

bool DbController::updatePatientEyeConditions(QString dataDir, QVariantList conditions, QString plainStudyId)
{
    // Only the keys of the checked entries are kept, in the order of the list: with "a" and "c"
    // checked out of three, "a;c" is stored.
    QStringList checked;
    for (const QVariant& entry : std::as_const(conditions)) {
        const QVariantMap condition = entry.toMap();
        if (condition.value(QStringLiteral("checked")).toBool())
            checked << condition.value(QStringLiteral("key")).toString();
    }
    // Nothing checked stores NULL.
    const QString joined = checked.isEmpty() ? QString() : checked.join(QLatin1Char(';'));
    return writeOne(QStringLiteral("patientDB_updateEyeConditions"), dataDir,
                    QStringLiteral("UPDATE patients SET eye_health_conditions = ? WHERE study_ID = ?"),
                    {joined, encryptField(plainStudyId, DeploymentSettings::fieldCipherPassphrase())});
}

bool DbController::updatePatientStudyId(QString dataDir, QString newPlainId, QString oldPlainId)
{
    // An empty id would be stored as NULL: a patient nobody can open, its results unassigned.
    if (newPlainId.isEmpty())
        return false;
    RecordConnection connection(QStringLiteral("patientDB_updateStudyId"), dataDir,
                                RecordConnection::Use::Concurrent);
    if (!connection.open())
        return false;
    const QString passphrase = DeploymentSettings::fieldCipherPassphrase();
    // Both updates below bind this list: the new id for SET first, then the old one for WHERE.
    const QVariantList ids{encryptField(newPlainId, passphrase), encryptField(oldPlainId, passphrase)};
    // The patient and its results carry the same id, so both updates belong to one transaction,
    // and commit() is reached only when both have run.
    SqlWriteTransaction transaction(connection.db());
    if (!transaction.begin())
        return false;
    {
        // The results follow only a patient that was renamed: when the new id belongs to
        // another patient the rename is refused, and they must not join that patient.
        QSqlQuery rename(connection.db());
        // No affected row means that no patient has the old id; that counts as a failure and the
        // results are not touched.
        if (!execBound(rename, QStringLiteral("UPDATE patients SET study_ID = ? WHERE study_ID = ?"), ids) ||
            rename.numRowsAffected() != 1)
            return false;
        QSqlQuery move(connection.db());
        // The number of rows is not checked here, since a patient may have no results yet.
        if (!execBound(move, QStringLiteral("UPDATE results SET study_ID = ? WHERE study_ID = ?"), ids))
            return false;
    }
    // The block above has ended, so both queries are destroyed before the commit.
    return transaction.commit();
}

// Adds one to the PDF counter of the results that match the patient, eye, device, reset index,
// mode and minute. The SQL narrows the rows by all but the time; the time is then compared here,
// because both sides must first be parsed and cut to the minute. When no result matches, nothing
// is changed and the answer is still true.
bool DbController::updatePdfCounter(QString dataDir, int patientId, QString serialNumber, int resetIndex,
                                    QString datetime, QString eye, QString measureMode,
                                    QString softwareVersion)
{
    // The result is named by its set, eye and mode; the firmware text adds nothing to that.
    Q_UNUSED(softwareVersion);
    // The screens give the time to the minute, the device stores it with seconds.
    const auto toMinute = [](const QDateTime& time) {
        // A stored 14:32:47 loses its 47 seconds and becomes 14:32:00, which equals a screen time
        // of 14:32.
        return time.addSecs(-time.time().second());
    };
    const QDateTime wanted = StoredDateTime::parse(datetime);
    if (!wanted.isValid())
        return false;
    RecordConnection connection(QStringLiteral("patientDB_updatePdfCounter"), dataDir,
                                RecordConnection::Use::Concurrent);
    if (!connection.open())
        return false;
    // The transaction begins before the search, so the ids found and the counters raised belong to
    // the same state of the table.
    SqlWriteTransaction transaction(connection.db());
    if (!transaction.begin())
        return false;
    // The ids are collected first and the query is closed with its block, so results is not
    // updated while it is still being read.
    QVariantList ids;
    {
        QSqlQuery candidates(connection.db());
        candidates.setForwardOnly(true);
        if (!execBound(candidates,
                       QStringLiteral("SELECT id, datetime FROM results WHERE patient_id = ? AND eye = ? AND "
                                      "device_serial_number = ? AND reset_index = ? AND measure_mode = ?"),
                       {patientId, eye, serialNumber, resetIndex, measureMode}))
            return false;
        while (candidates.next()) {
            const QDateTime stored = StoredDateTime::parse(candidates.value(1).toString());
            // A row whose stored time cannot be parsed is skipped and does not fail the call.
            if (stored.isValid() && toMinute(stored) == toMinute(wanted))
                ids.append(candidates.value(0));
        }
    }
    for (const QVariant& id : std::as_const(ids)) {
        QSqlQuery raise(connection.db());
        // The sum is made inside the UPDATE, so no counter value read earlier can be written back.
        // Each result within the minute is raised.
        if (!execBound(raise, QStringLiteral("UPDATE results SET pdf_counter = pdf_counter + 1 WHERE id = ?"),
                       {id}))
            return false;
    }
    return transaction.commit();
}

// Returns the first-run flag and clears it, so on a new database the first call gives 1 and the
// next one 0. A 0 is also the answer when the database cannot be opened or read.
int DbController::getAndUpdateQuickstart(QString dataDir)
{
    RecordConnection connection(QStringLiteral("patientDB_quickstart"), dataDir,
                                RecordConnection::Use::Concurrent);
    if (!connection.open())
        return 0;
    QSqlDatabase& db = connection.db();
    {
        QSqlQuery count(db);
        if (execBound(count, QStringLiteral("SELECT COUNT(*) FROM quickstart")) && count.next() &&
            count.value(0).toLongLong() == 0) {
            QSqlQuery insert(db);
            // The outcome is not checked: if the row could not be inserted, the read below finds
            // none and returns 0.
            execBound(insert, QStringLiteral("INSERT INTO quickstart (new_user) VALUES (1)"));
        }
    }
    int flag = 0;
    {
        QSqlQuery read(db);
        if (!execBound(read, QStringLiteral("SELECT new_user FROM quickstart ORDER BY rowid LIMIT 1")) ||
            !read.next())
            return 0;
        flag = read.value(0).toInt();
    }
    // The flag was read before it is cleared, so the caller still gets the old value, even when
    // this update fails. A flag that is already 0 causes no write.
    if (flag != 0) {
        QSqlQuery clear(db);
        execBound(clear, QStringLiteral("UPDATE quickstart SET new_user = 0"));
    }
    return flag;
}

// Reads the same flag as getAndUpdateQuickstart() but leaves it set. A failure gives 0, while a
// table without a row gives 1.
int DbController::readQuickstart(const QString& dataDir)
{
    RecordConnection connection(QStringLiteral("patientDB_quickstartRead"), dataDir,
                                RecordConnection::Use::Read);
    if (!connection.open())
        return 0;
    QSqlQuery read(connection.db());
    if (!execBound(read, QStringLiteral("SELECT new_user FROM quickstart ORDER BY rowid LIMIT 1")))
        return 0;
    // A database without the row is at its first run: getAndUpdateQuickstart inserts it as 1.
    return read.next() ? read.value(0).toInt() : 1;
}

// Sets the patient's last_datetime from the results that carry its id. It works on the caller's
// connection, and so within a transaction the caller holds there. Unlike the functions above, it
// takes the study id already encrypted and binds it as it is. The error pointer may be null, and
// is written only on failure.
bool DbController::updatePatientLastDatetime(QSqlDatabase& db, const QString& encStudyId, QString* error)
{
    QStringList dates;
    {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!execBound(query, QStringLiteral("SELECT datetime FROM results WHERE study_ID = ? ORDER BY id"),
                       {encStudyId})) {
            if (error)
                *error = query.lastError().text();
            return false;
        }
        while (query.next())
            dates << query.value(0).toString();
    }
    // The latest time is picked by StoredDateTime from the stored texts, not by SQL. An empty
    // answer is stored as "-".
    const QString latest = StoredDateTime::latest(dates);
    QSqlQuery update(db);
    if (!execBound(update, QStringLiteral("UPDATE patients SET last_datetime = ? WHERE study_ID = ?"),
                   {latest.isEmpty() ? QStringLiteral("-") : latest, encStudyId})) {
        if (error)
            *error = update.lastError().text();
        return false;
    }
    return true;
}
