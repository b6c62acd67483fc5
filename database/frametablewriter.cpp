#include "frametablewriter.h"

#include <QStringList>
#include <QVarLengthArray>

#include <sqlite3.h>

#include <cmath>

namespace {
QString tableOf(FramePage::Kind kind)
{
    return kind == FramePage::Aberrometry ? QStringLiteral("aberrometry_db")
                                          : QStringLiteral("keratometry_db");
}

// Inserts `rows` frames in one statement: patient_id, eye, measurement_number and
// results_id are the parameters ?1 to ?4, shared by the rows; the frame columns before
// `zeroFrom` are bound row after row from ?5 on, and those from `zeroFrom` on are
// written as the constant 0. The rows are inserted in their order.
QByteArray insertSql(FramePage::Kind kind, int zeroFrom, int rows)
{
    const QStringList& frameColumns = FramePage::columns(kind);
    QStringList columns{QStringLiteral("patient_id"), QStringLiteral("eye"),
                        QStringLiteral("measurement_number")};
    columns << frameColumns << QStringLiteral("results_id");
    QStringList constants;
    for (int column = zeroFrom; column < frameColumns.size(); ++column)
        constants << (FramePage::isWholeNumberColumn(kind, column) ? QStringLiteral("0")
                                                                   : QStringLiteral("0.0"));
    const QString tail =
        (constants.isEmpty() ? QString() : QLatin1Char(',') + constants.join(QLatin1Char(','))) +
        QStringLiteral(",?4)");
    QString sql =
        QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(tableOf(kind), columns.join(QLatin1Char(',')));
    int parameter = 5;
    for (int row = 0; row < rows; ++row) {
        sql += row == 0 ? QStringLiteral("(?1,?2,?3") : QStringLiteral(",(?1,?2,?3");
        for (int column = 0; column < zeroFrom; ++column)
            sql += QStringLiteral(",?") + QString::number(parameter++);
        sql += tail;
    }
    return sql.toUtf8();
}

// The first frame column from which every frame of the page holds 0.
int zeroColumnsFrom(const FramePage& page)
{
    const int columnCount = int(FramePage::columns(page.kind()).size());
    int zeroFrom = 0;
    for (int i = 0; i < page.frameCount() && zeroFrom < columnCount; ++i) {
        const double* values = page.frame(i);
        int end = columnCount;
        while (end > zeroFrom && values[end - 1] == 0.0)
            --end;
        zeroFrom = end;
    }
    return zeroFrom;
}
} // namespace

FrameTableWriter::FrameTableWriter(QSqlDatabase& db)
    : m_db(db)
{
    if (sqlite3* handle = SqliteStatement::handleOf(db))
        m_parameterLimit = sqlite3_limit(handle, SQLITE_LIMIT_VARIABLE_NUMBER, -1);
}

bool FrameTableWriter::fail(const SqliteStatement& statement)
{
    m_lastError = statement.errorText();
    return false;
}

int FrameTableWriter::rowsPerInsert(int zeroFrom) const
{
    // As many rows as the connection's limit of parameters lets one statement carry.
    int rows = kMaxRowsPerInsert;
    while (rows > 1 && kOwnerParameters + rows * zeroFrom > m_parameterLimit)
        rows /= 2;
    return rows;
}

SqliteStatement* FrameTableWriter::insertFor(FramePage::Kind kind, int zeroFrom, int rows)
{
    const int key = (int(kind) * 64 + zeroFrom) * 64 + rows;
    if (const auto found = m_inserts.constFind(key); found != m_inserts.constEnd())
        return found->get();
    auto insert =
        std::make_shared<SqliteStatement>(m_db, insertSql(kind, zeroFrom, rows), SqliteStatement::Use::Kept);
    if (!insert->ok()) {
        fail(*insert);
        return nullptr;
    }
    return m_inserts.insert(key, std::move(insert))->get();
}

bool FrameTableWriter::store(const FramePage& page, const Owner& owner, bool replace)
{
    const FramePage::Kind kind = page.kind();
    if (replace) {
        std::unique_ptr<SqliteStatement>& remove = m_delete[kind];
        if (!remove || !remove->ok())
            remove = std::make_unique<SqliteStatement>(
                m_db, QStringLiteral("DELETE FROM %1 WHERE results_id = ?1").arg(tableOf(kind)).toUtf8(),
                SqliteStatement::Use::Kept);
        remove->bind(1, owner.resultsId);
        if (!remove->exec())
            return fail(*remove);
    }
    // Columns that are 0 throughout the page (the Zernike terms, which the device's
    // aberrometry frames do not carry) are not bound frame by frame.
    const int zeroFrom = zeroColumnsFrom(page);
    // Which columns hold whole numbers, looked up once for the page.
    QVarLengthArray<bool, 64> wholeNumber(zeroFrom);
    for (int column = 0; column < zeroFrom; ++column)
        wholeNumber[column] = FramePage::isWholeNumberColumn(kind, column);
    // The frames go in statements of several rows each (a power of two, the largest
    // that the frames left fill): a statement's own cost, and the table's AUTOINCREMENT
    // counter, which is read and written once per statement, are paid once for many
    // frames rather than for each.
    const int mostRows = rowsPerInsert(zeroFrom);
    for (int first = 0; first < page.frameCount();) {
        int rows = mostRows;
        while (rows > page.frameCount() - first)
            rows /= 2;
        SqliteStatement* const insert = insertFor(kind, zeroFrom, rows);
        if (!insert)
            return false;
        insert->bind(1, owner.patientId);
        insert->bind(2, QVariant(owner.eye));
        insert->bind(3, owner.measurementNumber);
        insert->bind(4, owner.resultsId);
        int parameter = kOwnerParameters + 1;
        for (int i = first; i < first + rows; ++i) {
            const double* values = page.frame(i);
            for (int column = 0; column < zeroFrom; ++column, ++parameter) {
                if (wholeNumber[column])
                    insert->bind(parameter, FramePage::wholeNumber(values[column], 0));
                else if (std::isfinite(values[column]))
                    insert->bind(parameter, values[column] + 0.0); // no negative zero
                else
                    insert->bindNull(parameter);
            }
        }
        if (!insert->exec())
            return fail(*insert);
        first += rows;
    }
    return true;
}
