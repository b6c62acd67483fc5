// Storing synchronised frame pages: the page with offset 0 replaces the result's
// frames of its kind, later pages append; the result is found by its local id or by
// its device keys; a page that cannot be stored or matches no result is reported.
#include "dbcontroller.h"
#include "dbtestsupport.h"
#include "frametablewriter.h"
#include "sqlitestatement.h"
#include "syncfixtures.h"
#include "tempdatabase.h"
#include "workerharness.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <cmath>
#include <limits>

using namespace DbTest;
using namespace SyncFixtures;

namespace {
const QString kSerial = QStringLiteral("BV000001");
const QRegularExpression kPageFailed(QStringLiteral("^\\[DbController\\] Storing a frame page failed:"));
} // namespace

class TestFrameStore : public QObject
{
    Q_OBJECT

    QString path() const { return m_db->path(); }
    int frames(const QString& table, qint64 resultsId) const
    {
        return scalar(path(), QStringLiteral("SELECT COUNT(*) FROM %1 WHERE results_id = ?").arg(table),
                      {resultsId})
            .toInt();
    }

    std::unique_ptr<TempDatabase> m_db;
    std::unique_ptr<WorkerHarness> m_harness;

private slots:
    void init()
    {
        m_db = std::make_unique<TempDatabase>();
        QVERIFY(m_db->isValid());
        m_harness = std::make_unique<WorkerHarness>(m_db->dataDir());
        // Results 1 to 4 (local ids 1 to 4): device patients 1 and 2, both eyes each.
        QCOMPARE(m_harness->storeRecords(recordsPayload(records(1, 4)), kSerial, 1), QString());
    }
    void cleanup()
    {
        m_harness.reset();
        m_db.reset();
        QCOMPARE(QSqlDatabase::connectionNames(), QStringList());
    }

    void firstPageReplacesLaterPagesAppend()
    {
        WorkerHarness& h = *m_harness;
        const QJsonObject ker = framePage(kerPayload(kerFrames(170)), 1, "OD", 1);
        QCOMPARE(h.storeFrames(ker, kSerial, 1, 0), QString());

        QCOMPARE(h.storeFrames(framePage(abePayload(abeFrames(80)), 1, "OD", 1), kSerial, 1, 0), QString());
        const QJsonObject second = framePage(abePayload(abeFrames(40, 80)), 1, "OD", 1);
        QCOMPARE(h.storeFrames(second, kSerial, 1, 80), QString());
        QCOMPARE(frames("aberrometry_db", 1), 120);
        QCOMPARE(scalar(path(), "SELECT MAX(nframe) FROM aberrometry_db").toInt(), 119);
        // A later page handed over again is stored again: appending does not look.
        QCOMPARE(h.storeFrames(second, kSerial, 1, 80), QString());
        QCOMPARE(frames("aberrometry_db", 1), 160);

        // A new first page starts the result's aberrometry frames afresh; the
        // keratometry frames stay.
        QCOMPARE(h.storeFrames(framePage(abePayload(abeFrames(10)), 1, "OD", 1), kSerial, 1, 0), QString());
        QCOMPARE(frames("aberrometry_db", 1), 10);
        QCOMPARE(frames("keratometry_db", 1), 170);

        // One page with both kinds, offset 0: both tables replaced, in one transaction.
        QJsonObject both = framePage(abePayload(abeFrames(3)), 1, "OD", 1);
        both.insert("keratometry_frames", kerPayload(kerFrames(2)).value("keratometry_frames"));
        QCOMPARE(h.storeFrames(both, kSerial, 1, 0), QString());
        QCOMPARE(frames("aberrometry_db", 1), 3);
        QCOMPARE(frames("keratometry_db", 1), 2);
        QCOMPARE(frames("aberrometry_db", 2) + frames("keratometry_db", 2), 0);
    }

