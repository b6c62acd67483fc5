// The legacy database import, with the translation database's files in
// the same "Databases" folder as in a real installation.
#include "dbcontroller.h"
#include "dbtestsupport.h"
#include "deploymentsettings.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>

using namespace DbTest;

namespace {
// Base name of the translation database's .ini and .sqlite files. Folder creates both, and the
// first test checks that an import leaves them in place.
const QString kTranslationStem = QStringLiteral("4994a8ffeba4ac3140beb89e8d41f174");

// Turns a database name into the file stem used in the folder: the MD5 of its UTF-8 bytes as 32
// lower-case hex digits. The .ini and the .sqlite of one database share this stem, so both paths
// have to be built from the same name.
QString stemOf(const QString& databaseName)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(databaseName.toUtf8(), QCryptographicHash::Md5).toHex());
}

// Writes an .ini for a database, replacing one that is already there. A QVERIFY in a helper only
// returns from the helper, so after a failed open the calling code still runs on, with the failure
// recorded.
void writeIni(const QString& path, const QString& name)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // One arg() call fills both places marked %1, so Name and Description hold the same text.
    file.write(QStringLiteral("[General]\nName=%1\nVersion=1.0\nDescription=%1\nEstimatedSize=1000000\n"
                              "Driver=QSQLITE\n")
                   .arg(name)
                   .toUtf8());
}

// A temporary data folder holding the translation database and an empty current database, ready to
// receive legacy files. A constructor cannot report a failure, so a test has to check
// `initialized` before it relies on the folder. The whole folder is removed when the object goes
// out of scope.
class Folder
{
public:
    Folder()
    {
        // The trailing slash matters: the file names are appended to this string directly.
        databases = dir.path() + QStringLiteral("/Databases/");
        QDir().mkpath(databases);
        // The translation database as the installation leaves it.
        writeIni(databases + kTranslationStem + QStringLiteral(".ini"), QStringLiteral("Language"));
        execSql(databases + kTranslationStem + QStringLiteral(".sqlite"),
                {QStringLiteral("CREATE TABLE Languages (TextID TEXT)")});
        DbController controller(dir.path());
        // The spy has to exist before initializeDatabase() runs, because it records only signals
        // emitted after its construction.
        QSignalSpy spy(&controller, &DbController::finished);
        controller.initializeDatabase();
        // Success means exactly one finished signal whose first argument is an empty text. The
        // count is tested first so that first() is not called on an empty list.
        initialized = spy.count() == 1 && spy.first().first().toString().isEmpty();
    }

    QString current() const { return DbController::databaseFilePath(dir.path()); }
    QString legacySqlite(const QString& name) const
    {
        return databases + stemOf(name) + QStringLiteral(".sqlite");
    }
    QString legacyIni(const QString& name) const { return databases + stemOf(name) + QStringLiteral(".ini"); }

    // A legacy database of that name: its .ini (naming `iniName`, by default the same
    // name) and its .sqlite built from the statements.
    bool addLegacy(const QString& name, const QStringList& sql, const QString& iniName = QString())
    {
        // isNull() and not isEmpty(): leaving the argument out falls back to the database name,
        // while an explicit "" would be written as an empty Name. The .ini is written before the
        // .sqlite, so it stays behind when a statement fails.
        writeIni(legacyIni(name), iniName.isNull() ? name : iniName);
        QString error;
        if (!execSql(legacySqlite(name), sql, &error)) {
            qWarning() << error;
            return false;
        }
        return true;
    }

    // Gives no result of its own, so the tests judge an import by the rows of the current database
    // and by which legacy files are left.
    void import() const { DbController::dbUpdateOldDB(dir.path()); }

    QTemporaryDir dir;
    QString databases;
    bool initialized = false;
};

// Statements for a legacy results table with one row per id. The id is also used as patient id and
// measurement number and sets the sphere, so a row can be recognised after its id has changed: id
// 3 gives patient 3, "03/02/2026 09:00", OD, number 3 and sphere -1.5.
QStringList legacyResults(const QList<int>& ids, const QString& serial = QStringLiteral("BV000009"))
{
    QStringList sql{legacyResultsDdl(true)};
    for (const int id : ids)
        sql << legacyResultInsert(id, serial, id, QStringLiteral("0%1/02/2026 09:00").arg(id % 10),
                                  QStringLiteral("OD"), id, -0.5 * id);
    return sql;
}

