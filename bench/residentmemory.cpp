/*
 * Measures the memory of the current process from the kernel's /proc files and malloc's own
 * counters, and sorts the resident part by what each mapping holds. A reading starts with the
 * totals, then walks through smaps, where a header line picks the kind and the Rss line below it
 * adds to that kind. Finished readings can be passed between processes as one line of text each,
 * or printed side by side as a table. The two environment helpers share one list of variables, so
 * a child process and the current one are cleared alike.
 */
#include "residentmemory.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

namespace {

// Returns the number after the first match of the key: "VmRSS: 5120 kB" gives 5120, and a missing
// key gives 0. For "Pss:" it matters that the first match is taken, because the SwapPss line
// further down contains the same text.
qint64 statusValue(const QByteArray& status, const char* key)
{
    const int at = status.indexOf(key);
    if (at < 0)
        return 0;
    const int end = status.indexOf('\n', at);
    return status.mid(at + qstrlen(key), end - at - qstrlen(key)).trimmed().split(' ').first().toLongLong();
}

// The first match wins, so special names must stand before general ones: libQt6DataVisualization
// before libQt6, and the libraries named one by one before the test for .so that takes the rest.
QString kindOf(const QByteArray& name, const QByteArray& program)
{
    if (name.isEmpty() || name.startsWith("[anon") || name == "[stack]")
        return QStringLiteral("anonymous (malloc's large blocks, thread arenas, stacks, JIT code, GL)");
    if (name == "[heap]")
        return QStringLiteral("main heap");
    if (name.contains("libLLVM"))
        return QStringLiteral("LLVM (the software renderer's compiler)");
    if (name.contains("/dri/") || name.contains("libGL") || name.contains("libglapi") ||
        name.contains("libgallium") || name.contains("libEGL") || name.contains("libgbm") ||
        name.contains("libdrm") || name.contains("SYSV"))
        return QStringLiteral("GL driver and window pixels");
    if (name.contains("libQt6DataVisualization"))
        return QStringLiteral("3-D library");
    if (name.contains("libQt6") || name.contains("/qt6/"))
        return QStringLiteral("Qt libraries and plug-ins");
    if (name.endsWith(".ttf") || name.endsWith(".otf") || name.endsWith(".ttc") ||
        name.contains("fontconfig"))
        return QStringLiteral("fonts");
    if (name.contains("JSGCHeap"))
        return QStringLiteral("QML JavaScript heap");
    if (name.endsWith(".qmlc") || name.endsWith(".jsc"))
        return QStringLiteral("QML compiled documents");
    if (name == program)
        return QStringLiteral("program (code and resources)");
    if (name.contains("libopencv") || name.contains("libgdal") || name.contains("libgdcm") ||
        name.contains("libpoppler") || name.contains("libproj") || name.contains("libxerces") ||
        name.contains("libgeos") || name.contains("libx26") || name.contains("libavcodec") ||
        name.contains("libopenexr") || name.contains("libOpenEXR"))
        return QStringLiteral("OpenCV and what it loads");
    if (name.contains(".so"))
        return QStringLiteral("other libraries");
    return QStringLiteral("other files (databases, caches)");
}

// Seconds since the process started, as the kernel counts its clock ticks.
double secondsSinceStart()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    QFile uptime(QStringLiteral("/proc/uptime"));
    if (!stat.open(QIODevice::ReadOnly) || !uptime.open(QIODevice::ReadOnly))
        return 0;
    // The fields after the command's name, which is in parentheses; the start is field 22.
    const QByteArray text = stat.readAll();
    // The command's name may itself hold spaces or parentheses, so the split starts after the last
    // closing one. Skipping that and the space makes field 3 the first item, which puts field 22
    // at index 19.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    const double started = fields.value(19).toDouble() / double(sysconf(_SC_CLK_TCK));
    // Both terms count from boot: an uptime of 5012.3 s and a start at 500000 ticks of 100 per
    // second give 12.3 s.
    return uptime.readAll().split(' ').first().toDouble() - started;
}

// For a look at single mappings (tools such as smem read them).
void keepMappings(const QByteArray& smaps, const QString& name)
{
    static int reading = 0;
    const QString dir = qEnvironmentVariable("BENCH_MEMORY_SMAPS");
    // Counted before the test below, so the number moves on with each call even when nothing is
    // written.
    ++reading;
    if (dir.isEmpty())
        return;
    QFile file(QDir(dir).filePath(QStringLiteral("%1%2.smaps").arg(name).arg(reading)));
    if (file.open(QIODevice::WriteOnly))
        file.write(smaps);
}

// Variables that move a cache away from XDG_CACHE_HOME: Mesa's shader cache (and its
// older name), the QML disk cache, and a fontconfig set-up of the user's own.
const char* const kCacheOverrides[] = {"MESA_SHADER_CACHE_DIR", "MESA_GLSL_CACHE_DIR", "QML_DISK_CACHE_PATH",
                                       "FONTCONFIG_FILE", "FONTCONFIG_PATH"};

} // namespace

