// The facade's cloud jobs against a local HTTPS gateway: version decisions,
// the translation install, tickets, one job of a kind, and the release of threads.
#include "cloudtestsupport.h"
#include "devicesession.h"
#include "deviceshadowmanager.h"
#include "firmwareupdate.h"
#include "intervals.h"
#include "languagedatabaseinstaller.h"
#include "languagetable.h"
#include "maincontroller.h"
#include "prioritytransfers.h"
#include "requiredlanguagetexts.h"
#include "testca.h"
#include "testenvironment.h"
#include "versiontext.h"
#include "waitfor.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSemaphore>
#include <QSet>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <functional>

using namespace CloudTest;
using Reply = TestCloudServer::Reply;

// Drives MainController's cloud calls against one HTTPS gateway that serves the whole run and is
// scripted by each test with on(). Before each row init() clears the recorded requests and writes
// the deployment file again, so a test may change that file without touching the next one. A test
// builds its own environment and controller, spies on the controller's signals, and then compares
// signals, recorded requests and the state of cloudJobs(). For the translation tests, helpers
// build altered copies of the installed SQLite database and stop a thread at a chosen log line.
Q_DECLARE_METATYPE(TestCloudServer::Reply)

namespace {
// The cloud's answer to a version request, with the new features in English.
Reply versionReply(const QString& version)
{
    // The value of newFeaturesJson is a string that holds JSON itself, not a nested object;
    // QJsonDocument escapes its quotes. Its English text, "Faster", is what the offer signals
    // carry as their second argument.
    return Reply::json(
        QJsonDocument(QJsonObject{{"version", version}, {"newFeaturesJson", R"({"EN":"Faster"})"}}).toJson());
}

// A file that cannot be opened gives the same empty array as an empty file, so a caller that needs
// content has to check for it, as translationUpdate() does with its download.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A copy of the installed translation database changed by `statements` (";" between).
QByteArray changedDatabase(const QString& installed, const QString& statements)
{
    // The directory and the copy in it are deleted when the function returns; the bytes have been
    // read into the return value by then.
    QTemporaryDir dir;
    const QString copy = dir.filePath("copy.sqlite");
    QFile::copy(installed, copy);
    // QFile::copy() carries the permissions over, so the copy of a read-only database would be
    // read-only too and the statements could not change it.
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    {
        // The inner scope ends the handle and its queries before removeDatabase() is called. Qt
        // warns that a connection is still in use when a QSqlDatabase object of that name is
        // alive.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "copy");
        db.setDatabaseName(copy);
        if (db.open()) {
            // The text is cut at every semicolon, also at one inside a quoted value, so no
            // statement may hold a semicolon of its own.
            for (const QString& statement : statements.split(';', Qt::SkipEmptyParts))
                QSqlQuery(db).exec(statement);
        }
        // Closed before the file is read back, so that SQLite has finished with it.
        db.close();
    }
    QSqlDatabase::removeDatabase("copy");
    return readFile(copy);
}

// The rows of a translation database as "Table.TextID"; also the statements that take
// out the rows this program added, and whether it holds the table Marker.
QSet<QString> textIdsOf(const QString& path, QString* statementsRemovingAdded = nullptr,
                        bool* hasMarker = nullptr)
{
    // Works through the tables named by LanguageTable. The optional outputs are touched only when
    // the database opens, so callers start with an empty string and with false.
    QSet<QString> ids;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "ids");
        db.setDatabaseName(path);
        if (db.open()) {
            for (const QString& table : LanguageTable::tableNames()) {
                QSqlQuery q(db);
                q.exec("SELECT TextID FROM " + table);
                while (q.next()) {
                    // The table's name in front keeps equal TextIDs of different tables apart in
                    // the set.
                    const QString id = table + '.' + q.value(0).toString();
                    ids.insert(id);
                    // An id that RequiredLanguageTexts does not list counts as added. For such an
                    // id X in Messages the text grows by DELETE FROM Messages WHERE TextID = 'X';
                    // and the semicolon at its end is where changedDatabase() cuts.
                    if (statementsRemovingAdded && !RequiredLanguageTexts::qualifiedTextIds().contains(id))
                        *statementsRemovingAdded +=
                            QString("DELETE FROM %1 WHERE TextID = '%2';").arg(table, q.value(0).toString());
                }
            }
            if (hasMarker)
                *hasMarker = db.tables().contains("Marker");
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("ids");
    return ids;
}
// Holds the thread that writes a log line holding `line` (the first such line only)
// until release(): a thread's work caught at an exact point.
class HoldAtLogLine
{
public:
    explicit HoldAtLogLine(const QString& line)
    {
        // The line is set before the handler is installed, because from then on any thread that
        // logs goes through handle() and compares with it.
        s_line = line;
        s_previous = qInstallMessageHandler(&HoldAtLogLine::handle);
    }
    ~HoldAtLogLine()
    {
        // Frees a thread that is still held when a failed check leaves the test early. After an
        // earlier release() this adds a second permit, which stays unused because s_held lets no
        // further thread stop.
        release();
        qInstallMessageHandler(s_previous);
    }
    // Whether the line has been written, waiting for it while `pass` runs in between.
    bool reached(const std::function<void()>& pass, int timeoutMs)
    {
        QDeadlineTimer deadline(timeoutMs);
        // Waits at most 10 ms for the line, then lets `pass` run and tries again. The deadline is
        // looked at only after a failed try, so a line already written counts even when the time
        // is up.
        while (!s_reached.tryAcquire(1, 10)) {
            if (deadline.hasExpired())
                return false;
            pass();
        }
        return true;
    }
    // The semaphore keeps the permit, so a release() that comes before the thread has reached its
    // acquire() is not lost.
    void release() { s_go.release(); }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        // The line is passed on before the thread stops, so it appears in the log even while the
        // thread is held.
        if (s_previous)
            s_previous(type, context, message);
        // exchange() returns the old value, so of several threads writing the line at the same
        // moment just one gets false and is held. The text is compared first, so that other lines
        // do not use up the flag.
        if (message.contains(s_line) && !s_held.exchange(true)) {
            // The signal has to come before the wait: in the other order reached() would run into
            // its timeout while the thread waits for a release() that the test calls only
            // afterwards.
            s_reached.release();
            s_go.acquire();
        }
    }
    // Static because Qt takes the handler as a plain function pointer, with no room for an object.
    // For that reason two objects of this class cannot be used side by side.
    static inline QString s_line;
    static inline QSemaphore s_reached{0};
    static inline QSemaphore s_go{0};
    // Is not set back to false, so a second object in the same process would hold no thread.
    static inline std::atomic<bool> s_held{false};
    static inline QtMessageHandler s_previous = nullptr;
};
} // namespace

