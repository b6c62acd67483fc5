// Times the CSV export of the whole patient database, the export the records page's
// "export all" runs on the GUI thread: 10,000 results (2,500 result sets of two
// measurements of each eye, three devices), 1,000 patients with enciphered columns, a
// fifth of the sets unassigned. Screening off, on with the built-in configuration (one
// category active), and on with all three categories active.
//
// Usage: bench_csvexport [runs = 5]
#include "dbcontroller.h"
#include "deploymentsettings.h"
#include "fieldcipher.h"
#include "screeningdefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {
// Four rows make one result set, so 10,000 rows give sets 0 to 2,499. Keep this a multiple of 4,
// or the last set is left without some of its measurements.
constexpr int kResults = 10000;
// Sets pick their patient by set number modulo this count: sets 1, 1001 and 2001 all belong to P1.
constexpr int kPatients = 1000;

// Needs the tables to exist already. `ok` carries the first failure through the remaining steps,
// so later loops and the commit are skipped and false comes back.
bool fill(const QString& path)
{
    const FieldCipher cipher(DeploymentSettings::fieldCipherPassphrase());
    bool ok = false;
    {
        // The inner scope destroys the connection handle and both queries before removeDatabase
        // below; Qt requires that no handle or query still uses a connection when it is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
        db.setDatabaseName(path);
        // One transaction for all the rows: otherwise SQLite would commit each of the 11,000
        // inserts separately, which is far slower.
        ok = db.open() && db.transaction();
        QSqlQuery patient(db);
        ok = ok && patient.prepare(QStringLiteral(
                       "INSERT INTO patients (study_ID, patient_name, patient_birthday, country, "
                       "subjective_prism_right, subjective_prism_left) VALUES (?, ?, ?, ?, ?, ?)"));
        for (int p = 0; ok && p < kPatients; ++p) {
            patient.addBindValue(cipher.encrypt(QStringLiteral("P%1").arg(p)));
            patient.addBindValue(cipher.encrypt(QStringLiteral("Name %1").arg(p)));
            // Days stay within 1 to 28, so the date exists in every month. Patient 13 gets
            // 14/02/2013.
            patient.addBindValue(cipher.encrypt(QStringLiteral("%1/%2/%3")
                                                    .arg(1 + p % 28, 2, 10, QLatin1Char('0'))
                                                    .arg(1 + p % 12, 2, 10, QLatin1Char('0'))
                                                    .arg(2012 + p % 12)));
            patient.addBindValue(cipher.encrypt(QStringLiteral("Norway")));
            // The two prism columns are stored as plain text, unlike the four above. Patients 0,
            // 5, 10 and so on have a right prism; the others get a dash.
            patient.addBindValue(p % 5 == 0 ? QStringLiteral("1.5") : QStringLiteral("-"));
            patient.addBindValue(QStringLiteral("-"));
            ok = patient.exec();
        }
        QSqlQuery result(db);
        // The order must match that of `values` below, since binding is by position: 22 names here
        // plus zk1 to zk21 make 43 columns.
        QStringList columns{"device_serial_number",
                            "reset_index",
                            "device_result_id",
                            "patient_id",
                            "eye",
                            "measurement_number",
                            "datetime",
                            "study_ID",
                            "sphere",
                            "cylinder",
                            "axis",
                            "se",
                            "measure_mode",
                            "k_error_type",
                            "k1_mm",
                            "k2_mm",
                            "k_avg_mm",
                            "k_cyl_diopter",
                            "k1_axis",
                            "k2_axis",
                            "k_cyl_axis",
                            "pupil"};
        for (int j = 1; j <= 21; ++j)
            columns << QStringLiteral("zk%1").arg(j);
        // The placeholders are counted from the column list, so a new column needs only its name
        // above and its value at the same position below.
        ok = ok && result.prepare(
                       QStringLiteral("INSERT INTO results (%1) VALUES (%2)")
                           .arg(columns.join(QLatin1Char(',')),
                                QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(','))));
        for (int i = 0; ok && i < kResults; ++i) {
            const int set = i / 4;
            // Sets 4, 9, 14 and so on get a null QVariant, stored as SQL NULL: 500 sets, or 2,000
            // rows, without a study ID. As 1,000 is a multiple of 5, the patients whose number
            // leaves remainder 4 never get a result.
            const QVariant study = set % 5 == 4
                                       ? QVariant()
                                       : QVariant(cipher.encrypt(QStringLiteral("P%1").arg(set % kPatients)));
            // The four rows of a set run OD 1, OS 1, OD 2, OS 2, as `i % 4 / 2` is 0, 0, 1, 1.
            // They share serial number, patient_id and day, and their minutes follow one another.
            // The se value is the sphere plus half the cylinder: row 7 has -1.75 and -0.5, hence
            // -2.0.
            QVariantList values{QStringLiteral("K00000%1").arg(set % 3 + 1, 2, 10, QLatin1Char('0')),
                                1,
                                i + 1,
                                set,
                                i % 2 ? "OS" : "OD",
                                1 + i % 4 / 2,
                                QStringLiteral("%1/03/2024 10:%2:00")
                                    .arg(1 + set % 28, 2, 10, QLatin1Char('0'))
                                    .arg(i % 60, 2, 10, QLatin1Char('0')),
                                study,
                                -0.25 * (i % 9),
                                -0.25 * (i % 5),
                                (i * 7) % 180,
                                -0.25 * (i % 9) - 0.125 * (i % 5),
                                0,
                                0,
                                7.5 + 0.01 * (i % 30),
                                7.3 + 0.01 * (i % 30),
                                7.4 + 0.01 * (i % 30),
                                -1.2,
                                (i * 3) % 180,
                                (i * 3 + 90) % 180,
                                (i * 3) % 180,
                                3.0 + 0.01 * (i % 300)};
            // The remainder runs from 0 to 16, so the coefficients lie between -0.08 and 0.08 and
            // vary by row and by index.
            for (int j = 1; j <= 21; ++j)
                values << 0.01 * ((i + j) % 17) - 0.08;
            for (const QVariant& value : values)
                result.addBindValue(value);
            ok = result.exec();
        }
        ok = ok && db.commit();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));
    return ok;
}

