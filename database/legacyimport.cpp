// The legacy database import: DbController::dbUpdateOldDB.
//
// Changes from the older program's rules:
// - No ".ini counting": the "Databases" folder also holds the translation database's
//   ".ini" (4994a8ffeba4ac3140beb89e8d41f174.ini), so "exactly two .ini files" said
//   nothing about the legacy files. A legacy database is recognised by its ".ini"
//   naming it ("Name=Patients_client" or "Name=Patients_client_v1.1") and its
//   ".sqlite" lying beside it; every one found is imported, each in its own
//   transaction.
// - A legacy id that is already taken in the current `results` table no longer aborts
//   the import: that row gets a new local id above every current and legacy id (the
//   other rows keep theirs). A legacy row that is already stored (the
//   same device serial number, patient number, date, eye, measurement number and reset
//   index as a row that was there before this import) is not stored twice, so an
//   import that is repeated (the legacy file could not be deleted) adds nothing.
// - Legacy column names never reach SQL as read: each is matched against the columns
//   of the current `results` table, and the current table's own spelling is used;
//   columns the current table does not have are left out. Every value is bound.
// - A legacy `study_ID` is stored enciphered like every study id of the current file.
// - A legacy file whose `results` table cannot be read is kept, not deleted.
#include "dbconnection.h"
#include "dbcontroller.h"
#include "deploymentsettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {
const QStringList kLegacyNames{QStringLiteral("Patients_client"), QStringLiteral("Patients_client_v1.1")};

// True when the ".ini" has a line "Name=<one of the legacy names>" (the whole value).
bool namesLegacyDatabase(const QString& iniPath)
{
    QFile file(iniPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (!line.startsWith(QLatin1String("Name=")))
            continue;
        if (kLegacyNames.contains(line.mid(5)))
            return true;
    }
    return false;
}

