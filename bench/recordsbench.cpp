// Times the queries behind the Patient Log's lists, as the facade calls them (the
// DbController query and the conversion of its rows for the screens), on a database of
// 10,000 results or as many as asked: a result set per 4 results, of 3 devices, 1,000
// patients with enciphered ids and names, a fifth of the sets unassigned. The list
// queries again after every pause in typing, so each should take well under 100 ms.
// Beside the Results tab's query, the same SELECT stepped through the SQLite C API.
//
// Usage: bench_records [runs = 20] [results = 10000]
#include "dbconnection.h"
#include "dbcontroller.h"
#include "deploymentsettings.h"
#include "sqlitepeer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {
// Not constant: main may replace it from the second argument, before fill reads it and the heading
// prints it.
int kResults = 10000;
constexpr int kResultsPerSet = 4; // two eyes, two measurements each
constexpr int kPatients = 1000;
const QStringList kSerials{QStringLiteral("K1000001"), QStringLiteral("N2000002"),
                           QStringLiteral("k3000003")};

// Day numbers wrap after 700, so dates run from 01/01/2023 to 30/11/2024, and minutes wrap after
// ten hours, so times stay between 08:00 and 17:59. For example, (7, 1) gives "08/01/2023
// 08:01:00" and minute 600 is 08:00 again.
QString dayFirst(int dayNumber, int minute)
{
    const QDate day = QDate(2023, 1, 1).addDays(dayNumber % 700);
    return day.toString(QStringLiteral("dd/MM/yyyy")) +
           QStringLiteral(" %1:%2:00")
               .arg(8 + minute / 60 % 10, 2, 10, QLatin1Char('0'))
               .arg(minute % 60, 2, 10, QLatin1Char('0'));
}

// Inserts into tables that must already exist, so main runs the initialisation first. Everything
// goes into one transaction, which spares a commit per row; a failed insert returns false before
// the commit.
bool fill(const QString& dataDir)
{
    const QString passphrase = DeploymentSettings::fieldCipherPassphrase();
    ScopedDbConnection connection(QStringLiteral("bench_fill"), DbController::databaseFilePath(dataDir));
    if (!connection.open() || !connection.db().transaction())
        return false;
    {
        // The block destroys both queries before the commit and before their connection goes.
        QSqlQuery patient(connection.db());
        patient.prepare(
            QStringLiteral("INSERT INTO patients (study_ID, patient_name, last_datetime) VALUES (?, ?, ?)"));
        for (int p = 1; p <= kPatients; ++p) {
            patient.addBindValue(DbController::encryptField(
                QStringLiteral("P%1").arg(p, 4, 10, QLatin1Char('0')), passphrase));
            patient.addBindValue(DbController::encryptField(
                QStringLiteral("Name %1").arg(p, 4, 10, QLatin1Char('0')), passphrase));
            // Patient 100 gets day 700, which wraps to 01/01/2023, and minute 100, which is 09:40.
            patient.addBindValue(dayFirst(p * 7, p));
            if (!patient.exec())
                return false;
        }
        QSqlQuery result(connection.db());
        // The eight placeholders are bound by position, so the value list in the loop must keep
        // this column order. The measured values are the same in every row.
        result.prepare(QStringLiteral(
            "INSERT INTO results (device_serial_number, reset_index, device_result_id, patient_id, eye, "
            "measurement_number, datetime, study_ID, sphere, cylinder, axis, se) VALUES (?, ?, ?, ?, ?, ?, "
            "?, ?, "
            "-1.25, -0.5, 90, -1.5)"));
        // Four consecutive results form a set: results 0 to 3 are set 0. At the default size that
        // makes 2500 sets, 500 of them with a NULL study_ID. As 1000 is a multiple of 5, patients
        // P0005, P0010 and so on fall on the unassigned sets and get no results.
        for (int i = 0; i < kResults; ++i) {
            const int set = i / kResultsPerSet;
            const int device = set % kSerials.size();
            // Every fifth set is unassigned; the others go to the patients in turn.
            const QVariant study =
                set % 5 == 4 ? QVariant()
                             : QVariant(DbController::encryptField(
                                   QStringLiteral("P%1").arg(1 + set % kPatients, 4, 10, QLatin1Char('0')),
                                   passphrase));
            // Three consecutive sets share a patient_id, one on each device, so no two sets agree
            // in both patient_id and serial number. For example, i = 6 is in set 1: device
            // N2000002, reset index 1, result id 7, patient_id 1, eye OD, measurement 2,
            // 01/01/2023 08:06:00, study P0002.
            for (const QVariant& value : QVariantList{
                     kSerials.at(device), 1 + set / 1500, i + 1, 1 + set / kSerials.size(),
                     i % 2 ? "OS" : "OD", 1 + i % kResultsPerSet / 2, dayFirst(set / 4, i % 600), study})
                result.addBindValue(value);
            if (!result.exec())
                return false;
        }
    }
    return connection.db().commit();
}

