// Screens every result set of a generated patient database (all-records mode) and every
// patient (patient mode) with all three screening categories active, the way a records
// list asks for it, and reports records per second and the CPU time of the batch (its
// own thread, and all threads of the process, since the batch shares its work out).
// The database is made by the database library and filled before the clock starts.
// Then the all-records batch step by step, as the worker takes it: reading (the
// patients, the result keys and the latest measurements), derived values (display
// units and the derived screening values) and evaluation against the guidelines.
// Beside them the peer: the sets' latest measurements read through SQLite's C API in
// one statement on one thread, what reading alone costs without any layer above.
//
// Usage: bench_screening [result sets = 10000] [patients = 3000]
#include "bvscreening.h"
#include "cputime.h"
#include "dbcontroller.h"
#include "deploymentsettings.h"
#include "fieldcipher.h"
#include "patientage.h"
#include "screeningbatchreader.h"
#include "screeningdefaults.h"
#include "screeningderivedvalues.h"
#include "screeningmeasurement.h"
#include "screeningworker.h"
#include "sqlitepeer.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <optional>

namespace {
// Both the database rows and the records to screen take their IDs from here, so the two match:
// patient 7 is STUDY-00007.
QString studyId(int patient)
{
    return QStringLiteral("STUDY-%1").arg(patient, 5, 10, QLatin1Char('0'));
}

// Cycles through three serial numbers, K0000001 to K0000003. Three sets in a row share the
// patient_id s / 3 + 1, so the serial is what keeps their keys apart: sets 3, 4 and 5 all have
// patient_id 2 but serials ending in 1, 2 and 3.
QString serialOf(int set)
{
    return QStringLiteral("K00000%1").arg(set % 3 + 1, 2, 10, QLatin1Char('0'));
}

// Each set has two measurements of each eye; set s belongs to patient s mod patients.
bool fill(const QString& path, int sets, int patients, QString* error)
{
    const FieldCipher cipher(DeploymentSettings::fieldCipherPassphrase());
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
    db.setDatabaseName(path);
    // One transaction around all inserts, so SQLite need not sync to disk for each row. From here
    // on ok gates each step: after a failure the remaining inserts and the commit are skipped.
    bool ok = db.open() && db.transaction();
    {
        // The queries live in this inner block so that they are gone before the connection is
        // removed below; Qt warns about a connection still in use.
        QSqlQuery patient(db);
        ok = ok && patient.prepare(
                       QStringLiteral("INSERT INTO patients (study_ID, patient_birthday, "
                                      "subjective_prism_right, subjective_prism_left) VALUES (?, ?, ?, ?)"));
        for (int p = 0; ok && p < patients; ++p) {
            patient.addBindValue(cipher.encrypt(studyId(p)));
            // Days stop at 28, so each date exists in its month: patient 30 gets 03/07/2010.
            patient.addBindValue(cipher.encrypt(QStringLiteral("%1/%2/%3")
                                                    .arg(1 + p % 28, 2, 10, QLatin1Char('0'))
                                                    .arg(1 + p % 12, 2, 10, QLatin1Char('0'))
                                                    .arg(2010 + p % 15)));
            patient.addBindValue(p % 7 == 0 ? QStringLiteral("1.5") : QStringLiteral("-"));
            patient.addBindValue(QStringLiteral("-"));
            ok = patient.exec();
        }
        QSqlQuery result(db);
        // The order here and in the values below must match, because binding goes by position: 25
        // named columns, then zk1 to zk21, 46 in all.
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
                            "k1_diopter",
                            "k2_diopter",
                            "k1_axis",
                            "k2_axis",
                            "k_avg_mm",
                            "k_avg_diopter",
                            "k_cyl_diopter",
                            "k_cyl_axis",
                            "pupil"};
        for (int j = 1; j <= 21; ++j)
            columns << QStringLiteral("zk%1").arg(j);
        // Makes as many question marks as there are columns, so a new column needs no change here.
        ok = ok && result.prepare(
                       QStringLiteral("INSERT INTO results (%1) VALUES (%2)")
                           .arg(columns.join(QLatin1Char(',')),
                                QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(','))));
        int deviceResultId = 0;
        for (int s = 0; ok && s < sets; ++s) {
            // n gives eye and measurement: 0 is OD 1, 1 is OS 1, 2 is OD 2, 3 is OS 2. The second
            // pair is inserted last, which makes it the latest measurement of each eye for a query
            // that takes the highest id.
            for (int n = 0; ok && n < 4; ++n) {
                // The row's number over all sets drives the values, each through its own
                // remainder, so the data is the same on every run. Sphere goes from -3.0 to 3.0 in
                // steps of 0.25 and cylinder from 0 to -2.0.
                const int v = s * 4 + n;
                const double sphere = -3.0 + 0.25 * (v % 25);
                const double cylinder = -0.25 * (v % 9);
                const double k1 = 7.4 + 0.02 * (v % 30);
                // k2 is 0.1 to 0.29 less than k1, so its diopters are the larger and the
                // difference bound below is negative: v = 0 has 7.4 and 7.3, which give 45.61,
                // 46.23 and -0.62.
                const double k2 = k1 - 0.1 - 0.01 * (v % 20);
                // The patient_id and the study ID follow different rules: with the default 3000
                // patients, set 4 has patient_id 2 but the study ID STUDY-00004. Code that makes
                // keys for these rows has to repeat both.
                const QVariantList values{serialOf(s),
                                          1,
                                          ++deviceResultId,
                                          s / 3 + 1,
                                          n % 2 ? QStringLiteral("OS") : QStringLiteral("OD"),
                                          n / 2 + 1,
                                          QStringLiteral("%1/%2/2025 %3:%4:%5")
                                              .arg(1 + s % 28, 2, 10, QLatin1Char('0'))
                                              .arg(1 + s % 12, 2, 10, QLatin1Char('0'))
                                              .arg(8 + n, 2, 10, QLatin1Char('0'))
                                              .arg(s % 60, 2, 10, QLatin1Char('0'))
                                              .arg(v % 60, 2, 10, QLatin1Char('0')),
                                          cipher.encrypt(studyId(s % patients)),
                                          sphere,
                                          cylinder,
                                          (v * 7) % 180,
                                          sphere + cylinder / 2,
                                          v % 5 == 0 ? 1 : 0,
                                          v % 11 == 0 ? 3 : 0,
                                          k1,
                                          k2,
                                          337.5 / k1,
                                          337.5 / k2,
                                          (v * 13) % 180,
                                          (v * 13 + 90) % 180,
                                          (k1 + k2) / 2,
                                          337.5 / ((k1 + k2) / 2),
                                          337.5 / k1 - 337.5 / k2,
                                          (v * 13) % 180,
                                          3.0 + 0.1 * (v % 40)};
                for (const QVariant& value : values)
                    result.addBindValue(value);
                for (int j = 1; j <= 21; ++j)
                    result.addBindValue(0.01 * ((v + j) % 17) - 0.08);
                ok = result.exec();
                if (!ok)
                    *error = result.lastError().text();
            }
        }
        // With ok false the commit is skipped, and closing the connection drops the open
        // transaction.
        ok = ok && db.commit();
        if (!ok && error->isEmpty())
            *error = db.lastError().text();
    }
    db.close();
    // removeDatabase needs the last handle to be gone, hence the empty assignment.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));
    return ok;
}

