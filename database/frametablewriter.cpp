#include "frametablewriter.h"

#include <QStringList>
#include <QVarLengthArray>

#include <cmath>

namespace {
QString tableOf(FramePage::Kind kind)
{
    return kind == FramePage::Aberrometry ? QStringLiteral("aberrometry_db")
                                          : QStringLiteral("keratometry_db");
}

// patient_id, eye, measurement_number, the page's frame columns, results_id, each bound
// to the parameter of its position (?1 to ?N). The frame columns from `zeroFrom` on are
// written as the constant 0.
QString insertSql(FramePage::Kind kind, int zeroFrom)
{
    const QStringList& frameColumns = FramePage::columns(kind);
    QStringList columns{QStringLiteral("patient_id"), QStringLiteral("eye"),
                        QStringLiteral("measurement_number")};
    columns << frameColumns << QStringLiteral("results_id");
    QStringList values;
    for (int i = 1; i <= columns.size(); ++i)
        values << QStringLiteral("?%1").arg(i);
    for (int column = zeroFrom; column < frameColumns.size(); ++column)
        values[3 + column] =
            FramePage::isWholeNumberColumn(kind, column) ? QStringLiteral("0") : QStringLiteral("0.0");
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(tableOf(kind), columns.join(QLatin1Char(',')), values.join(QLatin1Char(',')));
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
{}

bool FrameTableWriter::fail(const SqliteStatement& statement)
{
    m_lastError = statement.errorText();
    return false;
}

SqliteStatement* FrameTableWriter::insertFor(FramePage::Kind kind, int zeroFrom)
{
    const int key = int(kind) * 64 + zeroFrom;
    if (const auto found = m_inserts.constFind(key); found != m_inserts.constEnd())
        return found->get();
    auto insert = std::make_shared<SqliteStatement>(m_db, insertSql(kind, zeroFrom).toUtf8(),
                                                    SqliteStatement::Use::Kept);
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
    SqliteStatement* const prepared = insertFor(kind, zeroFrom);
    if (!prepared)
        return false;
    SqliteStatement& insert = *prepared;
    const int columnCount = int(FramePage::columns(kind).size());
    // The owner's values are the same in every row, and a bound value stays bound
    // from one execution to the next.
    insert.bind(1, owner.patientId);
    insert.bind(2, QVariant(owner.eye));
    insert.bind(3, owner.measurementNumber);
    insert.bind(4 + columnCount, owner.resultsId);
    // Which columns hold whole numbers, looked up once for the page.
    QVarLengthArray<bool, 64> wholeNumber(zeroFrom);
    for (int column = 0; column < zeroFrom; ++column)
        wholeNumber[column] = FramePage::isWholeNumberColumn(kind, column);
    for (int i = 0; i < page.frameCount(); ++i) {
        const double* values = page.frame(i);
        for (int column = 0; column < zeroFrom; ++column) {
            const int parameter = 4 + column;
            if (wholeNumber[column])
                insert.bind(parameter, FramePage::wholeNumber(values[column], 0));
            else if (std::isfinite(values[column]))
                insert.bind(parameter, values[column] + 0.0); // no negative zero
            else
                insert.bindNull(parameter);
        }
        if (!insert.exec())
            return fail(insert);
    }
    return true;
}
