// The result upload's reader and writer: the document of a fixture database against a
// recorded body, the keys and JSON types of every object, which results a run takes,
// the patient values, the marking of accepted results, and what reaches the log.
// Runs with the computer's time zone set to UTC: the document carries local times.
#include "dbcontroller.h"
#include "dbtestsupport.h"
#include "patientsfolder.h"
#include "syncfixtures.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QMutex>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QThread>

#include <cmath>
#include <ctime>
#include <memory>

using namespace DbTest;

namespace {
// The JSON types of the document: each key of each kind of object.
enum Type { String, Number, Integer, Object, Array, NumberOrNull, IntegerOrNull, ObjectOrNull };

using KeyTypes = QMap<QString, Type>;

// Takes the map by value and returns the enlarged copy, so the caller's list stays as written. The
// keys run from zk1 to zk21 inclusive. Each may be null, but a text such as the "-" that the
// fixture stores in zk4 would not pass.
KeyTypes withZernike(KeyTypes types)
{
    for (int i = 1; i <= 21; ++i)
        types.insert(QStringLiteral("zk%1").arg(i), NumberOrNull);
    return types;
}

// Expected keys and types by kind of object. The names are looked up by
// everyObjectHasItsKeysAndTypes, which also builds some of them: "refraction" + " frame" must
// match an entry here. Key lists are compared whole, so a key added to or dropped from the
// document needs the same change in this table. The spelling counts, as in "K_distance" with its
// capital.
const QMap<QString, KeyTypes> kObjects{
    {"result",
     {{"measure_key", String},
      {"device_sn", String},
      {"study_id", String},
      {"patient_id", IntegerOrNull},
      {"datetime", NumberOrNull},
      {"eye", String},
      {"measurement_number", IntegerOrNull},
      {"softwareVersion", String},
      {"refraction", Object},
      {"keratometry", Object},
      {"pupil", Object},
      {"subjective", ObjectOrNull},
      {"glasses", ObjectOrNull},
      {"visualAcuity", Array},
      {"patientInfo", ObjectOrNull}}},
    {"refraction", withZernike({{"frame_rate", IntegerOrNull},
                                {"acq_time", IntegerOrNull},
                                {"sphere", NumberOrNull},
                                {"cylinder", NumberOrNull},
                                {"axis", IntegerOrNull},
                                {"m", NumberOrNull},
                                {"j0", NumberOrNull},
                                {"j45", NumberOrNull},
                                {"pupil", NumberOrNull},
                                {"x_center", NumberOrNull},
                                {"y_center", NumberOrNull},
                                {"num_spots", IntegerOrNull},
                                {"m_chern", NumberOrNull},
                                {"is_fogging", IntegerOrNull},
                                {"frames_data", Array}})},
    {"refraction frame",
     {{"frame", IntegerOrNull},
      {"m", NumberOrNull},
      {"j0", NumberOrNull},
      {"j45", NumberOrNull},
      {"m_chern", NumberOrNull},
      {"spot_size", NumberOrNull},
      {"spot_center_x", NumberOrNull},
      {"spot_center_y", NumberOrNull},
      {"num_spots", IntegerOrNull}}},
    {"keratometry",
     {{"frame_rate", IntegerOrNull},
      {"acq_time", IntegerOrNull},
      {"k1_mm", NumberOrNull},
      {"k2_mm", NumberOrNull},
      {"k1_diopter", NumberOrNull},
      {"k2_diopter", NumberOrNull},
      {"k1_axis", IntegerOrNull},
      {"k2_axis", IntegerOrNull},
      {"k_avg_mm", NumberOrNull},
      {"k_avg_diopter", NumberOrNull},
      {"k_cyl_diopter", NumberOrNull},
      {"k_cyl_axis", IntegerOrNull},
      {"K_distance", NumberOrNull},
      {"frames_data", Array}}},
    {"keratometry frame",
     {{"frame", IntegerOrNull},
      {"distance", NumberOrNull},
      {"hint", NumberOrNull},
      {"hext", NumberOrNull},
      {"ext_Std", NumberOrNull},
      {"or_center_x", NumberOrNull},
      {"or_center_y", NumberOrNull},
      {"ir_center_x", NumberOrNull},
      {"ir_center_y", NumberOrNull},
      {"kavg", NumberOrNull},
      {"k1", NumberOrNull},
      {"k2", NumberOrNull},
      {"angle", IntegerOrNull}}},
    {"pupil",
     {{"frame_rate", IntegerOrNull},
      {"acq_time", IntegerOrNull},
      {"k_pupil", NumberOrNull},
      {"k_pupil_max", NumberOrNull},
      {"k_pupil_min", NumberOrNull},
      {"k_pupil_std", NumberOrNull},
      {"frames_data", Array}}},
    {"pupil frame",
     {{"frame", IntegerOrNull},
      {"pupil_size", NumberOrNull},
      {"x_center", NumberOrNull},
      {"y_center", NumberOrNull}}},
    {"prescription",
     {{"sphere", NumberOrNull},
      {"cylinder", NumberOrNull},
      {"axis", IntegerOrNull},
      {"add", NumberOrNull},
      {"prism", NumberOrNull}}},
    {"visual acuity",
     {{"rx_type", String},
      {"near", NumberOrNull},
      {"far", NumberOrNull},
      {"near_bino", NumberOrNull},
      {"far_bino", NumberOrNull}}},
    {"patient",
     {{"last_datetime", String},
      {"measurements", IntegerOrNull},
      {"country", String},
      {"age", IntegerOrNull},
      {"patient_gender", IntegerOrNull},
      {"patient_ethnicity", String},
      {"eye_health_conditions", String},
      {"other_eye_health_conditions", String},
      {"correction_given", IntegerOrNull}}},
};

// JSON has a single number type, so an integer is a number without a fraction: 90 and 90.0 pass as
// Integer, 5.5 does not. An undefined value, which is what a lookup of an absent key gives, is not
// null and fails for each type.
bool hasType(const QJsonValue& value, Type type)
{
    const bool isInteger = value.isDouble() && std::trunc(value.toDouble()) == value.toDouble();
    switch (type) {
    case String:
        return value.isString();
    case Number:
        return value.isDouble();
    case Integer:
        return isInteger;
    case Object:
        return value.isObject();
    case Array:
        return value.isArray();
    case NumberOrNull:
        return value.isNull() || value.isDouble();
    case IntegerOrNull:
        return value.isNull() || isInteger;
    case ObjectOrNull:
        return value.isNull() || value.isObject();
    }
    // Reached only for a value outside the enumeration, since each enumerator returns above.
    return false;
}

// The first difference between two JSON values, as "path: expected != actual"; empty
// when they are equal.
QString difference(const QJsonValue& expected, const QJsonValue& actual, const QString& path)
{
    // Objects and arrays are walked depth first, and the path grows on the way down, as in
    // "document[0].refraction.sphere". The first difference found ends the search, so later ones
    // appear only once it is gone.
    if (expected.isObject() && actual.isObject()) {
        const QJsonObject e = expected.toObject();
        const QJsonObject a = actual.toObject();
        // The keys of both sides are joined, so a key that only the actual object has is found as
        // well as a missing one.
        QStringList keys = e.keys() + a.keys();
        keys.removeDuplicates();
        for (const QString& key : std::as_const(keys)) {
            if (!e.contains(key) || !a.contains(key))
                return path + "." + key + (e.contains(key) ? ": missing" : ": not expected");
            const QString inner = difference(e.value(key), a.value(key), path + "." + key);
            if (!inner.isEmpty())
                return inner;
        }
        return {};
    }
    if (expected.isArray() && actual.isArray()) {
        const QJsonArray e = expected.toArray();
        const QJsonArray a = actual.toArray();
        // The sizes are compared first, because the loop below uses one index for both arrays.
        if (e.size() != a.size())
            return path + QStringLiteral(": %1 elements != %2").arg(e.size()).arg(a.size());
        for (qsizetype i = 0; i < e.size(); ++i) {
            const QString inner = difference(e.at(i), a.at(i), path + QStringLiteral("[%1]").arg(i));
            if (!inner.isEmpty())
                return inner;
        }
        return {};
    }
    // Plain values end here, and so do values of different kinds, such as an object against null,
    // which are never equal. Numbers are compared without a tolerance.
    if (expected == actual)
        return {};
    // A JSON document can hold only an object or an array at its top, so the value is wrapped in
    // an array. A differing number therefore reads as "[1.5] != [1.25]".
    const auto text = [](const QJsonValue& v) {
        return QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact));
    };
    return path + ": " + text(expected) + " != " + text(actual);
}

