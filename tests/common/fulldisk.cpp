/*
 * Registers a file system (VFS) with SQLite as its default that passes calls on to the former
 * default, but refuses writes that enlarge a file while a flag is set. SQLite opens a file through
 * vfsOpen, which sets up the real file behind the wrapper's and gives SQLite the table g_methods;
 * later calls on the file come through that table and reach the real file by realOf. The flag and
 * the count of refusals belong to the process, so two FullDisk objects would steer the same disk.
 */
#include "fulldisk.h"

#include <sqlite3.h>

#include <atomic>
#include <cstring>

namespace {
// Atomic, so that one thread may set the disk full while connections write on others.
std::atomic<bool> g_full{false};
std::atomic<int> g_refused{0};
sqlite3_vfs* g_real = nullptr;
// SQLite keeps a pointer to this after registration, so it has to live as long as the process.
sqlite3_vfs g_vfs;

// The wrapper's file, followed in memory by the real file system's.
struct File
{
    // Must stay the first member: SQLite knows the file only as an sqlite3_file*, and realOf casts
    // that pointer back to File.
    sqlite3_file base;
    sqlite3_file* real;
};

sqlite3_file* realOf(sqlite3_file* file)
{
    return reinterpret_cast<File*>(file)->real;
}

// A method of the real file, called on it.
template <auto Method> struct ForwardFile;
// The argument types are deduced from the member pointer, so that one template yields a function
// of the exact type for each table entry. The wrapper's file is swapped for the real one, since
// the real method expects its own object.
template <typename R, typename... Args, R (*sqlite3_io_methods::*Method)(sqlite3_file*, Args...)>
struct ForwardFile<Method>
{
    static R call(sqlite3_file* file, Args... arguments)
    {
        sqlite3_file* real = realOf(file);
        return (real->pMethods->*Method)(real, arguments...);
    }
};

// A method of the real file system, called on it.
template <auto Method> struct ForwardVfs;
template <typename R, typename... Args, R (*sqlite3_vfs::*Method)(sqlite3_vfs*, Args...)>
struct ForwardVfs<Method>
{
    static R call(sqlite3_vfs*, Args... arguments) { return (g_real->*Method)(g_real, arguments...); }
};

int fileClose(sqlite3_file* file)
{
    sqlite3_file* real = realOf(file);
    // Null methods mean that the real open left nothing to close.
    return real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
}

int fileWrite(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset)
{
    sqlite3_file* real = realOf(file);
    if (g_full.load()) {
        sqlite3_int64 size = 0;
        // Compares the end of the write with the present size. In a file of 8192 bytes, 4096 bytes
        // at offset 4096 end at 8192 and pass; at offset 8192 they end at 12288 and are refused. A
        // size that cannot be read counts as a refusal too.
        if (real->pMethods->xFileSize(real, &size) != SQLITE_OK || offset + amount > size) {
            ++g_refused;
            return SQLITE_FULL;
        }
    }
    return real->pMethods->xWrite(real, buffer, amount, offset);
}

// Version 2: the shared memory of the write-ahead log, and no memory-mapped reads.
const sqlite3_io_methods g_methods = {2,
                                      fileClose,
                                      ForwardFile<&sqlite3_io_methods::xRead>::call,
                                      fileWrite,
                                      ForwardFile<&sqlite3_io_methods::xTruncate>::call,
                                      ForwardFile<&sqlite3_io_methods::xSync>::call,
                                      ForwardFile<&sqlite3_io_methods::xFileSize>::call,
                                      ForwardFile<&sqlite3_io_methods::xLock>::call,
                                      ForwardFile<&sqlite3_io_methods::xUnlock>::call,
                                      ForwardFile<&sqlite3_io_methods::xCheckReservedLock>::call,
                                      ForwardFile<&sqlite3_io_methods::xFileControl>::call,
                                      ForwardFile<&sqlite3_io_methods::xSectorSize>::call,
                                      ForwardFile<&sqlite3_io_methods::xDeviceCharacteristics>::call,
                                      ForwardFile<&sqlite3_io_methods::xShmMap>::call,
                                      ForwardFile<&sqlite3_io_methods::xShmLock>::call,
                                      ForwardFile<&sqlite3_io_methods::xShmBarrier>::call,
                                      ForwardFile<&sqlite3_io_methods::xShmUnmap>::call,
                                      nullptr,
                                      nullptr};

int vfsOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    File* wrapper = reinterpret_cast<File*>(file);
    // SQLite allocates szOsFile bytes for each file, which install() makes large enough for both
    // objects: the real one starts right after the wrapper.
    wrapper->real = reinterpret_cast<sqlite3_file*>(wrapper + 1);
    wrapper->base.pMethods = nullptr;
    const int rc = g_real->xOpen(g_real, name, wrapper->real, flags, outFlags);
    // Goes by the real file's methods and not by rc, because SQLite calls xClose even after a
    // failed open if pMethods is set. The wrapper must then pass that close on.
    if (wrapper->real->pMethods)
        wrapper->base.pMethods = &g_methods;
    return rc;
}