QString quoted(const QString& identifier)
{
    QString text = identifier;
    text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QStringList currentResultsColumns(QSqlDatabase& db)
{
    QStringList names;
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA table_info(results)")))
        return names;
    while (query.next())
        names << query.value(1).toString();
    return names;
}

bool removeLegacyFiles(const QString& sqlitePath, const QString& iniPath)
{
    for (const QString& suffix : {QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
        QFile::remove(sqlitePath + suffix);
    const bool sqliteGone = QFile::remove(sqlitePath) || !QFileInfo::exists(sqlitePath);
    // The .ini goes only with its database, so a file that could not be deleted is
    // still found (and, thanks to the duplicate check, adds nothing) next time.
    return sqliteGone && (QFile::remove(iniPath) || !QFileInfo::exists(iniPath));
}

// Copies the results of one legacy file. Returns true when the copy was committed.
bool importResults(const QString& legacyPath, const QString& currentPath, const QString& passphrase)
{
    ScopedDbConnection legacy(QStringLiteral("old_connection"), legacyPath,
                              QStringLiteral("QSQLITE_OPEN_READONLY"));
    ScopedDbConnection current(QStringLiteral("new_connection"), currentPath);
    if (!legacy.open() || !current.open())
        return false;
    QSqlDatabase& oldDb = legacy.db();
    QSqlDatabase& newDb = current.db();

    const QStringList targetColumns = currentResultsColumns(newDb);
    if (targetColumns.isEmpty())
        return false;

    // Was the legacy file enciphered? Only its done marker says so.
    bool legacyEnciphered = false;
    {
        QSqlQuery marker(oldDb);
        if (marker.exec(QStringLiteral("SELECT cache FROM quickstart LIMIT 1")) && marker.next()) {
            legacyEnciphered = DbController::decryptField(marker.value(0).toString(), passphrase).trimmed() ==
                               QLatin1String("ENCRYPTED DB");
        }
    }

    QSqlQuery rows(oldDb);
    rows.setForwardOnly(true);
    if (!rows.exec(QStringLiteral("SELECT * FROM results")))
        return false; // kept: whatever the file holds is not lost

    // Legacy column -> current column, by name (case-insensitive, as SQLite compares).
    QList<int> sourceIndex;
    QStringList columns;
    const QSqlRecord record = rows.record();
    for (int i = 0; i < record.count(); ++i) {
        const QString name = record.fieldName(i);
        for (const QString& target : targetColumns) {
            if (target.compare(name, Qt::CaseInsensitive) == 0 && !columns.contains(target)) {
                sourceIndex << i;
                columns << target;
                break;
            }
        }
    }
    if (columns.isEmpty())
        return false;
    const int idPosition = columns.indexOf(QStringLiteral("id"));
    const int studyIdPosition = columns.indexOf(QStringLiteral("study_ID"));

    QStringList withoutId = columns;
    if (idPosition >= 0)
        withoutId.removeAt(idPosition);
    auto insertSql = [](const QStringList& names) {
        QStringList quotedNames;
        for (const QString& name : names)
            quotedNames << quoted(name);
        return QStringLiteral("INSERT INTO results (%1) VALUES (%2)")
            .arg(quotedNames.join(QLatin1Char(',')),
                 QStringList(names.size(), QStringLiteral("?")).join(QLatin1Char(',')));
    };

    // The columns that identify one measurement; the duplicate check needs the first five.
    const QStringList keyNames{QStringLiteral("device_serial_number"),
                               QStringLiteral("patient_id"),
                               QStringLiteral("datetime"),
                               QStringLiteral("eye"),
                               QStringLiteral("measurement_number"),
                               QStringLiteral("reset_index")};
    QList<int> keyPositions;
    bool keyComplete = true;
    for (const QString& key : keyNames) {
        const int position = columns.indexOf(key);
        if (position >= 0)
            keyPositions << position;
        else if (key != QLatin1String("reset_index"))
            keyComplete = false;
    }
    const bool canCheckDuplicates = keyComplete;

    qint64 nextFreeId = 1;
    if (idPosition >= 0) {
        QSqlQuery highest(newDb);
        if (highest.exec(QStringLiteral("SELECT MAX(id) FROM results")) && highest.next())
            nextFreeId = qMax(nextFreeId, highest.value(0).toLongLong() + 1);
        QSqlQuery legacyHighest(oldDb);
        if (legacyHighest.exec(QStringLiteral("SELECT MAX(id) FROM results")) && legacyHighest.next())
            nextFreeId = qMax(nextFreeId, legacyHighest.value(0).toLongLong() + 1);
    }

    if (!newDb.transaction())
        return false;
    bool ok = true;
    {
        QSqlQuery insertWithId(newDb);
        QSqlQuery insertWithoutId(newDb);
        QSqlQuery idTaken(newDb);
        QSqlQuery duplicate(newDb);
        ok = insertWithId.prepare(insertSql(columns)) && insertWithoutId.prepare(insertSql(withoutId)) &&
             idTaken.prepare(QStringLiteral("SELECT 1 FROM results WHERE id = ?"));
        if (ok && canCheckDuplicates) {
            QStringList conditions;
            for (const int position : std::as_const(keyPositions))
                conditions << quoted(columns.at(position)) + QStringLiteral(" IS ?");
            ok = duplicate.prepare(QStringLiteral("SELECT id FROM results WHERE ") +
                                   conditions.join(QStringLiteral(" AND ")));
        }

        QSet<qint64> insertedNow;
        while (ok && rows.next()) {
            QVariantList values;
            values.reserve(sourceIndex.size());
            for (const int index : std::as_const(sourceIndex))
                values << rows.value(index);

            if (studyIdPosition >= 0) {
                const QString text = values.at(studyIdPosition).toString();
                if (!text.isEmpty()) {
                    if (!legacyEnciphered || !DbController::isFieldCipherText(text, passphrase))
                        values[studyIdPosition] = DbController::encryptField(text, passphrase);
                    else
                        values[studyIdPosition] = text.toLower();
                }
            }

            if (canCheckDuplicates) {
                for (const int position : std::as_const(keyPositions))
                    duplicate.addBindValue(values.at(position));
                if (!duplicate.exec()) {
                    ok = false;
                    break;
                }
                bool stored = false;
                while (duplicate.next()) {
                    if (!insertedNow.contains(duplicate.value(0).toLongLong())) {
                        stored = true;
                        break;
                    }
                }
                duplicate.finish();
                if (stored)
                    continue;
            }

            if (idPosition >= 0 && !values.at(idPosition).isNull()) {
                idTaken.addBindValue(values.at(idPosition));
                if (!idTaken.exec()) {
                    ok = false;
                    break;
                }
                const bool taken = idTaken.next();
                idTaken.finish();
                // A taken id gets one above every current and every legacy id, so the
                // rows that come later keep their own ids.
                if (taken)
                    values[idPosition] = nextFreeId++;
            }
            QSqlQuery& insert =
                idPosition >= 0 && !values.at(idPosition).isNull() ? insertWithId : insertWithoutId;
            for (int i = 0; i < values.size(); ++i) {
                if (&insert == &insertWithId || i != idPosition)
                    insert.addBindValue(values.at(i));
            }
            if (!insert.exec()) {
                ok = false;
                break;
            }
            insertedNow.insert(insert.lastInsertId().toLongLong());
        }
    }
    rows.finish();
    if (!ok || !newDb.commit()) {
        newDb.rollback();
        return false;
    }
    return true;
}
} // namespace

void DbController::dbUpdateOldDB(QString dataDir)
{
    const QDir folder(dataDir + QStringLiteral("/Databases/"));
    const QString currentPath = QFileInfo(databaseFilePath(dataDir)).absoluteFilePath();
    if (!QFileInfo::exists(currentPath))
        return; // never create the current database here

    const QFileInfoList inis =
        folder.entryInfoList({QStringLiteral("*.ini")}, QDir::Files | QDir::Hidden, QDir::Name);
    const QString passphrase = DeploymentSettings::fieldCipherPassphrase();
    for (const QFileInfo& ini : inis) {
        if (!namesLegacyDatabase(ini.absoluteFilePath()))
            continue;
        const QString iniPath = ini.absoluteFilePath();
        const QString sqlitePath = iniPath.chopped(4) + QStringLiteral(".sqlite");
        if (sqlitePath == currentPath || !QFileInfo(sqlitePath).isFile())
            continue;
        if (importResults(sqlitePath, currentPath, passphrase))
            removeLegacyFiles(sqlitePath, iniPath);
    }
}
