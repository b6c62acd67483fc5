// The cloud request job against local HTTPS servers: what it sends, how it reads
// each reply, the checks on downloads, the upload's acceptance and the ticket chain.
#include "cloudtestsupport.h"
#include "intervals.h"
#include "oneshotbody.h"
#include "testca.h"
#include "waitfor.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace CloudTest;
using Reply = TestCloudServer::Reply;

// Lets a Reply, and a list of them, stand as a column of the data tables, whose cells addColumn()
// and QFETCH handle through Qt's meta type system.
Q_DECLARE_METATYPE(TestCloudServer::Reply)

namespace {
// Broken JSON and a top-level array both give an empty object here, so a comparison with the
// expected members fails in the ordinary way and needs no separate parse check.
QJsonObject jsonOf(const QByteArray& text)
{
    return QJsonDocument::fromJson(text).object();
}

} // namespace

// Runs the job against four local servers: gateway, download host, ticketing service and one that
// the usual deployment does not name. A test sets the replies, links the job's signals to its next
// requests with then(), starts the run, and compares the signals that came and the requests the
// servers recorded. The servers live through the whole run. init() clears their recorded requests
// but not their replies, so a test has to set the paths it depends on itself, apart from the
// authentication path, which init() sets anew.
class TestApiController : public QObject
{
    Q_OBJECT

    TestCa m_ca;
    // trustOnly() is called on m_ca alone, so a certificate signed by this one is refused during
    // the handshake, before any HTTP request can reach m_rogue.
    TestCa m_rogueCa{QStringLiteral("Somebody Else")};
    QTemporaryDir m_dir;
    std::unique_ptr<TestCloudServer> m_gateway;
    std::unique_ptr<TestCloudServer> m_downloads;
    std::unique_ptr<TestCloudServer> m_ticketing;
    std::unique_ptr<TestCloudServer> m_rogue;

