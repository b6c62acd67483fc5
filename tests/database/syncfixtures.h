#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QVariant>

// Device data for the storing tests, made the way it reaches the worker (written by
// the device's batch writer and decoded by the application's batch reader), and
// result and frame rows written straight into a database.
namespace SyncFixtures {

// A result record with every key of the wire layout. counts < 0 leave
// "temporal_rxs_count" / "temporal_ker_count" at 0 on the wire.
QJsonObject record(int id, int patientId, const QString& eye, int measurement, const QString& datetime,
                   int abeCount = 80, int kerCount = 170);
// Records [firstId, firstId + count): two eyes per device patient.
QJsonArray records(int firstId, int count);
QJsonArray abeFrames(int count, int firstNframe = 0);
QJsonArray kerFrames(int count, int firstNframe = 0);

// Packed as one batch and decoded again: the "payload" of the response.
QJsonObject recordsPayload(const QJsonArray& records, bool compact = false);
QJsonObject abePayload(const QJsonArray& frames, bool compact = false);
QJsonObject kerPayload(const QJsonArray& frames, bool compact = false);

// A frame page as the synchronisation completes it with its result's key fields.
QJsonObject framePage(const QJsonObject& payload, int patientId, const QString& eye, int measurement);

// Creates the current, empty patient database under dataDir; false on failure.
bool createDatabase(const QString& dataDir);

// A `results` row written by SQL. A null count is stored as NULL. Returns its id, 0 on failure.
struct ResultRow
{
    QString serial = QStringLiteral("BV000001");
    int resetIndex = 1;
    int deviceResultId = 1;
    int patientId = 1;
    QString eye = QStringLiteral("OD");
    int measurement = 1;
    QString datetime = QStringLiteral("10/01/2026 10:00:00");
    QVariant studyId;
    QVariant expectedAbe;
    QVariant expectedKer;
    int uploaded = 0;
};
qint64 insertResult(const QString& dataDir, const ResultRow& row);
// `count` rows of aberrometry_db or keratometry_db for one result.
bool insertFrames(const QString& dataDir, const QString& table, qint64 resultsId, int count);

} // namespace SyncFixtures
