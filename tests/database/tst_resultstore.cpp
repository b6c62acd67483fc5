// Storing synchronised result records: one transaction per packet, duplicates skipped
// by device serial number, reset index and device result id, values converted and
// rounded, inline frames replacing their kind.
#include "dbcontroller.h"
#include "dbtestsupport.h"
#include "jsonvalues.h"
#include "syncfixtures.h"
#include "tempdatabase.h"
#include "workerharness.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace DbTest;
using namespace SyncFixtures;

// Each test feeds JSON packets through a WorkerHarness and then reads the tables back with plain
// SQL, so the checks rest on what reached the file and not only on what the store call answered.
// storeRecords answers with an error text, and an empty string means success. The harnesses are
// locals of the test functions, so they are gone before cleanup looks for leftover connections.
class TestResultStore : public QObject
{
    Q_OBJECT

    QString path() const { return m_db->path(); }
    // Counts the whole table whatever the serial number or reset index, so a duplicate stored
    // under a wrong key also shows.
    int resultCount() const { return m_db->count("results"); }

    // Held by pointer so that cleanup can destroy the database at a chosen moment, before it
    // checks the connection names.
    std::unique_ptr<TempDatabase> m_db;

private slots:
    // Runs before every test function and every data row, so the expected counts start from a new
    // database each time.
    void init()
    {
        m_db = std::make_unique<TempDatabase>();
        QVERIFY(m_db->isValid());
    }

    void packedRecordsFedTwiceAreStoredOnce_data()
    {
        QTest::addColumn<bool>("compact");
        QTest::newRow("full") << false;
        QTest::newRow("compact") << true;
    }
    // Feeds 500 records as 20 packets of 25, then the same 20 packets again. The second pass has
    // to succeed as well: a packet made only of duplicates is no error, it just adds no rows.
    void packedRecordsFedTwiceAreStoredOnce()
    {
        QFETCH(bool, compact);
        WorkerHarness harness(m_db->dataDir());
        const QJsonArray all = records(1, 500);
        for (int pass = 0; pass < 2; ++pass) {
            // The packet size has to divide the number of records, because the inner loop has no
            // end check of its own and would read past the array on a shorter last packet.
            for (int first = 0; first < all.size(); first += 25) {
                QJsonArray packet;
                for (int i = first; i < first + 25; ++i)
                    packet.append(all.at(i));
                QCOMPARE(harness.storeRecords(recordsPayload(packet, compact), "BV000001", 3), QString());
            }
        }
        QCOMPARE(resultCount(), 500);
        // 500 distinct ids between 1 and 500 leave no gap, and equal minimum and maximum of the
        // reset index mean that every row has 3. COUNT(study_ID) skips nulls, so 0 says that no
        // row has a study.
        const auto summary =
            rows(path(), "SELECT COUNT(DISTINCT device_result_id), MIN(device_result_id), "
                         "MAX(device_result_id), MIN(reset_index), MAX(reset_index), "
                         "COUNT(study_ID), SUM(uploaded), COUNT(DISTINCT device_serial_number) "
                         "FROM results");
        QCOMPARE(summary[0], (QVariantList{500, 1, 500, 3, 3, 0, 0, 1}));
        // Fields as the device sent them; the hand-over's reset index, not the record's.
        const auto first =
            rows(path(), "SELECT patient_id, eye, measurement_number, datetime, softwareVersion, "
                         "expected_abe_count, expected_ker_count FROM results WHERE "
                         "device_result_id = 7");
        // The time is stored in the form it arrived in: a compact record stays without seconds and
        // is not completed with ":00".
        QCOMPARE(first[0], (QVariantList{4, "OD", 1, compact ? "08/01/2026 10:07" : "08/01/2026 10:07:00",
                                         "8.1.0", 80, 170}));
    }

