/*
 * Opens and configures one connection and hands out statements that stay prepared on it, cached by
 * their exact SQL text, with Qt queries and native statements in separate caches. A statement that
 * cannot be prepared is not cached, so the next request tries again.
 */
#include "storeconnection.h"

#include "dbcontroller.h"

#include <QSqlError>

StoreConnection::StoreConnection(const QString& namePrefix, const QString& filePath)
    : m_connection(namePrefix, filePath)
{}

StoreConnection::~StoreConnection()
{
    m_frames.reset();
    m_statements.clear();
    m_nativeStatements.clear();
}

bool StoreConnection::open()
{
    if (m_open)
        return true;
    if (!m_connection.open())
        return false;
    DbController::configureSqliteForConcurrentAccess(m_connection.db());
    m_open = true;
    return true;
}

QSqlQuery* StoreConnection::prepared(const QString& sql, QString* error)
{
    if (const auto found = m_statements.constFind(sql); found != m_statements.constEnd())
        return found->get();
    auto query = std::make_shared<QSqlQuery>(m_connection.db());
    if (!query->prepare(sql)) {
        *error = query->lastError().text();
        return nullptr;
    }
    // The hash holds shared pointers, so the returned pointer survives later inserts and stays
    // valid until this object is destroyed.
    return m_statements.insert(sql, std::move(query))->get();
}

SqliteStatement* StoreConnection::native(const QString& sql, QString* error)
{
    if (const auto found = m_nativeStatements.constFind(sql); found != m_nativeStatements.constEnd())
        return found->get();
    auto statement =
        std::make_shared<SqliteStatement>(m_connection.db(), sql.toUtf8(), SqliteStatement::Use::Kept);
    if (!statement->ok()) {
        *error = statement->errorText();
        return nullptr;
    }
    return m_nativeStatements.insert(sql, std::move(statement))->get();
}

FrameTableWriter& StoreConnection::frames()
{
    // Made on first use, so open() has to have succeeded before.
    if (!m_frames)
        m_frames = std::make_unique<FrameTableWriter>(m_connection.db());
    return *m_frames;
}