// Takes a copy, so sorting leaves the caller's list alone. The list must not be empty; {4, 1, 3,
// 2} gives 2.5.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
}

// Times are in milliseconds. The order of the fields matters, since measure fills them by
// position.
struct Figures
{
    double median = 0;
    double worst = 0;
    double cpuMedian = 0;
    qsizetype rows = 0;
};

// Needs at least one run, because the median and the maximum have no value on an empty list. The
// row count kept is that of the last run.
Figures measure(int runs, const std::function<qsizetype()>& call)
{
    QList<double> wall;
    QList<double> cpu;
    qsizetype rows = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        // The CPU clock is read outside the wall timer at both ends, so its reading does not add
        // to the wall time.
        const double cpuStart = CpuTime::threadMs();
        timer.start();
        rows = call();
        wall << timer.nsecsElapsed() / 1e6;
        cpu << CpuTime::threadMs() - cpuStart;
    }
    return {median(wall), *std::max_element(wall.begin(), wall.end()), median(cpu), rows};
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Text that is not a number converts to 0 and so becomes one run.
    const int runs = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 20;
    if (argc > 2)
        kResults = qMax(kResultsPerSet, QString::fromLocal8Bit(argv[2]).toInt());
    QTemporaryDir dir;
    DbController initializer(dir.path());
    QString status = QStringLiteral("not run");
    // Connected before the call so that the outcome is caught. An empty status means success; "not
    // run" stays if no signal comes, and main then stops.
    QObject::connect(&initializer, &DbController::finished, [&](const QString& s) { status = s; });
    initializer.initializeDatabase();
    if (!status.isEmpty() || !fill(dir.path())) {
        std::fprintf(stderr, "could not build the database: %s\n", qPrintable(status));
        return 1;
    }
    const QString data = dir.path();
    auto records = [&](bool patientsTab, const QString& filter, const QString& sn, const QString& from,
                       const QString& to) {
        // Captures by value, since the closure outlives the temporary strings passed to records.
        return [=] {
            return DbController::getFilteredRecords(data, patientsTab, filter, kSerials.first(), 1, sn, from,
                                                    to)
                .size();
        };
    };
    // The day bounds case covers day numbers 59 to 242, which are sets 236 to 971 at the default
    // size; 245 of those are on the chosen device.
    const struct
    {
        const char* name;
        std::function<qsizetype()> call;
    } cases[] = {
        {"Results tab, no filter", records(false, QString(), QString(), QString(), QString())},
        // The same rows as the records page takes them, without a map per row.
        {"Results tab, no filter, rows without maps",
         [=] {
             return DbController::filteredLogRecords(data, false, QString(), kSerials.first(), 1, QString(),
                                                     QString(), QString())
                 .size();
         }},
        {"Results tab, text filter \"p04\"",
         records(false, QStringLiteral("p04"), QString(), QString(), QString())},
        {"Results tab, serial number and day bounds",
         records(false, QString(), kSerials.at(1), QStringLiteral("2023-03-01"),
                 QStringLiteral("2023-08-31"))},
        {"Patients tab, text filter \"name 01\"",
         records(true, QStringLiteral("name 01"), QString(), QString(), QString())},
        {"Unassigned list, no filter",
         [=] {
             return DbController::getUnassignedFilteredRecords(data, QString()).size();
         }},
    };
    std::printf("%d results, %d patients, %d runs per call (ms per call)\n", kResults, kPatients, runs);
    std::printf("%-45s %8s %8s %10s %6s\n", "call", "median", "worst", "CPU median", "rows");
    for (const auto& c : cases) {
        const Figures f = measure(runs, c.call);
        std::printf("%-45s %8.1f %8.1f %10.1f %6lld\n", c.name, f.median, f.worst, f.cpuMedian,
                    static_cast<long long>(f.rows));
    }
    QList<double> peerWall;
    QList<double> peerCpu;
    long long peerRows = 0;
    for (int i = 0; i < runs; ++i) {
        // The peer returns its own wall and CPU times, so these runs bypass measure and are
        // summarised below in the same columns.
        const SqlitePeer::Run run = SqlitePeer::run(DbController::databaseFilePath(data),
                                                    SqlitePeer::kResultSetsGroupConcat, {"", ""});
        peerWall << run.wallMs;
        peerCpu << run.cpuMs;
        peerRows = run.rows;
    }
    std::printf("%-45s %8.1f %8.1f %10.1f %6lld\n", "Results tab's SELECT through the C API",
                median(peerWall), *std::max_element(peerWall.begin(), peerWall.end()), median(peerCpu),
                peerRows);
    return 0;
}
