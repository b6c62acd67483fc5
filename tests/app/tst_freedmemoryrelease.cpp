// The release of the allocator's free pages after a screen has gone: asked for by every
// screen that goes, done once, a while after the last request.
#include "freedmemoryrelease.h"

#include <QSignalSpy>
#include <QTest>

class TestFreedMemoryRelease : public QObject
{
    Q_OBJECT

private slots:
    void requestsMeanwhileGiveOneReleaseAfterTheLast()
    {
        FreedMemoryRelease release(200);
        QSignalSpy released(&release, &FreedMemoryRelease::released);
        release.releaseSoon();
        QTest::qWait(120);
        release.releaseSoon();
        QTest::qWait(120);
        QCOMPARE(released.count(), 0);
        QVERIFY(released.wait(2000));
        QTest::qWait(300);
        QCOMPARE(released.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestFreedMemoryRelease)
#include "tst_freedmemoryrelease.moc"
