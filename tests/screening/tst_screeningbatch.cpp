// Batch screening of records from a patient database: the worker's reads and verdicts
// and the controller's batches on their threads.
#include "bvscreening.h"
#include "clock.h"
#include "dbcontroller.h"
#include "deploymentsettings.h"
#include "fieldcipher.h"
#include "intervals.h"
#include "patientage.h"
#include "screeningcontroller.h"
#include "screeningtestconfig.h"
#include "screeningworker.h"
#include "testenvironment.h"

#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {
// Default serial of both addResult() and setRecord(), so a record finds its stored row unless a
// test names another serial on purpose.
const QString kSerial = QStringLiteral("K0000001");

// A patient database made by the database library, filled with SQL.
class PatientDatabase
{
public:
    // Creates the schema through the library's own controller, so the tests run on the tables that
    // it makes. The spy is read directly after the call, without an event loop, so finished has to
    // be emitted before initializeDatabase() returns. An empty first argument means success. Tests
    // check isValid() before they use the path.
    PatientDatabase()
    {
        DbController controller(m_dir.path());
        QSignalSpy done(&controller, &DbController::finished);
        controller.initializeDatabase();
        m_valid = done.count() == 1 && done.first().first().toString().isEmpty();
    }
    bool isValid() const { return m_valid; }
    QString path() const { return DbController::databaseFilePath(m_dir.path()); }

    // Runs one statement on a connection of its own, opened and removed within the call. Nothing
    // stays open between statements, so the fixture holds no lock while a worker reads, and the
    // check of connection names in cleanup() sees none of its connections. The name is fixed, so
    // calls must not nest.
    bool exec(const QString& sql, const QVariantList& binds = {}) const
    {
        bool ok = false;
        {
            // The inner block ends the lives of the query and the database handle before
            // removeDatabase(). Qt warns and leaves queries invalid when a connection is removed
            // while still in use.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "fixture");
            db.setDatabaseName(path());
            if (db.open()) {
                QSqlQuery query(db);
                query.prepare(sql);
                for (const QVariant& value : binds)
                    query.addBindValue(value);
                ok = query.exec();
                if (!ok)
                    qWarning() << query.lastError().text();
            }
        }
        QSqlDatabase::removeDatabase("fixture");
        return ok;
    }

    // Stores one patient with study id and birthday encrypted and the prisms as plain text. A
    // QVERIFY that fails here records the failure but returns from this helper alone, so the
    // calling test goes on to its next statement.
    void addPatient(const QString& studyId, const QVariant& birthday, const QVariant& prismRight = "-",
                    const QVariant& prismLeft = "-")
    {
        // A null birthday stays NULL in the table instead of becoming an encrypted empty text,
        // which lets a test cover a patient with no birthday at all.
        const QVariant stored =
            birthday.isNull() ? QVariant() : QVariant(cipher().encrypt(birthday.toString()));
        QVERIFY(exec("INSERT INTO patients (study_ID, patient_birthday, subjective_prism_right, "
                     "subjective_prism_left) VALUES (?, ?, ?, ?)",
                     {cipher().encrypt(studyId), stored, prismRight, prismLeft}));
    }

    // A results row: set, eye, date and a plano refraction by default, the rest as given
    // (column -> value; an invalid QVariant stores NULL).
    void addResult(QVariantMap columns)
    {
        // Serial, reset index 1 and patient id 1 match what setRecord("", 1) asks for, so a row
        // added with no more than the measured values is found by that record.
        const QVariantMap defaults{{"device_serial_number", kSerial},
                                   {"reset_index", 1},
                                   {"patient_id", 1},
                                   {"eye", "OD"},
                                   {"datetime", "10/01/2025 10:00:00"},
                                   {"measure_mode", 0},
                                   {"k_error_type", 0},
                                   {"sphere", 0.0},
                                   {"cylinder", 0.0},
                                   {"axis", 0},
                                   {"se", 0.0}};
        // A given column wins over its default. The test is on the key and not on the value, so a
        // column given as an invalid QVariant is kept and not filled in.
        for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) {
            if (!columns.contains(it.key()))
                columns.insert(it.key(), it.value());
        }
        // A row without a study id leaves the column out of the INSERT altogether. Such a set
        // counts as unassigned, and its record carries an empty study id.
        if (columns.contains("study_ID"))
            columns.insert("study_ID", cipher().encrypt(columns.value("study_ID").toString()));
        // keys() and values() of a map run in the same key order, so the n-th placeholder gets the
        // value of the n-th name. With eye and sphere alone the text would be "(eye, sphere)
        // VALUES (?, ?)". The names go into the SQL text unbound and have to be real column names.
        const QStringList names = columns.keys();
        QVERIFY(exec(QString("INSERT INTO results (%1) VALUES (%2)")
                         .arg(names.join(", "), QStringList(names.size(), "?").join(", ")),
                     columns.values()));
    }

private:
    static FieldCipher cipher() { return FieldCipher(DeploymentSettings::fieldCipherPassphrase()); }

    // Deletes the directory with the database in it when the fixture is destroyed, so whatever
    // reads path() has to be finished by then.
    QTemporaryDir m_dir;
    bool m_valid = false;
};

// Refraction only: a sphere of 2.00 fails below 60 months and passes from then on;
// below -1.00 always fails; a subjective prism above 1 fails.
QVariantMap refractionConfig()
{
    using namespace ScreeningTestConfig;
    // A sphere of 2.00 is compared with 1.00 at 59 months and fails, and with 3.00 at 60 months
    // and passes. The other two factors carry one cutoff twice and so judge alike at any age.
    return configWith("refraction", {factor("hyperopia", "finalS", ">", 1.0, 3.0),
                                     factor("myopia", "finalS", "<", -1.0, -1.0),
                                     factor("strabismus", "prism", ">", 1.0, 1.0)});
}

