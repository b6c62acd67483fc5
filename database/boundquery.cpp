/*
 * Runs SQL with its values bound by zero-based position, stopping at a failed prepare.
 */
#include "boundquery.h"

bool execBound(QSqlQuery& query, const QString& sql, const QVariantList& values)
{
    if (!query.prepare(sql))
        return false;
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    return query.exec();
}
