// Assigning result sets to patients and unassigning them.
//
// A result set is named by its device patient number, serial number and reset index;
// each change runs in one transaction with the latest dates of the patients involved.
#include "boundquery.h"
#include "dbcontroller.h"
#include "deploymentsettings.h"
#include "recordconnection.h"
#include "sqlwritetransaction.h"
#include "storeddatetime.h"

#include <QDebug>
#include <QSqlQuery>

namespace {
const QString kLogTag = QStringLiteral("[DbController]");
// Starts with a blank because it is appended directly to a statement. Every list called set in
// this code must hold patient number, serial number and reset index in this order, as it is bound
// to these three marks.
const QString kSetCondition =
    QStringLiteral(" WHERE patient_id = ? AND device_serial_number = ? AND reset_index = ?");

// The enciphered study ids the set's results carry (normally one, or none).
bool studyIdsOfSet(QSqlDatabase& db, const QVariantList& set, QStringList* studyIds)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!execBound(query,
                   QStringLiteral("SELECT DISTINCT study_ID FROM results") + kSetCondition +
                       QStringLiteral(" AND study_ID IS NOT NULL ORDER BY study_ID"),
                   set))
        return false;
    while (query.next()) {
        const QString id = query.value(0).toString();
        // NULL ids are already left out by the query; this drops the empty text that unassigning
        // writes. An unassigned set thus adds nothing and still returns true, while false means
        // that the query failed.
        if (!id.isEmpty())
            *studyIds << id;
    }
    return true;
}

// Stored date texts name the same moment: equal to the second, or to the minute when
// either has no seconds (compact records).
bool sameMoment(const QDateTime& stored, bool storedHasSeconds, const QDateTime& wanted,
                bool wantedHasSeconds)
{
    if (storedHasSeconds && wantedHasSeconds)
        return stored == wanted;
    // With a wanted time of 10:15:42, a stored 10:15 matches here, whereas a stored 10:15:07 has
    // seconds too and was rejected by the exact comparison above.
    return stored.date() == wanted.date() && stored.time().hour() == wanted.time().hour() &&
           stored.time().minute() == wanted.time().minute();
}

bool hasSeconds(const QString& text)
{
    // Judged by length alone: a text down to the second has 19 characters, one down to the minute
    // 16.
    return text.trimmed().size() == 19;
}
} // namespace

// Sets the study id of all results of a set; an empty id unassigns it. It neither begins nor
// commits a transaction, so the caller must do both and must not commit after false.
bool DbController::linkResultSet(QSqlDatabase& db, const QVariantList& set, const QString& encStudyId)
{
    QStringList former;
    // Must run before the UPDATE, which overwrites the former ids.
    if (!studyIdsOfSet(db, set, &former))
        return false;
    QSqlQuery update(db);
    // The new id goes in front of the set's values, since the mark in SET comes before those of
    // the condition.
    if (!execBound(update, QStringLiteral("UPDATE results SET study_ID = ?") + kSetCondition,
                   QVariantList{encStudyId} + set))
        return false;
    // Moving a set from patient A to B refreshes both, assigning it to A again refreshes A once,
    // and unassigning it refreshes A alone.
    QStringList patients = former;
    if (!encStudyId.isEmpty() && !patients.contains(encStudyId))
        patients << encStudyId;
    for (const QString& patient : std::as_const(patients)) {
        if (!updatePatientLastDatetime(db, patient))
            return false;
    }
    return true;
}

