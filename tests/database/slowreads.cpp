/*
 * Puts a thin file system in front of SQLite's default one, so that each page read first sleeps
 * and is counted. slowOpen() opens the real file in memory directly behind its own SlowFile; from
 * then on every call finds the real file through realOf() and hands it on, slowRead() alone adding
 * the delay. The wrapper, its delay and its counter are globals, so two objects at once would
 * overwrite each other's set-up. A file opened before the object exists keeps its own methods and
 * is not slowed.
 */
#include "slowreads.h"

#include <atomic>
#include <chrono>
#include <thread>

#include <sqlite3.h>

namespace {
// A file of the wrapping file system: its own methods, then the real file's space.
struct SlowFile
{
    // Must stay the first member: SQLite passes only a sqlite3_file pointer, which realOf() casts
    // back to the SlowFile.
    sqlite3_file base;
    sqlite3_file* real;
};

sqlite3_vfs g_vfs;
sqlite3_vfs* g_realVfs = nullptr;
std::atomic<int> g_delayMs{0};
std::atomic<qint64> g_reads{0};

sqlite3_file* realOf(sqlite3_file* file)
{
    return reinterpret_cast<SlowFile*>(file)->real;
}

const sqlite3_io_methods* methodsOf(sqlite3_file* file)
{
    return realOf(file)->pMethods;
}

int slowRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset)
{
    ++g_reads;
    std::this_thread::sleep_for(std::chrono::milliseconds(g_delayMs.load()));
    return methodsOf(file)->xRead(realOf(file), buffer, amount, offset);
}

const sqlite3_io_methods kMethods = {
    3,
    [](sqlite3_file* f) { return methodsOf(f)->xClose(realOf(f)); },
    slowRead,
    [](sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
        return methodsOf(f)->xWrite(realOf(f), b, n, o);
    },
    [](sqlite3_file* f, sqlite3_int64 size) { return methodsOf(f)->xTruncate(realOf(f), size); },
    [](sqlite3_file* f, int flags) { return methodsOf(f)->xSync(realOf(f), flags); },
    [](sqlite3_file* f, sqlite3_int64* size) { return methodsOf(f)->xFileSize(realOf(f), size); },
    [](sqlite3_file* f, int lock) { return methodsOf(f)->xLock(realOf(f), lock); },
    [](sqlite3_file* f, int lock) { return methodsOf(f)->xUnlock(realOf(f), lock); },
    [](sqlite3_file* f, int* out) { return methodsOf(f)->xCheckReservedLock(realOf(f), out); },
    [](sqlite3_file* f, int op, void* arg) { return methodsOf(f)->xFileControl(realOf(f), op, arg); },
    [](sqlite3_file* f) { return methodsOf(f)->xSectorSize(realOf(f)); },
    [](sqlite3_file* f) { return methodsOf(f)->xDeviceCharacteristics(realOf(f)); },
    [](sqlite3_file* f, int region, int size, int extend, void volatile** out) {
        return methodsOf(f)->xShmMap(realOf(f), region, size, extend, out);
    },
    [](sqlite3_file* f, int offset, int n, int flags) {
        return methodsOf(f)->xShmLock(realOf(f), offset, n, flags);
    },
    [](sqlite3_file* f) { methodsOf(f)->xShmBarrier(realOf(f)); },
    [](sqlite3_file* f, int deleteFlag) { return methodsOf(f)->xShmUnmap(realOf(f), deleteFlag); },
    // No memory map: every page is read.
    [](sqlite3_file*, sqlite3_int64, int, void** out) {
        *out = nullptr;
        // A null page with SQLITE_OK makes SQLite fall back to xRead, and so to slowRead().
        return SQLITE_OK;
    },
    [](sqlite3_file*, sqlite3_int64, void*) { return SQLITE_OK; },
};

int slowOpen(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    auto* slow = reinterpret_cast<SlowFile*>(file);
    slow->real = reinterpret_cast<sqlite3_file*>(slow + 1);
    const int rc = g_realVfs->xOpen(g_realVfs, name, slow->real, flags, outFlags);
    // SQLite calls xClose after a failed open when pMethods is set, so it stays null if the real
    // open left it null.
    slow->base.pMethods = slow->real->pMethods ? &kMethods : nullptr;
    return rc;
}
} // namespace

SlowReads::SlowReads(int delayMs)
{
    sqlite3_initialize();
    g_realVfs = sqlite3_vfs_find(nullptr);
    // The copy keeps the real file system's other functions and its pAppData, so deleting and path
    // lookups work unchanged.
    g_vfs = *g_realVfs;
    g_vfs.zName = "slowreads";
    // SQLite allocates this many bytes per file: room for the SlowFile and the real file behind
    // it.
    g_vfs.szOsFile = int(sizeof(SlowFile)) + g_realVfs->szOsFile;
    g_vfs.pNext = nullptr;
    g_vfs.xOpen = slowOpen;
    g_delayMs = delayMs;
    // The 1 makes it the default, so connections opened without naming a file system use it.
    sqlite3_vfs_register(&g_vfs, 1);
}

SlowReads::~SlowReads()
{
    sqlite3_vfs_unregister(&g_vfs);
}

qint64 SlowReads::reads()
{
    return g_reads;
}
