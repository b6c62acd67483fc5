#pragma once

#include "dbconnection.h"
#include "frametablewriter.h"
#include "sqlitestatement.h"

#include <QHash>
#include <QSqlQuery>
#include <QString>

#include <memory>

// The connection on which the database worker stores synchronised records and frame
// pages, set up for concurrent access when it opens. The worker keeps one open while
// jobs keep coming, so a job neither opens nor configures a connection, and the
// statements a job prepares are kept for the next one: a statement holds no lock
// between its executions, and the frame writer's inserts are reused as they are.
// The statements go before the connection does.
class StoreConnection
{
public:
    StoreConnection(const QString& namePrefix, const QString& filePath);
    ~StoreConnection();

    StoreConnection(const StoreConnection&) = delete;
    StoreConnection& operator=(const StoreConnection&) = delete;

    bool open();
    bool isOpen() const { return m_open; }
    QSqlDatabase& db() { return m_connection.db(); }

    // `sql` prepared on this connection, once; null when it cannot be prepared (with
    // the reason in *error).
    QSqlQuery* prepared(const QString& sql, QString* error);
    // The same, prepared on the connection's native handle.
    SqliteStatement* native(const QString& sql, QString* error);
    FrameTableWriter& frames();

private:
    ScopedDbConnection m_connection;
    bool m_open = false;
    QHash<QString, std::shared_ptr<QSqlQuery>> m_statements;
    QHash<QString, std::shared_ptr<SqliteStatement>> m_nativeStatements;
    std::unique_ptr<FrameTableWriter> m_frames;
};
