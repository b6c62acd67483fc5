#include "frametablewriter.h"

#include "jsonvalues.h"

#include <QSqlError>
#include <QStringList>

namespace {
QString tableOf(FramePage::Kind kind)
{
    return kind == FramePage::Aberrometry ? QStringLiteral("aberrometry_db")
                                          : QStringLiteral("keratometry_db");
}

// The names of the insert's placeholders, ":p0", ":p1" and on. Qt binds a value by its
// placeholder's name without formatting one per value, as binding by position does.
const QStringList& placeholders()
{
    static const QStringList names = [] {
        QStringList list;
        for (int i = 0; i < 40; ++i)
            list << QStringLiteral(":p%1").arg(i);
        return list;
    }();
    return names;
}

// patient_id, eye, measurement_number, the page's frame columns, results_id. The frame
// columns from `zeroFrom` on are written as the constant 0.
QString insertSql(FramePage::Kind kind, int zeroFrom)
{
    const QStringList& frameColumns = FramePage::columns(kind);
    QStringList columns{QStringLiteral("patient_id"), QStringLiteral("eye"),
                        QStringLiteral("measurement_number")};
    columns << frameColumns << QStringLiteral("results_id");
    Q_ASSERT(columns.size() <= placeholders().size());
    QStringList values = placeholders().mid(0, columns.size());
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
    , m_delete{QSqlQuery(db), QSqlQuery(db)}
{}

bool FrameTableWriter::fail(const QSqlQuery& query)
{
    m_lastError = query.lastError().text();
    if (m_lastError.trimmed().isEmpty())
        m_lastError = QStringLiteral("frame statement failed");
    return false;
}

QSqlQuery* FrameTableWriter::insertFor(FramePage::Kind kind, int zeroFrom)
{
    const int key = int(kind) * 64 + zeroFrom;
    if (const auto found = m_inserts.find(key); found != m_inserts.end())
        return &found.value();
    QSqlQuery insert(m_db);
    if (!insert.prepare(insertSql(kind, zeroFrom))) {
        fail(insert);
        return nullptr;
    }
    return &m_inserts.insert(key, insert).value();
}

bool FrameTableWriter::store(const FramePage& page, const Owner& owner, bool replace)
{
    const FramePage::Kind kind = page.kind();
    if (replace) {
        QSqlQuery& remove = m_delete[kind];
        if (!m_deletePrepared[kind] &&
            !remove.prepare(QStringLiteral("DELETE FROM %1 WHERE results_id = ?").arg(tableOf(kind))))
            return fail(remove);
        m_deletePrepared[kind] = true;
        remove.bindValue(0, owner.resultsId);
        if (!remove.exec())
            return fail(remove);
    }
    // Columns that are 0 throughout the page (the Zernike terms, which the device's
    // aberrometry frames do not carry) are not bound frame by frame.
    const int zeroFrom = zeroColumnsFrom(page);
    QSqlQuery* const prepared = insertFor(kind, zeroFrom);
    if (!prepared)
        return false;
    QSqlQuery& insert = *prepared;
    const QStringList& names = placeholders();
    const qsizetype columnCount = FramePage::columns(kind).size();
    // The owner's values are the same in every row, and a bound value stays bound
    // from one execution to the next.
    insert.bindValue(names[0], owner.patientId);
    insert.bindValue(names[1], owner.eye);
    insert.bindValue(names[2], owner.measurementNumber);
    insert.bindValue(names[3 + columnCount], owner.resultsId);
    for (int i = 0; i < page.frameCount(); ++i) {
        const double* values = page.frame(i);
        for (int column = 0; column < zeroFrom; ++column) {
            const QString& name = names[3 + column];
            if (FramePage::isWholeNumberColumn(kind, column))
                insert.bindValue(name, FramePage::wholeNumber(values[column], 0));
            else
                insert.bindValue(name, JsonValues::finiteOrNull(values[column]));
        }
        if (!insert.exec())
            return fail(insert);
    }
    return true;
}
