#include "languagedatabaseinstaller.h"
#include "languagesource.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

namespace {
const QString kStem = QStringLiteral("4994a8ffeba4ac3140beb89e8d41f174");

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Runs statements on a fresh SQLite file.
void makeDatabase(const QString& path, const QStringList& statements)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "fixture");
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        for (const QString& s : statements)
            QVERIFY2(q.exec(s), qPrintable(s));
        db.close();
    }
    QSqlDatabase::removeDatabase("fixture");
}
} // namespace

class TestLanguageDb : public QObject
{
    Q_OBJECT
private slots:
    void stemIsTheMd5OfTheDatabaseName()
    {
        QCOMPARE(QCryptographicHash::hash("Language", QCryptographicHash::Md5).toHex(), kStem.toLatin1());
    }

    void shippedDatabaseHasTheThirteenTables()
    {
        QTemporaryDir dir;
        const QString copy = dir.filePath("shipped.sqlite");
        QVERIFY(QFile::copy(":/assets/languages/" + kStem + ".sqlite", copy));
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "shipped");
        db.setDatabaseName(copy);
        QVERIFY(db.open());
        QStringList tables;
        QSqlQuery q(db);
        QVERIFY(q.exec("SELECT name FROM sqlite_master WHERE type='table' ORDER BY rowid"));
        while (q.next())
            tables << q.value(0).toString();
        QCOMPARE(tables, LanguageSource::tableNames());
        for (const QString& table : tables) {
            const QSqlRecord record = db.record(table);
            QStringList columns;
            for (int i = 0; i < record.count(); ++i)
                columns << record.fieldName(i);
            QCOMPARE(columns, LanguageSource::columnNames());
        }
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("shipped");

