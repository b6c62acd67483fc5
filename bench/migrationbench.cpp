// Bringing up an older patient database as the program's start does (the
// initialisation job's work: the checks of the file, the backup, migrations 001 and
// 002 with the encipherment, the indexes) on N results of N/2 patients, a legacy file
// and a half-current one, beside VACUUM INTO of the same file in the same run: what
// writing the file once costs, the backup being one such copy. Wall and CPU time,
// and both per result. Figures only: nothing is asserted.
//
// Usage: bench_migration [results ...]   (20000 and 300000 when none is given)
#include "cputime.h"
#include "dbcontroller.h"
#include "olderdatabase.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdlib>

namespace {
struct Timing
{
    double wallMs = 0;
    double cpuMs = 0;
};

template <typename Work> Timing timed(Work work)
{
    QElapsedTimer wall;
    wall.start();
    const double cpu = CpuTime::processMs();
    work();
    return {double(wall.nsecsElapsed()) / 1e6, CpuTime::processMs() - cpu};
}

QString figures(const Timing& t, int results)
{
    return QStringLiteral("wall %1 ms, cpu %2 ms (%3 / %4 us per result)")
        .arg(t.wallMs, 0, 'f', 0)
        .arg(t.cpuMs, 0, 'f', 0)
        .arg(t.wallMs * 1000.0 / results, 0, 'f', 1)
        .arg(t.cpuMs * 1000.0 / results, 0, 'f', 1);
}

// VACUUM INTO through SQLite itself, the file opened read-only; false on failure.
bool vacuumInto(const QString& from, const QString& to)
{
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(from.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
    if (ok) {
        const QByteArray sql = "VACUUM INTO '" + to.toUtf8().replace('\'', "''") + '\'';
        ok = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    sqlite3_close(db);
    return ok;
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << std::max(2, atoi(argv[i]));
    if (sizes.isEmpty())
        sizes = {20000, 300000};

    const struct
    {
        const char* name;
        OlderDatabase::Kind kind;
    } kinds[] = {{"legacy", OlderDatabase::Kind::Legacy}, {"half-current", OlderDatabase::Kind::HalfCurrent}};
    for (const int results : sizes) {
        for (const auto& kind : kinds) {
            QTemporaryDir dir;
            const QString source = dir.filePath(QStringLiteral("older.sqlite"));
            if (!OlderDatabase::write(source, results, kind.kind)) {
                out << "bench_migration: the fixture could not be written\n";
                return 1;
            }
            out << "bench_migration: " << kind.name << " file, " << results << " results, "
                << (results + 1) / 2 << " patients, "
                << QString::number(QFileInfo(source).size() / 1048576.0, 'f', 1) << " MB\n";
            out.flush();

            // The fixture was just written: the file is in the page cache for both, as
            // at a start right after the last one.
            const QString copy = dir.filePath(QStringLiteral("vacuumed.sqlite"));
            bool vacuumed = false;
            const Timing vacuum = timed([&] { vacuumed = vacuumInto(source, copy); });
            QFile::remove(copy);

            const QString patientsDir = dir.filePath(QStringLiteral("patients"));
            const QString path = DbController::databaseFilePath(patientsDir);
            QDir().mkpath(QFileInfo(path).absolutePath());
            if (!QFile::copy(source, path)) {
                out << "bench_migration: the fixture could not be copied\n";
                return 1;
            }
            QString status = QStringLiteral("<none>");
            const Timing bringUp = timed([&] {
                DbController initializer(patientsDir);
                QObject::connect(&initializer, &DbController::finished,
                                 [&](const QString& s) { status = s; });
                initializer.initializeDatabase();
            });
            out << "  bring-up " << (status.isEmpty() ? QStringLiteral("ok") : status) << ": "
                << figures(bringUp, results) << "\n  VACUUM INTO " << (vacuumed ? "ok" : "failed") << ": "
                << figures(vacuum, results) << "\n  bring-up / VACUUM INTO: wall "
                << QString::number(bringUp.wallMs / vacuum.wallMs, 'f', 1) << "x, cpu "
                << QString::number(bringUp.cpuMs / vacuum.cpuMs, 'f', 1) << "x\n";
            out.flush();
        }
    }
    return 0;
}
