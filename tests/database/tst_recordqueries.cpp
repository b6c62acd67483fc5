// The reads of the Patient Log and the patient page on a fixture of three devices
// (K..., N... and k...): the records list, the unassigned list, the serial choices,
// one patient, a patient's result sets and the results of one eye.
#include "dbcontroller.h"
#include "dbtestsupport.h"
#include "syncfixtures.h"
#include "tempdatabase.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>

using namespace DbTest;
using namespace SyncFixtures;

namespace {
// In byte order these sort K0000001, N0000002, k0000003, since capitals come before small letters.
// A sort that ignored case would put k0000003 second, so the serial list test can tell the two
// orders apart.
const QString kK = QStringLiteral("K0000001");
const QString kN = QStringLiteral("N0000002");
const QString kLowerK = QStringLiteral("k0000003");

// The rows of a list as "patientId/serialNumber/resetIndex", or the study id of a
// patient row.
QStringList keys(const QJsonArray& rows)
{
    // A row without a serial number is taken for a patient row and shown by its study id. A result
    // row with an empty serial number would come out the same way, so lists that hold such rows
    // can't be checked with this helper.
    QStringList out;
    for (const QJsonValue& value : rows) {
        const QJsonObject row = value.toObject();
        out << (row.value("serialNumber").toString().isEmpty()
                    ? row.value("studyID").toString()
                    : QStringLiteral("%1/%2/%3")
                          .arg(row.value("patientId").toInt())
                          .arg(row.value("serialNumber").toString())
                          .arg(row.value("resetIndex").toInt()));
    }
    return out;
}

// Returns the first row with the key, wrapping each row in a one-element array to reuse keys().
// Rows that share a key can't be told apart here and have to be read by position. With no match
// the object is empty and its fields read as empty texts, so an expected empty value needs another
// check that the row is there.
QJsonObject rowOf(const QJsonArray& rows, const QString& key)
{
    for (const QJsonValue& value : rows) {
        if (keys({value}).first() == key)
            return value.toObject();
    }
    return {};
}
} // namespace

// Result sets, inserted in this order (so F holds the newest stored result):
//   A 1/K0000001/1  ABC-1  31/01/2024 10:30:00, 01/02/2024 09:00:00 (dated 01/02)
//   B 7/N0000002/1  -      03/05/2024 10:30:00, custom id CUST9
//   C 2/k0000003/2  P2     02/05/2024 08:00:00 .. 03/05/2024 11:01:00, three OD and one OS
//   D 7/K0000001/1  -      15/03/2024 12:00 (a compact record)
//   E 3/k0000003/1  "-"    10/04/2024 10:00:00 (the legacy no-patient id)
//   F 9/N0000002/1  P2     28/12/2023 10:00:00
// Patients, created in this order: ABC-1 (Alice), P2 (Bob), Lonely (no results).
class TestRecordQueries : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempDatabase> m_db;
    // Raised before each use, so the first result of a test gets 1. It also serves as the
    // measurement number in add(), which keeps both numbers distinct within a test.
    int m_deviceResultId = 0;

    QString dataDir() const { return m_db->dataDir(); }
    QString path() const { return m_db->path(); }

    // Stores one result; results with the same patient number, serial number and reset index form
    // one set. The study id must come already encoded with enc(), or as a null QVariant for an
    // unassigned result. The order of the calls matters, because the lists are checked for newest
    // stored first.
    qint64 add(int patientId, const QString& serial, int reset, const QString& datetime,
               const QVariant& study, const QString& eye = "OD")
    {
        ResultRow row;
        row.serial = serial;
        row.resetIndex = reset;
        row.deviceResultId = ++m_deviceResultId;
        row.patientId = patientId;
        row.eye = eye;
        row.measurement = m_deviceResultId;
        row.datetime = datetime;
        row.studyId = study;
        return insertResult(dataDir(), row);
    }
    // Takes plain texts and encodes the study id and the name itself; the date-time is stored as
    // given. A failing QVERIFY leaves just this helper, not its caller: the test is marked as
    // failed but init() goes on.
    void addPatient(const QString& studyId, const QString& name, const QString& lastDatetime)
    {
        const QList<QVariantList> none;
        // The study id must be new, because the UPDATE below picks its row by study id and would
        // rename an older patient as well.
        QVERIFY(rows(path(), "SELECT 1 FROM patients WHERE study_ID = ?", {enc(studyId)}).isEmpty());
        QVERIFY(execSql(path(), {QStringLiteral("INSERT INTO patients (study_ID, last_datetime) VALUES "
                                                "('%1', '%2')")
                                     .arg(enc(studyId), lastDatetime)}));
        // Without a name the column is left out altogether and keeps what the table gives it,
        // which the patient reads show as "-".
        if (!name.isEmpty())
            QVERIFY(execSql(path(),
                            {QStringLiteral("UPDATE patients SET patient_name = '%1' WHERE study_ID = '%2'")
                                 .arg(enc(name), enc(studyId))}));
    }

    // The false asks for the result list; patientsTab() passes true for the patient list. The days
    // are ISO texts such as 2024-05-03, although the stored date-times are day first. An empty
    // argument means no restriction.
    QJsonArray results(const QString& filter, const QString& sn = {}, const QString& from = {},
                       const QString& to = {}, const QString& connected = {})
    {
        return QJsonArray::fromVariantList(
            DbController::getFilteredRecords(dataDir(), false, filter, connected, 0, sn, from, to));
    }

