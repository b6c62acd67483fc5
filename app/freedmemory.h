#pragma once

#include <QObject>

#include <functional>

// What the process keeps of the memory it has freed. The C library's allocator by
// default serves ever larger blocks from its own pools once large blocks have been freed,
// and keeps the freed space of every thread's pool: after one detailed result (pictures,
// matrices, the analysis thread's pool) about 60 MB stayed with the process though no
// longer used. Only where the C library is glibc; elsewhere these do nothing.
namespace FreedMemory {
// Large blocks (pictures, matrices, textures of the software renderer) go back to the
// system when freed, whatever was freed before. Called once at start.
void returnLargeBlocks();
// Gives the system back the free pages of every pool, after a large piece of work whose
// thread has ended. It walks every pool and takes tens of milliseconds after a detailed
// result: the interface thread asks for it with releaseFreePagesAside().
void releaseFreePages();
// releaseFreePages() on a thread of its own, so that the caller does not wait for it.
// A request while one runs makes one more run after it, for what was freed meanwhile;
// any number of requests meanwhile make that one run. `done`, when given, is called
// on the thread of `context` once a run that began after the request has ended, unless
// `context` is gone by then.
void releaseFreePagesAside(QObject* context = nullptr, std::function<void()> done = {});
} // namespace FreedMemory