        const QByteArray ini = readAll(":/assets/languages/" + kStem + ".ini");
        QVERIFY(ini.contains("Name=Language"));
        QVERIFY(ini.contains("Version=1.0"));
        QVERIFY(ini.contains("Driver=QSQLITE"));
    }

    void firstInstall()
    {
        QTemporaryDir dir;
        LanguageDatabaseInstaller installer(dir.filePath("patients/Databases"));
        QVERIFY(installer.install());
        QVERIFY(QFile::exists(installer.installedDatabasePath()));
        QVERIFY(QFile::exists(installer.installedDescriptionPath()));
        QVERIFY(!QFile::exists(installer.backupPath()));
        const auto perms = QFile::permissions(installer.installedDatabasePath());
        QVERIFY(perms & QFileDevice::WriteOwner);
        QVERIFY(!(perms & QFileDevice::WriteOther));
        QVERIFY(!(perms & QFileDevice::WriteGroup));
        QVERIFY(installer.installedDatabasePath().endsWith("/Databases/" + kStem + ".sqlite"));
    }

    // An installed copy is kept only when it holds every text of the shipped one; a
    // newer download with more texts is kept.
    void keepOrReplace_data()
    {
        QTest::addColumn<QStringList>(
            "fixture"); // statements on a copy of the shipped file; empty = not SQLite
        QTest::addColumn<bool>("fromShipped");
        QTest::addColumn<bool>("kept");
        QTest::newRow("newer copy with one more text is kept")
            << QStringList{"INSERT INTO Messages (TextID, English) VALUES ('NewerText', 'x')"} << true
            << true;
        QTest::newRow("copy without TechnicalSupport is replaced")
            << QStringList{"CREATE TABLE Device (TextID STRING)"} << false << false;
        QTest::newRow("tables without rows are replaced")
            << QStringList{"DELETE FROM Messages", "DELETE FROM Device", "DELETE FROM TechnicalSupport"}
            << true << false;
        QTest::newRow("one missing text is replaced")
            << QStringList{"DELETE FROM Messages WHERE TextID = 'CreatePatientFailedMsg'"} << true << false;
        QTest::newRow("a missing language column is replaced")
            << QStringList{"ALTER TABLE Login DROP COLUMN Greek"} << true << false;
        QTest::newRow("not a database is replaced") << QStringList{} << false << false;
    }
    void keepOrReplace()
    {
        QFETCH(QStringList, fixture);
        QFETCH(bool, fromShipped);
        QFETCH(bool, kept);
        QTemporaryDir dir;
        LanguageDatabaseInstaller installer(dir.path());
        if (fromShipped) {
            QVERIFY(
                QFile::copy(":/assets/languages/" + kStem + ".sqlite", installer.installedDatabasePath()));
            QVERIFY(QFile::setPermissions(installer.installedDatabasePath(),
                                          QFile::ReadOwner | QFile::WriteOwner));
        }
        if (fixture.isEmpty())
            writeFile(installer.installedDatabasePath(), "this is not an sqlite file at all");
        else
            makeDatabase(installer.installedDatabasePath(), fixture);
        const QByteArray before = readAll(installer.installedDatabasePath());

        QVERIFY(installer.install());
        const QByteArray after = readAll(installer.installedDatabasePath());
        QCOMPARE(after == before, kept);
        if (!kept)
            QCOMPARE(after, readAll(":/assets/languages/" + kStem + ".sqlite"));
        QVERIFY(!QFile::exists(installer.backupPath()));
    }

    void leftoverBackupGoesAndEditedDescriptionStays()
    {
        QTemporaryDir dir;
        LanguageDatabaseInstaller installer(dir.path());
        QVERIFY(installer.install());
        writeFile(installer.backupPath(), "left over from an interrupted run");
        writeFile(installer.installedDescriptionPath(), "[General]\nName=Language\nVersion=1.0\n# edited\n");
        QVERIFY(installer.install());
        QVERIFY(!QFile::exists(installer.backupPath()));
        QVERIFY(readAll(installer.installedDescriptionPath()).contains("# edited"));
    }

    void failedCopyRestoresTheOldDatabase()
    {
        QTemporaryDir dir;
        LanguageDatabaseInstaller installer(dir.path(), dir.filePath("missing-source.sqlite"));
        makeDatabase(installer.installedDatabasePath(), {"CREATE TABLE Device (TextID STRING)"});
        const QByteArray before = readAll(installer.installedDatabasePath());
        QVERIFY(!installer.install());
        QCOMPARE(readAll(installer.installedDatabasePath()), before);
        QVERIFY(!QFile::exists(installer.backupPath()));
    }

    void sourceCellsAndErrors()
    {
        QTemporaryDir dir;
        const QString header = LanguageSource::columnNames().join('\t');
        QStringList cells(18, "x");
        cells[0] = "Greeting";
        cells[1] = "Line one\\nline two\\tand a tab \\\\ done";
        cells[2] = "\\N";
        cells[3] = "";
        writeFile(dir.filePath("ok.tsv"), (header + "\n# a comment\n" + cells.join('\t') + "\n").toUtf8());
        LanguageSource::Table table;
        QString error;
        QVERIFY2(LanguageSource::readTable(dir.filePath("ok.tsv"), "Device", table, error),
                 qPrintable(error));
        QCOMPARE(table.rows.size(), 1);
        QCOMPARE(*table.rows[0][1], QString("Line one\nline two\tand a tab \\ done"));
        QVERIFY(!table.rows[0][2].has_value());
        QCOMPARE(*table.rows[0][3], QString(""));

        writeFile(dir.filePath("short.tsv"), (header + "\nGreeting\tHello\n").toUtf8());
        QVERIFY(!LanguageSource::readTable(dir.filePath("short.tsv"), "Device", table, error));
        QVERIFY(error.contains("short.tsv:2"));

        writeFile(dir.filePath("header.tsv"), "TextID\tEnglish\n");
        QVERIFY(!LanguageSource::readTable(dir.filePath("header.tsv"), "Device", table, error));

        QVERIFY(!LanguageSource::build(dir.path(), dir.filePath("out.sqlite"), error)); // tables missing
        QVERIFY(!QFile::exists(dir.filePath("out.sqlite")));
    }
};

QTEST_GUILESS_MAIN(TestLanguageDb)
#include "tst_languagedb.moc"