    QString deploymentPath() const { return m_dir.filePath("deployment.ini"); }
    // m_rogue is left out on purpose: the download tests need a running server whose host the
    // deployment does not allow. The ports are chosen by the system, so the servers must be
    // listening before this is called.
    void configureAll()
    {
        writeDeployment(deploymentPath(), m_gateway->authority(), m_downloads->authority(),
                        m_ticketing->authority());
    }
    // A ticket's way to its attachments: the credentials name folder F1, whose new task is T1.
    void serveTicketTask()
    {
        // The folder id F1 in this reply is what leads the job to the folder path set next, and T1
        // from there to the attachments path. A test still has to set the reply for
        // /api/v4/tasks/T1/attachments itself, because the tests differ in it.
        m_gateway->on("/release/technical-support-duzurarov-app",
                      Reply::json(R"({"access_token":"wt","custom_fields":{"wrike_id":"F1"}})"));
        m_ticketing->on("/api/v4/folders/F1/tasks", Reply::json(R"({"data":[{"id":"T1"}]})"));
    }
    // An attachment of 300 kB of random bytes in `dir`; its path.
    static QString scanOf300kB(const QTemporaryDir& dir, quint32 seed)
    {
        const QString path = dir.filePath("scan.jpg");
        QFile file(path);
        // QVERIFY and QCOMPARE leave the enclosing function with a bare return, which a function
        // returning QString does not allow. Inside the lambda they compile, but a failure ends
        // just the lambda: the path is returned all the same, with the failure recorded.
        [&] {
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(randomBytes(300000, seed)), qint64(300000));
        }();
        return path;
    }

    // What the translation database download serves.
    static QByteArray translationDatabase() { return randomBytes(5000, 3); }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_ca.isValid(), qPrintable(m_ca.error()));
        QVERIFY2(m_rogueCa.isValid(), qPrintable(m_rogueCa.error()));
        // From here on the process accepts server certificates signed by m_ca and no others.
        // tlsFailuresAreNamed() widens this for a while and puts it back.
        m_ca.trustOnly();
        // This value comes back as appVersion=4.1.0 in the queries of the two translation
        // requests, where requestsCarryTheirPathsAndQueries() looks for it.
        QCoreApplication::setApplicationVersion("4.1.0");
        // Shortens the job's waits to a tenth, so the 30 s time-out of a request becomes 3 s and
        // the rows with a silent server end soon.
        Intervals::setScale(0.1);
        m_gateway = std::make_unique<TestCloudServer>(m_ca.serverConfiguration());
        m_downloads = std::make_unique<TestCloudServer>(m_ca.serverConfiguration());
        m_ticketing = std::make_unique<TestCloudServer>(m_ca.serverConfiguration());
        m_rogue = std::make_unique<TestCloudServer>(m_rogueCa.serverConfiguration());
        // Listening comes before the first init(), since the deployment file written there holds
        // the ports.
        for (TestCloudServer* server : {m_gateway.get(), m_downloads.get(), m_ticketing.get(), m_rogue.get()})
            QVERIFY(server->listen());
    }

    void init()
    {
        for (TestCloudServer* server : {m_gateway.get(), m_downloads.get(), m_ticketing.get(), m_rogue.get()})
            server->clearRequests();
        // Some tests write a deployment with fewer hosts, another gateway or no account. Writing
        // the full one before each row keeps that from reaching the next.
        configureAll();
        // Setting the reply again also sets its count back to zero. Tests that need several tokens
        // replace this with a list; the others get tok-1 for each authentication.
        m_gateway->on("/release/auth", token());
    }

    // The deployment file lies in m_dir, which is deleted with this object, so the settings are
    // not left pointing at it.
    void cleanupTestCase() { DeploymentSettings::setFilePath(QString()); }

    // A platform without a name of its own gives an empty string, not the name that was passed in.
    // The row for model 2 in the next test relies on this when it expects "platform=" with nothing
    // behind it.
    void platformNames()
    {
        QCOMPARE(ApiController::platformNameFor("windows"), QString("Windows10"));
        QCOMPARE(ApiController::platformNameFor("macos"), QString("macOS"));
        QCOMPARE(ApiController::platformNameFor("android"), QString("Android"));
        QCOMPARE(ApiController::platformNameFor("debian"), QString());
    }

    // Models 0 and 1 share one product path and are told apart by the device-model item, whereas
    // model 2 has a path of its own and sends a platform in that item's place. Spaces are expected
    // as %20, so "Release Candidate" must arrive as Release%20Candidate; the server keeps the
    // query as sent and would show a plus sign or a bare space.
    void requestsCarryTheirPathsAndQueries_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<QByteArray>("product");
        QTest::addColumn<QByteArray>("query");
        QTest::newRow("model 0") << 0 << QByteArray("/brenvik-solo")
                                 << QByteArray("device-model=Brenvik%20Solo&develStage=Release%20Candidate");
        QTest::newRow("model 1")
            << 1 << QByteArray("/brenvik-solo")
            << QByteArray("device-model=Brenvik%20Solo%20Max%20Keratometry&develStage=Release%20Candidate");
        // The empty platform is right where platformNameFor() has no name for the system the test
        // runs on, so this row depends on the machine.
        QTest::newRow("model 2, platform unknown here")
            << 2 << QByteArray("/brenvik-solo-duzurarov-app")
            << QByteArray("platform=&develStage=Release%20Candidate");
    }

    void requestsCarryTheirPathsAndQueries()
    {
        QFETCH(int, model);
        QFETCH(QByteArray, product);
        QFETCH(QByteArray, query);
        m_gateway->on("/release/software-version" + product, Reply::json(R"({"version":"1.0"})"));
        // An error reply ends this branch at the address request: no file has to be served, and
        // none is fetched. The database address below is answered in the same way.
        m_gateway->on("/release/software-package" + product, Reply::json(R"({"errorMessage":"no"})"));
        m_gateway->on("/release/language-validation-duzurarov-app",
                      Reply::json(R"({"languageVersion":"0.1"})"));
        m_gateway->on("/release/language-database-duzurarov-app", Reply::json(R"({"errorMessage":"no"})"));
        JobRun run(model, "Release Candidate");
        run.then(&ApiController::authenticationFinished, &ApiController::requestVersion);
        // checkVersion starts two branches, the package address and the language validation. One
        // run thus covers the version, package, validation and database requests.
        run.then(&ApiController::checkVersion, &ApiController::requestSoftwareUrl);
        run.then(&ApiController::checkVersion, &ApiController::requestLanguageValidation);
        run.then(&ApiController::checkLanguageVersion, &ApiController::requestLanguageUrl);
        run.start();
        // The database request goes out last, since it needs the validation's reply first. The
        // test waits for it to show up at the server, as that is what it wants to examine, and not
        // for a signal of the job.
        WAIT_COMPARE(m_gateway->requestsTo("/release/language-database-duzurarov-app").size(), 1, kWait);

        // value(0) gives an empty Request when none arrived, so a missing request shows as a
        // failed comparison and not as an access beyond the list.
        const TestCloudServer::Request auth = m_gateway->requestsTo("/release/auth").value(0);
        QCOMPARE(auth.method, QByteArray("POST"));
        QCOMPARE(auth.header("Content-Type"), QByteArray("application/json"));
        // This request fetches the token, so there is none to send with it yet.
        QVERIFY(!auth.headers.contains("authorization"));
        // Compared as parsed JSON: the order of the members and the spacing are left open. The
        // upload test, in contrast, fixes the body byte for byte.
        QCOMPARE(jsonOf(auth.body),
                 QJsonObject({{"userName", "ops@example.com"}, {"password", "Pw-secret9"}}));

        // The translation requests name neither model nor platform; the stage and the
        // application's own version stand in the query, in this order.
        const QByteArray language = "develStage=Release%20Candidate&appVersion=4.1.0";
        const QList<QPair<QByteArray, QByteArray>> expected = {
            {"/release/software-version" + product, query},
            {"/release/software-package" + product, query},
            {"/release/language-validation-duzurarov-app", language},
            {"/release/language-database-duzurarov-app", language},
        };
        for (const auto& [path, items] : expected) {
            const TestCloudServer::Request request = m_gateway->requestsTo(path).value(0);
            QCOMPARE(request.method, QByteArray("GET"));
            QCOMPARE(request.query, items);
            // The token as it came, no scheme word in front.
            QCOMPARE(request.header("Authorization"), QByteArray("tok-1"));
        }
    }

    // The rows draw the line between the two errors. No usable answer, which includes an empty
    // body and text that is not JSON, is a networkError. An answer that parses but brings no token
    // is a serverError, whether it is an array, an empty object or an error object.
    void authenticationReplies_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("token") << token() << "authenticationFinished";
        QTest::newRow("not JSON") << Reply::json("<html>busy</html>", 502) << "networkError";
        QTest::newRow("empty body") << Reply::json("") << "networkError";
        QTest::newRow("array") << Reply::json("[]") << "serverError";
        QTest::newRow("empty object") << Reply::json("{}") << "serverError";
        QTest::newRow("error object")
            << Reply::json(R"({"errorType":"x","errorMessage":"y"})") << "serverError";
        // The HTTP status is 200 here and a token is present, yet the statusCode inside the body
        // refuses the login. That inner code has to be honoured before the token is taken.
        QTest::newRow("statusCode 401")
            << Reply::json(R"({"statusCode":401,"IdToken":"t"})") << "serverError";
        QTest::newRow("no IdToken") << Reply::json(R"({"statusCode":200})") << "serverError";
        QTest::newRow("empty IdToken") << Reply::json(R"({"statusCode":200,"IdToken":""})") << "serverError";
        QTest::newRow("silent server") << Reply::silent() << "networkError";
        QTest::newRow("dropped connection") << Reply::drop() << "networkError";
    }

    // No next request is linked, so the run stops after the authentication and its list of events
    // must hold exactly one entry. An error reported twice, or an error after a success, fails the
    // comparison too.
    void authenticationReplies()
    {
        QFETCH(Reply, reply);
        QFETCH(QString, outcome);
        m_gateway->on("/release/auth", reply);
        JobRun run;
        run.start();
        // The list names the success that ends the wait. Errors end it without being named, as the
        // rows with an error outcome show.
        QVERIFY(run.waitForEnd({"authenticationFinished"}));
        QCOMPARE(run.events, QStringList{outcome});
    }

    void versionReplies_data()
    {
        QTest::addColumn<QList<Reply>>("replies");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QVariantList>("version"); // checkVersion's arguments
        QTest::addColumn<int>("authentications");

        // For the version request a "message" member means that the token is no longer accepted.
        // The address requests use "Message" with a capital letter for the same thing; see
        // addressReplies_data().
        const Reply message = Reply::json(R"({"message":"The incoming token has expired"})", 401);
        // newFeaturesJson is a string that holds JSON text of its own, one entry per language, so
        // it is parsed a second time. The job's language here picks "Faster" from the EN entry.
        QTest::newRow("features in the job's language")
            << QList<Reply>{Reply::json(
                   QJsonDocument(QJsonObject{{"version", "8.2.0"},
                                             {"newFeaturesJson", R"({"EN":"Faster","DE":"Schneller"})"}})
                       .toJson())}
            << QStringList{"authenticationFinished", "checkVersion"} << QVariantList{"8.2.0", "Faster"} << 1;
        // A member of the wrong type counts as missing and does not spoil the reply: the version
        // is still offered, with empty features.
        QTest::newRow("features as an object, not a string")
            << QList<Reply>{Reply::json(R"({"version":"8.2.0","newFeaturesJson":{"EN":"x"}})")}
            << QStringList{"authenticationFinished", "checkVersion"} << QVariantList{"8.2.0", ""} << 1;
        // The number 8 is not turned into text. The key is there, so the reply is no error, and
        // checkVersion comes with two empty arguments.
        QTest::newRow("version a number")
            << QList<Reply>{Reply::json(R"({"version":8})")}
            << QStringList{"authenticationFinished", "checkVersion"} << QVariantList{"", ""} << 1;
        // A new token resumes the refused request; the chain does not start again.
        QTest::newRow("expired token, then the version")
            << QList<Reply>{message, Reply::json(R"({"version":"9"})")}
            << QStringList{"authenticationFinished", "checkVersion"} << QVariantList{"9", ""} << 2;
        // The single reply is repeated for each request. tok-1 is refused, tok-2 is fetched and
        // refused, tok-3 is fetched and refused, and then the job gives up with serverError. That
        // makes three authentications but one authenticationFinished, because a renewal is not
        // announced.
        QTest::newRow("third expiry in a row")
            << QList<Reply>{message} << QStringList{"authenticationFinished", "serverError"} << QVariantList{}
            << 3;
        QTest::newRow("error object")
            << QList<Reply>{Reply::json(R"({"errorMessage":"no such model"})")}
            << QStringList{"authenticationFinished", "serverError"} << QVariantList{} << 1;
        // A valid object with none of the members the job knows must not pass as an empty version;
        // compare the row with the number, where the key exists.
        QTest::newRow("none of the keys")
            << QList<Reply>{Reply::json(R"({"release":"8"})")}
            << QStringList{"authenticationFinished", "serverError"} << QVariantList{} << 1;
        QTest::newRow("HTML error page")
            << QList<Reply>{Reply::json("<html>500</html>", 500)}
            << QStringList{"authenticationFinished", "networkError"} << QVariantList{} << 1;
        QTest::newRow("silent") << QList<Reply>{Reply::silent()}
                                << QStringList{"authenticationFinished", "networkError"} << QVariantList{}
                                << 1;
    }

    void versionReplies()
    {
        QFETCH(QList<Reply>, replies);
        QFETCH(QStringList, events);
        QFETCH(QVariantList, version);
        QFETCH(int, authentications);
        // The tokens differ so that the Authorization header tells which authentication a version
        // request followed: the request at index 1 must carry tok-2.
        m_gateway->on("/release/auth", {token("tok-1"), token("tok-2"), token("tok-3")});
        m_gateway->on("/release/software-version/brenvik-solo", replies);
        JobRun run(0);
        run.then(&ApiController::authenticationFinished, &ApiController::requestVersion);
        run.start();
        QVERIFY(run.waitForEnd({"checkVersion"}));
        QCOMPARE(run.events, events);
        // An empty list marks the rows in which checkVersion must not come at all; the comparison
        // of the events above has already checked that.
        if (!version.isEmpty())
            QCOMPARE(run.argumentsOf("checkVersion"), version);
        QCOMPARE(m_gateway->requestsTo("/release/auth").size(), authentications);
        // Every version request carries the token of the authentication just before it.
        const QList<TestCloudServer::Request> asked =
            m_gateway->requestsTo("/release/software-version/brenvik-solo");
        for (int i = 0; i < asked.size(); ++i)
            QCOMPARE(asked[i].header("Authorization"), "tok-" + QByteArray::number(i + 1));
    }

    // The two replies are used up by the two rounds of the loop, so the order of the expected
    // outcomes has to match the order of the replies. The second shows how this request differs
    // from the version request: "message" brings a serverError at once, without a new token.
    void languageValidationReplies()
    {
        m_gateway->on("/release/language-validation-duzurarov-app",
                      {Reply::json(R"({"languageVersion":"0.2","EN":true,"DE":"true"})"),
                       Reply::json(R"({"message":"expired"})")});
        for (const QString expected : {"languageValidationAvailable", "serverError"}) {
            JobRun run(2);
            run.then(&ApiController::authenticationFinished, &ApiController::requestLanguageValidation);
            run.start();
            QVERIFY(run.waitForEnd({"languageValidationAvailable"}));
            if (expected == QLatin1String("serverError")) {
                // No re-authentication for this reply.
                QCOMPARE(run.events, QStringList({"authenticationFinished", "serverError"}));
                continue;
            }
            QCOMPARE(run.events, QStringList({"authenticationFinished", "checkLanguageVersion",
                                              "languageValidationAvailable"}));
            QCOMPARE(run.argumentsOf("checkLanguageVersion"), QVariantList{"0.2"});
            // The signal hands on the whole reply, languageVersion included, and leaves the values
            // as they came: EN stays a boolean and DE stays the text "true".
            QCOMPARE(run.argumentsOf("languageValidationAvailable").value(0).toJsonObject(),
                     jsonOf(R"({"languageVersion":"0.2","EN":true,"DE":"true"})"));
        }
        // One authentication for each of the two runs. A third would mean that the "message" reply
        // had led to a renewal.
        QCOMPARE(m_gateway->requestsTo("/release/auth").size(), 2);
    }

    // A capital letter decides between two outcomes: "Message" makes the job fetch a new token and
    // ask again, while "message" is an ordinary refusal here. Accepting both spellings would break
    // the second row.
    void addressReplies_data()
    {
        QTest::addColumn<QList<Reply>>("replies");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<int>("authentications");
        QTest::newRow("Message: expired token, then the address")
            << QList<Reply>{Reply::json(R"({"Message":"expired"})"), Reply::json(R"({"url":"%1"})")}
            << "softwarePkgAvailable" << 2;
        QTest::newRow("message in lower case is no expiry")
            << QList<Reply>{Reply::json(R"({"message":"expired"})")} << "serverError" << 1;
        QTest::newRow("error object")
            << QList<Reply>{Reply::json(R"({"errorMessage":"x"})")} << "serverError" << 1;
        QTest::newRow("none of the keys")
            << QList<Reply>{Reply::json(R"({"link":"x"})")} << "serverError" << 1;
        QTest::newRow("not JSON") << QList<Reply>{Reply::json("")} << "networkError" << 1;
    }

    void addressReplies()
    {
        QFETCH(QList<Reply>, replies);
        QFETCH(QString, outcome);
        QFETCH(int, authentications);
        // The address can stand in any reply of a row, so the placeholder is filled in throughout
        // the list; bodies without it stay as they are. The file lies on the gateway, a host the
        // deployment allows for downloads.
        for (Reply& reply : replies)
            reply.body.replace("%1", m_gateway->url("/files/pkg.bin").toUtf8());
        m_gateway->on("/files/pkg.bin", Reply::json("package"));
        m_gateway->on("/release/software-package/brenvik-solo", replies);
        JobRun run(0);
        run.then(&ApiController::authenticationFinished, &ApiController::requestSoftwareUrl);
        run.start();
        QVERIFY(run.waitForEnd({"softwarePkgAvailable"}));
        QCOMPARE(run.events.last(), outcome);
        QCOMPARE(m_gateway->requestsTo("/release/auth").size(), authentications);
    }

    // The token expires at one request of a chain (the offer may stay open for a long
    // time before the user's OK): that request alone is repeated, with the new token,
    // and nothing before it is asked or offered again. These are the requests whose
    // replies know an expired token; the language validation knows none (see
    // languageValidationReplies).
    void expiredTokenResumesTheRefusedRequest_data()
    {
        QTest::addColumn<bool>("translations"); // else the software chain
        QTest::addColumn<QByteArray>("refused");
        QTest::addColumn<QByteArray>("expiry");
        // The version request recognises the expiry by "message", the two address requests below
        // by "Message", so the refusal has to be spelled to suit the path.
        QTest::newRow("version") << false << QByteArray("/release/software-version/brenvik-solo")
                                 << QByteArray(R"({"message":"expired"})");
        QTest::newRow("software package address")
            << false << QByteArray("/release/software-package/brenvik-solo")
            << QByteArray(R"({"Message":"expired"})");
        QTest::newRow("translation database address")
            << true << QByteArray("/release/language-database-duzurarov-app")
            << QByteArray(R"({"Message":"expired"})");
    }
    void expiredTokenResumesTheRefusedRequest()
    {
        QFETCH(bool, translations);
        QFETCH(QByteArray, refused);
        QFETCH(QByteArray, expiry);
        const QByteArray file = m_gateway->url("/files/download.bin").toUtf8();
        // The two requests of the chain in the order they are sent. The check of the tokens at the
        // end of the test walks the list in this same order and would go wrong if the entries were
        // swapped.
        const QList<QPair<QByteArray, Reply>> chain =
            translations ? QList<QPair<QByteArray, Reply>>{{"/release/language-validation-duzurarov-app",
                                                            Reply::json(R"({"languageVersion":"0.2"})")},
                                                           {"/release/language-database-duzurarov-app",
                                                            Reply::json(R"({"url":")" + file + R"("})")}}
                         : QList<QPair<QByteArray, Reply>>{{"/release/software-version/brenvik-solo",
                                                            Reply::json(R"({"version":"9.0.0"})")},
                                                           {"/release/software-package/brenvik-solo",
                                                            Reply::json(R"({"url":")" + file + R"("})")}};
        m_gateway->on("/release/auth", {token("tok-1"), token("tok-2")});
        // The refused path answers with the expiry first and then with its proper reply; the other
        // path has just its proper reply. A needless repeat of the other request would still be
        // answered, so it is the count of requests below that exposes it.
        for (const auto& [path, reply] : chain)
            m_gateway->on(path,
                          path == refused ? QList<Reply>{Reply::json(expiry), reply} : QList<Reply>{reply});
        m_gateway->on("/files/download.bin", Reply::json("the file"));

        // Model 2 takes the translation chain and model 0 the software chain, whose product path
        // ends in /brenvik-solo.
        JobRun run(translations ? 2 : 0);
        QStringList events{"authenticationFinished"};
        if (translations) {
            run.then(&ApiController::authenticationFinished, &ApiController::requestLanguageValidation);
            run.then(&ApiController::checkLanguageVersion, &ApiController::requestLanguageUrl);
            // languageValidationAvailable belongs to the same reply as checkLanguageVersion, so it
            // comes before the database, which needs two more transfers.
            events << "checkLanguageVersion"
                   << "languageValidationAvailable"
                   << "languageDatabaseAvailable";
        } else {
            run.then(&ApiController::authenticationFinished, &ApiController::requestVersion);
            run.then(&ApiController::checkVersion, &ApiController::requestSoftwareUrl); // the user's OK
            events << "checkVersion"
                   << "softwarePkgAvailable";
        }
        run.start();
        QVERIFY(run.waitForEnd({events.last()}));
        // The events are the same as in a run without an expiry: authenticationFinished stands
        // there once although the gateway saw two authentications. A second one would start the
        // linked chain again from its beginning.
        QCOMPARE(run.events, events);
        QCOMPARE(m_gateway->requestsTo("/release/auth").size(), 2);
        // True as long as the walk has not reached the refused request. If the package address is
        // refused, the version was asked with tok-1 and the last package request with tok-2. If
        // the version is refused, its repeat carries tok-2, the flag turns false, and the package
        // request after it must carry tok-2 as well.
        bool beforeTheExpiry = true;
        for (const auto& [path, reply] : chain) {
            const QList<TestCloudServer::Request> asked = m_gateway->requestsTo(path);
            QCOMPARE(asked.size(), path == refused ? 2 : 1);
            QCOMPARE(asked.last().header("Authorization"),
                     QByteArray(beforeTheExpiry && path != refused ? "tok-1" : "tok-2"));
            beforeTheExpiry = beforeTheExpiry && path != refused;
        }
        QCOMPARE(m_gateway->requestsTo("/files/download.bin").size(), 1);
    }

    void downloads_data()
    {
        QTest::addColumn<QString>("where");   // the address, %G gateway, %D download host, %R rogue
        QTest::addColumn<QString>("members"); // further members of the address reply
        QTest::addColumn<Reply>("file");
        QTest::addColumn<QString>("outcome");

        // The seed makes the bytes repeatable: downloads() builds the same package again from the
        // same length and seed, to serve it and to compare the result.
        const QByteArray package = randomBytes(200000, 7);
        const QString sha =
            QString::fromLatin1(QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex());
        // The text begins with a comma because it is put straight behind the url member in the
        // address reply.
        const QString checked = QStringLiteral(R"(,"size":200000,"sha256":"%1")").arg(sha);
        const Reply good = Reply::json(package);
        QTest::newRow("size and checksum match") << "%G/f" << checked << good << "softwarePkgAvailable";
        QTest::newRow("nothing to match") << "%G/f"
                                          << "" << good << "softwarePkgAvailable";
        // The size is also accepted as a string of digits. This row takes the file from the
        // download host and not from the gateway, so it shows in passing that both hosts are
        // allowed.
        QTest::newRow("size as text") << "%D/f"
                                      << R"(,"size":"200000")" << good << "softwarePkgAvailable";
        // Replacing the first four digits with zeros keeps the checksum at 64 hex digits. It is
        // well formed but belongs to another file, which makes this a test of the comparison and
        // not of the format.
        QTest::newRow("wrong checksum")
            << "%G/f" << QString(checked).replace(sha.left(4), "0000") << good << "serverError";
        QTest::newRow("wrong size") << "%G/f"
                                    << R"(,"size":199999)" << good << "serverError";
        // Whatever the checksum says: it may be of the part that came.
        QTest::newRow("shorter than its size, with the checksum of what came")
            << "%G/f" << QString(checked).replace("200000", "200001") << good << "serverError";
        QTest::newRow("shorter than its size, no checksum") << "%G/f"
                                                            << R"(,"size":200001)" << good << "serverError";
        // 150000 bytes arrive where 150100 were announced. The transfer itself has failed, so
        // networkError comes, and the size and checksum of the address reply play no part in the
        // outcome.
        QTest::newRow("shorter than the transfer announced")
            << "%G/f" << checked << Reply::cutShort(package.left(150000)) << "networkError";
        QTest::newRow("unreadable size") << "%G/f"
                                         << R"(,"size":"big")" << good << "serverError";
        // A checksum that is there but is not one refuses the file, as a wrong one does.
        QTest::newRow("checksum of 63 hex digits")
            << "%G/f" << QStringLiteral(R"(,"size":200000,"sha256":"%1")").arg(sha.left(63)) << good
            << "serverError";
        // Still 64 characters long, with a "g" in place of the first digit, so the length alone
        // does not give it away.
        QTest::newRow("checksum not hex")
            << "%G/f" << QStringLiteral(R"(,"size":200000,"sha256":"g%1")").arg(sha.mid(1)) << good
            << "serverError";
        // A checksum of the wrong type must not count as a missing one, for then the file would be
        // accepted on its size alone.
        QTest::newRow("checksum as a number") << "%G/f"
                                              << R"(,"size":200000,"sha256":12345)" << good << "serverError";
        // %A stands for the bare host and port of the gateway. The host is an allowed one, so the
        // scheme is the sole reason to refuse.
        QTest::newRow("http") << "http://%A/f"
                              << "" << good << "serverError";
        // serverError, and not networkError, is what shows that the address was refused before a
        // connection was tried: a handshake with this server fails and would end in networkError,
        // as serverOutsideTheTestCaIsNotTrusted() shows.
        QTest::newRow("host not configured") << "%R/f"
                                             << "" << good << "serverError";
        // The body is the right package and there is nothing to match it against, so the status
        // has to refuse it.
        QTest::newRow("status 404") << "%G/f"
                                    << "" << Reply::json(package, 404) << "serverError";
        // A status of the success range is not enough; this one is refused although a body follows
        // it.
        QTest::newRow("status 204") << "%G/f"
                                    << "" << Reply::json(package, 204) << "serverError";
        // Status 200 and neither size nor checksum: the refusal can rest on the content alone, an
        // error document where a package should be.
        QTest::newRow("access denied document")
            << "%G/f"
            << "" << Reply::json("<?xml version=\"1.0\"?><Error>AccessDenied</Error>") << "serverError";
        QTest::newRow("empty") << "%G/f"
                               << "" << Reply::json("") << "networkError";
        // The size and checksum from the address reply are applied to the file at the end of the
        // redirect, not to the 302 reply.
        QTest::newRow("redirect to a download host")
            << "%G/moved" << checked << Reply::redirect("%D/f") << "softwarePkgAvailable";
        QTest::newRow("redirect elsewhere") << "%G/moved"
                                            << "" << Reply::redirect("%R/f") << "serverError";
        // The host is allowed and the first request was https; the target of the redirect has to
        // pass the same checks as the first address.
        QTest::newRow("redirect to http") << "%G/moved"
                                          << "" << Reply::redirect("http://%A/f") << "serverError";
        // Three bytes are sent but one more than the limit is announced. The mode stays Answer, so
        // the server keeps the connection open and the refusal has to come from the announced
        // length; a closed connection would give networkError instead.
        Reply huge = Reply::json("abc");
        huge.announcedLength = DownloadCheck::kMaxBytes + 1;
        QTest::newRow("larger than allowed") << "%G/f"
                                             << "" << huge << "serverError";
        QTest::newRow("silent") << "%G/f"
                                << "" << Reply::silent() << "networkError";
        QTest::newRow("dropped") << "%G/f"
                                 << "" << Reply::drop() << "networkError";
    }

    void downloads()
    {
        QFETCH(QString, where);
        QFETCH(QString, members);
        QFETCH(Reply, file);
        QFETCH(QString, outcome);
        // Turns the placeholders into the servers' present addresses. It serves both the address
        // in the gateway's reply and the Location header of a redirect, so the rows can be written
        // without ports.
        const auto place = [this](QString text) {
            return text.replace("%G", "https://" + m_gateway->authority())
                .replace("%D", "https://" + m_downloads->authority())
                .replace("%R", "https://" + m_rogue->authority())
                .replace("%A", m_gateway->authority());
        };
        for (auto& [name, value] : file.headers)
            value = place(QString::fromUtf8(value)).toUtf8();
        const Reply good = Reply::json(randomBytes(200000, 7));
        // The file is offered on the host that must not be asked as well, so a missing check is
        // not hidden behind a 404.
        for (TestCloudServer* server : {m_gateway.get(), m_downloads.get(), m_rogue.get()}) {
            // A redirect is served at /moved alone, while /f then has the good package. Serving
            // the 302 at /f too would lead the job round in a circle.
            server->on("/f", file.status == 302 ? good : file);
            server->on("/moved", file);
        }
        // For the row with the wrong size the body reads {"url":"...","size":199999}: the further
        // members follow the address inside the same object.
        m_gateway->on("/release/software-package/brenvik-solo",
                      Reply::json(QStringLiteral(R"({"url":"%1"%2})").arg(place(where), members).toUtf8()));
        JobRun run(0);
        run.then(&ApiController::authenticationFinished, &ApiController::requestSoftwareUrl);
        run.start();
        QVERIFY(run.waitForEnd({"softwarePkgAvailable"}));
        // The first event, authenticationFinished, is cut off. Exactly one outcome must remain, so
        // an error followed by a success would not pass.
        QCOMPARE(run.events.mid(1), QStringList{outcome});
        if (outcome == QLatin1String("softwarePkgAvailable"))
            QCOMPARE(run.argumentsOf(outcome).value(0).toByteArray(), good.body);
        // Nothing is fetched from a host that is not configured, nor over http.
        QVERIFY(m_rogue->requests().isEmpty());
        // No token travels with a download.
        for (const TestCloudServer::Request& request :
             m_gateway->requestsTo("/f") + m_downloads->requestsTo("/f"))
            QVERIFY(!request.headers.contains("authorization"));
    }

    // A translation database is a small file (the shipped one is about half a
    // megabyte): one far larger is refused before it is read, also when only the
    // address reply announces its size, and then it is not fetched at all.
    void translationDatabaseDownload_data()
    {
        QTest::addColumn<QString>("members"); // further members of the address reply
        QTest::addColumn<qint64>("announcedLength");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<int>("fetched");
        // One byte above the limit, the smallest size that must be refused.
        const qint64 tooLarge = DownloadCheck::kMaxTranslationBytes + 1;
        const QString sha = QString::fromLatin1(
            QCryptographicHash::hash(translationDatabase(), QCryptographicHash::Sha256).toHex());
        QTest::newRow("small") << "" << qint64(-1) << "languageDatabaseAvailable" << 1;
        QTest::newRow("size and checksum match") << QString(R"(,"size":5000,"sha256":"%1")").arg(sha)
                                                 << qint64(-1) << "languageDatabaseAvailable" << 1;
        QTest::newRow("shorter than its size, with the checksum of what came")
            << QString(R"(,"size":5001,"sha256":"%1")").arg(sha) << qint64(-1) << "serverError" << 1;
        // 5000 bytes arrive in a complete transfer, one fewer than the address reply promised. The
        // size has to be compared even when no checksum is given.
        QTest::newRow("shorter than its size, no checksum")
            << QString(R"(,"size":5001)") << qint64(-1) << "serverError" << 1;
        // The address reply names no size, so the job first learns of it from the Content-Length
        // of the file. That takes one request, hence fetched is 1.
        QTest::newRow("larger than a translation database") << "" << tooLarge << "serverError" << 1;
        // Here the address reply itself names the size, so the job can refuse without asking the
        // download host: fetched is 0. The length in the transfer is the true one and would not
        // have given a reason.
        QTest::newRow("announced larger")
            << QString(R"(,"size":%1)").arg(tooLarge) << qint64(-1) << "serverError" << 0;
    }
    void translationDatabaseDownload()
    {
        QFETCH(QString, members);
        QFETCH(qint64, announcedLength);
        QFETCH(QString, outcome);
        QFETCH(int, fetched);
        const QByteArray database = translationDatabase();
        m_gateway->on(
            "/release/language-database-duzurarov-app",
            Reply::json(QStringLiteral(R"({"url":"%1"%2})").arg(m_downloads->url("/db"), members).toUtf8()));
        Reply file = Reply::json(database);
        // -1 stands for no false length, and the reply keeps its own default, which announces the
        // real size of the body.
        if (announcedLength >= 0)
            file.announcedLength = announcedLength;
        m_downloads->on("/db", file);
        JobRun run(2);
        run.then(&ApiController::authenticationFinished, &ApiController::requestLanguageUrl);
        run.start();
        QVERIFY(run.waitForEnd({"languageDatabaseAvailable"}));
        QCOMPARE(run.events.last(), outcome);
        if (outcome == QLatin1String("languageDatabaseAvailable"))
            QCOMPARE(run.argumentsOf("languageDatabaseAvailable").value(0).toByteArray(), database);
        // The count tells apart two refusals that look alike in the events: before the file was
        // asked for, and after.
        QCOMPARE(m_downloads->requestsTo("/db").size(), fetched);
    }

    void serverOutsideTheTestCaIsNotTrusted()
    {
        // The rogue server takes the gateway's place, so the very first request of the job goes to
        // it. It would answer with a good token, which leaves the certificate as the one thing
        // that can stop the job.
        writeDeployment(deploymentPath(), m_rogue->authority());
        m_rogue->on("/release/auth", token());
        JobRun run;
        run.start();
        QVERIFY(run.waitForEnd({"authenticationFinished"}));
        QCOMPARE(run.events, QStringList{"networkError"});
        // The server records a request once it has been decrypted and read whole. An empty list
        // shows that the account data did not get past the failed handshake.
        QVERIFY(m_rogue->requests().isEmpty());
    }

    // The setting has to be a bare host with an optional port. A scheme, a path or a user name in
    // it makes it unusable as a whole; the job must not cut out the part that would fit. The rows
    // that contain %1 name the real gateway, so a request sent in spite of the bad form would
    // arrive and be seen.
    void unconfiguredJobsSendNothing_data()
    {
        QTest::addColumn<QString>("gateway");
        QTest::addColumn<QString>("user");
        QTest::newRow("no host") << ""
                                 << "ops@example.com";
        QTest::newRow("malformed host") << "https://%1/x"
                                        << "ops@example.com";
        QTest::newRow("host with a user") << "me@%1"
                                          << "ops@example.com";
        // The host is good here and the user name is missing: without an account there is nothing
        // to log in with, so no request goes out.
        QTest::newRow("no account") << "%1"
                                    << "";
    }

    void unconfiguredJobsSendNothing()
    {
        QFETCH(QString, gateway);
        QFETCH(QString, user);
        // arg() is called just for the texts that have a %1, because Qt prints a warning when
        // there is no place to fill.
        writeDeployment(deploymentPath(),
                        gateway.contains("%1") ? gateway.arg(m_gateway->authority()) : gateway, QString(),
                        QString(), user);
        JobRun run;
        run.start();
        // No success is named, since the one way this run may end is an error.
        QVERIFY(run.waitForEnd());
        QCOMPARE(run.events, QStringList{"networkError"});
        QVERIFY(m_gateway->requests().isEmpty());
    }

    // Success needs three things together: HTTP status 200, a JSON object with statusCode 201, and
    // no errorMessage. The rows take away one at a time. A wrong reply must not pass as success,
    // for the results would then be taken as stored.
    void upload_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("200, statusCode 201")
            << Reply::json(R"({"statusCode":201})") << "uploadPatientDbFinished";
        QTest::newRow("200, empty body") << Reply::json("") << "serverError";
        QTest::newRow("200, HTML") << Reply::json("<html>ok</html>") << "serverError";
        QTest::newRow("200, array") << Reply::json(R"([{"statusCode":201}])") << "serverError";
        QTest::newRow("200, statusCode 200") << Reply::json(R"({"statusCode":200})") << "serverError";
        QTest::newRow("200, no statusCode") << Reply::json(R"({"saved":3})") << "serverError";
        QTest::newRow("200, errorMessage")
            << Reply::json(R"({"statusCode":201,"errorMessage":"quota"})") << "serverError";
        // The body is the one of the successful row, but 201 belongs inside the body; as the HTTP
        // status it is refused.
        QTest::newRow("201") << Reply::json(R"({"statusCode":201})", 201) << "serverError";
        // An answer did come, so requestUnanswered is not expected, unlike in the three rows
        // below. There the request may have been received without the job learning of it, and it
        // says so before the error.
        QTest::newRow("500") << Reply::json(R"({"statusCode":201})", 500) << "networkError";
        QTest::newRow("dropped connection") << Reply::drop() << "requestUnanswered,networkError";
        QTest::newRow("silent") << Reply::silent() << "requestUnanswered,networkError";
        QTest::newRow("answer cut short")
            << Reply::cutShort(R"({"statusCode":201})") << "requestUnanswered,networkError";
    }

    void upload()
    {
        QFETCH(Reply, reply);
        QFETCH(QString, outcome);
        m_gateway->on("/release/upload-duzurarov-app-results", reply);
        const QJsonArray payload{QJsonObject{{"measure_key", "1#N1##5#2"}},
                                 QJsonObject{{"measure_key", "2#N1##5#3"}}};
        JobRun run(1);
        // With a direct connection the lambda runs here before the call returns. The payload is
        // thus in the job before start(), and the reference to the local array cannot outlive it.
        QMetaObject::invokeMethod(
            run.job, [&] { run.job->setDatabaseToUpload(payload); }, Qt::DirectConnection);
        run.then(&ApiController::authenticationFinished, &ApiController::uploadPatientDbToAWS);
        run.start();
        QVERIFY(run.waitForEnd({"uploadPatientDbFinished"}));
        // "requestUnanswered,networkError" is split into two events, so their order is checked as
        // well.
        QCOMPARE(run.events, QStringList{"authenticationFinished"} + outcome.split(','));
        const TestCloudServer::Request sent =
            m_gateway->requestsTo("/release/upload-duzurarov-app-results").value(0);
        QCOMPARE(sent.method, QByteArray("POST"));
        QCOMPARE(sent.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(sent.header("Authorization"), QByteArray("tok-1"));
        // The array has to go out as it was given, in compact form, with its entries in the same
        // order and nothing wrapped around it.
        QCOMPARE(sent.body, QJsonDocument(payload).toJson(QJsonDocument::Compact));
    }

    void softwareVersionRecordOutlivesTheJob()
    {
        m_gateway->on("/release/software-version/brenvik-solo", Reply::json(R"({"version":"8.2.0"})"));
        m_gateway->on("/release/save-software-version-records-duzurarov-app", Reply::json("{}"));
        {
            // The inner block ends the life of the run as soon as checkVersion has come. The
            // record request was started by that same signal, so it is probably still under way
            // when the job is destroyed, and that is the case under test.
            JobRun run(0);
            // The record has to show 8.1.0, the version given for the device here, and not 8.2.0,
            // which the gateway offers.
            run.job->setDeviceInfoValues("N1234567", "8.1.0");
            run.then(&ApiController::authenticationFinished, &ApiController::requestVersion);
            run.then(&ApiController::checkVersion, &ApiController::saveSoftwareVersionAWS);
            run.start();
            QVERIFY(run.waitForEnd({"checkVersion"}));
        } // the job and its thread are gone
        // The job is gone and can report nothing any more, so the arrival at the server is the one
        // thing left to wait for.
        WAIT_COMPARE(m_gateway->requestsTo("/release/save-software-version-records-duzurarov-app").size(), 1,
                     kWait);
        const TestCloudServer::Request record =
            m_gateway->requestsTo("/release/save-software-version-records-duzurarov-app").first();
        // Compared up to "timestamp=" because what follows changes with each run.
        QVERIFY2(record.query.startsWith("software-version=8.1.0&serial-number=N1234567&timestamp="),
                 record.query);
        QCOMPARE(record.header("Authorization"), QByteArray("tok-1"));
    }

    // --- support tickets ---

    void ticketWithAttachments()
    {
        QTemporaryDir files;
        // The quotation marks matter: in the multipart header the file name stands between quotes,
        // and one inside the name would end it early. The job is expected to drop them from the
        // name it sends, yet still open the file under its real name.
        const QString first = files.filePath("report \"final\".pdf");
        const QString third = files.filePath("photo.jpg");
        for (const QString& path : {first, third}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QFileInfo(path).fileName().toUtf8() + " content");
        }
        // As the screens keep them: without the leading "/".
        const QJsonArray attachments{QJsonObject{{"path", first.mid(1)}}, QJsonObject{{"path", ""}},
                                     QJsonObject{{"path", third.mid(1)}}};
        // The values hold markup and line breaks to show how they get into the description, which
        // is HTML. The key "address" begins with a small letter and therefore sorts behind the
        // capitalised ones in a QJsonObject, which explains its place at the end of the expected
        // text.
        const QJsonObject form{
            {"Name", "Ann <b>"}, {"Company name", "<script>alert(1)</script>"},    {"Country", "Norway"},
            {"address", "x"},    {"Selected Issues", "Other <1>\nBlank screen\n"}, {"Device serial", "K123"}};

        // The custom fields map a name to the id under which the value is to be sent. The folder
        // id contains a slash and ends in two dots: it must stay a single path segment, so the
        // slash has to be encoded, while dots that are just part of a longer id are allowed.
        m_gateway->on("/release/technical-support-duzurarov-app",
                      Reply::json(R"({"access_token":"wt-secret","custom_fields":{"wrike_id":"F/1..",
                          "Company name":"C1","Country":"","Product model":"P1","Device number":"D1"}})"));
        // The server looks paths up as they were sent, without decoding. An id put into the
        // address unencoded would miss this entry and get a 404.
        m_ticketing->on("/api/v4/folders/F%2F1../tasks", Reply::json(R"({"data":[{"id":"T 1"}]})"));
        m_ticketing->on("/api/v4/tasks/T%201/attachments", Reply::json(R"({"data":[{"id":"A"}]})"));

        JobRun run(1);
        run.job->setComplainData(form, attachments);
        // The run has two links: the first fetches the ticketing credentials, after which the job
        // creates the task by itself; the second sends the attachments once the task exists.
        run.then(&ApiController::authenticationFinished, &ApiController::obtainWrikeToken);
        run.then(&ApiController::uploadTaskToWrikeFinished, &ApiController::uploadAttachmentsToWrikeTask);
        run.start();
        QVERIFY(run.waitForEnd({"uploadAttachmentToWrikeFinished"}));
        QCOMPARE(run.events, QStringList({"authenticationFinished", "uploadTaskToWrikeFinished",
                                          "uploadAttachmentToWrikeFinished"}));

        const TestCloudServer::Request task =
            m_ticketing->requestsTo("/api/v4/folders/F%2F1../tasks").value(0);
        // The ticketing service gets its own token behind the word Bearer, whereas the gateway
        // gets its token bare. Mixing up the two would send one service's token to the other.
        QCOMPARE(task.header("Authorization"), QByteArray("Bearer wt-secret"));
        QCOMPARE(task.header("Content-Type"), QByteArray("application/json"));
        const QJsonObject body = jsonOf(task.body);
        QCOMPARE(body.value("title").toString(),
                 QString("Initiate complaint form in servicing app (Throught Duzurarov App)"));
        // Fields come in the order of their keys, and markup in the values is escaped. Each line
        // break in a value becomes a break tag; the issues end with one, so three tags follow
        // "Blank screen" where other values have two. The custom fields compared next carry the
        // values as typed, without escaping, and a form value that is missing, here the product
        // model, is sent empty.
        QCOMPARE(body.value("description").toString(),
                 QString("<b>Company name:</b><br>&lt;script&gt;alert(1)&lt;/script&gt;<br><br>"
                         "<b>Country:</b><br>Norway<br><br>"
                         "<b>Device serial:</b><br>K123<br><br>"
                         "<b>Name:</b><br>Ann &lt;b&gt;<br><br>"
                         "<b>Selected Issues:</b><br>Other &lt;1&gt;<br>Blank screen<br><br><br>"
                         "<b>address:</b><br>x<br><br>"));
        // The empty Country id is left out; the others keep their order.
        QCOMPARE(body.value("customFields").toArray(),
                 QJsonArray({QJsonObject{{"id", "C1"}, {"value", "<script>alert(1)</script>"}},
                             QJsonObject{{"id", "P1"}, {"value", ""}},
                             QJsonObject{{"id", "D1"}, {"value", "K123"}}}));

        const QList<TestCloudServer::Request> sent =
            m_ticketing->requestsTo("/api/v4/tasks/T%201/attachments");
        // Three attachments were listed and two requests are expected: the entry with the empty
        // path is passed over and is no error.
        QCOMPARE(sent.size(), 2);
        QVERIFY2(sent[0].body.contains("filename=\"report final.pdf\""), sent[0].body.left(300));
        QVERIFY(sent[0].body.contains("report \"final\".pdf content"));
        QVERIFY(sent[1].body.contains("filename=\"photo.jpg\""));
        QVERIFY(sent[1].header("Content-Type").startsWith("multipart/form-data"));
        QCOMPARE(sent[1].header("Authorization"), QByteArray("Bearer wt-secret"));
    }

    // The rows break the chain at each of its stages. serverError stands for a reply or a file
    // that cannot be used, networkError for a missing answer. attachmentsSent shows that nothing
    // more is sent after the first failure.
    void ticketChainStops_data()
    {
        QTest::addColumn<Reply>("credentials");
        QTest::addColumn<Reply>("task");
        QTest::addColumn<QList<Reply>>("attachments");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<int>("attachmentsSent");
        QTest::addColumn<int>("removed"); // the attachment gone before the ticket is sent, -1 none
        const Reply credentials = Reply::json(R"({"access_token":"wt","custom_fields":{"wrike_id":"F1"}})");
        const Reply task = Reply::json(R"({"data":[{"id":"T1"}]})");
        const Reply ok = Reply::json(R"({"data":[{"id":"A"}]})");
        const QStringList taskThenError{"authenticationFinished", "uploadTaskToWrikeFinished", "serverError"};
        const QStringList noTask{"authenticationFinished", "serverError"};
        // The first attachment is accepted and the second refused, so the third is not sent: 2
        // requests for 3 files.
        QTest::newRow("second upload refused")
            << credentials << task << QList<Reply>{ok, Reply::json(R"({"errors":"x"})", 400)} << taskThenError
            << 2 << -1;
        QTest::newRow("attachment reply not JSON")
            << credentials << task << QList<Reply>{Reply::json("")} << taskThenError << 1 << -1;
        QTest::newRow("credentials without custom fields")
            << Reply::json(R"({"access_token":"wt"})") << task << QList<Reply>{ok} << noTask << 0 << -1;
        QTest::newRow("credentials refused") << Reply::json(R"({"error":"x","error_description":"y"})")
                                             << task << QList<Reply>{ok} << noTask << 0 << -1;
        QTest::newRow("neither token nor error")
            << Reply::json(R"({"x":1})") << task << QList<Reply>{ok} << noTask << 0 << -1;
        QTest::newRow("empty folder id")
            << Reply::json(R"({"access_token":"wt","custom_fields":{"wrike_id":""}})") << task
            << QList<Reply>{ok} << noTask << 0 << -1;
        // An id of two dots would, as a path segment, lead to the level above the folders.
        // Percent-encoding leaves dots alone, so such an id has to be refused before an address is
        // built from it.
        QTest::newRow("folder id that climbs")
            << Reply::json(R"({"access_token":"wt","custom_fields":{"wrike_id":".."}})") << task
            << QList<Reply>{ok} << noTask << 0 << -1;
        QTest::newRow("task id that climbs") << credentials << Reply::json(R"({"data":[{"id":".."}]})")
                                             << QList<Reply>{ok} << noTask << 0 << -1;
        // Unlike in the authentication, a reply that is not JSON counts as the service's refusal
        // here and gives serverError.
        QTest::newRow("task reply not JSON")
            << credentials << Reply::json("", 500) << QList<Reply>{ok} << noTask << 0 << -1;
        QTest::newRow("task reply with empty data")
            << credentials << Reply::json(R"({"data":[]})") << QList<Reply>{ok} << noTask << 0 << -1;
        QTest::newRow("task without id") << credentials << Reply::json(R"({"data":[{"title":"x"}]})")
                                         << QList<Reply>{ok} << noTask << 0 << -1;
        QTest::newRow("credentials silent")
            << Reply::silent() << task << QList<Reply>{ok}
            << QStringList{"authenticationFinished", "networkError"} << 0 << -1;
        const QStringList taskThenNetworkError{"authenticationFinished", "uploadTaskToWrikeFinished",
                                               "requestUnanswered", "networkError"};
        // The file is missing when its turn comes, after one upload has succeeded. No request goes
        // out for it, so there is no requestUnanswered, just the error.
        QTest::newRow("second attachment gone when sent")
            << credentials << task << QList<Reply>{ok} << taskThenError << 1 << 1;
        // A task may have been created without its answer arriving. requestUnanswered passes that
        // on, so that a repeated ticket can be recognised as a possible duplicate.
        QTest::newRow("task unanswered: it may exist")
            << credentials << Reply::silent() << QList<Reply>{ok}
            << QStringList{"authenticationFinished", "requestUnanswered", "networkError"} << 0 << -1;
        QTest::newRow("attachment unanswered")
            << credentials << task << QList<Reply>{Reply::silent()} << taskThenNetworkError << 1 << -1;
    }

    void ticketChainStops()
    {
        QFETCH(Reply, credentials);
        QFETCH(Reply, task);
        QFETCH(QList<Reply>, attachments);
        QFETCH(QStringList, events);
        QFETCH(int, attachmentsSent);
        QFETCH(int, removed);
        QTemporaryDir files;
        QJsonArray list;
        // Each QFile is closed at the end of its round, so the contents are on disk and the file
        // can be removed before the job runs.
        for (int i = 0; i < 3; ++i) {
            QFile file(files.filePath(QString("f%1.txt").arg(i)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("x");
            // mid(1) takes off the leading slash, the form in which the job expects a path.
            list.append(QJsonObject{{"path", file.fileName().mid(1)}});
        }
        m_gateway->on("/release/technical-support-duzurarov-app", credentials);
        m_ticketing->on("/api/v4/folders/F1/tasks", task);
        m_ticketing->on("/api/v4/tasks/T1/attachments", attachments);
        if (removed >= 0)
            QVERIFY(QFile::remove(files.filePath(QString("f%1.txt").arg(removed))));
        JobRun run(1);
        run.job->setComplainData(QJsonObject{{"Name", "x"}}, list);
        run.then(&ApiController::authenticationFinished, &ApiController::obtainWrikeToken);
        run.then(&ApiController::uploadTaskToWrikeFinished, &ApiController::uploadAttachmentsToWrikeTask);
        run.start();
        QVERIFY(run.waitForEnd({"uploadAttachmentToWrikeFinished"}));
        QCOMPARE(run.events, events);
        QCOMPARE(m_ticketing->requestsTo("/api/v4/tasks/T1/attachments").size(), attachmentsSent);
    }

    // An answer that breaks off after the request arrived (the service announced more
    // than it sent, then closed) is a failed transfer, whatever the part that came
    // holds: neither a success nor the service's refusal. Where the request does
    // something of its own (the task, an attachment, the results), the job says that
    // it may have been received.
    void anAnswerCutShortIsAFailedTransfer_data()
    {
        QTest::addColumn<QString>("chain");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("received"); // the part of the answer that came
        QTest::addColumn<QStringList>("events");
        const QStringList failed{"authenticationFinished", "networkError"};
        const QStringList mayHaveArrived{"authenticationFinished", "requestUnanswered", "networkError"};
        const QByteArray task = R"({"data":[{"id":"T1"}]})";
        // The token arrives whole, but the answer is not. authenticationFinished must not come, so
        // networkError is the only event.
        QTest::newRow("authentication")
            << "version" << QByteArray("/release/auth") << QByteArray(R"({"statusCode":200,"IdToken":"t"})")
            << QStringList{"networkError"};
        QTest::newRow("version") << "version" << QByteArray("/release/software-version/brenvik-solo")
                                 << QByteArray(R"({"version":"9.0.0"})") << failed;
        QTest::newRow("language validation")
            << "validation" << QByteArray("/release/language-validation-duzurarov-app")
            << QByteArray(R"({"languageVersion":"0.2"})") << failed;
        QTest::newRow("package address") << "package" << QByteArray("/release/software-package/brenvik-solo")
                                         << QByteArray(R"({"url":"%F"})") << failed;
        QTest::newRow("database address")
            << "database" << QByteArray("/release/language-database-duzurarov-app")
            << QByteArray(R"({"url":"%F"})") << failed;
        QTest::newRow("ticketing credentials")
            << "ticket" << QByteArray("/release/technical-support-duzurarov-app")
            << QByteArray(R"({"access_token":"wt","custom_fields":{"wrike_id":"F1"}})") << failed;
        // The 22 bytes of the task reply are complete JSON, but 122 were announced. A job that
        // parsed what it had would go on to the attachments and miss the failure.
        QTest::newRow("task, whole") << "ticket" << QByteArray("/api/v4/folders/F1/tasks") << task
                                     << mayHaveArrived;
        // left(9) keeps the text up to and including the opening bracket of the list. As this is
        // no valid JSON, the row makes sure that the job reports a failed transfer and not an
        // unreadable reply, which would be a serverError.
        QTest::newRow("task, half") << "ticket" << QByteArray("/api/v4/folders/F1/tasks") << task.left(9)
                                    << mayHaveArrived;
        const QStringList attachmentMayHaveArrived{"authenticationFinished", "uploadTaskToWrikeFinished",
                                                   "requestUnanswered", "networkError"};
        QTest::newRow("attachment, whole")
            << "ticket" << QByteArray("/api/v4/tasks/T1/attachments")
            << QByteArray(R"({"data":[{"id":"A"}]})") << attachmentMayHaveArrived;
        QTest::newRow("attachment, half") << "ticket" << QByteArray("/api/v4/tasks/T1/attachments")
                                          << QByteArray(R"({"data":[{)") << attachmentMayHaveArrived;
    }
    void anAnswerCutShortIsAFailedTransfer()
    {
        QFETCH(QString, chain);
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, received);
        QFETCH(QStringList, events);
        QTemporaryDir files;
        const QString attachment = writeFile(files.filePath("a.txt"), "x");
        QVERIFY(!attachment.isEmpty());
        // Stands in for %F in the address rows. The file is really served, so a job that followed
        // a broken-off address would succeed in fetching it and be noticed at the end of the test.
        const QByteArray file = m_gateway->url("/f").toUtf8();
        m_gateway->on("/f", Reply::json("the file"));
        m_gateway->on("/release/software-version/brenvik-solo", Reply::json(R"({"version":"9.0.0"})"));
        m_gateway->on("/release/language-validation-duzurarov-app",
                      Reply::json(R"({"languageVersion":"0.2"})"));
        for (const char* address :
             {"/release/software-package/brenvik-solo", "/release/language-database-duzurarov-app"})
            m_gateway->on(address, Reply::json(R"({"url":")" + file + R"("})"));
        serveTicketTask();
        m_ticketing->on("/api/v4/tasks/T1/attachments", Reply::json(R"({"data":[{"id":"A"}]})"));
        TestCloudServer* server = path.startsWith("/api/") ? m_ticketing.get() : m_gateway.get();
        // This has to come after the good replies above, because on() replaces what a path had.
        // The chain therefore runs normally up to the one request under test.
        server->on(path, Reply::cutShort(QByteArray(received).replace("%F", file)));

        JobRun run(chain == "validation" || chain == "database" ? 2 : 1);
        // The chain's name picks the request that follows the authentication; "ticket" is the
        // remaining case. The second link below does nothing in the other chains, since they
        // create no task.
        const auto first = chain == "version"      ? &ApiController::requestVersion
                           : chain == "validation" ? &ApiController::requestLanguageValidation
                           : chain == "package"    ? &ApiController::requestSoftwareUrl
                           : chain == "database"   ? &ApiController::requestLanguageUrl
                                                   : &ApiController::obtainWrikeToken;
        run.then(&ApiController::authenticationFinished, first);
        run.then(&ApiController::uploadTaskToWrikeFinished, &ApiController::uploadAttachmentsToWrikeTask);
        run.job->setComplainData(QJsonObject{{"Name", "x"}},
                                 QJsonArray{QJsonObject{{"path", attachment.mid(1)}}});
        run.start();
        QVERIFY(run.waitForEnd({"uploadAttachmentToWrikeFinished"}));
        QCOMPARE(run.events, events);
        // A broken-off answer must not lead to a repeat, for the first request did arrive.
        QCOMPARE(server->requestsTo(path).size(), 1);
        // Nothing that the broken-off answer names is fetched.
        QVERIFY(m_gateway->requestsTo("/f").isEmpty());
    }

    // A connection that closes after the request went out: the network library
    // would send the same POST again, up to three more times. It goes once.
    void droppedPostIsNotSentAgain_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("results upload") << QByteArray("/release/upload-duzurarov-app-results");
        QTest::newRow("task") << QByteArray("/api/v4/folders/F1/tasks");
        QTest::newRow("attachment") << QByteArray("/api/v4/tasks/T1/attachments");
    }
    void droppedPostIsNotSentAgain()
    {
        QFETCH(QByteArray, path);
        QTemporaryDir files;
        // The attachment is large so that a repeat or a body sent in part would show clearly in
        // the size checked at the end.
        const QString attachment = scanOf300kB(files, 3);
        serveTicketTask();
        m_gateway->on("/release/upload-duzurarov-app-results", Reply::drop());
        // Set after serveTicketTask(), so for the row "task" it replaces the good reply given
        // there.
        m_ticketing->on(path, Reply::drop());

        JobRun run(1);
        if (path.startsWith("/release/")) {
            QJsonArray results;
            // 2000 entries with a note of 100 characters make more than 200000 bytes, the size
            // that the last check asks for.
            for (int i = 0; i < 2000; ++i)
                results.append(QJsonObject{{"patient_id", QString::number(i)}, {"note", QString(100, 'x')}});
            run.job->setDatabaseToUpload(results);
            run.then(&ApiController::authenticationFinished, &ApiController::uploadPatientDbToAWS);
        } else {
            run.job->setComplainData(QJsonObject{{"Name", "x"}},
                                     QJsonArray{QJsonObject{{"path", attachment.mid(1)}}});
            run.then(&ApiController::authenticationFinished, &ApiController::obtainWrikeToken);
            run.then(&ApiController::uploadTaskToWrikeFinished, &ApiController::uploadAttachmentsToWrikeTask);
        }
        run.start();
        // Both successes are named so that one call suits either chain. Neither is expected; if
        // one came, the wait would end and the next check fail.
        QVERIFY(run.waitForEnd({"uploadPatientDbFinished", "uploadAttachmentToWrikeFinished"}));
        QCOMPARE(run.events.last(), QString("networkError"));
        // Time for a repeat to arrive, if one were sent.
        QTest::qWait(300);
        const TestCloudServer* server = path.startsWith("/release/") ? m_gateway.get() : m_ticketing.get();
        // The server records a request once its announced body is complete, and it drops the
        // connection after that. The count is thus one of bodies received in full, not of
        // connections.
        QCOMPARE(server->requestsTo(path).size(), 1);
        // The task is left out because its JSON is small.
        if (!path.endsWith("/tasks")) // the whole body went, once
            QVERIFY(server->requestsTo(path).first().body.size() > 200000);
    }

    // A refused certificate is named in the log by its reason, without its contents.
    void tlsFailuresAreNamed_data()
    {
        QTest::addColumn<bool>("rogue");
        QTest::addColumn<QString>("reason");
        // The reason is a part of the text Qt gives for the error and is searched for without
        // regard to case.
        QTest::newRow("untrusted authority") << true << "issuer certificate";
        QTest::newRow("wrong host name") << false << "host name did not match";
    }
    void tlsFailuresAreNamed()
    {
        QFETCH(bool, rogue);
        QFETCH(QString, reason);
        // A trusted authority's certificate for another name.
        const TestCa elsewhere(QStringLiteral("Brenvik Test CA 2"), QStringLiteral("DNS:elsewhere.example"));
        QVERIFY2(elsewhere.isValid(), qPrintable(elsewhere.error()));
        const QSslConfiguration trusted = QSslConfiguration::defaultConfiguration();
        QSslConfiguration both = trusted;
        // Both authorities are trusted during this test. The misnamed server's certificate is then
        // good in its chain and wrong only in its name, which separates the two rows. The rogue
        // authority stays outside.
        both.setCaCertificates({m_ca.certificate(), elsewhere.certificate()});
        QSslConfiguration::setDefaultConfiguration(both);
        // QVERIFY and QCOMPARE return early when they fail, so the guard puts the trust back on
        // that way out too. Without it the later tests would run with the wider list.
        const auto restore = qScopeGuard([&] { QSslConfiguration::setDefaultConfiguration(trusted); });
        TestCloudServer misnamed(elsewhere.serverConfiguration());
        QVERIFY(misnamed.listen());
        writeDeployment(deploymentPath(), rogue ? m_rogue->authority() : misnamed.authority());
        LogCapture capture;
        JobRun run(0);
        run.start();
        QVERIFY(run.waitForEnd({"authenticationFinished"}));
        QCOMPARE(run.events, QStringList{"networkError"});
        const QStringList lines = LogCapture::lines();
        // The reason has to stand in a line marked as a TLS error; the same words elsewhere in the
        // log do not count. The lines are joined into the failure message so that the log can be
        // read there.
        const QStringList tls = lines.filter("TLS error:");
        QVERIFY2(!tls.filter(reason, Qt::CaseInsensitive).isEmpty(), qPrintable(lines.join('\n')));
        for (const QString& line : lines)
            QVERIFY2(!line.contains("BEGIN CERTIFICATE") && !line.contains("Pw-secret9"), qPrintable(line));
    }

    // The authentication succeeds and the chain stops at its next step. Ticketing credentials
    // would be of no use without a host to send the ticket to, so the gateway must not even be
    // asked for them.
    void ticketWithoutTicketingHostSendsNothing()
    {
        writeDeployment(deploymentPath(), m_gateway->authority());
        JobRun run(1);
        run.then(&ApiController::authenticationFinished, &ApiController::obtainWrikeToken);
        run.start();
        QVERIFY(run.waitForEnd());
        QCOMPARE(run.events, QStringList({"authenticationFinished", "networkError"}));
        QVERIFY(m_gateway->requestsTo("/release/technical-support-duzurarov-app").isEmpty());
    }

    // No log line holds the password, a token, a form value, an attachment path or
    // what was uploaded.
    void logsHoldNoSecrets()
    {
        // Set up before the first run and kept through both, so the ticket and the upload are
        // checked together at the end.
        LogCapture capture;
        QTemporaryDir files;
        QFile attachment(files.filePath("secret-name.txt"));
        QVERIFY(attachment.open(QIODevice::WriteOnly));
        attachment.write("attachment-content");
        // Closing writes the buffered text to disk, where the job reads it through a file object
        // of its own.
        attachment.close();
        m_gateway->on("/release/auth", token("tok-secret"));
        m_gateway->on("/release/technical-support-duzurarov-app",
                      Reply::json(R"({"access_token":"wt-secret","custom_fields":{"wrike_id":"F1"}})"));
        m_ticketing->on("/api/v4/folders/F1/tasks", Reply::json(R"({"data":[{"id":"T1"}]})"));
        m_ticketing->on("/api/v4/tasks/T1/attachments", Reply::json(R"({"data":[{"id":"A"}]})"));
        m_gateway->on("/release/upload-duzurarov-app-results", Reply::json(R"({"statusCode":201})"));
        {
            JobRun run(1);
            // The second path does not exist. That takes the run through the failure as well,
            // where a message is most likely to name the file.
            run.job->setComplainData(QJsonObject{{"Email", "form-value@example.com"}},
                                     QJsonArray{QJsonObject{{"path", attachment.fileName().mid(1)}},
                                                QJsonObject{{"path", "no/such/hidden-path.txt"}}});
            run.then(&ApiController::authenticationFinished, &ApiController::obtainWrikeToken);
            run.then(&ApiController::uploadTaskToWrikeFinished, &ApiController::uploadAttachmentsToWrikeTask);
            run.start();
            QVERIFY(run.waitForEnd({"uploadAttachmentToWrikeFinished"}));
            // The second attachment cannot be read: the ticket fails.
            QCOMPARE(run.events.last(), QString("serverError"));
            QCOMPARE(m_ticketing->requestsTo("/api/v4/tasks/T1/attachments").size(), 1);
        }
        {
            JobRun run(1);
            run.job->setDatabaseToUpload(QJsonArray{QJsonObject{{"patient_id", "uploaded-content"}}});
            run.then(&ApiController::authenticationFinished, &ApiController::uploadPatientDbToAWS);
            run.start();
            QVERIFY(run.waitForEnd({"uploadPatientDbFinished"}));
        }
        const QStringList lines = LogCapture::lines();
        // Without this check an empty capture would let the loop below pass with nothing looked
        // at.
        QVERIFY(!lines.isEmpty());
        for (const QString& line : lines) {
            // Each text was put in at one place: account, gateway token, ticketing token, form,
            // file names, file content or upload. A line that contains one thus tells where it
            // leaked from.
            for (const char* secret :
                 {"Pw-secret9", "tok-secret", "wt-secret", "form-value", "secret-name", "hidden-path",
                  "attachment-content", "uploaded-content", "ops@example.com"})
                QVERIFY2(!line.contains(QLatin1String(secret)), qPrintable(line));
        }
    }

    // The body of a POST: head, file and tail, read once through in pieces of any size;
    // never rewound; a file whose size is no longer the one it had when the body was made
    // fails the read at once, with its cause, rather than leaving the reader waiting.
    void aOneShotBodyIsReadOnceAndFailsOnAChangedFile_data()
    {
        QTest::addColumn<qint64>("cutTo"); // the file's size once the body is made; -1: kept
        QTest::addColumn<int>("piece");
        // The head has 5 bytes, so the first read of 7 takes 2 from the file as well. The reads go
        // on across the border to the tail.
        QTest::newRow("whole, in pieces across the parts") << qint64(-1) << 7;
        // 4096 is more than the 1010 bytes of the whole body, so one read has to join the three
        // parts.
        QTest::newRow("whole, in one read") << qint64(-1) << 4096;
        QTest::newRow("file cut short") << qint64(100) << 7;
        QTest::newRow("file emptied") << qint64(0) << 4096;
        // The 1000 announced bytes could still be read from a grown file, yet it is no longer the
        // file whose size was announced, so the read must fail here too.
        QTest::newRow("file grown") << qint64(1500) << 7;
    }
    void aOneShotBodyIsReadOnceAndFailsOnAChangedFile()
    {
        QFETCH(qint64, cutTo);
        QFETCH(int, piece);
        QTemporaryDir dir;
        const QByteArray content = randomBytes(1000, 9);
        auto file = std::make_unique<QFile>(dir.filePath("scan.jpg"));
        QVERIFY(file->open(QIODevice::ReadWrite));
        QCOMPARE(file->write(content), qint64(content.size()));
        QVERIFY(file->seek(0));
        // The body takes over the file below. This pointer is kept to change the size behind its
        // back and is valid as long as the body lives.
        QFile* const raw = file.get();
        OneShotBody body("head-", std::move(file), "-tail");
        // The length is fixed when the body is made, 5 + 1000 + 5 = 1010, since it is announced
        // before any byte is sent.
        QCOMPARE(body.length(), qint64(5 + 1000 + 5));
        QCOMPARE(body.bytesAvailable(), body.length());
        if (cutTo >= 0)
            QVERIFY(raw->resize(cutTo));

        QByteArray read;
        qint64 got = 0;
        QByteArray buffer(piece, '\0');
        int reads = 0;
        // 1010 bytes in pieces of 7 take 145 reads, so the limit of 1000 is reached only by a body
        // that never ends. A return of 0 leaves the loop as well, and the check for -1 below then
        // fails: a body that stalls is not accepted as one that failed.
        while (!body.atEnd() && reads++ < 1000 && (got = body.read(buffer.data(), piece)) > 0)
            read.append(buffer.constData(), got);
        if (cutTo < 0) {
            QCOMPARE(read, "head-" + content + "-tail");
            QVERIFY(body.atEnd());
            QCOMPARE(body.bytesAvailable(), qint64(0));
            QVERIFY(!body.fileChanged());
        } else {
            QCOMPARE(got, qint64(-1));
            // What came before the failing read, if any, is the body's own beginning.
            QVERIFY(QByteArray("head-" + content.left(cutTo)).startsWith(read));
            QVERIFY(body.fileChanged());
            QCOMPARE(body.errorString(), QString("the file changed while it was sent"));
        }
        // Holds for both cases: after the end and after a failure there is nothing more to read,
        // and the answer is -1 and not 0, which could mean that more may follow.
        QCOMPARE(body.read(buffer.data(), piece), qint64(-1));
        // A body that refuses to go back cannot be sent a second time; droppedPostIsNotSentAgain()
        // checks the effect on a real connection.
        QVERIFY(!body.reset());
        QVERIFY(!body.seek(0));
    }

    // An attachment cut short or grown after the job took its size (which the request
    // announces) and before its bytes are read: the request ends, once, as an attachment
    // that changed while it was sent, and the ticket is not reported complete. The body
    // fails at once, so the job ends long before the request's time-out would end it.
    void anAttachmentThatChangesWhileSentEndsInAnError_data()
    {
        // The file has 300000 bytes when the job takes its size; the rows go well below and well
        // above that.
        QTest::addColumn<qint64>("sizeWhileSent");
        QTest::newRow("shrinks") << qint64(1000);
        QTest::newRow("grows") << qint64(400000);
    }
    void anAttachmentThatChangesWhileSentEndsInAnError()
    {
        QFETCH(qint64, sizeWhileSent);
        QTemporaryDir files;
        const QString name = scanOf300kB(files, 5);
        serveTicketTask();
        m_ticketing->on("/api/v4/tasks/T1/attachments", Reply::json(R"({"data":[{"id":"A"}]})"));
        // At full scale the request's time-out (30 s) lies far beyond the bound waited.
        Intervals::setScale(1.0);
        // The other tests count on a tenth of the waits, so the scale goes back on any way out of
        // this one.
        const auto scale = qScopeGuard([] { Intervals::setScale(0.1); });
        LogCapture log;
        // The job names the size it took in the log, before it posts the body.
        const CutFileAtLogLine cut(name, QStringLiteral("sending attachment"), sizeWhileSent);

        JobRun run(1);
        run.job->setComplainData(QJsonObject{{"Name", "x"}}, QJsonArray{QJsonObject{{"path", name.mid(1)}}});
        run.then(&ApiController::authenticationFinished, &ApiController::obtainWrikeToken);
        run.then(&ApiController::uploadTaskToWrikeFinished, &ApiController::uploadAttachmentsToWrikeTask);
        run.start();
        // A third of the time-out is 10 s at full scale. If the job ends within it, the body's
        // failure ended the job and not the time-out, which would come after 30 s.
        const bool ended = QTest::qWaitFor(
            [&] { return run.events.contains("serverError") || run.events.contains("networkError"); },
            ApiController::Waits::request / 3);
        QVERIFY2(ended, "the job did not end with the body's failure: it waits for the request's time-out");
        QVERIFY(run.waitForEnd({"uploadAttachmentToWrikeFinished"}));
        QVERIFY2(!LogCapture::lines().filter("A file changed its size while it was sent").isEmpty(),
                 qPrintable(LogCapture::lines().join('\n')));
        QTest::qWait(300); // time for a repeat or a late end, if one came
        // The whole list is compared: attachmentChanged comes before the error, the finished
        // signal is absent, and neither a second error nor requestUnanswered turns up.
        QCOMPARE(run.events, QStringList({"authenticationFinished", "uploadTaskToWrikeFinished",
                                          "attachmentChanged", "serverError"}));
        // Makes sure that the size really was changed. Otherwise the test could pass or fail for a
        // reason that has nothing to do with the change.
        QCOMPARE(QFileInfo(name).size(), sizeWhileSent);
        // The server records a request when the announced length has arrived. None is recorded, so
        // no changed file went through as a complete upload.
        QVERIFY(m_ticketing->requestsTo("/api/v4/tasks/T1/attachments").isEmpty());
    }
};

// Supplies main() with an application object, which the sockets and the waits need for their
// events. The moc output is included below because the class with Q_OBJECT is defined in this
// source file and not in a header.
QTEST_MAIN(TestApiController)
#include "tst_apicontroller.moc"
