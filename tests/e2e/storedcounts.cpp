/*
 * Opens the patient database through short-lived SQLite connections and summarises it in two ways:
 * row counts set against distinct-key counts, and a SHA-256 digest of the table contents. Both
 * public digest methods go through one helper, which differs only in how it treats the two frame
 * tables. Each read uses a fixed connection name and removes it before returning, so nothing stays
 * open between calls.
 */
#include "storedcounts.h"

#include "dbcontroller.h"

#include <QCryptographicHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

StoredCounts StoredCounts::read(const QString& patientsDir)
{
    const QString connection = QStringLiteral("storedCounts");
    StoredCounts counts;
    {
        // The inner block ends the life of the handle and its queries before removeDatabase below;
        // Qt warns about a connection still in use if one of them survives.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(DbController::databaseFilePath(patientsDir));
        if (db.open()) {
            // A failed statement gives -1 rather than 0, so an unreadable table can't pass for an
            // empty one.
            const auto scalar = [&db](const char* sql) {
                QSqlQuery query(db);
                return query.exec(QString::fromLatin1(sql)) && query.next() ? query.value(0).toInt() : -1;
            };
            counts.results = scalar("SELECT COUNT(*) FROM results");
            // The time to the minute (its first 16 characters) tells apart two results
            // under one id, as the store does.
            counts.distinctResults = scalar("SELECT COUNT(*) FROM (SELECT DISTINCT device_serial_number, "
                                            "reset_index, device_result_id, substr(datetime, 1, 16) "
                                            "FROM results)");
            counts.abeFrames = scalar("SELECT COUNT(*) FROM aberrometry_db");
            counts.kerFrames = scalar("SELECT COUNT(*) FROM keratometry_db");
            // Three rows with the pairs (1,0), (1,1) and (1,1) count as 3 frames but 2 distinct
            // ones, which is how a frame stored twice shows up.
            counts.distinctAbeFrames =
                scalar("SELECT COUNT(*) FROM (SELECT DISTINCT results_id, nframe FROM aberrometry_db)");
            counts.distinctKerFrames =
                scalar("SELECT COUNT(*) FROM (SELECT DISTINCT results_id, nframe FROM keratometry_db)");
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return counts;
}

namespace {
QByteArray digestOf(const QString& patientsDir, bool framesInAnyOrder)
{
    const QString connection = QStringLiteral("storedContent");
    const QStringList frameTables{QStringLiteral("aberrometry_db"), QStringLiteral("keratometry_db")};
    QByteArray digest;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(DbController::databaseFilePath(patientsDir));
        QStringList names;
        if (db.open()) {
            QSqlQuery tables(db);
            // Sorting by name fixes the order in which tables enter the hash, so it doesn't depend
            // on the order of their creation.
            if (tables.exec(
                    QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"))) {
                while (tables.next())
                    names << tables.value(0).toString();
            }
        }
        if (framesInAnyOrder)
            names.removeAll(QStringLiteral("sqlite_sequence"));
        QCryptographicHash hash(QCryptographicHash::Sha256);
        // No table names, whether from a failed open or an empty schema, counts as unreadable and
        // leaves the digest empty.
        bool readable = !names.isEmpty();
        for (const QString& name : std::as_const(names)) {
            const bool frames = framesInAnyOrder && frameTables.contains(name);
            hash.addData(name.toUtf8());
            QSqlQuery rows(db);
            // Once one query fails, the short circuit skips the remaining tables and no partial
            // hash is returned. Tables outside the frame case are read without ORDER BY, in the
            // order SQLite delivers them.
            readable =
                readable && rows.exec(QStringLiteral("SELECT * FROM \"%1\"%2")
                                          .arg(name, frames ? QStringLiteral(" ORDER BY results_id, nframe")
                                                            : QString()));
            while (readable && rows.next()) {
                for (int column = 0; column < rows.record().count(); ++column) {
                    // The row id reflects insertion order, so hashing it would undo the sorting by
                    // result and frame number.
                    if (frames && rows.record().fieldName(column) == QLatin1String("id"))
                        continue;
                    const QVariant value = rows.value(column);
                    // The marker keeps NULL apart from an empty string, and the separators keep
                    // neighbouring values apart: ("ab", "c") and ("a", "bc") hash differently. A
                    // row of NULL and "a" enters as 1f, null, 1f, a, 1f, 1e.
                    hash.addData(value.isNull() ? QByteArrayLiteral("\x1fnull") : value.toByteArray());
                    hash.addData(QByteArrayLiteral("\x1f"));
                }
                hash.addData(QByteArrayLiteral("\x1e"));
            }
        }
        if (readable)
            digest = hash.result();
    }
    QSqlDatabase::removeDatabase(connection);
    return digest;
}
} // namespace

QByteArray StoredCounts::contentDigest(const QString& patientsDir)
{
    return digestOf(patientsDir, false);
}

QByteArray StoredCounts::contentDigestOfFramesInAnyOrder(const QString& patientsDir)
{
    return digestOf(patientsDir, true);
}
