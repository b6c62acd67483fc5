/*
 * Runs SQL straight through SQLite's C interface on a connection that Qt has opened. handleOf()
 * takes the native handle out of the Qt driver, prepare() compiles one statement for it, and the
 * bind functions fill its parameters before exec() or selectInteger() steps it. Both reset the
 * statement afterwards but keep its bindings, so a loop rebinds only what changes. A statement
 * that fails to prepare or run goes through fail(), which copies the connection's message into
 * m_lastError.
 */
#include "nativestatement.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

#include <cstring>

NativeStatement::~NativeStatement()
{
    sqlite3_finalize(m_statement);
}

sqlite3* NativeStatement::handleOf(const QSqlDatabase& db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    // The type name is checked before the cast because constData() is untyped: another driver's
    // handle read as a sqlite3* would be a wild pointer.
    if (!handle.isValid() || std::strcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

bool NativeStatement::prepare(sqlite3* db, const QString& sql)
{
    sqlite3_finalize(m_statement);
    m_statement = nullptr;
    m_db = db;
    if (!db) {
        m_lastError = QStringLiteral("no open database connection");
        return false;
    }
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v3(db, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &m_statement,
                           nullptr) != SQLITE_OK) {
        fail();
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
        return false;
    }
    return true;
}

void NativeStatement::bindInt(int parameter, int value)
{
    sqlite3_bind_int(m_statement, parameter, value);
}

void NativeStatement::bindDouble(int parameter, double value)
{
    sqlite3_bind_double(m_statement, parameter, value);
}

void NativeStatement::bindNull(int parameter)
{
    sqlite3_bind_null(m_statement, parameter);
}

void NativeStatement::bindText(int parameter, const QString& value)
{
    // A null QString binds as NULL, as Qt's driver binds it.
    if (value.isNull())
        sqlite3_bind_null(m_statement, parameter);
    else
        sqlite3_bind_text16(m_statement, parameter, value.utf16(), int(value.size() * sizeof(char16_t)),
                            SQLITE_TRANSIENT);
}

bool NativeStatement::fail()
{
    // sqlite3_errmsg() describes the connection's latest call, so this must run before any further
    // call on that connection; prepare() calls it before finalising.
    m_lastError =
        m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("no open database connection");
    if (m_lastError.trimmed().isEmpty())
        m_lastError = QStringLiteral("statement failed");
    return false;
}

bool NativeStatement::exec()
{
    m_lastError.clear();
    if (!m_statement)
        return fail();
    int code = SQLITE_ROW;
    while (code == SQLITE_ROW)
        code = sqlite3_step(m_statement);
    // The error of a failed step is reported by the reset as well; read it before.
    const bool ok = code == SQLITE_DONE;
    if (!ok)
        fail();
    sqlite3_reset(m_statement);
    return ok;
}

qint64 NativeStatement::selectInteger(bool* found)
{
    *found = false;
    m_lastError.clear();
    if (!m_statement) {
        fail();
        return 0;
    }
    qint64 value = 0;
    const int code = sqlite3_step(m_statement);
    if (code == SQLITE_ROW) {
        *found = true;
        value = sqlite3_column_int64(m_statement, 0);
    } else if (code != SQLITE_DONE) {
        fail();
    }
    // A query left standing on its row would keep its read open, so it is reset once the value is
    // copied.
    sqlite3_reset(m_statement);
    return value;
}
