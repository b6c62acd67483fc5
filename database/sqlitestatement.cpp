/*
 * Runs one SQL statement directly on the sqlite3 handle behind an open Qt connection, so that
 * texts can be read as UTF-8 views without making a QString. The constructor prepares it, the bind
 * methods fill its parameters, next() steps to a row and the column readers look at that row. A
 * failure is kept in m_failed and m_error, and binding and stepping then do nothing, so a caller
 * can loop first and ask ok() afterwards. Views from text and bytes point into SQLite's memory and
 * end with the next step, reset or destruction.
 */
#include "sqlitestatement.h"

#include <QSqlDriver>

#include <sqlite3.h>

namespace {
SqliteStatement::Type typeOf(int sqliteType)
{
    switch (sqliteType) {
    case SQLITE_INTEGER:
        return SqliteStatement::Type::Integer;
    case SQLITE_FLOAT:
        return SqliteStatement::Type::Real;
    case SQLITE_BLOB:
        return SqliteStatement::Type::Blob;
    case SQLITE_NULL:
        return SqliteStatement::Type::Null;
    default:
        // SQLite has five storage classes, so what remains here is SQLITE_TEXT.
        return SqliteStatement::Type::Text;
    }
}
} // namespace

sqlite3* SqliteStatement::handleOf(const QSqlDatabase& db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    // Qt's SQLite driver gives its connection as a "sqlite3*".
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    // The variant holds the pointer itself, so its data is the address of a sqlite3*. The cast
    // checks nothing, which is why the type name is compared first. The handle still belongs to
    // the Qt driver and is not closed here.
    return *static_cast<sqlite3* const*>(handle.constData());
}

SqliteStatement::SqliteStatement(const QSqlDatabase& db, QByteArrayView sql, Use use)
    : m_db(handleOf(db))
{
    if (!m_db) {
        m_failed = true;
        m_error = db.isOpen() ? QStringLiteral("not an SQLite connection") : QStringLiteral("not open");
        return;
    }
    // Tells SQLite that a kept statement will live long, so it avoids spending its small pool of
    // quick memory on it.
    const unsigned flags = use == Use::Kept ? SQLITE_PREPARE_PERSISTENT : 0;
    if (sqlite3_prepare_v3(m_db, sql.data(), int(sql.size()), flags, &m_statement, nullptr) != SQLITE_OK) {
        // The message is read before any further call on the connection can replace it.
        fail();
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
    }
}

SqliteStatement::~SqliteStatement()
{
    // Finalizing a null statement does nothing, so a failed preparation needs no test here.
    sqlite3_finalize(m_statement);
}

bool SqliteStatement::fail()
{
    m_failed = true;
    m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
    return false;
}

void SqliteStatement::bind(int position, const QString& text)
{
    if (!ok())
        return;
    // The UTF-8 bytes die at the end of this method; SQLITE_TRANSIENT makes SQLite take its own
    // copy.
    const QByteArray utf8 = text.toUtf8();
    if (sqlite3_bind_text(m_statement, position, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT) !=
        SQLITE_OK)
        fail();
}

void SqliteStatement::bind(int position, qint64 number)
{
    if (ok() && sqlite3_bind_int64(m_statement, position, number) != SQLITE_OK)
        fail();
}

void SqliteStatement::bind(int position, double number)
{
    if (ok() && sqlite3_bind_double(m_statement, position, number) != SQLITE_OK)
        fail();
}

void SqliteStatement::bindNull(int position)
{
    if (ok() && sqlite3_bind_null(m_statement, position) != SQLITE_OK)
        fail();
}

void SqliteStatement::bind(int position, const QVariant& value)
{
    const int type = value.typeId();
    // In Qt 6 a variant holding a null QString is not itself null, hence the second test. An empty
    // string that is not null is bound as empty text.
    if (value.isNull() || (type == QMetaType::QString && value.toString().isNull())) {
        bindNull(position);
        return;
    }
    switch (type) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        bind(position, value.toLongLong());
        break;
    case QMetaType::Double:
        bind(position, value.toDouble());
        break;
    default:
        // Types not listed above are bound as their text.
        bind(position, value.toString());
    }
}

