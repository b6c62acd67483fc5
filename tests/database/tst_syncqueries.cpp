// The queries of the database synchronisation: the record watermark, the count and
// latest date of one device patient's results, the results whose frames are still
// to be copied, the frames stored for one measurement, and the ids of a server's
// answer.
#include "dbcontroller.h"
#include "dbtestsupport.h"
#include "syncfixtures.h"
#include "tempdatabase.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>

using namespace DbTest;
using namespace SyncFixtures;

namespace {
// Several tests insert a ResultRow without setting its serial number or reset index and then query
// with this serial and reset index 1, so both have to match the defaults of ResultRow.
const QString kSerial = QStringLiteral("BV000001");
} // namespace

// Rows and frames are put into the database directly, without a worker or packets, and the static
// DbController queries are then called with the data folder. Each query opens what it needs from
// that folder alone, so the tests share nothing but the database in m_db.
class TestSyncQueries : public QObject
{
    Q_OBJECT

    QString dataDir() const { return m_db->dataDir(); }
    // Replaced before and released after every data row, so local ids start again with each one.
    std::unique_ptr<TempDatabase> m_db;

private slots:
    void init()
    {
        m_db = std::make_unique<TempDatabase>();
        QVERIFY(m_db->isValid());
    }
    // The queries are static and leave no object behind, so a connection name found here belongs
    // to a query that did not close its own.
    void cleanup()
    {
        m_db.reset();
        QCOMPARE(QSqlDatabase::connectionNames(), QStringList());
    }

    void emptyOrMissingDatabaseGivesTheEmptyValues()
    {
        QTemporaryDir missing;
        // The first folder has a database without results, the second has no database at all.
        // Callers get the same zeros and empty values for both and cannot tell the two apart.
        for (const QString& dir : {dataDir(), missing.path()}) {
            QCOMPARE(DbController::getLastId(dir, kSerial, 1), (QPair<int, int>(0, 0)));
            QCOMPARE(DbController::getLastIdMeasurements(dir, 1, kSerial, 1), 0);
            QCOMPARE(DbController::getLastIdLastDate(dir, 1, kSerial, 1), QString());
            QVERIFY(DbController::listResultsWithPendingFrames(dir, kSerial, 1).isEmpty());
            QCOMPARE(DbController::countSavedAbeFrames(dir, kSerial, 1, "OD", 1), 0);
            QCOMPARE(DbController::countSavedKerFrames(dir, kSerial, 1, "OD", 1), 0);
        }
    }

    void watermarkAndCountsStayWithinTheDeviceAndResetIndex()
    {
        // A failed QVERIFY in here leaves only the lambda, so the test is marked as failed but its
        // later lines still run.
        auto add = [&](const QString& serial, int reset, int deviceResultId, int patientId) {
            ResultRow row;
            row.serial = serial;
            row.resetIndex = reset;
            row.deviceResultId = deviceResultId;
            row.patientId = patientId;
            QVERIFY(insertResult(dataDir(), row) > 0);
        };
        // Inserted as 10, 12, 11, so the newest row is not the one with the highest id, and a
        // query that took the last row would answer 11.
        add(kSerial, 1, 10, 4);
        add(kSerial, 1, 12, 5);
        add(kSerial, 1, 11, 5);
        // This row and the next have higher ids than the others, so they would win if the reset
        // index or the serial number were left out of the filter.
        add(kSerial, 2, 99, 50);
        add("BV'00002", 1, 77, 40);
        // The pair is the highest device result id and the patient of that same row.
        QCOMPARE(DbController::getLastId(dataDir(), kSerial, 1), (QPair<int, int>(12, 5)));
        QCOMPARE(DbController::getLastId(dataDir(), "BV'00002", 1), (QPair<int, int>(77, 40)));
        QCOMPARE(DbController::getLastIdMeasurements(dataDir(), 5, kSerial, 1), 2);
        // Patient 50 exists only under reset index 2, so the count under index 1 is 0.
        QCOMPARE(DbController::getLastIdMeasurements(dataDir(), 50, kSerial, 1), 0);
    }