    void frameValuesAsTheDeviceSentThem()
    {
        // Compact frames arrive as binary16 values, stored without decimal rounding.
        QJsonObject page = framePage(kerPayload(kerFrames(1), /*compact*/ true), 2, " OS ", 1);
        QCOMPARE(m_harness->storeFrames(page, kSerial, 1, 0), QString());
        QCOMPARE(rows(path(), "SELECT patient_id, eye, measurement_number, results_id, ext_std, angle "
                              "FROM keratometry_db"),
                 (QList<QVariantList>{{2, "OS", 1, 4, 0.125, 0}}));

        // Keys the frame lacks store 0.
        QJsonObject bare{{"aberrometry_frames", QJsonArray{QJsonObject{{"pupil", 0.1}}}}};
        QCOMPARE(m_harness->storeFrames(bare, kSerial, 1, 0, 3), QString());
        const auto row = rows(path(), "SELECT nframe, zk7, pupil, patient_id, eye, measurement_number "
                                      "FROM aberrometry_db WHERE results_id = 3");
        QCOMPARE(row, (QList<QVariantList>{{0, 0.0, 0.1, -1, "", -1}}));
    }

    // What a float or a 32-bit field of the device can hold beyond a plain value: a real
    // that is not finite is stored as NULL, -0 as 0, and a whole number beyond 32 signed
    // bits as 0, as the page's JSON form stored them.
    void specialValuesOfADecodedPage()
    {
        const double inf = std::numeric_limits<double>::infinity();
        FramePage page(FramePage::Keratometry);
        page.patientId = 1;
        page.eye = QStringLiteral("OD");
        page.measurementNumber = 1;
        const QList<QList<double>> frames{{4294967295.0, std::nan(""), inf, -0.0, 3.4028234663852886e38},
                                          {2147483647.0, -inf, 1.401298464324817e-45, -2.5, 0.0}};
        for (const QList<double>& values : frames) {
            double* frame = page.appendFrame();
            frame[0] = values.at(0);    // nframe
            for (int i = 1; i < 5; ++i) // distance, pupil_size, pupil_x_center, pupil_y_center
                frame[i] = values.at(i);
            frame[15] = values.at(0); // angle
        }
        QCOMPARE(m_harness->storeFrames(page, kSerial, 1, 0), QString());
        const QList<QVariantList> stored =
            rows(path(), "SELECT nframe, angle, distance, pupil_size, pupil_x_center, pupil_y_center, "
                         "typeof(pupil_x_center), kavg FROM keratometry_db ORDER BY id");
        const QVariant null;
        QCOMPARE(stored, (QList<QVariantList>{
                             {0, 0, null, null, 0.0, 3.4028234663852886e38, "real", 0.0},
                             {2147483647, 2147483647, null, 1.401298464324817e-45, -2.5, 0.0, "real", 0.0}}));
    }

    // Columns left out of the binding when they are 0 in every frame of a page: a value
    // in any frame keeps them bound for the whole page.
    void zeroColumnsOfAPage()
    {
        QJsonObject page = framePage(
            QJsonObject{{"aberrometry_frames", QJsonArray{QJsonObject{{"nframe", 1}, {"pupil", 2.5}},
                                                          QJsonObject{{"nframe", 2}, {"zk20", 0.25}},
                                                          QJsonObject{{"nframe", 3}, {"zk21", -1.5}}}}},
            1, "OD", 1);
        QCOMPARE(m_harness->storeFrames(page, kSerial, 1, 0), QString());
        QCOMPARE(
            rows(path(), "SELECT nframe, pupil, zk20, zk21, typeof(zk1) FROM aberrometry_db ORDER BY id"),
            (QList<QVariantList>{
                {1, 2.5, 0.0, 0.0, "real"}, {2, 0.0, 0.25, 0.0, "real"}, {3, 0.0, 0.0, -1.5, "real"}}));
    }

