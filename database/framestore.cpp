// Storing one synchronised frame page: DbController::storeFramePage.
//
// A page that cannot be stored, or that belongs to no stored result, ends with a
// non-empty status (with the fault SQLite's result code names) and leaves the database
// as it was, so the page can be asked for again instead of being counted as stored.
#include "dbcontroller.h"
#include "frametablewriter.h"
#include "sqlitefault.h"
#include "sqlwritetransaction.h"
#include "storeconnection.h"

#include <QSqlError>

#include <optional>

namespace {
QString failure(const QString& what, const QString& error)
{
    return QStringLiteral("processFrameData: ") + what +
           (error.trimmed().isEmpty() ? QString() : QStringLiteral(": ") + error);
}

// The id of the first row `sql` selects with the bound values (whole numbers and texts);
// 0 when none or when the lookup fails (with the reason in *error).
qint64 lookUp(StoreConnection& connection, const QString& sql, const QVariantList& values, QString* error)
{
    SqliteStatement* const query = connection.native(sql, error);
    if (!query)
        return 0;
    for (int i = 0; i < values.size(); ++i)
        query->bind(i + 1, values.at(i));
    const qint64 id = query->next() ? query->int64(0) : 0;
    if (!query->ok())
        *error = query->errorText();
    query->reset();
    return id;
}

// The result of a page by the device's keys: by its patient id, or else (what some
// pages carry in its place) by the device's result id.
const QString& keyLookUpSql(int idColumn)
{
    static const QString sql[2] = {
        QStringLiteral("SELECT id FROM results WHERE device_serial_number = ? AND reset_index = ? AND "
                       "patient_id = ? AND TRIM(eye) = ? AND measurement_number = ? LIMIT 1"),
        QStringLiteral("SELECT id FROM results WHERE device_serial_number = ? AND reset_index = ? AND "
                       "device_result_id = ? AND TRIM(eye) = ? AND measurement_number = ? LIMIT 1")};
    return sql[idColumn];
}
} // namespace

DbController::StoreStatus DbController::storeFramePage(const QString& dataDir, const FramesHandOver& handOver,
                                                       StoreConnection* held)
{
    const FramePage keys = handOver.pages.value(0);
    const int patientId = keys.patientId;
    // Stored as text even when the page names no eye: a null text would be bound as NULL.
    const QString eye = keys.eye.isNull() ? QStringLiteral("") : keys.eye.trimmed();
    const int measurementNumber = keys.measurementNumber;
    const bool keyComplete = patientId >= 0 && !eye.isEmpty() && measurementNumber >= 0;

    int resultsId = handOver.resultsId;
    if (resultsId < 1)
        resultsId = keys.resultsId;
    if (resultsId < 1 && !keyComplete)
        return StoreStatus::failure(QStringLiteral("missing measurement key fields"), 0);

    std::optional<StoreConnection> own;
    StoreConnection& connection =
        held && held->isOpen() ? *held : own.emplace(QStringLiteral("frameDB"), databaseFilePath(dataDir));
    if (!connection.open()) {
        const QSqlError error = connection.db().lastError();
        return StoreStatus::failure(error.text().trimmed().isEmpty()
                                        ? QStringLiteral("processFrameData: cannot open the database")
                                        : error.text(),
                                    SqliteFault::codeOf(error));
    }
    // The code of the call that has just failed on the connection: read before the
    // transaction's rollback.
    const auto failed = [&connection](const QString& text) {
        return StoreStatus::failure(text, SqliteFault::lastCode(connection.db()));
    };
    // The result is looked up inside the page's transaction: the lookups need no read
    // transaction of their own, and the result cannot go between lookup and store.
    SqlWriteTransaction transaction(connection);
    if (!transaction.begin())
        return StoreStatus::failure(
            failure(QStringLiteral("failed to start transaction"), transaction.lastError()),
            transaction.lastErrorCode());

    qint64 resolved = 0;
    QString lookupError;
    if (resultsId >= 1)
        resolved = lookUp(connection, QStringLiteral("SELECT id FROM results WHERE id = ? LIMIT 1"),
                          {resultsId}, &lookupError);
    for (int idColumn = 0; idColumn < 2 && resolved == 0 && keyComplete; ++idColumn)
        resolved = lookUp(connection, keyLookUpSql(idColumn),
                          {handOver.serialNumber, handOver.resetIndex, patientId, eye, measurementNumber},
                          &lookupError);
    if (resolved == 0) {
        if (lookupError.isEmpty())
            return StoreStatus::failure(QStringLiteral("processFrameData: no result matches the frame page"),
                                        0);
        return failed(failure(QStringLiteral("result lookup failed"), lookupError));
    }

    {
        FrameTableWriter& writer = connection.frames();
        const FrameTableWriter::Owner owner{patientId, eye, measurementNumber, int(resolved)};
        for (const FramePage& page : handOver.pages) {
            if (!page.isEmpty() && !writer.store(page, owner, handOver.frameOffset == 0))
                return failed(failure(QStringLiteral("failed to store the frames"), writer.lastError()));
        }
    }
    if (!transaction.commit()) {
        const QString error = transaction.lastError();
        return StoreStatus::failure(
            error.trimmed().isEmpty() ? QStringLiteral("processFrameData: failed to commit") : error,
            transaction.lastErrorCode());
    }
    return {};
}