    // The dates are texts that begin with the day, so sorting them as text would put 31/01 after
    // 01/02. The rows mix times with and without seconds, because both forms occur in the stored
    // results.
    void latestDateIsTheLatestInTime_data()
    {
        QTest::addColumn<QStringList>("dates");
        QTest::addColumn<QString>("latest");
        QTest::newRow("end of month, seconds and minutes")
            << QStringList{"31/01/2026 10:00:00", "01/02/2026 09:00"} << "01/02/2026 09:00";
        QTest::newRow("other order") << QStringList{"01/02/2026 09:00", "31/01/2026 10:00:00"}
                                     << "01/02/2026 09:00";
        QTest::newRow("year change") << QStringList{"02/01/2026 08:00:00", "31/12/2025 23:59:59"}
                                     << "02/01/2026 08:00:00";
        QTest::newRow("same day, later minute")
            << QStringList{"05/03/2026 10:01", "05/03/2026 10:00:59"} << "05/03/2026 10:01";
        // The unreadable date would be the highest as text, and the empty one is a result without
        // a time. Neither may hide the one real date.
        QTest::newRow("unreadable dates never win")
            << QStringList{"99/99/9999 99:99", "04/03/2026 10:00:00", ""} << "04/03/2026 10:00:00";
        // The empty text is passed over, so the second entry is the answer. It is not chosen by
        // text order, because "garbled" would sort higher.
        QTest::newRow("none readable: the first as stored")
            << QStringList{"", "99/99/9999 99:99", "garbled"} << "99/99/9999 99:99";
    }
    void latestDateIsTheLatestInTime()
    {
        QFETCH(QStringList, dates);
        QFETCH(QString, latest);
        int id = 0;
        for (const QString& date : dates) {
            ResultRow row;
            // Numbers the results 1, 2, 3 in list order, so that no two share a device result id.
            row.deviceResultId = ++id;
            row.patientId = 7;
            row.datetime = date;
            QVERIFY(insertResult(dataDir(), row) > 0);
        }
        QCOMPARE(DbController::getLastIdLastDate(dataDir(), 7, kSerial, 1), latest);
    }

    // The listed counts are the totals to expect, not what is still missing: with 60 of 80 frames
    // stored the row reports 80 expected and 60 saved.
    void pendingFrames_data()
    {
        // Stored expected counts (null: the record had none), frames stored, uploaded mark.
        QTest::addColumn<QVariant>("expectedAbe");
        QTest::addColumn<QVariant>("expectedKer");
        QTest::addColumn<int>("savedAbe");
        QTest::addColumn<int>("savedKer");
        QTest::addColumn<int>("uploaded");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<int>("listedAbe");
        QTest::addColumn<int>("listedKer");

        const QVariant none;
        // Without stored counts a result is taken to have 80 aberrometry and 170 keratometry
        // frames.
        QTest::newRow("no counts, no frames") << none << none << 0 << 0 << 0 << true << 80 << 170;
        // One incomplete kind is enough: keratometry has all its 170 frames, and the result is
        // listed for the other kind.
        QTest::newRow("no counts, partly copied") << none << none << 1 << 170 << 0 << true << 80 << 170;
        QTest::newRow("no counts, all copied") << none << none << 80 << 170 << 0 << false << 0 << 0;
        QTest::newRow("refraction only, complete")
            << QVariant(80) << QVariant(0) << 80 << 0 << 0 << false << 0 << 0;
        QTest::newRow("refraction only, frames missing")
            << QVariant(80) << QVariant(0) << 60 << 0 << 0 << true << 80 << 0;
        QTest::newRow("keratometry only, frames missing")
            << QVariant(0) << QVariant(170) << 0 << 10 << 0 << true << 0 << 170;
        QTest::newRow("keratometry only, complete")
            << QVariant(0) << QVariant(170) << 0 << 170 << 0 << false << 0 << 0;
        // An expected count of 0 is met by 0 stored frames, so nothing is pending, unlike the rows
        // with null counts.
        QTest::newRow("no frames of either kind")
            << QVariant(0) << QVariant(0) << 0 << 0 << 0 << false << 0 << 0;
        // A stored count goes before the assumed one: 160 frames would be complete against 80 but
        // are not against 200.
        QTest::newRow("more than one page") << QVariant(200) << none << 160 << 170 << 0 << true << 200 << 170;
        // The uploaded mark takes a result off the list even though none of its frames are stored.
        QTest::newRow("uploaded") << none << none << 0 << 0 << 1 << false << 0 << 0;
    }
    void pendingFrames()
    {
        QFETCH(QVariant, expectedAbe);
        QFETCH(QVariant, expectedKer);
        QFETCH(int, savedAbe);
        QFETCH(int, savedKer);
        QFETCH(int, uploaded);
        QFETCH(bool, listed);
        QFETCH(int, listedAbe);
        QFETCH(int, listedKer);

        ResultRow row;
        row.patientId = 3;
        // Stored with spaces around it to show that the list hands out the trimmed eye, "OS".
        row.eye = " OS ";
        row.measurement = 2;
        row.expectedAbe = expectedAbe;
        row.expectedKer = expectedKer;
        row.uploaded = uploaded;
        const qint64 id = insertResult(dataDir(), row);
        QVERIFY(id > 0);
        QVERIFY(insertFrames(dataDir(), "aberrometry_db", id, savedAbe));
        QVERIFY(insertFrames(dataDir(), "keratometry_db", id, savedKer));

        const auto pending = DbController::listResultsWithPendingFrames(dataDir(), kSerial, 1);
        QCOMPARE(pending.size(), listed ? 1 : 0);
        // Without a listed row there is nothing to compare, and the two listed counts in the data
        // are only fillers.
        if (!listed)
            return;
        const DbController::PendingFrameSyncRow& p = pending.first();
        // This is the local row id that the frame tables refer to, not the id given by the device.
        QCOMPARE(p.resultsId, int(id));
        QCOMPARE(p.patientId, 3);
        QCOMPARE(p.eye, QString("OS"));
        QCOMPARE(p.measurementNumber, 2);
        QCOMPARE(p.expectedAbe, listedAbe);
        QCOMPARE(p.expectedKer, listedKer);
        QCOMPARE(p.savedAbe, savedAbe);
        QCOMPARE(p.savedKer, savedKer);
    }

