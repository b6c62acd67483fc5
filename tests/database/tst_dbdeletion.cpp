// Deleting result sets and patients and emptying the patient database: each in one
// transaction, with frames going with their results and the patients' latest dates
// kept right.
#include "dbcontroller.h"
#include "dbtestsupport.h"
#include "syncfixtures.h"
#include "tempdatabase.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>

using namespace DbTest;
using namespace SyncFixtures;

namespace {
// The apostrophe would end an SQL string literal early, so a deletion that pasted the serial
// unescaped into its statement would fail here.
const QString kSerial = QStringLiteral("BV'0001");
} // namespace

// Qt Test runs every slot on one object, so init() and cleanup() give each test its own database
// file. Tests fill it through add() and addPatient(), call DbController with the data folder, then
// read the tables back through path().
class TestDbDeletion : public QObject
{
    Q_OBJECT

    QString dataDir() const { return m_db->dataDir(); }
    QString path() const { return m_db->path(); }
    int count(const QString& table) const { return m_db->count(table); }
    // Stores one result and returns its id; a null `study` leaves it unassigned. The reset index
    // stays at ResultRow's default, which the deletions below expect to be 1. `frames` rows go
    // into each of the two frame tables.
    qint64 add(int patientId, const QString& datetime, const QVariant& study, int frames = 0)
    {
        ResultRow row;
        row.serial = kSerial;
        row.deviceResultId = ++m_nextDeviceId;
        row.patientId = patientId;
        row.datetime = datetime;
        row.studyId = study;
        const qint64 id = insertResult(dataDir(), row);
        if (id > 0 && frames > 0) {
            insertFrames(dataDir(), "aberrometry_db", id, frames);
            insertFrames(dataDir(), "keratometry_db", id, frames);
        }
        return id;
    }
    // The date is stored as given, not worked out from results, so a test can plant one that
    // disagrees with them. A failed QVERIFY here leaves only this helper; the calling test runs
    // on.
    void addPatient(const QString& plainStudyId, const QString& lastDatetime)
    {
        QVERIFY(
            execSql(path(), {QStringLiteral("INSERT INTO patients (study_ID, patient_name, last_datetime) "
                                            "VALUES ('%1', '%2', '%3')")
                                 .arg(enc(plainStudyId), enc("Name"), lastDatetime)}));
    }
    QString lastDatetime(const QString& plainStudyId) const
    {
        return scalar(path(), "SELECT last_datetime FROM patients WHERE study_ID = ?", {enc(plainStudyId)})
            .toString();
    }

    std::unique_ptr<TempDatabase> m_db;
    int m_nextDeviceId = 0;

private slots:
    void init()
    {
        m_db = std::make_unique<TempDatabase>();
        m_nextDeviceId = 0;
        QVERIFY(m_db->isValid());
    }
    void cleanup()
    {
        // The database goes first, so the check for leftover connections covers its teardown too.
        m_db.reset();
        QCOMPARE(QSqlDatabase::connectionNames(), QStringList());
    }

    void emptyDatabaseEmptiesResultsFramesAndPatients()
    {
        addPatient("S1", "10/01/2026 10:00:00");
        add(1, "10/01/2026 10:00:00", enc("S1"), 3);
        add(2, "11/01/2026 10:00:00", QVariant(), 2);
        // A cascade from `results` cannot reach these four, so the frame tables must be emptied in
        // their own right.
        QVERIFY(insertFrames(dataDir(), "aberrometry_db", 999, 4)); // frames of no result
        // The two zeros pad the register row to the three columns of `quickstart`, as UNION ALL
        // needs equal counts.
        const auto keep = rows(path(), "SELECT * FROM quickstart UNION ALL SELECT last_migration, 0, 0 "
                                       "FROM __migrations");

        QVERIFY(DbController::emptyDatabase(dataDir()));
        for (const char* table : {"results", "aberrometry_db", "keratometry_db", "patients"})
            QCOMPARE(count(table), 0);
        QCOMPARE(
            rows(path(), "SELECT * FROM quickstart UNION ALL SELECT last_migration, 0, 0 FROM __migrations"),
            keep);
        // Ids 1 and 2 were used before the emptying; numbering must start again at 1.
        QCOMPARE(add(1, "12/01/2026 10:00:00", QVariant()), 1);
    }

