#include "fullfolder.h"
#include "languagedatabaseinstaller.h"
#include "languagesource.h"
#include "languagetable.h"
#include "maincontroller.h"
#include "requiredlanguagetexts.h"
#include "testenvironment.h"
#include "unwritablefolder.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QScopeGuard>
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

const QString kShipped = ":/assets/languages/" + kStem + ".sqlite";

// A writable copy of the shipped database at `path`, changed by `statements`.
void makeFromShipped(const QString& path, const QStringList& statements)
{
    QFile::remove(path);
    QVERIFY(QFile::copy(kShipped, path));
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    if (!statements.isEmpty())
        makeDatabase(path, statements);
}

// Every row as "Table.TextID" -> its cells, language by language.
QMap<QString, QStringList> rowsOf(const QString& path)
{
    QMap<QString, QStringList> rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "rows");
        db.setDatabaseName(path);
        db.setConnectOptions("QSQLITE_OPEN_READONLY");
        if (db.open()) {
            for (const QString& table : LanguageSource::tableNames()) {
                QSqlQuery q(db);
                q.exec("SELECT " + LanguageSource::columnNames().join(", ") + " FROM " + table);
                while (q.next()) {
                    QStringList cells;
                    for (int i = 1; i < LanguageSource::columnNames().size(); ++i)
                        cells << (q.isNull(i) ? "<null>" : q.value(i).toString());
                    rows.insert(table + '.' + q.value(0).toString(), cells);
                }
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("rows");
    return rows;
}

QString cell(const QMap<QString, QStringList>& rows, const QString& id, const QString& column)
{
    return rows.value(id).value(LanguageSource::columnNames().indexOf(column) - 1);
}

// The statements that take from a database the texts this program added, leaving what
// every edition holds: the database as the cloud serves it.
QStringList withoutAddedTexts()
{
    QStringList statements;
    QTemporaryDir dir;
    const QString copy = dir.filePath("shipped.sqlite");
    QFile::copy(kShipped, copy);
    for (const QString& id : rowsOf(copy).keys()) {
        if (!RequiredLanguageTexts::qualifiedTextIds().contains(id)) {
            const QStringList parts = id.split('.');
            statements << QString("DELETE FROM %1 WHERE TextID = '%2'").arg(parts[0], parts[1]);
        }
    }
    return statements;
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

    // An installed copy is kept when it holds every text of the shipped one (a newer
    // download with more texts too), and replaced when it lacks one every edition holds.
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
        QTest::newRow("one missing text of every edition is replaced")
            << QStringList{"DELETE FROM Messages WHERE TextID = 'BTMsg1'"} << true << false;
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

    // The list of what a download must hold names only texts the shipped database has.
    void requiredTextsAreShipped()
    {
        QTemporaryDir dir;
        makeFromShipped(dir.filePath("shipped.sqlite"), {});
        const QMap<QString, QStringList> shipped = rowsOf(dir.filePath("shipped.sqlite"));
        QStringList unknown;
        for (const QString& id : RequiredLanguageTexts::qualifiedTextIds()) {
            if (!shipped.contains(id))
                unknown << id;
        }
        QCOMPARE(unknown, QStringList());
        QCOMPARE(RequiredLanguageTexts::qualifiedTextIds().size(), 547);
        QVERIFY(withoutAddedTexts().size() > 0);
    }

    // A download is installed when it holds every text each edition of the database
    // holds; the texts this program added are taken from the shipped copy where it
    // lacks them. Anything less leaves the installed file as it was. A download whose
    // header says write-ahead log leaves no write-ahead log or shared-memory file beside
    // the installed one, neither its check nor a later read-only reader such as the report.
    void downloads_data()
    {
        QTest::addColumn<QStringList>("fixture"); // on a copy of the shipped file; empty: not SQLite
        QTest::addColumn<bool>("wal");            // the download's header says write-ahead log
        QTest::addColumn<bool>("installed");
        const QString marker = "UPDATE Messages SET German = 'Heruntergeladen' WHERE TextID = 'BTMsg1'";
        for (const bool wal : {false, true}) {
            const char* const mode = wal ? ", write-ahead log" : "";
            QTest::addRow("every text%s", mode) << QStringList{marker} << wal << true;
            QTest::addRow("without the texts this program added%s", mode)
                << withoutAddedTexts() + QStringList{marker} << wal << true;
            QTest::addRow("a required text missing%s", mode)
                << withoutAddedTexts() + QStringList{"DELETE FROM Settings WHERE TextID = 'Timeout_3'"} << wal
                << false;
        }
        QTest::newRow("a table missing") << QStringList{"DROP TABLE Screening"} << false << false;
        QTest::newRow("a language column missing")
            << QStringList{"ALTER TABLE Login DROP COLUMN Greek"} << false << false;
        QTest::newRow("not SQLite") << QStringList{} << false << false;
    }
    void downloads()
    {
        QFETCH(QStringList, fixture);
        QFETCH(bool, wal);
        QFETCH(bool, installed);
        QTemporaryDir dir;
        LanguageDatabaseInstaller installer(dir.filePath("Databases"));
        QVERIFY(installer.install());
        const QByteArray before = readAll(installer.installedDatabasePath());
        const QMap<QString, QStringList> shipped = rowsOf(installer.installedDatabasePath());

        const QString download = dir.filePath("download.sqlite");
        if (fixture.isEmpty())
            writeFile(download, "SQLite format 3 but not really");
        else
            makeFromShipped(download, fixture);
        if (wal) {
            makeDatabase(download, {"PRAGMA journal_mode=WAL"});
            QCOMPARE(readAll(download).mid(18, 2), QByteArray("\2\2"));
        }
        const QStringList installedFiles{kStem + ".ini", kStem + ".sqlite"};
        QCOMPARE(installer.installDownload(readAll(download)), installed);
        QCOMPARE(QDir(dir.filePath("Databases")).entryList(QDir::Files | QDir::Hidden), installedFiles);
        if (!installed) {
            QCOMPARE(readAll(installer.installedDatabasePath()), before);
            return;
        }
        // The download's own texts, and every text the program shows.
        QMap<QString, QStringList> expected = shipped;
        expected["Messages.BTMsg1"][LanguageSource::columnNames().indexOf("German") - 1] = "Heruntergeladen";
        QCOMPARE(rowsOf(installer.installedDatabasePath()), expected);
        QCOMPARE(QDir(dir.filePath("Databases")).entryList(QDir::Files | QDir::Hidden), installedFiles);
    }

    // An install cut short (the program killed) leaves its scratch database beside the
    // installed one, with what SQLite made beside it, and its copy of the shipped database in
    // the temporary folder: the next install removes them, and leaves alone those of an
    // install under way.
    void scratchFilesOfAnInstallCutShortAreRemoved()
    {
        QTemporaryDir dir;
        QTemporaryDir temporary;
        const QByteArray oldTemporary = qgetenv("TMPDIR");
        qputenv("TMPDIR", temporary.path().toUtf8());
        const auto restore = qScopeGuard([&oldTemporary] { qputenv("TMPDIR", oldTemporary); });
        QVERIFY(QDir().mkpath(dir.filePath("Databases")));
        const QStringList stale{dir.filePath("Databases/" + kStem + "-a1B2c3.part"),
                                dir.filePath("Databases/" + kStem + "-a1B2c3.part-wal"),
                                dir.filePath("Databases/" + kStem + "-a1B2c3.part-shm"),
                                dir.filePath("Databases/" + kStem + "-m3N4o5.part-journal"),
                                temporary.filePath("shipped-translations-d4E5f6.sqlite")};
        const QStringList underWay{dir.filePath("Databases/" + kStem + "-g7H8i9.part"),
                                   temporary.filePath("shipped-translations-j0K1l2.sqlite")};
        for (const QString& path : stale + underWay) {
            writeFile(path, QByteArray(100000, 'x'));
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            if (stale.contains(path))
                QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(
                                             -LanguageDatabaseInstaller::kStaleScratchSeconds - 60),
                                         QFileDevice::FileModificationTime));
        }
        LanguageDatabaseInstaller installer(dir.filePath("Databases"));
        QVERIFY(installer.install());
        for (const QString& path : stale)
            QVERIFY2(!QFile::exists(path), qPrintable(path));
        for (const QString& path : underWay)
            QVERIFY2(QFile::exists(path), qPrintable(path));
        // A download's install too.
        writeFile(stale.first(), "x");
        QFile file(stale.first());
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(
            file.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
        file.close();
        installer.installDownload("not a database");
        QVERIFY(!QFile::exists(stale.first()));
    }

    // The service's editions name the login row of the maker differently: such a file is
    // used, downloaded or installed, with that row filled in from the shipped copy and
    // its own texts kept.
    void loginRowNamedByTheServiceIsFilledIn()
    {
        const QStringList service{"UPDATE Login SET TextID = 'MakerSupport' WHERE TextID = 'Tarnholm'",
                                  "UPDATE Device SET French = 'Appareil (nuage)' WHERE TextID = 'Device'"};
        QTemporaryDir dir;
        LanguageDatabaseInstaller installer(dir.filePath("Databases"));
        const auto check = [&installer] {
            const QMap<QString, QStringList> rows = rowsOf(installer.installedDatabasePath());
            QCOMPARE(cell(rows, "Device.Device", "French"), QString("Appareil (nuage)"));
            QVERIFY(rows.contains("Login.Tarnholm"));
            QVERIFY(rows.contains("Login.MakerSupport"));
        };
        QVERIFY(installer.install());
        makeFromShipped(dir.filePath("download.sqlite"), service);
        QVERIFY(installer.installDownload(readAll(dir.filePath("download.sqlite"))));
        check();
        makeFromShipped(installer.installedDatabasePath(), service);
        QVERIFY(installer.install());
        check();
    }

    // A copy that an earlier edition of the program took from the cloud lacks the texts
    // added since: they are filled in, and the copy's own texts stay.
    void installedCopyWithoutNewerTextsIsCompleted()
    {
        QTemporaryDir dir;
        LanguageDatabaseInstaller installer(dir.path());
        makeFromShipped(
            installer.installedDatabasePath(),
            withoutAddedTexts() +
                QStringList{"UPDATE Device SET French = 'Appareil (nuage)' WHERE TextID = 'Device'"});
        QVERIFY(installer.install());
        const QMap<QString, QStringList> rows = rowsOf(installer.installedDatabasePath());
        QCOMPARE(cell(rows, "Device.Device", "French"), QString("Appareil (nuage)"));
        makeFromShipped(dir.filePath("shipped.sqlite"), {});
        QCOMPARE(rows.keys(), rowsOf(dir.filePath("shipped.sqlite")).keys());
    }

    // An installed copy that the screens cannot use, in a folder that cannot be written,
    // stays as it is; the program reads a complete copy of its own instead, through the
    // storage path the screens' engine is given, and says why.
    void unusableCopyInAFolderThatCannotBeWritten_data()
    {
        QTest::addColumn<QStringList>("fixture");  // empty: not SQLite
        QTest::addColumn<bool>("withDescription"); // the local-storage .ini beside it
        QTest::addColumn<QString>("frenchDevice"); // the text read afterwards
        const QStringList cloud{"UPDATE Device SET French = 'Appareil (nuage)' WHERE TextID = 'Device'"};
        QTest::newRow("not SQLite") << QStringList{} << true << "Appareil";
        QTest::newRow("no TechnicalSupport table")
            << QStringList{"DROP TABLE TechnicalSupport"} << true << "Appareil";
        QTest::newRow("without the texts this program added")
            << withoutAddedTexts() + cloud << true << "Appareil (nuage)";
        QTest::newRow("complete, without its description file") << cloud << false << "Appareil (nuage)";
    }
    void unusableCopyInAFolderThatCannotBeWritten()
    {
        QFETCH(QStringList, fixture);
        QFETCH(bool, withDescription);
        QFETCH(QString, frenchDevice);
        TestEnvironment env;
        const QString folder = env.appDataDir() + "/patients/Databases";
        QVERIFY(QDir().mkpath(folder));
        const QString installed = folder + '/' + kStem + ".sqlite";
        if (fixture.isEmpty())
            writeFile(installed, QByteArray(5000, '\x5a'));
        else
            makeFromShipped(installed, fixture);
        if (withDescription)
            QVERIFY(QFile::copy(":/assets/languages/" + kStem + ".ini", folder + '/' + kStem + ".ini"));
        const QStringList files = QDir(folder).entryList(QDir::Files);
        const QByteArray before = readAll(installed);
        UnwritableFolder locked(folder);
        if (!locked.isUnwritable())
            QSKIP("the folder cannot be made unwritable here");

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("translations? .*read from .*own"));
        auto controller = std::make_unique<MainController>();
        QQmlEngine engine;
        engine.setOfflineStoragePath(controller->translationStoragePath());
        const QString read = engine.offlineStorageDatabaseFilePath("Language") + ".sqlite";
        QVERIFY(QFileInfo(read).canonicalFilePath() != QFileInfo(installed).canonicalFilePath());
        QCOMPARE(readAll(installed), before);
        QCOMPARE(QDir(folder).entryList(QDir::Files), files);
        QVERIFY(QFile::exists(engine.offlineStorageDatabaseFilePath("Language") + ".ini"));
        const QMap<QString, QStringList> texts = rowsOf(read);
        QCOMPARE(cell(texts, "Device.Device", "French"), frenchDevice);
        QCOMPARE(cell(texts, "Messages.BTMsg1", "English"),
                 QString("Please enter the security code shown on your Brenvik Solo screen"));
        QVERIFY(texts.contains("PatientLog.DatabaseFull"));
        // The report reads the same copy, while the program runs.
        QCOMPARE(LanguageTable::databasePath(), read);
        controller.reset();
        QCOMPARE(LanguageTable::databasePath(), installed);
    }

    // A first install into a full disk leaves neither the database nor its description
    // file under their names, not even empty ones, and says the disk is full; the program
    // reads its own copy meanwhile. With room the next install writes both whole.
    void aFirstInstallIntoAFullDiskLeavesNoFile()
    {
        FullFolder full({}, 0, 2 * 1024 * 1024);
        if (!full.isFull())
            QSKIP(qPrintable(full.whyNot()));
        LanguageDatabaseInstaller installer(full.path());
        QTest::ignoreMessage(
            QtWarningMsg,
            QRegularExpression("Could not write the translation database .*: the disk is full"));
        QTest::ignoreMessage(
            QtWarningMsg,
            QRegularExpression("Could not write the database description .*: the disk is full"));
        QVERIFY(!installer.install());
        QCOMPARE(QDir(full.path()).entryList(QDir::Files), QStringList());
        QVERIFY(installer.databasePathInUse() != installer.installedDatabasePath());

        QVERIFY(full.makeRoom());
        QVERIFY(installer.install());
        QCOMPARE(readAll(installer.installedDatabasePath()), readAll(kShipped));
        QCOMPARE(readAll(installer.installedDescriptionPath()),
                 readAll(":/assets/languages/" + kStem + ".ini"));
    }

    // A download that the disk cannot take, where it is installed or where the shipped
    // database is copied to be checked against, is refused with that cause and leaves the
    // installed database as it was, with nothing beside it; with room it is installed.
    void aDownloadTheDiskCannotTakeLeavesTheInstalledOne_data()
    {
        QTest::addColumn<bool>("temporaryFolderFull"); // else the installed database's own folder
        QTest::addColumn<qint64>("room");              // left on that disk
        QTest::addColumn<QString>("cause");
        QTest::newRow("its folder's disk full") << false << qint64(0)
                                                << "Could not write a translation database in .*: the "
                                                   "disk is full";
        // The database is written in one large write, which the disk takes only in part.
        QTest::newRow("its folder's disk filling inside the write")
            << false << qint64(128 * 1024)
            << "Could not write a translation database in .*: the disk is full";
        QTest::newRow("the temporary folder's disk full")
            << true << qint64(0)
            << "the shipped translation database cannot be copied into .* to check against: the disk is full";
        QTest::newRow("the temporary folder's disk filling inside the write")
            << true << qint64(128 * 1024)
            << "the shipped translation database cannot be copied into .* to check against: the disk is full";
    }
    void aDownloadTheDiskCannotTakeLeavesTheInstalledOne()
    {
        QFETCH(bool, temporaryFolderFull);
        QFETCH(qint64, room);
        QFETCH(QString, cause);
        QTemporaryDir dir;
        const QByteArray shipped = readAll(kShipped);
        const QMap<QString, QByteArray> installedFiles{
            {kStem + ".sqlite", shipped}, {kStem + ".ini", readAll(":/assets/languages/" + kStem + ".ini")}};
        // The download as the cloud serves it: without the texts this program added.
        makeFromShipped(
            dir.filePath("download.sqlite"),
            withoutAddedTexts() +
                QStringList{"UPDATE Device SET French = 'Appareil (nuage)' WHERE TextID = 'Device'"});
        const QByteArray download = readAll(dir.filePath("download.sqlite"));

        FullFolder full(temporaryFolderFull ? QMap<QString, QByteArray>() : installedFiles, room,
                        2 * 1024 * 1024);
        if (!full.isFull())
            QSKIP(qPrintable(full.whyNot()));
        QString folder = full.path();
        const QByteArray oldTemporary = qgetenv("TMPDIR");
        const auto restore = qScopeGuard([&oldTemporary] { qputenv("TMPDIR", oldTemporary); });
        if (temporaryFolderFull) {
            folder = dir.filePath("Databases");
            QVERIFY(QDir().mkpath(folder));
            for (auto file = installedFiles.cbegin(); file != installedFiles.cend(); ++file)
                writeFile(folder + '/' + file.key(), file.value());
            qputenv("TMPDIR", full.path().toUtf8());
        }

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(cause));
        QVERIFY(!LanguageDatabaseInstaller(folder).installDownload(download));
        QCOMPARE(readAll(folder + '/' + kStem + ".sqlite"), shipped);
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList(installedFiles.keys()));
        QCOMPARE(QDir(full.path()).entryList(QDir::Files),
                 temporaryFolderFull ? QStringList() : QStringList(installedFiles.keys()));

        QVERIFY(full.makeRoom());
        QVERIFY(LanguageDatabaseInstaller(folder).installDownload(download));
        const QMap<QString, QStringList> rows = rowsOf(folder + '/' + kStem + ".sqlite");
        QCOMPARE(cell(rows, "Device.Device", "French"), QString("Appareil (nuage)"));
        QVERIFY(rows.contains("PatientLog.DatabaseFull"));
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
