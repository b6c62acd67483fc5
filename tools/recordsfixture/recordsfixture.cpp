#include "recordsfixture.h"

#include "dbconnection.h"
#include "dbcontroller.h"
#include "deploymentsettings.h"

#include <QHash>
#include <QSqlQuery>
#include <QVariant>

namespace {
const QString kStoredFormat = QStringLiteral("dd/MM/yyyy HH:mm:ss");

bool insertResults(QSqlDatabase& db, const QList<RecordsFixture::ResultSet>& sets, const QString& passphrase)
{
    QSqlQuery result(db);
    result.prepare(QStringLiteral(
        "INSERT INTO results (device_serial_number, reset_index, device_result_id, patient_id, eye, "
        "measurement_number, datetime, study_ID, sphere, cylinder, axis, se, measure_mode, softwareVersion) "
        "VALUES (?, ?, ?, ?, ?, 1, ?, ?, ?, ?, 90, ?, 1, '8.2.0')"));
    int deviceResultId = 0;
    for (const RecordsFixture::ResultSet& set : sets) {
        const QVariant study = set.studyId.isEmpty()
                                   ? QVariant(QMetaType::fromType<QString>())
                                   : QVariant(DbController::encryptField(set.studyId, passphrase));
        for (const QString& eye : {QStringLiteral("OD"), QStringLiteral("OS")}) {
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
    QHash<QString, QDateTime> latest;
    for (const RecordsFixture::ResultSet& set : sets) {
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
