#include "framepageroute.h"

#include "dbcontroller.h"

#include <QMetaObject>
#include <QMutexLocker>

FramePageRoute::FramePageRoute(QObject* context, Report report)
    : m_context(context)
    , m_report(std::move(report))
{}

void FramePageRoute::setDatabaseWorker(DbController* worker)
{
    QMutexLocker locker(&m_mutex);
    m_worker = worker;
}

void FramePageRoute::shutDown()
{
    QMutexLocker locker(&m_mutex);
    m_worker = nullptr;
    m_expected.reset();
    m_context.clear();
    while (m_handingOver > 0)
        m_handOverEnded.wait(&m_mutex);
}

void FramePageRoute::expect(const Expected& expected)
{
    QMutexLocker locker(&m_mutex);
    m_expected = expected;
}

bool FramePageRoute::withdraw()
{
    QMutexLocker locker(&m_mutex);
    m_expected.reset();
    return m_unreported == 0;
}

int FramePageRoute::pagesUnreported() const
{
    return m_unreported;
}

bool FramePageRoute::takeFramePage(FramePage& page)
{
    Expected expected;
    DbController* worker = nullptr;
    {
        QMutexLocker locker(&m_mutex);
        if (!m_expected || m_expected->kind != page.kind() || !m_worker || !m_context)
            return false;
        expected = *m_expected;
        m_expected.reset();
        worker = m_worker;
        ++m_unreported;
        ++m_handingOver;
    }
    // The result's keys where the device's page carries none, as the hand-over of the
    // interface thread's way fills them in.
    page.fillKeys(expected.patientId, expected.eye, expected.measurementNumber, expected.resultsId);

    const Outcome outcome{page.kind(), page.hasMore, page.isEmpty(), QString(), 0};
    if (outcome.empty)
        deliver(outcome);
    else
        handOver(*worker, std::move(page), expected, outcome);

    QMutexLocker locker(&m_mutex);
    if (--m_handingOver == 0)
        m_handOverEnded.wakeAll();
    return true;
}

void FramePageRoute::handOver(DbController& worker, FramePage&& page, const Expected& expected,
                              const Outcome& outcome)
{
    worker.queueFramePage(
        std::move(page), expected.serialNumber, expected.resetIndex, expected.frameOffset, expected.resultsId,
        [route = shared_from_this(), outcome = Outcome(outcome)](const QString& status, int fault) mutable {
            outcome.status = status;
            outcome.fault = fault;
            route->deliver(outcome);
        });
}

// Posted to the context's thread; the count goes down when the report runs there, so
// that until then the page counts as being stored.
void FramePageRoute::deliver(const Outcome& outcome)
{
    QMutexLocker locker(&m_mutex);
    if (!m_context) {
        --m_unreported;
        return;
    }
    QMetaObject::invokeMethod(
        m_context.data(),
        [route = shared_from_this(), outcome] {
            --route->m_unreported;
            route->m_report(outcome);
        },
        Qt::QueuedConnection);
}