// Looks through Qt's process-wide list of connections by prefix, so names with a suffix are found
// too. A connection stays in that list until it is removed by name, which is why one forgotten by
// an import would show up here.
bool noImportConnectionLeft()
{
    for (const QString& name : QSqlDatabase::connectionNames()) {
        if (name.startsWith(QLatin1String("old_connection")) ||
            name.startsWith(QLatin1String("new_connection")))
            return false;
    }
    return true;
}
} // namespace

// Each test works in a temporary folder of its own, so the tests do not depend on their order.
// Only the deployment settings path is shared between them.
class TestLegacyImport : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The file is not created in the temporary folder. The call is static, so the path holds
        // for every test until cleanupTestCase() sets another one.
        DeploymentSettings::setFilePath(m_settingsDir.filePath(QStringLiteral("no-deployment.ini")));
    }
    void cleanupTestCase() { DeploymentSettings::setFilePath(QString()); }

    void legacyBesideTheTranslationDatabaseIsImported()
    {
        // Exactly two .ini files (translation + legacy): the older rule skipped this.
        Folder folder;
        QVERIFY(folder.initialized);
        QVERIFY(folder.addLegacy("Patients_client_v1.1", legacyResults({1, 2, 3})));
        // Checks the starting point of the test: with a third .ini in the folder it would no
        // longer cover the case of exactly two.
        QCOMPARE(QDir(folder.databases).entryList({"*.ini"}, QDir::Files).size(), 2);

        folder.import();
        QVERIFY(noImportConnectionLeft());
        const auto stored = rows(folder.current(), "SELECT id, device_serial_number, sphere, pdf_counter "
                                                   "FROM results ORDER BY id");
        QCOMPARE(stored.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(stored[i][0].toInt(), i + 1); // the legacy id goes into id
            QCOMPARE(stored[i][1].toString(), QString("BV000009"));
            QCOMPARE(stored[i][2].toDouble(), -0.5 * (i + 1));
        }
        // After a successful import both files of the legacy database are gone, while the pair of
        // the translation database has to survive.
        QVERIFY(!QFile::exists(folder.legacySqlite("Patients_client_v1.1")));
        QVERIFY(!QFile::exists(folder.legacyIni("Patients_client_v1.1")));
        QVERIFY(QFile::exists(folder.databases + kTranslationStem + ".ini"));
        QVERIFY(QFile::exists(folder.databases + kTranslationStem + ".sqlite"));
        QCOMPARE(integrityCheck(folder.current()), QString("ok"));
    }

    void translationDatabaseAloneChangesNothing()
    {
        Folder folder;
        QVERIFY(folder.initialized);
        // Taken after the initialization, so a difference found below can only come from the
        // import.
        const auto before = schema(folder.current());
        folder.import();
        QCOMPARE(scalar(folder.current(), "SELECT COUNT(*) FROM results").toInt(), 0);
        QCOMPARE(schema(folder.current()), before);
        QCOMPARE(QDir(folder.databases).entryList({"*.ini"}, QDir::Files),
                 QStringList{kTranslationStem + ".ini"});
    }

    void onlyTheTwoLegacyNamesQualify_data()
    {
        QTest::addColumn<QString>("iniName");
        QTest::addColumn<bool>("imported");
        QTest::newRow("Patients_client") << "Patients_client" << true;
        QTest::newRow("Patients_client_v1.1") << "Patients_client_v1.1" << true;
        QTest::newRow("current database") << "Patients_client_v2.0" << false;
        // Begins with a name that qualifies, so a comparison by prefix would wrongly accept it.
        // The next row does the same for a comparison that ignores case.
        QTest::newRow("longer name") << "Patients_client_v1.10" << false;
        QTest::newRow("other case") << "patients_client" << false;
        QTest::newRow("translation") << "Language" << false;
    }
    void onlyTheTwoLegacyNamesQualify()
    {
        QFETCH(QString, iniName);
        QFETCH(bool, imported);
        Folder folder;
        QVERIFY(folder.initialized);
        // The file stem is the same in every data row and belongs to neither legacy name. Only the
        // Name inside the .ini varies, so the outcome shows that this entry decides and not the
        // file name.
        QVERIFY(folder.addLegacy("some legacy file", legacyResults({1, 2}), iniName));
        folder.import();
        // The three checks belong together: a qualifying database brings its two rows and loses
        // both files, any other brings none and keeps both.
        QCOMPARE(scalar(folder.current(), "SELECT COUNT(*) FROM results").toInt(), imported ? 2 : 0);
        QCOMPARE(QFile::exists(folder.legacySqlite("some legacy file")), !imported);
        QCOMPARE(QFile::exists(folder.legacyIni("some legacy file")), !imported);
    }

    void bothLegacyDatabasesAreImported()
    {
        Folder folder;
        QVERIFY(folder.initialized);
        QVERIFY(folder.addLegacy("Patients_client", legacyResults({1, 2}, "BV000001")));
        QVERIFY(folder.addLegacy("Patients_client_v1.1", legacyResults({3, 4}, "BV000002")));
        folder.import();
        // The inner query puts the rows in order before group_concat joins them. Each item is the
        // id followed by the serial, so id 3 from the second file reads "3BV000002".
        QCOMPARE(scalar(folder.current(), "SELECT group_concat(id || device_serial_number, ' ') FROM "
                                          "(SELECT * FROM results ORDER BY id)")
                     .toString(),
                 QString("1BV000001 2BV000001 3BV000002 4BV000002"));
        QCOMPARE(QDir(folder.databases).entryList({"*.ini"}, QDir::Files).size(), 1);
    }

    void clashingIdGetsANewIdAndTheRestIsImported()
    {
        Folder folder;
        QVERIFY(folder.initialized);
        // Occupies id 2 with a row of another device, so the legacy row 2 clashes by its id only
        // and must not be taken for one that is already stored.
        QVERIFY(execSql(folder.current(),
                        {"INSERT INTO results (id, device_serial_number, eye) VALUES (2, 'BVNEW', 'OS')"}));
        QVERIFY(folder.addLegacy("Patients_client_v1.1", legacyResults({1, 2, 3})));
        folder.import();
        const auto stored = rows(folder.current(), "SELECT id, device_serial_number, measurement_number "
                                                   "FROM results ORDER BY id");
        // Legacy rows 1 and 3 keep their ids and row 2, still recognisable by measurement number
        // 2, moves to 4. Had it taken 3, it would have been in the way of the legacy row 3. The
        // row inserted by hand has no measurement number, hence the null.
        QCOMPARE(stored,
                 (QList<QVariantList>{
                     {1, "BV000009", 1}, {2, "BVNEW", QVariant()}, {3, "BV000009", 3}, {4, "BV000009", 2}}));
        QVERIFY(!QFile::exists(folder.legacySqlite("Patients_client_v1.1")));
    }

    void repeatedImportStoresNothingTwice()
    {
        Folder folder;
        QVERIFY(folder.initialized);
        QVERIFY(folder.addLegacy("Patients_client_v1.1", legacyResults({1, 2, 3})));
        folder.import();
        const auto first = rows(folder.current(), "SELECT * FROM results ORDER BY id");
        QCOMPARE(first.size(), 3);
        // The same legacy file again (as if it could not be deleted the first time).
        QVERIFY(folder.addLegacy("Patients_client_v1.1", legacyResults({1, 2, 3})));
        folder.import();
        // Compares all columns, so a second import that changed a stored row would fail here just
        // as one that added rows.
        QCOMPARE(rows(folder.current(), "SELECT * FROM results ORDER BY id"), first);
        // The file is deleted although it brought nothing new: rows that are already stored do not
        // count as a failure.
        QVERIFY(!QFile::exists(folder.legacySqlite("Patients_client_v1.1")));
    }

    // Only a row stored before the import counts as already stored: two equal rows of
    // one legacy file (same device, patient, date, eye, number and reset index) are two
    // measurements, and both are imported.
    void equalRowsOfOneFileAreBothImported()
    {
        Folder folder;
        QVERIFY(folder.initialized);
        const QString date = QStringLiteral("01/02/2026 09:00");
        // The two rows differ in id and sphere only, so the sphere tells them apart in the result.
        QVERIFY(folder.addLegacy("Patients_client_v1.1",
                                 {legacyResultsDdl(true),
                                  legacyResultInsert(1, "BV000009", 4, date, "OD", 2, -1.0),
                                  legacyResultInsert(2, "BV000009", 4, date, "OD", 2, -1.5)}));
        folder.import();
        QCOMPARE(rows(folder.current(),
                      "SELECT id, patient_id, datetime, eye, measurement_number, reset_index, "
                      "sphere FROM results ORDER BY id"),
                 (QList<QVariantList>{{1, 4, date, "OD", 2, 1, -1.0}, {2, 4, date, "OD", 2, 1, -1.5}}));
        QVERIFY(!QFile::exists(folder.legacySqlite("Patients_client_v1.1")));
    }

    void missingColumnsTakeTheirDefaults()
    {
        Folder folder;
        QVERIFY(folder.initialized);
        // Written out by hand to get a table with just seven columns; the rest of the current
        // table has no counterpart in it.
        QVERIFY(folder.addLegacy("Patients_client",
                                 {"CREATE TABLE results (id INTEGER, device_serial_number TEXT, "
                                  "patient_id INTEGER, datetime TEXT, eye TEXT, "
                                  "measurement_number INTEGER, sphere REAL)",
                                  "INSERT INTO results VALUES (7, 'BV1', 3, '01/02/2026 09:00', "
                                  "'OD', 1, -2.0)"}));
        folder.import();
        const auto stored =
            rows(folder.current(), "SELECT id, device_result_id, uploaded, acq_time, "
                                   "abe_cam_frame_rate, ker_cam_frame_rate, zk5, reset_index, "
                                   "softwareVersion, study_ID FROM results");
        QCOMPARE(stored.size(), 1);
        // The values follow the order of the SELECT. Only the id 7 comes from the legacy row; the
        // others are what the import leaves in columns that the legacy table lacks, down to a null
        // study_ID.
        QCOMPARE(stored[0], (QVariantList{7, 0, 0, 10, 8, 17, 0.0, 1, "-", QVariant()}));
    }

    void unknownAndHostileColumnNamesAreLeftOut()
    {
        Folder folder;
        QVERIFY(folder.initialized);
        // The second column has a piece of SQL as its name, which the double quotes keep as one
        // identifier here. Pasted into an INSERT as it stands, it would close the column list and
        // drop the patients table. EYE and Sphere differ from the current names in case only, and
        // old_flag has no counterpart.
        QVERIFY(folder.addLegacy(
            "Patients_client_v1.1",
            {"CREATE TABLE results (id INTEGER, \"eye) VALUES ('x'); DROP TABLE patients; --\" TEXT, "
             "EYE TEXT, old_flag INTEGER, Sphere REAL)",
             "INSERT INTO results VALUES (1, 'boom', 'OS', 1, -1.5)"}));
        folder.import();
        // The eye is "OS" from the EYE column and not 'boom', and the sphere arrives too, so
        // column names are matched without regard to case.
        QCOMPARE(rows(folder.current(), "SELECT id, eye, sphere FROM results"),
                 (QList<QVariantList>{{1, "OS", -1.5}}));
        // Proves that the patients table still exists with all its columns.
        QCOMPARE(schema(folder.current())["patients"].size(), 58);
        QVERIFY(!schema(folder.current())["results"].isEmpty());
        QVERIFY(!QFile::exists(folder.legacySqlite("Patients_client_v1.1")));
    }

    void legacyStudyIdsAreStoredEnciphered()
    {
        Folder folder;
        QVERIFY(folder.initialized);
        QStringList sql = legacyResults({1, 2, 3});
        // Row 3 keeps a NULL study_ID. '1234' is made of hex digits, as cipher text is, and must
        // be enciphered all the same.
        sql << "ALTER TABLE results ADD COLUMN study_ID TEXT"
            << "UPDATE results SET study_ID = 'P-17' WHERE id = 1"
            << "UPDATE results SET study_ID = '1234' WHERE id = 2";
        QVERIFY(folder.addLegacy("Patients_client_v1.1", sql));
        folder.import();
        const auto stored = rows(folder.current(), "SELECT study_ID FROM results ORDER BY id");
        // Comparing with enc() works because the same text gives the same cipher text. The missing
        // id stays null and is not turned into an enciphered empty text.
        QCOMPARE(stored, (QList<QVariantList>{{enc("P-17")}, {enc("1234")}, {QVariant()}}));
        QCOMPARE(DbController::decryptField(stored[1][0].toString(), passphrase()), QString("1234"));
    }

    void failedInsertionRollsBackAndKeepsTheLegacyFiles()
    {
        Folder folder;
        QVERIFY(folder.initialized);
        // A current database that refuses one of the legacy rows.
        QVERIFY(execSql(folder.current(),
                        {"CREATE TRIGGER refuse BEFORE INSERT ON results WHEN NEW.measurement_number = 3 "
                         "BEGIN SELECT RAISE(ABORT, 'refused'); END"}));
        // The refused row is the third of four, so rows go in before the failure. The count of 0
        // below therefore shows a rollback and not an import that never began.
        QVERIFY(folder.addLegacy("Patients_client_v1.1", legacyResults({1, 2, 3, 4})));
        folder.import();
        QVERIFY(noImportConnectionLeft());
        QCOMPARE(scalar(folder.current(), "SELECT COUNT(*) FROM results").toInt(), 0);
        QVERIFY(QFile::exists(folder.legacySqlite("Patients_client_v1.1")));
        QVERIFY(QFile::exists(folder.legacyIni("Patients_client_v1.1")));
        // The other legacy database of the folder is still imported.
        QVERIFY(folder.addLegacy("Patients_client", legacyResults({10, 11})));
        // The first legacy database is still in the folder and is refused again. Its failure must
        // not undo or prevent the import of 10 and 11, whose measurement numbers do not set off
        // the trigger.
        folder.import();
        QCOMPARE(scalar(folder.current(), "SELECT group_concat(id) FROM results").toString(),
                 QString("10,11"));
        QVERIFY(!QFile::exists(folder.legacySqlite("Patients_client")));
        QVERIFY(QFile::exists(folder.legacySqlite("Patients_client_v1.1")));
    }

    void legacyFileWithoutResultsIsKept()
    {
        Folder folder;
        QVERIFY(folder.initialized);
        // Has a qualifying name but no results table. Its files must stay, since nothing was taken
        // over from them.
        QVERIFY(folder.addLegacy("Patients_client",
                                 {"CREATE TABLE info (id INTEGER)", "INSERT INTO info VALUES (1)"}));
        folder.import();
        QVERIFY(QFile::exists(folder.legacySqlite("Patients_client")));
        QVERIFY(QFile::exists(folder.legacyIni("Patients_client")));
        QCOMPARE(scalar(folder.current(), "SELECT COUNT(*) FROM results").toInt(), 0);
    }

    void withoutTheCurrentDatabaseNothingIsCreated()
    {
        QTemporaryDir dir;
        const QString databases = dir.path() + "/Databases/";
        QDir().mkpath(databases);
        // Built by hand because Folder would create the current database, which has to be absent
        // in this test.
        writeIni(databases + stemOf("Patients_client") + ".ini", "Patients_client");
        QVERIFY(execSql(databases + stemOf("Patients_client") + ".sqlite", legacyResults({1})));
        DbController::dbUpdateOldDB(dir.path());
        // SQLite by default creates a missing file when it is opened, so an import that opened the
        // target without checking would leave an empty database here.
        QVERIFY(!QFile::exists(DbController::databaseFilePath(dir.path())));
        QVERIFY(QFile::exists(databases + stemOf("Patients_client") + ".sqlite"));
    }

private:
    QTemporaryDir m_settingsDir;
};

// Runs without a GUI application, so no display is needed. The include of the .moc file has to
// follow, because the class with Q_OBJECT is defined in this .cpp.
QTEST_GUILESS_MAIN(TestLegacyImport)
#include "tst_legacyimport.moc"