// The measurement columns of the latest measurement of each eye of every set.
constexpr const char* kLatestMeasurements =
    "WITH latest AS (SELECT MAX(CASE eye WHEN 'OD' THEN id END) AS od, MAX(CASE eye WHEN 'OS' THEN id END) "
    "AS os FROM results GROUP BY patient_id, device_serial_number, reset_index) "
    "SELECT id, measurement_number, sphere, cylinder, axis, se, measure_mode, k_error_type, k1_mm, k2_mm, "
    "k1_diopter, k2_diopter, k1_axis, k2_axis, k_avg_mm, k_avg_diopter, k_cyl_diopter, k_cyl_axis, pupil, "
    "patient_id, reset_index, zk1, zk2, zk3, zk4, zk5, zk6, zk7, zk8, zk9, zk10, zk11, zk12, zk13, zk14, "
    "zk15, zk16, zk17, zk18, zk19, zk20, zk21 FROM results "
    "WHERE id IN (SELECT od FROM latest UNION ALL SELECT os FROM latest)";

// All three categories active; aberrometry with a guideline of its own.
QVariantMap allCategories()
{
    BVScreening store;
    store.useConfiguration(ScreeningDefaults::buildDefaultConfig());
    store.setCategoryActive(QStringLiteral("keratometry"), true);
    store.setCategoryActive(QStringLiteral("aberrometry"), true);
    QVariantList factors = store.defaultRiskFactors(QStringLiteral("aberrometry"));
    // toMap gives a copy, so the changed factor has to be written back to factors[0]. The list
    // must not be empty.
    QVariantMap rms = factors.first().toMap();
    rms.insert(QStringLiteral("cutoffLower"), 0.3);
    rms.insert(QStringLiteral("cutoffUpper"), 0.3);
    factors[0] = rms;
    store.createGuideline(QStringLiteral("aberrometry"),
                          QVariantMap{{QStringLiteral("id"), QStringLiteral("aberrometry_custom_1")},
                                      {QStringLiteral("name"), QStringLiteral("Custom 1")},
                                      {QStringLiteral("selected"), true},
                                      {QStringLiteral("editable"), true},
                                      {QStringLiteral("riskFactors"), factors}});
    return store.config();
}

