#include "devicesessionstate.h"
#include "intervals.h"
#include "roomwait.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

class TestRoomWait : public QObject
{
    Q_OBJECT
private slots:
    // The wait at a hundredth: two minutes are 1.2 s, a recheck 10 ms.
    void init() { Intervals::setScale(0.01); }
    void cleanup() { Intervals::setScale(1.0); }

    // The saves that fail, however many and however fast (a link that comes back brings
    // its packets), leave one recheck due, not one each, and do not use the wait up; it
    // ends only once its time has passed since it began.
    void theBoundIsTheTimeWaitedNotTheFailures()
    {
        RoomWait wait;
        QSignalSpy due(&wait, &RoomWait::recheckDue);
        QElapsedTimer waited;
        waited.start();
        QVERIFY(wait.recheckLater());
        QVERIFY(wait.isWaiting());
        for (int failure = 0; failure < 500; ++failure)
            QVERIFY(wait.recheckLater());
        QVERIFY(due.wait(5000));
        QTest::qWait(Intervals::ms(5 * SessionWaits::fullDiskRecheck));
        QCOMPARE(due.size(), 1);

        // Each recheck's save fails again, one recheck after the other, until the time is up.
        // Each comes a recheck period after the one before, so no more than this many fit
        // into the wait: a wait that goes on past them has lost its bound.
        constexpr int mostRechecks = SessionWaits::fullDiskWait / SessionWaits::fullDiskRecheck + 1;
        int rechecks = 1;
        while (wait.recheckLater()) {
            QVERIFY(due.wait(5000));
            ++rechecks;
            QVERIFY2(rechecks <= mostRechecks, qPrintable(QString("still waiting after %1 rechecks and %2 ms")
                                                              .arg(rechecks)
                                                              .arg(waited.elapsed())));
        }
        QVERIFY2(waited.elapsed() >= Intervals::ms(SessionWaits::fullDiskWait),
                 qPrintable(QString::number(waited.elapsed())));
        QVERIFY(!wait.isWaiting());
        const int dueBefore = due.size();
        QTest::qWait(Intervals::ms(5 * SessionWaits::fullDiskRecheck));
        QCOMPARE(due.size(), dueBefore);
    }

    // Room found: nothing more is due, and a later full disk waits its whole time again.
    void endingTheWaitCancelsTheRecheck()
    {
        RoomWait wait;
        QSignalSpy due(&wait, &RoomWait::recheckDue);
        QVERIFY(wait.recheckLater());
        wait.end();
        QVERIFY(!wait.isWaiting());
        QTest::qWait(Intervals::ms(5 * SessionWaits::fullDiskRecheck));
        QCOMPARE(due.size(), 0);
        QVERIFY(wait.recheckLater());
        QVERIFY(wait.isWaiting());
        QVERIFY(due.wait(5000));
    }
};

QTEST_GUILESS_MAIN(TestRoomWait)
#include "tst_roomwait.moc"