    // Two records under three combinations of serial number and reset index give 2 x 3 = 6 rows.
    // Each further combination changes just one part of the key, so leaving either part out of the
    // duplicate check would give fewer rows. The second pass proves that each combination still
    // recognises its own records.
    void sameDeviceIdOfAnotherDeviceOrResetIndexIsANewResult()
    {
        WorkerHarness harness(m_db->dataDir());
        const QJsonObject payload = recordsPayload(records(1, 2));
        for (int pass = 0; pass < 2; ++pass) {
            QCOMPARE(harness.storeRecords(payload, "BV000001", 1), QString());
            QCOMPARE(harness.storeRecords(payload, "BV000002", 1), QString());
            QCOMPARE(harness.storeRecords(payload, "BV000001", 2), QString());
        }
        QCOMPARE(resultCount(), 6);
    }

    void reusedDeviceIdOfADifferentResultIsNotMerged_data()
    {
        // The stored result is patient 4, result number 1, right eye, 08/01/2026 10:07.
        QTest::addColumn<int>("patient");
        // Each row differs from the stored result in one field only, so a comparison that forgot
        // that field would take the two for one result and fail exactly that row.
        QTest::addColumn<int>("measurement");
        QTest::addColumn<QString>("eye");
        QTest::addColumn<QString>("datetime");
        QTest::newRow("another patient") << 9 << 1 << "OD"
                                         << "08/01/2026 10:07";
        QTest::newRow("another result number") << 4 << 2 << "OD"
                                               << "08/01/2026 10:07";
        QTest::newRow("the other eye") << 4 << 1 << "OS"
                                       << "08/01/2026 10:07";
        QTest::newRow("another minute") << 4 << 1 << "OD"
                                        << "08/01/2026 10:08";
        QTest::newRow("another hour") << 4 << 1 << "OD"
                                      << "08/01/2026 11:07";
        QTest::newRow("another day") << 4 << 1 << "OD"
                                     << "09/01/2026 10:07";
        QTest::newRow("another year") << 4 << 1 << "OD"
                                      << "08/01/2027 10:07";
        // Compared as text when it does not parse: equal only to the same text.
        QTest::newRow("a time that does not parse") << 4 << 1 << "OD"
                                                    << "08-01-2026 10:07";
    }
    // Serial number, reset index and device result id are equal for both records, so only the
    // patient, result number, eye and time can tell them apart.
    void reusedDeviceIdOfADifferentResultIsNotMerged()
    {
        QFETCH(int, patient);
        QFETCH(int, measurement);
        QFETCH(QString, eye);
        QFETCH(QString, datetime);
        // Compact records carry 16-bit ids: result 65543 arrives as 7, beside the real 7.
        WorkerHarness harness(m_db->dataDir());
        const QJsonObject original = record(7, 4, "OD", 1, "08/01/2026 10:07:00");
        // Sent in compact form below while the original goes in with seconds, so the comparison
        // has to work across both time forms.
        const QJsonObject wrapped = record(7, patient, eye, measurement, datetime);
        QCOMPARE(harness.storeRecords(recordsPayload(QJsonArray{original}), "BV000001", 1), QString());
        QCOMPARE(harness.storeRecords(recordsPayload(QJsonArray{wrapped}, true), "BV000001", 1), QString());
        // From here on two rows share one device result id. A duplicate check that looked at only
        // one of them would store the other record again, which is why both are sent once more
        // below.
        QCOMPARE(resultCount(), 2);
        // The original seen again in compact form (no seconds) is still the same result.
        QCOMPARE(harness.storeRecords(recordsPayload(QJsonArray{original}, true), "BV000001", 1), QString());
        QCOMPARE(harness.storeRecords(recordsPayload(QJsonArray{wrapped}, true), "BV000001", 1), QString());
        QCOMPARE(resultCount(), 2);
    }

