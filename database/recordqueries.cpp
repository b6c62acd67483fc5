// The queries of the Patient Log's records list and of its serial-number filter.
//
// Study ids and names are stored enciphered, so the text filter is matched in memory
// after decipherment. The rows are built as the maps the screens take, each text
// deciphered once per query however many rows share it. The result sets are read by
// ResultSetReader.
#include "boundquery.h"
#include "dbcontroller.h"
#include "deploymentsettings.h"
#include "fieldcipher.h"
#include "recordconnection.h"
#include "resultsetreader.h"
#include "sqlitestatement.h"
#include "storeddatetime.h"
#include "utf8textcache.h"

#include <QSqlQuery>

namespace {
// The text before the first blank: the day of a stored date-time.
QString datePart(const QString& dateTime)
{
    const qsizetype blank = dateTime.indexOf(QLatin1Char(' '));
    return blank < 0 ? dateTime : dateTime.left(blank);
}

QVariantMap logRow(LogRecord&& record)
{
    // Every row has the same keys: copying a row that has them clones the map's tree
    // without comparing a key, and the values are then set in key order.
    static const QVariantMap allKeys{
        {QStringLiteral("date"), QVariant()},       {QStringLiteral("isConnected"), QVariant()},
        {QStringLiteral("patientId"), QVariant()},  {QStringLiteral("patientName"), QVariant()},
        {QStringLiteral("resetIndex"), QVariant()}, {QStringLiteral("serialNumber"), QVariant()},
        {QStringLiteral("studyID"), QVariant()}};
    QVariantMap row = allKeys;
    auto it = row.begin(); // detaches: the row's own nodes from here on
    *it++ = std::move(record.date);
    *it++ = record.isConnected;
    *it++ = record.patientId;
    *it++ = std::move(record.patientName);
    *it++ = record.resetIndex;
    *it++ = std::move(record.serialNumber);
    *it = std::move(record.studyId);
    return row;
}

QVariantList logRows(QList<LogRecord> records)
{
    QVariantList rows;
    rows.reserve(records.size());
    for (LogRecord& record : records)
        rows.append(logRow(std::move(record)));
    return rows;
}

// Day bounds "yyyy-MM-dd" on a date column, each skipped when its bound is empty.
// Binds: from, from, to, to.
QString dayBounds(const QString& column)
{
    const QString day = StoredDateTime::sqlDay(column);
    return QStringLiteral("(COALESCE(?, '') = '' OR %1 >= ?) AND (COALESCE(?, '') = '' OR %1 <= ?)").arg(day);
}

bool anyContains(const QString& filter, std::initializer_list<QString> texts)
{
    for (const QString& text : texts) {
        if (text.contains(filter, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QList<LogRecord> resultSetRows(QSqlDatabase& db, const QString& filter, const QString& connectedSN,
                               const QString& snFilter, const QString& dateFrom, const QString& dateTo)
{
    QList<LogRecord> rows;
    QList<ResultSetReader::ResultSet> sets =
        ResultSetReader::read(db, snFilter, dateFrom, dateTo, !filter.isEmpty());
    rows.reserve(sets.size());
    const QString noName = QStringLiteral("-");
    for (ResultSetReader::ResultSet& set : sets) {
        if (!filter.isEmpty() &&
            !anyContains(filter, {set.studyId, set.serialNumber, set.customId, set.lastDateTime}))
            continue;
        const bool connected = !connectedSN.isEmpty() && connectedSN == set.serialNumber;
        rows.append(LogRecord{set.patientId, noName, std::move(set.day), set.resetIndex,
                              std::move(set.serialNumber), std::move(set.studyId), connected});
    }
    return rows;
}

QList<LogRecord> patientRows(QSqlDatabase& db, const QString& filter, const QString& dateFrom,
                             const QString& dateTo)
{
    QList<LogRecord> rows;
    const QString day = StoredDateTime::sqlDay(QStringLiteral("last_datetime"));
    const QByteArray sql = QStringLiteral("SELECT study_ID, patient_name, last_datetime FROM patients "
                                          "WHERE (?1 = '' OR %1 >= ?1) AND (?2 = '' OR %1 <= ?2) "
                                          "ORDER BY rowid DESC")
                               .arg(day)
                               .toUtf8();
    SqliteStatement query(db, sql.constData());
    query.bind(1, dateFrom);
    query.bind(2, dateTo);
    const FieldCipher cipher(DeploymentSettings::fieldCipherPassphrase());
    Utf8TextCache decipher(&cipher);
    while (query.next()) {
        const QString studyId = decipher(query.text(0));
        const QString name = decipher(query.text(1));
        const QString lastDateTime = query.textValue(2);
        if (!filter.isEmpty() && !anyContains(filter, {studyId, name, lastDateTime}))
            continue;
        rows.append(LogRecord{0, name, datePart(lastDateTime), 0, QString(), studyId, false});
    }
    return query.ok() ? rows : QList<LogRecord>();
}
} // namespace

QVariantList DbController::getFilteredRecords(QString dataDir, bool patientsTab, QString filter,
                                              QString connectedSN, int connectedResetIdx, QString snFilter,
                                              QString dateFrom, QString dateTo)
{
    return logRows(filteredLogRecords(dataDir, patientsTab, filter, connectedSN, connectedResetIdx, snFilter,
                                      dateFrom, dateTo));
}

QList<LogRecord> DbController::filteredLogRecords(const QString& dataDir, bool patientsTab,
                                                  const QString& filter, const QString& connectedSN,
                                                  int connectedResetIdx, const QString& snFilter,
                                                  const QString& dateFrom, const QString& dateTo)
{
    Q_UNUSED(connectedResetIdx);
    RecordConnection connection(QStringLiteral("patientDB_filter"), dataDir,
                                RecordConnection::Use::Concurrent);
    if (!connection.open())
        return {};
    return patientsTab ? patientRows(connection.db(), filter, dateFrom, dateTo)
                       : resultSetRows(connection.db(), filter, connectedSN, snFilter, dateFrom, dateTo);
}

QVariantList DbController::getUnassignedFilteredRecords(QString dataDir, QString filter)
{
    QVariantList rows;
    RecordConnection connection(QStringLiteral("patientDB_unassigned_filter"), dataDir,
                                RecordConnection::Use::Read);
    if (!connection.open())
        return rows;
    for (const ResultSetReader::ResultSet& set :
         ResultSetReader::read(connection.db(), QString(), QString(), QString(), false)) {
        if (!set.studyId.isEmpty() && set.studyId != QLatin1String("-"))
            continue;
        // The device patient number as the screens show it.
        const QString shownNumber = QStringLiteral("%1").arg(set.patientId, 4, 10, QLatin1Char('0'));
        if (!filter.isEmpty() && !anyContains(filter, {set.serialNumber, shownNumber, set.day}))
            continue;
        rows.append(logRow(LogRecord{set.patientId, QStringLiteral("-"), set.day, set.resetIndex,
                                     set.serialNumber, set.studyId, false}));
    }
    return rows;
}

QStringList DbController::getDistinctSerialNumbers(QString dataDir, QString dateFrom, QString dateTo)
{
    QStringList serialNumbers;
    RecordConnection connection(QStringLiteral("patientDB_serialNumbers"), dataDir,
                                RecordConnection::Use::Read);
    if (!connection.open())
        return serialNumbers;
    QSqlQuery query(connection.db());
    query.setForwardOnly(true);
    // Without day bounds the index on the serial numbers holds the answer: it is
    // walked from one serial number to the next greater one, a seek per device rather
    // than a pass over every result. NULL comes first, as DISTINCT and ORDER BY give it.
    const bool bounded = !dateFrom.isEmpty() || !dateTo.isEmpty();
    if (!(bounded
              ? execBound(query,
                          QStringLiteral("SELECT DISTINCT device_serial_number FROM results WHERE %1 "
                                         "ORDER BY device_serial_number ASC")
                              .arg(dayBounds(QStringLiteral("datetime"))),
                          {dateFrom, dateFrom, dateTo, dateTo})
              : execBound(query, QStringLiteral(
                                     "WITH RECURSIVE serials(sn) AS ("
                                     "SELECT MIN(device_serial_number) FROM results UNION ALL "
                                     "SELECT (SELECT MIN(device_serial_number) FROM results "
                                     "WHERE device_serial_number > sn) FROM serials WHERE sn IS NOT NULL) "
                                     "SELECT NULL WHERE EXISTS (SELECT 1 FROM results "
                                     "WHERE device_serial_number IS NULL) "
                                     "UNION ALL SELECT sn FROM serials WHERE sn IS NOT NULL"))))
        return serialNumbers;
    while (query.next())
        serialNumbers << query.value(0).toString();
    return serialNumbers;
}

int DbController::getConnectedResetIndex(QString dataDir, QString serialNumber)
{
    if (serialNumber.isEmpty())
        return 0;
    RecordConnection connection(QStringLiteral("patientDB_resetIdx"), dataDir, RecordConnection::Use::Read);
    if (!connection.open())
        return 0;
    QSqlQuery query(connection.db());
    if (!execBound(query,
                   QStringLiteral("SELECT reset_index FROM results WHERE device_serial_number = ? "
                                  "ORDER BY reset_index DESC LIMIT 1"),
                   {serialNumber}) ||
        !query.next())
        return 0;
    return query.value(0).toInt();
}
