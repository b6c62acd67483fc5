// Creating, opening and migrating the patient database, with
// legacy fixtures built by SQL for every starting state.
#include "columnnames.h"
#include "dbcontroller.h"
#include "dbtestsupport.h"
#include "deploymentsettings.h"
#include "filesizelimit.h"
#include "fullfolder.h"
#include "lockedbyanotherprogram.h"
#include "migrationrunner.h"
#include "olderdatabase.h"
#include "projectenums.h"
#include "readonlyfile.h"
#include "slowreads.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <optional>

#include "dbconnection.h"

using namespace DbTest;

namespace {
QString databasePath(const QString& dataDir)
{
    return DbController::databaseFilePath(dataDir);
}

// The status of one start; `fault` the fault it reported (STORAGE_OK when none).
QString runInit(const QString& dataDir, int* emitted = nullptr, int* fault = nullptr)
{
    DbController controller(dataDir);
    QSignalSpy spy(&controller, &DbController::finished);
    QSignalSpy faults(&controller, &DbController::databaseFaultFound);
    controller.initializeDatabase();
    if (emitted)
        *emitted = int(spy.count());
    if (fault)
        *fault = faults.isEmpty() ? int(ProjectEnums::STORAGE_OK) : faults.last().first().toInt();
    return spy.isEmpty() ? QStringLiteral("<no finished signal>") : spy.first().first().toString();
}

// The status of one start under a file-size limit of `bytes`; none where no such limit
// can be set.
std::optional<QString> runInitUnderLimit(const QString& dataDir, qint64 bytes, int* fault)
{
    FileSizeLimit limit(bytes);
    if (!limit.isSet())
        return std::nullopt;
    return runInit(dataDir, nullptr, fault);
}

bool makeFile(const QString& dataDir, const QStringList& sql)
{
    QDir().mkpath(dataDir + QStringLiteral("/Databases"));
    QString error;
    const bool ok = execSql(databasePath(dataDir), sql, &error);
    if (!ok)
        qWarning() << "fixture:" << error;
    return ok;
}

QByteArray fileHash(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

QStringList sortedColumns(const QList<Column>& columns)
{
    QStringList out;
    for (const Column& c : columns)
        out << QStringLiteral("%1 %2 %3 %4 %5")
                   .arg(c.name, c.type, c.defaultValue)
                   .arg(c.notNull)
                   .arg(c.primaryKey);
    out.sort();
    return out;
}

QStringList columnNames(const QList<Column>& columns)
{
    QStringList out;
    for (const Column& c : columns)
        out << c.name;
    return out;
}

bool isLowerHex(const QString& text)
{
    if (text.isEmpty() || text.size() % 2)
        return false;
    for (const QChar c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

// The catalogue and every row of every table of a database file, read without writing
// anything (a journal beside the file makes it unreadable rather than being rolled back):
// equal digests, equal content. Empty when the file cannot be read.
QByteArray contentDigest(const QString& path)
{
    ScopedDbConnection connection(QStringLiteral("test_digest"), path,
                                  QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (!QFileInfo(path).isFile() || !connection.open())
        return {};
    QCryptographicHash digest(QCryptographicHash::Sha256);
    QSqlQuery catalogue(connection.db());
    if (!catalogue.exec("SELECT type, name, sql FROM sqlite_master ORDER BY type, name"))
        return {};
    QStringList tables;
    while (catalogue.next()) {
        for (int i = 0; i < 3; ++i)
            digest.addData(catalogue.value(i).toString().toUtf8() + '\0');
        if (catalogue.value(0).toString() == "table")
            tables << catalogue.value(1).toString();
    }
    for (const QString& table : std::as_const(tables)) {
        QSqlQuery query(connection.db());
        query.setForwardOnly(true);
        if (!query.exec(QString("SELECT * FROM \"%1\" ORDER BY rowid").arg(table)))
            return {};
        while (query.next()) {
            for (int i = 0; i < query.record().count(); ++i) {
                const QVariant value = query.value(i);
                digest.addData(QByteArray(value.isNull() ? "N" : value.typeName()) + ':' +
                               value.toByteArray() + '\0');
            }
        }
    }
    return digest.result();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The start of the rollback journal SQLite writes beside a database it is writing.
QByteArray journalHeader()
{
    return QByteArray::fromHex("d9d505f920a163d7") + QByteArray(504, '\0');
}

QString writeScript(QTemporaryDir& dir, const QString& name, const QString& text)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text.toUtf8());
    return path;
}

// A failed migration is logged by the runner and by the initialisation.
void expectMigrationFailureLog(bool fromRunner = true)
{
    if (fromRunner)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^\\[migration\\] .* error: ")));
    QTest::ignoreMessage(
        QtWarningMsg,
        QRegularExpression(QStringLiteral(
            "^\\[DbController - initializeDatabase\\] initializeDatabase: migration failed: ")));
}

// The initialisation on a thread of its own, as the start-up runs it. What it finished
// with is counted on the test's thread, which its emits reach queued.
class InitThread
{
public:
    explicit InitThread(const QString& dataDir)
        : m_controller(new DbController(dataDir))
    {
        m_controller->moveToThread(&m_thread);
        QObject::connect(&m_thread, &QThread::started, m_controller, &DbController::initializeDatabase);
        QObject::connect(
            m_controller, &DbController::finished, &m_receiver,
            [this](const QString& status) { statuses << status; }, Qt::QueuedConnection);
    }
    ~InitThread()
    {
        m_thread.quit();
        m_thread.wait();
        delete m_controller;
    }

    void start() { m_thread.start(); }
    void interrupt() { m_controller->interruptChecks(); }
    // Once it has finished: true when its thread ends.
    bool end()
    {
        m_thread.quit();
        return m_thread.wait(5000);
    }

    QStringList statuses;

private:
    QThread m_thread;
    DbController* m_controller;
    QObject m_receiver;
};

bool noInitConnectionLeft()
{
    for (const QString& name : QSqlDatabase::connectionNames()) {
        if (name.startsWith(QLatin1String("initDB")))
            return false;
    }
    return true;
}

// The legacy fixture used by several tests: six results of three device patients
// plus a fourth, info rows with a plain id, a hexadecimal-looking plain id, the
// no-patient id and a non-ASCII id.
const QList<InfoRow> kLegacyInfo{{1, QStringLiteral("P-17"), QStringLiteral("C1")},
                                 {2, QStringLiteral("1234"), QStringLiteral("C2")},
                                 {3, QStringLiteral("00"), QStringLiteral("C3")},
                                 {5, QString::fromUtf8("Ærø-5"), QString()}};
} // namespace

class TestDbInit : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        DeploymentSettings::setFilePath(m_settingsDir.filePath(QStringLiteral("no-deployment.ini")));
    }
    void cleanupTestCase() { DeploymentSettings::setFilePath(QString()); }

    // ---------------------------------------------------------------- splitter
    void splitStatements_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("statements");
        QTest::newRow("two statements") << "CREATE TABLE a (x);\nCREATE TABLE b (y);\n"
                                        << QStringList{"CREATE TABLE a (x)", "CREATE TABLE b (y)"};
        QTest::newRow("multi-line statement, comments dropped")
            << "-- header\nCREATE TABLE a (\n    x INTEGER, -- behind code stays\n    y TEXT\n);\n// other\n"
            << QStringList{"CREATE TABLE a (\n    x INTEGER, -- behind code stays\n    y TEXT\n)"};
        QTest::newRow("trigger body is one statement")
            << "CREATE TRIGGER t AFTER UPDATE ON a\nBEGIN\n    UPDATE a SET x = 1;\n    UPDATE a SET y = "
               "2;\nEND;\nSELECT 1;"
            << QStringList{"CREATE TRIGGER t AFTER UPDATE ON a\nBEGIN\n    UPDATE a SET x = 1;\n    UPDATE a "
                           "SET y = 2;\nEND",
                           "SELECT 1"};
        QTest::newRow("lower-case begin and end")
            << "create trigger t after update on a\nbegin\nselect 1;\nend;\n"
            << QStringList{"create trigger t after update on a\nbegin\nselect 1;\nend"};
        QTest::newRow("BEGIN with more words opens no body") << "BEGIN TRANSACTION;\nSELECT 1;\n"
                                                             << QStringList{"BEGIN TRANSACTION", "SELECT 1"};
        QTest::newRow("last statement without semicolon")
            << "SELECT 1;\nSELECT 2" << QStringList{"SELECT 1", "SELECT 2"};
        QTest::newRow("empty statements dropped") << ";\n  ;\nSELECT 1;\n\n" << QStringList{"SELECT 1"};
        QTest::newRow("two statements on one line stay together")
            << "SELECT 1; SELECT 2;" << QStringList{"SELECT 1; SELECT 2"};
    }
    void splitStatements()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, statements);
        QCOMPARE(splitSqlStatements(script), statements);
    }

    void realScriptsSplitAsExpected()
    {
        // The trigger of the initial script stays whole; nothing is empty.
        QFile file(QStringLiteral(":/migrations/initialize/load_db.sql"));
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        const QStringList statements = splitSqlStatements(QString::fromUtf8(file.readAll()));
        QCOMPARE(statements.size(), 8); // six tables, the trigger, the register row
        QVERIFY(statements.at(6).startsWith("CREATE TRIGGER IF NOT EXISTS __migrations_update_date"));
        QVERIFY(statements.at(6).endsWith("END"));
        for (const char* resource :
             {":/migrations/001_first_modification.sql", ":/migrations/002_create_migrations_table.sql"})
            QVERIFY2(QFile::exists(QLatin1String(resource)), resource);
    }

    // ---------------------------------------------------------------- runner
    void runnerStopsAtFirstFailureAndUndoesTheScript()
    {
        QTemporaryDir dir;
        const QString script = writeScript(dir, "fail.sql",
                                           "CREATE TABLE kept (x);\n"
                                           "INSERT INTO kept VALUES (1);\n"
                                           "CREATE TABLE a (x);\n"
                                           "INSERT INTO a SELECT x FROM missing_table;\n"
                                           "DROP TABLE kept;\n"
                                           "CREATE TABLE after_failure (x);\n");
        ScopedDbConnection connection("test_runner", dir.filePath("db.sqlite"));
        QVERIFY(connection.open());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\\[migration\\] .* error: "));
        const MigrationResult result = applyMigrationFile(connection.db(), script, {}, false);
        QVERIFY(!result.ok);
        QCOMPARE(result.executed, 3);
        QCOMPARE(result.failedStatement, QString("INSERT INTO a SELECT x FROM missing_table"));
        QVERIFY(result.error.contains("missing_table"));
        QSqlQuery query(connection.db());
        QVERIFY(query.exec("SELECT name FROM sqlite_master"));
        QVERIFY2(!query.next(), "the statements before the failure were undone, those after never ran");
    }

    void runnerNestsInTheCallersTransaction()
    {
        QTemporaryDir dir;
        const QString good = writeScript(dir, "good.sql", "CREATE TABLE g (x);\nINSERT INTO g VALUES (7);\n");
        const QString bad = writeScript(dir, "bad.sql", "CREATE TABLE b (x);\nSELECT nonsense(;\n");
        ScopedDbConnection connection("test_runner", dir.filePath("db.sqlite"));
        QVERIFY(connection.open());
        QVERIFY(connection.db().transaction());
        QVERIFY(applyMigrationFile(connection.db(), good, {}, false).ok);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\\[migration\\] .* error: "));
        QVERIFY(!applyMigrationFile(connection.db(), bad, {}, false).ok);
        // The failed script is undone, the good one is still pending in the transaction.
        QSqlQuery query(connection.db());
        QVERIFY(query.exec("SELECT group_concat(name) FROM sqlite_master WHERE type='table'") &&
                query.next());
        QCOMPARE(query.value(0).toString(), QString("g"));
        query.finish();
        QVERIFY(connection.db().rollback());
        QVERIFY(query.exec("SELECT COUNT(*) FROM sqlite_master") && query.next());
        QCOMPARE(query.value(0).toInt(), 0);
    }

    void runnerPassesOverDuplicateColumns()
    {
        QTemporaryDir dir;
        const QString script = writeScript(dir, "dup.sql",
                                           "CREATE TABLE t (a INTEGER);\n"
                                           "ALTER TABLE t ADD COLUMN a INTEGER;\n"
                                           "ALTER TABLE t ADD COLUMN b TEXT DEFAULT '{{VALUE}}';\n"
                                           "ALTER TABLE t ADD COLUMN c TEXT DEFAULT '{{UNKNOWN}}';\n");
        ScopedDbConnection connection("test_runner", dir.filePath("db.sqlite"));
        QVERIFY(connection.open());
        const MigrationResult result = applyMigrationFile(connection.db(), script, {{"VALUE", "v1"}}, false);
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(result.executed, 3);
        QSqlQuery query(connection.db());
        QVERIFY(query.exec("SELECT name, dflt_value FROM pragma_table_info('t') ORDER BY cid"));
        QStringList columns;
        while (query.next())
            columns << query.value(0).toString() + "=" + query.value(1).toString();
        QCOMPARE(columns, (QStringList{"a=", "b='v1'", "c='{{UNKNOWN}}'"}));
    }

    void runnerReportsAMissingResource()
    {
        QTemporaryDir dir;
        ScopedDbConnection connection("test_runner", dir.filePath("db.sqlite"));
        QVERIFY(connection.open());
        QTest::ignoreMessage(QtWarningMsg, "[migration] Cannot open resource: :/migrations/nope.sql");
        const MigrationResult result =
            applyMigrationFile(connection.db(), ":/migrations/nope.sql", {}, false);
        QVERIFY(!result.ok);
        QCOMPARE(result.executed, 0);
        QVERIFY(result.error.contains("cannot open"));
    }

    // ---------------------------------------------------------------- new file
    void newFileGetsTheCurrentSchema()
    {
        QTemporaryDir dir;
        int emitted = 0;
        QCOMPARE(runInit(dir.path(), &emitted), QString());
        QCOMPARE(emitted, 1);
        QVERIFY(noInitConnectionLeft());
        const QString path = databasePath(dir.path());
        QVERIFY(path.endsWith("/Databases/1fc772e13bdba3fa5e142a8e26d9c21c.sqlite"));
        QCOMPARE(QCryptographicHash::hash("Patients_client_v2.0", QCryptographicHash::Md5).toHex() +
                     ".sqlite",
                 DbController::databaseFileName().toLatin1());

        const auto tables = schema(path);
        QCOMPARE(tables.keys(), (QStringList{"__migrations", "aberrometry_db", "keratometry_db", "patients",
                                             "quickstart", "results"}));
        QCOMPARE(tables["patients"].size(), 58);
        QCOMPARE(tables["results"].size(), 69);
        QCOMPARE(tables["aberrometry_db"].size(), 35);
        QCOMPARE(tables["keratometry_db"].size(), 21);
        QCOMPARE(columnNames(tables["results"]).first(), QString("id"));
        QCOMPARE(columnNames(tables["results"]).indexOf("device_result_id"), 66);
        QCOMPARE(columnNames(tables["patients"]).first(), QString("study_ID"));
        QCOMPARE(tables["patients"].first().primaryKey, 1);
        QCOMPARE(tables["patients"].first().defaultValue, QString("'%1'").arg(enc("-")));
        QCOMPARE(tables["quickstart"].at(2).defaultValue.size(), 76 + 2);
        QCOMPARE(triggers(path).keys(), QStringList{"__migrations_update_date"});
        // The synchronisation's look-ups (duplicate check, frames of one result) and the
        // records list's result sets.
        QCOMPARE(indices(path), (QStringList{"aberrometry_db(results_id)", "keratometry_db(results_id)",
                                             "results(device_serial_number,reset_index,device_result_id)",
                                             "results(patient_id,device_serial_number,reset_index,datetime,"
                                             "study_ID,custom_id)",
                                             "results(patient_id,device_serial_number,reset_index,eye)"}));
        QCOMPARE(pragmas(path)["journal_mode"], QString("wal"));
        QCOMPARE(integrityCheck(path), QString("ok"));

        const auto reg = rows(path, "SELECT last_migration, last_update FROM __migrations");
        QCOMPARE(reg.size(), 1);
        QCOMPARE(reg[0][0].toString(), QString("002"));
        QCOMPARE(reg[0][1].toString(), QDate::currentDate().toString(Qt::ISODate));

        // Every text of the column-name table is a column of the current schema.
        QSet<QString> allColumns;
        for (const auto& columns : tables)
            for (const Column& c : columns)
                allColumns.insert(c.name);
        for (const QString& name : t_ColumnNames().all())
            QVERIFY2(allColumns.contains(name), qPrintable(name));
        for (const QString& name : encryptedColumns)
            QVERIFY2(columnNames(tables["patients"]).contains(name), qPrintable(name));
        for (const QString& name : DbController::createResultsColNames().split(','))
            QVERIFY2(columnNames(tables["results"]).contains(name), qPrintable(name));
    }

    void newFileDefaultsTriggerAndCascade()
    {
        QTemporaryDir dir;
        QCOMPARE(runInit(dir.path()), QString());
        const QString path = databasePath(dir.path());
        QVERIFY(execSql(path, {"INSERT INTO patients (patient_name) VALUES ('x')",
                               "UPDATE __migrations SET last_update = '2000-01-01'",
                               "UPDATE __migrations SET last_migration = '002'",
                               "INSERT INTO results (device_serial_number) VALUES ('BV1')",
                               "INSERT INTO results (device_serial_number) VALUES ('BV2')",
                               "INSERT INTO aberrometry_db (results_id, nframe) VALUES (1, 0)",
                               "INSERT INTO keratometry_db (results_id, nframe) VALUES (1, 0)",
                               "INSERT INTO aberrometry_db (results_id, nframe) VALUES (2, 0)"}));
        QCOMPARE(scalar(path, "SELECT study_ID FROM patients").toString(), enc("-"));
        QCOMPARE(scalar(path, "SELECT last_update FROM __migrations").toString(),
                 QDate::currentDate().toString(Qt::ISODate));
        const auto defaults =
            rows(path, "SELECT acq_time, abe_cam_frame_rate, ker_cam_frame_rate, k_distance, "
                       "uploaded, is_fogging, device_result_id, study_ID FROM results WHERE id = 1");
        QCOMPARE(defaults[0][0].toInt(), 10);
        QCOMPARE(defaults[0][1].toInt(), 8);
        QCOMPARE(defaults[0][2].toInt(), 17);
        QVERIFY(defaults[0][3].isNull());
        QCOMPARE(defaults[0][4].toInt(), 0);
        QCOMPARE(defaults[0][5].toInt(), 0);
        QCOMPARE(defaults[0][6].toInt(), 0);
        QVERIFY(defaults[0][7].isNull());

        // Without foreign keys the frames stay; with them they go with their result.
        QVERIFY(execSql(path, {"DELETE FROM results WHERE id = 2"}));
        QCOMPARE(scalar(path, "SELECT COUNT(*) FROM aberrometry_db WHERE results_id = 2").toInt(), 1);
        QVERIFY(execSql(path, {"PRAGMA foreign_keys = ON", "DELETE FROM results WHERE id = 1"}));
        QCOMPARE(scalar(path, "SELECT COUNT(*) FROM aberrometry_db WHERE results_id = 1").toInt(), 0);
        QCOMPARE(scalar(path, "SELECT COUNT(*) FROM keratometry_db").toInt(), 0);
    }

    void currentFileIsLeftAlone()
    {
        QTemporaryDir dir;
        QCOMPARE(runInit(dir.path()), QString());
        const QString path = databasePath(dir.path());
        QVERIFY(execSql(path, {"INSERT INTO patients (study_ID, patient_name) VALUES ('1cc16ce3', '0dad')"}));
        const auto before = schema(path);
        int emitted = 0;
        QCOMPARE(runInit(dir.path(), &emitted), QString());
        QCOMPARE(emitted, 1);
        QCOMPARE(schema(path), before);
        QVERIFY(!QFile::exists(path + ".pre_002.bak"));
        QCOMPARE(rows(path, "SELECT study_ID, patient_name FROM patients"),
                 (QList<QVariantList>{{"1cc16ce3", "0dad"}}));
    }

    // A file made before an index existed gets it on the next start; its rows stay.
    void currentFileGetsAMissingIndexAndKeepsItsRows()
    {
        QTemporaryDir dir;
        QCOMPARE(runInit(dir.path()), QString());
        const QString path = databasePath(dir.path());
        const QStringList current = indices(path);
        QVERIFY(execSql(path, {"INSERT INTO results (device_serial_number, patient_id, reset_index, eye, "
                               "datetime) VALUES ('K1', 3, 1, 'OD', '10/01/2025 10:00:00'), "
                               "('K1', 3, 1, 'OS', '10/01/2025 10:01:00')",
                               "DROP INDEX idx_results_set_eye", "DROP INDEX idx_results_set"}));
        const QString select = "SELECT * FROM results ORDER BY id";
        const auto before = rows(path, select);
        QCOMPARE(indices(path).size(), current.size() - 2);
        QCOMPARE(runInit(dir.path()), QString());
        QCOMPARE(indices(path), current);
        QCOMPARE(rows(path, select), before);
        QCOMPARE(integrityCheck(path), QString("ok"));
        QVERIFY(!QFile::exists(path + ".pre_002.bak"));
    }

    // ---------------------------------------------------------------- legacy file
    void legacyFileMigratesToTheSameSchemaAsANewFile()
    {
        QTemporaryDir fresh;
        QCOMPARE(runInit(fresh.path()), QString());
        QTemporaryDir legacy;
        QVERIFY(makeFile(legacy.path(), legacyFile(kLegacyInfo, 10, false)));
        const QString path = databasePath(legacy.path());

        QCOMPARE(runInit(legacy.path()), QString());
        QVERIFY(noInitConnectionLeft());

        const QString newPath = databasePath(fresh.path());
        const auto expected = schema(newPath);
        const auto actual = schema(path);
        QCOMPARE(actual.keys(), expected.keys());
        for (const QString& table : expected.keys()) {
            if (table == "quickstart")
                QCOMPARE(columnNames(actual[table]), columnNames(expected[table]));
            else
                QCOMPARE(sortedColumns(actual[table]), sortedColumns(expected[table]));
        }
        QCOMPARE(actual["patients"].size(), 58);
        QCOMPARE(actual["results"].size(), 69);
        QCOMPARE(actual["aberrometry_db"].size(), 35);
        QCOMPARE(actual["keratometry_db"].size(), 21);
        QCOMPARE(columnNames(actual["results"]).mid(0, 2), (QStringList{"id", "device_result_id"}));
        QCOMPARE(foreignKeys(path), foreignKeys(newPath));
        QCOMPARE(triggers(path), triggers(newPath));
        QCOMPARE(pragmas(path), pragmas(newPath));
        QCOMPARE(indices(path), indices(newPath));
        QCOMPARE(integrityCheck(path), QString("ok"));
        QCOMPARE(scalar(path, "SELECT last_migration FROM __migrations").toString(), QString("002"));
        QCOMPARE(scalar(path, "SELECT COUNT(*) FROM __migrations").toInt(), 1);

        // The backup is the untouched legacy file.
        QVERIFY(QFile::exists(path + ".pre_002.bak"));
        QCOMPARE(schema(path + ".pre_002.bak").keys(), (QStringList{"info", "results"}));
        QCOMPARE(scalar(path + ".pre_002.bak", "SELECT COUNT(*) FROM results").toInt(), 10);
    }

    void legacyRowsAreKeptAndEnciphered()
    {
        QTemporaryDir legacy;
        QVERIFY(makeFile(legacy.path(), legacyFile(kLegacyInfo, 10, false)));
        const QString path = databasePath(legacy.path());
        QCOMPARE(runInit(legacy.path()), QString());

        const auto results =
            rows(path, "SELECT id, device_result_id, patient_id, eye, sphere, study_ID, custom_id, "
                       "acq_time, abe_cam_frame_rate, ker_cam_frame_rate, k_distance, uploaded, "
                       "is_fogging, pdf_counter, softwareVersion FROM results ORDER BY id");
        QCOMPARE(results.size(), 10);
        const QString pass = passphrase();
        for (int i = 0; i < results.size(); ++i) {
            const QVariantList& r = results[i];
            QCOMPARE(r[0].toInt(), i + 1);
            QCOMPARE(r[1].toInt(), i + 1); // the legacy id
            QCOMPARE(r[2].toInt(), (i + 2) / 2);
            QCOMPARE(r[4].toDouble(), -0.25 * (i + 1));
            QCOMPARE(r[7].toInt(), 10);
            QCOMPARE(r[8].toInt(), 8);
            QCOMPARE(r[9].toInt(), 17);
            QVERIFY(r[10].isNull());
            QCOMPARE(r[11].toInt(), 0);
            QCOMPARE(r[12].toInt(), 0);
            QCOMPARE(r[13].toInt(), 0);
            QCOMPARE(r[14].toString(), QString("5.2.1"));
            const int patient = r[2].toInt();
            const QString studyId = r[5].toString();
            switch (patient) {
            case 1:
                QCOMPARE(studyId, enc("P-17"));
                QCOMPARE(r[6].toString(), QString("C1"));
                break;
            case 2:
                // A plain id that looks hexadecimal is enciphered like any other and
                // reads back as itself.
                QCOMPARE(studyId, enc("1234"));
                QCOMPARE(DbController::decryptField(studyId, pass), QString("1234"));
                QCOMPARE(r[6].toString(), QString("C2"));
                break;
            case 3:
                QVERIFY(r[5].isNull()); // the legacy no-patient id
                QCOMPARE(r[6].toString(), QString("C3"));
                break;
            case 4:
                QVERIFY(r[5].isNull()); // no info row
                QVERIFY(r[6].isNull());
                break;
            case 5:
                QCOMPARE(DbController::decryptField(studyId, pass), QString::fromUtf8("Ærø-5"));
                break;
            }
            if (!r[5].isNull())
                QVERIFY2(isLowerHex(studyId), qPrintable(studyId));
        }
        QCOMPARE(DbController::decryptField(scalar(path, "SELECT cache FROM quickstart").toString(), pass),
                 QString("ENCRYPTED DB"));
        QCOMPARE(scalar(path, "SELECT COUNT(*) FROM quickstart").toInt(), 1);
        QCOMPARE(scalar(path, "SELECT COUNT(*) FROM patients").toInt(), 0);
        // The next local id follows the migrated ones.
        QVERIFY(execSql(path, {"INSERT INTO results (device_serial_number) VALUES ('BV2')"}));
        QCOMPARE(scalar(path, "SELECT MAX(id) FROM results").toInt(), 11);
    }

    // Migration 002 assigns each result the first `info` row of its device patient (same
    // patient number, serial number and reset index) in rowid order. It finds that row
    // through an index, and stores what the scan of the whole table stored: the first of
    // several rows, none for another device or reset index, NULL for the no-patient id
    // (plain or enciphered) and for a result without a row.
    void assignmentFindsTheFirstInfoRowByIndexAndStoresWhatAScanStores()
    {
        QTemporaryDir dir;
        QStringList sql = halfCurrentFile({}, {}, 0, enc("ENCRYPTED DB"), "001");
        // Results: legacy id, serial, patient number, reset index.
        const struct
        {
            int id;
            const char* serial;
            int patient;
            int reset;
        } results[] = {{1, "BV1", 1, 1}, {2, "BV1", 1, 1}, {3, "BV2", 1, 1},
                       {4, "BV1", 1, 2}, {5, "BV1", 2, 1}, {6, "BV1", 3, 1},
                       {7, "BV1", 4, 1}, {8, "BV3", 1, 1}, {9, "BV1", 5, 1}};
        for (const auto& r : results)
            sql << legacyResultInsert(r.id, r.serial, r.patient, "10/01/2026 10:00:00", "OD", r.id)
                << QString("UPDATE results SET reset_index = %1 WHERE id = %2").arg(r.reset).arg(r.id);
        // Info rows in rowid order: serial, patient number, reset index, study id, custom id.
        const QList<QStringList> info{{"BV1", "9", "1", enc("X9"), "X9"},
                                      {"BV2", "1", "1", enc("B1"), "B1"},
                                      {"BV1", "1", "2", enc("R2"), "R2"},
                                      {"BV1", "1", "1", enc("A1"), "A1 first"},
                                      {"BV1", "1", "1", enc("A2"), "A1 second"},
                                      {"BV1", "2", "1", "00", "no patient"},
                                      {"BV1", "3", "1", enc("00"), "no patient enciphered"},
                                      {"BV2", "1", "1", enc("B2"), "B1 second"},
                                      {"BV1", "5", "1", "NULL", "NULL"},
                                      {"BV1", "5", "1", enc("E5"), "E5"}};
        for (const QStringList& row : info) {
            const auto text = [](const QString& v) {
                return v == "NULL" ? v : "'" + v + "'";
            };
            sql << QString("INSERT INTO info (device_serial_number, patient_id, reset_index, study_ID, "
                           "custom_id) VALUES ('%1', %2, %3, %4, %5)")
                       .arg(row[0], row[1], row[2], text(row[3]), text(row[4]));
        }
        QVERIFY(makeFile(dir.path(), sql));
        const QString path = databasePath(dir.path());

        // The assignment step of the script, on the file as the steps before it leave it.
        QFile script(QStringLiteral(":/migrations/002_create_migrations_table.sql"));
        QVERIFY(script.open(QIODevice::ReadOnly | QIODevice::Text));
        QString assignment;
        QStringList infoIndexes;
        for (const QString& statement : splitSqlStatements(QString::fromUtf8(script.readAll()))) {
            if (statement.startsWith("UPDATE results SET"))
                assignment = statement;
            if (statement.startsWith("CREATE INDEX") && statement.contains(" ON info "))
                infoIndexes << statement;
        }
        QVERIFY(!assignment.isEmpty());
        assignment.replace("{{ENC_NO_PATIENT_ID}}", enc("00"));
        QTemporaryDir planDir;
        const QString planFile = planDir.filePath("plan.sqlite");
        QVERIFY(QFile::copy(path, planFile));
        QVERIFY(execSql(planFile, QStringList{"ALTER TABLE results ADD COLUMN study_ID VARCHAR(50)",
                                              "ALTER TABLE results ADD COLUMN custom_id VARCHAR(20)"} +
                                      infoIndexes));
        QStringList plan;
        for (const QVariantList& row : rows(planFile, "EXPLAIN QUERY PLAN " + assignment))
            plan << row.last().toString();
        const QString planText = plan.join(" | ");
        QVERIFY2(plan.filter(QRegularExpression("^SEARCH i USING INDEX .*\\(patient_id=\\? AND "
                                                "device_serial_number=\\? AND reset_index=\\?\\)$"))
                         .size() == 2,
                 qPrintable(planText));
        QVERIFY2(plan.filter(QRegularExpression("SCAN i\\b|TEMP B-TREE")).isEmpty(), qPrintable(planText));

        QCOMPARE(runInit(dir.path()), QString());
        // The values of the statement that scans `info`, on the untouched file.
        const QString scanned =
            "SELECT r.id, (SELECT CASE WHEN i.study_ID IN ('00', ?) THEN NULL ELSE i.study_ID END FROM info "
            "AS i NOT INDEXED WHERE i.patient_id = r.patient_id AND i.device_serial_number = "
            "r.device_serial_number AND i.reset_index = r.reset_index ORDER BY i.rowid LIMIT 1), (SELECT "
            "i.custom_id FROM info AS i NOT INDEXED WHERE i.patient_id = r.patient_id AND "
            "i.device_serial_number = r.device_serial_number AND i.reset_index = r.reset_index ORDER BY "
            "i.rowid LIMIT 1) FROM results AS r ORDER BY r.rowid";
        const auto expected = rows(path + ".pre_002.bak", scanned, {enc("00")});
        const auto stored =
            rows(path, "SELECT device_result_id, study_ID, custom_id FROM results ORDER BY id");
        QCOMPARE(stored, expected);
        const QVariant none; // NULL
        QCOMPARE(stored, (QList<QVariantList>{{1, enc("A1"), "A1 first"},
                                              {2, enc("A1"), "A1 first"},
                                              {3, enc("B1"), "B1"},
                                              {4, enc("R2"), "R2"},
                                              {5, none, "no patient"},
                                              {6, none, "no patient enciphered"},
                                              {7, none, none},
                                              {8, none, none},
                                              {9, none, none}}));
    }

    void failedLegacyMigrationUndoesMigration001AndTheEncipherment()
    {
        // A legacy file in which migration 002 cannot copy the patients (a view holds
        // the name of the table it copies into): 001 and the encipherment ran in the
        // same transaction and must be undone with it.
        QTemporaryDir legacy;
        QStringList sql = legacyFile(kLegacyInfo, 4, false);
        sql << "CREATE VIEW new_patients AS SELECT 1 AS study_ID";
        QVERIFY(makeFile(legacy.path(), sql));
        const QString path = databasePath(legacy.path());
        const auto before = schema(path);
        const auto infoBefore = rows(path, "SELECT * FROM info ORDER BY rowid");
        const auto resultsBefore = rows(path, "SELECT * FROM results ORDER BY rowid");

        expectMigrationFailureLog();
        const QString status = runInit(legacy.path());
        QVERIFY2(status.startsWith("initializeDatabase: migration failed: "), qPrintable(status));
        QCOMPARE(schema(path), before);
        QCOMPARE(rows(path, "SELECT * FROM info ORDER BY rowid"), infoBefore);
        QCOMPARE(rows(path, "SELECT * FROM results ORDER BY rowid"), resultsBefore);
        QCOMPARE(integrityCheck(path), QString("ok"));
    }

    void legacyFileWithoutThePendingMarkerIsEncipheredConservatively()
    {
        // An older quickstart row (no cache column): the marker is not the pending one,
        // so only values that cannot be cipher text are enciphered; a value that is
        // already cipher text is not enciphered twice.
        QTemporaryDir legacy;
        const QList<InfoRow> info{{1, "P-17", "C1"}, {2, enc("Q-9"), "C2"}, {3, "1234", "C3"}};
        QVERIFY(makeFile(legacy.path(), legacyFile(info, 6, true)));
        const QString path = databasePath(legacy.path());
        QCOMPARE(runInit(legacy.path()), QString());
        const auto ids =
            rows(path, "SELECT patient_id, study_ID FROM results WHERE eye = 'OD' ORDER BY patient_id");
        QCOMPARE(ids.size(), 3);
        QCOMPARE(ids[0][1].toString(), enc("P-17"));
        QCOMPARE(ids[1][1].toString(), enc("Q-9"));
        QCOMPARE(ids[2][1].toString(), enc("1234"));
        QVERIFY(scalar(path, "SELECT cache FROM quickstart").isNull());
        QCOMPARE(scalar(path, "SELECT new_user FROM quickstart").toInt(), 0);
    }

    void legacyFileWithAPendingMarkerEnciphersEverything()
    {
        QTemporaryDir legacy;
        // An info id that is already field-cipher-shaped is still enciphered: the
        // pending marker says the data is plain.
        const QList<InfoRow> info{{1, "abcd", "C1"}};
        QVERIFY(makeFile(legacy.path(),
                         legacyFile(info, 2, true, enc("FLAG USED TO ENCRYPT DB IN CASE IS NOT"))));
        const QString path = databasePath(legacy.path());
        QCOMPARE(runInit(legacy.path()), QString());
        QCOMPARE(scalar(path, "SELECT study_ID FROM results WHERE id = 1").toString(), enc("abcd"));
        QCOMPARE(
            DbController::decryptField(scalar(path, "SELECT cache FROM quickstart").toString(), passphrase()),
            QString("ENCRYPTED DB"));
    }

    void legacyInfoWithoutStudyIdsGetsTheEncipheredDefaultOnce()
    {
        // The oldest info table has no study_ID: migration 001 adds it with the
        // enciphered default, which must not be enciphered a second time.
        QTemporaryDir legacy;
        QVERIFY(
            makeFile(legacy.path(),
                     {legacyResultsDdl(false), legacyResultInsert(1, "BV1", 1, "01/02/2026 09:00", "OD", 1),
                      "CREATE TABLE info (id INTEGER, device_serial_number VARCHAR(8), "
                      "patient_id INTEGER, custom_id VARCHAR(20), reset_index INTEGER DEFAULT 1)",
                      "INSERT INTO info VALUES (1, 'BV1', 1, 'C1', 1)"}));
        const QString path = databasePath(legacy.path());
        QCOMPARE(runInit(legacy.path()), QString());
        QCOMPARE(rows(path, "SELECT study_ID, custom_id FROM results"),
                 (QList<QVariantList>{{enc("-"), "C1"}}));
        QCOMPARE(DbController::decryptField(enc("-"), passphrase()), QString("-"));
    }

    // ---------------------------------------------------------------- half-current
    void halfCurrentFileGetsBackupAndMigration002_data()
    {
        QTest::addColumn<QString>("registerValue");
        QTest::newRow("register 001") << "001";
        QTest::newRow("register abc") << "abc";
        QTest::newRow("register huge") << "99999999999999999999";
        QTest::newRow("no register") << QString();
    }
    void halfCurrentFileGetsBackupAndMigration002()
    {
        QFETCH(QString, registerValue);
        QTemporaryDir dir;
        const QList<QPair<QString, QString>> patients{
            {"P-17", "Ana"}, {enc("B-2"), enc("Bob")}, {"1234", ""}};
        const QList<InfoRow> info{{1, "P-17", "C1"}, {2, enc("B-2"), "C2"}, {3, "1234", QString()}};
        QVERIFY(makeFile(dir.path(), halfCurrentFile(patients, info, 6, enc("ENCRYPTED DB"), registerValue)));
        const QString path = databasePath(dir.path());
        const auto originalSchema = schema(path);
        const auto originalPatients = rows(path, "SELECT * FROM patients ORDER BY rowid");
        const auto originalResults = rows(path, "SELECT * FROM results ORDER BY rowid");

        QCOMPARE(runInit(dir.path()), QString());
        // The backup holds the file as it was before the migration.
        const QString backup = path + ".pre_002.bak";
        QCOMPARE(schema(backup), originalSchema);
        QCOMPARE(rows(backup, "SELECT * FROM patients ORDER BY rowid"), originalPatients);
        QCOMPARE(rows(backup, "SELECT * FROM results ORDER BY rowid"), originalResults);
        QCOMPARE(schema(path)["patients"].size(), 58);
        QCOMPARE(schema(path)["results"].size(), 69);
        QCOMPARE(integrityCheck(path), QString("ok"));
        QCOMPARE(rows(path, "SELECT last_migration, last_update FROM __migrations"),
                 (QList<QVariantList>{{"002", QDate::currentDate().toString(Qt::ISODate)}}));
        // The next start finds a current file and does nothing.
        const auto migrated = rows(path, "SELECT * FROM results ORDER BY id");
        QCOMPARE(runInit(dir.path()), QString());
        QCOMPARE(rows(path, "SELECT * FROM results ORDER BY id"), migrated);

        const auto stored =
            rows(path, "SELECT study_ID, patient_name, glasses_sphere_right FROM patients ORDER BY rowid");
        QCOMPARE(stored.size(), 3);
        QCOMPARE(stored[0][0].toString(), enc("P-17"));
        QCOMPARE(stored[0][1].toString(), enc("Ana"));
        QCOMPARE(stored[0][2].toString(), QString("+1.25")); // plain column untouched
        QCOMPARE(stored[1][0].toString(), enc("B-2"));       // not enciphered twice
        QCOMPARE(stored[1][1].toString(), enc("Bob"));
        QCOMPARE(stored[2][0].toString(), enc("1234")); // provably plain
        QCOMPARE(stored[2][1].toString(), QString());
        const auto assigned =
            rows(path, "SELECT patient_id, study_ID FROM results WHERE eye = 'OD' ORDER BY patient_id");
        QCOMPARE(assigned[0][1].toString(), enc("P-17"));
        QCOMPARE(assigned[1][1].toString(), enc("B-2"));
        QCOMPARE(assigned[2][1].toString(), enc("1234"));
        // Results are assigned to the patients' (now equal) enciphered ids.
        QCOMPARE(
            scalar(path, "SELECT COUNT(*) FROM results r JOIN patients p ON p.study_ID = r.study_ID").toInt(),
            6);
    }

    void halfCurrentFileWhoseResultsWereRebuiltIsCompletedNotMigratedAgain()
    {
        QTemporaryDir dir;
        QCOMPARE(runInit(dir.path()), QString());
        const QString path = databasePath(dir.path());
        QVERIFY(
            execSql(path, {"INSERT INTO results (device_result_id, device_serial_number) VALUES (41, 'BV1')",
                           "UPDATE __migrations SET last_migration = 'abc'", "DROP TABLE keratometry_db"}));
        QCOMPARE(runInit(dir.path()), QString());
        QCOMPARE(rows(path, "SELECT id, device_result_id FROM results"), (QList<QVariantList>{{1, 41}}));
        QCOMPARE(scalar(path, "SELECT last_migration FROM __migrations").toString(), QString("002"));
        QCOMPARE(schema(path)["keratometry_db"].size(), 21);
    }

    // ---------------------------------------------------------------- failures
    void failedMigrationLeavesTheOriginalDataAndReportsIt()
    {
        // Two patient rows with one study id: copying them into the keyed table fails
        // after new_patients and new_results were created. Nothing may be dropped.
        QTemporaryDir dir;
        const QList<QPair<QString, QString>> patients{
            {"P-17", "Ana"}, {"P-17", "Ana again"}, {"P-18", "Rui"}};
        QVERIFY(makeFile(dir.path(), halfCurrentFile(patients, {{1, "P-17", "C1"}}, 4, QString(), "001")));
        const QString path = databasePath(dir.path());
        const auto before = schema(path);

        int emitted = 0;
        int fault = ProjectEnums::STORAGE_OK;
        expectMigrationFailureLog();
        const QString status = runInit(dir.path(), &emitted, &fault);
        QCOMPARE(emitted, 1);
        QVERIFY2(status.startsWith("initializeDatabase: migration failed: "), qPrintable(status));
        QVERIFY2(status.contains("UNIQUE"), qPrintable(status));
        QCOMPARE(fault, int(ProjectEnums::STORAGE_NOT_UPDATED));
        QVERIFY(noInitConnectionLeft());

        QCOMPARE(schema(path), before);
        QCOMPARE(rows(path, "SELECT study_ID, patient_name FROM patients ORDER BY rowid"),
                 (QList<QVariantList>{{"P-17", "Ana"}, {"P-17", "Ana again"}, {"P-18", "Rui"}}));
        QCOMPARE(scalar(path, "SELECT group_concat(id) FROM results").toString(), QString("1,2,3,4"));
        QCOMPARE(scalar(path, "SELECT COUNT(*) FROM info").toInt(), 1);
        QCOMPARE(scalar(path, "SELECT last_migration FROM __migrations").toString(), QString("001"));
        QCOMPARE(integrityCheck(path), QString("ok"));

        // A second attempt fails the same way and leaves the first backup as it was.
        const QString backup = path + ".pre_002.bak";
        QVERIFY(QFile::exists(backup));
        const QByteArray backupHash = fileHash(backup);
        expectMigrationFailureLog();
        QVERIFY(runInit(dir.path()).startsWith("initializeDatabase: migration failed: "));
        QCOMPARE(fileHash(backup), backupHash);
        QCOMPARE(schema(path), before);
    }

    void migrationFailingAfterTheTablesWereRebuiltIsUndone()
    {
        // info without custom_id: migration 002 stops at its assignment step, after
        // patients and results were copied, dropped and renamed.
        QTemporaryDir dir;
        QVERIFY(makeFile(dir.path(), halfCurrentFile({{"P-17", "Ana"}}, {{1, "P-17", QString()}}, 4,
                                                     QString(), "001", /*infoHasCustomId*/ false)));
        const QString path = databasePath(dir.path());
        const auto before = schema(path);
        const auto resultsBefore = rows(path, "SELECT * FROM results ORDER BY rowid");

        int fault = ProjectEnums::STORAGE_OK;
        expectMigrationFailureLog();
        const QString status = runInit(dir.path(), nullptr, &fault);
        QVERIFY2(status.startsWith("initializeDatabase: migration failed: "), qPrintable(status));
        QVERIFY2(status.contains("custom_id"), qPrintable(status));
        QCOMPARE(fault, int(ProjectEnums::STORAGE_NOT_UPDATED));
        QCOMPARE(schema(path), before);
        QCOMPARE(rows(path, "SELECT * FROM results ORDER BY rowid"), resultsBefore);
        QCOMPARE(rows(path, "SELECT study_ID, patient_name, uploaded FROM patients"),
                 (QList<QVariantList>{{"P-17", "Ana", 1}}));
        QCOMPARE(integrityCheck(path), QString("ok"));
    }

    // A rebuilt table that ends with fewer rows than the table it replaces is never
    // committed, whichever table it is. The fixture holds the rebuilt table already, as
    // the migration creates it, with a trigger that drops every row after the first.
    void migrationThatLosesRowsIsNotCommitted_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("reason");
        QTest::newRow("patients") << "patients"
                                  << "patients rows were lost";
        QTest::newRow("results") << "results"
                                 << "results rows were lost";
    }
    void migrationThatLosesRowsIsNotCommitted()
    {
        QFETCH(QString, table);
        QFETCH(QString, reason);
        QFile script(QStringLiteral(":/migrations/002_create_migrations_table.sql"));
        QVERIFY(script.open(QIODevice::ReadOnly | QIODevice::Text));
        QString createRebuilt;
        for (const QString& statement : splitSqlStatements(QString::fromUtf8(script.readAll()))) {
            if (statement.startsWith("CREATE TABLE IF NOT EXISTS new_" + table + " ("))
                createRebuilt = statement;
        }
        QVERIFY(!createRebuilt.isEmpty());

        QTemporaryDir dir;
        QStringList sql = halfCurrentFile({{"P-17", "Ana"}, {"P-18", "Rui"}}, {{1, "P-17", "C1"}}, 4,
                                          enc("ENCRYPTED DB"), "001");
        sql << createRebuilt.replace("{{ENC_DEFAULT_ID}}", enc("-"))
            << QString("CREATE TRIGGER keep_one BEFORE INSERT ON new_%1 WHEN (SELECT COUNT(*) FROM new_%1) "
                       ">= 1 BEGIN SELECT RAISE(IGNORE); END")
                   .arg(table);
        QVERIFY(makeFile(dir.path(), sql));
        const QString path = databasePath(dir.path());
        const QByteArray before = fileHash(path);

        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression("^\\[DbController - initializeDatabase\\] initializeDatabase: "
                                             "migration failed: " +
                                             reason + "$"));
        int fault = ProjectEnums::STORAGE_OK;
        QCOMPARE(runInit(dir.path(), nullptr, &fault), "initializeDatabase: migration failed: " + reason);
        QCOMPARE(fault, int(ProjectEnums::STORAGE_ROWS_LOST));
        QVERIFY(noInitConnectionLeft());
        QCOMPARE(fileHash(path), before);
    }

    // The disk fills while migration 002 writes (a limit on the file's pages stands in
    // for the disk): the fault says the disk is full, the file keeps its bytes and the
    // backup, written before, holds them.
    void migrationOnAFullDiskIsReportedAsFull()
    {
        QTemporaryDir dir;
        QVERIFY(makeFile(dir.path(), halfCurrentFile({{"P-17", "Ana"}, {"P-18", "Rui"}}, {{1, "P-17", "C1"}},
                                                     4, enc("ENCRYPTED DB"), "001")));
        const QString path = databasePath(dir.path());
        const QByteArray before = fileHash(path);
        const QByteArray content = contentDigest(path);
        const int pages = scalar(path, "PRAGMA page_count").toInt();

        qputenv("BRENVIK_DB_MAX_PAGE_COUNT", QByteArray::number(pages + 1));
        const auto unlimit = qScopeGuard([] { qunsetenv("BRENVIK_DB_MAX_PAGE_COUNT"); });
        int fault = ProjectEnums::STORAGE_OK;
        expectMigrationFailureLog();
        const QString status = runInit(dir.path(), nullptr, &fault);
        QVERIFY2(status.contains("database or disk is full"), qPrintable(status));
        QCOMPARE(fault, int(ProjectEnums::STORAGE_FULL));
        QCOMPARE(fileHash(path), before);
        QCOMPARE(contentDigest(path + ".pre_002.bak"), content);

        // With room again the next start migrates.
        qunsetenv("BRENVIK_DB_MAX_PAGE_COUNT");
        QCOMPARE(runInit(dir.path(), nullptr, &fault), QString());
        QCOMPARE(fault, int(ProjectEnums::STORAGE_OK));
        QCOMPARE(scalar(path, "SELECT last_migration FROM __migrations").toString(), QString("002"));
    }

    // The disk fills while migration 002 copies the results, after the backup was
    // written (a file system of its own with room for the backup and a quarter of the
    // file more). SQLite ends the transaction itself on the full disk, its journal left
    // beside a grown file. The failure says that the disk is full, and the file is left
    // as it was, byte for byte, with nothing beside it but the backup.
    void migrationTheDiskStopsLeavesTheFileAsItWas()
    {
        QTemporaryDir scratch;
        const QString older = scratch.filePath("older.sqlite");
        QVERIFY(OlderDatabase::write(older, 20000, OlderDatabase::Kind::Legacy));
        const QString copy = scratch.filePath("copy.sqlite");
        QVERIFY(execSql(older, {QString("VACUUM INTO '%1'").arg(copy)}));
        const qint64 size = QFileInfo(older).size();
        FullFolder full({}, size + QFileInfo(copy).size() + size / 4, 4 * size);
        if (!full.isFull())
            QSKIP(qPrintable(full.whyNot()));
        const QString path = databasePath(full.path());
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QVERIFY(QFile::copy(older, path));
        const QByteArray before = fileHash(older);

        int fault = ProjectEnums::STORAGE_OK;
        expectMigrationFailureLog();
        const QString status = runInit(full.path(), nullptr, &fault);
        QVERIFY2(status.contains("002_create_migrations_table.sql: database or disk is full"),
                 qPrintable(status));
        QCOMPARE(fault, int(ProjectEnums::STORAGE_FULL));
        QCOMPARE(fileHash(path), before);
        const QString name = QFileInfo(path).fileName();
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files, QDir::Name),
                 (QStringList{name, name + ".pre_002.bak"}));
        QCOMPARE(scalar(path + ".pre_002.bak", "SELECT COUNT(*) FROM results").toInt(), 20000);
    }

    // A migration that cannot write is told as such, not as data that could not be
    // converted, and the file keeps its bytes: the folder takes no new file (the file
    // system has no inode left), so no journal can be made beside the file, which itself
    // can be written; or the file is read-only in a folder that takes new files.
    void migrationThatCannotWriteIsToldAsNotWritable_data()
    {
        QTest::addColumn<bool>("folderTakesNoFile");
        QTest::newRow("a folder that takes no new file") << true;
        QTest::newRow("a read-only file") << false;
    }
    void migrationThatCannotWriteIsToldAsNotWritable()
    {
        QFETCH(bool, folderTakesNoFile);
        QTemporaryDir scratch;
        const QString older = scratch.filePath("older.sqlite");
        QVERIFY(OlderDatabase::write(older, 200, OlderDatabase::Kind::Legacy));
        // The folder Databases and the file.
        std::optional<FullFolder> noFile;
        QTemporaryDir plain;
        QString dataDir = plain.path();
        if (folderTakesNoFile) {
            noFile.emplace(FullFolder::Entries{2}, 16 * QFileInfo(older).size());
            if (!noFile->isFull())
                QSKIP(qPrintable(noFile->whyNot()));
            dataDir = noFile->path();
        }
        const QString path = databasePath(dataDir);
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QVERIFY(QFile::copy(older, path));
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
        const QByteArray before = fileHash(path);
        std::optional<ReadOnlyFile> readOnly;
        if (folderTakesNoFile) {
            QFile probe(path + "-journal");
            QVERIFY(!probe.open(QIODevice::WriteOnly));
        } else {
            readOnly.emplace(path);
            if (!readOnly->isReadOnly())
                QSKIP("no read-only file can be made here");
        }

        int fault = ProjectEnums::STORAGE_OK;
        if (folderTakesNoFile) {
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("^\\[migration\\] WARNING: pre-002 backup failed:"));
            expectMigrationFailureLog();
        } else {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("The patient database is left unused"));
        }
        const QString status = runInit(dataDir, nullptr, &fault);
        QCOMPARE(fault, int(ProjectEnums::STORAGE_NOT_WRITABLE));
        if (!folderTakesNoFile)
            QCOMPARE(status, QString("initializeDatabase: the file or its folder cannot be written"));
        readOnly.reset();
        QCOMPARE(fileHash(path), before);
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files),
                 QStringList{QFileInfo(path).fileName()});
    }

    // ---------------------------------------------------------------- the backup
    // What a program killed while it wrote the backup left, a copy cut short, or a file
    // that is no copy at all, is not taken for the backup: the backup is written again
    // before the migration, and nothing of the unfinished copy stays. A complete backup,
    // even of an earlier state, is kept byte for byte.
    void unfinishedBackupIsWrittenAgain_data()
    {
        QTest::addColumn<QString>("leftover");
        QTest::newRow("an empty file and its journal") << "empty";
        QTest::newRow("part of a copy and its journal") << "part";
        QTest::newRow("part of a copy with no journal, its catalogue whole") << "cut";
        QTest::newRow("the same, its header from an older writer") << "cut, older header";
        QTest::newRow("not a database") << "garbage";
        QTest::newRow("part of a copy under the temporary name") << "temporary";
        QTest::newRow("a complete backup of an earlier state") << "earlier";
    }
    void unfinishedBackupIsWrittenAgain()
    {
        QFETCH(QString, leftover);
        QTemporaryDir dir;
        QVERIFY(makeFile(dir.path(), halfCurrentFile({{"P-17", "Ana"}, {"P-18", "Rui"}}, {{1, "P-17", "C1"}},
                                                     4, enc("ENCRYPTED DB"), "001")));
        const QString path = databasePath(dir.path());
        const QString backup = path + ".pre_002.bak";
        const QString temporary = backup + ".tmp";
        const QByteArray content = contentDigest(path);
        QVERIFY(!content.isEmpty());

        QTemporaryDir scratch;
        const QString copy = scratch.filePath("copy.sqlite");
        QVERIFY(execSql(path, {QString("VACUUM INTO '%1'").arg(copy)}));
        QFile copyFile(copy);
        QVERIFY(copyFile.open(QIODevice::ReadOnly));
        const QByteArray whole = copyFile.readAll();
        const QByteArray part = whole.left(whole.size() / 2);
        copyFile.close();
        if (leftover == "empty") {
            QVERIFY(writeFile(backup, {}) && writeFile(backup + "-journal", journalHeader()));
        } else if (leftover == "part") {
            QVERIFY(writeFile(backup, part) && writeFile(backup + "-journal", journalHeader()));
        } else if (leftover.startsWith("cut")) {
            // A copy whose last pages are a table's, cut in the middle of them: its
            // catalogue still reads.
            const QString grown = scratch.filePath("grown.sqlite");
            QVERIFY(QFile::copy(copy, grown));
            QVERIFY(execSql(grown,
                            {"CREATE TABLE filler (x BLOB)",
                             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20) "
                             "INSERT INTO filler SELECT randomblob(3000) FROM n"}));
            const int catalogueEnd =
                scalar(grown, "SELECT max(pageno) FROM dbstat WHERE name = 'sqlite_schema'").toInt();
            const int pages = scalar(grown, "PRAGMA page_count").toInt();
            const int pageSize = scalar(grown, "PRAGMA page_size").toInt();
            QVERIFY2(catalogueEnd > 0 && catalogueEnd + 4 < pages, qPrintable(QString::number(catalogueEnd)));
            QFile grownFile(grown);
            QVERIFY(grownFile.open(QIODevice::ReadOnly));
            QByteArray cut = grownFile.readAll().left((catalogueEnd + pages) / 2 * pageSize);
            // SQLite finds a file shorter than its header says. Where the header's page
            // count is not to be trusted, as in a file that a writer older than SQLite
            // 3.7.0 left (its "version valid for" number is not the change counter), it
            // takes the file's own length: only the quick check finds the missing pages.
            if (leftover == "cut, older header")
                cut[95] = char(cut[27] + 1);
            QVERIFY(writeFile(backup, cut));
        } else if (leftover == "garbage") {
            QVERIFY(writeFile(backup, QByteArray(8192, 'x')));
        } else if (leftover == "temporary") {
            QVERIFY(writeFile(temporary, part) && writeFile(temporary + "-journal", journalHeader()));
        } else {
            QVERIFY(execSql(copy, {"DELETE FROM patients WHERE study_ID = 'P-18'"}));
            QVERIFY(QFile::copy(copy, backup));
        }
        const QByteArray earlier = fileHash(backup);
        if (leftover == "empty" || leftover == "part" || leftover == "garbage" || leftover == "cut")
            QTest::ignoreMessage(
                QtWarningMsg, QRegularExpression("^\\[migration\\] The backup is not a complete database "));
        if (leftover == "cut, older header")
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("^\\[migration\\] The backup is not a complete database "
                                                    "\\(it fails its quick check\\)"));

        QCOMPARE(runInit(dir.path()), QString());
        if (leftover == "earlier")
            QCOMPARE(fileHash(backup), earlier);
        else
            QCOMPARE(contentDigest(backup), content);
        for (const QString& unfinished : {backup + "-journal", temporary, temporary + "-journal"})
            QVERIFY2(!QFile::exists(unfinished), qPrintable(unfinished));
        QCOMPARE(scalar(path, "SELECT last_migration FROM __migrations").toString(), QString("002"));
    }

    // The program is killed while it writes the backup of a file of some 60 MB: the next
    // start makes the backup whole before it migrates. The initialisation runs in a
    // process of its own, killed as soon as a backup file appears beside the database;
    // should the copy be done by then, the outcome is checked all the same.
    void killDuringTheBackupLeavesNoIncompleteBackup()
    {
        QTemporaryDir dir;
        QStringList sql = halfCurrentFile({{"P-17", "Ana"}, {"P-18", "Rui"}}, {{1, "P-17", "C1"}}, 4,
                                          enc("ENCRYPTED DB"), "001");
        sql << "CREATE TABLE filler (x BLOB)"
            << "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60000) "
               "INSERT INTO filler SELECT randomblob(1000) FROM n";
        QVERIFY(makeFile(dir.path(), sql));
        const QString path = databasePath(dir.path());
        const QString backup = path + ".pre_002.bak";
        const QByteArray content = contentDigest(path);
        QVERIFY(!content.isEmpty());

        const QString folder = QFileInfo(path).absolutePath();
        QFileSystemWatcher watcher({folder});
        QProcess child;
        QStringList seen;
        connect(&watcher, &QFileSystemWatcher::directoryChanged, this, [&] {
            if (!seen.isEmpty() || child.state() != QProcess::Running)
                return;
            seen = QDir(folder).entryList({"*.pre_002.bak*"}, QDir::Files);
            if (!seen.isEmpty())
                child.kill();
        });
        QSignalSpy ended(&child, &QProcess::finished);
        child.start(QStringLiteral(DBINIT_CHILD), {dir.path(), DeploymentSettings::filePath()});
        QVERIFY2(child.waitForStarted(), qPrintable(child.errorString()));
        QVERIFY(ended.wait(120000));
        qInfo() << (child.exitStatus() == QProcess::CrashExit ? "killed, leaving"
                                                              : "ended before the kill, leaving")
                << QDir(folder).entryList({"*.pre_002.bak*"}, QDir::Files);

        QCOMPARE(runInit(dir.path()), QString());
        QCOMPARE(contentDigest(backup), content);
        QCOMPARE(QDir(folder).entryList({"*.pre_002.bak*"}, QDir::Files),
                 QStringList{QFileInfo(backup).fileName()});
        QCOMPARE(scalar(path, "SELECT last_migration FROM __migrations").toString(), QString("002"));
    }

    // The disk fills while the backup is written (a file system of its own with room for
    // the file and half of it more): no part of the copy stays under either name, the
    // migration that follows cannot write either and is reported as on a full disk, and
    // the file keeps its bytes.
    void backupOnAFullDiskLeavesNoPartOfIt()
    {
        QTemporaryDir scratch;
        const QString older = scratch.filePath("older.sqlite");
        QVERIFY(OlderDatabase::write(older, 2000, OlderDatabase::Kind::Legacy));
        const qint64 size = QFileInfo(older).size();
        FullFolder full({}, size + size / 2, 4 * size);
        if (!full.isFull())
            QSKIP(qPrintable(full.whyNot()));
        const QString path = databasePath(full.path());
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QVERIFY(QFile::copy(older, path));
        const QByteArray before = fileHash(path);

        int fault = ProjectEnums::STORAGE_OK;
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^\\[migration\\] WARNING: pre-002 backup failed:"));
        expectMigrationFailureLog();
        const QString status = runInit(full.path(), nullptr, &fault);
        QVERIFY2(status.startsWith("initializeDatabase: migration failed: "), qPrintable(status));
        QCOMPARE(fault, int(ProjectEnums::STORAGE_FULL));
        QCOMPARE(fileHash(path), before);
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files),
                 QStringList{QFileInfo(path).fileName()});
    }

    // An older file and the process's file-size limit (ulimit -f, in blocks of 1 KiB):
    // below the file's size its backup cannot be written whole and a failed migration
    // could not write the file's own pages back, which left its journal beside it; a
    // little above, the migration grows the file and its journal past the limit. Neither
    // is started: the cause is named as the file being larger than the system allows,
    // the file keeps its bytes with nothing beside it, and the next start without the
    // limit migrates it.
    void olderFileBeyondTheFileSizeLimitIsLeftWhole_data()
    {
        QTest::addColumn<int>("results");
        // The limit in KiB; 0: a quarter above the file's size.
        QTest::addColumn<int>("limitKiB");
        QTest::newRow("20,000 results, 2048 KiB") << 20000 << 2048;
        QTest::newRow("60,000 results, 8192 KiB") << 60000 << 8192;
        QTest::newRow("20,000 results, a quarter above the file") << 20000 << 0;
    }
    void olderFileBeyondTheFileSizeLimitIsLeftWhole()
    {
        QFETCH(int, results);
        QFETCH(int, limitKiB);
        QTemporaryDir dir;
        const QString path = databasePath(dir.path());
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QVERIFY(OlderDatabase::write(path, results, OlderDatabase::Kind::Legacy));
        const qint64 size = QFileInfo(path).size();
        const qint64 limitBytes = limitKiB > 0 ? qint64(limitKiB) * 1024 : (size + size / 4) / 1024 * 1024;
        QVERIFY2(limitKiB == 0 || size > limitBytes, qPrintable(QString::number(size)));
        const QByteArray before = fileHash(path);

        int fault = ProjectEnums::STORAGE_OK;
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression("^\\[DbController - initializeDatabase\\] initializeDatabase: "
                                             "migration failed: the file is larger than the system allows"));
        const std::optional<QString> status = runInitUnderLimit(dir.path(), limitBytes, &fault);
        if (!status)
            QSKIP("no file-size limit on this platform");
        QVERIFY2(
            status->startsWith("initializeDatabase: migration failed: the file is larger than the system "
                               "allows"),
            qPrintable(*status));
        QCOMPARE(fault, int(ProjectEnums::STORAGE_FILE_TOO_LARGE));
        QCOMPARE(fileHash(path), before);
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files),
                 QStringList{QFileInfo(path).fileName()});

        QCOMPARE(runInit(dir.path(), nullptr, &fault), QString());
        QCOMPARE(fault, int(ProjectEnums::STORAGE_OK));
        QCOMPARE(scalar(path, "SELECT last_migration FROM __migrations").toString(), QString("002"));
        QCOMPARE(scalar(path, "SELECT COUNT(*) FROM results").toInt(), results);
    }

    // What a program ended in the middle of a write left (an older build under the same
    // limit left it so): an older file of 20,000 results larger than the file-size limit,
    // with the journal of that write beside it. The first read would roll the journal
    // back into the file, which cannot be done past the limit: both are left as they are
    // and the cause is named; a start without the limit rolls the journal back and
    // migrates the file as it was before that write.
    void journalBesideAFileBeyondTheFileSizeLimitIsLeftForAStartWithRoom()
    {
        QTemporaryDir scratch;
        const QString older = scratch.filePath("older.sqlite");
        QVERIFY(OlderDatabase::write(older, 20000, OlderDatabase::Kind::Legacy));
        const double spheres = scalar(older, "SELECT SUM(sphere) FROM results").toDouble();
        QTemporaryDir dir;
        const QString path = databasePath(dir.path());
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        {
            // A write too large for its cache, copied with its journal while it runs.
            ScopedDbConnection writer("test_writer", older);
            QVERIFY(writer.open());
            QSqlQuery query(writer.db());
            QVERIFY(query.exec("PRAGMA cache_size = 10"));
            QVERIFY(query.exec("BEGIN"));
            QVERIFY(query.exec("UPDATE results SET sphere = sphere + 1"));
            QVERIFY(QFileInfo(older + "-journal").size() > 0);
            QVERIFY(QFile::copy(older, path) && QFile::copy(older + "-journal", path + "-journal"));
            QVERIFY(query.exec("ROLLBACK"));
        }
        const QByteArray file = fileHash(path);
        const QByteArray journal = fileHash(path + "-journal");
        const QString name = QFileInfo(path).fileName();

        int fault = ProjectEnums::STORAGE_OK;
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("left unused: the file is larger than the system allows$"));
        const std::optional<QString> status = runInitUnderLimit(dir.path(), 2048 * 1024, &fault);
        if (!status)
            QSKIP("no file-size limit on this platform");
        QCOMPARE(*status, QString("initializeDatabase: the file is larger than the system allows"));
        QCOMPARE(fault, int(ProjectEnums::STORAGE_FILE_TOO_LARGE));
        QCOMPARE(fileHash(path), file);
        QCOMPARE(fileHash(path + "-journal"), journal);
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files),
                 (QStringList{name, name + "-journal"}));

        QCOMPARE(runInit(dir.path(), nullptr, &fault), QString());
        QCOMPARE(fault, int(ProjectEnums::STORAGE_OK));
        QCOMPARE(scalar(path, "SELECT last_migration FROM __migrations").toString(), QString("002"));
        QCOMPARE(scalar(path, "SELECT COUNT(*) FROM results").toInt(), 20000);
        QCOMPARE(scalar(path, "SELECT SUM(sphere) FROM results").toDouble(), spheres);
    }

    // Each file the program cannot use is reported with its cause and left byte for
    // byte as it was: no migration, no schema, no backup.
    void unusableFileIsReportedAndLeftAlone_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<int>("fault");
        QTest::newRow("garbage") << "garbage" << int(ProjectEnums::STORAGE_NOT_OPENED);
        QTest::newRow("garbage after a valid header") << "header" << int(ProjectEnums::STORAGE_NOT_OPENED);
        QTest::newRow("truncated") << "truncated" << int(ProjectEnums::STORAGE_NOT_OPENED);
        QTest::newRow("a folder in its place") << "folder" << int(ProjectEnums::STORAGE_NOT_OPENED);
        QTest::newRow("results table missing") << "noresults" << int(ProjectEnums::STORAGE_NOT_OPENED);
        QTest::newRow("two damaged pages") << "pages" << int(ProjectEnums::STORAGE_DAMAGED);
    }
    void unusableFileIsReportedAndLeftAlone()
    {
        QFETCH(QString, damage);
        QFETCH(int, fault);
        QTemporaryDir dir;
        const QString path = databasePath(dir.path());
        QCOMPARE(runInit(dir.path()), QString());
        // Enough rows for many pages.
        QVERIFY(
            execSql(path, {"CREATE TABLE filler(x BLOB)",
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
                           "INSERT INTO filler SELECT randomblob(200) FROM n",
                           "PRAGMA journal_mode = DELETE"}));
        if (damage == "noresults")
            QVERIFY(execSql(path, {"PRAGMA foreign_keys = OFF", "DROP TABLE results"}));
        QByteArray bytes;
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            bytes = file.readAll();
        }
        QVERIFY(bytes.size() > 20 * 4096);
        if (damage == "garbage")
            bytes = QByteArray(bytes.size(), 'x');
        else if (damage == "header")
            bytes = bytes.left(100) + QByteArray(bytes.size() - 100, 'x');
        else if (damage == "truncated")
            bytes = bytes.left(bytes.size() / 2);
        else if (damage == "pages")
            bytes.replace(8 * 4096, 2 * 4096, QByteArray(2 * 4096, '\x5a'));
        QVERIFY(QFile::remove(path));
        if (damage == "folder") {
            QVERIFY(QDir().mkpath(path));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(bytes), bytes.size());
        }
        const QByteArray original = damage == "folder" ? QByteArray() : fileHash(path);

        DbController controller(dir.path());
        QSignalSpy faults(&controller, &DbController::databaseFaultFound);
        QSignalSpy finished(&controller, &DbController::finished);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("The patient database is left unused"));
        controller.initializeDatabase();
        QCOMPARE(faults.size(), 1);
        QCOMPARE(faults.first().first().toInt(), fault);
        QCOMPARE(finished.size(), 1);
        QVERIFY(!finished.first().first().toString().isEmpty());
        if (damage == "folder")
            QVERIFY(QFileInfo(path).isDir());
        else
            QCOMPARE(fileHash(path), original);
        QVERIFY(!QFile::exists(path + ".pre_002.bak"));
        QVERIFY(!QFile::exists(path + "-wal"));
        QVERIFY(noInitConnectionLeft());
    }

    // A file system with 20 KB free: the file holds its results, but the shared memory
    // of its write-ahead log (32 KB) finds no room, so not even its catalogue can be read.
    // The fault says the disk is full and the file keeps its bytes. (A 20 KB limit on
    // the size of the files this process writes stands in for the file system.)
    void fullDiskIsReportedAndLeftAlone()
    {
        QTemporaryDir dir;
        QCOMPARE(runInit(dir.path()), QString());
        const QString path = databasePath(dir.path());
        QVERIFY(execSql(path,
                        {"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
                         "INSERT INTO results (device_serial_number, reset_index, device_result_id, "
                         "patient_id, eye, measurement_number) SELECT 'K0000001', 1, i, i, 'OD', 1 FROM n"}));
        QVERIFY(!QFile::exists(path + "-wal"));
        QVERIFY(QFileInfo(path).size() > 20 * 1024);
        const QByteArray original = fileHash(path);

        DbController controller(dir.path());
        QSignalSpy faults(&controller, &DbController::databaseFaultFound);
        QSignalSpy finished(&controller, &DbController::finished);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("left unused: the disk is full"));
        {
            FileSizeLimit twentyKilobytes(20 * 1024);
            if (!twentyKilobytes.isSet())
                QSKIP("no file-size limit on this platform");
            controller.initializeDatabase();
        }
        QCOMPARE(faults.size(), 1);
        QCOMPARE(faults.first().first().toInt(), int(ProjectEnums::STORAGE_FULL));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toString(), QString("initializeDatabase: the disk is full"));
        QCOMPARE(fileHash(path), original);
        QVERIFY(!QFile::exists(path + ".pre_002.bak"));
        QCOMPARE(scalar(path, "SELECT COUNT(*) FROM results").toInt(), 200); // room again: all there
    }

    // Another program holds an older file locked (its exclusive lock on a file in the
    // rollback journal mode): the cause is named, nothing is run on the file, and once
    // the other program has let it go, the next start migrates it.
    void fileInUseByAnotherProgramIsNamedAndLeftAlone()
    {
        QTemporaryDir dir;
        QVERIFY(makeFile(dir.path(), legacyFile(kLegacyInfo, 4, false)));
        const QString path = databasePath(dir.path());
        QCOMPARE(scalar(path, "PRAGMA journal_mode").toString(), QString("delete"));
        const QByteArray before = fileHash(path);
        LockedByAnotherProgram lock(path);
        QVERIFY2(lock.isLocked(), qPrintable(lock.whyNot()));

        int fault = ProjectEnums::STORAGE_OK;
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("left unused: the file is in use by another program$"));
        QCOMPARE(runInit(dir.path(), nullptr, &fault),
                 QString("initializeDatabase: the file is in use by another program"));
        QCOMPARE(fault, int(ProjectEnums::STORAGE_IN_USE));
        QCOMPARE(fileHash(path), before);
        QVERIFY(!QFile::exists(path + ".pre_002.bak"));
        QVERIFY(noInitConnectionLeft());

        lock.release();
        QCOMPARE(runInit(dir.path(), nullptr, &fault), QString());
        QCOMPARE(fault, int(ProjectEnums::STORAGE_OK));
        QCOMPARE(scalar(path, "SELECT last_migration FROM __migrations").toString(), QString("002"));
    }

    // The program ends while the start-up waits for a file that another program holds,
    // a wait of five seconds before it names the cause: the wait ends within moments,
    // and nothing is said of the file.
    void programEndWhileTheFileIsInUseEndsTheWaitAtOnce()
    {
        QTemporaryDir dir;
        QVERIFY(makeFile(dir.path(), legacyFile(kLegacyInfo, 4, false)));
        const QString path = databasePath(dir.path());
        const QByteArray before = fileHash(path);
        LockedByAnotherProgram lock(path);
        QVERIFY2(lock.isLocked(), qPrintable(lock.whyNot()));
        QTest::failOnWarning(QRegularExpression("left unused"));

        InitThread init(dir.path());
        init.start();
        QTest::qWait(500); // well into the wait, whose end is the same either way
        init.interrupt();
        QElapsedTimer sinceTheEnd;
        sinceTheEnd.start();
        QTRY_COMPARE_WITH_TIMEOUT(init.statuses.size(), 1, 20000);
        const qint64 endedAfterMs = sinceTheEnd.elapsed();
        QVERIFY(init.end());
        QVERIFY2(endedAfterMs < 2500, qPrintable(QString::number(endedAfterMs)));
        QCOMPARE(init.statuses.first(),
                 QString("initializeDatabase: ended with the program before the file was checked"));
        QCOMPARE(fileHash(path), before);
    }

    void soundFileReportsNoFault()
    {
        QTemporaryDir dir;
        QCOMPARE(runInit(dir.path()), QString());
        DbController controller(dir.path());
        QSignalSpy faults(&controller, &DbController::databaseFaultFound);
        controller.initializeDatabase();
        QCOMPARE(faults.size(), 0);
    }

    // The program ends while a file that is to be migrated waits for its check of the
    // whole file: the check ends finding nothing (no fault is reported for a sound
    // file), and the file is neither migrated nor otherwise touched.
    void programEndDuringTheCheckLeavesTheFileAsItIs()
    {
        QTemporaryDir dir;
        QVERIFY(makeFile(dir.path(), legacyFile(kLegacyInfo, 4, false)));
        const QString path = databasePath(dir.path());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        DbController controller(dir.path());
        QSignalSpy faults(&controller, &DbController::databaseFaultFound);
        QSignalSpy finished(&controller, &DbController::finished);
        controller.interruptChecks();
        controller.initializeDatabase();
        QCOMPARE(faults.size(), 0);
        QCOMPARE(finished.size(), 1);
        QVERIFY(!finished.first().first().toString().isEmpty());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        QVERIFY(!QFile::exists(path + ".pre_002.bak"));
        QVERIFY(noInitConnectionLeft());
    }

    // The program ends during the start-up's first check of a file, the check of its
    // record tables, which would take twenty seconds (each of its some 4000 pages read in
    // 5 ms): the check ends within moments, finding nothing, and the file is left as it is.
    void programEndDuringTheFirstCheckEndsItAtOnce()
    {
        QTemporaryDir dir;
        QCOMPARE(runInit(dir.path()), QString());
        const QString path = databasePath(dir.path());
        QVERIFY(
            execSql(path, {"CREATE TABLE filler (x BLOB)",
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                           "INSERT INTO filler SELECT randomblob(8000) FROM n"}));
        QVERIFY(scalar(path, "PRAGMA page_count").toInt() > 4000);
        const QByteArray before = fileHash(path);

        InitThread init(dir.path());
        QElapsedTimer sinceTheEnd;
        {
            SlowReads slow(5);
            const qint64 readsBefore = SlowReads::reads();
            init.start();
            // Well into the check: its first hundred pages read.
            QTRY_VERIFY_WITH_TIMEOUT(SlowReads::reads() > readsBefore + 100, 20000);
            init.interrupt();
            sinceTheEnd.start();
            QTRY_COMPARE_WITH_TIMEOUT(init.statuses.size(), 1, 60000);
        }
        const qint64 endedAfterMs = sinceTheEnd.elapsed();
        QVERIFY(init.end());
        qInfo() << "the start-up ended" << endedAfterMs << "ms after the program's end";
        QVERIFY2(endedAfterMs < 5000, qPrintable(QString::number(endedAfterMs)));
        QCOMPARE(init.statuses.first(),
                 QString("initializeDatabase: ended with the program before the file was checked"));
        QCOMPARE(fileHash(path), before);
        QVERIFY(noInitConnectionLeft());
    }

    // The program ends while an older file is being migrated: the migration is
    // interrupted, its transaction rolled back, and the file keeps its content byte for
    // byte. That is no failure of the file (no fault, no failure in the log); the next
    // start migrates it.
    void programEndDuringTheMigrationLeavesTheFileForTheNextStart()
    {
        QTemporaryDir dir;
        QVERIFY(makeFile(dir.path(), legacyFile(kLegacyInfo, 10, false)));
        const QString path = databasePath(dir.path());
        const QByteArray before = fileHash(path);
        DbController controller(dir.path());
        QSignalSpy faults(&controller, &DbController::databaseFaultFound);
        QSignalSpy finished(&controller, &DbController::finished);
        QTest::failOnWarning(QRegularExpression("migration failed|left unused"));
        // The program ends as the migration begins, on the thread that runs it.
        static DbController* ending = nullptr;
        static QtMessageHandler previous = nullptr;
        ending = &controller;
        previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
                if (ending &&
                    message.startsWith("[DbController - initializeDatabase] Migrating the patient database"))
                    ending->interruptChecks();
                previous(type, context, message);
            });
        const auto restore = qScopeGuard([] { qInstallMessageHandler(previous); });
        QTest::ignoreMessage(QtInfoMsg,
                             QRegularExpression("^\\[DbController - initializeDatabase\\] Migrating the "));
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^\\[DbController - initializeDatabase\\] The "
                                                           "migration was interrupted by the program's end"));
        controller.initializeDatabase();
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toString(),
                 QString("initializeDatabase: ended with the program during the migration"));
        QCOMPARE(faults.size(), 0);
        QCOMPARE(fileHash(path), before);
        QVERIFY(!QFile::exists(path + "-journal"));
        QVERIFY(noInitConnectionLeft());

        QTest::ignoreMessage(QtInfoMsg,
                             QRegularExpression("^\\[DbController - initializeDatabase\\] Migrating the "));
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^\\[DbController - initializeDatabase\\] The "
                                                           "patient database was migrated"));
        ending = nullptr;
        QCOMPARE(runInit(dir.path()), QString());
        QCOMPARE(scalar(path, "SELECT last_migration FROM __migrations").toString(), QString("002"));
        QCOMPARE(scalar(path, "SELECT COUNT(*) FROM results WHERE study_ID IS NOT NULL").toInt(), 6);
    }

    void unwritableFolderCannotCreate()
    {
        QTemporaryDir dir;
        // "Databases" is a file: no database can be created in it.
        QFile blocker(dir.path() + "/Databases");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression("^\\[DbController - initializeDatabase\\] Cannot create DB: "));
        QCOMPARE(runInit(dir.path()), QString("initializeDatabase: cannot create DB"));
        QVERIFY(noInitConnectionLeft());
    }

    // A new file that the process's file-size limit stops part way through its creation
    // (its schema needs more pages than 16 KiB): the cause is named as the file being
    // larger than the system allows, not as a file that cannot be written, no file is
    // left, and the next start without the limit creates it.
    void newFileStoppedByTheFileSizeLimitIsNamedAndLeftAbsent()
    {
        QTemporaryDir dir;
        const QString path = databasePath(dir.path());
        int fault = ProjectEnums::STORAGE_OK;
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("Creating the database failed: cannot commit: "));
        const std::optional<QString> status = runInitUnderLimit(dir.path(), 16 * 1024, &fault);
        if (!status)
            QSKIP("no file-size limit on this platform");
        QVERIFY2(status->startsWith("initializeDatabase: migration failed: "), qPrintable(*status));
        QCOMPARE(fault, int(ProjectEnums::STORAGE_FILE_TOO_LARGE));
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files), QStringList());

        QCOMPARE(runInit(dir.path(), nullptr, &fault), QString());
        QCOMPARE(fault, int(ProjectEnums::STORAGE_OK));
        QCOMPARE(scalar(path, "SELECT last_migration FROM __migrations").toString(), QString("002"));
    }

    // ---------------------------------------------------------------- threads
    void runsOnAThreadOfItsOwn()
    {
        QTemporaryDir dir;
        QVERIFY(makeFile(dir.path(), legacyFile(kLegacyInfo, 4, false)));
        {
            InitThread init(dir.path());
            init.start();
            QTRY_COMPARE_WITH_TIMEOUT(init.statuses.size(), 1, 20000);
            QVERIFY(init.end());
            QCOMPARE(init.statuses, QStringList{QString()});
        }
        QVERIFY(noInitConnectionLeft());
        QCOMPARE(scalar(databasePath(dir.path()), "SELECT COUNT(*) FROM results").toInt(), 4);
    }

private:
    QTemporaryDir m_settingsDir;
};

QTEST_GUILESS_MAIN(TestDbInit)
#include "tst_dbinit.moc"
