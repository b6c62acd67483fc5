// Storing the result records of one "database" packet: DbController::storeRecords and
// DbController::createResultInsertQuery.
//
// The packet is one transaction: when anything of it cannot be stored (a duplicate
// check, a row, an inline frame, the commit) the whole packet is rolled back and the
// status says why, in SQLite's words, with the fault its result code names, so the
// synchronisation can store it again; nothing is half stored.
#include "columnnames.h"
#include "dbconnection.h"
#include "dbcontroller.h"
#include "frametablewriter.h"
#include "jsonvalues.h"
#include "sqlitefault.h"
#include "sqlwritetransaction.h"
#include "storeconnection.h"
#include "storeddatetime.h"

#include <QJsonArray>
#include <QSqlError>
#include <QSqlQuery>

#include <optional>

namespace {
// Compact records cut the device's result id to 16 bits and drop the seconds, so an id
// alone does not identify a result: a stored row is the same result only when the
// device patient, eye, measurement number and time (to the minute) agree as well.
bool isSameResult(const QSqlQuery& stored, const QJsonObject& record)
{
    const t_ColumnNames c;
    // The positions follow the column order of the duplicate check in storeRecords: 0 is the row
    // id, then patient_id, eye, measurement_number and datetime. A column added to that SELECT has
    // to go at its end, or these comparisons read the wrong one.
    if (stored.value(1).toInt() != JsonValues::integer(record, c.patient_id, 0) ||
        stored.value(2).toString() != JsonValues::text(record, c.eye) ||
        stored.value(3).toInt() != JsonValues::integer(record, c.measurement_number, 0))
        return false;
    const QString storedText = stored.value(4).toString();
    const QString recordText = JsonValues::text(record, c.datetime);
    const QDateTime a = StoredDateTime::parse(storedText);
    const QDateTime b = StoredDateTime::parse(recordText);
    // A text that does not parse has no minute to compare, so the trimmed texts decide. The same
    // unreadable text sent twice still counts as one result, while a readable and an unreadable
    // one count as two.
    if (!a.isValid() || !b.isValid())
        return storedText.trimmed() == recordText.trimmed();
    // Seconds are left out: 10:15:42 stored and 10:15:00 received are the same result, 10:15:59
    // and 10:16:00 are not.
    return a.date() == b.date() && a.time().hour() == b.time().hour() &&
           a.time().minute() == b.time().minute();
}

QString orFallback(const QString& text, const QString& fallback)
{
    // Blanks alone count as no text, but a text that has any content is returned untrimmed.
    return text.trimmed().isEmpty() ? fallback : text;
}

const QString& insertSql()
{
    // Built on the first call and shared afterwards, so the statement that storeRecords prepares
    // and the one createResultInsertQuery returns have the same text.
    static const QString sql = [] {
        const QString columns = DbController::createResultsColNames();
        // One placeholder per comma-separated name: "a,b,c" gives "?,?,?". A column expression
        // that itself holds a comma would be counted twice.
        const qsizetype count = columns.split(QLatin1Char(',')).size();
        return QStringLiteral("INSERT INTO results (%1) VALUES (%2)")
            .arg(columns, QStringList(count, QStringLiteral("?")).join(QLatin1Char(',')));
    }();
    return sql;
}

const QStringList& zernikeKeys()
{
    static const QStringList keys = [] {
        QStringList list;
        // The keys run from zk1 to zk21 in rising order, which is also the order in which their
        // values are bound.
        for (int i = 1; i <= 21; ++i)
            list << QStringLiteral("zk%1").arg(i);
        return list;
    }();
    return keys;
}
} // namespace

