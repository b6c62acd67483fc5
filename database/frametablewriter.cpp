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

// patient_id, eye, measurement_number, the page's frame columns, results_id
QString insertSql(FramePage::Kind kind)
{
    QStringList columns{QStringLiteral("patient_id"), QStringLiteral("eye"),
                        QStringLiteral("measurement_number")};
    columns << FramePage::columns(kind) << QStringLiteral("results_id");
    Q_ASSERT(columns.size() <= placeholders().size());
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(tableOf(kind), columns.join(QLatin1Char(',')),
             placeholders().mid(0, columns.size()).join(QLatin1Char(',')));
}
} // namespace

FrameTableWriter::FrameTableWriter(QSqlDatabase& db)
    : m_insert{QSqlQuery(db), QSqlQuery(db)}
    , m_delete{QSqlQuery(db), QSqlQuery(db)}
{}

bool FrameTableWriter::fail(const QSqlQuery& query)
{
    m_lastError = query.lastError().text();
    if (m_lastError.trimmed().isEmpty())
        m_lastError = QStringLiteral("frame statement failed");
    return false;
}

bool FrameTableWriter::prepare(FramePage::Kind kind)
{
    if (m_prepared[kind])
        return true;
    if (!m_insert[kind].prepare(insertSql(kind)))
        return fail(m_insert[kind]);
    if (!m_delete[kind].prepare(QStringLiteral("DELETE FROM %1 WHERE results_id = ?").arg(tableOf(kind))))
        return fail(m_delete[kind]);
    m_prepared[kind] = true;
    return true;
}

bool FrameTableWriter::store(const FramePage& page, const Owner& owner, bool replace)
{
    const FramePage::Kind kind = page.kind();
    if (!prepare(kind))
        return false;
    if (replace) {
        QSqlQuery& remove = m_delete[kind];
        remove.bindValue(0, owner.resultsId);
        if (!remove.exec())
            return fail(remove);
    }
    QSqlQuery& insert = m_insert[kind];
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
        for (qsizetype column = 0; column < columnCount; ++column) {
            const QString& name = names[3 + column];
            if (FramePage::isWholeNumberColumn(kind, int(column)))
                insert.bindValue(name, FramePage::wholeNumber(values[column], 0));
            else
                insert.bindValue(name, JsonValues::finiteOrNull(values[column]));
        }
        if (!insert.exec())
            return fail(insert);
    }
    return true;
}