// Filled by captureMessages while it is installed. The list outlives a single test, so a test
// clears it before it starts to capture.
QStringList g_messages;
QMutex g_messagesMutex;
// A message handler can be called from several threads at once, hence the lock around the append.
// The text is kept and not passed on, so captured messages do not show up in the test output.
void captureMessages(QtMsgType, const QMessageLogContext&, const QString& message)
{
    QMutexLocker lock(&g_messagesMutex);
    g_messages << message;
}
} // namespace

// Each test works on its own folder: init makes it, the add helpers fill its database, and read
// and mark run a new DbController on it. The tests then look at the signals or query the database
// again. Result ids start at 1 in each new database and follow the order of insertion, and many
// expectations rely on that.
class TestUploadPayload : public QObject
{
    Q_OBJECT

    std::unique_ptr<PatientsFolder> m_folder;
    // The directory of m_folder, set together with it in init and usable only while that folder
    // exists.
    QString m_dir;

    QString path() const { return m_folder->databasePath(); }

    // Adds a result from defaults that the caller's values override, and returns its id. The
    // defaults name no study_ID, no frame counts and no uploaded flag, so a plain addResult({}) is
    // a pending result without a patient.
    qint64 addResult(const QVariantMap& values)
    {
        QVariantMap row{{"device_serial_number", "K0000001"}, {"patient_id", 1}, {"reset_index", 1},
                        {"datetime", "15/03/2024 10:20:30"},  {"eye", "OD"},     {"measurement_number", 1}};
        // Inserting a map replaces the values of keys that are already there, so the caller's
        // values win over the defaults.
        row.insert(values);
        const qint64 id = insertRow(path(), "results", row);
        // QVERIFY returns without a value on failure, which does not compile in a function that
        // returns an id. Inside the lambda it only leaves the lambda: the test is recorded as
        // failed, but addResult still returns the bad id.
        [&] {
            QVERIFY(id > 0);
        }();
        return id;
    }
    // A failed QVERIFY in this helper, as in addPatient and addFixture, marks the test as failed
    // but returns only from the helper. The calling test goes on.
    void addFrames(qint64 resultId, const QString& table, int count)
    {
        QVERIFY(SyncFixtures::insertFrames(m_dir, table, resultId, count));
    }
    void addPatient(const QString& studyId, const QVariantMap& columns)
    {
        QVERIFY(m_folder->addPatient(studyId, columns));
    }