void SqliteStatement::reset()
{
    if (!m_statement)
        return;
    // The values bound stay in place, so a repeated run needs to bind only what changes. The code
    // returned repeats the failure of the last step, which next() has already recorded.
    sqlite3_reset(m_statement);
    m_failed = false;
}

bool SqliteStatement::exec()
{
    while (next()) {
    }
    // Read before reset(), which clears the failure flag. The message in m_error stays for the
    // caller.
    const bool succeeded = ok();
    reset();
    return succeeded;
}

bool SqliteStatement::next()
{
    if (!ok())
        return false;
    switch (sqlite3_step(m_statement)) {
    case SQLITE_ROW:
        return true;
    case SQLITE_DONE:
        return false;
    default:
        // False means the end of the rows as well as an error; ok() tells them apart.
        return fail();
    }
}

SqliteStatement::Type SqliteStatement::type(int column) const
{
    return this->column(column).type();
}

qint64 SqliteStatement::int64(int column) const
{
    return this->column(column).int64();
}

double SqliteStatement::real(int column) const
{
    return this->column(column).real();
}

QByteArrayView SqliteStatement::text(int column) const
{
    return this->column(column).text();
}

QByteArrayView SqliteStatement::bytes(int column) const
{
    return this->column(column).bytes();
}

QVariant SqliteStatement::value(int column) const
{
    switch (sqlite3_column_type(m_statement, column)) {
    case SQLITE_INTEGER:
        return qlonglong(int64(column));
    case SQLITE_FLOAT:
        return real(column);
    case SQLITE_NULL:
        // A NULL keeps a type, as a null string, rather than becoming an invalid variant.
        return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB:
        return bytes(column).toByteArray();
    default:
        return QString::fromUtf8(text(column));
    }
}

int SqliteStatement::intValue(int column) const
{
    switch (sqlite3_column_type(m_statement, column)) {
    case SQLITE_INTEGER:
        return int(int64(column));
    case SQLITE_NULL:
        return 0;
    default:
        // Texts are converted by Qt's rules, not SQLite's: "12abc" gives 0 here, where SQLite
        // would read 12.
        return value(column).toInt();
    }
}

QString SqliteStatement::textValue(int column) const
{
    switch (sqlite3_column_type(m_statement, column)) {
    case SQLITE_INTEGER:
    case SQLITE_TEXT:
    case SQLITE_NULL:
        return QString::fromUtf8(text(column));
    default:
        // Qt and SQLite write reals differently: 2.0 is "2" from Qt but "2.0" from SQLite. Going
        // through the variant gives Qt's form.
        return value(column).toString();
    }
}

SqliteStatement::Value SqliteStatement::column(int column) const
{
    return Value(sqlite3_column_value(m_statement, column));
}

SqliteStatement::Type SqliteStatement::Value::type() const
{
    return typeOf(sqlite3_value_type(m_value));
}

qint64 SqliteStatement::Value::int64() const
{
    return sqlite3_value_int64(m_value);
}

double SqliteStatement::Value::real() const
{
    return sqlite3_value_double(m_value);
}

QByteArrayView SqliteStatement::Value::text() const
{
    // The text is asked for before its length, because a number is turned into text by this call
    // and only then has a byte count. NULL gives a view with null data, while an empty text gives
    // one with data and size 0; ResultSetReader relies on that difference.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(m_value));
    return bytes ? QByteArrayView(bytes, sqlite3_value_bytes(m_value)) : QByteArrayView();
}

QByteArrayView SqliteStatement::Value::bytes() const
{
    // A blob is read as it is, without a conversion to text. An empty one has null data too, so
    // only type() tells it from NULL.
    if (type() == Type::Blob) {
        const auto* data = static_cast<const char*>(sqlite3_value_blob(m_value));
        return QByteArrayView(data, sqlite3_value_bytes(m_value));
    }
    return text();
}
