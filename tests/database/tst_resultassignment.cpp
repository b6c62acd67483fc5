// Assigning result sets to patients and unassigning them: the patients' latest dates
// follow by date, and a date alone never unassigns another patient's set.
#include "dbcontroller.h"
#include "dbtestsupport.h"
#include "syncfixtures.h"
#include "tempdatabase.h"

#include <QDir>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>

using namespace DbTest;
using namespace SyncFixtures;

namespace {
const QString kSerialA = QStringLiteral("K0000001");
const QString kSerialB = QStringLiteral("N0000002");
} // namespace

class TestResultAssignment : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempDatabase> m_db;
    // Gives each result of a test its own device result id, starting at 1 after init().
    int m_deviceResultId = 0;
    QString dataDir() const { return m_db->dataDir(); }
    QString path() const { return m_db->path(); }

    // Without a study id the result is unassigned. The reset index is left at the default of
    // ResultRow, and the tests rely on that being 1, the value they pass when they name a set.
    void add(int patientId, const QString& serial, const QString& datetime, const QVariant& study = {})
    {
        ResultRow row;
        row.serial = serial;
        row.deviceResultId = ++m_deviceResultId;
        row.patientId = patientId;
        row.datetime = datetime;
        row.studyId = study;
        QVERIFY(insertResult(dataDir(), row) > 0);
    }
    // Takes the plain study id and encodes it for the lookup; the date-time itself is read as
    // stored, without decoding.
    QString lastDatetime(const QString& plainStudyId) const
    {
        return scalar(path(), "SELECT last_datetime FROM patients WHERE study_ID = ?", {enc(plainStudyId)})
            .toString();
    }
    QString studyOf(int patientId, const QString& serial) const
    {
        return DbController::getStudyIdForPatient(dataDir(), serial, patientId, 1);
    }
    // Counts single results, not sets: a set of two measurements adds 2.
    int unassignedResults() const
    {
        return scalar(path(), "SELECT COUNT(*) FROM results WHERE study_ID IS NULL").toInt();
    }

