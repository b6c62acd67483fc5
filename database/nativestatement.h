#pragma once

#include <QString>

class QSqlDatabase;
struct sqlite3;
struct sqlite3_stmt;

// A statement prepared straight on the SQLite connection under a Qt SQLite connection
// (the driver's native handle), for the inner loops where binding each value through
// QSqlQuery costs more than storing it. Values are bound as Qt's driver binds them (an
// int, a double, NULL, a text), so what is stored is the same. The statement is kept
// prepared between executions and finalised by the destructor, which must run before
// the connection closes.
class NativeStatement
{
public:
    NativeStatement() = default;
    ~NativeStatement();

    NativeStatement(const NativeStatement&) = delete;
    NativeStatement& operator=(const NativeStatement&) = delete;

    // The native handle of an open connection of Qt's SQLite driver; null otherwise.
    static sqlite3* handleOf(const QSqlDatabase& db);

    // False, with the reason in lastError(), when `sql` does not prepare.
    bool prepare(sqlite3* db, const QString& sql);
    bool isPrepared() const { return m_statement != nullptr; }

    // Parameters count from 1, as in the SQL text's order.
    void bindInt(int parameter, int value);
    void bindDouble(int parameter, double value);
    void bindNull(int parameter);
    // A null text binds as NULL.
    void bindText(int parameter, const QString& value);

    // Runs the statement to its end, keeping its bindings for the next run. False, with
    // the connection's error text in lastError(), when it fails.
    bool exec();
    // Runs a query that selects one whole number: its first row's first column, or 0
    // when it selects no row (*found false) or fails (lastError() set).
    qint64 selectInteger(bool* found);

    // Why the last run failed; empty after one that succeeded.
    QString lastError() const { return m_lastError; }

private:
    bool fail();

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_statement = nullptr;
    QString m_lastError;
};
