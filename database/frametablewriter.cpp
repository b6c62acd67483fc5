#include "frametablewriter.h"

#include "jsonvalues.h"

#include <QJsonObject>
#include <QSqlError>
#include <QStringList>

namespace {
// Frame keys that are stored as reals, in column order after `nframe`. Each key is the
// column's name.
const QStringList& aberrometryRealKeys()
{
    static const QStringList keys = [] {
        QStringList list{QStringLiteral("m"),         QStringLiteral("j0"),       QStringLiteral("j45"),
                         QStringLiteral("pupil"),     QStringLiteral("x_center"), QStringLiteral("y_center"),
                         QStringLiteral("num_spots"), QStringLiteral("m_chern")};
        for (int i = 1; i <= 21; ++i)
            list << QStringLiteral("zk%1").arg(i);
        return list;
    }();
    return keys;
}

const QStringList& keratometryRealKeys()
{
    static const QStringList keys{QStringLiteral("distance"),
                                  QStringLiteral("pupil_size"),
                                  QStringLiteral("pupil_x_center"),
                                  QStringLiteral("pupil_y_center"),
                                  QStringLiteral("hint"),
                                  QStringLiteral("hext"),
                                  QStringLiteral("ext_std"),
                                  QStringLiteral("or_center_x"),
                                  QStringLiteral("or_center_y"),
                                  QStringLiteral("ir_center_x"),
                                  QStringLiteral("ir_center_y"),
                                  QStringLiteral("kavg"),
                                  QStringLiteral("k1"),
                                  QStringLiteral("k2")};
    return keys;
}

QString tableOf(FrameTableWriter::Kind kind)
{
    return kind == FrameTableWriter::Aberrometry ? QStringLiteral("aberrometry_db")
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

// patient_id, eye, measurement_number, nframe, the reals[, angle], results_id
QString insertSql(FrameTableWriter::Kind kind)
{
    QStringList columns{QStringLiteral("patient_id"), QStringLiteral("eye"),
                        QStringLiteral("measurement_number"), QStringLiteral("nframe")};
    columns << (kind == FrameTableWriter::Aberrometry ? aberrometryRealKeys() : keratometryRealKeys());
    if (kind == FrameTableWriter::Keratometry)
        columns << QStringLiteral("angle");
    columns << QStringLiteral("results_id");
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

QString FrameTableWriter::frameKey(Kind kind)
{
    return kind == Aberrometry ? QStringLiteral("aberrometry_frames") : QStringLiteral("keratometry_frames");
}

bool FrameTableWriter::fail(const QSqlQuery& query)
{
    m_lastError = query.lastError().text();
    if (m_lastError.trimmed().isEmpty())
        m_lastError = QStringLiteral("frame statement failed");
    return false;
}

bool FrameTableWriter::prepare(Kind kind)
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

bool FrameTableWriter::store(Kind kind, const Owner& owner, const QJsonArray& frames, bool replace)
{
    if (!prepare(kind))
        return false;
    if (replace) {
        QSqlQuery& remove = m_delete[kind];
        remove.bindValue(0, owner.resultsId);
        if (!remove.exec())
            return fail(remove);
    }
    const QStringList& realKeys = kind == Aberrometry ? aberrometryRealKeys() : keratometryRealKeys();
    QSqlQuery& insert = m_insert[kind];
    const QStringList& names = placeholders();
    for (const QJsonValue& element : frames) {
        const QJsonObject frame = element.toObject();
        int position = 0;
        insert.bindValue(names[position++], owner.patientId);
        insert.bindValue(names[position++], owner.eye);
        insert.bindValue(names[position++], owner.measurementNumber);
        insert.bindValue(names[position++], JsonValues::integer(frame, QStringLiteral("nframe"), 0));
        for (const QString& key : realKeys)
            insert.bindValue(names[position++], JsonValues::real(frame, key));
        if (kind == Keratometry)
            insert.bindValue(names[position++], JsonValues::integer(frame, QStringLiteral("angle"), 0));
        insert.bindValue(names[position++], owner.resultsId);
        if (!insert.exec())
            return fail(insert);
    }
    return true;
}