private slots:
    void init()
    {
        // Each test, and each row of a data-driven one, starts with an empty database and adds its
        // own results.
        m_db = std::make_unique<TempDatabase>();
        m_deviceResultId = 0;
        QVERIFY(m_db->isValid());
    }
    void cleanup()
    {
        // The database is dropped first, so that the check sees just connections that a call left
        // behind.
        m_db.reset();
        QCOMPARE(QSqlDatabase::connectionNames(), QStringList());
    }

    void assigningCreatesThePatientAndDatesItByDate()
    {
        // The two dates of set 1 cross a month: as text "31/01/2024" is the greater, by date
        // 01/02/2024 is the later, and the patient must get the latter.
        add(1, kSerialA, "31/01/2024 10:00:00");
        add(1, kSerialA, "01/02/2024 09:00:00");
        add(2, kSerialA, "05/02/2024 09:00:00");
        // No patient New-1 exists yet; the assignment itself creates it.
        QVERIFY(DbController::assignResultToPatient(dataDir(), "New-1", 1, kSerialA, 1));
        QVERIFY(DbController::studyIdExistsInPatients(dataDir(), "New-1"));
        QCOMPARE(lastDatetime("New-1"), QString("01/02/2024 09:00:00"));
        QCOMPARE(studyOf(1, kSerialA), QString("New-1"));
        QCOMPARE(studyOf(2, kSerialA), QString());
        // The one left is the result of device patient 2. Both results of set 1 were assigned
        // together.
        QCOMPARE(unassignedResults(), 1);

        // Again to the same patient: nothing changes but the date is recomputed.
        QVERIFY(execSql(path(), {"UPDATE patients SET last_datetime = 'stale'"}));
        QVERIFY(DbController::assignResultToPatient(dataDir(), "New-1", 1, kSerialA, 1));
        QCOMPARE(lastDatetime("New-1"), QString("01/02/2024 09:00:00"));
        QCOMPARE(m_db->count("patients"), 1);

        // An empty study id is refused before anything is written: no patient appears and set 2
        // stays unassigned.
        QVERIFY(!DbController::assignResultToPatient(dataDir(), "", 2, kSerialA, 1));
        QCOMPARE(m_db->count("patients"), 1);
        QCOMPARE(unassignedResults(), 1);
    }

    void reassigningRecomputesBothPatients()
    {
        add(1, kSerialA, "31/01/2024 10:00:00", enc("A"));
        add(1, kSerialA, "01/02/2024 09:00:00", enc("A"));
        add(2, kSerialA, "31/01/2024 08:00:00", enc("A"));
        add(3, kSerialB, "10/01/2024 08:00:00", enc("B"));
        QCOMPARE(DbController::createPatient(dataDir(), "A"), QString("A"));
        QCOMPARE(DbController::createPatient(dataDir(), "B"), QString("B"));

        // B had 10/01/2024 and takes over the later date of the set it gains. A falls back to its
        // remaining set 2, whose 08:00:00 is of 31/01.
        QVERIFY(DbController::assignResultToPatient(dataDir(), "B", 1, kSerialA, 1));
        QCOMPARE(lastDatetime("B"), QString("01/02/2024 09:00:00"));
        QCOMPARE(lastDatetime("A"), QString("31/01/2024 08:00:00"));

        QVERIFY(DbController::assignResultToPatient(dataDir(), "B", 2, kSerialA, 1));
        // Having lost its last set, A is dated "-" but remains as a patient.
        QCOMPARE(lastDatetime("A"), QString("-"));
        QVERIFY(DbController::studyIdExistsInPatients(dataDir(), "A"));
    }

    void unassigningByTheSetOrByAnUnambiguousDate()
    {
        add(1, kSerialA, "31/01/2024 10:00:00", enc("A"));
        add(1, kSerialA, "01/02/2024 09:00:00", enc("A"));
        add(2, kSerialB, "02/02/2024 09:00", enc("A")); // compact: minute resolution
        QCOMPARE(DbController::createPatient(dataDir(), "A"), QString("A"));

        // The date of any one measurement names its whole set.
        QVERIFY(DbController::unassignResult(dataDir(), "31/01/2024 10:00:00"));
        // The text named just the 31/01 measurement, but the one of 01/02 goes with it. Otherwise
        // A would still be dated by it or by set 2 with part of set 1 left behind.
        QCOMPARE(studyOf(1, kSerialA), QString());
        QCOMPARE(lastDatetime("A"), QString("02/02/2024 09:00"));
        // A date with seconds names the compact record of its minute.
        QVERIFY(DbController::unassignResult(dataDir(), "02/02/2024 09:00:41"));
        // Two results of set 1 and the compact one of set 2.
        QCOMPARE(unassignedResults(), 3);
        QCOMPARE(lastDatetime("A"), QString("-"));
        QVERIFY(DbController::studyIdExistsInPatients(dataDir(), "A"));

        // A date that no result has and a text that is no date both return false.
        QVERIFY(!DbController::unassignResult(dataDir(), "03/02/2024 09:00:00"));
        QVERIFY(!DbController::unassignResult(dataDir(), "not a date"));
    }

    void sharedDateUnassignsNothingButTheTripleDoes_data()
    {
        QTest::addColumn<int>("sets");
        QTest::newRow("two sets") << 2;
        QTest::newRow("three sets") << 3;
    }
    void sharedDateUnassignsNothingButTheTripleDoes()
    {
        QFETCH(int, sets);
        // Two devices measured at the same time for two patients; a third in that minute
        // sent a compact record.
        add(1, kSerialA, "01/02/2024 09:00:00", enc("A"));
        add(5, kSerialB, "01/02/2024 09:00:00", enc("B"));
        // The compact record has no seconds, so 09:00:00 matches its minute and it counts as a
        // third candidate.
        if (sets == 3)
            add(6, kSerialB, "01/02/2024 09:00", enc("B"));
        QCOMPARE(DbController::createPatient(dataDir(), "A"), QString("A"));
        QCOMPARE(DbController::createPatient(dataDir(), "B"), QString("B"));

        // This has to be set up before the call. The test also fails if the warning doesn't come,
        // so the number of matching sets is checked along with it.
        QTest::ignoreMessage(
            QtWarningMsg,
            QRegularExpression(QStringLiteral("unassignResult: the date matches %1 result sets").arg(sets)));
        QVERIFY(!DbController::unassignResult(dataDir(), "01/02/2024 09:00:00"));
        // A refused date leaves every set assigned, including those of the patient the caller may
        // have meant.
        QCOMPARE(unassignedResults(), 0);

        // Patient number, serial number and reset index name one set, so the shared time no longer
        // matters.
        QVERIFY(DbController::unassignResult(dataDir(), 5, kSerialB, 1));
        QCOMPARE(studyOf(5, kSerialB), QString());
        QCOMPARE(studyOf(1, kSerialA), QString("A"));
        // Set 6 has the same device and minute as the set just unassigned but another patient
        // number, so it stays with B and gives B its compact date. With two sets B has nothing
        // left.
        if (sets == 3) {
            QCOMPARE(studyOf(6, kSerialB), QString("B"));
            QCOMPARE(lastDatetime("B"), QString("01/02/2024 09:00"));
        } else {
            QCOMPARE(lastDatetime("B"), QString("-"));
        }
    }

    void noDatabaseChangesNothing()
    {
        QTemporaryDir missing;
        QVERIFY(!DbController::assignResultToPatient(missing.path(), "A", 1, kSerialA, 1));
        QVERIFY(!DbController::unassignResult(missing.path(), 1, kSerialA, 1));
        QVERIFY(!DbController::unassignResult(missing.path(), "01/02/2024 09:00:00"));
        // Even the calls that write must not create a database, or a folder for one, where none
        // exists.
        QVERIFY(QDir(missing.path()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestResultAssignment)
#include "tst_resultassignment.moc"
