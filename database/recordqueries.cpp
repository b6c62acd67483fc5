// The queries of the Patient Log's records list and of its serial-number filter.
//
// Study ids and names are stored enciphered, so the text filter is matched in memory
// after decipherment. The rows are built as the maps the screens take, each text
// deciphered once per query however many rows share it.
#include "boundquery.h"
#include "dbcontroller.h"
#include "deploymentsettings.h"
#include "fieldcipher.h"
#include "recordconnection.h"
#include "storeddatetime.h"

#include <QHash>
#include <QSqlQuery>

#include <algorithm>
#include <utility>

namespace {
// The text before the first blank: the day of a stored date-time.
QString datePart(const QString& dateTime)
{
    const qsizetype blank = dateTime.indexOf(QLatin1Char(' '));
    return blank < 0 ? dateTime : dateTime.left(blank);
}

QVariantMap logRow(const LogRecord& record)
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
    *it++ = record.date;
    *it++ = record.isConnected;
    *it++ = record.patientId;
    *it++ = record.patientName;
    *it++ = record.resetIndex;
    *it++ = record.serialNumber;
    *it = record.studyId;
    return row;
}

QVariantList logRows(const QList<LogRecord>& records)
{
    QVariantList rows;
    rows.reserve(records.size());
    for (const LogRecord& record : records)
        rows.append(logRow(record));
    return rows;
}

// Deciphers stored texts with one key, each distinct text once.
class Decipherer
{
public:
    Decipherer()
        : m_cipher(DeploymentSettings::fieldCipherPassphrase())
    {}

    QString operator()(const QString& stored)
    {
        auto it = m_plain.constFind(stored);
        if (it == m_plain.constEnd())
            it = m_plain.insert(stored, m_cipher.decrypt(stored));
        return *it;
    }

private:
    const FieldCipher m_cipher;
    QHash<QString, QString> m_plain;
};

// Day bounds "yyyy-MM-dd" on a date column, each skipped when its bound is empty.
// Binds: from, from, to, to.
QString dayBounds(const QString& column)
{
    const QString day = StoredDateTime::sqlDay(column);
    return QStringLiteral("(COALESCE(?, '') = '' OR %1 >= ?) AND (COALESCE(?, '') = '' OR %1 <= ?)").arg(day);
}

// One result set (device patient number, serial number, reset index).
struct ResultSet
{
    int patientId = 0;
    QString serialNumber;
    int resetIndex = 0;
    QString lastDateTime;  // as stored, of its latest result by date
    QString storedStudyId; // of its newest stored result
    QString customId;      // of its newest stored result
    qint64 newestId = 0;   // the id of its newest stored result
};

// Whether stored date a is later than b in the order of StoredDateTime::sortable,
// without making either key when both have one of the stored forms.
bool laterThan(QStringView a, QStringView b)
{
    const auto stored = [](QStringView text) {
        return (text.size() == 16 || text.size() == 19) && text[2] == QLatin1Char('/') &&
               text[5] == QLatin1Char('/') && text[10] == QLatin1Char(' ');
    };
    if (a.size() != b.size() || !stored(a) || !stored(b))
        return StoredDateTime::sortable(a) > StoredDateTime::sortable(b);
    // The parts of the key in its order: year, month, day, then the time.
    const qsizetype time = a.size() - 10;
    for (const auto& [from, length] : {std::pair<qsizetype, qsizetype>{6, 4}, {3, 2}, {0, 2}, {10, time}}) {
        const int order = a.mid(from, length).compare(b.mid(from, length));
        if (order != 0)
            return order > 0;
    }
    return false;
}

// The stored text of the latest of the date texts joined by `separator`.
QString latestOf(const QString& joined, QChar separator)
{
    QStringView latest;
    for (const QStringView text : QStringView(joined).split(separator)) {
        if (latest.isNull() || laterThan(text, latest))
            latest = text;
    }
    return latest.toString();
}