    // One reader run, called as its thread's start would.
    std::pair<QJsonArray, QList<int>> read(bool verbose = false)
    {
        DbController reader(m_dir);
        reader.setVerbose(verbose);
        // The spy has to be connected before the run, because the signal is sent during the call
        // below.
        QSignalSpy sent(&reader, &DbController::sendDatabaseToUploadToMainController);
        reader.obtainPatientDBsToUpload();
        // No signal, or more than one, gives the same empty pair as a run that found nothing. A
        // test that must tell these apart needs its own spy, as nothingPendingGivesAnEmptyDocument
        // has.
        if (sent.count() != 1)
            return {};
        // The signal carries the document first and then the ids of the results in it, which are
        // what mark expects.
        return {sent.first().at(0).toJsonArray(), sent.first().at(1).value<QList<int>>()};
    }
    // Runs the writer once. The answer says only that the finished signal came exactly once, not
    // that the results were marked: aFailedDeleteUndoesTheMarking gets true as well. Tests have to
    // query the database for the outcome.
    bool mark(const QList<int>& ids, bool verbose = false)
    {
        DbController writer(m_dir);
        writer.setVerbose(verbose);
        // The ids must be set before the run, which takes no arguments.
        writer.setResultIdsToMarkUploaded(ids);
        QSignalSpy finished(&writer, &DbController::markUploadedPatientResultsFinished);
        writer.markUploadedPatientResults();
        return finished.count() == 1;
    }

