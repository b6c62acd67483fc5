// The start-up result upload through the facade against a local HTTPS gateway: the
// consent and host gate, the chain from the reader through the request to the marking,
// every refused or failed upload leaving the same results for the next start, one
// chain at a time, the wait for the database's initialisation, and the log.
#include "cloudtestsupport.h"
#include "dbcontroller.h"
#include "dbtestsupport.h"
#include "intervals.h"
#include "maincontroller.h"
#include "patientsfolder.h"
#include "syncfixtures.h"
#include "testca.h"
#include "waitfor.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

using namespace CloudTest;
using Reply = TestCloudServer::Reply;
using Kind = CloudJobs::Kind;

Q_DECLARE_METATYPE(TestCloudServer::Reply)

namespace {
const QByteArray kUpload = "/release/upload-duzurarov-app-results";
const QByteArray kAuth = "/release/auth";

bool uploadIdle(const MainController& controller)
{
    const CloudJobs& jobs = controller.cloudJobs();
    return !jobs.has(Kind::Upload) && !jobs.has(Kind::UploadReader) && !jobs.has(Kind::UploadWriter) &&
           jobs.threadsAlive() == 0;
}

// The device patient numbers of the results a request sent, in order.
QList<int> patientIdsOf(const TestCloudServer::Request& request)
{
    QList<int> ids;
    for (const QJsonValue& result : QJsonDocument::fromJson(request.body).array())
        ids << result.toObject().value("patient_id").toInt();
    return ids;
}

// Every signal by which the facade tells the screens that a cloud job failed.
class ErrorSignals
{
public:
    explicit ErrorSignals(MainController* c)
    {
        for (auto signal : {&MainController::firmwareNetworkError, &MainController::firmwareServerError,
                            &MainController::ticketServerError, &MainController::appNetworkError,
                            &MainController::appServerError, &MainController::langNetworkError,
                            &MainController::langServerError})
            m_spies.push_back(std::make_unique<QSignalSpy>(c, signal));
        m_spies.push_back(std::make_unique<QSignalSpy>(c, &MainController::ticketNetworkError));
    }
    int count() const
    {
        int n = 0;
        for (const auto& spy : m_spies)
            n += spy->count();
        return n;
    }

private:
    std::vector<std::unique_ptr<QSignalSpy>> m_spies;
};
} // namespace

class TestResultUpload : public QObject
{
    Q_OBJECT

    TestCa m_ca;
    QTemporaryDir m_dir;
    std::unique_ptr<TestCloudServer> m_gateway;
    std::unique_ptr<PatientsFolder> m_folder;

    // The fixture: two results to send (one of a patient, one without), one sent
    // already and one whose frames are still incomplete, each with frames.
    qint64 m_withPatient = 0;
    qint64 m_withoutPatient = 0;
    qint64 m_sentBefore = 0;
    qint64 m_incomplete = 0;

    QString path() const { return m_folder->databasePath(); }
    QString dataDir() const { return m_folder->dir(); }

    void configure(bool withGateway = true)
    {
        writeDeployment(m_dir.filePath("deployment.ini"), withGateway ? m_gateway->authority() : QString());
    }

    // A result of device patient `patientId` with its frames; its id, 0 on failure.
    qint64 addResult(int patientId, int abeFrames, int kerFrames, SyncFixtures::ResultRow row = {})
    {
        row.patientId = patientId;
        row.deviceResultId = patientId;
        const qint64 id = SyncFixtures::insertResult(dataDir(), row);
        const bool framesStored =
            SyncFixtures::insertFrames(dataDir(), "aberrometry_db", id, abeFrames) &&
            (kerFrames == 0 || SyncFixtures::insertFrames(dataDir(), "keratometry_db", id, kerFrames));
        return framesStored ? id : 0;
    }

