// Creating patients and storing the edits of the patient card: generated ids, the
// enciphered columns, the prescription tables, the rename, the counters, and an edit
// made while another connection holds the write lock.
#include "columnnames.h"
#include "dbconnection.h"
#include "dbcontroller.h"
#include "dbtestsupport.h"
#include "syncfixtures.h"
#include "tempdatabase.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <numeric>

using namespace DbTest;
using namespace SyncFixtures;

namespace {
// The reverse of enc() for a value read from the database. Text that is not enciphered, such as
// the "1" of correction_given, comes back as it is.
QString plain(const QVariant& stored)
{
    return DbController::decryptField(stored.toString(), passphrase());
}

// True for one or more complete pairs of hex digits and nothing else: "1234" matches, while "123",
// "-" and an empty text do not. It judges the form only, so test values that must count as plain
// text may not consist of such pairs.
bool looksHex(const QString& text)
{
    static const QRegularExpression hex(QStringLiteral("^([0-9a-fA-F]{2})+$"));
    return hex.match(text).hasMatch();
}

// The patients rows as the sqlite3 program prints them (column -> text, NULL as a null
// QString); through a connection of this program when sqlite3 is not installed.
QList<QMap<QString, QString>> patientRows(const QString& path)
{
    QList<QMap<QString, QString>> out;
    // An empty result means that the program was not found in the search path, and the function
    // falls back to Qt's driver.
    const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (!sqlite3.isEmpty()) {
        QProcess process;
        // -readonly keeps the check from changing the file it looks at. The order by rowid gives
        // the patients in the order of their creation, on which callers rely when they pick a row
        // by its index.
        process.start(sqlite3, {"-readonly", "-json", path, "SELECT * FROM patients ORDER BY rowid"});
        // A run that fails or takes longer than ten seconds gives an empty list, which a test
        // notices when it compares the number of rows.
        if (!process.waitForFinished(10000) || process.exitCode() != 0)
            return out;
        // Output that holds no JSON array becomes an empty array and so an empty list of patients.
        const QJsonArray rows = QJsonDocument::fromJson(process.readAllStandardOutput()).array();
        for (const QJsonValue& row : rows) {
            QMap<QString, QString> columns;
            const QJsonObject object = row.toObject();
            // NULL becomes a null QString so that it can be told from an empty text. toVariant()
            // is needed for numbers, since QJsonValue::toString() returns an empty text for them.
            for (auto it = object.begin(); it != object.end(); ++it)
                columns.insert(it.key(), it.value().isNull() ? QString() : it.value().toVariant().toString());
            out << columns;
        }
        return out;
    }
    qInfo("sqlite3 is not installed: reading the file through Qt's driver");
    // The connection has to be gone again when the function returns: cleanup() accepts no
    // connection that is left over.
    ScopedDbConnection connection("test_patientRows", path);
    if (!connection.open())
        return out;
    QSqlQuery query(connection.db());
    query.exec("SELECT * FROM patients ORDER BY rowid");
    while (query.next()) {
        QMap<QString, QString> columns;
        // Follows the same convention as the JSON branch, so callers need not know which of the
        // two read the rows.
        for (int i = 0; i < query.record().count(); ++i)
            columns.insert(query.record().fieldName(i),
                           query.isNull(i) ? QString() : query.value(i).toString());
        out << columns;
    }
    return out;
}

// Equal lines for the glasses and prescription edits. Eight lines is the number these edits
// accept; the tests pass another count to see the edit refused.
QVariantList prescription(const QString& od, const QString& os, const QString& bino, int rows = 8)
{
    QVariantList list;
    for (int i = 0; i < rows; ++i)
        list << QVariantMap{{"OD", od}, {"OS", os}, {"Bino", bino}};
    return list;
}
} // namespace

// Each test runs on a new database, created by init() and destroyed by cleanup(). The helpers
// reach it through m_db and so may be called only between the two.
class TestPatientEdits : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempDatabase> m_db;
    QString dataDir() const { return m_db->dataDir(); }
    QString path() const { return m_db->path(); }
    // Reads one column of the patient with this plain id. The id is enciphered first because
    // study_ID is stored that way, and a search for the plain text would find nothing.
    QVariant column(const QString& name, const QString& plainStudyId) const
    {
        // The column name is one of the schema's, given by the test.
        return scalar(path(), QStringLiteral("SELECT %1 FROM patients WHERE study_ID = ?").arg(name),
                      {enc(plainStudyId)});
    }