QProcessEnvironment withFreshCaches(QProcessEnvironment env, const QString& folder)
{
    for (const char* variable : kCacheOverrides)
        env.remove(QString::fromLatin1(variable));
    for (const char* variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        env.insert(QString::fromLatin1(variable),
                   folder + QLatin1Char('/') + QString::fromLatin1(variable).toLower());
    return env;
}

void dropCacheOverrides()
{
    for (const char* variable : kCacheOverrides)
        qunsetenv(variable);
}

// Times, shared pages and layer counts are not written, so a decoded reading has 0 for them. The
// stage must hold no tab, which would shift the fields after it.
QByteArray encodeReading(const MemoryReading& r)
{
    QByteArray line = "reading\t" + r.stage.toUtf8();
    const auto add = [&line](const QString& name, qint64 value) {
        line += '\t' + name.toUtf8() + '=' + QByteArray::number(value);
    };
    add(QStringLiteral("rss"), r.rss);
    add(QStringLiteral("pss"), r.pss);
    add(QStringLiteral("anon"), r.anonymous);
    add(QStringLiteral("files"), r.files);
    add(QStringLiteral("malloc"), r.mallocInUse);
    add(QStringLiteral("free"), r.mallocFree);
    for (auto it = r.split.cbegin(); it != r.split.cend(); ++it)
        add(QStringLiteral("split:") + it.key(), it.value());
    return line + '\n';
}

MemoryReading decodeReading(const QByteArray& line)
{
    const QList<QByteArray> fields = line.trimmed().split('\t');
    MemoryReading r;
    r.stage = QString::fromUtf8(fields.value(1));
    for (qsizetype i = 2; i < fields.size(); ++i) {
        // Splits at the last '=', so the name of a split kind may hold one itself. Names that
        // match no branch below are skipped.
        const qsizetype eq = fields[i].lastIndexOf('=');
        const QString name = QString::fromUtf8(fields[i].left(eq));
        const qint64 value = fields[i].mid(eq + 1).toLongLong();
        if (name == QLatin1String("rss"))
            r.rss = value;
        else if (name == QLatin1String("pss"))
            r.pss = value;
        else if (name == QLatin1String("anon"))
            r.anonymous = value;
        else if (name == QLatin1String("files"))
            r.files = value;
        else if (name == QLatin1String("malloc"))
            r.mallocInUse = value;
        else if (name == QLatin1String("free"))
            r.mallocFree = value;
        else if (name.startsWith(QLatin1String("split:")))
            r.split[name.mid(6)] = value;
    }
    return r;
}

// The totals are read before the full smaps text is loaded, so its buffer does not count in rss.
// The split is a later snapshot, and its sum need not equal rss. A /proc file that cannot be
// opened leaves its fields at 0.
MemoryReading readMemory(const QString& stage, const QString& mappingsName)
{
    MemoryReading reading;
    reading.stage = stage;
    reading.seconds = secondsSinceStart();
    timespec cpu{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    reading.cpuSeconds = double(cpu.tv_sec) + double(cpu.tv_nsec) / 1e9;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        const QByteArray text = status.readAll();
        reading.rss = statusValue(text, "VmRSS:");
        reading.anonymous = statusValue(text, "RssAnon:");
        reading.files = statusValue(text, "RssFile:");
        reading.shared = statusValue(text, "RssShmem:");
    }
    QFile rollup(QStringLiteral("/proc/self/smaps_rollup"));
    if (rollup.open(QIODevice::ReadOnly))
        reading.pss = statusValue(rollup.readAll(), "Pss:");
    // Mapping names are full paths, so the program's own mappings are recognised by comparing them
    // with the target of this link.
    const QByteArray program = QFile::symLinkTarget(QStringLiteral("/proc/self/exe")).toUtf8();
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (smaps.open(QIODevice::ReadOnly)) {
        const QByteArray text = smaps.readAll();
        keepMappings(text, mappingsName);
        QString kind;
        for (const QByteArray& line : text.split('\n')) {
            const int dash = line.indexOf('-');
            // A mapping's header starts with an address of at most 16 hexadecimal digits, so its
            // dash lies at index 1 to 16; in 7f12a4000000-7f12a4021000 it is at 12.
            if (dash > 0 && dash < 17 && !line.startsWith("VmFlags")) {
                // "start-end perms offset dev inode   name"
                const QList<QByteArray> fields = line.simplified().split(' ');
                // Five fields come before the name. A name with spaces was split too and is joined
                // again; a header without a name gives an empty one.
                kind = kindOf(fields.size() > 5 ? fields.mid(5).join(' ') : QByteArray(), program);
            } else if (line.startsWith("Rss:")) {
                reading.split[kind] += line.mid(4).trimmed().split(' ').first().toLongLong();
            }
        }
    }
    // glibc counts large blocks mapped on their own in hblkhd, apart from uordblks, so the memory
    // in use is the sum of both. The division turns bytes into kB.
    const struct mallinfo2 info = mallinfo2();
    reading.mallocInUse = qint64(info.uordblks + info.hblkhd) / 1024;
    reading.mallocFree = qint64(info.fordblks) / 1024;
    return reading;
}

void printMemorySplit(const std::vector<MemoryReading>& readings)
{
    // Collects the kinds in order of first appearance, since a reading may lack a kind that
    // another has; a missing one prints as 0.
    QStringList kinds;
    for (const MemoryReading& r : readings)
        for (auto it = r.split.cbegin(); it != r.split.cend(); ++it)
            if (!kinds.contains(it.key()))
                kinds << it.key();
    for (const QString& kind : kinds) {
        std::printf("%-72s", qPrintable(kind));
        for (const MemoryReading& r : readings)
            std::printf(" %8lld", r.split.value(kind));
        std::printf("\n");
    }
}