    // A compact record carries its time without seconds: seen again in the other form, a
    // result stored with seconds is the same result, and one of the next minute is not.
    void aResultWithAndWithoutSecondsIsOneResult_data()
    {
        QTest::addColumn<bool>("compactFirst");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("again"); // sent in the other form
        QTest::addColumn<int>("results");
        QTest::newRow("with seconds, then compact") << false << "08/01/2026 10:07:42"
                                                    << "08/01/2026 10:07:42" << 1;
        QTest::newRow("compact, then with seconds") << true << "08/01/2026 10:07:42"
                                                    << "08/01/2026 10:07:42" << 1;
        // 10:07:59 and 10:08 are only one second apart and still two results. The times are
        // therefore compared by their minute, and a tolerance of some seconds would wrongly merge
        // them.
        QTest::newRow("the last second, then the next minute") << false << "08/01/2026 10:07:59"
                                                               << "08/01/2026 10:08:00" << 2;
    }
    void aResultWithAndWithoutSecondsIsOneResult()
    {
        QFETCH(bool, compactFirst);
        QFETCH(QString, stored);
        QFETCH(QString, again);
        WorkerHarness harness(m_db->dataDir());
        const QJsonArray first{record(7, 4, "OD", 1, stored)};
        const QJsonArray second{record(7, 4, "OD", 1, again)};
        QCOMPARE(harness.storeRecords(recordsPayload(first, compactFirst), "BV000001", 1), QString());
        // The negated flag sends the second record in the form that the first one did not use.
        QCOMPARE(harness.storeRecords(recordsPayload(second, !compactFirst), "BV000001", 1), QString());
        // QTEST takes the expected count from the "results" column of the current data row.
        QTEST(resultCount(), "results");
    }

    // One record carries a value for each conversion rule, and the fields it leaves out show the
    // defaults.
    void recordValuesAreConvertedAndRounded()
    {
        WorkerHarness harness(m_db->dataDir());
        // The quotes in the software version, like the one in the serial number below, would break
        // an SQL text that had the values pasted in, so they must come back unchanged.
        QJsonObject record{{"id", 41},
                           {"patient_id", 9},
                           {"eye", "OS"},
                           {"measurement_number", 2},
                           {"datetime", "05/03/2026 08:15:00"},
                           {"sphere", 1.23456789},
                           {"m", 1.23456789},
                           {"zk12", 0.0000004},
                           {"k1_mm", 123456789.0},
                           {"k2_mm", -0.000123456789},
                           {"axis", 1.5},
                           {"k1_axis", 4294967295.0},
                           {"cylinder", "-0.5"},
                           {"softwareVersion", "8.1'0\""},
                           {"se", std::nan("")}};
        // The frame has the same zk12 as the record, so the two tables show the difference: 0 in
        // the results row, 0.0000004 in the frame row.
        record.insert("aberrometry_frames", QJsonArray{QJsonObject{{"nframe", 0}, {"zk12", 0.0000004}}});
        QCOMPARE(harness.storeRecords(QJsonObject{{"database", QJsonArray{record}}}, "BV'01", 1), QString());

        // The checks below address the columns by position, so a column added anywhere but at the
        // end shifts the indexes after it.
        const auto row =
            rows(path(), "SELECT device_serial_number, device_result_id, sphere, m, zk12, k1_mm, k2_mm, "
                         "axis, k1_axis, cylinder, softwareVersion, se, k_distance, acq_time, "
                         "abe_cam_frame_rate, ker_cam_frame_rate, expected_abe_count, "
                         "expected_ker_count, is_fogging, study_ID, uploaded, pdf_counter "
                         "FROM results");
        QCOMPARE(row.size(), 1);
        const QVariantList& r = row[0];
        QCOMPARE(r[0].toString(), QString("BV'01"));
        QCOMPARE(r[1].toInt(), 41);
        // Two roundings are at work. This column keeps six significant digits, 1.23456789 becoming
        // 1.23457, while m keeps six decimals and becomes 1.234568.
        QCOMPARE(r[2].toDouble(), 1.23457);
        QCOMPARE(r[3].toDouble(), 1.234568);
        // Six decimals leave nothing of 0.0000004, whereas six significant digits would have kept
        // it. QCOMPARE on doubles is relative, so against zero it accepts only an exact zero.
        QCOMPARE(r[4].toDouble(), 0.0);
        // Six significant digits also cut before the decimal point: 123456789 becomes 123457000.
        QCOMPARE(r[5].toDouble(), 123457000.0);
        QCOMPARE(r[6].toDouble(), -0.000123457);
        QCOMPARE(r[7].toInt(), 0);      // not a whole number
        // 4294967295 fits an unsigned 32-bit integer but not a signed one. It has to become 0 and
        // not wrap round to -1.
        QCOMPARE(r[8].toInt(), 0);      // beyond 32 bits
        // The text "-0.5" looks like a number, but JSON text is not parsed into one.
        QCOMPARE(r[9].toDouble(), 0.0); // not a number
        QCOMPARE(r[10].toString(), QString("8.1'0\""));
        QVERIFY(r[11].isNull()); // NaN is stored as unknown
        QVERIFY(r[12].isNull()); // no "distance"
        // The record has none of these three fields, so the row gets fixed defaults instead of
        // nulls.
        QCOMPARE((QVariantList{r[13], r[14], r[15]}), (QVariantList{10, 8, 17}));
        // A missing expected count stays null and does not become 0, because the search for
        // pending frames reads 0 as "no frames of this kind" and null as "not known".
        QVERIFY(r[16].isNull());
        QVERIFY(r[17].isNull());
        QCOMPARE(r[18].toInt(), 0);
        QVERIFY(r[19].isNull());
        QCOMPARE(r[20].toInt(), 0);
        QCOMPARE(r[21].toInt(), 0);
        // Inline frames keep full precision.
        QCOMPARE(scalar(path(), "SELECT zk12 FROM aberrometry_db").toDouble(), 0.0000004);
    }