    // The fixture of the recorded body: a result with a patient and frames, a result
    // without a patient, one with the legacy no-patient id, an uploaded one, and one of
    // the patient's with an eye text other than "OD".
    void addFixture()
    {
        addPatient("P-1", {{"patient_name", "Ana Lund"},
                           {"patient_birthday", "29/02/2000"},
                           {"patient_gender", "Female"},
                           {"patient_ethnicity", " Nordic "},
                           {"country", "Norway"},
                           {"patient_address", "Fjordgata 1"},
                           {"last_datetime", "15/03/2024 10:20:30"},
                           {"eye_health_conditions", "amblyopia;"},
                           {"correction_given", 1},
                           {"subjective_sphere_right", "-1.25"},
                           {"subjective_cylinder_right", "-0.50"},
                           {"subjective_axis_right", "90"},
                           {"subjective_prism_right", "2"},
                           {"subjective_sphere_left", "+0.75"},
                           {"glasses_va_near_right", "0.8"},
                           {"subjective_va_far_bino", "1.0"}});
        // The type table asks for a string under this key, so a NULL column must not reach the
        // document as null. The statement needs no WHERE, since the fixture has a single patient.
        QVERIFY(execSql(path(), {"UPDATE patients SET other_eye_health_conditions = NULL"}));
        // The patient was added under the plain "P-1", while the result's study_ID holds the
        // encoded form. The two frame counts must equal the frames inserted below, two and one, or
        // the reader leaves the whole result out.
        QVariantMap measured{{"study_ID", enc("P-1")},
                             {"patient_id", 3},
                             {"sphere", -1.25},
                             {"cylinder", -0.5},
                             {"axis", 90},
                             {"se", -1.5},
                             {"m", -1.5},
                             {"j0", 0.125},
                             {"j45", -0.0625},
                             {"pupil", 5.5},
                             {"x_center", 0.1},
                             {"y_center", -0.2},
                             {"num_spots", 120},
                             {"m_chern", 0.05},
                             {"is_fogging", 1},
                             {"k1_mm", 7.5},
                             {"k2_mm", 7.3},
                             {"k1_diopter", 45.0},
                             {"k2_diopter", 46.23},
                             {"k1_axis", 10},
                             {"k2_axis", 100},
                             {"k_avg_mm", 7.4},
                             {"k_avg_diopter", 45.61},
                             {"k_cyl_diopter", -1.23},
                             {"k_cyl_axis", 10},
                             {"k_distance", 12.5},
                             {"k_pupil", 4.5},
                             {"k_pupil_max", 4.9},
                             {"k_pupil_min", 4.1},
                             {"k_pupil_std", 0.2},
                             {"softwareVersion", "2.3.1"},
                             {"expected_abe_count", 2},
                             {"expected_ker_count", 1}};
        // Gives each coefficient its own value, zk1 = 0.01 up to zk21 = 0.21, so swapped columns
        // would show up in the comparison with the recorded body.
        for (int i = 1; i <= 21; ++i)
            measured.insert(QStringLiteral("zk%1").arg(i), i / 100.0);
        // Replaces the 0.04 from the loop with the dash that stands for a blank value.
        measured.insert("zk4", "-");
        const qint64 withPatient = addResult(measured);
        QVERIFY(insertRow(path(), "aberrometry_db",
                          {{"results_id", withPatient},
                           {"nframe", 1},
                           {"m", -1.5},
                           {"j0", 0.1},
                           {"j45", 0.2},
                           {"m_chern", 0.3},
                           {"pupil", 5.4},
                           {"x_center", 0.01},
                           {"y_center", 0.02},
                           {"num_spots", 118}}) > 0);
        // The second announced frame. It has no frame number and a dash with spaces around it, so
        // it covers missing columns and padded blanks in a frame.
        QVERIFY(insertRow(path(), "aberrometry_db", {{"results_id", withPatient}, {"m", " - "}}) > 0);
        // The pupil values sit in the same row as the keratometry frame, whereas the document has
        // separate frame lists for keratometry and pupil.
        QVERIFY(insertRow(path(), "keratometry_db",
                          {{"results_id", withPatient},
                           {"nframe", 0},
                           {"distance", 30.5},
                           {"hint", 1.5},
                           {"hext", 2.5},
                           {"ext_std", 0.25},
                           {"or_center_x", 1.0},
                           {"or_center_y", 2.0},
                           {"ir_center_x", 3.0},
                           {"ir_center_y", 4.0},
                           {"kavg", 7.4},
                           {"k1", 7.5},
                           {"k2", 7.3},
                           {"angle", 10},
                           {"pupil_size", 4.4},
                           {"pupil_x_center", 0.5},
                           {"pupil_y_center", -0.5}}) > 0);
        // Becomes id 2. It has no study_ID, and noPatientDataReachesTheLog searches the log for
        // its serial number.
        addResult({{"device_serial_number", "N1234567"},
                   {"patient_id", 5},
                   {"measurement_number", 2},
                   {"eye", "OS"},
                   {"sphere", 0.5}});
        // Becomes id 3, and also covers a time without seconds and an empty software version.
        addResult({{"study_ID", enc("-")},
                   {"patient_id", 6},
                   {"eye", "od"},
                   {"datetime", "15/03/2024 10:20"},
                   {"softwareVersion", ""}});
        // Becomes id 4, the one gap in the ids {1, 2, 3, 5} that a reader run must return.
        addResult({{"patient_id", 7}, {"uploaded", 1}});
        // Not exactly "OD": the left eye's prescription.
        addResult({{"study_ID", enc("P-1")}, {"patient_id", 3}, {"measurement_number", 2}, {"eye", "od"}});
    }

private slots:
    // tzset makes the C library read the changed TZ variable. Stored times are local text, while
    // the document carries "datetime" as a number, so another zone would shift those numbers away
    // from the recorded body.
    void initTestCase()
    {
        qputenv("TZ", "UTC");
        tzset();
    }
    // Runs before each test and before each row of a data-driven test, so no row sees the database
    // of an earlier one.
    void init()
    {
        m_folder = std::make_unique<PatientsFolder>();
        QVERIFY(m_folder->isValid());
        m_dir = m_folder->dir();
    }
    // Connection names are global to the process, so a connection that a test or a DbController
    // leaves registered fails the test here. The folder goes first, so that nothing it holds is
    // counted.
    void cleanup()
    {
        m_folder.reset();
        QCOMPARE(QSqlDatabase::connectionNames(), QStringList());
    }

