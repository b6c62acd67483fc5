// The release of the allocator's free pages after a screen has gone: asked for by every
// screen that goes, done once, a while after the last request.
#include "freedmemory.h"
#include "freedmemoryrelease.h"
#include "waitfor.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <memory>

class TestFreedMemoryRelease : public QObject
{
    Q_OBJECT

private slots:
    void requestsMeanwhileGiveOneReleaseAfterTheLast()
    {
        FreedMemoryRelease release(200);
        QSignalSpy released(&release, &FreedMemoryRelease::released);
        release.releaseSoon();
        if (!TestWait::pauseWithin(120, 200))
            QSKIP("held up past the delay: the second request came too late");
        release.releaseSoon();
        if (!TestWait::pauseWithin(120, 200))
            QSKIP("held up past the delay after the second request");
        QCOMPARE(released.count(), 0);
        QVERIFY(released.wait(2000));
        QTest::qWait(300);
        QCOMPARE(released.count(), 1);
    }

    // Released on a thread of its own: each request is answered on the asking thread, by
    // a run begun after it, and not at all once the asking object is gone.
    void releasesAsideAnswerEachRequestOnTheAskingThread()
    {
        QObject context;
        QList<QThread*> answeredOn;
        for (int i = 0; i < 3; ++i)
            FreedMemory::releaseFreePagesAside(&context,
                                               [&] { answeredOn.append(QThread::currentThread()); });
        auto gone = std::make_unique<QObject>();
        bool goneAnswered = false;
        FreedMemory::releaseFreePagesAside(gone.get(), [&] { goneAnswered = true; });
        gone.reset();
        QTRY_COMPARE(answeredOn.size(), 3);
        QVERIFY(std::all_of(answeredOn.begin(), answeredOn.end(),
                            [](QThread* thread) { return thread == QThread::currentThread(); }));
        QTest::qWait(200);
        QVERIFY(!goneAnswered);
        QCOMPARE(answeredOn.size(), 3);
    }
};

QTEST_GUILESS_MAIN(TestFreedMemoryRelease)
#include "tst_freedmemoryrelease.moc"