bool install()
{
    // The static local runs the lambda once, also with several threads. A second run would find
    // this wrapper as the default and make it forward to itself.
    static const bool installed = [] {
        sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
        // Version 2 is the first that has xCurrentTimeInt64, which is forwarded below.
        if (!real || real->iVersion < 2)
            return false;
        g_real = real;
        std::memset(&g_vfs, 0, sizeof g_vfs);
        g_vfs.iVersion = 2;
        g_vfs.szOsFile = int(sizeof(File)) + real->szOsFile;
        g_vfs.mxPathname = real->mxPathname;
        g_vfs.zName = "brenvik-full-disk";
        g_vfs.xOpen = vfsOpen;
        g_vfs.xDelete = ForwardVfs<&sqlite3_vfs::xDelete>::call;
        g_vfs.xAccess = ForwardVfs<&sqlite3_vfs::xAccess>::call;
        g_vfs.xFullPathname = ForwardVfs<&sqlite3_vfs::xFullPathname>::call;
        g_vfs.xDlOpen = ForwardVfs<&sqlite3_vfs::xDlOpen>::call;
        g_vfs.xDlError = ForwardVfs<&sqlite3_vfs::xDlError>::call;
        g_vfs.xDlSym = ForwardVfs<&sqlite3_vfs::xDlSym>::call;
        g_vfs.xDlClose = ForwardVfs<&sqlite3_vfs::xDlClose>::call;
        g_vfs.xRandomness = ForwardVfs<&sqlite3_vfs::xRandomness>::call;
        g_vfs.xSleep = ForwardVfs<&sqlite3_vfs::xSleep>::call;
        g_vfs.xCurrentTime = ForwardVfs<&sqlite3_vfs::xCurrentTime>::call;
        g_vfs.xGetLastError = ForwardVfs<&sqlite3_vfs::xGetLastError>::call;
        g_vfs.xCurrentTimeInt64 = ForwardVfs<&sqlite3_vfs::xCurrentTimeInt64>::call;
        // The 1 makes it the default, so connections that name no VFS use it.
        return sqlite3_vfs_register(&g_vfs, 1) == SQLITE_OK;
    }();
    return installed;
}
} // namespace

FullDisk::FullDisk()
{
    install();
    // The count is shared, so making another FullDisk restarts it for one that still lives.
    g_refused = 0;
}

FullDisk::~FullDisk()
{
    setFull(false);
}

bool FullDisk::isInstalled() const
{
    // Gives the remembered result of the first attempt; nothing is registered again.
    return install();
}

void FullDisk::setFull(bool full)
{
    g_full = full;
}

bool FullDisk::isFull() const
{
    return g_full.load();
}

int FullDisk::refusedWrites() const
{
    return g_refused.load();
}