    // ---------------------------------------------------------------- the document
    void documentOfTheFixtureEqualsTheRecordedBody()
    {
        addFixture();
        const auto [document, ids] = read();
        QCOMPARE(ids, (QList<int>{1, 2, 3, 5}));
        QFile recorded(QFINDTESTDATA("data/upload_body.json"));
        QVERIFY(recorded.open(QIODevice::ReadOnly));
        const QJsonArray expected = QJsonDocument::fromJson(recorded.readAll()).array();
        // A file that is not a valid JSON array would also parse to an empty array. This check
        // reports that case on its own, before the comparison.
        QVERIFY(!expected.isEmpty());
        const QString diff = difference(expected, document, "document");
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    void everyObjectHasItsKeysAndTypes()
    {
        addFixture();
        const QJsonArray document = read().first;
        // The loops below would pass on an empty document, so the number of results is checked
        // first.
        QCOMPARE(document.size(), 4);
        QStringList problems;
        // Collects problems instead of stopping at the first, so one run lists them all. Both key
        // lists come sorted, which is why they can be compared directly. A missing key is reported
        // by that comparison, and the contains() test keeps it from being reported again as a
        // wrong type.
        const auto check = [&](const QString& kind, const QJsonObject& object, const QString& where) {
            const KeyTypes& types = kObjects[kind];
            if (object.keys() != types.keys())
                problems << where + ": keys " + object.keys().join(',');
            for (auto it = types.cbegin(); it != types.cend(); ++it) {
                if (object.contains(it.key()) && !hasType(object.value(it.key()), it.value()))
                    problems << where + "." + it.key();
            }
        };
        for (const QJsonValue& value : document) {
            const QJsonObject result = value.toObject();
            const QString where = result.value("measure_key").toString();
            check("result", result, where);
            // Each name serves both as the key in the result and as the kind in kObjects. A group
            // that is absent turns into an empty object here and fails the key comparison.
            for (const char* group : {"refraction", "keratometry", "pupil"}) {
                const QJsonObject object = result.value(group).toObject();
                check(group, object, where + "." + group);
                for (const QJsonValue& frame : object.value("frames_data").toArray())
                    check(QString(group) + " frame", frame.toObject(), where + "." + group + " frame");
            }
            // A null is allowed for these and for patientInfo. The check of "result" has already
            // accepted it, so only real objects are looked into.
            for (const char* rx : {"subjective", "glasses"}) {
                if (result.value(rx).isObject())
                    check("prescription", result.value(rx).toObject(), where + "." + rx);
            }
            for (const QJsonValue& entry : result.value("visualAcuity").toArray())
                check("visual acuity", entry.toObject(), where + ".visualAcuity");
            if (result.value("patientInfo").isObject())
                check("patient", result.value("patientInfo").toObject(), where + ".patientInfo");
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    }

    void patientValues_data()
    {
        // The expected ages hold only when the run's current date is the one named below. Someone
        // born on 29/02/2000 is still 23 the day before the 24th birthday, while 28/02/2000
        // already gives 24.
        QTest::addColumn<QString>("birthday");
        QTest::addColumn<QVariant>("gender");
        QTest::addColumn<QJsonValue>("age");
        QTest::addColumn<QJsonValue>("sentGender");
        const QJsonValue null(QJsonValue::Null);
        // Today is 28/02/2024.
        QTest::newRow("leap-day birthday") << "29/02/2000" << QVariant(1) << QJsonValue(23) << QJsonValue(1);
        // Numeric text counts as a gender code, so "2" is sent as the number 2. The words, the
        // dash and the NULL in the following rows become null.
        QTest::newRow("birthday today") << "28/02/2000" << QVariant("2") << QJsonValue(24) << QJsonValue(2);
        // An age of 0 is a real value and must not be confused with the null that an unknown or
        // future birthday gives.
        QTest::newRow("a baby") << "01/01/2024" << QVariant("Male") << QJsonValue(0) << null;
        QTest::newRow("future") << "01/03/2024" << QVariant("Other") << null << null;
        QTest::newRow("not a date") << "someday" << QVariant() << null << null;
        QTest::newRow("no birthday") << "" << QVariant("-") << null << null;
    }
    void patientValues()
    {
        QFETCH(QString, birthday);
        QFETCH(QVariant, gender);
        addPatient("P", {{"patient_birthday", birthday}, {"patient_gender", gender}});
        addResult({{"study_ID", enc("P")}});
        const QJsonObject info = read().first.first().toObject().value("patientInfo").toObject();
        // QTEST compares with the current row's value in the named column.
        QTEST(info.value("age"), "age");
        QTEST(info.value("patient_gender"), "sentGender");
        QCOMPARE(info.value("measurements"), QJsonValue(1));
    }

    // ---------------------------------------------------------------- selection
    void aRunTakesTheFirstHundredCompleteResults()
    {
        // One run is limited to 100 results, taken in order of id. The other 50 stay pending for
        // later runs.
        for (int i = 1; i <= 150; ++i)
            addResult({{"patient_id", i}});
        const QList<int> ids = read().second;
        QCOMPARE(ids.size(), 100);
        QCOMPARE(ids.first(), 1);
        QCOMPARE(ids.last(), 100);
    }

    void oldIncompleteResultsDoNotHideNewerOnes()
    {
        // These hundred announce five frames and have none. If the limit of 100 were applied
        // before the check for completeness, they would fill each run and result 101 would never
        // be sent.
        for (int i = 1; i <= 100; ++i)
            addResult({{"patient_id", i}, {"expected_abe_count", 5}});
        const qint64 complete = addResult({{"patient_id", 101}, {"expected_abe_count", 1}});
        addFrames(complete, "aberrometry_db", 1);
        const auto [document, ids] = read();
        QCOMPARE(ids, QList<int>{int(complete)});
        QCOMPARE(document.size(), 1);
    }

    void expectedFrameCounts_data()
    {
        // A result is kept only when the stored frames equal the announced count exactly, in both
        // tables. One frame too many is as wrong as one too few, and a single mismatch drops the
        // result. A NULL count announces nothing and is not checked, whereas 0 is a count that
        // needs zero frames.
        QTest::addColumn<QVariant>("expectedAbe");
        QTest::addColumn<int>("abeFrames");
        QTest::addColumn<QVariant>("expectedKer");
        QTest::addColumn<int>("kerFrames");
        QTest::addColumn<bool>("kept");
        QTest::newRow("5 of 5, no keratometry count") << QVariant(5) << 5 << QVariant() << 0 << true;
        QTest::newRow("6 of 5") << QVariant(5) << 6 << QVariant() << 0 << false;
        QTest::newRow("4 of 5") << QVariant(5) << 4 << QVariant() << 0 << false;
        QTest::newRow("no counts") << QVariant() << 3 << QVariant() << 2 << true;
        QTest::newRow("keratometry short") << QVariant(2) << 2 << QVariant(3) << 2 << false;
        QTest::newRow("none announced, none stored") << QVariant(0) << 0 << QVariant(0) << 0 << true;
    }
    void expectedFrameCounts()
    {
        QFETCH(QVariant, expectedAbe);
        QFETCH(int, abeFrames);
        QFETCH(QVariant, expectedKer);
        QFETCH(int, kerFrames);
        QFETCH(bool, kept);
        const qint64 id =
            addResult({{"expected_abe_count", expectedAbe}, {"expected_ker_count", expectedKer}});
        addFrames(id, "aberrometry_db", abeFrames);
        addFrames(id, "keratometry_db", kerFrames);
        const auto [document, ids] = read();
        QCOMPARE(ids, kept ? QList<int>{int(id)} : QList<int>{});
        // The frames sent are those stored, also when no count was announced: the "no counts" row
        // expects 3.
        if (kept)
            QCOMPARE(document.first()
                         .toObject()
                         .value("refraction")
                         .toObject()
                         .value("frames_data")
                         .toArray()
                         .size(),
                     abeFrames);
    }

    void withoutADatabaseNothingIsSentAndNoFileMade()
    {
        // SQLite creates a missing file when it opens a database for writing, so a reader that
        // simply opened the path would leave an empty database behind.
        QVERIFY(QFile::remove(path()));
        const auto [document, ids] = read();
        QVERIFY(document.isEmpty());
        QVERIFY(ids.isEmpty());
        QVERIFY(!QFile::exists(path()));
    }

    void nothingPendingGivesAnEmptyDocument()
    {
        addResult({{"uploaded", 1}});
        // The reader is run by hand here to check that the signal is sent exactly once even when
        // there is nothing to upload.
        DbController reader(m_dir);
        QSignalSpy sent(&reader, &DbController::sendDatabaseToUploadToMainController);
        reader.obtainPatientDBsToUpload();
        QCOMPARE(sent.count(), 1);
        QCOMPARE(QJsonDocument(sent.first().at(0).toJsonArray()).toJson(QJsonDocument::Compact),
                 QByteArray("[]"));
    }

    // ---------------------------------------------------------------- the writer
    void acceptedResultsAreMarkedAndTheirFramesDeleted()
    {
        // Each result gets frames in both tables, so deleting by a wrong id or from only one table
        // would be noticed.
        for (int i = 1; i <= 45; ++i) {
            const qint64 id = addResult({{"patient_id", i}});
            addFrames(id, "aberrometry_db", 2);
            addFrames(id, "keratometry_db", 3);
        }
        addPatient("P", {{"patient_name", "Ana"}});
        // Everything the writer must leave alone: the other results with their frames, and all
        // patients. It is read anew on each call, and the fixed order makes two calls comparable.
        const auto before = [this] {
            return rows(path(), "SELECT * FROM results WHERE id NOT IN (12, 15, 40) ORDER BY id") +
                   rows(path(),
                        "SELECT * FROM aberrometry_db WHERE results_id NOT IN (12, 15, 40) ORDER BY id") +
                   rows(path(),
                        "SELECT * FROM keratometry_db WHERE results_id NOT IN (12, 15, 40) ORDER BY id") +
                   rows(path(), "SELECT * FROM patients");
        };
        const auto untouched = before();
        // Taken before the marking, to compare the three marked rows column by column later.
        const auto marked = rows(path(), "SELECT * FROM results WHERE id IN (12, 15, 40) ORDER BY id");

        QVERIFY(mark({12, 15, 40}));
        QCOMPARE(scalar(path(), "SELECT COUNT(*) FROM results WHERE uploaded = 1").toInt(), 3);
        QCOMPARE(scalar(path(), "SELECT group_concat(id) FROM results WHERE uploaded = 1").toString(),
                 QString("12,15,40"));
        QCOMPARE(
            scalar(path(), "SELECT COUNT(*) FROM aberrometry_db WHERE results_id IN (12, 15, 40)").toInt(),
            0);
        QCOMPARE(
            scalar(path(), "SELECT COUNT(*) FROM keratometry_db WHERE results_id IN (12, 15, 40)").toInt(),
            0);
        QCOMPARE(before(), untouched);
        // The marked rows keep every other value.
        auto after = rows(path(), "SELECT * FROM results WHERE id IN (12, 15, 40) ORDER BY id");
        // The position of "uploaded" in SELECT * on the results table. It has to follow any change
        // in the column order, or the comparison below fails on the flag itself.
        const int uploadedColumn = 10;
        for (int i = 0; i < 3; ++i) {
            // Puts the old flag back, so that the rows match only if no other column has changed.
            after[i][uploadedColumn] = marked[i][uploadedColumn];
            QCOMPARE(after[i], marked[i]);
        }
        // The mark is what keeps a result out of the next run. Its frames are gone by then, so it
        // must not be sent again.
        QVERIFY(!read().second.contains(12));

        QVERIFY(mark({12, 15, 40})); // again: nothing changes
        QCOMPARE(before(), untouched);
    }

    void aFailedDeleteUndoesTheMarking()
    {
        const qint64 id = addResult({});
        addFrames(id, "aberrometry_db", 2);
        addFrames(id, "keratometry_db", 2);
        // The trigger fires for each deleted row, so it needs the keratometry frames added above.
        // ABORT undoes only the failing statement, so the flag and any aberrometry frames already
        // deleted come back only if the writer rolls back its whole transaction.
        QVERIFY(execSql(path(), {"CREATE TRIGGER refuse BEFORE DELETE ON keratometry_db "
                                 "BEGIN SELECT RAISE(ABORT, 'refused'); END"}));
        // The finished signal comes after a failure too, which is why this is expected to be true.
        // The queries below show whether anything was changed.
        QVERIFY(mark({int(id)}));
        QCOMPARE(scalar(path(), "SELECT uploaded FROM results").toInt(), 0);
        QCOMPARE(scalar(path(), "SELECT COUNT(*) FROM aberrometry_db").toInt(), 2);
        QCOMPARE(scalar(path(), "SELECT COUNT(*) FROM keratometry_db").toInt(), 2);
    }

    void markingWaitsForAnotherWriter()
    {
        const qint64 id = addResult({});
        addFrames(id, "aberrometry_db", 2);
        // Another connection holds the write lock for a second, as a synchronisation does.
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "test_otherWriter");
        other.setDatabaseName(path());
        QVERIFY(other.open());
        QSqlQuery lock(other);
        // BEGIN IMMEDIATE takes the write lock at once, whereas a plain BEGIN would wait for the
        // first write and block nobody.
        QVERIFY2(lock.exec("BEGIN IMMEDIATE"), qPrintable(lock.lastError().text()));

        // Created without a parent, because an object with a parent cannot be moved to another
        // thread.
        auto* writer = new DbController(m_dir);
        writer->setResultIdsToMarkUploaded({int(id)});
        QThread thread;
        writer->moveToThread(&thread);
        // The slot runs in the new thread, so the writer can wait for the lock while this one goes
        // on and later releases it.
        connect(&thread, &QThread::started, writer, &DbController::markUploadedPatientResults);
        QSignalSpy finished(writer, &DbController::markUploadedPatientResultsFinished);
        thread.start();
        // A writer that gave up at once or ignored the lock would have finished within this
        // second.
        QTest::qWait(1000);
        QCOMPARE(finished.count(), 0);
        QVERIFY(lock.exec("COMMIT"));
        // Polls for a few seconds, since the writer needs some time to notice that the lock is
        // free.
        QTRY_COMPARE(finished.count(), 1);
        // The thread has to be finished before the writer that lives in it may be deleted from
        // here.
        thread.quit();
        QVERIFY(thread.wait(5000));
        delete writer;
        // The query and the database handle must let go of the connection before removeDatabase,
        // which otherwise warns that it is still in use. Without the removal, cleanup would find
        // the name and fail.
        lock = QSqlQuery();
        other.close();
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase("test_otherWriter");
        QCOMPARE(scalar(path(), "SELECT uploaded FROM results").toInt(), 1);
        QCOMPARE(scalar(path(), "SELECT COUNT(*) FROM aberrometry_db").toInt(), 0);
    }

    void anEmptyListOnlyFinishes()
    {
        // With the file gone, a writer that opened the database before looking at its list would
        // create it again. The finished signal is still expected, so a caller waiting for it is
        // not left hanging.
        QVERIFY(QFile::remove(path()));
        QVERIFY(mark({}));
        QVERIFY(!QFile::exists(path()));
    }

    // ---------------------------------------------------------------- the log
    void noPatientDataReachesTheLog()
    {
        addFixture();
        // Values are listed as written and, for the id and the birthday, in encoded form as well.
        // The search is for case-sensitive parts of a message, so "Ana" also finds the full name.
        const QStringList patientData{"P-1",         enc("P-1"), "Ana",       "29/02/2000", enc("29/02/2000"),
                                      "Nordic",      "Norway",   "Fjordgata", "amblyopia",  "15/03/2024",
                                      "measure_key", "N1234567"};
        QVERIFY(execSql(path(), {"UPDATE results SET expected_ker_count = 9 WHERE id = 2"})); // a skip line
        g_messages.clear();
        const QtMessageHandler previous = qInstallMessageHandler(captureMessages);
        // Verbose, so that the extra messages are covered too. Result 2 now announces nine
        // keratometry frames and has none, so it is skipped.
        const QList<int> ids = read(true).second;
        // Result 1 has a keratometry frame, so the trigger makes the first marking fail. Once it
        // is dropped, the same ids go through, and the messages of both outcomes are captured.
        QVERIFY(execSql(path(), {"CREATE TRIGGER refuse BEFORE DELETE ON keratometry_db "
                                 "BEGIN SELECT RAISE(ABORT, 'refused'); END"}));
        mark(ids, true); // the failure lines
        QVERIFY(execSql(path(), {"DROP TRIGGER refuse"}));
        mark(ids, true);
        // The earlier handler is restored before the checks, so that their own output is not
        // captured.
        qInstallMessageHandler(previous);
        // With few or no messages the loop below would prove nothing, so a minimum is required.
        QVERIFY(g_messages.size() >= 6);
        for (const QString& message : std::as_const(g_messages)) {
            for (const QString& data : patientData)
                QVERIFY2(!message.contains(data), qPrintable(message));
        }
    }
};

// Creates the application object before the tests run. The waits in markingWaitsForAnotherWriter
// process its events.
QTEST_MAIN(TestUploadPayload)
#include "tst_uploadpayload.moc"