    void roundingToSignificantDigits_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("expected");
        QTest::newRow("plain") << 1.23456789 << 1.23457;
        QTest::newRow("negative") << -43.2109876 << -43.2110;
        // Rounding carries into a new digit here: 999999.7 has six digits before the point and its
        // result has seven.
        QTest::newRow("just below a power of ten") << 999999.7 << 1000000.0;
        // An exact power of ten is where a digit count taken from a logarithm can easily be off by
        // one.
        QTest::newRow("power of ten") << 1000.0 << 1000.0;
        QTest::newRow("small") << 0.000123456789 << 0.000123457;
        QTest::newRow("tiny") << 1.23456789e-20 << 1.23457e-20;
        QTest::newRow("huge") << 1.23456789e30 << 1.23457e30;
        // Zero has no leading digit and no logarithm, so no scale can be derived from it.
        QTest::newRow("zero") << 0.0 << 0.0;
    }
    void roundingToSignificantDigits()
    {
        QFETCH(double, value);
        QFETCH(double, expected);
        QCOMPARE(JsonValues::roundSignificant(value, 6), expected);
    }

    void badRecordRollsThePacketBackAndCanBeSentAgain()
    {
        // The trigger refuses id 5 in the middle of a packet of 1 to 8, so without a common
        // transaction the records before it could stay behind.
        QVERIFY(
            execSql(path(), {"CREATE TRIGGER reject_five BEFORE INSERT ON results WHEN "
                             "NEW.device_result_id = 5 BEGIN SELECT RAISE(ABORT, 'rejected record'); END"}));
        WorkerHarness harness(m_db->dataDir());
        const QJsonObject payload = recordsPayload(records(1, 8));
        // Has to be registered before the call that logs. It also makes the test fail if the
        // warning never comes.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^\\[DbController\\] Storing result records failed:"));
        QVERIFY(harness.storeRecords(payload, "BV000001", 1).contains("rejected record"));
        QCOMPARE(resultCount(), 0);
        // The worker has to leave its working state after a failure too, not only after a success.
        QVERIFY(!harness.worker()->isWorking());

        // With the cause gone, the same packet on the same harness stores all 8 records, so
        // nothing of the failed attempt counts as already stored.
        QVERIFY(execSql(path(), {"DROP TRIGGER reject_five"}));
        QCOMPARE(harness.storeRecords(payload, "BV000001", 1), QString());
        QCOMPARE(resultCount(), 8);
    }

    // A record that is already stored adds no second row, but the frames it carries are still
    // taken over. Frames of a kind it brings replace the stored ones of that kind, and a kind it
    // does not mention stays as it was.
    void inlineFramesReplaceOnlyTheirKind()
    {
        WorkerHarness harness(m_db->dataDir());
        QJsonObject record = records(1, 1).at(0).toObject();
        record.insert("aberrometry_frames", abeFrames(3));
        record.insert("keratometry_frames", kerFrames(2));
        QCOMPARE(harness.storeRecords(QJsonObject{{"database", QJsonArray{record}}}, "BV000001", 1),
                 QString());

        // One frame with number 10 instead of the earlier three: had the sets been merged, the
        // query below would return four rows.
        record.insert("aberrometry_frames", abeFrames(1, 10));
        record.remove("keratometry_frames");
        QCOMPARE(harness.storeRecords(QJsonObject{{"database", QJsonArray{record}}}, "BV000001", 1),
                 QString());
        QCOMPARE(resultCount(), 1);
        // The new frame hangs on the local id of the row from the first packet.
        QCOMPARE(rows(path(), "SELECT nframe, results_id, eye FROM aberrometry_db"),
                 (QList<QVariantList>{{10, 1, "OD"}}));
        QCOMPARE(scalar(path(), "SELECT COUNT(*) FROM keratometry_db WHERE results_id = 1").toInt(), 2);
    }

    // The three payloads have no "database" key, an empty array and a value that is no array. The
    // folder holds no database, and storing real records into such a folder reports an error, so
    // the empty answers show that the store returns before it opens anything.
    void packetsWithoutRecordsDoNotTouchTheDatabase()
    {
        QTemporaryDir empty;
        WorkerHarness harness(empty.path());
        QCOMPARE(harness.storeRecords(QJsonObject{{"hasMore", false}}, "BV000001", 1), QString());
        QCOMPARE(harness.storeRecords(QJsonObject{{"database", QJsonArray{}}}, "BV000001", 1), QString());
        QCOMPARE(harness.storeRecords(QJsonObject{{"database", "x"}}, "BV000001", 1), QString());
        QVERIFY(!QFile::exists(DbController::databaseFilePath(empty.path())));
    }

    void unusableDatabaseIsReported()
    {
        QTemporaryDir empty; // no "Databases" folder: the file cannot be opened
        WorkerHarness harness(empty.path());
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^\\[DbController\\] Storing result records failed:"));
        QVERIFY(!harness.storeRecords(recordsPayload(records(1, 2)), "BV000001", 1).isEmpty());

        // A file without the tables: the duplicate check cannot run, nothing is inserted.
        QVERIFY(execSql(path(), {"DROP TABLE results", "CREATE TABLE results (id INTEGER PRIMARY KEY)"}));
        // A second harness is needed because the first one works on the empty folder.
        WorkerHarness broken(m_db->dataDir());
        // One registration covers one message, so the second failure needs its own.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^\\[DbController\\] Storing result records failed:"));
        QVERIFY(!broken.storeRecords(recordsPayload(records(1, 2)), "BV000001", 1).isEmpty());
        QCOMPARE(resultCount(), 0);
    }

    // Runs after every data row, also when the test failed. The database goes first, so any
    // connection name still listed was left open by the code under test or its helpers.
    void cleanup()
    {
        m_db.reset();
        QCOMPARE(QSqlDatabase::connectionNames(), QStringList());
    }
};

// Starts the tests with an application object that needs no display. The moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestResultStore)
#include "tst_resultstore.moc"