private slots:
    void init()
    {
        m_db = std::make_unique<TempDatabase>();
        QVERIFY(m_db->isValid());
    }
    void cleanup()
    {
        // The database goes first, so that any name found by the next check was left behind by a
        // call made in the test.
        m_db.reset();
        QCOMPARE(QSqlDatabase::connectionNames(), QStringList());
    }

    // The last character steps on by one. A 9 becomes 0 and a z becomes a, each with a carry to
    // the character on its left, so "00019" gives "00020" and "Az" gives "Ba".
    void successor_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("next");
        QTest::newRow("digit") << "00001"
                               << "00002";
        QTest::newRow("carry") << "00019"
                               << "00020";
        QTest::newRow("two carries") << "00099"
                                     << "00100";
        // A carry out of the first character puts an "a" in front, so the id grows by one
        // character instead of starting again at zeros.
        QTest::newRow("carry out of the first digit") << "99999"
                                                      << "a00000";
        QTest::newRow("lower-case letters") << "zz"
                                            << "aaa";
        // Traced from the right: 9 becomes 0 and carries, Z becomes A and carries, and the last
        // carry adds the "a".
        QTest::newRow("letter and digit") << "Z9"
                                          << "aA0";
        QTest::newRow("digit into letter") << "A9"
                                           << "B0";
        QTest::newRow("lower-case carry") << "Az"
                                          << "Ba";
        QTest::newRow("a typed name") << "Smith"
                                      << "Smiti";
        QTest::newRow("other characters step on") << "P-1"
                                                  << "P-2";
        // A character that is neither letter nor digit moves to the next character code without a
        // carry: the hyphen is followed by the full stop.
        QTest::newRow("hyphen at the end") << "P-"
                                           << "P.";
        QTest::newRow("empty") << ""
                               << "a";
    }
    void successor()
    {
        QFETCH(QString, id);
        QFETCH(QString, next);
        QCOMPARE(DbController::incrementAlphanumericId(id), next);
    }

    void generatedIds()
    {
        QCOMPARE(DbController::addPatient(dataDir()), QString("00001"));
        QCOMPARE(DbController::addPatient(dataDir()), QString("00002"));
        QCOMPARE(DbController::createPatient(dataDir(), "00099"), QString("00099"));
        // An empty id asks for a generated one. It continues from the newest patient, here the
        // typed 00099, and not from the last generated 00002.
        QCOMPARE(DbController::createPatient(dataDir(), ""), QString("00100"));
        QCOMPARE(DbController::createPatient(dataDir(), "Smith"), QString("Smith"));
        // A typed name counts as the newest id as well, so the next generated one is its
        // successor.
        QCOMPARE(DbController::addPatient(dataDir()), QString("Smiti"));
        // The newest row is 00002, an older one 00003: 00003 is skipped.
        QVERIFY(execSql(path(), {"DELETE FROM patients"}));
        // The order of these two calls matters: 00002 has to be the newest row for its successor
        // 00003 to be already taken.
        QCOMPARE(DbController::createPatient(dataDir(), "00003"), QString("00003"));
        QCOMPARE(DbController::createPatient(dataDir(), "00002"), QString("00002"));
        QCOMPARE(DbController::addPatient(dataDir()), QString("00004"));
        QCOMPARE(m_db->count("patients"), 3);
        // The id is stored enciphered.
        QCOMPARE(scalar(path(), "SELECT COUNT(*) FROM patients WHERE study_ID = ?", {enc("00004")}).toInt(),
                 1);
    }

    void existingIdIsNotCreatedAgain()
    {
        QCOMPARE(DbController::createPatient(dataDir(), "S1"), QString("S1"));
        // Gives the patient a value that would be lost if the second createPatient() replaced the
        // row.
        QVERIFY(DbController::updatePatientField(dataDir(), "patient_name", "Ann", "S1"));
        // The empty return value is the only sign of the refusal, because a successful call
        // returns the id.
        QCOMPARE(DbController::createPatient(dataDir(), "S1"), QString());
        QCOMPARE(m_db->count("patients"), 1);
        QCOMPARE(plain(column("patient_name", "S1")), QString("Ann"));
    }

    void noDatabaseNoPatient()
    {
        // Two ways to have no usable database: a folder without any file, and a database file that
        // lacks the patients table.
        QTemporaryDir missing;
        QTemporaryDir tableless;
        QVERIFY(QDir().mkpath(tableless.path() + "/Databases"));
        QVERIFY(execSql(DbController::databaseFilePath(tableless.path()), {"CREATE TABLE other (x)"}));
        // Each call must answer with its own value for failure: an empty id, false or 0.
        for (const QString& dir : {missing.path(), tableless.path()}) {
            QCOMPARE(DbController::addPatient(dir), QString());
            QCOMPARE(DbController::createPatient(dir, ""), QString());
            QCOMPARE(DbController::createPatient(dir, "S1"), QString());
            QVERIFY(!DbController::updatePatientField(dir, "patient_name", "Ann", "S1"));
            QCOMPARE(DbController::getAndUpdateQuickstart(dir), 0);
        }
        // The failed calls must not have created a Databases folder or an empty database file on
        // the way.
        QVERIFY(QDir(missing.path()).isEmpty());
    }

    void dataFolderWithUriCharacters()
    {
        QTemporaryDir base;
        // In a file URI the ? begins the query, the # begins the fragment and %25 stands for a
        // single %. A path put into a URI without encoding would be cut short or changed by them.
        const QString dir = base.path() + QString::fromUtf8("/Pa tient ?#%25 \u00fc");
        QVERIFY(QDir().mkpath(dir));
        QVERIFY(createDatabase(dir));
        QCOMPARE(DbController::createPatient(dir, "S1"), QString("S1"));
        QCOMPARE(DbController::getPatient(dir, "S1").value("study_ID").toString(), QString("S1"));
        // A path cut at the ? would have put its files beside the intended folder, which would
        // show as a second entry.
        QCOMPARE(QDir(base.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 1);
    }

    void hexOnlyInTheEncipheredColumns()
    {
        // The hyphen keeps the plain id from looking like hex, so an id stored without
        // encipherment would fail the check below. The typed values are likewise no hex pairs.
        QCOMPARE(DbController::createPatient(dataDir(), "S-1"), QString("S-1"));
        QCOMPARE(DbController::createPatient(dataDir(), "S-2"), QString("S-2"));
        const QMap<QString, QString> typed{{"patient_name", "Ann Lee"},
                                           {"patient_birthday", "31/01/2015"},
                                           {"patient_gender", "Female"},
                                           {"patient_ethnicity", "Mixed"},
                                           {"patient_occupation", "Pupil"},
                                           {"patient_student_current_grade", "Year 4"},
                                           {"patient_academic_qualification", "None yet"},
                                           {"patient_phone", "+39 06 555"},
                                           {"patient_email", "ann@example.org"},
                                           {"organization_name", "School"},
                                           {"organization_site", "Rome North"},
                                           {"other_eye_health_conditions", "Dry spots"},
                                           {"correction_given", "1"},
                                           {"additional_comments", "Wears glasses at school"}};
        for (auto it = typed.begin(); it != typed.end(); ++it)
            QVERIFY2(DbController::updatePatientField(dataDir(), it.key(), it.value(), "S-1"),
                     qPrintable(it.key()));
        // Leaves out the country on purpose, while the other patient gets one. The two show how a
        // missing part is stored.
        QVERIFY(DbController::updatePatientAddress(dataDir(), {{"City", "Rome"}}, "S-1"));
        QVERIFY(DbController::updatePatientAddress(
            dataDir(), {{"AddressLine1", "Via Roma 1"}, {"City", "Rome"}, {"Country", "Italy"}}, "S-2"));
        QVERIFY(DbController::updatePatientGlasses(dataDir(), prescription("+1.25", "-0.5", "0.8"), "S-1"));
        // Empty values are stored as "-" and not as NULL, which the count of dashes at the end of
        // this test checks.
        QVERIFY(DbController::updatePatientPrescription(dataDir(), prescription("", "", ""), "S-1"));
        QVERIFY(DbController::updatePatientVaUncorrected(dataDir(), "0.8", "", "1.0", "S-1"));
        QVERIFY(
            DbController::updatePatientEyeConditions(dataDir(),
                                                     {QVariantMap{{"key", "DryEye"}, {"checked", true}},
                                                      QVariantMap{{"key", "Glaucoma"}, {"checked", false}},
                                                      QVariantMap{{"key", "Cataracts"}, {"checked", true}}},
                                                     "S-1"));

        // Read once after all the edits, so the checks see what is in the file and not what the
        // edits returned.
        const QList<QMap<QString, QString>> stored = patientRows(path());
        QCOMPARE(stored.size(), 2);
        for (const auto& row : stored) {
            for (auto it = row.begin(); it != row.end(); ++it) {
                // An enciphered column holds cipher text, NULL or the schema's default "-".
                if (encryptedColumns.contains(it.key()))
                    QVERIFY2(it.value().isNull() || it.value() == "-" || looksHex(it.value()),
                             qPrintable(it.key()));
                else
                    QVERIFY2(!looksHex(it.value()), qPrintable(it.key()));
            }
        }
        // S-1 was created first and the rows come in that order, so it is at index 0.
        const QMap<QString, QString>& s1 = stored.at(0);
        for (auto it = typed.begin(); it != typed.end(); ++it)
            QCOMPARE(plain(s1.value(it.key())), it.value());
        // The address is one text of five parts joined by semicolons, with the city fourth and the
        // country last. Missing parts keep their place, so a city alone gives ";;;Rome;".
        QCOMPARE(s1.value("patient_address"), enc(";;;Rome;"));
        // The country is also stored in a column of its own, which stays NULL when the address has
        // none.
        QVERIFY(s1.value("country").isNull());
        QCOMPARE(stored.at(1).value("patient_address"), enc("Via Roma 1;;;Rome;Italy"));
        QCOMPARE(stored.at(1).value("country"), enc("Italy"));
        QCOMPARE(s1.value("study_ID"), enc("S-1"));
        QCOMPARE(s1.value("glasses_sphere_right"), QString("+1.25"));
        QCOMPARE(s1.value("glasses_va_far_bino"), QString("0.8"));
        QCOMPARE(s1.value("uncorrected_va_left"), QString("-"));
        // Only the checked conditions are stored, in the order given, so the unchecked Glaucoma is
        // missing between the other two.
        QCOMPARE(s1.value("eye_health_conditions"), QString("DryEye;Cataracts"));
        int dashes = 0;
        // The comparison adds 1 for each subjective column that holds a dash.
        for (auto it = s1.begin(); it != s1.end(); ++it)
            dashes += it.key().startsWith("subjective_") && it.value() == "-";
        QCOMPARE(dashes, 18);
    }

    void editsThatWriteNothingOrNull()
    {
        QCOMPARE(DbController::createPatient(dataDir(), "S1"), QString("S1"));
        QVERIFY(DbController::updatePatientField(dataDir(), "patient_name", "Ann", "S1"));
        QVERIFY(DbController::updatePatientGlasses(dataDir(), prescription("+1.00", "+1.00", "0.8"), "S1"));
        // Taken after two successful edits, so the row has values that a refused edit could
        // damage.
        const auto before = patientRows(path());

        // The id cannot be changed as an ordinary field; updatePatientStudyId() does that, because
        // the results have to move along.
        QVERIFY(!DbController::updatePatientField(dataDir(), "study_ID", "S9", "S1"));
        // The field name becomes part of the statement, so a text that is not exactly one of the
        // allowed column names has to be refused.
        QVERIFY(!DbController::updatePatientField(dataDir(), "patient_name = 'x', patient_email", "x", "S1"));
        // With seven lines instead of eight the edit is refused as a whole, and the lines that
        // were given are not stored either.
        QVERIFY(!DbController::updatePatientGlasses(dataDir(), prescription("", "", "", 7), "S1"));
        QVERIFY(!DbController::updatePatientPrescription(dataDir(), {}, "S1"));
        QCOMPARE(patientRows(path()), before);

        // Emptying a field stores NULL and not an enciphered empty text, and the edit still counts
        // as successful.
        QVERIFY(DbController::updatePatientField(dataDir(), "patient_name", "", "S1"));
        QVERIFY(column("patient_name", "S1").isNull());
        // "0" is a real answer and must not be treated like an empty field.
        QVERIFY(DbController::updatePatientField(dataDir(), "correction_given", "0", "S1"));
        QCOMPARE(column("correction_given", "S1").toString(), QString("0"));
        QVERIFY(DbController::updatePatientEyeConditions(
            dataDir(), {QVariantMap{{"key", "DryEye"}, {"checked", false}}}, "S1"));
        QVERIFY(column("eye_health_conditions", "S1").isNull());
    }

    void renameMovesTheResultsOnlyWithTheirPatient()
    {
        QCOMPARE(DbController::createPatient(dataDir(), "A"), QString("A"));
        QCOMPARE(DbController::createPatient(dataDir(), "B"), QString("B"));
        // The result belongs to patient A only through the enciphered study_ID, and that is the
        // link the rename has to carry over.
        ResultRow row;
        row.studyId = enc("A");
        QVERIFY(insertResult(dataDir(), row) > 0);
        // Runs a new query on each call, so it shows the state after the latest rename.
        auto resultsOf = [&](const QString& id) {
            return scalar(path(), "SELECT COUNT(*) FROM results WHERE study_ID = ?", {enc(id)}).toInt();
        };

        QVERIFY(!DbController::updatePatientStudyId(dataDir(), "B", "A")); // B exists
        QCOMPARE(resultsOf("A"), 1);
        QCOMPARE(resultsOf("B"), 0);
        // The arguments are the new id and then the old one. An empty new id and an unknown old id
        // are both refused, and the count below shows that neither call added or removed a
        // patient.
        QVERIFY(!DbController::updatePatientStudyId(dataDir(), "", "A"));
        QVERIFY(!DbController::updatePatientStudyId(dataDir(), "D", "nobody"));
        QCOMPARE(m_db->count("patients"), 2);

        // The patient and the results have to change together: results left under A would no
        // longer belong to any patient.
        QVERIFY(DbController::updatePatientStudyId(dataDir(), "C", "A"));
        QCOMPARE(resultsOf("C"), 1);
        QCOMPARE(resultsOf("A"), 0);
        QVERIFY(DbController::studyIdExistsInPatients(dataDir(), "C"));
        QVERIFY(!DbController::studyIdExistsInPatients(dataDir(), "A"));
    }

    void reportCounterAndFirstRunFlag()
    {
        ResultRow row;
        row.datetime = "10/01/2026 10:00:00";
        QVERIFY(insertResult(dataDir(), row) > 0);
        // The counter is looked up by mode and software version as well, so the row needs the
        // values that the calls below pass.
        QVERIFY(execSql(path(), {"UPDATE results SET measure_mode = 1, softwareVersion = '8.1.0'"}));
        for (int i = 0; i < 2; ++i)
            QVERIFY(DbController::updatePdfCounter(dataDir(), 1, row.serial, 1, row.datetime, "OD", "1",
                                                   "8.1.0"));
        // There is no result for the left eye, yet the call succeeds: true does not mean that a
        // counter was raised. The total stays at 2.
        QVERIFY(
            DbController::updatePdfCounter(dataDir(), 1, row.serial, 1, row.datetime, "OS", "1", "8.1.0"));
        QCOMPARE(scalar(path(), "SELECT pdf_counter FROM results").toInt(), 2);

        // The first call returns the flag and clears it, so only the first run sees 1. The row is
        // changed in place, and the table keeps its single row.
        QCOMPARE(DbController::getAndUpdateQuickstart(dataDir()), 1);
        QCOMPARE(DbController::getAndUpdateQuickstart(dataDir()), 0);
        QCOMPARE(m_db->count("quickstart"), 1);
    }

    // The pages name the result by its set, eye and mode and give its time to the
    // minute; the device stored it with seconds. Only that result counts the report.
    void theReportCounterFindsTheResultStoredWithSeconds_data()
    {
        QTest::addColumn<QString>("pageTime");
        // Each position is the expected counter of the row inserted at that position, so the list
        // has to follow the order of the inserts in the test.
        QTest::addColumn<QList<int>>("counters");
        // rows: the reported one, the next minute, another set at the same time, the other eye
        QTest::newRow("minute of a time with seconds") << "05/03/2024 08:04" << QList<int>{1, 0, 0, 0};
        QTest::newRow("the stored text itself") << "05/03/2024 08:04:37" << QList<int>{1, 0, 0, 0};
        QTest::newRow("the next minute") << "05/03/2024 08:05" << QList<int>{0, 1, 0, 0};
        QTest::newRow("no such time") << "05/03/2024 09:00" << QList<int>{0, 0, 0, 0};
    }
    void theReportCounterFindsTheResultStoredWithSeconds()
    {
        QFETCH(QString, pageTime);
        QFETCH(QList<int>, counters);
        ResultRow reported;
        reported.patientId = 4;
        reported.serial = "K2300117";
        reported.resetIndex = 3;
        reported.datetime = "05/03/2024 08:04:37";
        // Each copy changes one thing that identifies a result, its time, its set or its eye,
        // besides a device result id of its own. A counter raised in the wrong row thus shows
        // which of them was ignored.
        ResultRow nextMinute = reported;
        nextMinute.datetime = "05/03/2024 08:05:02";
        nextMinute.deviceResultId = 2;
        ResultRow otherSet = reported;
        otherSet.resetIndex = 2;
        otherSet.deviceResultId = 3;
        ResultRow otherEye = reported;
        otherEye.eye = "OS";
        otherEye.deviceResultId = 4;
        for (const ResultRow& row : {reported, nextMinute, otherSet, otherEye})
            QVERIFY(insertResult(dataDir(), row) > 0);
        QVERIFY(execSql(path(), {"UPDATE results SET measure_mode = 0, softwareVersion = '8.1.0'"}));

        // Has to return true in every data row, also when no result has the given time.
        QVERIFY(DbController::updatePdfCounter(dataDir(), 4, "K2300117", 3, pageTime, "OD", "0", "8.1.0"));
        QList<int> stored;
        for (const QVariantList& row : rows(path(), "SELECT pdf_counter FROM results ORDER BY id"))
            stored.append(row.value(0).toInt());
        QCOMPARE(stored, counters);
        // Another mode is another result.
        QVERIFY(DbController::updatePdfCounter(dataDir(), 4, "K2300117", 3, pageTime, "OD", "1", "8.1.0"));
        // The total stays what it was, 1 or 0 depending on the data row, because the stored
        // results all have mode 0.
        QCOMPARE(scalar(path(), "SELECT SUM(pdf_counter) FROM results").toInt(),
                 std::accumulate(counters.cbegin(), counters.cend(), 0));
        // A text that is no time at all is refused with false, unlike a proper time that matches
        // nothing.
        QVERIFY(
            !DbController::updatePdfCounter(dataDir(), 4, "K2300117", 3, "yesterday", "OD", "0", "8.1.0"));
    }

    void editWaitsForAnotherWriter()
    {
        QCOMPARE(DbController::createPatient(dataDir(), "S1"), QString("S1"));
        // Tells the test that the other thread holds the lock. Without it the edit could run first
        // and would have nothing to wait for.
        QSemaphore locked;
        const QString file = path();
        // The thread opens its own connection, since Qt allows a connection to be used only in the
        // thread that created it. The path is copied, while the semaphore is captured by reference
        // and must outlive the thread's use of it.
        std::unique_ptr<QThread> holder(QThread::create([file, &locked] {
            ScopedDbConnection connection("test_lockHolder", file);
            // Returning without a release is enough: the test then waits ten seconds for the
            // semaphore and fails there.
            if (!connection.open())
                return;
            QSqlQuery query(connection.db());
            // Takes the write lock at once, where a plain BEGIN would wait until the first write.
            query.exec("BEGIN IMMEDIATE");
            query.exec("INSERT INTO results (patient_id) VALUES (42)");
            locked.release();
            // Keeps the lock for a second after the signal, so that the edit in the main thread
            // meets a locked database.
            QThread::msleep(1000);
            query.exec("COMMIT");
        }));
        holder->start();
        QVERIFY(locked.tryAcquire(1, 10000));
        // Must succeed although the lock is still held when it starts, so it has to wait for the
        // COMMIT instead of giving up at the first busy answer.
        QVERIFY(DbController::updatePatientField(dataDir(), "patient_name", "Typed during a sync", "S1"));
        // The thread has to be finished before its object is destroyed and before cleanup() looks
        // for connections left over.
        QVERIFY(holder->wait(10000));
        QCOMPARE(plain(column("patient_name", "S1")), QString("Typed during a sync"));
        // The other writer's row is there too, so neither of the two writes was lost.
        QCOMPARE(m_db->count("results"), 1);
    }
};

QTEST_GUILESS_MAIN(TestPatientEdits)
#include "tst_patientedits.moc"