    // The order is by patient, then eye, then measurement number, then device result id. The last
    // step settles repeated measurements that agree in the first three.
    void pendingFramesComeInDeviceOrderForOneDevice()
    {
        struct Entry
        {
            int deviceResultId;
            int patientId;
            QString eye;
            int measurement;
            QString serial;
            int reset;
        };
        // The fifth and sixth entries have device ids 6 and 5, so the local order and the device
        // order differ. The last two belong to another reset index and another device and would
        // come first, as patient 1 with OD, if they were not filtered out.
        const QList<Entry> entries{{1, 2, "OS", 1, kSerial, 1}, {2, 2, "OD", 2, kSerial, 1},
                                   {3, 1, "OS", 1, kSerial, 1}, {4, 2, "OD", 1, kSerial, 1},
                                   {6, 2, "OD", 1, kSerial, 1}, {5, 2, "OD", 1, kSerial, 1},
                                   {7, 1, "OD", 1, kSerial, 2}, {8, 1, "OD", 1, "BV000002", 1}};
        for (const Entry& e : entries) {
            ResultRow row;
            row.deviceResultId = e.deviceResultId;
            row.patientId = e.patientId;
            row.eye = e.eye;
            row.measurement = e.measurement;
            row.serial = e.serial;
            row.resetIndex = e.reset;
            QVERIFY(insertResult(dataDir(), row) > 0);
        }
        QList<int> order;
        for (const auto& p : DbController::listResultsWithPendingFrames(dataDir(), kSerial, 1))
            order << p.resultsId;
        // Local ids equal the insertion order: 3 (patient 1), then patient 2: OD 1 (ids 4,
        // 6, 5 by device result id 4, 5, 6), OD 2, OS 1.
        QCOMPARE(order, (QList<int>{3, 4, 6, 5, 2, 1}));
    }

