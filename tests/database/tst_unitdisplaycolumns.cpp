// The unit display conversions as the CSV columns apply them (DbController's statics):
// whole-degree axes, single-precision powers and the basic model's blank columns.
// The shared conversions themselves are tested in tst_common.
#include "dbcontroller.h"

#include <QTest>

// The slots call only static functions, so they need neither a DbController object nor a database.
class TestUnitDisplayColumns : public QObject
{
    Q_OBJECT
private slots:
    void refractionInPlusCylinder()
    {
        // Option 1 adds the cylinder to the sphere, 0.5 + (-1.0) = -0.5, and flips its sign. The
        // spherical equivalent stays the same: -0.5 + 1.0 / 2 = 0.
        double s = 0.5, c = -1.0, se = 0.0;
        int axis = 90;
        DbController::applyCylinderNotation(s, c, axis, se, 1);
        QCOMPARE(axis, 180); // the measurement map turns 90 to 0
        QCOMPARE(s, -0.5);
        QCOMPARE(c, 1.0);
        QCOMPARE(se, 0.0);

        // Without a cylinder nothing may change, the axis included. An equivalent of 3.0 does not
        // fit a sphere of -1.0, so recomputing it would show here.
        s = -1.0, c = 0.0, se = 3.0, axis = 90;
        DbController::applyCylinderNotation(s, c, axis, se, 1);
        QCOMPARE(QList<double>({s, c, se}), QList<double>({-1.0, 0.0, 3.0}));
        QCOMPARE(axis, 90);

        double kc = -1.5;
        int ka = 90;
        DbController::applyKerCylinderNotation(kc, ka, 1);
        QCOMPARE(kc, 1.5);
        QCOMPARE(ka, 180);
    }

    void roundingTiesGoAwayFromZero_data()
    {
        QTest::addColumn<int>("precision");
        QTest::addColumn<int>("axis");
        QTest::addColumn<int>("expected");
        // 85 / 10 = 8.5 goes up to 9, hence 90, and -8.5 goes to -9. Option 3 falls back to steps
        // of 5: 87 / 5 = 17.4 gives 17, hence 85.
        QTest::newRow("10 degrees, tie") << 2 << 85 << 90;
        QTest::newRow("10 degrees, negative tie") << 2 << -85 << -90;
        QTest::newRow("5 degrees") << 1 << 178 << 180;
        QTest::newRow("undefined option: 5 degrees") << 3 << 87 << 85;
        QTest::newRow("1 degree leaves it") << 0 << 87 << 87;
    }
    void roundingTiesGoAwayFromZero()
    {
        QFETCH(int, precision);
        QFETCH(int, axis);
        QFETCH(int, expected);
        DbController::applyAxisPrecision(axis, precision);
        QCOMPARE(axis, expected);

        // Half a step of 0.25 becomes a full step, not 0. This check does not depend on the data
        // row.
        double value = -0.125;
        DbController::applyDiopterPrecision(value, 0);
        QCOMPARE(value, -0.25);
    }

    void keratometricIndex_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<float>("power"); // of a 7.5 mm radius
        // The power is 1000 * (index - 1) / radius, here 331.5 / 7.5 = 44.2. Undefined options
        // give the 1.3375 result, 337.5 / 7.5 = 45.
        QTest::newRow("1.3315") << 0 << 331.5f / 7.5f;
        QTest::newRow("1.332") << 1 << 332.0f / 7.5f;
        QTest::newRow("1.336") << 2 << 336.0f / 7.5f;
        QTest::newRow("1.3375") << 3 << 45.0f;
        QTest::newRow("1.338") << 4 << 338.0f / 7.5f;
        QTest::newRow("undefined 5") << 5 << 45.0f;
        QTest::newRow("undefined -1") << -1 << 45.0f;
    }
    void keratometricIndex()
    {
        QFETCH(int, index);
        QFETCH(float, power);
        QCOMPARE(DbController::applyKerIndex(7.5f, index), power);
        // A radius of 0 must give 0, not the infinity of a plain division.
        QCOMPARE(DbController::applyKerIndex(0.0f, index), 0.0f);
        QCOMPARE(DbController::applyKerIndex(-7.5f, index), -power);
    }

    void basicModelColumns()
    {
        // The match is case-sensitive, so "n0000002" does not count as the basic model and keeps
        // its value.
        auto basicModel = [](const QString& serial) {
            return serial.startsWith(QLatin1Char('N'));
        };
        QCOMPARE(DbController::getCheckedValue("0.12", "zk7", basicModel("N0000002")), QString("-"));
        QCOMPARE(DbController::getCheckedValue("0.12", "zk7", basicModel("n0000002")), QString("0.12"));
        QCOMPARE(DbController::getCheckedValue("-1.25", "sphere", basicModel("N0000002")), QString("-1.25"));
        // Column names are case-sensitive too: "Measure_mode" below is not blanked.
        QCOMPARE(DbController::getCheckedValue("1", "measure_mode", true), QString("-"));
        QCOMPARE(DbController::getCheckedValue("1", "Measure_mode", true), QString("1"));
    }
};

QTEST_GUILESS_MAIN(TestUnitDisplayColumns)
#include "tst_unitdisplaycolumns.moc"
