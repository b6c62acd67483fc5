// Where the resident pages of a process lie, read from /proc/self, for the memory
// benchmarks: the program's journey (bench_memory) and its peers (bench_memorypeer).
#pragma once

#include <QByteArray>
#include <QMap>
#include <QProcessEnvironment>
#include <QString>

#include <vector>

struct MemoryReading
{
    QString stage;
    double seconds = 0;    // since the process started (to 10 ms)
    double cpuSeconds = 0; // of all the process's threads
    qint64 rss = 0;        // kB, as are the rest
    qint64 pss = 0;
    qint64 anonymous = 0;
    qint64 files = 0;
    qint64 shared = 0;
    qint64 mallocInUse = 0;
    qint64 mallocFree = 0;       // held by the allocator, not in use
    QMap<QString, qint64> split; // resident kB by kind of mapping
    int layers = 0;              // items drawn through a layer of their own
    qint64 layerPixels = 0;
};

// With BENCH_MEMORY_SMAPS=DIR, each reading's mappings are also written to
// DIR/<mappingsName>N.smaps, N counting the readings of the process from 1.
MemoryReading readMemory(const QString& stage, const QString& mappingsName = QStringLiteral("stage"));

// The split of each reading by kind of mapping, one column per reading.
void printMemorySplit(const std::vector<MemoryReading>& readings);

// One reading as a line another process reads back: "reading", the stage, then name=value
// pairs, tab-separated; and back.
QByteArray encodeReading(const MemoryReading& reading);
MemoryReading decodeReading(const QByteArray& line);

// The caches a process fills as it starts (the QML disk cache, Qt's pipeline cache, the GL
// driver's shader cache, fontconfig's user cache) all lie under XDG_CACHE_HOME unless a
// variable points one of them elsewhere. Each measured process gets an empty folder of its
// own, so that none starts on caches another one filled:
// `env` with XDG_CACHE_HOME, XDG_CONFIG_HOME and XDG_DATA_HOME under `folder` (as the
// program's runs set them) and without those variables;
QProcessEnvironment withFreshCaches(QProcessEnvironment env, const QString& folder);
// and the variables dropped from this process's own environment, for a process whose
// start sets the XDG folders itself.
void dropCacheOverrides();