// exportToCSV takes no screening argument, so a case is set up through these two files, which must
// be written before its runs start.
void setScreening(const QString& appDataDir, bool on, const QVariantMap& config)
{
    QSettings settings(appDataDir + QStringLiteral("/settings/settings.ini"), QSettings::IniFormat);
    settings.setValue(QStringLiteral("SCREENING/SCREENING_MODE"), on);
    // Writes the setting to disk at once instead of leaving it to the destructor.
    settings.sync();
    QDir().mkpath(appDataDir + QStringLiteral("/screening"));
    // WriteOnly truncates, so nothing of the previous case's configuration remains.
    QFile file(appDataDir + QStringLiteral("/screening/screening.json"));
    if (file.open(QIODevice::WriteOnly))
        file.write(QJsonDocument(QJsonObject::fromVariantMap(config)).toJson());
}

// Every category active, aberrometry with a guideline on the higher-order RMS.
QVariantMap allCategoriesActive()
{
    QVariantMap config = ScreeningDefaults::buildDefaultConfig();
    QVariantMap keratometry = config.value(QStringLiteral("keratometry")).toMap();
    keratometry.insert(QStringLiteral("active"), true);
    // toMap() returned a copy, so the changed map has to be put back.
    config.insert(QStringLiteral("keratometry"), keratometry);
    const QVariantMap guideline{{QStringLiteral("id"), QStringLiteral("rms")},
                                {QStringLiteral("name"), QStringLiteral("RMS")},
                                {QStringLiteral("selected"), true},
                                {QStringLiteral("editable"), true},
                                {QStringLiteral("riskFactors"),
                                 ScreeningDefaults::defaultRiskFactors(QStringLiteral("aberrometry"))}};
    // Replaces the whole aberrometry entry, whereas keratometry above keeps its built-in
    // guidelines.
    config.insert(QStringLiteral("aberrometry"),
                  QVariantMap{{QStringLiteral("active"), true},
                              {QStringLiteral("guidelines"), QVariantList{guideline}}});
    return config;
}