DbController::ResultInsert DbController::createResultInsertQuery(const QJsonObject& record,
                                                                 const QString& serialNumber, int resetIndex)
{
    using namespace JsonValues;
    // Values are bound by position alone, so their order here must be that of the names in
    // createResultsColNames. There are 64: 22 up to m_chern, 21 for the zk keys and 21 after them.
    // A new column needs its name and its value added at the same place in both lists.
    const t_ColumnNames c;
    QVariantList v;
    v.reserve(64);
    v << serialNumber << integer(record, c.id, 0) << integer(record, c.patient_id, 0)
      << text(record, c.datetime) << text(record, c.eye) << integer(record, c.measurement_number, 0)
      << integer(record, c.acq_time, 10) << integer(record, c.abe_cam_frame_rate, 8)
      << integer(record, c.ker_cam_frame_rate, 17);
    // A record without a distance stores NULL, so that it stays apart from a measured distance of
    // 0.
    v << (record.contains(QStringLiteral("distance")) ? realSignificant6(record, QStringLiteral("distance"))
                                                      : QVariant(QMetaType::fromType<double>()));
    v << realSignificant6(record, c.sphere) << realSignificant6(record, c.cylinder)
      << integer(record, c.axis, 0) << realSignificant6(record, c.se);
    for (const QString* key :
         {&c.m, &c.j0, &c.j45, &c.pupil, &c.x_center, &c.y_center, &c.num_spots, &c.m_chern})
        v << realDecimals6(record, *key);
    for (const QString& key : zernikeKeys())
        v << realDecimals6(record, key);
    v << integer(record, c.k_error_type, 0);
    for (const QString* key : {&c.k1_mm, &c.k2_mm, &c.k1_diopter, &c.k2_diopter})
        v << realSignificant6(record, *key);
    v << integer(record, c.k1_axis, 0) << integer(record, c.k2_axis, 0);
    for (const QString* key : {&c.k_avg_mm, &c.k_avg_diopter, &c.k_cyl_diopter})
        v << realSignificant6(record, *key);
    v << integer(record, c.k_cyl_axis, 0);
    for (const QString* key : {&c.k_pupil, &c.k_pupil_max, &c.k_pupil_min, &c.k_pupil_std})
        v << realSignificant6(record, *key);
    // The reset index, like the serial number at the front, comes from the caller and not from the
    // record. The duplicate check searches by these same two values, so a row stored with others
    // would not be found again.
    v << integer(record, c.measure_mode, 0) << resetIndex << text(record, c.softwareVersion)
      << integer(record, c.is_fogging, 0) << integerOrNull(record, QStringLiteral("temporal_rxs_count"), 0)
      << integerOrNull(record, QStringLiteral("temporal_ker_count"), 0);
    return {insertSql(), v};
}

