/*
 * Sends BEGIN IMMEDIATE, COMMIT and ROLLBACK through one helper, which runs them as kept native
 * statements of a store connection or, without one, as fresh Qt queries. The helper leaves the
 * text and code of a failure behind for the caller. An active flag decides which calls reach the
 * database: a commit without a begin is refused, and a second rollback does nothing.
 */
#include "sqlwritetransaction.h"

#include "sqlitefault.h"
#include "storeconnection.h"

#include <QSqlError>
#include <QSqlQuery>

SqlWriteTransaction::SqlWriteTransaction(QSqlDatabase& db)
    : m_db(db)
{}

SqlWriteTransaction::SqlWriteTransaction(StoreConnection& connection)
    : m_db(connection.db())
    , m_statements(&connection)
{}

SqlWriteTransaction::~SqlWriteTransaction()
{
    rollback();
}

bool SqlWriteTransaction::run(const QString& statement)
{
    if (m_statements) {
        SqliteStatement* const prepared = m_statements->native(statement, &m_lastError);
        if (prepared && prepared->exec())
            return true;
        if (prepared)
            m_lastError = prepared->errorText();
        m_lastErrorCode = SqliteFault::lastCode(m_db);
        return false;
    }
    QSqlQuery query(m_db);
    if (query.exec(statement))
        return true;
    m_lastError = query.lastError().text();
    m_lastErrorCode = SqliteFault::codeOf(query.lastError());
    return false;
}

bool SqlWriteTransaction::begin()
{
    if (m_active)
        return true;
    m_active = run(QStringLiteral("BEGIN IMMEDIATE"));
    return m_active;
}

bool SqlWriteTransaction::commit()
{
    if (!m_active)
        return false;
    if (run(QStringLiteral("COMMIT"))) {
        m_active = false;
        return true;
    }
    rollback();
    return false;
}

void SqlWriteTransaction::rollback()
{
    if (!m_active)
        return;
    // Cleared first, so that a ROLLBACK that fails is not tried again from the destructor.
    m_active = false;
    // run() overwrites both on failure, so the commit's reason is put back afterwards.
    const QString commitError = m_lastError;
    const int commitErrorCode = m_lastErrorCode;
    // SQLite may have rolled back by itself already (I/O error, full disk).
    run(QStringLiteral("ROLLBACK"));
    m_lastError = commitError;
    m_lastErrorCode = commitErrorCode;
}