// CPU time of the calling thread in milliseconds: unlike the wall time, it does not
// grow when other processes share the machine.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Takes a copy, so sorting leaves the caller's list in run order. The list must not be empty. Five
// values give the third; four give the mean of the second and third.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
}
} // namespace

int main(int argc, char** argv)
{
    // The export's screening store reads the application data folder: a temporary one.
    QTemporaryDir root;
    // Set before anything looks up the data folder, so that Qt's standard paths on Linux resolve
    // inside the temporary directory.
    qputenv("XDG_DATA_HOME", root.path().toUtf8());
    QCoreApplication app(argc, argv);
    // Text that is not a number converts to 0 and is raised to 1, so every list of times has at
    // least one entry.
    const int runs = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;
    // Built the way Qt forms the application data path when no organisation name is set: data
    // home, then application name.
    const QString appDataDir = root.path() + QLatin1Char('/') + QCoreApplication::applicationName();
    const QString patientsDir = appDataDir + QStringLiteral("/patients");
    QDir().mkpath(patientsDir);
    DbController initializer(patientsDir);
    // An empty status means success. Starting with text makes a missing `finished` signal count as
    // a failure.
    QString status = QStringLiteral("not run");
    QObject::connect(&initializer, &DbController::finished, [&](const QString& s) { status = s; });
    initializer.initializeDatabase();
    if (!status.isEmpty() || !fill(DbController::databaseFilePath(patientsDir))) {
        std::fprintf(stderr, "could not build the database: %s\n", qPrintable(status));
        return 1;
    }
    // The same options serve every case, so the cases differ only in screening.
    t_UnitDisplayOptions options;
    options.diopterPrecision = 0;
    options.axisPrecision = 1;
    options.cylinderNotation = 0;
    options.keratometryIndex = 3;

    // The first two cases share a configuration and differ in the switch; the last two differ in
    // the configuration alone.
    const struct
    {
        const char* name;
        bool screening;
        QVariantMap config;
    } cases[] = {
        {"screening off", false, ScreeningDefaults::buildDefaultConfig()},
        {"screening on, built-in configuration", true, ScreeningDefaults::buildDefaultConfig()},
        {"screening on, all categories active", true, allCategoriesActive()},
    };
    std::printf("CSV export of %d results, %d runs each (ms)\n", kResults, runs);
    std::printf("%-40s %8s %8s %10s %10s\n", "case", "median", "worst", "CPU median", "file (kB)");
    for (const auto& c : cases) {
        setScreening(appDataDir, c.screening, c.config);
        QList<double> times;
        QList<double> cpu;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer timer;
            // The CPU clock is read before the wall timer starts and again after it is read, so
            // the CPU interval encloses the wall interval.
            const double cpuStart = threadCpuMs();
            timer.start();
            if (!DbController::exportToCSV(patientsDir, options, {})) {
                std::fprintf(stderr, "the export failed\n");
                return 1;
            }
            // Nanoseconds keep the fraction of a millisecond that elapsed() would drop.
            times << timer.nsecsElapsed() / 1e6;
            cpu << threadCpuMs() - cpuStart;
        }
        // The size is that of the file left by the case's last run, in whole units of 1,024 bytes,
        // rounded down.
        std::printf(
            "%-40s %8.1f %8.1f %10.1f %10lld\n", c.name, median(times),
            *std::max_element(times.begin(), times.end()), median(cpu),
            static_cast<long long>(QFileInfo(patientsDir + QStringLiteral("/patientDB.csv")).size() / 1024));
    }
    return 0;
}