class TestCloudFacade : public QObject
{
    Q_OBJECT

    TestCa m_ca;
    QTemporaryDir m_dir;
    std::unique_ptr<TestCloudServer> m_gateway;

    void configure()
    {
        // The last argument sets the ticketing host, here the same gateway.
        // unansweredTicketMayHaveArrived() leaves it out to get a deployment without one.
        writeDeployment(m_dir.filePath("deployment.ini"), m_gateway->authority(), {}, m_gateway->authority());
    }
    void setShadow(MainController& controller, const QString& serial, const QString& software)
    {
        // Puts serial number and version into the shadow directly, so the firmware check finds a
        // device without any connection being made.
        controller.deviceSession().shadow().parseJsonToDeviceShadow(
            QJsonObject{{"serialNumber", serial}, {"softwareVersion", software}});
    }

    // The ticketing service answers every step of a ticket with an attachment.
    void serveTicket()
    {
        // Each reply leads to the next path: the wrike_id F1 names the folder the task is created
        // in, and the task's id T1 names where the attachment goes.
        m_gateway->on("/release/technical-support-duzurarov-app",
                      Reply::json(R"({"access_token":"wt","custom_fields":{"wrike_id":"F1"}})"));
        m_gateway->on("/api/v4/folders/F1/tasks", Reply::json(R"({"data":[{"id":"T1"}]})"));
        m_gateway->on("/api/v4/tasks/T1/attachments", Reply::json(R"({"data":[{"id":"A1"}]})"));
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_ca.isValid(), qPrintable(m_ca.error()));
        m_ca.trustOnly();
        // The applicationCheck() rows are compared with this version: 4.1.1 and 5 are newer than
        // 4.1.0, while 4.1 is equal to it.
        QCoreApplication::setApplicationVersion("4.1.0");
        Intervals::setScale(0.1);
        m_gateway = std::make_unique<TestCloudServer>(m_ca.serverConfiguration());
        QVERIFY(m_gateway->listen());
    }

    void init()
    {
        m_gateway->clearRequests();
        m_gateway->on("/release/auth", token());
        // Needed before every row, because firmwareOfflineCheck() and
        // unansweredTicketMayHaveArrived() overwrite the same file with fewer settings.
        configure();
    }

    void cleanupTestCase() { DeploymentSettings::setFilePath(QString()); }

    void versionTexts_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        // The number of leading parts that are compared; what follows them has no influence on the
        // order.
        QTest::addColumn<int>("parts");
        QTest::addColumn<int>("order");
        QTest::newRow("4.1.0 < 4.1.1") << "4.1.0"
                                       << "4.1.1" << 3 << -1;
        QTest::newRow("4.1.0 > 4.0.12") << "4.1.0"
                                        << "4.0.12" << 3 << 1;
        QTest::newRow("4.1.0 = 4.1") << "4.1.0"
                                     << "4.1" << 3 << 0;
        QTest::newRow("4.1.0 < 5") << "4.1.0"
                                   << "5" << 3 << -1;
        // "v5" is not a number and reads as 0, so the right side is 0.0.0 and 4.1.0 is the higher
        // one.
        QTest::newRow("letter part counts 0") << "4.1.0"
                                              << "v5.0.0" << 3 << 1;
        // 99999999999 does not fit a 32-bit int, whose largest value is 2147483647. It reads as 0,
        // and 0.0.1 is higher than 0.0.0.
        QTest::newRow("too large counts 0") << "0.0.1"
                                            << "0.0.99999999999" << 3 << 1;
        // Only 0.0 is compared on both sides, so the 5 in the third place makes no difference.
        QTest::newRow("two parts: 0.0 = 0.0.5") << "0.0"
                                                << "0.0.5" << 2 << 0;
        QTest::newRow("two parts: 0.0 < 1") << "0.0"
                                            << "1" << 2 << -1;
        // "3a" reads as 0 and not as 3: the comparison is 6.0.0 against 6.0.4.
        QTest::newRow("offline: 6.0.3a < 6.0.4") << "6.0.3a"
                                                 << "6.0.4" << 3 << -1;
        QTest::newRow("offline: empty < 6.0.4") << ""
                                                << "6.0.4" << 3 << -1;
    }

    void versionTexts()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, parts);
        QFETCH(int, order);
        QCOMPARE(VersionText::compare(a, b, parts), order);
        // Swapping the two texts has to turn the sign round, and an equal pair has to stay 0 in
        // both directions.
        QCOMPARE(VersionText::compare(b, a, parts), -order);
    }

    void firmwareTextsAreCleaned()
    {
        QCOMPARE(VersionText::cleanFirmware("8.1.0"), QString("8.1.0"));
        QCOMPARE(VersionText::cleanFirmware("8.1.0-beta"), QString("8.1.0"));
        QCOMPARE(VersionText::cleanFirmware("word 8.2"), QString("8.2"));
        // A text with nothing to keep becomes 0.0.0 instead of an empty string, so it ranks below
        // any real version.
        QCOMPARE(VersionText::cleanFirmware("none"), QString("0.0.0"));
        // The dot behind the letter stays, which leaves the first part empty. That is why
        // firmwareCheck() expects "upToDate" for a cloud text of v.9.0 against a device at 8.1.0.
        QCOMPARE(VersionText::cleanFirmware("v.9.0"), QString(".9.0"));
    }

    void applicationCheck_data()
    {
        QTest::addColumn<QString>("cloud");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("features");
        QTest::newRow("4.1.1 newer") << "4.1.1"
                                     << "4.1.1"
                                     << "Faster";
        QTest::newRow("5 newer") << "5"
                                 << "5"
                                 << "Faster";
        QTest::newRow("4.1.0 same") << "4.1.0"
                                    << "upToDate"
                                    << "";
        // The second part decides, 0 against 1; the 12 in the third place is not reached.
        QTest::newRow("4.0.12 older") << "4.0.12"
                                      << "upToDate"
                                      << "";
        QTest::newRow("4.1 same") << "4.1"
                                  << "upToDate"
                                  << "";
        // An application version is not cleaned first: "v9" reads as 0, so no offer is made. The
        // firmware check differs, as its row "word 8.2" shows.
        QTest::newRow("letter in front") << "v9.0.0"
                                         << "upToDate"
                                         << "";
    }

    void applicationCheck()
    {
        QFETCH(QString, cloud);
        QFETCH(QString, version);
        QFETCH(QString, features);
        m_gateway->on("/release/software-version/brenvik-solo-duzurarov-app", versionReply(cloud));
        TestEnvironment env;
        MainController controller;
        QSignalSpy available(&controller, &MainController::appAvailable);
        controller.updateApp();
        QVERIFY(available.wait(kWait));
        QCOMPARE(available.first(), QVariantList({version, features}));
        // The job stays for the package.
        QVERIFY(controller.cloudJobs().has(CloudJobs::Kind::App));
        // The job has to be gone when the call returns, since no event is handled before the next
        // check.
        controller.cancelAppUpdate();
        QVERIFY(!controller.cloudJobs().has(CloudJobs::Kind::App));
    }

    void secondApplicationCheckReplacesTheFirst()
    {
        m_gateway->on("/release/software-version/brenvik-solo-duzurarov-app",
                      Reply::json(R"({"version":"4.1.1"})"));
        TestEnvironment env;
        MainController controller;
        QSignalSpy available(&controller, &MainController::appAvailable);
        controller.cancelAppUpdate(); // no job: returns at once
        controller.updateApp();
        controller.updateApp();
        QVERIFY(available.wait(kWait));
        // Leaves time for an answer of the replaced first check; one that still came would raise
        // the count to 2.
        QTest::qWait(300);
        QCOMPARE(available.size(), 1);
        controller.downloadApp(); // the package address is refused: the job ends
        // The spy may follow the call because the refusal is signalled only later, while wait()
        // handles events.
        QSignalSpy serverError(&controller, &MainController::appServerError);
        QVERIFY(serverError.wait(kWait));
        WAIT_VERIFY(!controller.cloudJobs().has(CloudJobs::Kind::App), kWait);
        WAIT_COMPARE(controller.cloudJobs().threadsAlive(), 0, kWait);
    }

    void firmwareCheck_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("cloud");
        // The expected query of the version request, still percent-encoded as it arrived: the
        // device's model and the stage chosen for it.
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<QString>("answer"); // empty: no answer at all
        QTest::newRow("K, 6.0.3: keratometry model, Patch")
            << "K1234"
            << "6.0.3"
            << "8.1.2" << QByteArray("device-model=Brenvik%20Solo%20Max%20Keratometry&develStage=Patch")
            << "8.1.2";
        // Both values differ from the row above, the serial in its case and the version by a blank
        // at its end. The request then names the plain model and the stage Release.
        QTest::newRow("lower-case k, 6.0.3 with a blank")
            << "k1234"
            << "6.0.3 "
            << "8.1.2" << QByteArray("device-model=Brenvik%20Solo&develStage=Release") << "8.1.2";
        QTest::newRow("N, 8.1.0: the third part decides")
            << "N1"
            << "8.1.0"
            << "8.1.2" << QByteArray("device-model=Brenvik%20Solo&develStage=Release") << "8.1.2";
        // 6.0.30 begins with the text 6.0.3 but must not be taken for it; the third part is 30,
        // equal to the cloud's.
        QTest::newRow("N, 6.0.30") << "N1234"
                                   << "6.0.30"
                                   << "6.0.30" << QByteArray("device-model=Brenvik%20Solo&develStage=Release")
                                   << "upToDate";
        QTest::newRow("device text cleaned")
            << "N1"
            << "8.1.0-beta"
            << "8.1.0" << QByteArray("device-model=Brenvik%20Solo&develStage=Release") << "upToDate";
        // The comparison uses the cleaned text, 8.2 against 8.1.0, but the signal hands on the
        // cloud's text as it came, word included.
        QTest::newRow("cloud text with a word")
            << "N1"
            << "8.1.0"
            << "word 8.2" << QByteArray("device-model=Brenvik%20Solo&develStage=Release") << "word 8.2";
        QTest::newRow("cloud text without digits")
            << "N1"
            << "8.1.0"
            << "none" << QByteArray("device-model=Brenvik%20Solo&develStage=Release") << "upToDate";
        QTest::newRow("cloud text v.9.0")
            << "N1"
            << "8.1.0"
            << "v.9.0" << QByteArray("device-model=Brenvik%20Solo&develStage=Release") << "upToDate";
        // With no device data the request still goes out, with the plain model and Release. No
        // answer signal follows, even though the cloud's 9.0.0 is a high version.
        QTest::newRow("no device") << ""
                                   << ""
                                   << "9.0.0" << QByteArray("device-model=Brenvik%20Solo&develStage=Release")
                                   << "";
    }

    void firmwareCheck()
    {
        QFETCH(QString, serial);
        QFETCH(QString, device);
        QFETCH(QString, cloud);
        QFETCH(QByteArray, query);
        QFETCH(QString, answer);
        m_gateway->on("/release/software-version/brenvik-solo",
                      Reply::json(QJsonDocument(QJsonObject{{"version", cloud}}).toJson()));
        m_gateway->on("/release/save-software-version-records-duzurarov-app", Reply::json("{}"));
        TestEnvironment env;
        MainController controller;
        if (!serial.isEmpty())
            setShadow(controller, serial, device);
        QSignalSpy available(&controller, &MainController::firmwareAvailable);
        controller.updateFirmware();
        // The record goes out once the version has been answered, so when it has arrived the
        // version request is sure to be in the gateway's list. It also gives the row without an
        // answer something to wait for.
        WAIT_COMPARE(m_gateway->requestsTo("/release/save-software-version-records-duzurarov-app").size(), 1,
                     kWait);
        QCOMPARE(m_gateway->requestsTo("/release/software-version/brenvik-solo").value(0).query, query);
        if (answer.isEmpty()) {
            // Here the timeout is the success: no answer may come within 300 ms. The job is still
            // there afterwards, so this row also leaves a waiting job for the controller's
            // destructor to end.
            QVERIFY(!available.wait(300));
            QVERIFY(controller.cloudJobs().has(CloudJobs::Kind::Firmware));
            return;
        }
        WAIT_COMPARE(available.size(), 1, kWait);
        QCOMPARE(available.first().value(0).toString(), answer);
        // Up to date ends the job; a newer firmware keeps it for the download.
        WAIT_COMPARE(controller.cloudJobs().has(CloudJobs::Kind::Firmware), answer != "upToDate", kWait);
    }

    // The firmware is offered when the cloud's version is higher in any of its three
    // parts, the third included, read as numbers, a missing part as 0 and a fourth not
    // at all; an equal or older version is not offered.
    void firmwareOfferFollowsAllThreeParts_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("cloud");
        QTest::addColumn<bool>("offered");
        QTest::newRow("third part higher") << "8.1.0"
                                           << "8.1.2" << true;
        QTest::newRow("equal") << "8.1.2"
                               << "8.1.2" << false;
        QTest::newRow("third part lower") << "8.1.2"
                                          << "8.1.0" << false;
        // As numbers 10 is above 9; compared as text, "10" would sort before "9" and the offer
        // would be missed.
        QTest::newRow("third part higher as a number") << "8.1.9"
                                                       << "8.1.10" << true;
        // A higher second part settles it, so the lower third part, 0 against 9, does not count.
        QTest::newRow("second part higher, third lower") << "8.1.9"
                                                         << "8.2.0" << true;
        QTest::newRow("second part lower, third higher") << "8.2.0"
                                                         << "8.1.9" << false;
        QTest::newRow("the device's third part missing") << "8.1"
                                                         << "8.1.1" << true;
        QTest::newRow("the cloud's third part missing, device at 0") << "8.1.0"
                                                                     << "8.1" << false;
        QTest::newRow("the cloud's third part missing, device above") << "8.1.1"
                                                                      << "8.1" << false;
        // The fourth part is dropped, which leaves 8.1.2 on both sides and nothing to offer.
        QTest::newRow("a fourth part of the cloud") << "8.1.2"
                                                    << "8.1.2.5" << false;
        QTest::newRow("a fourth part of the device") << "8.1.2.5"
                                                     << "8.1.3" << true;
        QTest::newRow("a cleaned device text") << "8.1.0-beta"
                                               << "8.1.2" << true;
    }
    void firmwareOfferFollowsAllThreeParts()
    {
        QFETCH(QString, device);
        QFETCH(QString, cloud);
        QFETCH(bool, offered);
        m_gateway->on("/release/software-version/brenvik-solo", versionReply(cloud));
        m_gateway->on("/release/save-software-version-records-duzurarov-app", Reply::json("{}"));
        TestEnvironment env;
        MainController controller;
        setShadow(controller, "N1", device);
        QSignalSpy available(&controller, &MainController::firmwareAvailable);
        controller.updateFirmware();
        // The record of the device's version goes out with every answer: none is left to
        // arrive during the next case.
        WAIT_COMPARE(m_gateway->requestsTo("/release/save-software-version-records-duzurarov-app").size(), 1,
                     kWait);
        WAIT_COMPARE(available.size(), 1, kWait);
        // An offer carries the cloud's version and its English features; without one the arguments
        // are "upToDate" and an empty text, although the cloud sent features as well.
        QCOMPARE(available.first(),
                 offered ? QVariantList({cloud, "Faster"}) : QVariantList({"upToDate", ""}));
    }

    void firmwareOfflineCheck_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<bool>("offline");
        QTest::newRow("6.0.3") << "6.0.3" << true;
        QTest::newRow("empty") << "" << true;
        // "3a" reads as 0, so this is 6.0.0, below the 6.0.4 at which the offline offer stops.
        QTest::newRow("6.0.3a") << "6.0.3a" << true;
        QTest::newRow("6.0.4") << "6.0.4" << false;
        QTest::newRow("6.1") << "6.1" << false;
        QTest::newRow("7") << "7" << false;
    }

    // Nothing configured: the job ends at once with a network error and sends nothing.
    void firmwareOfflineCheck()
    {
        QFETCH(QString, device);
        QFETCH(bool, offline);
        writeDeployment(m_dir.filePath("deployment.ini"), QString());
        TestEnvironment env;
        MainController controller;
        // The row with the empty version sets no shadow at all, so it covers a controller that
        // knows no device.
        if (!device.isEmpty())
            setShadow(controller, "N1", device);
        QSignalSpy networkError(&controller, &MainController::firmwareNetworkError);
        QSignalSpy offlineAvailable(&controller, &MainController::firmwareOfflineAvailable);
        QSignalSpy ticketError(&controller, &MainController::ticketNetworkError);
        controller.updateFirmware();
        QVERIFY(networkError.wait(kWait));
        // Counted without another wait, so the offline offer has to be signalled no later than the
        // network error is handled here.
        QCOMPARE(offlineAvailable.size(), offline ? 1 : 0);
        QCOMPARE(ticketError.size(), 0);
        QVERIFY(m_gateway->requests().isEmpty());
        WAIT_COMPARE(controller.cloudJobs().threadsAlive(), 0, kWait);
    }

    void downloadFirmwareOpensTheSession()
    {
        m_gateway->on("/release/software-version/brenvik-solo", Reply::json(R"({"version":"9.0.0"})"));
        m_gateway->on("/release/software-package/brenvik-solo",
                      Reply::json(QStringLiteral(R"({"url":"%1"})").arg(m_gateway->url("/pkg")).toUtf8()));
        m_gateway->on("/pkg", Reply::json("<?xml version=\"1.0\"?><Error/>"));
        TestEnvironment env;
        MainController controller;
        // The reference is taken once and used for both sessions below, so a cancelled session has
        // to leave the object usable for the next.
        FirmwareUpdate& update = controller.priorityTransfers().firmwareUpdate();

        // Without a job: the session opens, nothing is fetched, a cancel ends it.
        controller.downloadFirmware();
        QVERIFY(update.isSessionOpen());
        // The cancel closes the session during the call; the next line checks it with no event
        // handled in between.
        controller.cancelFirmwareUpdate();
        QVERIFY(!update.isOpen());

        setShadow(controller, "N1", "8.1.0");
        QSignalSpy available(&controller, &MainController::firmwareAvailable);
        QSignalSpy serverError(&controller, &MainController::firmwareServerError);
        controller.updateFirmware();
        QVERIFY(available.wait(kWait));
        controller.downloadFirmware();
        QVERIFY(update.isSessionOpen());
        QVERIFY(serverError.wait(kWait));
        // A refused download ends the session.
        QVERIFY(!update.isOpen());
        // One request only: an XML document in place of a package is refused for good and is not
        // fetched again.
        QCOMPARE(m_gateway->requestsTo("/pkg").size(), 1);
        WAIT_COMPARE(controller.cloudJobs().threadsAlive(), 0, kWait);
    }

    // The token expires while the offer is open: one OK fetches the package once,
    // and the offer does not come back.
    void offerSurvivesAnExpiredToken_data()
    {
        QTest::addColumn<bool>("firmware");
        QTest::newRow("application") << false;
        QTest::newRow("firmware") << true;
    }
    void offerSurvivesAnExpiredToken()
    {
        QFETCH(bool, firmware);
        const QByteArray product = firmware ? "/brenvik-solo" : "/brenvik-solo-duzurarov-app";
        // Replies in a list are given out in turn: the first sign-in gets tok-1 and the one after
        // the 401 gets tok-2.
        m_gateway->on("/release/auth", {token("tok-1"), token("tok-2")});
        m_gateway->on("/release/software-version" + product, Reply::json(R"({"version":"9.0.0"})"));
        m_gateway->on("/release/save-software-version-records-duzurarov-app", Reply::json("{}"));
        m_gateway->on("/release/software-package" + product,
                      {Reply::json(R"({"Message":"The incoming token has expired"})", 401),
                       Reply::json(QStringLiteral(R"({"url":"%1"})").arg(m_gateway->url("/pkg")).toUtf8())});
        m_gateway->on("/pkg", Reply::json("<?xml version=\"1.0\"?><Error/>"));
        TestEnvironment env;
        MainController controller;
        setShadow(controller, "N1", "8.1.0");
        QSignalSpy firmwareOffer(&controller, &MainController::firmwareAvailable);
        QSignalSpy appOffer(&controller, &MainController::appAvailable);
        // Both spies exist in either case; the reference picks the one that belongs to the product
        // under test.
        QSignalSpy& offer = firmware ? firmwareOffer : appOffer;
        if (firmware)
            controller.updateFirmware();
        else
            controller.updateApp();
        QVERIFY(offer.wait(kWait));
        if (firmware)
            controller.downloadFirmware();
        else
            controller.downloadApp();
        WAIT_COMPARE(m_gateway->requestsTo("/pkg").size(), 1, kWait);
        // The counts below are taken after the threads have ended, so that a repeated request or a
        // second offer could not slip in behind them.
        WAIT_COMPARE(controller.cloudJobs().threadsAlive(), 0, kWait);
        QCOMPARE(offer.size(), 1);
        // Two sign-ins and two package requests but one version request: renewing the token
        // repeats the refused step, not the whole job.
        QCOMPARE(m_gateway->requestsTo("/release/auth").size(), 2);
        QCOMPARE(m_gateway->requestsTo("/release/software-version" + product).size(), 1);
        QCOMPARE(m_gateway->requestsTo("/release/software-package" + product).size(), 2);
        QCOMPARE(m_gateway->requestsTo("/pkg").size(), 1);
    }

    void translationUpdate_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("cloud");
        // Names the change made to a copy of the installed database, which the test builds from
        // it. The rows also use column, short, empty, text and added.
        QTest::addColumn<QString>("file"); // good, junk, incomplete
        // Two separate outcomes: `downloads` says whether the file is requested at all, `replaced`
        // whether it passes the checks and takes the installed one's place.
        QTest::addColumn<bool>("downloads");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("0.0 against 0.1") << "0.0"
                                         << "0.1"
                                         << "good" << true << true;
        QTest::newRow("0.0 against 1") << "0.0"
                                       << "1"
                                       << "good" << true << true;
        QTest::newRow("0.0 against 0.0") << "0.0"
                                         << "0.0"
                                         << "good" << false << false;
        // Translation versions are compared in two parts, so 0.0.5 equals the stored 0.0 and
        // nothing is requested.
        QTest::newRow("0.0 against 0.0.5") << "0.0"
                                           << "0.0.5"
                                           << "good" << false << false;
        QTest::newRow("not SQLite") << "0.0"
                                    << "0.1"
                                    << "junk" << true << false;
        QTest::newRow("no TechnicalSupport") << "0.0"
                                             << "0.1"
                                             << "incomplete" << true << false;
        QTest::newRow("a table without a language") << "0.0"
                                                    << "0.1"
                                                    << "column" << true << false;
        QTest::newRow("shorter than its size") << "0.0"
                                               << "0.1"
                                               << "short" << true << false;
        QTest::newRow("tables without rows") << "0.0"
                                             << "0.1"
                                             << "empty" << true << false;
        QTest::newRow("a text of every edition missing") << "0.0"
                                                         << "0.1"
                                                         << "text" << true << false;
        // As the cloud serves it: the texts this program added are taken from the
        // shipped copy, and the version is stored, so it is not downloaded again.
        QTest::newRow("without the texts this program added") << "0.0"
                                                              << "0.1"
                                                              << "added" << true << true;
    }

    void translationUpdate()
    {
        QFETCH(QString, stored);
        QFETCH(QString, cloud);
        QFETCH(QString, file);
        QFETCH(bool, downloads);
        QFETCH(bool, replaced);
        TestEnvironment env;
        MainController controller;
        controller.setLanguageValidationVersion(stored);
        const QString installed = controller.getPatientsDir() + "/Databases/" +
                                  LanguageDatabaseInstaller::fileStem + QStringLiteral(".sqlite");
        // The exact bytes are kept, so that a refused download can be shown to have left the
        // installed file untouched, not merely still readable.
        const QByteArray before = readFile(installed);
        QString removeAdded;
        const QSet<QString> shipped = textIdsOf(installed, &removeAdded);
        // The Marker table tells an installed download from the shipped copy, whose texts are the
        // same. The last choice, for "junk", starts like an SQLite file but has no database behind
        // it.
        const QByteArray download =
            file == "good" || file == "short" ? changedDatabase(installed, "CREATE TABLE Marker (x INTEGER);")
            : file == "added" ? changedDatabase(installed, removeAdded + "CREATE TABLE Marker (x INTEGER);")
            : file == "incomplete" ? changedDatabase(installed, "DROP TABLE TechnicalSupport;")
            : file == "column"     ? changedDatabase(installed, "ALTER TABLE Messages DROP COLUMN Danish;")
            : file == "empty"      ? changedDatabase(installed, "DELETE FROM Messages;")
            : file == "text" ? changedDatabase(installed, "DELETE FROM Messages WHERE TextID = 'BTMsg1';")
                             : QByteArray("SQLite format 3 but not really");
        // Stops the row when the copy could not be made; an empty file would be refused as well
        // and the rows that expect a refusal would pass for the wrong reason.
        QVERIFY(!download.isEmpty());
        // Only a JSON true switches a language on. The text "true" and the number 1 are sent on
        // purpose, to see that both are read as off.
        m_gateway->on(
            "/release/language-validation-duzurarov-app",
            Reply::json(
                QJsonDocument(
                    QJsonObject{
                        {"languageVersion", cloud}, {"EN", true}, {"DE", "true"}, {"FR", 1}, {"SV", true}})
                    .toJson()));
        // "short": the address reply announces one byte more than the file that comes.
        const QString size = file == "short" ? QString(R"(,"size":%1)").arg(download.size() + 1) : QString();
        m_gateway->on(
            "/release/language-database-duzurarov-app",
            Reply::json(QStringLiteral(R"({"url":"%1"%2})").arg(m_gateway->url("/db"), size).toUtf8()));
        m_gateway->on("/db", Reply::json(download));

        const LogCapture log;
        QSignalSpy results(&controller, &MainController::getLanguageValidationConfigurationResults);
        controller.updateLanguageValidation();
        QVERIFY(results.wait(kWait));
        // The signal passes the reply on as it came, with the text "true" for DE; the strict
        // reading applies to the stored flags only.
        QCOMPARE(results.first().first().toJsonObject().value("DE"), QJsonValue("true"));
        const QList<int> flags = controller.settings().languageValidation;
        QCOMPARE(flags.value(0), 1); // EN
        QCOMPARE(flags.value(3), 0); // FR: 1 is no true
        QCOMPARE(flags.value(4), 0); // DE: "true" is no true
        QCOMPARE(flags.value(8), 1); // SV
        // The file, the stored version and the log are looked at only after the job has ended,
        // because the answer signalled above comes before the install.
        WAIT_VERIFY(!controller.cloudJobs().has(CloudJobs::Kind::Language), kWait);
        QCOMPARE(m_gateway->requestsTo("/db").size(), downloads ? 1 : 0);
        // The download's checks and copies do not hold up the interface (one refused by
        // the job never reaches them).
        if (downloads && file != "short") {
            const QStringList offMain = LogCapture::linesOffTheMainThread().filter("[LangDb");
            // Checked before the loop, which would pass without testing anything if the installer
            // had logged no line.
            QVERIFY2(!offMain.isEmpty(), qPrintable(LogCapture::lines().join('\n')));
            for (const QString& line : LogCapture::lines().filter("[LangDb"))
                QVERIFY2(offMain.contains(line), qPrintable(line));
        }
        if (replaced) {
            bool marker = false;
            // Holds for the "added" row too: the rows missing from its download are back in the
            // installed file, while the marker shows that the file is the downloaded one and not
            // the old copy.
            QCOMPARE(textIdsOf(installed, nullptr, &marker), shipped);
            QVERIFY(marker);
        } else {
            QCOMPARE(readFile(installed), before);
        }
        // The version is stored only together with a replacement. After a refused file the old
        // version stays, so a later check asks for the download again.
        QCOMPARE(controller.settings().languageVersion, replaced ? cloud : stored);
        // The installer's working files end in .download, and none may remain, whether the
        // database was replaced or refused.
        QCOMPARE(QDir(controller.getPatientsDir() + "/Databases").entryList({"*.download"}, QDir::Files),
                 QStringList());
    }

    // The program ends while a downloaded translation database is put in place: the
    // teardown lets the install finish, and its version is stored with it, so the
    // next start does not download the same edition again.
    void translationInstallFinishingAtTeardownStoresItsVersion()
    {
        TestEnvironment env;
        // Held by pointer so that the test can destroy it at a chosen moment and go on afterwards.
        auto controller = std::make_unique<MainController>();
        const QString installed = controller->getPatientsDir() + "/Databases/" +
                                  LanguageDatabaseInstaller::fileStem + QStringLiteral(".sqlite");
        m_gateway->on("/release/language-validation-duzurarov-app",
                      Reply::json(R"({"languageVersion":"0.1","EN":true})"));
        m_gateway->on("/release/language-database-duzurarov-app",
                      Reply::json(QStringLiteral(R"({"url":"%1"})").arg(m_gateway->url("/db")).toUtf8()));
        m_gateway->on("/db", Reply::json(changedDatabase(installed, "CREATE TABLE Marker (x INTEGER);")));

        // Declared after the controller and so destroyed before it. If a check fails, the held
        // thread is released first and the controller's destructor does not wait for a thread that
        // cannot move.
        HoldAtLogLine hold(QStringLiteral("[LangDb] Translation database replaced"));
        controller->updateLanguageValidation();
        // Events are handled between the tries because the steps that lead to the install need the
        // main thread's event loop.
        QVERIFY(hold.reached([] { QCoreApplication::processEvents(); }, kWait));
        // From here on no event is handled before the teardown: the install ends inside it.
        hold.release();
        controller.reset();

        // Uses the same TestEnvironment, so this controller starts with the settings the first one
        // left behind.
        MainController restarted;
        bool marker = false;
        textIdsOf(installed, nullptr, &marker);
        QVERIFY(marker);
        QCOMPARE(restarted.settings().languageVersion, QString("0.1"));
        QSignalSpy results(&restarted, &MainController::getLanguageValidationConfigurationResults);
        restarted.updateLanguageValidation();
        QVERIFY(results.wait(kWait));
        WAIT_VERIFY(!restarted.cloudJobs().has(CloudJobs::Kind::Language), kWait);
        // Counts over both controllers: the one request is the first one's. The second finds its
        // stored 0.1 equal to the cloud's 0.1 and requests no file.
        QCOMPARE(m_gateway->requestsTo("/db").size(), 1);
    }

    void tickets_data()
    {
        QTest::addColumn<bool>("attachment");
        QTest::newRow("no attachment") << false;
        QTest::newRow("one attachment") << true;
    }

    void tickets()
    {
        QFETCH(bool, attachment);
        QTemporaryDir files;
        const QString log = writeFile(files.filePath("log.txt"), "log");
        QVERIFY(!log.isEmpty());
        serveTicket();
        TestEnvironment env;
        MainController controller;
        QSignalSpy finished(&controller, &MainController::sendComplainFormToWrikeFinishedToQML);
        // mid(1) takes the leading slash off, so /tmp/log.txt is handed over as tmp/log.txt. The
        // attachment is expected to arrive all the same.
        const QString paths = attachment ? QString(R"([{"path":"%1"}])").arg(log.mid(1)) : "[]";
        controller.sendComplainFormToWrike(R"({"Name":"Ann"})", paths);
        controller.sendComplainFormToWrike(R"({"Name":"Bob"})", "[]"); // refused meanwhile
        QVERIFY(finished.wait(kWait));
        // Gives the refused second ticket time to show itself; had it been queued, a second
        // finished signal or task would be counted below.
        QTest::qWait(200);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(m_gateway->requestsTo("/api/v4/folders/F1/tasks").size(), 1);
        QCOMPARE(m_gateway->requestsTo("/api/v4/tasks/T1/attachments").size(), attachment ? 1 : 0);
        QVERIFY(m_gateway->requestsTo("/api/v4/folders/F1/tasks").first().body.contains("Ann"));
        // Released: the next ticket is taken.
        controller.sendComplainFormToWrike("not a form", "[]");
        QVERIFY(finished.wait(kWait));
        // value(1) is the second task request. If there is none it gives an empty request, so the
        // check fails instead of reading past the end of the list.
        QVERIFY(
            m_gateway->requestsTo("/api/v4/folders/F1/tasks").value(1).body.contains(R"("description":"")"));
    }

    // An attachment whose file is cut short while the ticket is sent: the screens are
    // told that the file changed, not that the network failed or the service refused.
    void anAttachmentThatChangesWhileSentIsSaidToHaveChanged()
    {
        QTemporaryDir files;
        QFile file(files.filePath("scan.jpg"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(300000, 'x'));
        file.close();
        serveTicket();
        TestEnvironment env;
        MainController controller;
        QSignalSpy changed(&controller, &MainController::ticketAttachmentChanged);
        QSignalSpy networkError(&controller, &MainController::ticketNetworkError);
        QSignalSpy serverError(&controller, &MainController::ticketServerError);
        QSignalSpy finished(&controller, &MainController::sendComplainFormToWrikeFinishedToQML);
        // A named object, so it stays in force until the test ends, and it is set up before the
        // ticket is sent so that the log line cannot be missed.
        const CutFileAtLogLine cut(file.fileName(), QStringLiteral("sending attachment"), 1000);
        controller.sendComplainFormToWrike(R"({"Name":"Ann"})",
                                           QString(R"([{"path":"%1"}])").arg(file.fileName().mid(1)));
        QVERIFY(changed.wait(kWait));
        // The other signals are counted only after the job has ended, so a late network or server
        // error would still be noticed.
        WAIT_VERIFY(!controller.cloudJobs().has(CloudJobs::Kind::Ticket), kWait);
        QCOMPARE(networkError.size() + serverError.size() + finished.size(), 0);
        QCOMPARE(changed.size(), 1);
    }

    // A task or an attachment sent without a whole answer may exist: the screens are
    // told so, not that the service failed, and nothing is sent again. A ticket that
    // never went out is a plain network error.
    void unansweredTicketMayHaveArrived_data()
    {
        QTest::addColumn<bool>("ticketingHost");
        QTest::addColumn<Reply>("task");
        QTest::addColumn<Reply>("attachment");
        QTest::addColumn<bool>("mayHaveArrived");
        QTest::addColumn<int>("tasksSent");
        const Reply task = Reply::json(R"({"data":[{"id":"T1"}]})");
        const Reply attachment = Reply::json(R"({"data":[{"id":"A1"}]})");
        QTest::newRow("task unanswered") << true << Reply::silent() << attachment << true << 1;
        // The first nine characters are {"data":[ and so the answer breaks off before the id: the
        // task may exist, but nothing can be attached to it.
        QTest::newRow("task answer cut short")
            << true << Reply::cutShort(task.body.left(9)) << attachment << true << 1;
        QTest::newRow("attachment answer cut short")
            << true << task << Reply::cutShort(attachment.body.left(9)) << true << 1;
        // Nothing can be sent to a host that is not configured, so no task is counted and the
        // error says that the ticket did not arrive.
        QTest::newRow("no ticketing host") << false << task << attachment << false << 0;
    }
    void unansweredTicketMayHaveArrived()
    {
        QFETCH(bool, ticketingHost);
        QFETCH(Reply, task);
        QFETCH(Reply, attachment);
        QFETCH(bool, mayHaveArrived);
        QFETCH(int, tasksSent);
        QTemporaryDir files;
        const QString log = writeFile(files.filePath("log.txt"), "log");
        QVERIFY(!log.isEmpty());
        if (!ticketingHost)
            writeDeployment(m_dir.filePath("deployment.ini"), m_gateway->authority());
        serveTicket();
        // Set after serveTicket(), so that the row's own replies take the place of the good ones
        // for these two paths.
        m_gateway->on("/api/v4/folders/F1/tasks", task);
        m_gateway->on("/api/v4/tasks/T1/attachments", attachment);
        TestEnvironment env;
        MainController controller;
        QSignalSpy networkError(&controller, &MainController::ticketNetworkError);
        QSignalSpy serverError(&controller, &MainController::ticketServerError);
        QSignalSpy finished(&controller, &MainController::sendComplainFormToWrikeFinishedToQML);
        controller.sendComplainFormToWrike(R"({"Name":"Ann"})",
                                           QString(R"([{"path":"%1"}])").arg(log.mid(1)));
        // Waits for any of the three outcomes, so a wrong one fails in the next line instead of
        // running into the timeout.
        WAIT_VERIFY(networkError.size() + serverError.size() + finished.size() > 0, kWait);
        QCOMPARE(serverError.size() + finished.size(), 0);
        // The signal's first argument is true when the ticket may have arrived, which is how the
        // screens tell the two kinds of network error apart.
        QCOMPARE(networkError.first().value(0).toBool(), mayHaveArrived);
        QCOMPARE(m_gateway->requestsTo("/api/v4/folders/F1/tasks").size(), tasksSent);
        // An upper limit rather than an exact count, because the rows that get no usable task id
        // do not reach the attachment; it rules out a second sending.
        QVERIFY(m_gateway->requestsTo("/api/v4/tasks/T1/attachments").size() <= 1);
        WAIT_COMPARE(controller.cloudJobs().threadsAlive(), 0, kWait);
    }

    void ticketFailureIsNoFirmwareError()
    {
        m_gateway->on("/release/technical-support-duzurarov-app", Reply::json(R"({"error":"denied"})"));
        TestEnvironment env;
        MainController controller;
        QSignalSpy ticketError(&controller, &MainController::ticketServerError);
        QSignalSpy firmwareError(&controller, &MainController::firmwareServerError);
        QSignalSpy firmwareNetwork(&controller, &MainController::firmwareNetworkError);
        controller.sendComplainFormToWrike("{}", "[]");
        QVERIFY(ticketError.wait(kWait));
        // Ticket errors have signals of their own; one that also went out as a firmware error
        // would reach a screen that asked for no update.
        QCOMPARE(firmwareError.size() + firmwareNetwork.size(), 0);
        WAIT_VERIFY(!controller.cloudJobs().has(CloudJobs::Kind::Ticket), kWait);
    }

    // A facade that goes while its jobs wait on a silent server ends them.
    void teardownEndsWaitingJobs()
    {
        // With no answer to the sign-in, each of the three jobs stops at its first step and is
        // still waiting when the controller goes.
        m_gateway->on("/release/auth", Reply::silent());
        TestEnvironment env;
        auto controller = std::make_unique<MainController>();
        controller->updateApp();
        controller->updateLanguageValidation();
        controller->sendComplainFormToWrike("{}", "[]");
        WAIT_COMPARE(m_gateway->requestsTo("/release/auth").size(), 3, kWait);
        // One thread for each job: the three kinds run side by side and do not queue behind each
        // other.
        QCOMPARE(controller->cloudJobs().threadsAlive(), 3);
        // No check follows, because returning is the result: a destructor that waited for the
        // silent server would hold the test up here.
        controller.reset();
    }
};

// The .moc file is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
QTEST_MAIN(TestCloudFacade)
#include "tst_cloudfacade.moc"
