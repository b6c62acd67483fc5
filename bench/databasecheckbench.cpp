// The start-up check of the patient database on 10,000 results, each with its
// aberrometry (80) and keratometry (170) frames: bench_databasecheck [runs] [results].
// Prints the file size, the wall and CPU time of the start-up (the initialisation job,
// which ends before the records are listed) and of the whole-file check the database
// worker runs right after; asserts nothing.
#include "dbcontroller.h"
#include "patientdatabasecheck.h"
#include "recordsfixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <ctime>

namespace {
double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const int results = argc > 2 ? std::max(2, atoi(argv[2])) : 10000;
    QTemporaryDir dir;
    DbController(dir.path()).initializeDatabase();
    QList<RecordsFixture::ResultSet> sets;
    const QDateTime start(QDate(2024, 1, 1), QTime(9, 0));
    for (int i = 0; i < results / 2; ++i)
        sets.append(
            {QStringLiteral("N%1").arg(1000 + i % 20), 1, i + 1, start.addSecs(600LL * i), QString()});
    const QString path = DbController::databaseFilePath(dir.path());
    if (!RecordsFixture::store(dir.path(), sets, {}) || !RecordsFixture::addFrames(dir.path(), 80, 170)) {
        out << "bench_databasecheck: the fixture could not be written\n";
        return 1;
    }
    out << "bench_databasecheck: " << results << " results, 80 + 170 frames each, file "
        << QString::number(QFileInfo(path).size() / 1048576.0, 'f', 1) << " MB\n";
    // The fixture was just written, so the file is in the page cache as at a start
    // after the last one; each run measures a warm start.
    for (int run = 1; run <= runs; ++run) {
        QElapsedTimer wall;
        wall.start();
        double cpu = cpuSeconds();
        DbController initializer(dir.path());
        bool wholeLeft = false;
        QObject::connect(&initializer, &DbController::wholeCheckLeft, [&] { wholeLeft = true; });
        QString status = QStringLiteral("<none>");
        QObject::connect(&initializer, &DbController::finished, [&](const QString& s) { status = s; });
        initializer.initializeDatabase();
        out << "  run " << run << ": start-up " << (status.isEmpty() ? "ok" : qPrintable(status)) << ", wall "
            << wall.elapsed() << " ms, cpu " << QString::number((cpuSeconds() - cpu) * 1000.0, 'f', 0)
            << " ms";
        wall.restart();
        cpu = cpuSeconds();
        const int fault = PatientDatabaseCheck::check(path, true, PatientDatabaseCheck::Scope::WholeFile);
        out << "; whole-file check" << (wholeLeft ? " left to the worker" : "") << ": fault " << fault
            << ", wall " << wall.elapsed() << " ms, cpu "
            << QString::number((cpuSeconds() - cpu) * 1000.0, 'f', 0) << " ms\n";
        out.flush();
    }
    return 0;
}
