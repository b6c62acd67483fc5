// The frame pages that go from the database connection's thread straight to the
// database worker, while the program ends.
#include "dbcontroller.h"
#include "framepageroute.h"

#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>

namespace {
// A route whose hand-over to the worker waits until the test lets it go on, and
// notes whether the route had already been shut down when it reached the worker.
class HeldRoute : public FramePageRoute
{
public:
    using FramePageRoute::FramePageRoute;

    QSemaphore entered;
    QSemaphore release;
    std::atomic<bool> shutDownReturned{false};
    std::atomic<bool> workerUsedAfterShutDown{false};

protected:
    void handOver(DbController& worker, FramePage&& page, const Expected& expected,
                  const Outcome& outcome) override
    {
        entered.release();
        release.acquire();
        if (shutDownReturned) {
            // The worker may be gone by now: it is not touched.
            workerUsedAfterShutDown = true;
            return;
        }
        FramePageRoute::handOver(worker, std::move(page), expected, outcome);
    }
};

FramePage pageOfOneFrame()
{
    FramePage page(FramePage::Aberrometry);
    page.appendFrame();
    return page;
}
} // namespace

class TestFramePageRoute : public QObject
{
    Q_OBJECT

private slots:
    // The program's end (shutDown, then the worker is deleted) while the connection's
    // thread hands a page over: shutDown returns only once the hand-over has left the
    // worker, so the worker is never reached after it is freed.
    void shutDownWaitsForAHandOverInProgress()
    {
        QTemporaryDir dir;
        auto worker = std::make_unique<DbController>(dir.path());
        QObject context;
        auto route = std::make_shared<HeldRoute>(&context, [](const FramePageRoute::Outcome&) {});
        route->setDatabaseWorker(worker.get());
        route->expect(FramePageRoute::Expected{});

        std::atomic<bool> taken{false};
        std::unique_ptr<QThread> connection(QThread::create([&] {
            FramePage page = pageOfOneFrame();
            taken = route->takeFramePage(page);
        }));
        connection->start();
        QVERIFY(route->entered.tryAcquire(1, 10000));

        std::unique_ptr<QThread> ending(QThread::create([&] {
            route->shutDown();
            route->shutDownReturned = true;
        }));
        ending->start();
        // Long enough for a shutDown that does not wait to have returned.
        ending->wait(500);
        route->release.release();
        QVERIFY(connection->wait(10000));
        QVERIFY(ending->wait(10000));
        worker.reset();

        QVERIFY(taken);
        QVERIFY(!route->workerUsedAfterShutDown);
        QVERIFY(route->shutDownReturned);
    }
};

QTEST_GUILESS_MAIN(TestFramePageRoute)
#include "tst_framepageroute.moc"
