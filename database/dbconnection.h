#pragma once

#include <QSqlDatabase>
#include <QString>

// One named SQLite connection of one job on one thread (shared/ARCHITECTURE.md):
// the name is the given prefix followed by the thread id and a process-wide serial
// number, so two jobs never share a name, even on the same thread. The connection is
// added by the constructor and closed and removed by the destructor, on every path.
// Every QSqlQuery made on it must be gone before the destructor runs (declare the
// ScopedDbConnection before the queries in the same scope, or in an outer one).
class ScopedDbConnection
{
public:
    // Options are QSqlDatabase connect options, for example "QSQLITE_OPEN_READONLY".
    ScopedDbConnection(const QString& namePrefix, const QString& filePath,
                       const QString& connectOptions = QString());
    ~ScopedDbConnection();

    ScopedDbConnection(const ScopedDbConnection&) = delete;
    ScopedDbConnection& operator=(const ScopedDbConnection&) = delete;

    bool open();
    QSqlDatabase& db() { return m_db; }
    const QString& name() const { return m_name; }
    // Closes the connection (it stays registered until destruction).
    void close();

    static QString uniqueName(const QString& prefix);

private:
    QString m_name;
    QSqlDatabase m_db;
};
