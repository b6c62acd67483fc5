// The graphics settings the program starts with, and that the user's own environment
// holds over them.
#include "graphicsdefaults.h"

#include <QTest>

class TestGraphicsDefaults : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every data row, not once, since the environment outlives a row: the second row
    // leaves LP_NUM_THREADS at 12, which the third would read where it expects nothing. It also
    // drops whatever the calling shell had set.
    void init()
    {
        for (const char* variable : {"QSG_ATLAS_WIDTH", "QSG_ATLAS_HEIGHT", "LP_NUM_THREADS"})
            qunsetenv(variable);
    }

    void userSettingsHoldAndFewProcessorsKeepTheDriversOwn_data()
    {
        QTest::addColumn<QByteArray>("variable");
        // Empty stands for a variable the user has not set; in the expected column it stands for
        // one that has no value after the defaults are applied.
        QTest::addColumn<QByteArray>("usersValue");
        QTest::addColumn<int>("cpus");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("renderer threads on 16 processors")
            << QByteArray("LP_NUM_THREADS") << QByteArray() << 16 << QByteArray("4");
        QTest::newRow("renderer threads the user set")
            << QByteArray("LP_NUM_THREADS") << QByteArray("12") << 16 << QByteArray("12");
        // Mesa's own default there, a thread per processor, is no more than four already.
        QTest::newRow("renderer threads on 4 processors")
            << QByteArray("LP_NUM_THREADS") << QByteArray() << 4 << QByteArray();
        QTest::newRow("atlas") << QByteArray("QSG_ATLAS_WIDTH") << QByteArray() << 16 << QByteArray("512");
        QTest::newRow("atlas the user set")
            << QByteArray("QSG_ATLAS_HEIGHT") << QByteArray("2048") << 2 << QByteArray("2048");
    }
    void userSettingsHoldAndFewProcessorsKeepTheDriversOwn()
    {
        QFETCH(QByteArray, variable);
        QFETCH(QByteArray, usersValue);
        QFETCH(int, cpus);
        QFETCH(QByteArray, expected);
        // The user's value has to be in place before the defaults are applied: with 12 set and 16
        // processors, 12 is read back, and with none set, 4.
        if (!usersValue.isEmpty())
            qputenv(variable.constData(), usersValue);
        GraphicsDefaults::apply(cpus);
        QCOMPARE(qgetenv(variable.constData()), expected);
    }
};

QTEST_GUILESS_MAIN(TestGraphicsDefaults)
#include "tst_graphicsdefaults.moc"