    void addFixture()
    {
        QVERIFY(m_folder->addPatient(
            "P-7",
            {{"patient_name", "Ingrid Holm"}, {"country", "Sweden"}, {"patient_birthday", "04/05/1987"}}));
        SyncFixtures::ResultRow ofPatient;
        ofPatient.studyId = DbTest::enc("P-7");
        ofPatient.expectedAbe = 2;
        ofPatient.expectedKer = 1;
        m_withPatient = addResult(11, 2, 1, ofPatient);
        m_withoutPatient = addResult(12, 2, 0);
        SyncFixtures::ResultRow sent;
        sent.uploaded = 1;
        m_sentBefore = addResult(13, 3, 0, sent);
        SyncFixtures::ResultRow incomplete;
        incomplete.expectedAbe = 3;
        m_incomplete = addResult(14, 1, 0, incomplete);
        QVERIFY(m_withPatient > 0 && m_withoutPatient > 0 && m_sentBefore > 0 && m_incomplete > 0);
    }

    // The uploaded flag and the number of frames of one result.
    QPair<int, int> state(qint64 resultId) const
    {
        int frames = 0;
        for (const char* table : {"aberrometry_db", "keratometry_db"})
            frames += DbTest::scalar(
                          path(), QStringLiteral("SELECT COUNT(*) FROM %1 WHERE results_id = ?").arg(table),
                          {resultId})
                          .toInt();
        return {DbTest::scalar(path(), "SELECT uploaded FROM results WHERE id = ?", {resultId}).toInt(),
                frames};
    }
    void verifyNothingMarked() const
    {
        QCOMPARE(state(m_withPatient), qMakePair(0, 3));
        QCOMPARE(state(m_withoutPatient), qMakePair(0, 2));
        QCOMPARE(state(m_sentBefore), qMakePair(1, 3));
        QCOMPARE(state(m_incomplete), qMakePair(0, 1));
    }
    void verifyMarked() const
    {
        QCOMPARE(state(m_withPatient), qMakePair(1, 0));
        QCOMPARE(state(m_withoutPatient), qMakePair(1, 0));
        QCOMPARE(state(m_sentBefore), qMakePair(1, 3));
        QCOMPARE(state(m_incomplete), qMakePair(0, 1));
    }

