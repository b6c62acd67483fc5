#pragma once

#include <QSqlDatabase>
#include <QString>

class StoreConnection;

// A write transaction on one connection that is rolled back unless committed.
//
// It begins with BEGIN IMMEDIATE: the write lock is taken at the start, waiting up to
// the connection's busy time-out for another writer. A deferred transaction that reads
// first and writes later would instead fail at once with "database is locked" when
// another connection committed in between (WAL cannot upgrade a stale read snapshot).
class SqlWriteTransaction
{
public:
    explicit SqlWriteTransaction(QSqlDatabase& db);
    // On the store connection, whose statements are prepared once for all its jobs,
    // on its native handle.
    explicit SqlWriteTransaction(StoreConnection& connection);
    ~SqlWriteTransaction();

    SqlWriteTransaction(const SqlWriteTransaction&) = delete;
    SqlWriteTransaction& operator=(const SqlWriteTransaction&) = delete;

    bool begin();
    // False when the commit failed; the transaction is then rolled back.
    bool commit();
    void rollback();
    // The text and SQLite's extended result code of the last failure of begin or commit.
    QString lastError() const { return m_lastError; }
    int lastErrorCode() const { return m_lastErrorCode; }

private:
    bool run(const QString& statement);

    QSqlDatabase& m_db;
    StoreConnection* m_statements = nullptr;
    bool m_active = false;
    QString m_lastError;
    int m_lastErrorCode = 0;
};
