#pragma once

#include <QByteArrayView>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

// A statement stepped through SQLite's own interface on the handle of an open Qt SQLite
// connection, for reads of many thousands of rows: a row's values are read in place,
// numbers as numbers and texts as their UTF-8 bytes, where the driver would first copy
// every value of the row into a variant and every text into UTF-16. The connection
// stays the caller's (its options, busy time-out and journal mode apply); the
// statement must be gone before the connection is closed.
class SqliteStatement
{
public:
    // Prepares `sql` on the connection; ok() tells whether it could.
    SqliteStatement(const QSqlDatabase& db, const char* sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    bool ok() const { return m_statement != nullptr && !m_failed; }
    // The driver's text of what failed: the connection, the preparation or a step.
    QString errorText() const { return m_error; }

    // Parameters are numbered from 1; a text is bound as its UTF-8 bytes (a null
    // QString as an empty text).
    void bind(int position, const QString& text);
    void bind(int position, qint64 number);
    // Back before the first row, the bindings kept.
    void reset();
    // The next row: true at a row, false at the end or on an error (then !ok()).
    bool next();

    // Values of the current row, columns numbered from 0.
    enum class Type { Integer, Real, Text, Blob, Null };
    Type type(int column) const;
    bool isNull(int column) const { return type(column) == Type::Null; }
    qint64 int64(int column) const;
    double real(int column) const;
    // The bytes of a text (or of a number written as text), valid until the next
    // step; empty for NULL.
    QByteArrayView text(int column) const;
    // The bytes of a blob or a text as stored, valid until the next step.
    QByteArrayView bytes(int column) const;
    // The value as the Qt driver would give it: a number, a text, bytes or a null text.
    QVariant value(int column) const;
    // As the driver's value would convert: an integer column as it is, NULL as 0,
    // anything else converted as QVariant converts it.
    int intValue(int column) const;
    // The text as the driver's value would read: UTF-8 decoded; a number written as
    // QVariant writes it.
    QString textValue(int column) const;

    // The SQLite handle of an open Qt SQLite connection; null for any other.
    static sqlite3* handleOf(const QSqlDatabase& db);

private:
    bool fail();

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_statement = nullptr;
    bool m_failed = false;
    QString m_error;
};