    // Frames go into the table several to a statement: every frame keeps its own values
    // and its place, and every row its result, also when the same statements store the
    // next result's page.
    void everyFrameOfALongPageInItsOwnRow_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("count");
        QTest::newRow("aberrometry, 79 frames") << int(FramePage::Aberrometry) << 79;
        QTest::newRow("keratometry, 170 frames") << int(FramePage::Keratometry) << 170;
        QTest::newRow("aberrometry, 1 frame") << int(FramePage::Aberrometry) << 1;
    }
    void everyFrameOfALongPageInItsOwnRow()
    {
        QFETCH(int, kind);
        QFETCH(int, count);
        const auto frameKind = FramePage::Kind(kind);
        const QStringList columns = FramePage::columns(frameKind);
        // A value of its own in every column of every frame: c + 100 f, a half more in
        // the real columns.
        auto valueOf = [&](int frame, int column) {
            return frame * 100.0 + column + (FramePage::isWholeNumberColumn(frameKind, column) ? 0.0 : 0.5);
        };
        // Results 3 (patient 2, OD) and 2 (patient 1, OS), in that order.
        const QList<QPair<int, QString>> owners{{2, "OD"}, {1, "OS"}};
        for (const auto& [patientId, eye] : owners) {
            FramePage page(frameKind);
            page.patientId = patientId;
            page.eye = eye;
            page.measurementNumber = 1;
            for (int f = 0; f < count; ++f) {
                double* frame = page.appendFrame();
                for (int c = 0; c < columns.size(); ++c)
                    frame[c] = valueOf(f, c);
            }
            QCOMPARE(m_harness->storeFrames(page, kSerial, 1, 0), QString());
        }
        const QString table = frameKind == FramePage::Aberrometry ? "aberrometry_db" : "keratometry_db";
        const QList<QVariantList> stored = rows(
            path(), QStringLiteral("SELECT id, results_id, patient_id, eye, measurement_number, %1 FROM %2 "
                                   "ORDER BY id")
                        .arg(columns.join(','), table));
        QCOMPARE(stored.size(), 2 * count);
        for (int r = 0; r < stored.size(); ++r) {
            const int f = r % count;
            const QVariantList& row = stored.at(r);
            const QString where = QStringLiteral("row %1").arg(r + 1);
            QVERIFY2(row.at(0).toInt() == r + 1, qPrintable(where));
            QVERIFY2(row.at(1).toInt() == (r < count ? 3 : 2), qPrintable(where));
            QVERIFY2(row.at(2).toInt() == owners.at(r / count).first, qPrintable(where));
            QVERIFY2(row.at(3).toString() == owners.at(r / count).second, qPrintable(where));
            QVERIFY2(row.at(4).toInt() == 1, qPrintable(where));
            for (int c = 0; c < columns.size(); ++c)
                QVERIFY2(row.at(5 + c).toDouble() == valueOf(f, c),
                         qPrintable(where + QStringLiteral(", ") + columns.at(c)));
        }
        QCOMPARE(scalar(path(), "SELECT seq FROM sqlite_sequence WHERE name = ?", {table}).toInt(),
                 2 * count);
    }

    // An SQLite built with a low limit of parameters per statement still takes a page:
    // fewer frames go into each statement.
    void pageStoredWithinTheConnectionsLimitOfParameters()
    {
        const QString name = QStringLiteral("lowLimit");
        const auto removeConnection = qScopeGuard([&] { QSqlDatabase::removeDatabase(name); });
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        const auto closeConnection = qScopeGuard([&] { db.close(); });
        db.setDatabaseName(path());
        QVERIFY(db.open());
        sqlite3_limit(SqliteStatement::handleOf(db), SQLITE_LIMIT_VARIABLE_NUMBER, 40);
        {
            FrameTableWriter writer(db);
            const FramePage page = FramePage::fromJson(abePayload(abeFrames(80)), FramePage::Aberrometry);
            QVERIFY(db.transaction());
            QVERIFY2(writer.store(page, {1, QStringLiteral("OD"), 1, 1}, true),
                     qPrintable(writer.lastError()));
            QVERIFY(db.commit());
        }
        QCOMPARE(frames("aberrometry_db", 1), 80);
        QCOMPARE(scalar(path(), "SELECT SUM(nframe) FROM aberrometry_db").toInt(), 79 * 80 / 2);
    }

    void pageFindsItsResult_data()
    {
        QTest::addColumn<QJsonObject>("keys");
        QTest::addColumn<int>("resultsId");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<int>("storedUnder"); // 0: nothing stored
        QTest::addColumn<QString>("status");

        const QString noMatch = "processFrameData: no result matches the frame page";
        const QString missing = "missing measurement key fields";
        QTest::newRow("local id, no keys") << QJsonObject{} << 3 << kSerial << 3 << QString();
        QTest::newRow("results_id in the page")
            << QJsonObject{{"results_id", 2}} << -1 << kSerial << 2 << QString();
        QTest::newRow("unknown local id falls back to the keys")
            << QJsonObject{{"patient_id", 2}, {"eye", "OD"}, {"measurement_number", 1}} << 99 << kSerial << 3
            << QString();
        QTest::newRow("keys, eye with blanks")
            << QJsonObject{{"patient_id", 1}, {"eye", " OS  "}, {"measurement_number", 1}} << -1 << kSerial
            << 2 << QString();
        // The device's result id in place of the patient id (records 3: patient 2, OD).
        QTest::newRow("device result id")
            << QJsonObject{{"patient_id", 3}, {"eye", "OD"}, {"measurement_number", 1}} << 0 << kSerial << 3
            << QString();
        QTest::newRow("keys of another device")
            << QJsonObject{{"patient_id", 1}, {"eye", "OD"}, {"measurement_number", 1}} << -1 << "BV000002"
            << 0 << noMatch;
        QTest::newRow("unknown local id, no keys") << QJsonObject{} << 99 << kSerial << 0 << noMatch;
        QTest::newRow("no id, empty eye")
            << QJsonObject{{"patient_id", 1}, {"eye", " "}, {"measurement_number", 1}} << -1 << kSerial << 0
            << missing;
    }
    void pageFindsItsResult()
    {
        QFETCH(QJsonObject, keys);
        QFETCH(int, resultsId);
        QFETCH(QString, serial);
        QFETCH(int, storedUnder);
        QFETCH(QString, status);

        QJsonObject page = abePayload(abeFrames(5));
        for (auto it = keys.begin(); it != keys.end(); ++it)
            page.insert(it.key(), it.value());
        if (!status.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, kPageFailed);
        QCOMPARE(m_harness->storeFrames(page, serial, 1, 0, resultsId), status);
        QCOMPARE(scalar(path(), "SELECT COUNT(*) FROM aberrometry_db").toInt(), storedUnder ? 5 : 0);
        if (storedUnder)
            QCOMPARE(frames("aberrometry_db", storedUnder), 5);
        QVERIFY(!m_harness->worker()->isWorking());
    }

    void failedPageLeavesTheStoredFramesAndIsReported()
    {
        QCOMPARE(m_harness->storeFrames(framePage(abePayload(abeFrames(5)), 1, "OD", 1), kSerial, 1, 0),
                 QString());
        QVERIFY(execSql(path(),
                        {"CREATE TRIGGER reject_frame BEFORE INSERT ON aberrometry_db WHEN NEW.nframe = 3 "
                         "BEGIN SELECT RAISE(ABORT, 'rejected frame'); END"}));
        QTest::ignoreMessage(QtWarningMsg, kPageFailed);
        const QString status =
            m_harness->storeFrames(framePage(abePayload(abeFrames(10, 0)), 1, "OD", 1), kSerial, 1, 0);
        QVERIFY2(status.contains("rejected frame"), qPrintable(status));
        // Neither the replacement's delete nor the frames before the failing one stay.
        QCOMPARE(frames("aberrometry_db", 1), 5);

        // Nor do the frames of the statements before the one that fails.
        QVERIFY(execSql(path(),
                        {"DROP TRIGGER reject_frame",
                         "CREATE TRIGGER reject_frame BEFORE INSERT ON aberrometry_db WHEN NEW.nframe = 77 "
                         "BEGIN SELECT RAISE(ABORT, 'rejected frame'); END"}));
        QTest::ignoreMessage(QtWarningMsg, kPageFailed);
        QVERIFY(!m_harness->storeFrames(framePage(abePayload(abeFrames(80)), 1, "OD", 1), kSerial, 1, 0)
                     .isEmpty());
        QCOMPARE(frames("aberrometry_db", 1), 5);

        // Asked again once the cause is gone, the page is stored.
        QVERIFY(execSql(path(), {"DROP TRIGGER reject_frame"}));
        QCOMPARE(m_harness->storeFrames(framePage(abePayload(abeFrames(10)), 1, "OD", 1), kSerial, 1, 0),
                 QString());
        QCOMPARE(frames("aberrometry_db", 1), 10);
    }

    // Pages whose frames reach less far later on: a column that an earlier frame sets
    // and later ones leave at 0 keeps every frame's value. Every column is read back.
    void everyValueOfAPageWhoseLaterFramesReachLessFar_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QJsonArray>("frames");
        QTest::newRow("aberrometry, the first frame reaches furthest")
            << int(FramePage::Aberrometry)
            << QJsonArray{QJsonObject{{"nframe", 1}, {"m", -1.25}, {"zk20", -1.5}},
                          QJsonObject{{"nframe", 2}, {"pupil", 2.5}, {"zk7", 0.25}},
                          QJsonObject{{"nframe", 3}, {"x_center", 0.125}}};
        QTest::newRow("aberrometry, a middle frame reaches furthest")
            << int(FramePage::Aberrometry)
            << QJsonArray{QJsonObject{{"nframe", 1}, {"j0", 0.5}},
                          QJsonObject{{"nframe", 2}, {"zk7", 0.75}, {"zk21", 2.0}},
                          QJsonObject{{"nframe", 3}, {"m_chern", -0.5}}};
        QTest::newRow("keratometry, the first frame reaches furthest")
            << int(FramePage::Keratometry)
            << QJsonArray{QJsonObject{{"nframe", 1}, {"k2", 44.25}},
                          QJsonObject{{"nframe", 2}, {"distance", 12.5}}, QJsonObject{{"nframe", 3}}};
        QTest::newRow("keratometry, the angle in the first frame only")
            << int(FramePage::Keratometry)
            << QJsonArray{QJsonObject{{"nframe", 1}, {"angle", 45}},
                          QJsonObject{{"nframe", 2}, {"kavg", 43.5}}};
    }
    void everyValueOfAPageWhoseLaterFramesReachLessFar()
    {
        QFETCH(int, kind);
        QFETCH(QJsonArray, frames);
        const auto frameKind = FramePage::Kind(kind);
        const QStringList columns = FramePage::columns(frameKind);
        const QJsonObject page =
            framePage(QJsonObject{{FramePage::framesKey(frameKind), frames}}, 1, "OD", 1);
        QCOMPARE(m_harness->storeFrames(page, kSerial, 1, 0), QString());
        const QString table = frameKind == FramePage::Aberrometry ? "aberrometry_db" : "keratometry_db";
        const QList<QVariantList> stored =
            rows(path(), QStringLiteral("SELECT %1 FROM %2 ORDER BY id").arg(columns.join(','), table));
        QCOMPARE(stored.size(), frames.size());
        for (qsizetype i = 0; i < frames.size(); ++i) {
            for (qsizetype c = 0; c < columns.size(); ++c)
                QVERIFY2(stored[i][c].toDouble() == frames[i].toObject().value(columns[c]).toDouble(0.0),
                         qPrintable(QStringLiteral("frame %1, %2: %3")
                                        .arg(i + 1)
                                        .arg(columns[c], stored[i][c].toString())));
        }
    }
};

QTEST_GUILESS_MAIN(TestFrameStore)
#include "tst_framestore.moc"
