#pragma once

#include <QSqlQuery>
#include <QString>
#include <QVariantList>

// Prepares `sql` on the query, binds `values` to its positional placeholders in
// order and executes it; false when any step fails.
bool execBound(QSqlQuery& query, const QString& sql, const QVariantList& values = {});