// Names one measurement set by serial number, reset index and patient id, for the mode that
// screens all records. The study id leads to the patient's birthday and prism and may be empty.
QVariantMap setRecord(const QString& studyId, int patientId, const QString& serial = kSerial,
                      int resetIndex = 1)
{
    return QVariantMap{{"studyID", studyId},
                       {"patientId", patientId},
                       {"serialNumber", serial},
                       {"resetIndex", resetIndex},
                       {"screeningPassed", true}};
}

// Names a patient without any set, for the mode in which the worker itself looks up that patient's
// latest set.
QVariantMap patientRecord(const QString& studyId)
{
    return QVariantMap{{"studyID", studyId}, {"screeningPassed", true}};
}

// What one batch reported.
struct BatchOutcome
{
    // Pairs of record index and passed flag in the order they were emitted, so comparing two lists
    // also checks the sequence and finds missing or doubled verdicts.
    QList<QPair<int, bool>> verdicts;
    QStringList errors;
    int finished = 0;
    // One list across the three signals, because the separate lists above cannot show which signal
    // came first.
    QStringList order; // "result", "error", "finished"
};

// Runs a worker to its end on the calling thread. The lambdas are connected without a context
// object and so run directly inside run(), which makes the outcome complete when run() returns.
// They hold a reference to out, which is declared before the worker and therefore outlives it.
BatchOutcome runWorker(const QVariantList& records, bool allRecordsMode, const QString& dbPath,
                       int cylinderNotation = 0, const QVariantMap& config = refractionConfig())
{
    BatchOutcome out;
    ScreeningWorker worker;
    worker.setParams(records, allRecordsMode, dbPath, cylinderNotation, 0, 0, 3, config);
    QObject::connect(&worker, &ScreeningWorker::resultReady, [&out](int index, bool passed) {
        out.verdicts.append({index, passed});
        out.order << "result";
    });
    QObject::connect(&worker, &ScreeningWorker::error, [&out](const QString& message) {
        out.errors << message;
        out.order << "error";
    });
    QObject::connect(&worker, &ScreeningWorker::finished, [&out] {
        ++out.finished;
        out.order << "finished";
    });
    worker.run();
    return out;
}

// Numbers the flags from 0 to match what a batch reports: verdicts({false, true}) becomes (0,
// false), (1, true).
QList<QPair<int, bool>> verdicts(std::initializer_list<bool> passed)
{
    QList<QPair<int, bool>> out;
    int i = 0;
    for (bool p : passed)
        out.append({i++, p});
    return out;
}

// A controller on the application's store, over a database with the given results.
struct ControllerFixture
{
    // The order of these members matters, as they are destroyed in reverse. The controller goes
    // first and ends its batch, then the store it was given a pointer to, and last the database
    // file that the batch was reading.
    PatientDatabase db;
    BVScreening store;
    std::unique_ptr<ScreeningController> controller;

    explicit ControllerFixture(const QList<QVariantMap>& results)
    {
        for (const QVariantMap& result : results)
            db.addResult(result);
        store.useConfiguration(refractionConfig());
        controller = std::make_unique<ScreeningController>(&store);
        controller->setDbPath(db.path());
    }
};

QVariantList repeated(const QVariantMap& record, int count)
{
    return QVariantList(count, record); // one shared map: cheap however long
}
} // namespace

// Each database test fills a fresh database, runs a worker directly or through the controller, and
// compares the verdicts by record index. What the tests share is global: the interval scale, the
// clock and Qt's list of database connections. init() and cleanup() take care of these around
// every test function and every data row.
class TestScreeningBatch : public QObject
{
    Q_OBJECT

    TestEnvironment m_env;

private slots:
    // Sets the full time scale and a fixed noon on 15 June 2025. A test that shortens the
    // intervals or moves the clock need not put them back, since this runs again before the next
    // row.
    void init()
    {
        Intervals::setScale(1.0);
        Clock::setSource([] { return QDateTime(QDate(2025, 6, 15), QTime(12, 0)); });
    }
    void cleanup()
    {
        Clock::reset();
        // Runs after the test function has returned and its local fixtures are gone. A connection
        // name still listed here was left behind by a worker or a helper and fails the test.
        QCOMPARE(QSqlDatabase::connectionNames(), QStringList());
    }

    void ageInMonths_data()
    {
        QTest::addColumn<QString>("birthday");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("months");
        // Full months are counted: 2020 to 2025 in the same month gives 60, and one is taken off
        // because day 14 has not reached day 15.
        QTest::newRow("a day before 5 years") << "15/06/2020" << QDate(2025, 6, 14) << 59;
        QTest::newRow("5 years") << "15/06/2020" << QDate(2025, 6, 15) << 60;
        QTest::newRow("end of month") << "31/01/2024" << QDate(2024, 2, 29) << 0; // not yet one month
        QTest::newRow("born today") << "15/06/2025" << QDate(2025, 6, 15) << 0;
        // January to March is 2 months, and day 31 has been reached, so nothing is taken off.
        QTest::newRow("one month") << "31/01/2024" << QDate(2024, 3, 31) << 2;
        QTest::newRow("31st, on the 30th of a short month") << "31/03/2024" << QDate(2024, 4, 30) << 0;
        QTest::newRow("31st, on the 1st after a short month") << "31/03/2024" << QDate(2024, 5, 1) << 1;
        // The difference is 12 months, but day 28 is before day 29, so 11. The twelfth month is
        // complete on 1 March, as the next row expects.
        QTest::newRow("29 February, on 28 February") << "29/02/2020" << QDate(2021, 2, 28) << 11;
        QTest::newRow("29 February, on 1 March") << "29/02/2020" << QDate(2021, 3, 1) << 12;
        // The year's difference enters as 12 months: 12 + 1 - 11 = 2, less one because day 10 is
        // before day 15.
        QTest::newRow("across a new year") << "15/11/2023" << QDate(2024, 1, 10) << 1;
        QTest::newRow("blanks around") << " 01/01/2024 " << QDate(2024, 3, 1) << 2;
        // From this row on no usable age can be worked out, and the answer is 60 months. That is
        // the first age at which the upper cutoff applies, so an unknown age is judged like an
        // older child's.
        QTest::newRow("impossible date") << "31/02/2020" << QDate(2025, 6, 15) << 60;
        QTest::newRow("not a number") << "xx/02/2020" << QDate(2025, 6, 15) << 60;
        QTest::newRow("other separator") << "2020-06-15" << QDate(2025, 6, 15) << 60;
        QTest::newRow("four parts") << "15/06/2020/1" << QDate(2025, 6, 15) << 60;
        QTest::newRow("future") << "16/06/2025" << QDate(2025, 6, 15) << 60;
        QTest::newRow("empty") << "" << QDate(2025, 6, 15) << 60;
    }
    void ageInMonths()
    {
        QFETCH(QString, birthday);
        QFETCH(QDate, today);
        QTEST(PatientAge::months(birthday, today), "months");
    }

