// Deleting results and patients and emptying the patient database.
//
// Each operation is one transaction: it is committed whole or rolled back whole, and
// a failure is logged and returned, never half done.
#include "dbcontroller.h"
#include "deploymentsettings.h"
#include "recordconnection.h"
#include "sqlwritetransaction.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

namespace {
const QString kLogTag = QStringLiteral("[DbController]");

QString errorText(const QString& text)
{
    return text.trimmed().isEmpty() ? QStringLiteral("statement failed") : text;
}

// Runs one statement with bound values; the first column of its rows goes to
// *firstColumn when given. On failure *error holds a non-empty reason.
bool run(QSqlDatabase& db, const QString& sql, const QVariantList& values, QString* error,
         QStringList* firstColumn = nullptr)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    bool ok = query.prepare(sql);
    for (int i = 0; ok && i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    if (!ok || !query.exec()) {
        *error = errorText(query.lastError().text());
        return false;
    }
    while (firstColumn && query.next())
        *firstColumn << (query.isNull(0) ? QString() : query.value(0).toString());
    return true;
}

// Opens the connection with foreign keys on (outside a transaction, where the pragma
// takes effect), runs `work` in a write transaction and commits. Logs and returns
// false on any failure, with the transaction rolled back.
template <typename Work> bool inTransaction(const QString& operation, const QString& dataDir, Work work)
{
    auto attempt = [&](QString* error) {
        RecordConnection connection(QStringLiteral("patientDB_") + operation, dataDir,
                                    RecordConnection::Use::Concurrent);
        if (!connection.open()) {
            *error = errorText(connection.db().lastError().text());
            return false;
        }
        QSqlDatabase& db = connection.db();
        if (!run(db, QStringLiteral("PRAGMA foreign_keys = ON"), {}, error))
            return false;
        SqlWriteTransaction transaction(db);
        if (!transaction.begin()) {
            *error = errorText(transaction.lastError());
            return false;
        }
        if (!work(db, error))
            return false; // rolled back by the transaction's destructor
        if (!transaction.commit()) {
            *error = errorText(transaction.lastError());
            return false;
        }
        return true;
    };
    QString error;
    if (attempt(&error))
        return true;
    qWarning().noquote() << kLogTag << operation << "failed, nothing was changed:" << error;
    return false;
}
} // namespace

bool DbController::emptyDatabase(QString dataDir)
{
    return inTransaction(QStringLiteral("emptyDatabase"), dataDir, [](QSqlDatabase& db, QString* error) {
        // The frames first: every result deleted then finds no child row to cascade to,
        // and frames of no result go too.
        return run(db, QStringLiteral("DELETE FROM aberrometry_db"), {}, error) &&
               run(db, QStringLiteral("DELETE FROM keratometry_db"), {}, error) &&
               run(db, QStringLiteral("DELETE FROM results"), {}, error) &&
               run(db, QStringLiteral("UPDATE sqlite_sequence SET seq = 0 WHERE name = 'results'"), {},
                   error) &&
               run(db, QStringLiteral("DELETE FROM patients"), {}, error);
    });
}

bool DbController::dbDeleteRecord(QString dataDir, int patientId, QString serialNumber, int resetIndex)
{
    return inTransaction(QStringLiteral("dbDeleteRecord"), dataDir, [&](QSqlDatabase& db, QString* error) {
        const QVariantList set{patientId, serialNumber, resetIndex};
        const QString where = QStringLiteral(
            " FROM results WHERE patient_id = ? AND device_serial_number = ? AND reset_index = ?");
        // Every patient the set was assigned to, not only the first: each loses results.
        QStringList studies;
        if (!run(db,
                 QStringLiteral("SELECT DISTINCT study_ID") + where +
                     QStringLiteral(" AND study_ID IS NOT NULL"),
                 set, error, &studies) ||
            !run(db, QStringLiteral("DELETE") + where, set, error))
            return false;
        for (const QString& study : std::as_const(studies)) {
            if (study.isEmpty())
                continue;
            if (!updatePatientLastDatetime(db, study, error)) {
                *error = errorText(*error);
                return false;
            }
        }
        return true;
    });
}

bool DbController::dbDeletePatient(QString dataDir, QString studyId)
{
    const QString stored = encryptField(studyId, DeploymentSettings::fieldCipherPassphrase());
    return inTransaction(QStringLiteral("deletePatient"), dataDir, [&](QSqlDatabase& db, QString* error) {
        return run(db, QStringLiteral("UPDATE results SET study_ID = NULL WHERE study_ID = ?"), {stored},
                   error) &&
               run(db, QStringLiteral("DELETE FROM patients WHERE study_ID = ?"), {stored}, error);
    });
}