// The result sets of the serial number (all when it is empty) whose latest day lies
// within the bounds, the set whose newest result was stored last first. SQL groups
// the results and joins their date texts; the latest date is found here, as
// rearranging every date text in SQL costs more than the rest of the query, and so is
// the order, which SQLite would sort with every joined text.
QList<ResultSet> resultSets(QSqlDatabase& db, const QString& serialNumber, const QString& dateFrom,
                            const QString& dateTo)
{
    const QString separator(QChar(0x1f));
    QList<ResultSet> sets;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // With MAX(id) the only MIN or MAX, study_ID and custom_id come from that result.
    if (!execBound(query,
                   QStringLiteral("SELECT patient_id, device_serial_number, reset_index, "
                                  "GROUP_CONCAT(datetime, ?), MAX(id) AS newest_id, study_ID, custom_id "
                                  "FROM results WHERE (COALESCE(?, '') = '' OR device_serial_number = ?) "
                                  "GROUP BY patient_id, device_serial_number, reset_index"),
                   {separator, serialNumber, serialNumber}))
        return sets;
    const bool bounded = !dateFrom.isEmpty() || !dateTo.isEmpty();
    while (query.next()) {
        QString latest = latestOf(query.value(3).toString(), separator.front());
        if (bounded) {
            const QString day = StoredDateTime::sortable(latest).left(10);
            if ((!dateFrom.isEmpty() && day < dateFrom) || (!dateTo.isEmpty() && day > dateTo))
                continue;
        }
        sets.append(ResultSet{query.value(0).toInt(), query.value(1).toString(), query.value(2).toInt(),
                              std::move(latest), query.value(5).toString(), query.value(6).toString(),
                              query.value(4).toLongLong()});
    }
    // Ids are unique, so the order is total.
    std::sort(sets.begin(), sets.end(),
              [](const ResultSet& a, const ResultSet& b) { return a.newestId > b.newestId; });
    return sets;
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
    Decipherer decipher;
    const QList<ResultSet> sets = resultSets(db, snFilter, dateFrom, dateTo);
    rows.reserve(sets.size());
    const QString noName = QStringLiteral("-");
    for (const ResultSet& set : sets) {
        QString studyId = decipher(set.storedStudyId);
        if (!filter.isEmpty() &&
            !anyContains(filter, {studyId, set.serialNumber, set.customId, set.lastDateTime}))
            continue;
        const bool connected = !connectedSN.isEmpty() && connectedSN == set.serialNumber;
        rows.append(LogRecord{set.patientId, noName, datePart(set.lastDateTime), set.resetIndex,
                              set.serialNumber, std::move(studyId), connected});
    }
    return rows;
}

QList<LogRecord> patientRows(QSqlDatabase& db, const QString& filter, const QString& dateFrom,
                             const QString& dateTo)
{
    QList<LogRecord> rows;
    Decipherer decipher;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!execBound(query,
                   QStringLiteral("SELECT study_ID, patient_name, last_datetime FROM patients WHERE %1 "
                                  "ORDER BY rowid DESC")
                       .arg(dayBounds(QStringLiteral("last_datetime"))),
                   {dateFrom, dateFrom, dateTo, dateTo}))
        return rows;
    while (query.next()) {
        const QString studyId = decipher(query.value(0).toString());
        const QString name = decipher(query.value(1).toString());
        const QString lastDateTime = query.value(2).toString();
        if (!filter.isEmpty() && !anyContains(filter, {studyId, name, lastDateTime}))
            continue;
        rows.append(LogRecord{0, name, datePart(lastDateTime), 0, QString(), studyId, false});
    }
    return rows;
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
    Decipherer decipher;
    for (const ResultSet& set : resultSets(connection.db(), QString(), QString(), QString())) {
        const QString studyId = decipher(set.storedStudyId);
        if (!studyId.isEmpty() && studyId != QLatin1String("-"))
            continue;
        const QString date = datePart(set.lastDateTime);
        // The device patient number as the screens show it.
        const QString shownNumber = QStringLiteral("%1").arg(set.patientId, 4, 10, QLatin1Char('0'));
        if (!filter.isEmpty() && !anyContains(filter, {set.serialNumber, shownNumber, date}))
            continue;
        rows.append(logRow(LogRecord{set.patientId, QStringLiteral("-"), date, set.resetIndex,
                                     set.serialNumber, studyId, false}));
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
    if (!execBound(query,
                   QStringLiteral("SELECT DISTINCT device_serial_number FROM results WHERE %1 "
                                  "ORDER BY device_serial_number ASC")
                       .arg(dayBounds(QStringLiteral("datetime"))),
                   {dateFrom, dateFrom, dateTo, dateTo}))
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