    void savedFramesOfOneMeasurement_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<int>("patientId");
        QTest::addColumn<QString>("eye");
        QTest::addColumn<int>("measurement");
        QTest::addColumn<int>("abe");
        QTest::addColumn<int>("ker");
        QTest::newRow("the measurement") << kSerial << 3 << "OD" << 2 << 5 << 7;
        // The count takes no reset index, so frames of a result stored under index 2 are found as
        // well.
        QTest::newRow("under another reset index") << kSerial << 4 << "OS" << 1 << 2 << 0;
        // The eye has to match the stored text exactly, space included. The list of pending frames
        // trims the eye, so its value would not find this result.
        QTest::newRow("eye as stored") << kSerial << 5 << " OD" << 1 << 4 << 0;
        QTest::newRow("eye not trimmed") << kSerial << 5 << "OD" << 1 << 0 << 0;
        QTest::newRow("other measurement number") << kSerial << 3 << "OD" << 1 << 0 << 0;
        QTest::newRow("other device") << "BV000002" << 3 << "OD" << 2 << 0 << 0;
        QTest::newRow("other device patient") << kSerial << 9 << "OD" << 2 << 0 << 0;
    }
    void savedFramesOfOneMeasurement()
    {
        QFETCH(QString, serial);
        QFETCH(int, patientId);
        QFETCH(QString, eye);
        QFETCH(int, measurement);
        // Stores one result with the given number of frames of each kind. The kinds get different
        // numbers, so a count taken from the wrong table is noticed.
        const auto add = [&](int reset, int patient, const QString& resultEye, int number, int abe, int ker) {
            ResultRow row;
            row.resetIndex = reset;
            row.patientId = patient;
            row.eye = resultEye;
            row.measurement = number;
            const qint64 id = insertResult(dataDir(), row);
            QVERIFY(id > 0);
            QVERIFY(insertFrames(dataDir(), "aberrometry_db", id, abe));
            QVERIFY(insertFrames(dataDir(), "keratometry_db", id, ker));
        };
        add(1, 3, "OD", 2, 5, 7);
        add(2, 4, "OS", 1, 2, 0);
        add(1, 5, " OD", 1, 4, 0);
        QTEST(DbController::countSavedAbeFrames(dataDir(), serial, patientId, eye, measurement), "abe");
        QTEST(DbController::countSavedKerFrames(dataDir(), serial, patientId, eye, measurement), "ker");
    }

    void firstAndLastIdOfAServerAnswer_data()
    {
        QTest::addColumn<QByteArray>("response");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::newRow("no database") << QByteArray(R"({"other": [{"id": 1}]})") << 0 << 0;
        QTest::newRow("empty") << QByteArray(R"({"database": []})") << 0 << 0;
        QTest::newRow("not an array") << QByteArray(R"({"database": {"id": 4}})") << 0 << 0;
        QTest::newRow("one element") << QByteArray(R"({"database": [{"id": 7}]})") << 7 << 7;
        // First and last mean the position in the array, not the smallest and largest id, so the
        // answer ends with -9 and not 5.
        QTest::newRow("first and last")
            << QByteArray(R"({"database": [{"id": 3}, {"id": 5}, {"id": -9}]})") << 3 << -9;
        // An id counts only as a whole JSON number. The text "3" and the fraction 4.5 both give 0
        // and are neither parsed nor cut.
        QTest::newRow("text and fraction")
            << QByteArray(R"({"database": [{"id": "3"}, {"id": 4.5}]})") << 0 << 0;
        // 3000000000 is above 2147483647, the largest signed 32-bit value, and gives 0 instead of
        // a wrapped negative id.
        QTest::newRow("missing, and beyond 32 bits")
            << QByteArray(R"({"database": [{"name": 3}, {"id": 3000000000}]})") << 0 << 0;
        // Each end is read on its own: the 5 is no object and gives 0, while the last id still
        // counts, because 6.0 is a whole number.
        QTest::newRow("element not an object") << QByteArray(R"({"database": [5, {"id": 6.0}]})") << 0 << 6;
    }
    void firstAndLastIdOfAServerAnswer()
    {
        QFETCH(QByteArray, response);
        QFETCH(int, first);
        QFETCH(int, last);
        QCOMPARE(DbController::getFirstAndLastIdFromServerDB(QJsonDocument::fromJson(response).object()),
                 (QPair<int, int>(first, last)));
    }
};

QTEST_GUILESS_MAIN(TestSyncQueries)
#include "tst_syncqueries.moc"
