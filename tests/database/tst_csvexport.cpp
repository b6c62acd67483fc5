// The CSV export: the file read back with Python's csv module, its header on a fresh and
// a migrated database, the cells of the unit conversions and of the basic model, the
// patient columns, selections, the screening columns, and the failures that must keep
// the previous export.
#include "dbcontroller.h"
#include "dbtestsupport.h"
#include "filesizelimit.h"
#include "patientsfolder.h"
#include "pythoncsv.h"
#include "screeningworker.h"
#include "syncfixtures.h"
#include "testenvironment.h"
#include "unwritablefolder.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlDatabase>
#include <QTest>
#include <QtConcurrent>

#include <memory>

using namespace DbTest;

namespace {
// The serial number of the ordinary results. Its first letter matters: the same values under a
// serial with a capital N are exported with dashes for keratometry, as unitsAndTheBasicModel()
// checks.
const QString kK = QStringLiteral("K0000001");

// The tests vary two settings here. Notation 0 writes minus cylinders and 1 plus cylinders;
// keratometry index 3 computes powers with 1.3375 and index 0 with 1.3315. A diopterPrecision of 0
// stands for quarter dioptre steps in these tests, 2 for steps of 0.01.
t_UnitDisplayOptions options(int cylinderNotation = 0, int keratometryIndex = 3)
{
    t_UnitDisplayOptions o;
    o.diopterPrecision = 0;
    o.axisPrecision = 0;
    o.cylinderNotation = cylinderNotation;
    o.eyeNotation = 0;
    o.keratometryUnit = 0;
    o.keratometryIndex = keratometryIndex;
    o.matchCurrentDevice = 0;
    o.vaNotation = 0;
    return o;
}

// One element of the export's selection. The study id is a QJsonValue so that a test can pass JSON
// null, which stands for results without a patient.
QJsonObject entry(int patientId, const QString& serial, int resetIndex, const QJsonValue& studyId)
{
    return QJsonObject{
        {"patientId", patientId}, {"serialNumber", serial}, {"resetIndex", resetIndex}, {"studyId", studyId}};
}

// The results part of the header in the column order of a newly created database. The stored
// reset_index is not exported, and the coefficients count from 0 here while the table counts from
// 1: the column zk7 is exported as zk6.
const QStringList kFreshResultsHeader = [] {
    QStringList names{"id",
                      "device_serial_number",
                      "patient_id",
                      "datetime",
                      "eye",
                      "measurement_number",
                      "acq_time",
                      "abe_cam_frame_rate",
                      "ker_cam_frame_rate",
                      "k_distance",
                      "uploaded",
                      "sphere",
                      "cylinder",
                      "axis",
                      "se",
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
                      "k_pupil",
                      "k_pupil_max",
                      "k_pupil_min",
                      "k_pupil_std",
                      "m",
                      "j0",
                      "j45",
                      "pupil",
                      "x_center",
                      "y_center",
                      "num_spots",
                      "m_chern"};
    for (int i = 0; i <= 20; ++i)
        names << QStringLiteral("zk%1").arg(i);
    names << "measure_mode"
          << "softwareVersion"
          << "is_fogging"
          << "study_ID"
          << "custom_id"
          << "device_result_id"
          << "expected_abe_count"
          << "expected_ker_count";
    return names;
}();

// The patient part follows the results part and starts with study_ID again, so a complete header
// holds that name twice. cell() has its nth argument for this.
const QStringList kPatientsHeader{"study_ID",
                                  "patient_name",
                                  "patient_birthday",
                                  "patient_gender",
                                  "patient_ethnicity",
                                  "patient_occupation",
                                  "patient_student_current_grade",
                                  "patient_academic_qualification",
                                  "patient_phone",
                                  "patient_email",
                                  "patient_address",
                                  "country",
                                  "organization_name",
                                  "organization_site",
                                  "glasses_sphere_right",
                                  "glasses_sphere_left",
                                  "glasses_cylinder_right",
                                  "glasses_cylinder_left",
                                  "glasses_axis_right",
                                  "glasses_axis_left",
                                  "glasses_se_right",
                                  "glasses_se_left",
                                  "glasses_add_right",
                                  "glasses_add_left",
                                  "glasses_prism_right",
                                  "glasses_prism_left",
                                  "glasses_va_near_right",
                                  "glasses_va_near_left",
                                  "glasses_va_near_bino",
                                  "glasses_va_far_right",
                                  "glasses_va_far_left",
                                  "glasses_va_far_bino",
                                  "subjective_sphere_right",
                                  "subjective_sphere_left",
                                  "subjective_cylinder_right",
                                  "subjective_cylinder_left",
                                  "subjective_axis_right",
                                  "subjective_axis_left",
                                  "subjective_se_right",
                                  "subjective_se_left",
                                  "subjective_add_right",
                                  "subjective_add_left",
                                  "subjective_prism_right",
                                  "subjective_prism_left",
                                  "subjective_va_near_right",
                                  "subjective_va_near_left",
                                  "subjective_va_near_bino",
                                  "subjective_va_far_right",
                                  "subjective_va_far_left",
                                  "subjective_va_far_bino",
                                  "uncorrected_va_right",
                                  "uncorrected_va_left",
                                  "uncorrected_va_bino",
                                  "eye_health_conditions",
                                  "other_eye_health_conditions",
                                  "correction_given",
                                  "additional_comments"};

// One risk factor as screening.json holds it. Below ageCutoffMonths the lower cut-off applies,
// from that age on, or with an unknown age, the upper one. Tests that are not about age give the
// same number twice, so that the result does not depend on the patient.
QVariantMap factor(const QString& id, const QString& variableKey, const QString& comparison, double lower,
                   double upper, int ageCutoffMonths = 60)
{
    return QVariantMap{{"id", id},
                       {"variableKey", variableKey},
                       {"comparison", comparison},
                       {"cutoffLower", lower},
                       {"cutoffUpper", upper},
                       {"ageCutoffMonths", ageCutoffMonths},
                       {"active", true}};
}

// A category with one selected guideline. With active false the guideline and its factors are
// still in the configuration, which lets a test show that a switched-off category is ignored even
// if its factors would fail.
QVariantMap category(bool active, const QVariantList& factors)
{
    const QVariantMap guideline{{"id", "g"},
                                {"name", "Test guideline"},
                                {"selected", true},
                                {"editable", true},
                                {"riskFactors", factors}};
    return QVariantMap{{"active", active}, {"guidelines", QVariantList{guideline}}};
}
} // namespace

// Tests of the CSV export from stored rows to finished file. A test writes results and patients by
// SQL, sets up screening through the settings and screening files if it needs it, calls exported()
// and looks up cells by result id. Screening must be configured before exported(), since the
// export reads those files while it runs. Each test row works in a folder and database of its own,
// so nothing carries over from one row to the next.
class TestCsvExport : public QObject
{
    Q_OBJECT

    std::unique_ptr<PatientsFolder> m_folder;
    // The patients folder handed to exportToCSV(), which writes patientDB.csv into it. Set by
    // init() for each row.
    QString m_dir;

    QString path() const { return m_folder->databasePath(); }
    QString csvPath() const { return m_dir + "/patientDB.csv"; }