void runBatch(const char* label, const QVariantList& records, bool allRecordsMode, const QString& path,
              const QVariantMap& config)
{
    // run() is called directly rather than on a thread of its own, so the worker's own share of
    // the work falls on this thread, where threadMs can measure it.
    ScreeningWorker worker;
    worker.setParams(records, allRecordsMode, path, 1, 0, 1, 3, config);
    QSignalSpy results(&worker, &ScreeningWorker::resultReady);
    QSignalSpy errors(&worker, &ScreeningWorker::error);
    QElapsedTimer wall;
    wall.start();
    const double cpuStart = CpuTime::threadMs();
    const double processCpuStart = CpuTime::processMs();
    worker.run();
    // The clocks are read before the results are tallied, so the hashing stays out of the times.
    const double cpuMs = CpuTime::threadMs() - cpuStart;
    const double processCpuMs = CpuTime::processMs() - processCpuStart;
    const double wallMs = wall.nsecsElapsed() / 1e6;
    int failed = 0;
    // The verdicts in the order they came, to compare them before and after a change.
    QCryptographicHash digest(QCryptographicHash::Sha1);
    // Argument 0 goes into the digest as a number and argument 1 as + or -, so a changed verdict
    // and a changed order both give another digest: 0 passed and 1 failed is hashed as 0+1-.
    for (const QVariantList& result : std::as_const(results)) {
        failed += result.at(1).toBool() ? 0 : 1;
        digest.addData(QByteArray::number(result.at(0).toInt()) + (result.at(1).toBool() ? "+" : "-"));
    }
    std::printf("%-12s %6lld records  %8.1f ms wall  %8.1f ms CPU (%8.1f ms all threads)  %9.0f records/s  "
                "(%d not passed, %lld errors, verdicts %s)\n",
                label, static_cast<long long>(results.count()), wallMs, cpuMs, processCpuMs,
                results.count() / (wallMs / 1000.0), failed, static_cast<long long>(errors.count()),
                digest.result().toHex().left(16).constData());
}
// The all-records batch in its steps, CPU time of each.
void runSplit(const QVariantList& records, const QString& path, const QVariantMap& config)
{
    // The store has the batch's configuration and does the evaluation. The worker is here for
    // prepareForScreening; its run() is not called.
    BVScreening store;
    store.useConfiguration(config);
    ScreeningWorker worker;
    worker.setParams(records, true, path, 1, 0, 1, 3, config);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("split"));
    db.setDatabaseName(path);
    // Connection options take effect when the connection opens, so they are set first. The steps
    // below need no write access.
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (!db.open())
        return;
    {
        const FieldCipher cipher(DeploymentSettings::fieldCipherPassphrase());
        double start = CpuTime::threadMs();
        // The sets drop duplicates, so a patient with several result sets is asked for once, while
        // keys and enciphered keep one entry per record, in step with records, for the loop by
        // index below.
        QSet<QString> studyIds;
        QSet<ScreeningBatchReader::SetKey> sets;
        QList<ScreeningBatchReader::SetKey> keys;
        QList<QString> enciphered;
        for (const QVariant& value : records) {
            const QVariantMap record = value.toMap();
            // Patients are looked up by the enciphered ID, which needs equal IDs to encipher to
            // equal text. This work counts as reading.
            enciphered.append(cipher.encrypt(record.value(QStringLiteral("studyID")).toString()));
            studyIds.insert(enciphered.last());
        }
        ScreeningBatchReader reader(db);
        for (const QVariant& value : records) {
            const QVariantMap record = value.toMap();
            keys.append(reader.setKey(record.value(QStringLiteral("patientId")).toInt(),
                                      record.value(QStringLiteral("serialNumber")).toString(),
                                      record.value(QStringLiteral("resetIndex")).toInt()));
            sets.insert(keys.last());
        }
        // A step that fails stops the ones after it. The loop below still runs on what was read,
        // and the printed line says that reading failed.
        const bool read =
            reader.readPatients(studyIds) && reader.readResultKeys({}) && reader.readLatestMeasurements(sets);
        const double reading = CpuTime::threadMs() - start;

        // Each record's rows are made, derived and evaluated in turn, as the worker does.
        double derived = 0;
        double evaluation = 0;
        int failed = 0;
        for (qsizetype i = 0; i < keys.size(); ++i) {
            // The worker works each patient's age out once, before the records: untimed.
            const auto* patient = reader.patient(enciphered[i]);
            // A patient that was not found gets the unknown age here and a prism of 0 on both eyes
            // below.
            const int age =
                patient ? PatientAge::months(cipher.decrypt(patient->birthday)) : PatientAge::unknownMonths;
            start = CpuTime::threadMs();
            // Stays empty for an eye without a measurement, which then goes to the worker as a
            // null pointer and is left out of the evaluation.
            std::optional<ScreeningMeasurement> right;
            std::optional<ScreeningMeasurement> left;
            if (const auto* latest = reader.latestMeasurements(keys[i])) {
                if (latest->right)
                    right = latest->right->toScreeningMeasurement();
                if (latest->left)
                    left = latest->left->toScreeningMeasurement();
            }
            worker.prepareForScreening(
                right ? &*right : nullptr, left ? &*left : nullptr,
                patient ? ScreeningDerivedValues::prismValue(patient->prismRight) : 0.0,
                patient ? ScreeningDerivedValues::prismValue(patient->prismLeft) : 0.0);
            // One clock reading ends the derived part and starts the evaluation, so no time falls
            // between the two.
            const double made = CpuTime::threadMs();
            derived += made - start;
            bool passed = true;
            for (const std::optional<ScreeningMeasurement>* eye : {&right, &left}) {
                // passes stands first in the && so that the second eye is evaluated even after the
                // first has failed; the other way round, the evaluation time would come out too
                // small. A record with no measured eye counts as passed.
                if (*eye)
                    passed = store.passes(**eye, age) && passed;
            }
            failed += passed ? 0 : 1;
            evaluation += CpuTime::threadMs() - made;
        }
        std::printf("all records, step by step (ms CPU): reading %.1f, derived values %.1f, evaluation %.1f "
                    "(%d not passed%s)\n",
                    reading, derived, evaluation, failed, read ? "" : ", reading failed");
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("split"));
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int sets = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int patients = argc > 2 ? std::atoi(argv[2]) : 3000;
    // Sets go round the patients by s % patients, so with no more patients than sets each patient
    // gets at least one. By default patients 0 to 999 get four sets and the other 2000 get three.
    if (sets <= 0 || patients <= 0 || patients > sets) {
        std::fprintf(stderr, "usage: bench_screening [result sets > 0] [patients, at most the sets]\n");
        return 2;
    }

    QTemporaryDir dir;
    {
        // The controller is destroyed at the end of this block, before fill opens the same file.
        DbController controller(dir.path());
        QSignalSpy done(&controller, &DbController::finished);
        controller.initializeDatabase();
        // value() returns an empty item when no signal came, which would look like success; hence
        // the count is checked as well.
        const QString status = done.value(0).value(0).toString();
        if (done.count() != 1 || !status.isEmpty()) {
            std::fprintf(stderr, "cannot create the database: %s\n", qPrintable(status));
            return 1;
        }
    }
    const QString path = DbController::databaseFilePath(dir.path());
    QString error;
    if (!fill(path, sets, patients, &error)) {
        std::fprintf(stderr, "cannot fill the database: %s\n", qPrintable(error));
        return 1;
    }

    const FieldCipher cipher(DeploymentSettings::fieldCipherPassphrase());
    QVariantList setRecords;
    // Repeats the formulas of fill, because these keys must equal the stored ones. The study IDs
    // are given in plain text here, while the table holds them enciphered.
    for (int s = 0; s < sets; ++s) {
        setRecords.append(QVariantMap{{QStringLiteral("studyID"), studyId(s % patients)},
                                      {QStringLiteral("patientId"), s / 3 + 1},
                                      {QStringLiteral("serialNumber"), serialOf(s)},
                                      {QStringLiteral("resetIndex"), 1}});
    }
    QVariantList patientRecords;
    for (int p = 0; p < patients; ++p)
        patientRecords.append(QVariantMap{{QStringLiteral("studyID"), studyId(p)}});

    std::printf("bench_screening: %d result sets (%d measurements), %d patients, all categories active\n",
                sets, sets * 4, patients);
    const QVariantMap config = allCategories();
    runBatch("all records", setRecords, true, path, config);
    runBatch("patients", patientRecords, false, path, config);
    runSplit(setRecords, path, config);
    // Gives two rows per set, one for each eye: 20000 for the default 10000 sets.
    const SqlitePeer::Run peer = SqlitePeer::run(path, kLatestMeasurements);
    std::printf("C API peer: the sets' latest measurements in one statement  %8.1f ms wall  %8.1f ms CPU  "
                "(%lld rows)\n",
                peer.wallMs, peer.cpuMs, peer.rows);
    return 0;
}
