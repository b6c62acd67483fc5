#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

// Small helpers for the database tests: run SQL on a file through a connection of
// its own, read the schema back, and build the legacy fixtures with SQL.
namespace DbTest {

QString passphrase();
QString enc(const QString& plain);

// Runs the statements in order on the file (created when missing); false at the first
// failure, with its text in *error.
bool execSql(const QString& path, const QStringList& statements, QString* error = nullptr);
QVariant scalar(const QString& path, const QString& sql, const QVariantList& binds = {});
// Inserts one row of the given columns (names given by the test) with bound values;
// its rowid, 0 on failure.
qint64 insertRow(const QString& path, const QString& table, const QVariantMap& values);
QList<QVariantList> rows(const QString& path, const QString& sql, const QVariantList& binds = {});

struct Column
{
    QString name;
    QString type;
    QString defaultValue;
    int notNull = 0;
    int primaryKey = 0;
    bool operator==(const Column&) const = default;
};
// Table name -> its columns in table order (sqlite_% tables left out).
QMap<QString, QList<Column>> schema(const QString& path);
// Table name -> its foreign keys as "from->table(to) on_delete".
QMap<QString, QStringList> foreignKeys(const QString& path);
// Trigger name -> its SQL text.
QMap<QString, QString> triggers(const QString& path);
// The indices made by statement (not by keys), as "table(column,...)", sorted.
QStringList indices(const QString& path);
// The persistent pragmas that a file carries.
QMap<QString, QString> pragmas(const QString& path);
QString integrityCheck(const QString& path);

// --- Fixtures ---
// The legacy results table as the oldest files have it (no pdf_counter).
QString legacyResultsDdl(bool withPdfCounter);
// A results row of the legacy table: id, serial, patient_id, datetime, eye, measurement.
QString legacyResultInsert(int id, const QString& serial, int patientId, const QString& datetime,
                           const QString& eye, int measurement, double sphere = -1.25);
// Legacy file: results + info (older info shape: no glasses columns, no uploaded),
// optional quickstart. Info rows: (patient_id, study_ID, custom_id).
struct InfoRow
{
    int patientId;
    QString studyId;
    QString customId;
};
QStringList legacyFile(const QList<InfoRow>& info, int resultCount, bool withQuickstartTable,
                       const QString& quickstartCache = QString());
// Half-migrated file: what migration 001 leaves (59-column patients without key,
// legacy results with pdf_counter, full info, quickstart with a marker) and an
// optional register value. patients rows: (study_ID, patient_name) as given.
QStringList halfCurrentFile(const QList<QPair<QString, QString>>& patients, const QList<InfoRow>& info,
                            int resultCount, const QString& marker, const QString& registerValue,
                            bool infoHasCustomId = true);

} // namespace DbTest
