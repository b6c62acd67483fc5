#pragma once

#include <QByteArrayView>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_value;

// A statement stepped through SQLite's own interface on the handle of an open Qt SQLite
// connection, for reads of many thousands of rows: a row's values are read in place,
// numbers as numbers and texts as their UTF-8 bytes, where the driver would first copy
// every value of the row into a variant and every text into UTF-16. The connection
// stays the caller's (its options, busy time-out and journal mode apply); the
// statement must be gone before the connection is closed. The inner loops of the writes
// (the frame pages) bind and run their statements through it as well, where binding
// each value through QSqlQuery costs more than storing it.
class SqliteStatement
{
public:
    // A statement run once, or kept prepared on the connection for many runs.
    enum class Use { Once, Kept };

    // Prepares `sql` on the connection; ok() tells whether it could.
    SqliteStatement(const QSqlDatabase& db, QByteArrayView sql, Use use = Use::Once);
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
    void bind(int position, int number) { bind(position, qint64(number)); }
    void bind(int position, double number);
    void bindNull(int position);
    // A null value (a null text too) as NULL, as Qt's driver binds it; a whole number
    // as an integer, a floating one as a real, anything else as its text.
    void bind(int position, const QVariant& value);
    // Back before the first row, the bindings kept; a failed step no longer counts
    // (errorText() keeps its reason), so that a kept statement can run again.
    void reset();
    // The next row: true at a row, false at the end or on an error (then !ok()).
    bool next();
    // Runs the statement to its end and resets it, the bindings kept for the next
    // run; false when it, or a binding since the last run, failed (errorText()).
    bool exec();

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

    // One value of the current row, read as the accessors above read it, for a reader
    // that reads a column more than once (its type, then its number or text): the
    // column is found once. Valid until the next step, and only on the statement's
    // thread.
    class Value
    {
    public:
        Type type() const;
        bool isNull() const { return type() == Type::Null; }
        qint64 int64() const;
        double real() const;
        QByteArrayView text() const;
        QByteArrayView bytes() const;

    private:
        friend class SqliteStatement;
        explicit Value(sqlite3_value* value)
            : m_value(value)
        {}
        sqlite3_value* m_value;
    };
    Value column(int column) const;

    // The SQLite handle of an open Qt SQLite connection; null for any other.
    static sqlite3* handleOf(const QSqlDatabase& db);

private:
    bool fail();

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_statement = nullptr;
    bool m_failed = false;
    QString m_error;
};