// Creates the patient if no row has the id yet, then links the set. Both happen in one
// transaction, and every failure returns before commit().
bool DbController::assignResultToPatient(QString dataDir, QString plainStudyId, int patientId,
                                         QString serialNumber, int resetIndex)
{
    // An empty id would unassign the set and make a patient without id.
    if (plainStudyId.isEmpty())
        return false;
    RecordConnection connection(QStringLiteral("patientDB_assignResult"), dataDir,
                                RecordConnection::Use::Concurrent);
    if (!connection.open())
        return false;
    QSqlDatabase& db = connection.db();
    const QString encStudyId = encryptField(plainStudyId, DeploymentSettings::fieldCipherPassphrase());
    SqlWriteTransaction transaction(db);
    if (!transaction.begin())
        return false;
    {
        // The block ends both queries before the set is linked, so the SELECT is no longer active
        // at the commit.
        QSqlQuery count(db);
        if (!execBound(count, QStringLiteral("SELECT COUNT(*) FROM patients WHERE study_ID = ?"),
                       {encStudyId}) ||
            !count.next())
            return false;
        // The row has to exist before linkResultSet() refreshes the patient's latest date.
        if (count.value(0).toLongLong() == 0) {
            QSqlQuery insert(db);
            if (!execBound(insert, QStringLiteral("INSERT INTO patients (study_ID) VALUES (?)"),
                           {encStudyId}))
                return false;
        }
    }
    if (!linkResultSet(db, {patientId, serialNumber, resetIndex}, encStudyId))
        return false;
    return transaction.commit();
}

bool DbController::unassignResult(QString dataDir, int patientId, QString serialNumber, int resetIndex)
{
    RecordConnection connection(QStringLiteral("patientDB_unassignResult"), dataDir,
                                RecordConnection::Use::Concurrent);
    if (!connection.open())
        return false;
    SqlWriteTransaction transaction(connection.db());
    if (!transaction.begin() ||
        !linkResultSet(connection.db(), {patientId, serialNumber, resetIndex}, QString()))
        return false;
    return transaction.commit();
}

// Finds the one set with a result at this moment and unassigns the whole set, not just that
// result. It returns false when the date cannot be parsed or when no set or several sets match.
bool DbController::unassignResult(QString dataDir, QString date)
{
    const QDateTime wanted = StoredDateTime::parse(date);
    if (!wanted.isValid())
        return false;
    // Kept outside the block so that the reading connection is closed before the other overload
    // opens its own for writing.
    QList<QVariantList> sets;
    {
        RecordConnection connection(QStringLiteral("patientDB_unassignResult"), dataDir,
                                    RecordConnection::Use::Read);
        if (!connection.open())
            return false;
        QSqlQuery query(connection.db());
        query.setForwardOnly(true);
        // Candidates by the text of the minute; the moment is then compared parsed.
        if (!execBound(
                query,
                QStringLiteral("SELECT DISTINCT patient_id, device_serial_number, reset_index, datetime "
                               "FROM results WHERE SUBSTR(TRIM(datetime), 1, 16) = ? "
                               "ORDER BY patient_id, device_serial_number, reset_index"),
                {date.trimmed().left(16)}))
            return false;
        while (query.next()) {
            const QString stored = query.value(3).toString();
            const QDateTime storedMoment = StoredDateTime::parse(stored);
            if (!storedMoment.isValid() ||
                !sameMoment(storedMoment, hasSeconds(stored), wanted, hasSeconds(date)))
                continue;
            const QVariantList set{query.value(0).toInt(), query.value(1).toString(), query.value(2).toInt()};
            // The rows are distinct by date-time too, so a set can appear twice: results at
            // 10:15:07 and 10:15:42 both match a wanted 10:15. Counted twice, the set would look
            // ambiguous below.
            if (!sets.contains(set))
                sets << set;
        }
    }
    if (sets.isEmpty())
        return false;
    if (sets.size() > 1) {
        // Compact records have minute resolution: a date alone cannot tell these apart.
        qWarning().noquote() << kLogTag << "unassignResult: the date matches" << sets.size()
                             << "result sets; nothing was unassigned";
        return false;
    }
    const QVariantList& set = sets.first();
    return unassignResult(dataDir, set.at(0).toInt(), set.at(1).toString(), set.at(2).toInt());
}