    void deleteRecordRemovesTheSetAndUpdatesEveryPatientOfIt()
    {
        addPatient("S1", "01/02/2026 09:30");
        addPatient("S'2", "05/02/2026 10:00:00");
        addPatient("S3", "20/01/2026 10:00:00");
        // S1 keeps two results whose text order is not their time order.
        add(5, "31/01/2026 10:00:00", enc("S1"));
        add(6, "01/02/2026 09:00", enc("S1"));
        // The set of device patient 1: assigned to S1 and to S'2 (S'2's only result).
        const qint64 deleted = add(1, "01/02/2026 09:30", enc("S1"), 3);
        add(1, "05/02/2026 10:00:00", enc("S'2"), 2);
        add(1, "06/02/2026 10:00:00", QVariant());
        // S3 is not touched.
        add(7, "20/01/2026 10:00:00", enc("S3"));

        QVERIFY(DbController::dbDeleteRecord(dataDir(), 1, kSerial, 1));
        QCOMPARE(count("results"), 3);
        QCOMPARE(
            scalar(path(), "SELECT COUNT(*) FROM aberrometry_db WHERE results_id = ?", {deleted}).toInt(), 0);
        // Only the deleted set had frames, 3 + 2 in each table, so nothing may remain in either.
        QCOMPARE(count("aberrometry_db") + count("keratometry_db"), 0);
        // S1 keeps 31/01 10:00:00 and 01/02 09:00. Compared as text, "31/01" would win; as times,
        // February does, and its missing seconds must not stop it being read.
        QCOMPARE(lastDatetime("S1"), QString("01/02/2026 09:00"));
        // A patient left without results gets "-" as the date.
        QCOMPARE(lastDatetime("S'2"), QString("-"));
        QCOMPARE(lastDatetime("S3"), QString("20/01/2026 10:00:00"));
    }

    void deleteRecordOfNoOrAnUnassignedSetTouchesNoPatient()
    {
        // Planted a day before S1's only result: recomputing the date would turn it into 10/01, so
        // an unchanged 09/01 shows that S1 was not written.
        addPatient("S1", "09/01/2026 10:00:00");
        add(5, "10/01/2026 10:00:00", enc("S1"));
        add(2, "11/01/2026 10:00:00", QVariant());
        // A set that matches no row counts as success.
        QVERIFY(DbController::dbDeleteRecord(dataDir(), 9, kSerial, 1));
        QVERIFY(DbController::dbDeleteRecord(dataDir(), 5, kSerial, 2)); // another reset index
        QCOMPARE(count("results"), 2);
        QVERIFY(DbController::dbDeleteRecord(dataDir(), 2, kSerial, 1));
        QCOMPARE(count("results"), 1);
        QCOMPARE(lastDatetime("S1"), QString("09/01/2026 10:00:00"));
    }

    void deletePatientLeavesItsResultsUnassigned()
    {
        addPatient("S'1", "10/01/2026 10:00:00");
        addPatient("S2", "10/01/2026 10:00:00");
        add(1, "10/01/2026 10:00:00", enc("S'1"), 2);
        add(2, "10/01/2026 10:00:00", enc("S2"));
        QVERIFY(DbController::dbDeletePatient(dataDir(), "nobody"));
        QCOMPARE(count("patients"), 2);

        // The id is passed plain while the table holds it enciphered.
        QVERIFY(DbController::dbDeletePatient(dataDir(), "S'1"));
        QCOMPARE(count("patients"), 1);
        QCOMPARE(count("results"), 2);
        QCOMPARE(scalar(path(), "SELECT COUNT(*) FROM results WHERE study_ID IS NULL").toInt(), 1);
        QCOMPARE(count("aberrometry_db"), 2);
    }

    void failedDeletionLeavesTheDatabaseAsItWas_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<int>("operation");
        QTest::newRow("empty") << "BEFORE DELETE ON patients" << 0;
        // Deleting a record removes no patient but rewrites the latest date, hence an UPDATE
        // trigger here.
        QTest::newRow("delete record") << "BEFORE UPDATE ON patients" << 1;
        QTest::newRow("delete patient") << "BEFORE DELETE ON patients" << 2;
    }
    void failedDeletionLeavesTheDatabaseAsItWas()
    {
        QFETCH(QString, trigger);
        QFETCH(int, operation);
        addPatient("S1", "10/01/2026 10:00:00");
        add(1, "10/01/2026 10:00:00", enc("S1"), 2);
        add(1, "11/01/2026 10:00:00", enc("S1"), 2);
        // RAISE(ABORT) undoes only the statement that fired it and leaves the transaction open, so
        // earlier deletions come back only through a rollback.
        QVERIFY(execSql(path(),
                        {QStringLiteral("CREATE TRIGGER refuse %1 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                             .arg(trigger)}));
        // study_ID is included because deleting a patient clears it without changing the number of
        // results.
        const auto before = rows(path(), "SELECT id, study_ID FROM results ORDER BY id");

        // Must be set before the call; the test also fails if the message never comes. "refused"
        // ties the failure to the trigger.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\\[DbController\\] \\w+ failed, nothing was "
                                                              "changed: .*refused"));
        const bool done = operation == 0   ? DbController::emptyDatabase(dataDir())
                          : operation == 1 ? DbController::dbDeleteRecord(dataDir(), 1, kSerial, 1)
                                           : DbController::dbDeletePatient(dataDir(), "S1");
        QVERIFY(!done);
        QCOMPARE(rows(path(), "SELECT id, study_ID FROM results ORDER BY id"), before);
        QCOMPARE(count("aberrometry_db"), 4);
        QCOMPARE(count("patients"), 1);
        QCOMPARE(lastDatetime("S1"), QString("10/01/2026 10:00:00"));
    }
};

QTEST_GUILESS_MAIN(TestDbDeletion)
#include "tst_dbdeletion.moc"