    // Starts the upload and waits until every part of the chain has gone.
    static void runUpload(MainController& controller)
    {
        controller.uploadPatientDbsToAWS();
        WAIT_VERIFY(uploadIdle(controller), kWait);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_ca.isValid(), qPrintable(m_ca.error()));
        m_ca.trustOnly();
        Intervals::setScale(0.1);
        m_gateway = std::make_unique<TestCloudServer>(m_ca.serverConfiguration());
        QVERIFY(m_gateway->listen());
    }

    void init()
    {
        m_gateway->clearRequests();
        m_gateway->on(kAuth, token());
        m_gateway->on(kUpload, Reply::json(R"({"statusCode":201})"));
        configure();
        m_folder = std::make_unique<PatientsFolder>();
        QVERIFY(m_folder->isValid());
        addFixture();
    }

    void cleanup() { m_folder.reset(); }

    void cleanupTestCase() { DeploymentSettings::setFilePath(QString()); }

    void withoutConsentOrHostNothingIsReadOrSent_data()
    {
        QTest::addColumn<int>("policy");
        QTest::addColumn<bool>("gateway");
        QTest::newRow("no consent") << 0 << true;
        QTest::newRow("consent, no cloud host") << 1 << false;
    }

    void withoutConsentOrHostNothingIsReadOrSent()
    {
        QFETCH(int, policy);
        QFETCH(bool, gateway);
        configure(gateway);
        LogCapture log;
        MainController controller;
        controller.setDataUsagePolicy(policy);
        controller.uploadPatientDbsToAWS();
        // No reader was made: the database is not opened.
        QCOMPARE(controller.cloudJobs().threadsAlive(), 0);
        QVERIFY(uploadIdle(controller));
        QTest::qWait(300);
        QVERIFY(m_gateway->requests().isEmpty());
        verifyNothingMarked();
        QCOMPARE(LogCapture::lines().filter("[Main Controller - uploadPatientDbsToAWS]").size(), 1);
    }

    // Consent given on a page is stored, and the next start uploads with it.
    void consentIsKeptForTheNextStart()
    {
        {
            MainController controller;
            QVERIFY(controller.isCloudGatewayConfigured());
            controller.setDataUsagePolicy(1);
        }
        MainController next;
        QCOMPARE(next.getDataUsagePolicy(), 1);
        runUpload(next);
        QCOMPARE(m_gateway->requestsTo(kUpload).size(), 1);
        verifyMarked();

        configure(false);
        QVERIFY(!next.isCloudGatewayConfigured());
    }

    void uploadOutcome_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("200, statusCode 201") << Reply::json(R"({"statusCode":201})") << true;
        QTest::newRow("200, empty body") << Reply::json("") << false;
        QTest::newRow("200, HTML") << Reply::json("<html><body>Bad gateway</body></html>") << false;
        QTest::newRow("200, statusCode 200") << Reply::json(R"({"statusCode":200})") << false;
        QTest::newRow("200, errorMessage")
            << Reply::json(R"({"statusCode":201,"errorMessage":"Internal"})") << false;
        QTest::newRow("HTTP 201") << Reply::json(R"({"statusCode":201})", 201) << false;
        QTest::newRow("HTTP 500") << Reply::json(R"({"statusCode":201})", 500) << false;
        QTest::newRow("dropped connection") << Reply::drop() << false;
    }

    // Accepted results are marked and lose their frames, and are not sent again; any
    // other answer marks nothing and the same results go at the next start. Neither
    // reaches the screens, and no log line holds patient data or what was sent.
    void uploadOutcome()
    {
        QFETCH(Reply, reply);
        QFETCH(bool, accepted);
        m_gateway->on(kUpload, reply);
        LogCapture log;
        MainController controller;
        ErrorSignals errors(&controller);
        controller.setDataUsagePolicy(1);

        runUpload(controller);
        QCOMPARE(m_gateway->requestsTo(kAuth).size(), 1);
        // Once, whatever the answer: a connection dropped before the answer sends nothing again.
        const QList<TestCloudServer::Request> sentFirst = m_gateway->requestsTo(kUpload);
        QCOMPARE(sentFirst.size(), 1);
        const TestCloudServer::Request first = sentFirst.first();
        QCOMPARE(patientIdsOf(first), (QList<int>{11, 12}));
        if (accepted) {
            verifyMarked();
        } else {
            verifyNothingMarked();
            m_gateway->on(kUpload, Reply::json(R"({"statusCode":201})"));
            runUpload(controller);
            QCOMPARE(m_gateway->requestsTo(kUpload).size(), sentFirst.size() + 1);
            QCOMPARE(m_gateway->requestsTo(kUpload).last().body, first.body);
            verifyMarked();
        }
        // Nothing is pending any more: no request at all.
        const qsizetype requests = m_gateway->requests().size();
        runUpload(controller);
        QCOMPARE(m_gateway->requests().size(), requests);
        QCOMPARE(errors.count(), 0);

        QStringList sent{"Ingrid Holm", "P-7", "Sweden"};
        for (const QJsonValue& result : QJsonDocument::fromJson(first.body).array()) {
            for (const char* key : {"measure_key", "study_id"}) {
                const QString value = result.toObject().value(key).toString();
                if (!value.isEmpty())
                    sent << value;
            }
        }
        const QStringList lines = LogCapture::lines();
        QVERIFY(!lines.filter("[Main Controller - uploadPatientDbsToAWS]").isEmpty());
        for (const QString& value : std::as_const(sent))
            QVERIFY2(lines.filter(value).isEmpty(), qPrintable(value));
        QVERIFY(lines.filter("tok-1").isEmpty());
    }

    // One chain at a time: a call while the reader runs, or while the request waits,
    // starts nothing. A facade that goes meanwhile ends the chain and marks nothing.
    void secondCallDuringAChainDoesNothing()
    {
        m_gateway->on(kUpload, Reply::silent());
        auto controller = std::make_unique<MainController>();
        controller->setDataUsagePolicy(1);
        controller->uploadPatientDbsToAWS();
        controller->uploadPatientDbsToAWS();
        QCOMPARE(controller->cloudJobs().threadsAlive(), 2); // one reader, one writer
        WAIT_COMPARE(m_gateway->requestsTo(kUpload).size(), 1, kWait);
        QVERIFY(controller->cloudJobs().has(Kind::Upload));
        controller->uploadPatientDbsToAWS();
        QVERIFY(!controller->cloudJobs().has(Kind::UploadReader));
        QTest::qWait(300);
        QCOMPARE(m_gateway->requestsTo(kAuth).size(), 1);
        QCOMPARE(m_gateway->requestsTo(kUpload).size(), 1);
        controller.reset();
        verifyNothingMarked();
    }

    // A patient database the start found unusable is written by nothing: what could
    // still be read is sent and accepted, but no result is marked and no frame deleted.
    void anAcceptedUploadMarksNothingInAnUnusableDatabase()
    {
        QVERIFY(DbTest::execSql(path(), {"CREATE TABLE filler(x BLOB)",
                                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                         "WHERE i < 400) INSERT INTO filler SELECT randomblob(200) FROM n"}));
        const qint64 page =
            DbTest::scalar(path(), "SELECT rootpage FROM sqlite_master WHERE name = 'filler'").toLongLong();
        QVERIFY(!QFile::exists(path() + "-wal"));
        {
            QFile file(path());
            QVERIFY(file.open(QIODevice::ReadWrite) && file.seek((page - 1) * 4096));
            QCOMPARE(file.write(QByteArray(4096, '\x5a')), 4096);
        }
        LogCapture log;
        MainController controller;
        controller.setDataUsagePolicy(1);
        QSignalSpy faultChanged(&controller, &MainController::patientDatabaseFaultChanged);
        controller.loadDatabase();
        WAIT_COMPARE(faultChanged.size(), 1, kWait);
        runUpload(controller);
        QCOMPARE(m_gateway->requestsTo(kUpload).size(), 1);
        verifyNothingMarked();
        QCOMPARE(LogCapture::lines().filter("the results stay marked as not uploaded").size(), 1);
    }

    void readerWaitsForTheDatabaseInitialisation_data()
    {
        QTest::addColumn<bool>("broken");
        QTest::newRow("old database migrated") << false;
        QTest::newRow("initialisation fails") << true;
    }

    // The main window starts the initialisation just before the upload. The old file
    // lacks the column that marks uploaded results, so a reader that did not wait would
    // find nothing to send; after a failed initialisation the chain still ends.
    void readerWaitsForTheDatabaseInitialisation()
    {
        QFETCH(bool, broken);
        QVERIFY(QFile::remove(path()));
        if (broken) {
            QFile file(path());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(4096, 'x'));
        } else {
            QVERIFY(DbTest::execSql(path(), DbTest::legacyFile({}, 120, false)));
        }
        MainController controller;
        controller.setDataUsagePolicy(1);
        controller.loadDatabase();
        runUpload(controller);
        if (broken) {
            QVERIFY(m_gateway->requests().isEmpty());
            return;
        }
        QCOMPARE(m_gateway->requestsTo(kUpload).size(), 1);
        QCOMPARE(QJsonDocument::fromJson(m_gateway->requestsTo(kUpload).first().body).array().size(), 100);
        QCOMPARE(DbTest::scalar(path(), "SELECT COUNT(*) FROM results WHERE uploaded = 1").toInt(), 100);
    }
};

QTEST_MAIN(TestResultUpload)
#include "tst_resultupload.moc"