DbController::StoreStatus DbController::storeRecords(const QString& dataDir, const RecordsHandOver& handOver,
                                                     StoreConnection* held)
{
    // A packet with no records ends here with the same default status as a completed store, before
    // a connection is opened or a transaction begun.
    const QJsonValue database = handOver.packet.value(QStringLiteral("database"));
    if (!database.isArray() || database.toArray().isEmpty())
        return {};
    const QJsonArray records = database.toArray();

    // Filled only when the caller holds no open connection. It is declared before the transaction
    // and so destroyed after it, which keeps the connection alive while an unfinished transaction
    // is undone.
    std::optional<StoreConnection> own;
    StoreConnection& connection =
        held && held->isOpen() ? *held : own.emplace(QStringLiteral("patientDB"), databaseFilePath(dataDir));
    if (!connection.open())
        return StoreStatus::failure(
            orFallback(connection.db().lastError().text(), QStringLiteral("Failed to open the database")),
            SqliteFault::codeOf(connection.db().lastError()));
    // The code of the call that has just failed on the connection: read before the
    // transaction's rollback.
    const auto failed = [&connection](const QString& text) {
        // For failures that reach this method as a text only, from preparing a statement or
        // storing frames. Those of a query's exec take the code from the query's own error
        // instead.
        return StoreStatus::failure(text, SqliteFault::lastCode(connection.db()));
    };

    // Begun before the first duplicate check, so that checks and inserts belong to one unit. A
    // record that occurs twice in the packet finds its own first row, inserted moments earlier on
    // this connection, and adds no second one.
    SqlWriteTransaction transaction(connection);
    if (!transaction.begin())
        return StoreStatus::failure(QStringLiteral("Failed to start database transaction: ") +
                                        transaction.lastError(),
                                    transaction.lastErrorCode());

    QString prepareError;
    // Both statements are prepared once here and run again for each record with new values. A null
    // pointer means the preparation failed, so neither may be used before its check.
    QSqlQuery* const duplicateCheck = connection.prepared(
        QStringLiteral("SELECT id, patient_id, eye, measurement_number, datetime FROM results "
                       "WHERE device_serial_number = ? AND reset_index = ? AND device_result_id = ?"),
        &prepareError);
    if (!duplicateCheck)
        return failed(orFallback(prepareError, QStringLiteral("Failed to prepare the duplicate check")));
    QSqlQuery* const resultInsert = connection.prepared(insertSql(), &prepareError);
    if (!resultInsert)
        return failed(orFallback(prepareError, QStringLiteral("Failed to prepare the result insert")));
    QSqlQuery& duplicate = *duplicateCheck;
    QSqlQuery& insert = *resultInsert;
    FrameTableWriter& frames = connection.frames();

    const t_ColumnNames c;
    for (const QJsonValue& element : records) {
        const QJsonObject record = element.toObject();
        const int deviceResultId = JsonValues::integer(record, c.id, 0);

        duplicate.bindValue(0, handOver.serialNumber);
        duplicate.bindValue(1, handOver.resetIndex);
        duplicate.bindValue(2, deviceResultId);
        // A check that cannot run says nothing about the record: inserting it anyway
        // could store it twice, so the packet fails instead.
        if (!duplicate.exec())
            return StoreStatus::failure(
                QStringLiteral("Duplicate check failed: ") +
                    orFallback(duplicate.lastError().text(), QStringLiteral("unknown error")),
                SqliteFault::codeOf(duplicate.lastError()));
        // 0 stands for "no stored row found yet"; the ids SQLite assigns by itself start at 1.
        qint64 resultsId = 0;
        bool idSeenBefore = false;
        // Several rows may share the cut id, so they are tried until one matches in full. The id
        // is tested before next(), which ends the search at the match.
        while (resultsId == 0 && duplicate.next()) {
            idSeenBefore = true;
            if (isSameResult(duplicate, record))
                resultsId = duplicate.value(0).toLongLong();
        }
        // The loop can stop with rows still to come. Finishing ends the SELECT, so it holds no
        // cursor on the table while a row is inserted and can be bound again for the next record.
        duplicate.finish();
        // For example, id 70000 cut to 16 bits is 4464, which an earlier result may already have
        // as its real id.
        if (resultsId == 0 && idSeenBefore)
            qWarning() << "[DbController] Device result id" << deviceResultId
                       << "already belongs to a different result (compact records carry 16-bit ids);"
                          " storing it as a new result";

        // A result already stored keeps its row unchanged; only its frames are handed over again
        // below.
        if (resultsId == 0) {
            const ResultInsert row =
                createResultInsertQuery(record, handOver.serialNumber, handOver.resetIndex);
            // Only the values are used, since the prepared statement has the same SQL. Each run
            // binds every position anew, so nothing of the previous record remains.
            for (int i = 0; i < row.values.size(); ++i)
                insert.bindValue(i, row.values.at(i));
            if (!insert.exec())
                return StoreStatus::failure(
                    orFallback(insert.lastError().text(), QStringLiteral("Failed to insert a result record")),
                    SqliteFault::codeOf(insert.lastError()));
            resultsId = insert.lastInsertId().toLongLong();
        }

        // Built for new and known results alike, with the id of the row just inserted or of the
        // one found, so frames arriving in a later packet still join their result.
        const FrameTableWriter::Owner owner{
            JsonValues::integer(record, c.patient_id, 0), JsonValues::text(record, c.eye),
            JsonValues::integer(record, c.measurement_number, 0), int(resultsId)};
        for (const FramePage::Kind kind : {FramePage::Aberrometry, FramePage::Keratometry}) {
            const FramePage page = FramePage::fromJson(record, kind);
            // An empty page is skipped rather than stored, so a record without frames does not
            // touch those stored earlier. A page that fails gives up the whole packet, including
            // the rows already inserted.
            if (!page.isEmpty() && !frames.store(page, owner, /*replace*/ true))
                return failed(QStringLiteral("Failed to store the frames of a result record: ") +
                              frames.lastError());
        }
    }

    // Each return before this point leaves the transaction uncommitted, and with it all rows and
    // frames of the packet.
    if (!transaction.commit())
        return StoreStatus::failure(QStringLiteral("Failed to commit database transaction: ") +
                                        transaction.lastError(),
                                    transaction.lastErrorCode());
    return {};
}
