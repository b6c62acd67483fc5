#include "recordconnection.h"

#include "dbcontroller.h"

#include <QUrl>

namespace {
// An SQLite URI that opens the file for reading and writing and fails when it is
// missing; the path is percent-encoded, so "?", "#" and "%" in it stay part of it.
QString existingFileUri(const QString& path)
{
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=rw");
}
} // namespace

RecordConnection::RecordConnection(const QString& namePrefix, const QString& dataDir, Use use)
    : m_connection(namePrefix, existingFileUri(DbController::databaseFilePath(dataDir)),
                   QStringLiteral("QSQLITE_OPEN_URI"))
    , m_use(use)
{}

bool RecordConnection::open()
{
    if (!m_connection.open())
        return false;
    if (m_use == Use::Concurrent)
        DbController::configureSqliteForConcurrentAccess(m_connection.db());
    return true;
}
