// Where the resident pages of a process lie, read from /proc/self, for the memory
// benchmarks: the program's journey (bench_memory) and its peers (bench_memorypeer).
#pragma once

#include <QMap>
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
