// A statement on the handle of Qt's SQLite connection, as the writes use it: values
// bound as the driver binds them, and a statement kept between runs that runs again
// after one of its runs failed.
#include "sqlitestatement.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

// Runs SqliteStatement and QSqlQuery side by side on one connection and compares what each of them
// stores or reads. The table is created anew for every data row, so the fixed keys 1 and 2 are
// free each time.
class TestSqliteStatement : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // A copy of the registered connection, which cleanup has to let go before the connection can
    // be removed.
    QSqlDatabase m_db;

    // Gives the first column of the first row, or an invalid value when the query fails or finds
    // nothing, so that a broken query shows as a failed comparison.
    QVariant select(const QString& sql)
    {
        QSqlQuery query(m_db);
        return query.exec(sql) && query.next() ? query.value(0) : QVariant();
    }

private slots:
    void init()
    {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("statement"));
        m_db.setDatabaseName(m_dir.filePath(QStringLiteral("statement.sqlite")));
        QVERIFY(m_db.open());
        // Column v has no declared type, so SQLite keeps the storage class that was bound, which
        // typeof relies on. The UNIQUE key supplies a run that fails on demand.
        QSqlQuery(m_db).exec(QStringLiteral("CREATE TABLE t (k INTEGER UNIQUE, v)"));
    }
    void cleanup()
    {
        m_db.close();
        // Drops the last reference to the connection. Without it removeDatabase would warn that
        // the connection is still in use.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("statement"));
        // The folder lives through all tests, so a file left in it would bring its old table and
        // rows into the next one.
        QFile::remove(m_dir.filePath(QStringLiteral("statement.sqlite")));
    }

    void valuesAreStoredAsTheDriverStoresThem_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("type");
        QTest::newRow("null text") << QVariant(QString()) << "null";
        QTest::newRow("empty text") << QVariant(QStringLiteral("")) << "text";
        QTest::newRow("invalid") << QVariant() << "null";
        QTest::newRow("int") << QVariant(7) << "integer";
        // 2 to the 40 does not fit 32 bits. A value cut short would still be an "integer" to
        // typeof, so only the comparison with the driver's row would notice it.
        QTest::newRow("long long") << QVariant(qint64(1) << 40) << "integer";
        QTest::newRow("bool") << QVariant(true) << "integer";
        QTest::newRow("double") << QVariant(0.25) << "real";
        QTest::newRow("text") << QVariant(QStringLiteral("é OD")) << "text";
    }
    void valuesAreStoredAsTheDriverStoresThem()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, type);
        SqliteStatement insert(m_db, "INSERT INTO t (k, v) VALUES (1, ?1)");
        insert.bind(1, value);
        QVERIFY2(insert.exec(), qPrintable(insert.errorText()));
        QCOMPARE(select(QStringLiteral("SELECT typeof(v) FROM t")).toString(), type);

        // The same value through the driver's own binding reads back the same.
        QSqlQuery driver(m_db);
        QVERIFY(driver.prepare(QStringLiteral("INSERT INTO t (k, v) VALUES (2, ?)")));
        driver.addBindValue(value);
        QVERIFY(driver.exec());
        // quote writes a null as the text NULL. Without it COUNT(DISTINCT) would skip the nulls
        // and give 0 for those rows instead of 1.
        QCOMPARE(select(QStringLiteral("SELECT COUNT(DISTINCT quote(v)) FROM t")).toInt(), 1);
    }

    // A row's value found once reads as the statement's own accessors read it, whatever
    // its storage class, also when its text is read after its number.
    void aValueReadsAsTheColumnReads_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("integer") << "42";
        QTest::newRow("real") << "0.25";
        QTest::newRow("text") << "'é OD'";
        QTest::newRow("empty text") << "''";
        QTest::newRow("number as text") << "'7'";
        QTest::newRow("blob") << "x'00ff41'";
        QTest::newRow("null") << "NULL";
    }
    void aValueReadsAsTheColumnReads()
    {
        QFETCH(QString, stored);
        // The same literal is selected twice, so that conversions made while one column is read
        // cannot affect the other.
        const QByteArray sql = "SELECT " + stored.toUtf8() + ", " + stored.toUtf8();
        SqliteStatement row(m_db, sql);
        QVERIFY2(row.next(), qPrintable(row.errorText()));
        const SqliteStatement::Value value = row.column(0);
        QCOMPARE(value.type(), row.type(1));
        QCOMPARE(value.isNull(), row.isNull(1));
        QCOMPARE(value.int64(), row.int64(1));
        QCOMPARE(value.real(), row.real(1));
        QCOMPARE(value.bytes().toByteArray(), row.bytes(1).toByteArray());
        QCOMPARE(value.text().toByteArray(), row.text(1).toByteArray());
        // A null and an empty text compare equal as byte arrays, so only this check tells NULL
        // from ''.
        QCOMPARE(value.text().isNull(), row.text(1).isNull());
    }

    void aKeptStatementRunsAgainAfterAFailedRun()
    {
        SqliteStatement insert(m_db, "INSERT INTO t (k, v) VALUES (?1, 'x')", SqliteStatement::Use::Kept);
        insert.bind(1, 1);
        QVERIFY(insert.exec());
        // Nothing is bound in between: the binding outlives the run, so key 1 is inserted again
        // and breaks the UNIQUE rule.
        QVERIFY(!insert.exec()); // the same key again
        QVERIFY2(insert.errorText().contains(QStringLiteral("UNIQUE")), qPrintable(insert.errorText()));
        // SQLite refuses to bind to a statement that has not been reset, so this works only if the
        // failed run was reset as well.
        insert.bind(1, 2);
        QVERIFY2(insert.exec(), qPrintable(insert.errorText()));
        QCOMPARE(select(QStringLiteral("SELECT group_concat(k) FROM t")).toString(), QStringLiteral("1,2"));
    }

    void aStatementThatDoesNotPrepareFailsEveryRun()
    {
        SqliteStatement broken(m_db, "INSERT INTO missing VALUES (1)", SqliteStatement::Use::Kept);
        // The missing table is already noticed while the statement is prepared, before any run.
        QVERIFY(!broken.ok());
        QVERIFY(broken.errorText().contains(QStringLiteral("missing")));
        QVERIFY(!broken.exec());
        QVERIFY(!broken.exec());
    }
};

QTEST_GUILESS_MAIN(TestSqliteStatement)
#include "tst_sqlitestatement.moc"
