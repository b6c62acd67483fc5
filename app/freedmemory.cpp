#include "freedmemory.h"

#include <QMetaObject>
#include <QMutex>
#include <QPointer>
#include <QThread>

#include <cstdlib> // defines __GLIBC__ where the C library is glibc
#include <utility>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace FreedMemory {

namespace {
// The allocator's own first threshold, kept from then on rather than raised to 32 MB.
constexpr int kLargeBlockBytes = 128 * 1024;

struct Waiting
{
    QPointer<QObject> context;
    std::function<void()> done;
};

// The requests of the run to come, and whether a thread runs.
QMutex g_mutex;
bool g_running = false;
bool g_requested = false;
std::vector<Waiting> g_waiting;

void runWhileRequested()
{
    for (;;) {
        std::vector<Waiting> served;
        {
            QMutexLocker lock(&g_mutex);
            if (!g_requested) {
                g_running = false;
                return;
            }
            g_requested = false;
            served.swap(g_waiting);
        }
        releaseFreePages();
        for (Waiting& waiting : served) {
            if (waiting.context)
                QMetaObject::invokeMethod(waiting.context.data(), std::move(waiting.done),
                                          Qt::QueuedConnection);
        }
    }
}
} // namespace

void returnLargeBlocks()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes);
#endif
}

void releaseFreePages()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void releaseFreePagesAside(QObject* context, std::function<void()> done)
{
    QMutexLocker lock(&g_mutex);
    g_requested = true;
    if (context && done)
        g_waiting.push_back({context, std::move(done)});
    if (g_running)
        return;
    g_running = true;
    QThread* thread = QThread::create(runWhileRequested);
    thread->setObjectName(QStringLiteral("FreedMemory"));
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start(QThread::LowPriority);
}

} // namespace FreedMemory