    qint64 addResult(const QVariantMap& values)
    {
        // A complete, ordinary right-eye result, so that a test names only what it is about. All
        // results share serial, patient number and reset index by default, which makes them one
        // result set; a test that wants a second set changes patient_id.
        QVariantMap row{{"device_serial_number", kK},
                        {"patient_id", 1},
                        {"reset_index", 1},
                        {"datetime", "10/01/2026 10:00:00"},
                        {"eye", "OD"},
                        {"measurement_number", 1},
                        {"sphere", -1.25},
                        {"cylinder", -0.5},
                        {"axis", 90},
                        {"se", -1.5},
                        {"k_error_type", 0},
                        {"measure_mode", 0}};
        // Given values replace the defaults. An invalid QVariant is a value too: it replaces the
        // default and stores NULL, which the tests of lacking values rely on.
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            row.insert(it.key(), it.value());
        const qint64 id = insertRow(path(), "results", row);
        // QVERIFY returns without a value when it fails, which a function returning qint64 does
        // not allow, hence the lambda. The failure is recorded, but the caller carries on with id
        // 0.
        [&] {
            QVERIFY(id > 0);
        }();
        return id;
    }
    void addPatient(const QString& studyId, const QVariantMap& columns = {})
    {
        QVERIFY(m_folder->addPatient(studyId, columns));
    }
    void setScreeningMode(bool on)
    {
        // The settings are written to the file at the latest when this object is destroyed, at the
        // end of the function, so the export that follows reads the new value.
        QSettings settings(m_folder->appDataDir() + "/settings/settings.ini", QSettings::IniFormat);
        settings.setValue("SCREENING/SCREENING_MODE", on);
    }
    void setScreeningConfig(const QVariantMap& config)
    {
        // Succeeds as well when the folder is already there. The file is closed on return, so its
        // content is complete before the export opens it.
        QVERIFY(QDir().mkpath(m_folder->appDataDir() + "/screening"));
        QFile file(m_folder->appDataDir() + "/screening/screening.json");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(QJsonObject::fromVariantMap(config)).toJson());
    }

    // The records list's batch verdict of the result set of device patient 1.
    QList<bool> batchVerdicts(const QVariantMap& config, int keratometryIndex)
    {
        ScreeningWorker worker;
        worker.setParams({QVariantMap{{"patientId", 1}, {"serialNumber", kK}, {"resetIndex", 1}}}, true,
                         path(), 0, 0, 0, keratometryIndex, config);
        QList<bool> batch;
        connect(&worker, &ScreeningWorker::resultReady, [&batch](int, bool ok) { batch << ok; });
        // Called directly and not through a thread: the signals reach the lambda while run() is
        // working, so the list is complete when it returns.
        worker.run();
        return batch;
    }

    // Exports and reads the file back with Python; every record has the header's fields.
    QList<QStringList> exported(const t_UnitDisplayOptions& o = options(), const QJsonArray& selection = {})
    {
        QList<QStringList> records;
        // The checks sit in a lambda because the macros return without a value. After a failed
        // check the function still returns what was read so far, with the failure recorded.
        [&] {
            QVERIFY(DbController::exportToCSV(m_dir, o, selection));
            QString error;
            records = PythonCsv::read(csvPath(), &error);
            QVERIFY2(!records.isEmpty(), qPrintable(error));
            // A field whose comma or line break was not quoted would give its record more or fewer
            // fields than the header, and every later cell would move to a wrong column.
            for (const QStringList& record : std::as_const(records))
                QCOMPARE(record.size(), records.first().size());
        }();
        return records;
    }
    // The cell of a column (its first of that name) in the record of the result id.
    static QString cell(const QList<QStringList>& records, qint64 id, const QString& column, int nth = 0)
    {
        // Starting at -1 makes the first search begin at column 0, and each further one begins
        // behind the last hit. For "study_ID", nth 0 finds the column of the result and nth 1 the
        // column of the patient.
        int index = -1;
        for (int i = 0; i <= nth; ++i)
            index = records.first().indexOf(column, index + 1);
        // The id is the first field in the header of a fresh and of a migrated database alike, so
        // a record is recognised by its first field. The header itself is left out.
        for (const QStringList& record : records.mid(1)) {
            if (record.first() == QString::number(id))
                return index < 0 ? QStringLiteral("<no column>") : record.at(index);
        }
        // The two marker texts keep a missing record or column apart from an empty cell, which
        // several tests expect.
        return QStringLiteral("<no record>");
    }
    static QSet<QString> exportedIds(const QList<QStringList>& records)
    {
        // A set: neither the order of the records nor an id exported twice shows up in the
        // comparison.
        QSet<QString> out;
        for (const QStringList& record : records.mid(1))
            out.insert(record.first());
        return out;
    }
    // Results of device patients 1..count, one eye each.
    void addResults(int count)
    {
        // One recursive statement makes all rows, which is much quicker than one addResult() call
        // each. The patient numbers differ, so every result is a set of its own. The keratometry
        // columns are left to the table's defaults.
        QVERIFY(execSql(
            path(),
            {QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                            "INSERT INTO results (device_serial_number, patient_id, reset_index, datetime, "
                            "eye, measurement_number, sphere, cylinder, axis, se) SELECT 'K0000001', i, 1, "
                            "'10/01/2026 10:00:00', 'OD', 1, -1.25, -0.5, 90, -1.5 FROM n")
                 .arg(count)}));
    }
    // Puts known bytes where the export will write, so that a failed export can be shown to have
    // left the earlier file as it was.
    void writePreviousExport()
    {
        QFile previous(csvPath());
        QVERIFY(previous.open(QIODevice::WriteOnly));
        previous.write("previous export\n");
    }
    QByteArray exportFile() const
    {
        QFile file(csvPath());
        // An absent file reads as the marker text, so it cannot pass for an empty one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

private slots:
    void init()
    {
        // Runs before every data row as well, so each row starts with an empty database whose
        // result ids begin at 1. selection() depends on that.
        m_folder = std::make_unique<PatientsFolder>();
        QVERIFY(m_folder->isValid());
        m_dir = m_folder->dir();
    }
    void cleanup()
    {
        // The folder goes first, and with it the fixed clock. After that no named connection may
        // be left: an export or worker that forgot to remove its connection fails here, in the
        // test that caused it.
        m_folder.reset();
        QCOMPARE(QSqlDatabase::connectionNames(), QStringList());
    }

    // ---------------------------------------------------------------- format
    void escapeField_data()
    {
        // A field is quoted when it holds the separator, a quote or either line break character,
        // and a quote inside is doubled: a"b becomes "a""b". Spaces alone are no reason to quote.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("plain") << "abc"
                               << "abc";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("spaces stay bare") << "  "
                                          << "  ";
        QTest::newRow("comma") << "a,b"
                               << "\"a,b\"";
        QTest::newRow("quote") << "a\"b"
                               << "\"a\"\"b\"";
        QTest::newRow("line feed") << "a\nb"
                                   << "\"a\nb\"";
        QTest::newRow("carriage return") << "a\rb"
                                         << "\"a\rb\"";
    }
    void escapeField()
    {
        QFETCH(QString, field);
        QTEST(DbController::csvEscapeField(field, ','), "escaped");
    }

    void headerOfAFreshDatabaseAndAFieldThatNeedsQuotes()
    {
        // All the characters that need quoting in one field, with two spaces at its end. Reading
        // the file with an independent CSV reader shows that the text comes back unchanged, spaces
        // included.
        const QString awkward = "a,b \"c\"\nd\re  ";
        addPatient("P1", {{"additional_comments", awkward}});
        const qint64 id = addResult({{"study_ID", enc("P1")}});
        const auto records = exported();
        QCOMPARE(records.first(), kFreshResultsHeader + kPatientsHeader);
        // The header and one result: the line breaks inside the field must not be counted as new
        // records.
        QCOMPARE(records.size(), 2);
        QCOMPARE(cell(records, id, "additional_comments"), awkward);
    }

    void headerOfAMigratedDatabaseFollowsItsColumnOrder()
    {
        // A second environment beside the one of init(), because this test has to start from an
        // old file and m_folder already holds a current database.
        TestEnvironment env;
        const QString dir = env.appDataDir() + "/patients";
        // SQLite creates a missing file but not a missing folder, so the folder must exist before
        // the legacy statements run.
        QVERIFY(QDir().mkpath(dir + "/Databases"));
        QVERIFY(execSql(DbController::databaseFilePath(dir), legacyFile({{1, "P-17", "C1"}}, 10, false)));
        // The file exists already, so this call brings the legacy database up to date instead of
        // creating one.
        QVERIFY(SyncFixtures::createDatabase(dir));
        QVERIFY(DbController::exportToCSV(dir, options(), {}));
        QString error;
        const auto records = PythonCsv::read(dir + "/patientDB.csv", &error);
        // The header and the 10 legacy results, none lost or doubled when patients are joined to
        // them.
        QVERIFY2(records.size() == 11, qPrintable(error));

        QStringList expected;
        // The expected header is taken from the migrated table itself. In a row of table_info
        // field 1 is the column name. pdf_counter and reset_index are dropped and the coefficients
        // renumbered from 0, so zk1 is expected as zk0 and zk21 as zk20.
        for (const QVariantList& column :
             rows(DbController::databaseFilePath(dir), "PRAGMA table_info(results)")) {
            const QString name = column.at(1).toString();
            if (name != "pdf_counter" && name != "reset_index")
                expected << (QRegularExpression("^zk\\d+$").match(name).hasMatch()
                                 ? "zk" + QString::number(name.mid(2).toInt() - 1)
                                 : name);
        }
        expected << kPatientsHeader;
        QCOMPARE(records.first(), expected);
        QCOMPARE(records.first().mid(0, 2), (QStringList{"id", "device_result_id"}));
        // Sorted, both headers must be equal: a migrated database may order its columns
        // differently but must not lack one or add one. Sorting lists and not sets keeps the
        // second study_ID in the comparison.
        QStringList sortedFresh = kFreshResultsHeader + kPatientsHeader;
        QStringList sortedMigrated = records.first();
        sortedFresh.sort();
        sortedMigrated.sort();
        QCOMPARE(sortedMigrated, sortedFresh);
        for (const QStringList& record : records)
            QCOMPARE(record.size(), expected.size());
    }

    // ---------------------------------------------------------------- columns
    void unitsAndTheBasicModel()
    {
        // No corneal powers are given, only radii: the powers expected below have to be computed
        // by the export.
        const QVariantMap keratometry{{"k1_mm", 7.5},  {"k2_mm", 7.3},   {"k_avg_mm", 7.4},
                                      {"k1_axis", 10}, {"k2_axis", 100}, {"k_cyl_axis", 10},
                                      {"k_pupil", 4.5}};
        QVariantMap measured{{"sphere", -1.0}, {"cylinder", -2.0},   {"axis", 30},
                             {"se", -2.0},     {"pupil", 5.0},       {"num_spots", 20},
                             {"zk7", 0.3},     {"k_pupil_max", 5.0}, {"m", 0.25}};
        measured.insert(keratometry);
        // The same measurement under three serials, so any difference between the exported lines
        // comes from the serial alone. Only the capital N marks the basic model here; the
        // lower-case n is expected to export like the K serial.
        const qint64 k = addResult(measured);
        measured.insert("device_serial_number", "N1234567");
        const qint64 n = addResult(measured);
        measured.insert("device_serial_number", "n1234567");
        const qint64 lowerN = addResult(measured);

        const auto minus = exported(options(0, 3));
        QCOMPARE(cell(minus, k, "sphere"), QString("-1"));
        QCOMPARE(cell(minus, k, "k1_mm"), QString("7.5"));
        QCOMPARE(cell(minus, k, "k2_mm"), QString("7.3"));
        // Index 3 gives power = 337.5 / radius: 337.5 / 7.5 = 45 and 337.5 / 7.3 = 46.2329. The
        // corneal cylinder is their difference, 45 - 46.2329 = -1.23288.
        QCOMPARE(cell(minus, k, "k1_diopter"), QString("45"));
        QCOMPARE(cell(minus, k, "k2_diopter"), QString("46.2329"));
        QCOMPARE(cell(minus, k, "k_cyl_diopter"), QString("-1.23288"));
        QCOMPARE(cell(minus, k, "k_cyl_axis"), QString("10"));
        // Stored as zk7, exported as zk6.
        QCOMPARE(cell(minus, k, "zk6"), QString("0.3"));

        const auto plus = exported(options(1, 3));
        for (const qint64 id : {k, n, lowerN}) {
            // Changing to plus cylinders adds the cylinder to the sphere, turns its sign and moves
            // the axis by 90 degrees: -1 / -2 x 30 becomes -3 / +2 x 120. The spherical equivalent
            // stays -2, since -3 + 2 / 2 = -1 - 2 / 2, and m has no notation to change.
            QCOMPARE(cell(plus, id, "sphere"), QString("-3"));
            QCOMPARE(cell(plus, id, "cylinder"), QString("2"));
            QCOMPARE(cell(plus, id, "axis"), QString("120"));
            QCOMPARE(cell(plus, id, "se"), QString("-2"));
            QCOMPARE(cell(plus, id, "m"), QString("0.25"));
        }
        // The corneal cylinder follows the chosen notation too, its axis going from 10 to 100,
        // while the axis of the K1 meridian is a measured direction and stays 10.
        QCOMPARE(cell(plus, k, "k_cyl_diopter"), QString("1.23288"));
        QCOMPARE(cell(plus, k, "k_cyl_axis"), QString("100"));
        QCOMPARE(cell(plus, k, "k1_axis"), QString("10"));
        QCOMPARE(cell(plus, lowerN, "k_cyl_diopter"), QString("1.23288"));
        QCOMPARE(cell(plus, lowerN, "zk6"), QString("0.3"));

        // What the export leaves out for the basic model. The row holds the same stored values as
        // the K row, so a dash here shows that the serial decides and not a lacking value.
        QStringList blank{"k_error_type", "k1_mm",         "k2_mm",         "k_avg_mm",    "k1_diopter",
                          "k2_diopter",   "k_avg_diopter", "k_cyl_diopter", "k_cyl_axis",  "k1_axis",
                          "k2_axis",      "k_pupil",       "k_pupil_max",   "k_pupil_min", "k_pupil_std",
                          "pupil",        "x_center",      "y_center",      "num_spots",   "m_chern",
                          "measure_mode"};
        for (int i = 0; i <= 20; ++i)
            blank << QStringLiteral("zk%1").arg(i);
        for (const QString& column : std::as_const(blank))
            QVERIFY2(cell(plus, n, column) == "-", qPrintable(column));
        // The columns outside that list are still filled.
        QCOMPARE(cell(plus, n, "datetime"), QString("10/01/2026 10:00:00"));
    }

    void patientColumnsArePlainAndNeverFormulas()
    {
        // Values starting with characters that a spreadsheet may take for the start of a formula,
        // next to harmless ones. Those expected as text get an apostrophe in front.
        addPatient("+S1", {{"patient_name", "=HYPERLINK(\"http://x\")"},
                           {"patient_address", "@SUM(1)"},
                           {"additional_comments", "-5 and more"},
                           {"patient_birthday", "01/02/2020"},
                           {"glasses_sphere_right", "+1.25"},
                           {"patient_gender", "Female"}});
        const qint64 assigned = addResult({{"study_ID", enc("+S1")}});
        // Two kinds of results without patient data: one with a study id that no patient row has,
        // and one with no study id at all. Each has its own patient number and so its own result
        // set.
        const qint64 orphan = addResult({{"study_ID", enc("GONE")}, {"patient_id", 2}});
        const qint64 unassigned = addResult({{"patient_id", 3}});

        const auto records = exported();
        // The study id appears in the results part and again in the patient part, so both places
        // need the apostrophe.
        QCOMPARE(cell(records, assigned, "study_ID", 0), QString("'+S1"));
        QCOMPARE(cell(records, assigned, "study_ID", 1), QString("'+S1"));
        QCOMPARE(cell(records, assigned, "patient_name"), QString("'=HYPERLINK(\"http://x\")"));
        QCOMPARE(cell(records, assigned, "patient_address"), QString("'@SUM(1)"));
        // A leading sign alone does not bring an apostrophe: this comment, and the signed number
        // +1.25 below, are expected unchanged, so that numbers can still be read as numbers.
        QCOMPARE(cell(records, assigned, "additional_comments"), QString("-5 and more"));
        QCOMPARE(cell(records, assigned, "patient_birthday"), QString("01/02/2020"));
        QCOMPARE(cell(records, assigned, "glasses_sphere_right"), QString("+1.25"));
        QCOMPARE(cell(records, assigned, "patient_gender"), QString("Female"));
        // The patient exists but this column was not given, which reads as a dash. Without a
        // patient the same column is an empty cell, as checked for the unassigned result below.
        QCOMPARE(cell(records, assigned, "other_eye_health_conditions"), QString("-"));
        // A study id without its patient: the id in both columns, the rest empty.
        QCOMPARE(cell(records, orphan, "study_ID", 0), QString("GONE"));
        QCOMPARE(cell(records, orphan, "study_ID", 1), QString("GONE"));
        QCOMPARE(cell(records, orphan, "patient_name"), QString());
        QCOMPARE(cell(records, unassigned, "study_ID", 0), QString());
        QCOMPARE(cell(records, unassigned, "other_eye_health_conditions"), QString());
        // No cipher text in the file: beside its plain form it would give the key away.
        const QByteArray file = exportFile();
        QVERIFY(!file.contains(enc("+S1").toUtf8()));
        QVERIFY(!file.contains(enc("GONE").toUtf8()));
    }

    // ---------------------------------------------------------------- selection
    void selection_data()
    {
        QTest::addColumn<QJsonArray>("selection");
        QTest::addColumn<QStringList>("ids");
        const QJsonValue null(QJsonValue::Null);
        // The ids are those of the eleven results that selection() inserts, numbered in its
        // trailing comments. An empty selection means no restriction.
        QTest::newRow("everything") << QJsonArray()
                                    << QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"};
        // Patient number 0, serial "%" and reset index 0 each stand for "whatever the value", so
        // this entry takes all results of study id A, including the one with the lower-case
        // serial.
        QTest::newRow("patient row") << QJsonArray{entry(0, "%", 0, "A")}
                                     << QStringList{"1", "2", "3", "9", "10", "11"};
        QTest::newRow("result set of its patient")
            << QJsonArray{entry(1, kK, 1, "A")} << QStringList{"1", "2"};
        // Reset index 0 adds result 3, which differs from 1 and 2 only in its reset index 2.
        QTest::newRow("any reset index") << QJsonArray{entry(1, kK, 0, "A")} << QStringList{"1", "2", "3"};
        // The study id has to fit as well: results 1 to 3 belong to A, so asking for the same set
        // under B finds nothing.
        QTest::newRow("another patient's set") << QJsonArray{entry(1, kK, 1, "B")} << QStringList{};
        // A null and an empty study id mean the same, in the selection and in the table: result 5
        // has NULL, result 6 an empty text, and both rows find both.
        QTest::newRow("null study id") << QJsonArray{entry(3, kK, 1, null)} << QStringList{"5", "6"};
        QTest::newRow("empty study id") << QJsonArray{entry(3, kK, 1, "")} << QStringList{"5", "6"};
        QTest::newRow("two patient numbers")
            << QJsonArray{entry(1, kK, 1, "A"), entry(7, kK, 1, "A")} << QStringList{"1", "2", "10"};
        // The reset index belongs to its own patient number: patient 1 with index 2 is result 3,
        // patient 7 with index 1 is result 10. Were the numbers and the indices collected
        // separately and combined freely, results 1 and 2 would come in too.
        QTest::newRow("each reset index its own patient numbers")
            << QJsonArray{entry(1, kK, 2, "A"), entry(7, kK, 1, "A")} << QStringList{"3", "10"};
        // The entry with patient number 0 covers all patient numbers of that serial, index and
        // study id, so result 11 of patient 8 is added. Result 3 stays out for its reset index and
        // result 9 for its serial.
        QTest::newRow("patient 0 drops the numbers")
            << QJsonArray{entry(1, kK, 1, "A"), entry(7, kK, 1, "A"), entry(0, kK, 1, "A")}
            << QStringList{"1", "2", "10", "11"};
        // In an SQL LIKE pattern "_" stands for any character, and "K_00001" would find the
        // "KA00001" of result 7 too.
        QTest::newRow("underscore is no wildcard")
            << QJsonArray{entry(4, "K_00001", 1, null)} << QStringList{"8"};
        // Serials differing only in case are different devices: result 9 is stored as "k0000001",
        // and the row below finds it only in that spelling. SQL LIKE would ignore the case of
        // these letters.
        QTest::newRow("case counts") << QJsonArray{entry(5, kK, 1, "A")} << QStringList{};
        QTest::newRow("lower-case serial") << QJsonArray{entry(5, "k0000001", 1, "A")} << QStringList{"9"};
        QTest::newRow("study id case counts") << QJsonArray{entry(5, "k0000001", 1, "a")} << QStringList{};
        // "%" as the whole serial is the one wildcard, so both devices of patient 4 are found.
        QTest::newRow("percent is every serial")
            << QJsonArray{entry(4, "%", 1, null)} << QStringList{"7", "8"};
        // An entry without a study id key is not the same as one with null: it selects nothing.
        QTest::newRow("entry lacking a key")
            << QJsonArray{QJsonObject{{"patientId", 1}, {"serialNumber", kK}, {"resetIndex", 1}}}
            << QStringList{};
        // A selection with no usable entry must not be taken for an empty one, which would export
        // every result.
        QTest::newRow("not an object") << QJsonArray{"x", 3} << QStringList{};
        // An unusable entry is passed over and does not spoil the entry next to it.
        QTest::newRow("lacking and valid")
            << QJsonArray{QJsonObject{{"patientId", 2}}, entry(2, kK, 1, "B")} << QStringList{"4"};
    }
    void selection()
    {
        QFETCH(QJsonArray, selection);
        QFETCH(QStringList, ids);
        addPatient("A");
        addPatient("B");
        const QVariant a = enc("A");
        // The number behind each line is the id that the row gets in the new database and that
        // selection_data() refers to. Inserting or moving a line shifts the ids of all that
        // follow.
        addResult({{"patient_id", 1}, {"study_ID", a}});                                       // 1
        addResult({{"patient_id", 1}, {"study_ID", a}, {"eye", "OS"}});                        // 2
        addResult({{"patient_id", 1}, {"study_ID", a}, {"reset_index", 2}});                   // 3
        addResult({{"patient_id", 2}, {"study_ID", enc("B")}});                                // 4
        addResult({{"patient_id", 3}});                                                        // 5
        addResult({{"patient_id", 3}, {"study_ID", ""}, {"eye", "OS"}});                       // 6
        addResult({{"patient_id", 4}, {"device_serial_number", "KA00001"}});                   // 7
        addResult({{"patient_id", 4}, {"device_serial_number", "K_00001"}});                   // 8
        addResult({{"patient_id", 5}, {"device_serial_number", "k0000001"}, {"study_ID", a}}); // 9
        addResult({{"patient_id", 7}, {"study_ID", a}});                                       // 10
        addResult({{"patient_id", 8}, {"study_ID", a}});                                       // 11

        const auto records = exported(options(), selection);
        // The header is the same whatever is selected, also when no result is left.
        QCOMPARE(records.first(), kFreshResultsHeader + kPatientsHeader);
        QCOMPARE(exportedIds(records), QSet<QString>(ids.cbegin(), ids.cend()));
    }

    void deletedSelectionGivesTheHeaderOnly()
    {
        addResult({});
        QVERIFY(execSql(path(), {"DELETE FROM results"}));
        // The results were deleted after they had been selected. That is no failure: exported()
        // requires the export to succeed, and the file holds the header alone.
        const auto records = exported(options(), QJsonArray{entry(1, kK, 1, QJsonValue::Null)});
        QCOMPARE(records.size(), 1);
    }

    // ---------------------------------------------------------------- screening
    void screeningWithTheBuiltInConfiguration()
    {
        setScreeningMode(true);
        // Without a screening.json the export uses its built-in guidelines. A sphere of 1.50 lies
        // above the hyperopia cut-off of 1.00, so this result fails one factor and passes myopia.
        const qint64 id = addResult({{"sphere", 1.5}, {"cylinder", 0.0}, {"se", 1.5}});
        const auto records = exported();
        // The order of the screening columns: for each category its guideline, two columns per
        // factor (comparison and result) and the category's result, then the set's verdict as the
        // very last one. Aberrometry contributes no factor columns here.
        QStringList expected{"refraction_guideline"};
        for (const char* factor : {"hyperopia", "myopia", "astigmatism", "anisometropia"})
            expected << QStringLiteral("refraction_%1_comparator_cutoff_(value)").arg(factor)
                     << QStringLiteral("refraction_%1_result").arg(factor);
        expected << "refraction_result"
                 << "keratometry_guideline";
        for (const char* factor :
             {"flat_cornea", "steep_cornea", "corneal_astigmatism", "oblique_astigmatism", "anisometropia"})
            expected << QStringLiteral("keratometry_%1_comparator_cutoff_(value)").arg(factor)
                     << QStringLiteral("keratometry_%1_result").arg(factor);
        expected << "keratometry_result"
                 << "aberrometry_guideline"
                 << "aberrometry_result"
                 << "screening_result";
        const QStringList header = records.first();
        // Compared with the end of the header, so the screening columns must follow the patient
        // columns without a gap.
        QCOMPARE(header.mid(header.size() - expected.size()), expected);

        QCOMPARE(cell(records, id, "refraction_guideline"), QString("Modified Orinda (Brenvik Solo)"));
        QCOMPARE(cell(records, id, "refraction_hyperopia_comparator_cutoff_(value)"),
                 QString("> 1.00 (1.50)"));
        QCOMPARE(cell(records, id, "refraction_hyperopia_result"), QString("NOT PASS"));
        QCOMPARE(cell(records, id, "refraction_myopia_result"), QString("PASS"));
        // No other eye: the anisometropia factor was skipped.
        QCOMPARE(cell(records, id, "refraction_anisometropia_comparator_cutoff_(value)"), QString("-"));
        QCOMPARE(cell(records, id, "refraction_result"), QString("NOT PASS"));
        QCOMPARE(cell(records, id, "screening_result"), QString("NOT PASS"));
        // The categories from keratometry on were not screened and show dashes throughout. The
        // loop stops before the last column, the set's verdict, which is NOT PASS because of the
        // refraction.
        const int firstInactive = header.indexOf("keratometry_guideline");
        const QStringList line = records.at(1);
        for (int i = firstInactive; i < header.size() - 1; ++i)
            QVERIFY2(line.at(i) == "-", qPrintable(header.at(i)));
    }

    void obliqueFactorsMergeOnlyInTheirOrder_data()
    {
        QTest::addColumn<bool>("inOrder");
        QTest::newRow("first then second") << true;
        QTest::newRow("second then first") << false;
    }
    void obliqueFactorsMergeOnlyInTheirOrder()
    {
        QFETCH(bool, inOrder);
        setScreeningMode(true);
        // An oblique axis is a range, which the configuration expresses as two factors on the K2
        // axis. The export joins them into one pair of columns if the first is directly followed
        // by the second.
        QVariantList factors{factor("oblique_astigmatism_1", "finalK2axis", ">=", 30, 30),
                             factor("oblique_astigmatism_2", "finalK2axis", "<=", 60, 60)};
        if (!inOrder)
            std::reverse(factors.begin(), factors.end());
        // Added after the reversal, so it comes first in both rows and the oblique factors stay
        // next to each other.
        factors.prepend(factor("flat_cornea", "finalKavg_D", "<", 42, 42));
        setScreeningConfig({{"refraction", category(false, {})},
                            {"keratometry", category(true, factors)},
                            {"aberrometry", category(false, {})}});
        // The K2 axis of 45 lies between 30 and 60, so the merged factor fails. The mean radius
        // 7.4 mm gives 337.5 / 7.4 = 45.6 D, not below 42, so the flat cornea factor passes.
        const qint64 id = addResult(
            {{"k1_mm", 7.5}, {"k2_mm", 7.3}, {"k_avg_mm", 7.4}, {"k_cyl_diopter", -1.23}, {"k2_axis", 45}});
        const auto records = exported();
        const QString oblique = "keratometry_oblique_astigmatism_comparator_cutoff_(value)";
        // In reverse order the merged column must not appear at all.
        QCOMPARE(records.first().contains(oblique), inOrder);
        QCOMPARE(cell(records, id, "keratometry_guideline"), QString("Test guideline"));
        QCOMPARE(cell(records, id, "keratometry_flat_cornea_result"), QString("PASS"));
        if (inOrder) {
            QCOMPARE(cell(records, id, oblique), QString(">= 30 and <= 60 (45)"));
            QCOMPARE(cell(records, id, "keratometry_oblique_astigmatism_result"), QString("NOT PASS"));
            // The merged pair takes the place of its two factors, directly behind the factor
            // before them.
            QCOMPARE(records.first().indexOf(oblique),
                     records.first().indexOf("keratometry_flat_cornea_result") + 1);
        }
    }

    void ageOfTheResultSet_data()
    {
        QTest::addColumn<QString>("birthday");
        QTest::addColumn<QString>("comparison");
        // Today is 28/02/2024; below 48 months the cut-off is 1, from 48 on it is 3.
        QTest::newRow("no patient") << QString() << "> 3.00 (1.50)";
        QTest::newRow("two years old") << "28/02/2022"
                                       << "> 1.00 (1.50)";
        // An age of 0 months is a known age: it must take the lower cut-off and not be treated
        // like a missing birthday.
        QTest::newRow("born today") << "28/02/2024"
                                    << "> 1.00 (1.50)";
        QTest::newRow("one month old") << "28/01/2024"
                                       << "> 1.00 (1.50)";
        // A birthday that cannot be read counts as unknown, like no patient at all, and gets the
        // upper cut-off.
        QTest::newRow("not a date") << "someday"
                                    << "> 3.00 (1.50)";
    }
    void ageOfTheResultSet()
    {
        QFETCH(QString, birthday);
        setScreeningMode(true);
        // One factor with two cut-offs makes the age visible in the cell: 1 below 48 months, 3
        // otherwise.
        setScreeningConfig({{"refraction", category(true, {factor("hyperopia", "finalS", ">", 1, 3, 48)})}});
        QVariantMap result{{"sphere", 1.5}, {"cylinder", 0.0}};
        // A null text marks the row without a patient; its result then has no study id either.
        if (!birthday.isNull()) {
            addPatient("P", {{"patient_birthday", birthday}});
            result.insert("study_ID", enc("P"));
        }
        const qint64 id = addResult(result);
        QTEST(cell(exported(), id, "refraction_hyperopia_comparator_cutoff_(value)"), "comparison");
    }

    // Results of one set assigned to patients of different ages: the set's age is that of
    // its first result, the lowest measurement number, the right eye on a tie.
    void theSetsAgeIsThatOfItsFirstResult_data()
    {
        QTest::addColumn<int>("rightMeasurement");
        QTest::addColumn<int>("leftMeasurement");
        QTest::addColumn<QString>("comparison");
        // The right eye's patient is 24 months old (cut-off 1), the left eye's 72 (3).
        QTest::newRow("the right eye first") << 1 << 2 << "> 1.00 (1.50)";
        QTest::newRow("the left eye first") << 2 << 1 << "> 3.00 (1.50)";
        QTest::newRow("a tie: the right eye") << 1 << 1 << "> 1.00 (1.50)";
    }
    void theSetsAgeIsThatOfItsFirstResult()
    {
        QFETCH(int, rightMeasurement);
        QFETCH(int, leftMeasurement);
        setScreeningMode(true);
        setScreeningConfig({{"refraction", category(true, {factor("hyperopia", "finalS", ">", 1, 3, 48)})}});
        addPatient("Young", {{"patient_birthday", "28/02/2022"}});
        addPatient("Old", {{"patient_birthday", "28/02/2018"}});
        // Serial, patient number and reset index stay at their defaults, so both eyes are one
        // result set although their study ids name two patients.
        const auto add = [&](const QString& study, const QString& eye, int measurement) {
            return addResult({{"study_ID", enc(study)},
                              {"eye", eye},
                              {"measurement_number", measurement},
                              {"sphere", 1.5},
                              {"cylinder", 0.0}});
        };
        const qint64 right = add("Young", "OD", rightMeasurement);
        const qint64 left = add("Old", "OS", leftMeasurement);
        const auto records = exported();
        // Both results must show the same cut-off. If each used the age of its own patient, the
        // right eye would show 1.00 and the left 3.00 in every row.
        for (const qint64 id : {right, left})
            QTEST(cell(records, id, "refraction_hyperopia_comparator_cutoff_(value)"), "comparison");
    }

    // A result whose eye is neither OD nor OS is screened alone: it is no partner of the
    // set's other eye and has no say in the set's verdict.
    void aResultOfNoKnownEyePairsWithNothing()
    {
        setScreeningMode(true);
        setScreeningConfig({{"refraction", category(true, {factor("anisometropia", "finalSE", ">", 0.5, 0.5),
                                                           factor("myopia", "finalS", "<", -2, -2)})}});
        // Paired with the unknown eye, this result would show a difference of 3.00 and fail; a
        // dash shows that they were not paired.
        const qint64 right = addResult({{"eye", "OD"}, {"sphere", 0.0}, {"cylinder", 0.0}});
        const qint64 unknown = addResult({{"eye", "XX"}, {"sphere", -3.0}, {"cylinder", 0.0}});
        const qint64 alone =
            addResult({{"patient_id", 2}, {"eye", "XX"}, {"sphere", 0.0}, {"cylinder", 0.0}});
        const auto records = exported();
        const QString aniso = "refraction_anisometropia_comparator_cutoff_(value)";
        for (const qint64 id : {right, unknown})
            QCOMPARE(cell(records, id, aniso), QString("-"));
        // The result is still judged by itself: -3 lies below the myopia cut-off of -2. The set's
        // verdict comes from the right eye and passes, and it is written to every result of the
        // set, this one included.
        QCOMPARE(cell(records, unknown, "refraction_result"), QString("NOT PASS"));
        QCOMPARE(cell(records, right, "screening_result"), QString("PASS"));
        QCOMPARE(cell(records, unknown, "screening_result"), QString("PASS"));
        // A set with neither a right nor a left eye has nothing to take a verdict from, which
        // reads as a dash and not as a pass.
        QCOMPARE(cell(records, alone, "screening_result"), QString("-"));
    }

    void eyesOfAResultSetPairByMeasurementNumber()
    {
        setScreeningMode(true);
        setScreeningConfig({{"refraction", category(true, {factor("anisometropia", "finalSE", ">", 0.5, 0.5),
                                                           factor("strabismus", "prism", ">", 2.5, 2.5)})}});
        addPatient("P", {{"subjective_prism_right", "2"}, {"subjective_prism_left", "3"}});
        const QVariant p = enc("P");
        // The stored se keeps the same default in every row, so the differences expected below
        // cannot come from it; they follow from sphere and cylinder.
        const auto add = [&](const QString& eye, int measurement, double sphere) {
            return addResult({{"study_ID", p},
                              {"eye", eye},
                              {"measurement_number", measurement},
                              {"sphere", sphere},
                              {"cylinder", 0.0}});
        };
        // Three right eyes and two left ones. The pairs are formed from the latest backwards:
        // right 3 with left 2 differ by |-1 - 0| = 1.00, right 2 with left 1 by |-2 - 1| = 3.00,
        // and right 1 is left over. Pairing equal measurement numbers would give 4.00 and 2.00
        // instead.
        const qint64 od1 = add("OD", 1, -3);
        const qint64 os1 = add("OS", 1, 1);
        const qint64 od2 = add("OD", 2, -2);
        const qint64 os2 = add("OS", 2, 0);
        const qint64 od3 = add("OD", 3, -1);
        // A second set with a right eye only, passing.
        const qint64 alone = addResult({{"patient_id", 2}, {"sphere", 0.0}, {"cylinder", 0.0}});

        const auto records = exported();
        const QString aniso = "refraction_anisometropia_comparator_cutoff_(value)";
        const QString prism = "refraction_strabismus_comparator_cutoff_(value)";
        QCOMPARE(cell(records, od3, aniso), QString("> 0.50 (1.00)"));
        QCOMPARE(cell(records, os2, aniso), QString("> 0.50 (1.00)"));
        QCOMPARE(cell(records, od2, aniso), QString("> 0.50 (3.00)"));
        QCOMPARE(cell(records, os1, aniso), QString("> 0.50 (3.00)"));
        QCOMPARE(cell(records, od1, aniso), QString("-"));
        // Without a partner the factor is skipped, so its result is a dash too, neither passed nor
        // failed.
        QCOMPARE(cell(records, od1, "refraction_anisometropia_result"), QString("-"));
        // Each result with its own eye's prism, a result without a partner too.
        for (const qint64 id : {od1, od2, od3})
            QCOMPARE(cell(records, id, prism), QString("> 2.50 (2.00)"));
        for (const qint64 id : {os1, os2})
            QCOMPARE(cell(records, id, prism), QString("> 2.50 (3.00)"));
        // 3 prism dioptres lie above 2.5 for the left eye. The right eye's 2 would pass, so mixing
        // up the eyes changes the result.
        QCOMPARE(cell(records, os1, "refraction_strabismus_result"), QString("NOT PASS"));
        // The set's verdict: its latest pair, anisometropic.
        for (const qint64 id : {od1, os1, od2, os2, od3})
            QCOMPARE(cell(records, id, "screening_result"), QString("NOT PASS"));
        // The failing set of patient 1 does not affect this one. A single right eye is enough for
        // a verdict.
        QCOMPARE(cell(records, alone, "screening_result"), QString("PASS"));
        QCOMPARE(cell(records, alone, aniso), QString("-"));
    }

    // The records list's batch and the export screen the same corneal power: the one
    // of the stored radius with the keratometric index chosen, whatever power is stored.
    void batchAndExportAgreeOnCornealPower_data()
    {
        QTest::addColumn<double>("radiusMm");
        QTest::addColumn<double>("storedPower");
        QTest::addColumn<int>("keratometryIndex");
        QTest::addColumn<bool>("passed");
        // The factor fails below 42 D. 337.5 / 8.1 = 41.67 fails although the stored 43 would
        // pass; the next row is the reverse, with a computed 45 that passes and a stored 41 that
        // would fail.
        QTest::newRow("41.67 D, stored 43.00 D") << 8.1 << 43.0 << 3 << false;
        QTest::newRow("45.00 D, stored 41.00 D") << 7.5 << 41.0 << 3 << true;
        QTest::newRow("41.67 D as stored") << 8.1 << 337.5 / 8.1 << 3 << false;
        // The same radius on either side of the cut-off: 331.5 / 7.9 = 41.96 fails, 337.5 / 7.9 =
        // 42.72 passes. Each row stores the power of the other index, so using the stored power
        // gives the wrong verdict in both.
        QTest::newRow("7.9 mm at 1.3315: 41.96 D") << 7.9 << 337.5 / 7.9 << 0 << false;
        QTest::newRow("7.9 mm at 1.3375: 42.72 D") << 7.9 << 331.5 / 7.9 << 3 << true;
    }
    void batchAndExportAgreeOnCornealPower()
    {
        QFETCH(double, radiusMm);
        QFETCH(double, storedPower);
        QFETCH(int, keratometryIndex);
        QFETCH(bool, passed);
        const QVariantMap config{
            {"keratometry", category(true, {factor("flat_cornea", "finalKavg_D", "<", 42.0, 42.0)})}};
        setScreeningMode(true);
        setScreeningConfig(config);
        // All radii and the cylinder are given, because a lacking one would take keratometry out
        // of the screening and every row would pass.
        const qint64 id = addResult({{"k_avg_mm", radiusMm},
                                     {"k_avg_diopter", storedPower},
                                     {"k1_mm", radiusMm},
                                     {"k2_mm", radiusMm},
                                     {"k_cyl_diopter", 0.0}});
        // The batch gets the configuration as an argument, the export reads the same one from the
        // file; both must come to the same verdict.
        QCOMPARE(batchVerdicts(config, keratometryIndex), QList<bool>{passed});
        QCOMPARE(cell(exported(options(0, keratometryIndex)), id, "screening_result"),
                 QString(passed ? "PASS" : "NOT PASS"));
    }

    // A value the stored record lacks (NULL) is unavailable to the records list's batch
    // and to the export alike, as on the result cards: its factors are not judged,
    // where a stored 0 is.
    void batchAndExportSkipWhatTheRecordLacks_data()
    {
        QTest::addColumn<QString>("categoryName");
        QTest::addColumn<QVariantMap>("riskFactor");
        QTest::addColumn<QVariantMap>("columns");
        QTest::addColumn<QString>("factorColumn");
        QTest::addColumn<bool>("passed");
        // The comparison is turned round on purpose: a lacking sphere that was read as 0 would lie
        // below 0.5 and fail, so a pass shows that it was not judged.
        const QVariantMap belowHalf = factor("hyperopia", "finalS", "<", 0.5, 0.5);
        const QVariantMap flat = factor("flat_cornea", "finalKavg_D", "<", 42.0, 42.0);
        const QVariantMap keratometry{
            {"k1_mm", 7.5}, {"k2_mm", 7.5}, {"k_avg_mm", 7.5}, {"k_cyl_diopter", 0.0}};
        // Works on a copy, so the shared set of radii stays complete for the next row.
        const auto with = [](QVariantMap columns, const QString& column, const QVariant& value) {
            columns.insert(column, value);
            return columns;
        };
        // A stored 0 is a real measurement: 0 < 0.5 fails.
        QTest::newRow("sphere 0 is judged")
            << "refraction" << belowHalf << QVariantMap{{"sphere", 0.0}, {"cylinder", 0.0}}
            << "refraction_hyperopia_result" << false;
        QTest::newRow("sphere lacking")
            << "refraction" << belowHalf << QVariantMap{{"sphere", QVariant()}, {"cylinder", 0.0}}
            << "refraction_hyperopia_result" << true;
        // The sphere of 0 would fail if judged. A lacking axis makes the whole refraction
        // unavailable, even though the cylinder is 0.
        QTest::newRow("axis lacking") << "refraction" << belowHalf
                                      << QVariantMap{{"sphere", 0.0}, {"cylinder", 0.0}, {"axis", QVariant()}}
                                      << "refraction_hyperopia_result" << true;
        // 337.5 / 9.0 = 37.5 D lies below 42 and fails. It is the counterpart of the last row,
        // which has the same radius but no cylinder.
        QTest::newRow("flat radius is judged") << "keratometry" << flat << with(keratometry, "k_avg_mm", 9.0)
                                               << "keratometry_flat_cornea_result" << false;
        QTest::newRow("mean radius lacking")
            << "keratometry" << flat << with(keratometry, "k_avg_mm", QVariant())
            << "keratometry_flat_cornea_result" << true;
        // The flat radius is there, yet without the cylinder the keratometry is incomplete and
        // none of it is judged.
        QTest::newRow("cylinder lacking")
            << "keratometry" << flat << with(with(keratometry, "k_avg_mm", 9.0), "k_cyl_diopter", QVariant())
            << "keratometry_flat_cornea_result" << true;
    }
    void batchAndExportSkipWhatTheRecordLacks()
    {
        QFETCH(QString, categoryName);
        QFETCH(QVariantMap, riskFactor);
        QFETCH(QVariantMap, columns);
        QFETCH(QString, factorColumn);
        QFETCH(bool, passed);
        const QVariantMap config{{categoryName, category(true, {riskFactor})}};
        setScreeningMode(true);
        setScreeningConfig(config);
        const qint64 id = addResult(columns);
        QCOMPARE(batchVerdicts(config, 3), QList<bool>{passed});
        const auto records = exported();
        QCOMPARE(cell(records, id, "screening_result"), QString(passed ? "PASS" : "NOT PASS"));
        // In every passing row of this test the factor was not judged, so its cell is a dash,
        // while the set's verdict still reads PASS: with no factor failed the set passes.
        QCOMPARE(cell(records, id, factorColumn), QString(passed ? "-" : "NOT PASS"));
    }

    // The measure mode and the keratometry error are whole numbers as the export, the
    // report and the screens read them, in the records list's batch too: a stored
    // fraction rounds, a value beyond 32 bits converts the same way on every path.
    void batchAndExportReadTheModeAndErrorAlike_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QVariant>("passed"); // invalid: only the agreement is checked
        // A flat cornea fails unless keratometry is left out: a refraction-only result
        // (mode 1) or a keratometry error (not 0).
        QTest::newRow("error 0.6 is 1") << "k_error_type" << QVariant(0.6) << QVariant(true);
        // Rounded to 0 the error is gone, keratometry is judged, and the cornea of 337.5 / 9.0 =
        // 37.5 D fails. Cutting off the fraction would give the same here, but not for 0.6 in the
        // row before.
        QTest::newRow("error 0.4 is 0") << "k_error_type" << QVariant(0.4) << QVariant(false);
        QTest::newRow("error -0.6 is -1") << "k_error_type" << QVariant(-0.6) << QVariant(true);
        // 2^32 has 32 zero bits at its low end, so as a 32-bit number it is 0, no error, and the
        // flat cornea is judged.
        QTest::newRow("error 2^32") << "k_error_type" << QVariant(4294967296.0) << QVariant(false);
        // Beyond the range of 64-bit integers as well. The row sets no expected verdict and asks
        // only that both paths agree.
        QTest::newRow("error 1e20") << "k_error_type" << QVariant(1e20) << QVariant();
        QTest::newRow("mode 0.6 is refraction only") << "measure_mode" << QVariant(0.6) << QVariant(true);
        // Rounds to 2, a mode with keratometry, so the cornea is judged and fails. Cut off to 1 it
        // would be left out.
        QTest::newRow("mode 1.6 is keratometry only") << "measure_mode" << QVariant(1.6) << QVariant(false);
        // Its low 32 bits are 1, the refraction-only mode, so nothing is judged and the result
        // passes.
        QTest::newRow("mode 2^32 + 1") << "measure_mode" << QVariant(4294967297.0) << QVariant(true);
        QTest::newRow("mode -1e20") << "measure_mode" << QVariant(-1e20) << QVariant();
    }
    void batchAndExportReadTheModeAndErrorAlike()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, stored);
        QFETCH(QVariant, passed);
        const QVariantMap config{
            {"keratometry", category(true, {factor("flat_cornea", "finalKavg_D", "<", 42.0, 42.0)})}};
        setScreeningMode(true);
        setScreeningConfig(config);
        // The column under test comes last in the list and replaces the default of addResult().
        const qint64 id = addResult(
            {{"k1_mm", 9.0}, {"k2_mm", 9.0}, {"k_avg_mm", 9.0}, {"k_cyl_diopter", 0.0}, {column, stored}});
        const QList<bool> batch = batchVerdicts(config, 3);
        // Checked before first() is used below, which needs a list that is not empty.
        QCOMPARE(batch.size(), 1);
        // The batch's verdict is the yardstick for the export, so this comparison also holds for
        // rows without an expected verdict.
        QCOMPARE(cell(exported(), id, "screening_result"), QString(batch.first() ? "PASS" : "NOT PASS"));
        if (passed.isValid())
            QCOMPARE(batch.first(), passed.toBool());
    }

    // The export reads the screening file and never repairs it: that is the screens'
    // store's work. Without a usable file it screens with the built-in guidelines.
    void theExportOnlyReadsTheScreeningFile_data()
    {
        QTest::addColumn<QByteArray>("content"); // null: no file
        QTest::newRow("no file") << QByteArray();
        // Broken off in the middle, as after an interrupted write.
        QTest::newRow("not JSON") << QByteArray("{\"refraction\": {\"active\": tr");
        // Valid JSON whose category is a text and not an object, so parsing alone does not reveal
        // the problem.
        QTest::newRow("categories of the wrong shape") << QByteArray("{\"refraction\": \"on\"}");
    }
    void theExportOnlyReadsTheScreeningFile()
    {
        QFETCH(QByteArray, content);
        const QString file = m_folder->appDataDir() + "/screening/screening.json";
        // A null array means that no file is written; isNull() tells it apart from an empty file.
        if (!content.isNull()) {
            QVERIFY(QDir().mkpath(m_folder->appDataDir() + "/screening"));
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(content);
        }
        setScreeningMode(true);
        const qint64 id = addResult({});
        QCOMPARE(cell(exported(), id, "refraction_guideline"), QString("Modified Orinda (Brenvik Solo)"));
        QFile in(file);
        // The file must neither appear where there was none nor vanish where there was one. Its
        // bytes are then compared with what was written, unusable content included.
        QCOMPARE(in.exists(), !content.isNull());
        if (!content.isNull()) {
            QVERIFY(in.open(QIODevice::ReadOnly));
            QCOMPARE(in.readAll(), content);
        }
        // Setting an unusable file aside under another name would change the folder too, so no
        // such copy may exist.
        QVERIFY(!QFile::exists(file + ".invalid"));
    }

    void screeningModeOffAddsNoColumns()
    {
        setScreeningMode(false);
        addResult({});
        QCOMPARE(exported().first(), kFreshResultsHeader + kPatientsHeader);
    }

    // ---------------------------------------------------------------- failures
    void failuresKeepThePreviousExport()
    {
        addResult({});
        writePreviousExport();
        // With the database moved away the export cannot open it. SQLite would create an empty
        // file on an ordinary open, which the check further down rules out.
        QVERIFY(QFile::rename(path(), path() + ".away"));
        QVERIFY(!DbController::exportToCSV(m_dir, options(), {}));
        QCOMPARE(exportFile(), QByteArray("previous export\n"));
        QVERIFY(!QFile::exists(path())); // the export never creates a database
        // Put back, so that in the second half the folder that cannot be written is the sole cause
        // of the failure.
        QVERIFY(QFile::rename(path() + ".away", path()));

        UnwritableFolder folder(m_dir);
        // Some systems and users, such as root, ignore write protection. The first half has been
        // checked by then.
        if (!folder.isUnwritable())
            QSKIP("This file system lets the test user write anywhere");
        QVERIFY(!DbController::exportToCSV(m_dir, options(), {}));
        QCOMPARE(exportFile(), QByteArray("previous export\n"));
    }

    void aFullDiskFailsTheExport()
    {
        // The test relies on 300 lines being larger than the 64 KiB allowed below, so that the
        // export gets stuck while writing and not before it begins.
        addResults(300);
        writePreviousExport();
        // Declared outside the block, since the result is checked once the limit object is gone.
        // It starts as true, so it cannot look like the expected failure by itself.
        bool written = true;
        {
            FileSizeLimit limit(64 * 1024); // beyond the database's shared-memory file
            QVERIFY(limit.isSet());
            written = DbController::exportToCSV(m_dir, options(), {});
        }
        QVERIFY(!written);
        QCOMPARE(exportFile(), QByteArray("previous export\n"));
        // The pattern also finds names with something appended, so a partly written temporary file
        // left beside the export would fail the test.
        QCOMPARE(QDir(m_dir).entryList({"patientDB.csv*"}, QDir::Files), QStringList{"patientDB.csv"});
    }

    void exportsAtTheSameTimeEachWriteTheWholeFile()
    {
        addResults(200);
        // An export made alone gives the bytes that the simultaneous ones are compared with.
        QVERIFY(DbController::exportToCSV(m_dir, options(), {}));
        const QByteArray single = exportFile();
        QList<QFuture<bool>> exports;
        // The exports run on pool threads while sharing one folder, one database and one target
        // file, so connections and temporary files must not get in each other's way.
        for (int i = 0; i < 4; ++i)
            exports << QtConcurrent::run([this] { return DbController::exportToCSV(m_dir, options(), {}); });
        // result() waits for its export, so the file is read after all four have finished and each
        // has reported success.
        for (QFuture<bool>& future : exports)
            QVERIFY(future.result());
        // Equal bytes show that no export left a shortened file or one mixed with another's lines.
        QCOMPARE(exportFile(), single);
        QCOMPARE(QDir(m_dir).entryList({"patientDB.csv*"}, QDir::Files), QStringList{"patientDB.csv"});
    }

    // A set with results of one eye only takes its verdict from that eye's latest
    // result (the highest measurement number), not from its earliest or from all.
    void aOneEyeSetIsScreenedFromItsLatestResult_data()
    {
        QTest::addColumn<QString>("eye");
        QTest::newRow("right eye only") << "OD";
        QTest::newRow("left eye only") << "OS";
    }
    void aOneEyeSetIsScreenedFromItsLatestResult()
    {
        QFETCH(QString, eye);
        setScreeningMode(true);
        setScreeningConfig({{"refraction", category(true, {factor("myopia", "finalS", "<", -5, -5)})}});
        // Only the earlier result fails, -6 being below -5. A verdict taken from the first or from
        // all results would be NOT PASS.
        const qint64 earlier = addResult({{"eye", eye}, {"measurement_number", 1}, {"sphere", -6.0}});
        const qint64 latest = addResult({{"eye", eye}, {"measurement_number", 2}, {"sphere", 0.0}});
        const auto records = exported();
        QCOMPARE(cell(records, earlier, "refraction_result"), QString("NOT PASS"));
        QCOMPARE(cell(records, latest, "refraction_result"), QString("PASS"));
        // The verdict is the set's, so the earlier result shows PASS next to its own failed
        // refraction.
        for (const qint64 id : {earlier, latest})
            QCOMPARE(cell(records, id, "screening_result"), QString("PASS"));
    }

    // A result without a partner in its set (its eye has more results than the other) is
    // screened with its own eye's prism and no anisometropia, whichever eye it is.
    void aResultWithoutPartnerKeepsItsOwnEye_data()
    {
        QTest::addColumn<QString>("eye");
        QTest::addColumn<QString>("prism");
        QTest::addColumn<QString>("result");
        // The prism tells the eyes apart: 2 on the right passes the cut-off of 2.5, 3 on the left
        // does not. A left result treated as a right one would show 2.00 and pass.
        QTest::newRow("right eye") << "OD"
                                   << "> 2.50 (2.00)"
                                   << "PASS";
        QTest::newRow("left eye") << "OS"
                                  << "> 2.50 (3.00)"
                                  << "NOT PASS";
    }
    void aResultWithoutPartnerKeepsItsOwnEye()
    {
        QFETCH(QString, eye);
        setScreeningMode(true);
        setScreeningConfig({{"refraction", category(true, {factor("anisometropia", "finalSE", ">", 0.5, 0.5),
                                                           factor("strabismus", "prism", ">", 2.5, 2.5)})}});
        addPatient("P", {{"subjective_prism_right", "2"}, {"subjective_prism_left", "3"}});
        const QString otherEye = eye == "OD" ? "OS" : "OD";
        const auto add = [&](const QString& resultEye, int measurement, double sphere) {
            return addResult({{"study_ID", enc("P")},
                              {"eye", resultEye},
                              {"measurement_number", measurement},
                              {"sphere", sphere},
                              {"cylinder", 0.0}});
        };
        // The latest results pair up, number 2 of this eye with the only one of the other, so
        // number 1 is left over. Its sphere of -3 would fail the anisometropia factor at once if
        // it had been paired.
        const qint64 alone = add(eye, 1, -3);
        add(eye, 2, 0);
        add(otherEye, 1, 0);
        const auto records = exported();
        QCOMPARE(cell(records, alone, "refraction_anisometropia_comparator_cutoff_(value)"), QString("-"));
        QTEST(cell(records, alone, "refraction_strabismus_comparator_cutoff_(value)"), "prism");
        QTEST(cell(records, alone, "refraction_strabismus_result"), "result");
    }

    // The set's verdict is that of its latest pair, not of an earlier one, and a
    // switched-off category has no say in it.
    void theSetsVerdictIsItsLatestPairsInTheActiveCategories_data()
    {
        QTest::addColumn<double>("earlierLeftSphere");
        QTest::addColumn<double>("latestLeftSphere");
        QTest::addColumn<QString>("verdict");
        // The right eyes are 0 throughout, so a left sphere of -2 makes a difference of 2.00,
        // above 0.5, in the pair it belongs to. The two rows swap the failing pair, so a verdict
        // from any failed pair would get the first row wrong.
        QTest::newRow("only the earlier pair differs") << -2.0 << 0.0 << "PASS";
        QTest::newRow("only the latest pair differs") << 0.0 << -2.0 << "NOT PASS";
    }
    void theSetsVerdictIsItsLatestPairsInTheActiveCategories()
    {
        QFETCH(double, earlierLeftSphere);
        QFETCH(double, latestLeftSphere);
        setScreeningMode(true);
        // The keratometry guideline would fail every result here (41.67 D), were it on.
        setScreeningConfig(
            {{"refraction", category(true, {factor("anisometropia", "finalSE", ">", 0.5, 0.5)})},
             {"keratometry", category(false, {factor("flat_cornea", "finalKavg_D", "<", 42.0, 42.0)})}});
        const auto add = [&](const QString& eye, int measurement, double sphere) {
            return addResult({{"eye", eye},
                              {"measurement_number", measurement},
                              {"sphere", sphere},
                              {"cylinder", 0.0},
                              {"k1_mm", 8.1},
                              {"k2_mm", 8.1},
                              {"k_avg_mm", 8.1},
                              {"k_cyl_diopter", 0.0}});
        };
        // The earlier result is the one looked at: its refraction cell speaks for its own pair and
        // its verdict cell for the latest pair, so the two differ in each row.
        const qint64 earlier = add("OD", 1, 0.0);
        add("OS", 1, earlierLeftSphere);
        add("OD", 2, 0.0);
        add("OS", 2, latestLeftSphere);
        const auto records = exported();
        QCOMPARE(cell(records, earlier, "refraction_result"),
                 QString(earlierLeftSphere != 0.0 ? "NOT PASS" : "PASS"));
        // Switched off, the category shows a dash although its guideline and the radii are there.
        QCOMPARE(cell(records, earlier, "keratometry_result"), QString("-"));
        QTEST(cell(records, earlier, "screening_result"), "verdict");
    }

    // The screening cells print each cut-off and value with the decimals the screening
    // result pane shows them with, the precision the verdict is judged at.
    void screeningCellsReadAsTheResultPane_data()
    {
        QTest::addColumn<QString>("categoryName");
        QTest::addColumn<QVariantMap>("riskFactor");
        QTest::addColumn<QVariantMap>("columns");
        QTest::addColumn<QString>("comparison");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QVariantMap>("leftEye"); // of the same set; none when empty
        const QVariantMap radii{{"k1_mm", 8.1}, {"k2_mm", 8.1}, {"k_avg_mm", 8.1}, {"k_cyl_diopter", 0.0}};
        // One coefficient is given, so the root mean square equals it. The value is shown with
        // three decimals and the cut-off with two.
        QTest::newRow("HOA RMS 0.054 above 0.05")
            << "aberrometry" << factor("rms_hoa", "rms_hoa", ">", 0.05, 0.05)
            << QVariantMap{{"pupil", 3.0}, {"zk7", 0.054}} << "> 0.05 (0.054)"
            << "NOT PASS" << QVariantMap();
        // Judged as shown: 0.0504 becomes 0.050, which is not above 0.05. Unrounded it would fail.
        QTest::newRow("HOA RMS 0.0504 shown 0.050, not above 0.05")
            << "aberrometry" << factor("rms_hoa", "rms_hoa", ">", 0.05, 0.05)
            << QVariantMap{{"pupil", 3.0}, {"zk7", 0.0504}} << "> 0.05 (0.050)"
            << "PASS" << QVariantMap();
        // 337.5 / 8.1 = 41.667, with three decimals for the power and two for its cut-off.
        QTest::newRow("mean K 41.667 D below 42.00")
            << "keratometry" << factor("flat_cornea", "finalKavg_D", "<", 42.0, 42.0) << radii
            << "< 42.00 (41.667)"
            << "NOT PASS" << QVariantMap();
        QTest::newRow("refraction in dioptres, two decimals")
            << "refraction" << factor("hyperopia", "finalS", ">", 1.0, 1.0)
            << QVariantMap{{"sphere", 1.5}, {"cylinder", 0.0}} << "> 1.00 (1.50)"
            << "NOT PASS" << QVariantMap();
        // Screened as shown, at the export's quarter dioptre: 1.12 is 1.00, and -0.50 with
        // -0.62 (-0.50) is -1.00 on the more minus meridian.
        QTest::newRow("sphere at the quarter dioptre")
            << "refraction" << factor("hyperopia", "finalS", ">", 1.1, 1.1)
            << QVariantMap{{"sphere", 1.12}, {"cylinder", 0.0}} << "> 1.10 (1.00)"
            << "PASS" << QVariantMap();
        // Without rounding first, -0.50 - 0.62 = -1.12 would lie below -1.05 and fail.
        QTest::newRow("sphere and cylinder at the quarter dioptre")
            << "refraction" << factor("myopia", "finalS", "<", -1.05, -1.05)
            << QVariantMap{{"sphere", -0.5}, {"cylinder", -0.62}} << "< -1.05 (-1.00)"
            << "PASS" << QVariantMap();
        // The stored cylinder is negative, but the factor compares its size, 1.23.
        QTest::newRow("corneal astigmatism, three decimals")
            << "keratometry" << factor("corneal_astigmatism", "finalCylinder_D", ">", 1.0, 1.0)
            << QVariantMap{{"k1_mm", 7.5}, {"k2_mm", 7.5}, {"k_avg_mm", 7.5}, {"k_cyl_diopter", -1.23}}
            << "> 1.00 (1.230)"
            << "NOT PASS" << QVariantMap();
        // 337.5 / 7.5 - 337.5 / 7.6 = 0.5921 D between the corneas, 1.00 D between the spheres.
        const QVariantMap left{{"k1_mm", 7.6},         {"k2_mm", 7.6},  {"k_avg_mm", 7.6},
                               {"k_cyl_diopter", 0.0}, {"sphere", 0.0}, {"cylinder", 0.0}};
        QTest::newRow("corneal anisometropia, three decimals")
            << "keratometry" << factor("anisometropia", "finalKavg_D", ">", 0.5, 0.5)
            << QVariantMap{{"k1_mm", 7.5}, {"k2_mm", 7.5}, {"k_avg_mm", 7.5}, {"k_cyl_diopter", 0.0}}
            << "> 0.50 (0.592)"
            << "NOT PASS" << left;
        // The same left eye with sphere 0, now compared by refraction: 1.00 is not above 1.25.
        QTest::newRow("refractive anisometropia, two decimals")
            << "refraction" << factor("anisometropia", "finalSE", ">", 1.25, 1.25)
            << QVariantMap{{"sphere", 1.0}, {"cylinder", 0.0}} << "> 1.25 (1.00)"
            << "PASS" << left;
    }
    void screeningCellsReadAsTheResultPane()
    {
        QFETCH(QString, categoryName);
        QFETCH(QVariantMap, riskFactor);
        QFETCH(QVariantMap, columns);
        QFETCH(QVariantMap, leftEye);
        setScreeningMode(true);
        setScreeningConfig({{categoryName, category(true, {riskFactor})}});
        const qint64 id = addResult(columns);
        if (!leftEye.isEmpty()) {
            // QFETCH gave this function its own copy, so the test data stay unchanged. With the
            // default set keys the row becomes the partner of the first result.
            leftEye.insert("eye", "OS");
            addResult(leftEye);
        }
        const auto records = exported();
        // The column names are built from the category and the factor's id, the same way for every
        // factor tested here.
        const QString prefix = categoryName + "_" + riskFactor.value("id").toString();
        QTEST(cell(records, id, prefix + "_comparator_cutoff_(value)"), "comparison");
        QTEST(cell(records, id, prefix + "_result"), "result");
    }

    // The columns hold what the measure mode made, as the screens and the report show
    // it: no refraction for a keratometry-only result, no keratometry for a
    // refraction-only one or for one whose keratometry failed.
    void columnsHoldWhatTheMeasureModeMade_data()
    {
        QTest::addColumn<int>("measureMode");
        QTest::addColumn<int>("kErrorType");
        QTest::addColumn<bool>("refraction");
        QTest::addColumn<bool>("keratometry");
        QTest::newRow("refraction and keratometry") << 0 << 0 << true << true;
        QTest::newRow("refraction only") << 1 << 0 << true << false;
        QTest::newRow("keratometry only") << 2 << 0 << false << true;
        // The mode would include keratometry, but an error type other than 0 takes it out.
        QTest::newRow("failed keratometry") << 0 << 3 << true << false;
    }
    void columnsHoldWhatTheMeasureModeMade()
    {
        QFETCH(int, measureMode);
        QFETCH(int, kErrorType);
        QFETCH(bool, refraction);
        QFETCH(bool, keratometry);
        const bool measuredKeratometry = measureMode != 1;
        // A refraction-only result stores radii of 0. The failed keratometry still stores 7.5, so
        // its dashes must come from the error type and not from a lacking value.
        const double radius = measuredKeratometry ? 7.5 : 0.0;
        const qint64 id = addResult({{"measure_mode", measureMode},
                                     {"k_error_type", kErrorType},
                                     {"sphere", measureMode == 2 ? 0.0 : -1.25},
                                     {"cylinder", measureMode == 2 ? 0.0 : -0.5},
                                     {"axis", measureMode == 2 ? 0 : 90},
                                     {"se", measureMode == 2 ? 0.0 : -1.5},
                                     {"k1_mm", radius},
                                     {"k2_mm", radius},
                                     {"k_avg_mm", radius},
                                     {"k1_axis", 10},
                                     {"k2_axis", 100},
                                     {"k_cyl_axis", 10}});
        const auto records = exported();
        const QStringList refractionColumns{"sphere", "cylinder", "axis", "se"};
        // Numbers are written without trailing zeros, so -0.50 is expected as -0.5. In mode 2 the
        // stored values are 0, and a dash is expected in place of "0".
        const QStringList shownRefraction{"-1.25", "-0.5", "90", "-1.5"};
        for (int i = 0; i < refractionColumns.size(); ++i)
            QCOMPARE(cell(records, id, refractionColumns[i]), refraction ? shownRefraction[i] : QString("-"));
        const QStringList keratometryColumns{"k1_mm",      "k2_mm",         "k_avg_mm",      "k1_diopter",
                                             "k2_diopter", "k_avg_diopter", "k_cyl_diopter", "k_cyl_axis",
                                             "k1_axis",    "k2_axis"};
        // In the order of the columns above: 337.5 / 7.5 = 45 for each power, and 45 - 45 = 0 for
        // the cylinder.
        const QStringList shownKeratometry{"7.5", "7.5", "7.5", "45", "45", "45", "0", "10", "10", "100"};
        for (int i = 0; i < keratometryColumns.size(); ++i)
            QCOMPARE(cell(records, id, keratometryColumns[i]),
                     keratometry ? shownKeratometry[i] : QString("-"));
        // The columns that say why keep their stored values.
        QCOMPARE(cell(records, id, "measure_mode"), QString::number(measureMode));
        // Also for the failed keratometry, where the stored 3 explains the dashes beside it.
        QCOMPARE(cell(records, id, "k_error_type"), QString::number(kErrorType));
    }

    // A value rounds as it reads, as on the screens: at 0.01 D a sphere given as 1.005 is
    // 1.01, not the 1.00 of its binary neighbour below the tie.
    void valuesRoundAsTheScreensRoundThem()
    {
        // As binary numbers 1.005 and 2.675 lie slightly below their ties, and plain rounding
        // would give 1.00 and -2.67. The se of -0.3325 is 1.005 - 2.675 / 2 and is no tie, so it
        // becomes -0.33.
        const qint64 id = addResult({{"sphere", 1.005}, {"cylinder", -2.675}, {"se", -0.3325}});
        t_UnitDisplayOptions hundredths = options();
        // Steps of 0.01; the quarter dioptre of the other tests would give 1 for the sphere and
        // hide the difference.
        hundredths.diopterPrecision = 2;
        const auto records = exported(hundredths);
        QCOMPARE(cell(records, id, "sphere"), QString("1.01"));
        QCOMPARE(cell(records, id, "cylinder"), QString("-2.68"));
        QCOMPARE(cell(records, id, "se"), QString("-0.33"));
    }
};

QTEST_MAIN(TestCsvExport)
#include "tst_csvexport.moc"