private slots:
    // Qt Test runs this before every test function and before every row of a data-driven one, so
    // each starts from the same fixture and may change it freely.
    void init()
    {
        m_db = std::make_unique<TempDatabase>();
        // The test object lives through all the tests, so the counter has to start again along
        // with the new database.
        m_deviceResultId = 0;
        QVERIFY(m_db->isValid());
        // The dates are written by hand and have to agree with the results added below: 01/02/2024
        // 09:00:00 is the latest of ABC-1 and 03/05/2024 11:01:00 the latest of P2. Lonely gets
        // "-", the text for no date.
        addPatient("ABC-1", "Alice", "01/02/2024 09:00:00");
        addPatient("P2", "Bob", "03/05/2024 11:01:00");
        addPatient("Lonely", "", "-");
        add(1, kK, 1, "31/01/2024 10:30:00", enc("ABC-1"), "OD");
        add(1, kK, 1, "01/02/2024 09:00:00", enc("ABC-1"), "OS");
        add(7, kN, 1, "03/05/2024 10:30:00", QVariant());
        // This must run before set D is added: D also has device patient number 7, on another
        // device, and would get the custom id too.
        QVERIFY(execSql(path(), {"UPDATE results SET custom_id = 'CUST9' WHERE patient_id = 7"}));
        add(2, kLowerK, 2, "02/05/2024 08:00:00", enc("P2"));
        add(2, kLowerK, 2, "03/05/2024 11:00:00", enc("P2"));
        add(2, kLowerK, 2, "03/05/2024 11:01:00", enc("P2"));
        // The left eye has the same date-time as the right-eye result before it, so the latest
        // date-time of set C is held by two results.
        add(2, kLowerK, 2, "03/05/2024 11:01:00", enc("P2"), "OS");
        add(7, kK, 1, "15/03/2024 12:00", QVariant());
        add(3, kLowerK, 1, "10/04/2024 10:00:00", enc("-"));
        add(9, kN, 1, "28/12/2023 10:00:00", enc("P2"));
    }
    void cleanup()
    {
        // The database goes before the check, so that a connection it holds itself is not counted.
        // A name still listed afterwards means that some call left its connection registered,
        // which could carry over into the next test.
        m_db.reset();
        QCOMPARE(QSqlDatabase::connectionNames(), QStringList());
    }

    void resultsTab_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("sn");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("expected");
        // The letters stand for the sets listed above the class, each written as keys() prints it.
        const QString A = "1/K0000001/1", B = "7/N0000002/1", C = "2/k0000003/2", D = "7/K0000001/1",
                      E = "3/k0000003/1", F = "9/N0000002/1";
        // The order is that of storing, not of dates: F is dated 28/12/2023, the oldest of all,
        // and still leads because it was stored last.
        QTest::newRow("no filter: newest stored first") << ""
                                                        << ""
                                                        << ""
                                                        << "" << QStringList{F, E, D, C, B, A};
        QTest::newRow("plain study id") << "ABC-1"
                                        << ""
                                        << ""
                                        << "" << QStringList{A};
        QTest::newRow("ABC") << "ABC"
                             << ""
                             << ""
                             << "" << QStringList{A};
        // The study id is matched as a part of the text and without regard to case, although the
        // table holds it encoded.
        QTest::newRow("abc") << "abc"
                             << ""
                             << ""
                             << "" << QStringList{A};
        QTest::newRow("every set of a patient") << "p2"
                                                << ""
                                                << ""
                                                << "" << QStringList{F, C};
        // Both N0000002 sets match by their serial number, in small letters. Compare the serial
        // number argument below, which has to match exactly.
        QTest::newRow("part of a serial number") << "n000"
                                                 << ""
                                                 << ""
                                                 << "" << QStringList{F, B};
        QTest::newRow("custom id") << "cust9"
                                   << ""
                                   << ""
                                   << "" << QStringList{B};
        // A also has a result at 10:30:00, on 31/01, but its latest is 01/02/2024 09:00:00. Just
        // the latest date-time of a set is searched, so B alone is found.
        QTest::newRow("time of the latest result") << "10:3"
                                                   << ""
                                                   << ""
                                                   << "" << QStringList{B};
        // B and D belong to device patient 7. The unassigned list finds them by "07"; this list
        // does not look at that number.
        QTest::newRow("device patient number is not searched") << "07"
                                                               << ""
                                                               << ""
                                                               << "" << QStringList{};
        QTest::newRow("serial number") << "" << kK << ""
                                       << "" << QStringList{D, A};
        QTest::newRow("serial number is exact") << ""
                                                << "K000000"
                                                << ""
                                                << "" << QStringList{};
        // K0000001 and k0000003 differ in the case of their first letter, and the sets of the
        // small k come back alone.
        QTest::newRow("serial number is case-sensitive") << "" << kLowerK << ""
                                                         << "" << QStringList{E, C};
        // Both bounds are the same day. C started on 02/05 but its latest result is of 03/05, so
        // it counts as a set of that day.
        QTest::newRow("one day, inclusive") << ""
                                            << ""
                                            << "2024-05-03"
                                            << "2024-05-03" << QStringList{C, B};
        // Compared as text, "31/01/2024" would come after "01/02/2024" and set A would be dated a
        // month too early. This row and the next pin the date from both sides.
        QTest::newRow("31/01 and 01/02: dated 01/02") << ""
                                                      << ""
                                                      << "2024-02-01"
                                                      << "2024-02-01" << QStringList{A};
        QTest::newRow("31/01 and 01/02: not dated 31/01") << ""
                                                          << ""
                                                          << "2024-01-31"
                                                          << "2024-01-31" << QStringList{};
        // D, dated 15/03/2024, falls out by being before the bound; A and F are older still.
        QTest::newRow("from only") << ""
                                   << ""
                                   << "2024-04-01"
                                   << "" << QStringList{E, C, B};
        // D is stored as "15/03/2024 12:00", without seconds. It lies on the last day asked for
        // and has to be read as that day to be kept.
        QTest::newRow("to only, a compact date on the bound") << ""
                                                              << ""
                                                              << ""
                                                              << "2024-03-15" << QStringList{F, D, A};
        // Both conditions hold together: N0000002 has B and F, and of these just F, dated
        // 28/12/2023, is not after 2024-01-01.
        QTest::newRow("serial number and day") << "" << kN << ""
                                               << "2024-01-01" << QStringList{F};
        QTest::newRow("filter and day") << "p2"
                                        << ""
                                        << "2024-01-01"
                                        << "" << QStringList{C};
    }
    void resultsTab()
    {
        QFETCH(QString, filter);
        QFETCH(QString, sn);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, expected);
        // The comparison covers the order as well as the contents, so a list with the right sets
        // in another order fails.
        QCOMPARE(keys(results(filter, sn, from, to)), expected);
    }

    void resultRowsCarryTheSetsLatestDateAndMarkTheConnectedDevice()
    {
        // Without a connected serial number no set is marked.
        const QJsonArray unmarked = results("");
        for (const QJsonValue& row : unmarked)
            QCOMPARE(row.toObject().value("isConnected").toBool(), false);

        // Both sets of K0000001 are marked, though they belong to device patients 7 and 1 and have
        // reset index 1 while results() passes 0 after the serial number.
        const QJsonArray rows = results("", {}, {}, {}, kK);
        QStringList marked;
        for (const QJsonValue& row : rows) {
            if (row.toObject().value("isConnected").toBool())
                marked << keys({row});
        }
        QCOMPARE(marked, (QStringList{"7/K0000001/1", "1/K0000001/1"}));

        const QJsonObject a = rowOf(rows, "1/K0000001/1");
        QCOMPARE(a.value("date").toString(), QString("01/02/2024"));
        QCOMPARE(a.value("studyID").toString(), QString("ABC-1"));
        // Patient ABC-1 is called Alice, yet a result row gives "-" here; the name appears in the
        // patient rows.
        QCOMPARE(a.value("patientName").toString(), QString("-"));
        // The seven are patientId, serialNumber, resetIndex, studyID, patientName, date and
        // isConnected. A field added to the result rows has to be counted here.
        QCOMPARE(a.keys().size(), 7);
        QCOMPARE(rowOf(rows, "7/K0000001/1").value("date").toString(), QString("15/03/2024"));
        // An unassigned set gives an empty study id, while set E keeps its stored "-". The date
        // check before this shows that the row exists, since a missing row would read as empty
        // too.
        QCOMPARE(rowOf(rows, "7/K0000001/1").value("studyID").toString(), QString());
        QCOMPARE(rowOf(rows, "3/k0000003/1").value("studyID").toString(), QString("-"));
    }

    // A set's study id and custom id are those of its newest stored result, also when
    // that result's date equals the latest or is earlier; sets are told apart as SQL
    // groups them (no patient number is not patient number 0); results without a date
    // take no part in the set's date.
    void setsAreReadAsStored()
    {
        // Set 20 has two results of the same time, so a date alone can't choose between ABC-1 and
        // P2. In set 21 the result stored later is the earlier one by date, so its study id and
        // its date come from different results.
        add(20, kK, 1, "05/06/2024 10:00:00", enc("ABC-1"));
        add(20, kK, 1, "05/06/2024 10:00:00", enc("P2"), "OS");
        add(21, kK, 1, "05/06/2024 10:00:00", enc("ABC-1"));
        add(21, kK, 1, "04/06/2024 09:00:00", enc("P2"), "OS");
        QVERIFY(
            execSql(path(), {"UPDATE results SET custom_id = 'NEWER' WHERE id = (SELECT MAX(id) FROM results "
                             "WHERE patient_id = 20)",
                             "UPDATE results SET custom_id = 'OLDER' WHERE id = (SELECT MIN(id) FROM results "
                             "WHERE patient_id = 20)",
                             "INSERT INTO results (device_serial_number, reset_index, device_result_id, "
                             "patient_id, eye, datetime) "
                             "VALUES ('K0000001', 4, 900, NULL, 'OD', '06/06/2024 10:00:00'), "
                             "('K0000001', 4, 901, 0, 'OD', '07/06/2024 10:00:00'), "
                             "('K0000001', 4, 902, 0, 'OS', NULL), ('K0000001', 5, 903, 0, 'OD', NULL)"}));
        const QJsonArray rows = results("");
        // Newest stored first: reset index 5, then patient number 0 with reset index 4, then the
        // set without a patient number. The last two print the same key, because toInt() turns a
        // missing number into 0.
        QCOMPARE(keys(rows).mid(0, 5), (QStringList{"0/K0000001/5", "0/K0000001/4", "0/K0000001/4",
                                                    "21/K0000001/1", "20/K0000001/1"}));
        QCOMPARE(rowOf(rows, "20/K0000001/1").value("studyID").toString(), QString("P2"));
        QCOMPARE(rowOf(rows, "21/K0000001/1").value("studyID").toString(), QString("P2"));
        QCOMPARE(rowOf(rows, "21/K0000001/1").value("date").toString(), QString("05/06/2024"));
        // Read by position because two of the rows share a key. The first set has no date at all
        // and gives an empty text; in the second, the result stored last has no date and the other
        // one supplies 07/06/2024.
        QCOMPARE(rows.at(0).toObject().value("date").toString(), QString());
        QCOMPARE(rows.at(1).toObject().value("date").toString(), QString("07/06/2024"));
        QCOMPARE(rows.at(2).toObject().value("date").toString(), QString("06/06/2024"));
        // The search looks at the custom id of the newest stored result alone, so "OLDER", held by
        // the first result of set 20, finds nothing.
        QCOMPARE(keys(results("newer")), QStringList{"20/K0000001/1"});
        QCOMPARE(keys(results("older")), QStringList());
    }

    // The latest of a set's date-times, as the day-first texts order in time: the year,
    // then the month, the day and the rest; texts too short for a whole day, and texts
    // that differ only in their separators (which take no part: the first of them
    // stays), as well. The latest is told by the set's date and by a search for it.
    void latestDateTimeOfASet_data()
    {
        QTest::addColumn<QStringList>("dateTimes");
        QTest::addColumn<QString>("latest");
        // As plain text "05/12/2023" would win over "04/01/2024", because the day would be
        // compared first.
        QTest::newRow("the year first")
            << QStringList{"04/01/2024 08:00:00", "05/12/2023 09:00:00"} << "04/01/2024 08:00:00";
        // Here the day would mislead again: "30" is greater than "01", but May comes after April.
        QTest::newRow("then the month")
            << QStringList{"30/04/2024 23:00:00", "01/05/2024 01:00:00"} << "01/05/2024 01:00:00";
        QTest::newRow("then the day")
            << QStringList{"12/05/2024 10:00:00", "11/05/2024 23:00:00"} << "12/05/2024 10:00:00";
        // A text with seconds and one without are compared character by character after the day,
        // so "12" beats "09" whatever the lengths.
        QTest::newRow("then the time, of another length")
            << QStringList{"15/03/2024 09:00:00", "15/03/2024 12:00"} << "15/03/2024 12:00";
        // The shorter text is the beginning of the longer one and therefore comes before it.
        QTest::newRow("a day without time before the same day with one")
            << QStringList{"15/03/2024", "15/03/2024 00:00:01"} << "15/03/2024 00:00:01";
        QTest::newRow("a text too short for a day")
            << QStringList{"2024", "01/01/2020 10:00:00"} << "01/01/2020 10:00:00";
        // Read at the places of a full day-first date, both have "4" where the year starts and
        // "5/" for the month. The first two characters decide, and "3/" comes after "29" as text.
        // The result is a fixed order, not a calendar one.
        QTest::newRow("two texts too short for a day") << QStringList{"29/5/24", "3/05/24"} << "3/05/24";
        // The text expected to stay is the second one added here. It is also the one that sorts
        // first as text, since "-" comes before "/".
        QTest::newRow("separators take no part: the first stays")
            << QStringList{"01/02/2024 10:00:00", "01-02-2024 10:00:00"} << "01-02-2024 10:00:00";
        // The two agree up to the end of the shorter one, so the longer is the later; its last
        // letter lies outside ASCII and must come through the comparison and the search unharmed.
        QTest::newRow("not ASCII") << QStringList{"01/02/2024 10:00:00", "01/02/2024 10:00:00 é"}
                                   << "01/02/2024 10:00:00 é";
    }
    void latestDateTimeOfASet()
    {
        QFETCH(QStringList, dateTimes);
        QFETCH(QString, latest);
        // All the texts go into one set of their own, with a patient number and reset index that
        // the fixture doesn't use.
        for (const QString& dateTime : dateTimes)
            add(30, kK, 3, dateTime, QVariant());
        const QString set = "30/K0000001/3";
        // The list shows what stands before the first space: "15/03/2024 12:00" gives
        // "15/03/2024", and a text without a space is shown whole.
        QCOMPARE(rowOf(results(""), set).value("date").toString(), latest.section(' ', 0, 0));
        QVERIFY(keys(results(latest)).contains(set));
        for (const QString& dateTime : dateTimes) {
            // A text that is part of the latest one would find the set rightly, as "15/03/2024"
            // does within "15/03/2024 00:00:01". Just the others can show that an earlier
            // date-time is not searched.
            if (!latest.contains(dateTime))
                QVERIFY2(!keys(results(dateTime)).contains(set), qPrintable(dateTime));
        }
    }

    void patientsTab_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("sn");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("created last first") << ""
                                            << ""
                                            << ""
                                            << "" << QStringList{"Lonely", "P2", "ABC-1"};
        // The name is stored encoded, yet it is found by its plain text and in other letter case.
        QTest::newRow("plain name") << "ALICE"
                                    << ""
                                    << ""
                                    << "" << QStringList{"ABC-1"};
        // Neither Lonely nor ABC-1 has a result from N0000002, so both would be missing if the
        // serial number narrowed this list.
        QTest::newRow("serial number takes no part") << "" << kN << ""
                                                     << "" << QStringList{"Lonely", "P2", "ABC-1"};
        // A lower bound needs a date to compare, and Lonely has "-". The next row shows that an
        // upper bound alone keeps such a patient.
        QTest::newRow("no results: dropped by from") << ""
                                                     << ""
                                                     << "2024-01-01"
                                                     << "" << QStringList{"P2", "ABC-1"};
        // ABC-1 is dated exactly on the bound and stays; P2, last measured on 03/05/2024, goes.
        QTest::newRow("no results: kept by to") << ""
                                                << ""
                                                << ""
                                                << "2024-02-01" << QStringList{"Lonely", "ABC-1"};
        QTest::newRow("one day, inclusive") << ""
                                            << ""
                                            << "2024-05-03"
                                            << "2024-05-03" << QStringList{"P2"};
    }
    void patientsTab()
    {
        QFETCH(QString, filter);
        QFETCH(QString, sn);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, expected);
        // A connected serial number is passed on purpose: it has results in the fixture, and still
        // no patient row may be marked.
        const QJsonArray rows = QJsonArray::fromVariantList(
            DbController::getFilteredRecords(dataDir(), true, filter, kK, 1, sn, from, to));
        QCOMPARE(keys(rows), expected);
        for (const QJsonValue& value : rows) {
            const QJsonObject row = value.toObject();
            // The fallbacks -1 and true differ from the expected values, so a field that is
            // missing from the row fails instead of passing as 0 or false.
            QCOMPARE(row.value("patientId").toInt(-1), 0);
            QCOMPARE(row.value("resetIndex").toInt(-1), 0);
            QCOMPARE(row.value("isConnected").toBool(true), false);
        }
    }

    void patientRowsArePlain()
    {
        const QJsonArray rows = QJsonArray::fromVariantList(
            DbController::getFilteredRecords(dataDir(), true, "", "", 0, "", "", ""));
        QCOMPARE(rowOf(rows, "ABC-1").value("patientName").toString(), QString("Alice"));
        QCOMPARE(rowOf(rows, "ABC-1").value("date").toString(), QString("01/02/2024"));
        QCOMPARE(rowOf(rows, "Lonely").value("patientName").toString(), QString("-"));
        QCOMPARE(rowOf(rows, "Lonely").value("date").toString(), QString("-"));
    }

    void unassignedList_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("unassigned and the no-patient id")
            << "" << QStringList{"3/k0000003/1", "7/K0000001/1", "7/N0000002/1"};
        // Patient number 7 is searched as four digits, "0007", which contains "07". Set E, with
        // patient 3, is "0003" and does not match.
        QTest::newRow("07 finds device patient 7") << "07" << QStringList{"7/K0000001/1", "7/N0000002/1"};
        QTest::newRow("0007, as the list shows the id")
            << "0007" << QStringList{"7/K0000001/1", "7/N0000002/1"};
        QTest::newRow("serial number") << "N0000002" << QStringList{"7/N0000002/1"};
        // Letter case is ignored in both directions, unlike in the serial number choice of the
        // result list.
        QTest::newRow("small letters find capitals") << "n00000" << QStringList{"7/N0000002/1"};
        QTest::newRow("capitals find small letters") << "K0000003" << QStringList{"3/k0000003/1"};
        QTest::newRow("day") << "03/05" << QStringList{"7/N0000002/1"};
        // Set B was measured at 10:30:00 and the result list finds it by this very text; here just
        // the day is searched.
        QTest::newRow("time is not searched") << "10:3" << QStringList{};
        // Patient number 9 belongs to set F, which is assigned to P2 and so stays out whatever the
        // filter.
        QTest::newRow("assigned sets are not listed") << "0009" << QStringList{};
    }
    void unassignedList()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, expected);
        QCOMPARE(
            keys(QJsonArray::fromVariantList(DbController::getUnassignedFilteredRecords(dataDir(), filter))),
            expected);
    }

    void serialNumbersAndResetIndex()
    {
        QCOMPARE(DbController::getDistinctSerialNumbers(dataDir(), "", ""), (QStringList{kK, kN, kLowerK}));
        QCOMPARE(DbController::getDistinctSerialNumbers(dataDir(), "2024-05-03", "2024-05-03"),
                 (QStringList{kN, kLowerK}));
        // Each result's own day counts: the 31/01 result of a set dated 01/02.
        QCOMPARE(DbController::getDistinctSerialNumbers(dataDir(), "2024-01-31", "2024-01-31"),
                 QStringList{kK});
        // k0000003 has sets with reset index 2 and 1, and the 1 was stored later, so the answer is
        // not simply that of the last stored result. An unknown or empty serial number gives 0.
        QCOMPARE(DbController::getConnectedResetIndex(dataDir(), kLowerK), 2);
        QCOMPARE(DbController::getConnectedResetIndex(dataDir(), "X"), 0);
        QCOMPARE(DbController::getConnectedResetIndex(dataDir(), ""), 0);

        // A result without a serial number is listed once, first, as an empty text.
        QVERIFY(execSql(path(),
                        {"INSERT INTO results (device_serial_number, reset_index, device_result_id, "
                         "patient_id, eye, datetime) VALUES (NULL, 1, 990, 5, 'OD', '01/06/2024 10:00:00'), "
                         "(NULL, 1, 991, 6, 'OD', '01/06/2024 10:00:00'), "
                         "('K0000001', 1, 992, 5, 'OD', '01/06/2024 10:00:00')"}));
        QCOMPARE(DbController::getDistinctSerialNumbers(dataDir(), "", ""),
                 (QStringList{"", kK, kN, kLowerK}));
    }

    void patientReads()
    {
        const QVariantMap alice = DbController::getPatient(dataDir(), "ABC-1");
        // The size is exact, so a field added to the patient's map or dropped from it has to be
        // followed here.
        QCOMPARE(alice.size(), 58);
        QCOMPARE(alice.value("study_ID").toString(), QString("ABC-1"));
        QCOMPARE(alice.value("patient_name").toString(), QString("Alice"));
        // addPatient() doesn't write this column, and it reads "-"; the birthday below is just as
        // unwritten but reads as an empty text. Callers meet both forms of "not entered".
        QCOMPARE(alice.value("glasses_sphere_right").toString(), QString("-"));
        QCOMPARE(alice.value("patient_birthday").toString(), QString()); // NULL
        QCOMPARE(DbController::getPatient(dataDir(), "Lonely").value("patient_name").toString(),
                 QString("-"));
        // Reading one patient needs the exact study id, letter case included, while the list
        // filters accept parts in any case.
        QVERIFY(DbController::getPatient(dataDir(), "abc-1").isEmpty());
        QVERIFY(DbController::getPatient(dataDir(), "").isEmpty());

        const QVariantList all = DbController::getAllPatients(dataDir());
        QCOMPARE(all.size(), 3);
        // Whole maps are compared, so each entry holds exactly these two fields. The patient
        // created last comes first.
        QCOMPARE(all.first().toMap(), (QVariantMap{{"StudyId", "Lonely"}, {"PatientName", "-"}}));
        QCOMPARE(all.last().toMap(), (QVariantMap{{"StudyId", "ABC-1"}, {"PatientName", "Alice"}}));

        QVERIFY(DbController::studyIdExistsInPatients(dataDir(), "P2"));
        QVERIFY(!DbController::studyIdExistsInPatients(dataDir(), "p2"));
        QVERIFY(DbController::isStudyResultAssignedToPatient(dataDir(), "P2"));
        // Lonely exists as a patient but has no results; the two questions are separate.
        QVERIFY(!DbController::isStudyResultAssignedToPatient(dataDir(), "Lonely"));

        // Three answers to tell apart: the study id of an assigned set, an empty text for a set
        // that exists but is unassigned, and "-" when there is no such set.
        QCOMPARE(DbController::getStudyIdForPatient(dataDir(), kK, 1, 1), QString("ABC-1"));
        QCOMPARE(DbController::getStudyIdForPatient(dataDir(), kK, 7, 1), QString());
        QCOMPARE(DbController::getStudyIdForPatient(dataDir(), kK, 99, 1), QString("-"));
    }

    void resultSetsOfAPatient()
    {
        // By the date of the first measurement: 28/12/2023 comes before 02/05/2024.
        const QVariantList sets = DbController::getInfoRowsByStudyId(dataDir(), "P2");
        // C was stored before F, and "02/05/2024" also comes before "28/12/2023" as text. Just an
        // order by real date puts F first.
        QCOMPARE(sets.size(), 2);
        QCOMPARE(sets.at(0).toMap(),
                 (QVariantMap{{"patientId", 9}, {"serialNumber", kN}, {"resetIndex", 1}}));
        QCOMPARE(sets.at(1).toMap(),
                 (QVariantMap{{"patientId", 2}, {"serialNumber", kLowerK}, {"resetIndex", 2}}));
        // No patient lists nobody's results.
        QVERIFY(DbController::getInfoRowsByStudyId(dataDir(), "-").isEmpty());
        QVERIFY(DbController::getInfoRowsByStudyId(dataDir(), "").isEmpty());
        QVERIFY(DbController::getInfoRowsByStudyId(dataDir(), "Lonely").isEmpty());
    }

    void resultsOfOneEye()
    {
        // The values are built from the row id, so every result has its own and a mix-up of rows
        // or columns shows. With id 6, zk1 is 6.5, zk21 is 6.25 and measurement_number is 60.
        QVERIFY(execSql(path(), {"UPDATE results SET zk1 = id + 0.5, zk21 = id + 0.25, pupil = 5.5, "
                                 "measurement_number = id * 10, sphere = -1.25, axis = 90 "
                                 "WHERE patient_id = 2"}));
        const QVariantList od = DbController::getResultsForEye(dataDir(), "OD", 2, kLowerK, 2);
        QCOMPARE(od.size(), 3);
        // The expected order is read back from the table: newest id first, right eye only.
        const QList<QVariantList> stored = rows(
            path(), "SELECT id, datetime FROM results WHERE patient_id = 2 AND eye = 'OD' ORDER BY id DESC");
        for (int i = 0; i < 3; ++i) {
            const QVariantMap entry = od.at(i).toMap();
            const qint64 id = stored.at(i).at(0).toLongLong();
            QCOMPARE(entry.value("dateTime").toString(), stored.at(i).at(1).toString());
            // The names in the answer count from 0 and the columns from 1, so column zk1 becomes
            // zk0 and zk21 becomes zk20.
            QCOMPARE(entry.value("zk0").toDouble(), id + 0.5);
            QCOMPARE(entry.value("zk20").toDouble(), id + 0.25);
            QCOMPARE(entry.value("goodResultNumber").toLongLong(), id * 10);
        }
        const QVariantMap last = od.first().toMap();
        // These fields go by other names than their columns: pupil is spotSize, sphere is s and
        // axis is a.
        QCOMPARE(last.value("spotSize").toDouble(), 5.5);
        QCOMPARE(last.value("s").toDouble(), -1.25);
        QCOMPARE(last.value("a").toInt(), 90);
        QCOMPARE(last.value("serialNumber").toString(), kLowerK);
        QCOMPARE(last.value("resetIndex").toInt(), 2);
        // The update above sets none of these four; they are what a result gets without any such
        // data of its own.
        QCOMPARE(last.value("display").toBool(), true);
        QCOMPARE(last.value("screeningAvailable").toBool(), true);
        QCOMPARE(last.value("rmshoaAvailable").toBool(), false);
        QCOMPARE(last.value("hyperopia").toInt(), 0);
        // With the count starting at 0 the last name is zk20; a zk21 would mean that a column name
        // went through unchanged.
        QVERIFY(!last.contains("zk21"));
        QCOMPARE(DbController::getResultsForEye(dataDir(), "OS", 2, kLowerK, 2).size(), 1);
        // Patient, serial number and eye all match here, and the reset index alone rules the
        // results out.
        QVERIFY(DbController::getResultsForEye(dataDir(), "OD", 2, kLowerK, 9).isEmpty());
    }

    void missingOrTablelessDatabaseGivesEmptyAnswersAndStaysMissing()
    {
        QTemporaryDir missing;
        QTemporaryDir tableless;
        // SQLite creates a missing database file but not the folder around it, so the folder has
        // to come first.
        QVERIFY(QDir().mkpath(tableless.path() + "/Databases"));
        QVERIFY(execSql(DbController::databaseFilePath(tableless.path()), {"CREATE TABLE other (x)"}));
        // One folder has no database file and the other has one without the expected tables. Each
        // read must give its empty answer for both, which for getStudyIdForPatient() is the "-" of
        // an unknown set and not an empty text.
        for (const QString& dir : {missing.path(), tableless.path()}) {
            QVERIFY(DbController::getFilteredRecords(dir, false, "", "", 0, "", "", "").isEmpty());
            QVERIFY(DbController::getFilteredRecords(dir, true, "x", "", 0, "", "", "").isEmpty());
            QVERIFY(DbController::getUnassignedFilteredRecords(dir, "").isEmpty());
            QVERIFY(DbController::getDistinctSerialNumbers(dir, "", "").isEmpty());
            QCOMPARE(DbController::getConnectedResetIndex(dir, kK), 0);
            QVERIFY(DbController::getPatient(dir, "P2").isEmpty());
            QVERIFY(DbController::getAllPatients(dir).isEmpty());
            QVERIFY(DbController::getInfoRowsByStudyId(dir, "P2").isEmpty());
            QVERIFY(DbController::getResultsForEye(dir, "OD", 2, kLowerK, 2).isEmpty());
            QCOMPARE(DbController::getStudyIdForPatient(dir, kK, 1, 1), QString("-"));
            QVERIFY(!DbController::studyIdExistsInPatients(dir, "P2"));
            QVERIFY(!DbController::isStudyResultAssignedToPatient(dir, "P2"));
        }
        // Opening a missing SQLite file for writing would create it empty. Neither the file nor a
        // folder for it may appear just because something was read.
        QVERIFY(!QFile::exists(DbController::databaseFilePath(missing.path())));
        QVERIFY(QDir(missing.path()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestRecordQueries)
#include "tst_recordqueries.moc"
