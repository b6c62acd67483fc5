#include "storedcounts.h"

#include "dbcontroller.h"

#include <QSqlDatabase>
#include <QSqlQuery>

StoredCounts StoredCounts::read(const QString& patientsDir)
{
    const QString connection = QStringLiteral("storedCounts");
    StoredCounts counts;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(DbController::databaseFilePath(patientsDir));
        if (db.open()) {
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
            counts.distinctAbeFrames =
                scalar("SELECT COUNT(*) FROM (SELECT DISTINCT results_id, nframe FROM aberrometry_db)");
            counts.distinctKerFrames =
                scalar("SELECT COUNT(*) FROM (SELECT DISTINCT results_id, nframe FROM keratometry_db)");
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return counts;
}
