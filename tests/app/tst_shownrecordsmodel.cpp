// The rows of the records list that its view shows: after every change of the rows (a
// load, blocks of verdicts, rows streamed in at the top, a clear) and of what is shown,
// exactly the rows the outcome filter lets through, in their order, with every change
// told to the view as a model must tell it.
#include "recordslistmodel.h"
#include "shownrecordsmodel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace {
QVariantMap streamedRow(int patientId)
{
    return {{"patientId", patientId}, {"serialNumber", "SIM000001"}, {"resetIndex", 1}, {"streamed", true}};
}

QList<LogRecord> loaded(int count, int firstPatientId = 1)
{
    QList<LogRecord> records;
    for (int i = 0; i < count; ++i)
        records.append(LogRecord{firstPatientId + i, "-", "01/03/2025", 1, "K1000001", QString(), false});
    return records;
}
} // namespace

class TestShownRecordsModel : public QObject
{
    Q_OBJECT

    // The rows the filter lets through, worked out from the rows themselves.
    static QList<int> expected(const RecordsListModel& rows, ShownRecordsModel::Shown shown)
    {
        QList<int> out;
        for (int row = 0; row < rows.count(); ++row) {
            const bool streamed = rows.isStreamed(row);
            const bool passed = rows.hasPassed(row);
            if (shown == ShownRecordsModel::All || (shown == ShownRecordsModel::Streamed && streamed) ||
                (shown == ShownRecordsModel::Passing && (streamed || passed)) ||
                (shown == ShownRecordsModel::Failing && (streamed || !passed)))
                out.append(row);
        }
        return out;
    }

    static QList<int> shownRows(const ShownRecordsModel& shown)
    {
        QList<int> out;
        for (int i = 0; i < shown.count(); ++i)
            out.append(shown.sourceRow(i));
        return out;
    }

    // What is shown is what the filter lets through, and each shown row has its row's values.
    static void check(const RecordsListModel& rows, const ShownRecordsModel& shown)
    {
        const QList<int> want = expected(rows, shown.shown());
        QCOMPARE(shownRows(shown), want);
        QCOMPARE(shown.rowCount(), want.size());
        const int patientId = rows.roleNames().key("patientId");
        for (int i = 0; i < want.size(); ++i) {
            QCOMPARE(shown.data(shown.index(i), patientId), rows.data(rows.index(want[i]), patientId));
            QCOMPARE(shown.shownIndexOf(want[i]), i);
        }
        for (int row = 0; row < rows.count(); ++row) {
            if (!want.contains(row))
                QCOMPARE(shown.shownIndexOf(row), -1);
        }
    }

private slots:
    void followsItsRows_data()
    {
        QTest::addColumn<ShownRecordsModel::Shown>("first");
        QTest::addColumn<ShownRecordsModel::Shown>("then");
        QTest::newRow("all, then passing") << ShownRecordsModel::All << ShownRecordsModel::Passing;
        QTest::newRow("streamed, then failing") << ShownRecordsModel::Streamed << ShownRecordsModel::Failing;
        QTest::newRow("passing, then streamed") << ShownRecordsModel::Passing << ShownRecordsModel::Streamed;
        QTest::newRow("failing, then all") << ShownRecordsModel::Failing << ShownRecordsModel::All;
    }
    void followsItsRows()
    {
        QFETCH(ShownRecordsModel::Shown, first);
        QFETCH(ShownRecordsModel::Shown, then);
        RecordsListModel rows;
        ShownRecordsModel shown;
        QAbstractItemModelTester tester(&shown, QAbstractItemModelTester::FailureReportingMode::QtTest);
        shown.setRows(&rows);
        shown.setShown(first);

        rows.reset(loaded(12));
        check(rows, shown);
        // Verdicts in two blocks, a row's verdict changing in the second.
        QCOMPARE(rows.setVerdicts({0, 2, 3, 5, 7}, {true, true, false, true, true}), 4);
        check(rows, shown);
        QCOMPARE(rows.setVerdicts({7, 8, 11, -1, 12}, {false, true, true, true, true}), 1);
        check(rows, shown);
        // Rows streamed in at the top, then more above them.
        rows.insert(0, {streamedRow(40), streamedRow(41)});
        check(rows, shown);
        rows.insert(0, {streamedRow(42)});
        check(rows, shown);
        rows.setVerdicts({3, 4}, {false, true});
        check(rows, shown);
        shown.setShown(then);
        check(rows, shown);
        rows.setVerdicts({5, 6, 7}, {true, false, true});
        check(rows, shown);
        rows.reset(loaded(5, 100));
        check(rows, shown);
        rows.clear();
        check(rows, shown);
        rows.reset(loaded(3));
        check(rows, shown);
    }

    // A block of verdicts reaches the view as one change, whatever the rows it names.
    void aBlockOfVerdictsIsOneChange()
    {
        RecordsListModel rows;
        ShownRecordsModel shown;
        shown.setRows(&rows);
        rows.reset(loaded(1000));
        QSignalSpy changes(&shown, &QAbstractItemModel::dataChanged);
        QSignalSpy resets(&shown, &QAbstractItemModel::modelReset);
        QList<int> indices;
        QList<bool> passed;
        for (int i = 10; i < 900; i += 3) {
            indices.append(i);
            passed.append(i % 2 == 0);
        }
        rows.setVerdicts(indices, passed);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.at(0).at(0).toModelIndex().row(), 10);
        QCOMPARE(changes.at(0).at(1).toModelIndex().row(), 898);
        QCOMPARE(resets.count(), 0);
        // Verdicts that change nothing tell nothing.
        rows.setVerdicts(indices, passed);
        QCOMPARE(changes.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestShownRecordsModel)
#include "tst_shownrecordsmodel.moc"
