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
#include <QSqlDatabase>
#include <QSqlQuery>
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

bool addFrames(const QString& path)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench_frames"));
    db.setDatabaseName(path);
    bool ok = db.open();
    {
        QSqlQuery q(db);
        ok = ok && db.transaction();
        ok = ok &&
             q.exec(QStringLiteral(
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 80) "
                 "INSERT INTO aberrometry_db (patient_id, eye, measurement_number, nframe, m, j0, j45, "
                 "pupil, x_center, y_center, num_spots, m_chern, zk1, zk2, zk3, zk4, zk5, zk6, zk7, zk8, "
                 "zk9, zk10, zk11, zk12, zk13, zk14, zk15, zk16, zk17, zk18, zk19, zk20, zk21, results_id) "
                 "SELECT r.patient_id, r.eye, r.measurement_number, n.i, -1.25 + n.i / 1000.0, 0.1, 0.2, "
                 "5.5, 0.01, 0.02, 250, -1.2, 0.01 * n.i, 0.02, 0.03, 0.04, 0.05, 0.06, 0.07, 0.08, 0.09, "
                 "0.1, 0.11, 0.12, 0.13, 0.14, 0.15, 0.16, 0.17, 0.18, 0.19, 0.2, 0.21, r.id "
                 "FROM results r, n"));
        ok = ok && q.exec(QStringLiteral(
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 170) "
                       "INSERT INTO keratometry_db (patient_id, eye, measurement_number, nframe, distance, "
                       "pupil_size, pupil_x_center, pupil_y_center, hint, hext, ext_std, or_center_x, "
                       "or_center_y, ir_center_x, ir_center_y, kavg, k1, k2, angle, results_id) "
                       "SELECT r.patient_id, r.eye, r.measurement_number, n.i, 95.0 + n.i / 100.0, 4.2, 0.1, "
                       "0.2, 1.1, 1.2, 0.03, 0.4, 0.5, 0.6, 0.7, 7.8, 7.7, 7.9, n.i % 180, r.id "
                       "FROM results r, n"));
        ok = ok && db.commit();
        ok = ok && q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("bench_frames"));
    return ok;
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
    if (!RecordsFixture::store(dir.path(), sets, {}) || !addFrames(path)) {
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