    void anEmptyListOnlyFinishes()
    {
        PatientDatabase db;
        QVERIFY(db.isValid());
        const BatchOutcome outcome = runWorker({}, true, db.path());
        // One entry means no verdict, no error and exactly one finished. A caller that waits for
        // finished is released even when there is nothing to screen.
        QCOMPARE(outcome.order, QStringList{"finished"});
    }

    void aMissingFileIsAnErrorAndStaysMissing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("Databases/missing.sqlite");
        // The first path lies in a directory that does not exist. The second could be created, as
        // SQLite by default makes a missing file when it opens one, so the check at the end of the
        // loop matters most there. The third is empty.
        for (const QString& file : {path, dir.filePath("missing.sqlite"), QString()}) {
            const BatchOutcome outcome = runWorker({setRecord("P1", 1)}, true, file);
            // No "result" is in the list: a record whose database cannot be opened gets an error
            // and not a passing verdict.
            QCOMPARE(outcome.order, (QStringList{"error", "finished"}));
            QVERIFY(outcome.errors.first().startsWith("ScreeningWorker: could not open database: "));
            QVERIFY(!QFile::exists(file));
        }
    }

    void aLockedDatabasePassesNobody()
    {
        PatientDatabase db;
        QVERIFY(db.isValid());
        db.addPatient("P1", "01/01/2010");
        db.addResult({{"study_ID", "P1"}, {"sphere", 5.0}});
        // With a rollback journal an exclusive lock keeps readers out. In write-ahead mode they
        // could go on reading beside the writer, and the reads below would not fail.
        QVERIFY(db.exec("PRAGMA journal_mode = DELETE"));

        Intervals::setScale(0.01); // the reads give up after 50 ms instead of 5 s
        QSqlDatabase writer = QSqlDatabase::addDatabase("QSQLITE", "writer");
        writer.setDatabaseName(db.path());
        QVERIFY(writer.open());
        {
            QSqlQuery lock(writer);
            QVERIFY(lock.exec("BEGIN EXCLUSIVE"));
            // The stored sphere of 5.00 has to fail, so a pass for P1 here would be a wrong
            // verdict made from an unread row. With all records, both sets need a read and 2 are
            // reported unread. In patient mode the record with the empty study id gets its verdict
            // first, and 1 is left unread.
            for (bool allRecords : {true, false}) {
                const BatchOutcome outcome =
                    runWorker({setRecord("P1", 1), setRecord("", 1)}, allRecords, db.path());
                // Patient mode: the record without a patient needs no read.
                const QString expected = allRecords ? "2" : "1";
                const QStringList order = allRecords ? QStringList{"error", "finished"}
                                                     : QStringList{"result", "error", "finished"};
                QCOMPARE(outcome.order, order);
                QVERIFY2(outcome.errors.first().startsWith("ScreeningWorker: " + expected +
                                                           " records could not be read: "),
                         qPrintable(outcome.errors.first()));
                QVERIFY(outcome.errors.first().contains("locked"));
            }
            QVERIFY(lock.exec("ROLLBACK"));
        }
        writer.close();
        // Drops the last handle on the connection, as removeDatabase() expects none in use. The
        // query has already ended with the block above.
        writer = QSqlDatabase();
        QSqlDatabase::removeDatabase("writer");
        // The same record with the lock gone. Its failing verdict proves that the data was there
        // to be judged and that the lock alone held the verdict back.
        QCOMPARE(runWorker({setRecord("P1", 1)}, true, db.path()).verdicts, verdicts({false}));
    }

    void theAgeSelectsTheCutoff_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QVariant>("birthday");
        QTest::addColumn<bool>("passed");
        QTest::newRow("59 months") << QDate(2025, 6, 14) << QVariant("15/06/2020") << false;
        QTest::newRow("60 months") << QDate(2025, 6, 15) << QVariant("15/06/2020") << true;
        // Counted as a real date in 2025 this would give an age of a few months, and 2.00 would
        // fail against 1.00. The pass shows that it is taken as 60 months, with the cutoff of
        // 3.00.
        QTest::newRow("impossible birthday: unknown") << QDate(2025, 6, 14) << QVariant("31/02/2025") << true;
        QTest::newRow("no birthday: unknown") << QDate(2025, 6, 14) << QVariant() << true;
    }
    void theAgeSelectsTheCutoff()
    {
        QFETCH(QDate, today);
        QFETCH(QVariant, birthday);
        QFETCH(bool, passed);
        // Replaces the clock that init() set. The day is captured by value because the source is a
        // stored function that is called later, from inside the worker.
        Clock::setSource([today] { return QDateTime(today, QTime(12, 0)); });
        PatientDatabase db;
        QVERIFY(db.isValid());
        db.addPatient("P1", birthday);
        db.addResult({{"study_ID", "P1"}, {"sphere", 2.0}});
        db.addResult({{"study_ID", "P1"}, {"sphere", 2.0}, {"eye", "OS"}});
        QCOMPARE(runWorker({setRecord("P1", 1)}, true, db.path()).verdicts, verdicts({passed}));
        // The patient has a single set, so looking it up by patient must lead to the same verdict
        // as naming it.
        QCOMPARE(runWorker({patientRecord("P1")}, false, db.path()).verdicts, verdicts({passed}));
    }

    void allRecordsVerdicts()
    {
        PatientDatabase db;
        QVERIFY(db.isValid());
        db.addPatient("P1", "01/01/2010", "2.0"); // a prism that fails
        db.addPatient("P2", "01/01/2010");
        // Set 1 (P1): healthy eyes, failed by the patient's prism.
        db.addResult({{"study_ID", "P1"}, {"patient_id", 1}});
        db.addResult({{"study_ID", "P1"}, {"patient_id", 1}, {"eye", "OS"}});
        // Set 2 (P2): the right eye measured twice; the later (higher id) one fails,
        // though stored first.
        db.addResult({{"id", 20}, {"study_ID", "P2"}, {"patient_id", 2}, {"sphere", -3.0}});
        // Both rows have the default date, so the id alone tells which is later. Taking the last
        // stored row would choose this sphere of 0.00 and pass the set, while id 20 with -3.00
        // fails it.
        db.addResult({{"id", 10}, {"study_ID", "P2"}, {"patient_id", 2}, {"sphere", 0.0}});
        // Set 3, unassigned: the left eye only, failing; another reset index passes.
        db.addResult({{"patient_id", 3}, {"eye", "OS"}, {"sphere", -2.0}});
        // Differs from the row above in the reset index, which is part of a set's identity. A
        // lookup by serial and patient id alone would mix the two and give both records one
        // verdict.
        db.addResult({{"patient_id", 3}, {"reset_index", 2}, {"eye", "OS"}, {"sphere", 0.5}});
        // Set 4: a keratometry-only result and an eye that is neither.
        db.addResult({{"patient_id", 4}, {"measure_mode", 2}, {"sphere", -5.0}});
        // A sphere of -5.00 would fail the myopia factor if either row of this set counted as a
        // refraction, so the expected pass shows that both are left out.
        db.addResult({{"patient_id", 4}, {"eye", "OU"}, {"sphere", -5.0}});

        // The last two records match no stored row: patient id 99 does not exist, and patient id 1
        // exists under another serial number. With no measurement there is nothing to fail, so
        // both pass.
        const QVariantList records{setRecord("P1", 1),           setRecord("P2", 2), setRecord("", 3),
                                   setRecord("", 3, kSerial, 2), setRecord("", 4),   setRecord("", 99),
                                   setRecord("", 1, "K0000002")};
        const BatchOutcome outcome = runWorker(records, true, db.path());
        QCOMPARE(outcome.verdicts, verdicts({false, false, false, true, true, true, true}));
        QCOMPARE(outcome.order.last(), "finished");
        QVERIFY(outcome.errors.isEmpty());
    }

    // Enough sets for several reading connections and several blocks of verdicts:
    // every set gets its own verdict, one by one and in the blocks alike. 27,709 right
    // and 5,541 left measurements are 67 reads of 500 ids, the last one part-full: a
    // prime number of reads, which no number of reading connections shares evenly,
    // whatever the number of cores.
    void aLargeBatchIsReadInSharesAndDeliveredInBlocks()
    {
        PatientDatabase db;
        QVERIFY(db.isValid());
        // The sum behind the reads is 27,709 + 5,541 = 33,250 rows, or 66.5 times 500. A change to
        // this number changes the count of reads and whether it is prime. The first INSERT gives
        // patient id 27,709 to its first row and 1 to its last, so row order runs against record
        // order.
        constexpr int sets = 27709;
        // Set i: the right eye, failing (myopic) when i is a multiple of 3; the left eye
        // of every fifth set, failing when i is a multiple of 7; stored out of order.
        QVERIFY(
            db.exec(QString("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                            "INSERT INTO results (device_serial_number, reset_index, patient_id, eye, "
                            "datetime, measure_mode, k_error_type, cylinder, axis, sphere) "
                            "SELECT ?, 1, %1 + 1 - i, 'OD', '10/01/2025 10:00:00', 0, 0, 0.0, 0, "
                            "CASE WHEN (%1 + 1 - i) % 3 = 0 THEN -2.0 ELSE 0.0 END FROM n")
                        .arg(sets),
                    {kSerial}));
        // Derives the left eyes from the rows just stored, so it has to run second. At that point
        // the table holds right eyes alone, one per set, and every fifth set gets exactly one left
        // eye.
        QVERIFY(
            db.exec("INSERT INTO results (device_serial_number, reset_index, patient_id, eye, datetime, "
                    "measure_mode, k_error_type, cylinder, axis, sphere) SELECT device_serial_number, 1, "
                    "patient_id, 'OS', datetime, 0, 0, 0.0, 0, CASE WHEN patient_id % 7 = 0 THEN -2.0 ELSE "
                    "0.0 END FROM results "
                    "WHERE patient_id % 5 = 0"));
        QVariantList records;
        QList<QPair<int, bool>> expected;
        for (int i = 1; i <= sets; ++i) {
            records.append(setRecord("", i));
            // Set i is record i - 1. Set 3 fails by its right eye. Set 35 fails by its left eye,
            // being a multiple of both 5 and 7. Set 7 passes, because no left eye was stored for
            // it.
            expected.append({i - 1, i % 3 != 0 && !(i % 5 == 0 && i % 7 == 0)});
        }
        ScreeningWorker worker;
        worker.setParams(records, true, db.path(), 0, 0, 0, 3, refractionConfig());
        // The worker reports the verdicts twice, singly and in blocks. Both spies must exist
        // before run(), which emits everything before it returns.
        QSignalSpy each(&worker, &ScreeningWorker::resultReady);
        QSignalSpy blocks(&worker, &ScreeningWorker::resultsReady);
        QSignalSpy errors(&worker, &ScreeningWorker::error);
        worker.run();
        QCOMPARE(errors.count(), 0);
        QList<QPair<int, bool>> one, block;
        for (const QVariantList& args : std::as_const(each))
            one.append({args.at(0).toInt(), args.at(1).toBool()});
        for (const QVariantList& args : std::as_const(blocks)) {
            const auto indices = args.at(0).value<QList<int>>();
            const auto passed = args.at(1).value<QList<bool>>();
            // A block is two parallel lists, indices and flags. The loop below reads both with one
            // counter, so their sizes have to agree first.
            QCOMPARE(indices.size(), passed.size());
            for (qsizetype k = 0; k < indices.size(); ++k)
                block.append({indices[k], passed[k]});
        }
        // With a single block the joining of blocks would go untested.
        QVERIFY(blocks.count() > 1);
        // The comparison includes the order: although the reads are shared among connections,
        // verdicts have to come out in record order, without a gap or a repeat.
        QCOMPARE(one, expected);
        QCOMPARE(block, expected);
    }

    void patientModeTakesTheLatestSet()
    {
        PatientDatabase db;
        QVERIFY(db.isValid());
        for (const char* id : {"A", "B", "C", "D"})
            db.addPatient(id, "01/01/2010");
        // For A, B and C the set that must win is stored first with a failing sphere, and a
        // passing set follows. A lookup that took the last stored row would pass all three.
        const auto addSet = [&db](const QString& patient, int patientId, const QString& datetime,
                                  double sphere) {
            db.addResult({{"study_ID", patient},
                          {"patient_id", patientId},
                          {"datetime", datetime},
                          {"sphere", sphere}});
        };
        // A: the later day wins over the later text ("31/01" sorts after "01/02").
        addSet("A", 2, "01/02/2025 09:00:00", -3.0);
        addSet("A", 1, "31/01/2025 10:00:00", 0.0);
        // B: seconds count.
        addSet("B", 4, "01/02/2025 09:00:50", -3.0);
        addSet("B", 3, "01/02/2025 09:00:10", 0.0);
        // C: a set counts with its latest measurement; a date without seconds reads too.
        addSet("C", 5, "31/01/2025 10:00:00", -3.0);
        addSet("C", 5, "01/02/2025 09:00", -3.0);
        // This set is later than the first measurement of set 5 but an hour earlier than its
        // second one. Judged by its first measurement, set 5 would lose and C would pass.
        addSet("C", 6, "01/02/2025 08:00:00", 0.0);
        // D: an unreadable date never counts as the latest.
        addSet("D", 7, "garbage", -3.0);
        // The readable date is years older than those of the other patients and still wins over
        // the unreadable one, so D passes.
        addSet("D", 8, "01/01/2020 08:00:00", 0.0);

        // The last two have no set to find, one for want of any stored row and one for its empty
        // study id. Both pass, without an error.
        const QVariantList records{patientRecord("A"), patientRecord("B"),      patientRecord("C"),
                                   patientRecord("D"), patientRecord("nobody"), patientRecord("")};
        QCOMPARE(runWorker(records, false, db.path()).verdicts,
                 verdicts({false, false, false, true, true, true}));
    }

    // A set whose study id has no patient row screens as a patient of unknown age (60
    // months) without a prism, in either mode: 2.00 passes the 3.00 from 60 months,
    // 3.50 fails it.
    void aSetWithoutPatientRowScreensAsUnknownAge()
    {
        PatientDatabase db;
        QVERIFY(db.isValid());
        // This patient is 17 months old on the test's clock. If the age leaked to P9, its 2.00
        // would be compared with 1.00 and fail, and the leaked prism would fail it as well.
        db.addPatient("P1", "01/01/2024", "2.0"); // another patient's prism and age
        db.addResult({{"study_ID", "P9"}, {"patient_id", 1}, {"sphere", 2.0}});
        db.addResult({{"study_ID", "P8"}, {"patient_id", 2}, {"sphere", 3.5}});
        const BatchOutcome sets = runWorker({setRecord("P9", 1), setRecord("P8", 2)}, true, db.path());
        QCOMPARE(sets.verdicts, verdicts({true, false}));
        QVERIFY(sets.errors.isEmpty());
        const BatchOutcome patients = runWorker({patientRecord("P9"), patientRecord("P8")}, false, db.path());
        QCOMPARE(patients.verdicts, verdicts({true, false}));
        QVERIFY(patients.errors.isEmpty());
    }

    // A patient's subjective prism of one eye is screened with that eye's measurement
    // only: a prism of 2 fails, unless that eye was not measured.
    void eachEyeTakesItsOwnPrism_data()
    {
        QTest::addColumn<QString>("prismRight");
        QTest::addColumn<QString>("prismLeft");
        QTest::addColumn<QString>("measuredEye");
        QTest::addColumn<bool>("passed");
        QTest::newRow("right prism, right eye") << "2.0"
                                                << "-"
                                                << "OD" << false;
        QTest::newRow("right prism, left eye") << "2.0"
                                               << "-"
                                               << "OS" << true;
        QTest::newRow("left prism, left eye") << "-"
                                              << "2.0"
                                              << "OS" << false;
        QTest::newRow("left prism, right eye") << "-"
                                               << "2.0"
                                               << "OD" << true;
    }
    void eachEyeTakesItsOwnPrism()
    {
        QFETCH(QString, prismRight);
        QFETCH(QString, prismLeft);
        QFETCH(QString, measuredEye);
        QFETCH(bool, passed);
        PatientDatabase db;
        QVERIFY(db.isValid());
        db.addPatient("P1", "01/01/2010", prismRight, prismLeft);
        // The refraction is the plano default, which passes at any age, so a failing verdict in
        // this test can come from the prism alone.
        db.addResult({{"study_ID", "P1"}, {"eye", measuredEye}});
        QCOMPARE(runWorker({setRecord("P1", 1)}, true, db.path()).verdicts, verdicts({passed}));
        QCOMPARE(runWorker({patientRecord("P1")}, false, db.path()).verdicts, verdicts({passed}));
    }

    // Each stored column reaches the factor that reads it (corneal powers with the
    // keratometric index 337.5; the stored coefficients zk1..zk21 are zk0..zk20 of the
    // result row, the third and fourth orders zk6..zk14 counting).
    void eachStoredValueReachesItsFactor_data()
    {
        using namespace ScreeningTestConfig;
        QTest::addColumn<QString>("category");
        QTest::addColumn<QVariantList>("factors");
        QTest::addColumn<QVariantMap>("columns");
        QTest::addColumn<bool>("passed");
        // The healthy starting point: 337.5 / 7.5 = 45.00 D. The rows below change one or two
        // columns of it, so a changed verdict points to the column that caused it.
        QVariantMap cornea{{"k1_mm", 7.5},  {"k2_mm", 7.5},   {"k_avg_mm", 7.5}, {"k_cyl_diopter", 0.0},
                           {"k1_axis", 10}, {"k2_axis", 100}, {"pupil", 3.0}}; // 45.00 D throughout
        // With all coefficients at zero, a single one set to 0.2 gives a root of squares of 0.2,
        // above the cutoff of 0.1, provided that its order counts.
        for (int j = 1; j <= 21; ++j)
            cornea.insert(QString("zk%1").arg(j), 0.0);
        // Returns a changed copy. The shared map stays healthy for the rows that follow, and
        // insert() replaces the value of a column that is already there.
        const auto with = [&cornea](const QVariantMap& more) {
            QVariantMap out = cornea;
            for (auto it = more.cbegin(); it != more.cend(); ++it)
                out.insert(it.key(), it.value());
            return out;
        };
        const QVariantList flat{factor("flat_cornea", "finalKavg_D", "<", 42.0, 42.0)};
        const QVariantList steepK1{factor("steep_k1", "finalK1_D", ">=", 47.2, 47.2)};
        const QVariantList steepK2{factor("steep_k2", "finalK2_D", ">=", 47.2, 47.2)};
        // The two factors form a range and have to hold together. The healthy second axis of 100
        // meets ">= 30" on its own, yet the row that changes the first axis alone is expected to
        // pass.
        const QVariantList oblique{factor("oblique_astigmatism_1", "finalK2axis", ">=", 30, 30),
                                   factor("oblique_astigmatism_2", "finalK2axis", "<=", 60, 60)};
        const QVariantList rms{factor("rms_hoa", "rms_hoa", ">", 0.1, 0.1)};
        // Sphere and cylinder stay at zero, so a limit on the spherical equivalent can fail only
        // if the stored se column is what reaches the factor.
        QTest::newRow("spherical equivalent")
            << "refraction" << QVariantList{factor("se_limit", "finalSE", "<", -1.0, -1.0)}
            << QVariantMap{{"se", -2.0}} << false;
        // The stored cylinder is -1.50 and the factor asks for more than 1.00, so it is the size
        // without the sign that is compared. The corneal cylinder of -3.00 below works alike.
        QTest::newRow("cylinder") << "refraction"
                                  << QVariantList{factor("astigmatism", "finalC", ">", 1.0, 1.0)}
                                  << QVariantMap{{"cylinder", -1.5}} << false;
        QTest::newRow("a healthy cornea") << "keratometry" << flat << cornea << true;
        // 337.5 / 9 = 37.50, below the cutoff of 42. The next two rows keep this failing radius
        // and pass, because an error type other than 0 or measure mode 1 takes the keratometry out
        // of the judgement.
        QTest::newRow("mean radius 9 mm: 37.50 D")
            << "keratometry" << flat << with({{"k_avg_mm", 9.0}}) << false;
        QTest::newRow("keratometry error")
            << "keratometry" << flat << with({{"k_avg_mm", 9.0}, {"k_error_type", 3}}) << true;
        QTest::newRow("refraction only")
            << "keratometry" << flat << with({{"k_avg_mm", 9.0}, {"measure_mode", 1}}) << true;
        QTest::newRow("first radius 7 mm: 48.21 D")
            << "keratometry" << steepK1 << with({{"k1_mm", 7.0}}) << false;
        // Changes the second radius but judges the first, which is still 45.00 D. Mixed-up columns
        // would make 48.21 D of it and fail.
        QTest::newRow("second radius, first factor")
            << "keratometry" << steepK1 << with({{"k2_mm", 7.0}}) << true;
        QTest::newRow("second radius 7 mm") << "keratometry" << steepK2 << with({{"k2_mm", 7.0}}) << false;
        QTest::newRow("corneal cylinder")
            << "keratometry" << QVariantList{factor("corneal_astigmatism", "finalCylinder_D", ">", 2.0, 2.0)}
            << with({{"k_cyl_diopter", -3.0}}) << false;
        QTest::newRow("second axis oblique") << "keratometry" << oblique << with({{"k2_axis", 45}}) << false;
        QTest::newRow("first axis oblique") << "keratometry" << oblique << with({{"k1_axis", 45}}) << true;
        // These four rows sit on the edges of the range that counts. Stored numbers are one higher
        // than those of the result row, so zk7 and zk15 are its first and last counted entries,
        // and zk6 and zk16 lie just outside.
        QTest::newRow("zk7: third order") << "aberrometry" << rms << with({{"zk7", 0.2}}) << false;
        QTest::newRow("zk15: fourth order") << "aberrometry" << rms << with({{"zk15", 0.2}}) << false;
        QTest::newRow("zk6: second order") << "aberrometry" << rms << with({{"zk6", 0.2}}) << true;
        QTest::newRow("zk16: fifth order") << "aberrometry" << rms << with({{"zk16", 0.2}}) << true;
        QTest::newRow("pupil below 3 mm")
            << "aberrometry" << rms << with({{"zk7", 0.2}, {"pupil", 2.5}}) << true;
    }
    void eachStoredValueReachesItsFactor()
    {
        QFETCH(QString, category);
        QFETCH(QVariantList, factors);
        QFETCH(QVariantMap, columns);
        QFETCH(bool, passed);
        PatientDatabase db;
        QVERIFY(db.isValid());
        db.addResult(columns);
        QCOMPARE(runWorker({setRecord("", 1)}, true, db.path(), 0,
                           ScreeningTestConfig::configWith(category, factors))
                     .verdicts,
                 verdicts({passed}));
    }

    // Only the active categories judge: a failing flat cornea fails nobody while its
    // category is off.
    void aCategorySwitchedOffFailsNobody()
    {
        using namespace ScreeningTestConfig;
        PatientDatabase db;
        QVERIFY(db.isValid());
        // A radius of 9 mm gives 37.50 D, which fails the flat cornea factor. The default
        // refraction passes, so the switch on the keratometry category alone decides the verdict.
        db.addResult({{"k1_mm", 9.0}, {"k2_mm", 9.0}, {"k_avg_mm", 9.0}, {"k_cyl_diopter", 0.0}});
        for (bool active : {false, true}) {
            QVariantMap config = refractionConfig();
            // configWith() returns a map with the category as its one entry. The inner map is
            // taken out so that its active flag can be overwritten and the category put beside the
            // refraction one.
            QVariantMap keratometry =
                configWith("keratometry", {factor("flat_cornea", "finalKavg_D", "<", 42.0, 42.0)})
                    .value("keratometry")
                    .toMap();
            keratometry.insert("active", active);
            config.insert("keratometry", keratometry);
            QCOMPARE(runWorker({setRecord("", 1)}, true, db.path(), 0, config).verdicts, verdicts({!active}));
        }
    }

    // Anisometropia from both eyes' stored refractions: the larger of the spheres'
    // difference and the sphere-plus-cylinder meridians' difference.
    void anisometropiaComparesBothEyes_data()
    {
        QTest::addColumn<QList<double>>("right"); // sphere, cylinder
        QTest::addColumn<QList<double>>("left");
        QTest::addColumn<bool>("passed");
        using L = QList<double>;
        QTest::newRow("spheres 2.00 apart") << L{1.0, 0.0} << L{-1.0, 0.0} << false;
        // Equal spheres give a difference of 0. The other meridians are 0.00 + 0.00 and 0.00 -
        // 2.00, which are 2.00 apart and exceed the limit of 1.00.
        QTest::newRow("meridians 2.00 apart, spheres equal") << L{0.0, 0.0} << L{0.0, -2.0} << false;
        QTest::newRow("0.50 apart") << L{0.0, -0.5} << L{0.0, 0.0} << true;
    }
    void anisometropiaComparesBothEyes()
    {
        using namespace ScreeningTestConfig;
        QFETCH(QList<double>, right);
        QFETCH(QList<double>, left);
        QFETCH(bool, passed);
        PatientDatabase db;
        QVERIFY(db.isValid());
        // The se column keeps its default of 0.0 in both eyes. A comparison of the stored
        // equivalents would find no difference and pass every row, although the factor is named
        // finalSE.
        db.addResult({{"sphere", right[0]}, {"cylinder", right[1]}});
        db.addResult({{"sphere", left[0]}, {"cylinder", left[1]}, {"eye", "OS"}});
        const QVariantMap config =
            configWith("refraction", {factor("anisometropia", "finalSE", ">", 1.0, 1.0)});
        QCOMPARE(runWorker({setRecord("", 1)}, true, db.path(), 0, config).verdicts, verdicts({passed}));
    }

    void displayConversion_data()
    {
        QTest::addColumn<int>("notation");
        QTest::addColumn<QList<double>>("stored"); // sphere, cylinder, axis, se
        QTest::addColumn<QList<double>>("shown");
        using L = QList<double>;
        // Notation 1 moves the cylinder into the sphere: -1.00 - 0.50 = -1.50, the cylinder
        // changes sign, and the axis turns by 90 to 120. The spherical equivalent stays the same.
        QTest::newRow("plus cylinder") << 1 << L{-1, -0.5, 30, -1.25} << L{-1.5, 0.5, 120, -1.25};
        // An axis of 90 turns to 180 and is shown as 0. In the next row 180 turns to 270 and is
        // shown as 90, so results lie from 0 up to but not including 180.
        QTest::newRow("plus cylinder, axis 90") << 1 << L{-1, -0.5, 90, 0} << L{-1.5, 0.5, 0, 0};
        QTest::newRow("plus cylinder, axis 180") << 1 << L{-1, -0.5, 180, 0} << L{-1.5, 0.5, 90, 0};
        // A cylinder of zero has no axis to turn, so 33 stays. The values are rounded to quarter
        // steps: -1.1 is 4.4 steps and becomes -1.00, and 7.3 is 29.2 steps and becomes 7.25.
        QTest::newRow("zero cylinder") << 1 << L{-1.1, 0, 33, 7.3} << L{-1, 0, 33, 7.25};
        // 3e9 is 1.2e10 quarter steps, far above the 2,147,483,647 that a 32-bit integer can hold,
        // so a narrow step count would spoil the value.
        QTest::newRow("beyond 32-bit steps") << 0 << L{3e9, -1e9, 0, 1e9} << L{3e9, -1e9, 0, 1e9};
    }
    void displayConversion()
    {
        QFETCH(int, notation);
        QFETCH(QList<double>, stored);
        QFETCH(QList<double>, shown);
        ScreeningWorker worker;
        // run() is not called here, so the records, the path and the configuration can stay empty.
        // The conversion depends on the display parameters alone.
        worker.setParams({}, true, QString(), notation, 0, 0, 3, {});
        // Three kinds of row: a complete one, one whose three keys exist with invalid values, and
        // one that lacks c and a. The second comes out as zeros and gains an se entry that it did
        // not have.
        QList<QVariant> rows{
            QVariantMap{{"s", stored[0]}, {"c", stored[1]}, {"a", stored[2]}, {"se", stored[3]}},
            QVariantMap{{"s", QVariant()}, {"c", QVariant()}, {"a", QVariant()}}, QVariantMap{{"s", 1.3}}};
        worker.applyDisplayConfig(rows);
        const QVariantMap row = rows[0].toMap();
        QCOMPARE((QList<double>{row["s"].toDouble(), row["c"].toDouble(), row["a"].toDouble(),
                                row["se"].toDouble()}),
                 shown);
        QCOMPARE(rows[1].toMap(), (QVariantMap{{"s", 0.0}, {"c", 0.0}, {"a", 0.0}, {"se", 0.0}}));
        // Rounding would have turned 1.3 into 1.25, so the unchanged value shows that the row was
        // skipped.
        QCOMPARE(rows[2].toMap(), (QVariantMap{{"s", 1.3}})); // without all three keys: left as it is
    }

    void theNotationDoesNotChangeVerdicts()
    {
        PatientDatabase db;
        QVERIFY(db.isValid());
        // Hyperopic meridian +1.00 and myopic -1.50: fails on the myopia in either notation.
        db.addResult({{"patient_id", 1}, {"sphere", 1.0}, {"cylinder", -2.5}, {"axis", 90}});
        // The meridians are +0.50 and -0.50, inside both limits. For the first set the displayed
        // sphere is +1.00 in one notation and -1.50 in the other, so judging the sphere as
        // displayed would give it two different verdicts.
        db.addResult({{"patient_id", 2}, {"sphere", 0.5}, {"cylinder", -1.0}, {"axis", 10}});
        for (int notation : {0, 1}) {
            QCOMPARE(runWorker({setRecord("", 1), setRecord("", 2)}, true, db.path(), notation).verdicts,
                     verdicts({false, true}));
        }
    }

    // --- The controller ---

    void controllerRelaysOneBatch()
    {
        ControllerFixture fixture({{{"patient_id", 1}, {"sphere", -3.0}}});
        ScreeningController& controller = *fixture.controller;
        QSignalSpy results(&controller, &ScreeningController::resultReady);
        QSignalSpy finished(&controller, &ScreeningController::finished);
        QSignalSpy errors(&controller, &ScreeningController::errorOccurred);

        controller.startScreening({setRecord("", 1)}, true, 0, 0, 0, 3);
        // If the running batch picked up this empty configuration, no factor would be left to fail
        // the sphere of -3.00, and the verdict below would be true.
        fixture.store.useConfiguration({}); // a change after the start is not the batch's
        QVERIFY(finished.wait(10000));
        QCOMPARE(results.count(), 1);
        QCOMPARE(results.first(), (QVariantList{0, false}));
        QCOMPARE(errors.count(), 0);

        // The path may change between batches and applies to the next start. The spies keep
        // counting across both, so the batch without a file adds one error and leaves the count of
        // results at 1.
        controller.setDbPath(fixture.db.path() + ".missing");
        controller.startScreening({setRecord("", 1)}, true, 0, 0, 0, 3);
        QVERIFY(finished.wait(10000));
        QCOMPARE(errors.count(), 1);
        QCOMPARE(results.count(), 1);
        controller.cancel(); // nothing runs: returns at once
    }

    void aNewBatchReplacesTheRunningOne()
    {
        ControllerFixture fixture({{{"patient_id", 1}, {"sphere", -3.0}}, {{"patient_id", 2}}});
        ScreeningController& controller = *fixture.controller;
        QSignalSpy results(&controller, &ScreeningController::resultReady);
        QSignalSpy finished(&controller, &ScreeningController::finished);

        // Long enough to outlast the controller's 2 s wait many times over.
        controller.startScreening(repeated(setRecord("", 1), 2'000'000), true, 0, 0, 0, 3);
        // Waits for a first verdict, so that the batch being replaced is known to be at work and
        // not still starting.
        QVERIFY(results.wait(20000));
        controller.startScreening({setRecord("", 2), setRecord("", 1)}, true, 0, 0, 0, 3);
        // The replaced batch stopped within a record: only the new thread runs.
        int running = 0;
        // Counts running threads and not child objects, as a thread that has ended may remain a
        // child of the controller until it is deleted.
        for (const QThread* thread : controller.findChildren<QThread*>())
            running += thread->isRunning() ? 1 : 0;
        QCOMPARE(running, 1);

        // Forgets the verdicts of the first batch. From here on those of the second alone may
        // arrive, and a late one from the replaced batch would raise the count above 2.
        results.clear();
        QVERIFY(finished.wait(20000));
        // Keeps the event loop going a little longer, so that a belated finished from the replaced
        // batch would be counted. The count of 1 spans both batches.
        QTest::qWait(50);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(results.count(), 2);
        // The second batch lists the sets in the other order, so index 0 is set 2, which passes.
        // The first batch reported false for this index, which tells the two apart.
        QCOMPARE(results.at(0), (QVariantList{0, true}));
        QCOMPARE(results.at(1), (QVariantList{1, false}));
    }

    void quittingDuringABatchEndsCleanly()
    {
        ControllerFixture fixture({{{"patient_id", 1}}});
        QSignalSpy results(fixture.controller.get(), &ScreeningController::resultReady);
        fixture.controller->startScreening(repeated(setRecord("", 1), 2'000'000), true, 0, 0, 0, 3);
        QVERIFY(results.wait(20000));
        // Destroying the controller has to end the batch and wait for its thread. The check after
        // it finds no connection left, so the worker has removed its own by the time the
        // destructor returns.
        fixture.controller.reset(); // waits for the batch, which stops at the next record
        QCOMPARE(QSqlDatabase::connectionNames(), QStringList());
    }
};

// Runs the tests with a QCoreApplication and no GUI. The event loop that the controller tests need
// while they wait for signals is available without a display.
QTEST_GUILESS_MAIN(TestScreeningBatch)
#include "tst_screeningbatch.moc"
