// Whole-program run of the consent to the result upload: the real program from
// qrc:/main, headless, against the device at BRENVIK_SIMULATOR and a local HTTPS cloud
// gateway that the run starts before the program (its deployment names the gateway).
// The first run of a data folder sets up the PIN, connects the device and, once its
// results are stored, gives and withdraws the consent on the data protection page of
// the records page's options menu; each opening shows the consent settings.ini holds,
// and opening and closing the page changes nothing. The restarted run (the same data
// folder, BRENVIK_E2E_DATA) waits for the start-up upload and checks what reached the
// gateway.
//
//   --case withdrawn            give, reopen and close, withdraw, reopen and close
//   --case withdrawn-restarted  nothing is sent
//   --case given                give, withdraw, give, reopen and close
//   --case given-restarted      every stored result is sent once, and marked uploaded
//
//   e2e_consent [--security-code CODE] [--timeout SECONDS] --case NAME
#include "cloudjobs.h"
#include "dbcontroller.h"
#include "deploymentsettings.h"
#include "maincontroller.h"
#include "projectenums.h"
#include "storedcounts.h"
#include "testca.h"
#include "testcloudserver.h"
#include "uiscript.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <memory>

namespace {

constexpr int kPin = 1357;
const QByteArray kUploadPath = "/release/upload-duzurarov-app-results";

// The local gateway of this run: trusted by this process alone, named by a deployment
// file of its own. It is up before the program starts, so the start-up upload finds it.
struct LocalGateway
{
    TestCa authority;
    QTemporaryDir folder;
    std::unique_ptr<TestCloudServer> server;
    QString error;

    LocalGateway()
    {
        if (!authority.isValid()) {
            error = QStringLiteral("no test authority: ") + authority.error();
            return;
        }
        authority.trustOnly();
        server = std::make_unique<TestCloudServer>(authority.serverConfiguration());
        if (!server->listen()) {
            error = QStringLiteral("the gateway does not listen");
            return;
        }
        server->on("/release/auth",
                   TestCloudServer::Reply::json(R"({"statusCode":200,"IdToken":"tok-consent"})"));
        server->on(kUploadPath, TestCloudServer::Reply::json(R"({"statusCode":201})"));
        const QString path = folder.filePath(QStringLiteral("deployment.ini"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(QStringLiteral("[Deployment]\nCloudGatewayHost=%1\nCloudUserName=ops@example.com\n"
                                      "CloudPassword=Pw-consent7\n")
                           .arg(server->authority())
                           .toUtf8()) <= 0) {
            error = QStringLiteral("no deployment file");
            return;
        }
        file.close();
        DeploymentSettings::setFilePath(path);
    }
};

LocalGateway* gateway = nullptr;

class ConsentRun : public UiScript
{
public:
    ConsentRun()
        : UiScript(QStringLiteral("e2e_consent"))
        , m_code(option(QStringLiteral("security-code"), QStringLiteral("4711")))
        , m_case(option(QStringLiteral("case"), QString()))
    {}

protected:
    void plan() override
    {
        act(QStringLiteral("the local gateway is up"), [] { return gateway && gateway->error.isEmpty(); });
        if (m_case == QLatin1String("withdrawn"))
            planFirstRun({1, -1, 0, -1});
        else if (m_case == QLatin1String("given"))
            planFirstRun({1, 0, 1, -1});
        else if (m_case == QLatin1String("withdrawn-restarted"))
            planRestart(false);
        else if (m_case == QLatin1String("given-restarted"))
            planRestart(true);
        else
            act(QStringLiteral("know the case ") + m_case, [] { return false; });
    }

private:
    MainController* controller() const { return qobject_cast<MainController*>(facade()); }

    // The consent in settings.ini, -1 when the file holds none.
    int storedConsent() const
    {
        MainController* c = controller();
        if (!c)
            return -1;
        QSettings settings(c->settingsFilePath(), QSettings::IniFormat);
        bool ok = false;
        const int value =
            settings.value(QStringLiteral("GENERAL_CONFIGURATION/DATA_PROTECTION_POLICY")).toInt(&ok);
        return ok ? value : -1;
    }

    bool uploadIdle() const
    {
        MainController* c = controller();
        if (!c)
            return false;
        const CloudJobs& jobs = c->cloudJobs();
        return !jobs.has(CloudJobs::Kind::Upload) && !jobs.has(CloudJobs::Kind::UploadReader) &&
               !jobs.has(CloudJobs::Kind::UploadWriter);
    }

    int uploadRequests() const { return int(gateway->server->requestsTo(kUploadPath).size()); }

    int uploadedResults() const
    {
        MainController* c = controller();
        const QString connection = QStringLiteral("consentUploaded");
        int count = -1;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(DbController::databaseFilePath(c ? c->getPatientsDir() : QString()));
            QSqlQuery query(db);
            if (db.open() && query.exec(QStringLiteral("SELECT COUNT(*) FROM results WHERE uploaded = 1")) &&
                query.next())
                count = query.value(0).toInt();
        }
        QSqlDatabase::removeDatabase(connection);
        return count;
    }

    QString menu(const char* name) const
    {
        return QStringLiteral("topNavBarPatientLog/hamburgerMenu/") + QLatin1String(name);
    }

    // Opens the data protection page of the records page's options menu; its check box
    // shows `ticked`, the consent stored.
    void planOpenPage(int ticked)
    {
        act(QStringLiteral("open the records page's options menu"),
            [this] { return click(menu("menuButton")); });
        until(QStringLiteral("the data protection entry shows"),
              [this] { return shown(menu("dataProtectionPageBtn")); });
        act(QStringLiteral("choose \"Data protection and privacy policy\""),
            [this] { return click(menu("dataProtectionPageBtn")); });
        until(QStringLiteral("the page shows the box ") + (ticked == 1 ? "ticked" : "clear"), [this, ticked] {
            return shown(menu("acceptPoliciesCheckBox")) &&
                   read(menu("acceptPoliciesCheckBox"), "checked").toBool() == (ticked == 1);
        });
    }

    void planClose(int stored)
    {
        act(QStringLiteral("close the menu"), [this] { return click(menu("menuButton")); });
        until(QStringLiteral("the menu is closed and settings.ini holds ") + QString::number(stored),
              [this, stored] {
                  return !read(menu("moreOptionsPane"), "visible").toBool() && storedConsent() == stored &&
                         controller()->getDataUsagePolicy() == stored;
              });
    }

    // `steps`: each the consent a click on the box gives, or -1 for an opening and a
    // closing without a click.
    void planFirstRun(const QList<int>& steps)
    {
        planLogin(QString::number(kPin));
        until(QStringLiteral("a new start holds no consent"), [this] { return storedConsent() == 0; });
        planConnect(m_code);
        until(QStringLiteral("the device's results are stored"), [this] {
            MainController* c = controller();
            return c && c->property("databaseStatus").toInt() == ProjectEnums::SYNCED &&
                   StoredCounts::read(c->getPatientsDir()).results > 0;
        });
        act(QStringLiteral("open the Patient Log"),
            [this] { return set(QStringLiteral("sideNavBar"), "currentIndex", 0); });
        int stored = 0;
        for (const int step : steps) {
            planOpenPage(stored);
            if (step >= 0) {
                act(step == 1 ? QStringLiteral("tick the box") : QStringLiteral("clear the box"),
                    [this] { return click(menu("acceptPoliciesCheckBox")); });
                stored = step;
            }
            planClose(stored);
        }
        act(QStringLiteral("nothing was uploaded while the program ran"),
            [this] { return uploadRequests() == 0 && uploadedResults() == 0; });
    }

    void planRestart(bool consented)
    {
        until(QStringLiteral("the start-up upload is over"),
              [this, consented] { return uploadIdle() && (!consented || uploadRequests() > 0); });
        act(QStringLiteral("the stored consent is ") + (consented ? "given" : "withdrawn"),
            [this, consented] { return controller()->getDataUsagePolicy() == (consented ? 1 : 0); });
        if (!consented) {
            act(QStringLiteral("no result reached the gateway"),
                [this] { return uploadRequests() == 0 && uploadedResults() == 0; });
            return;
        }
        act(QStringLiteral("one upload carried every stored result, each marked uploaded"), [this] {
            const int stored = StoredCounts::read(controller()->getPatientsDir()).results;
            const QJsonArray sent =
                QJsonDocument::fromJson(gateway->server->requestsTo(kUploadPath)[0].body).array();
            return uploadRequests() == 1 && stored > 0 && sent.size() == stored &&
                   uploadedResults() == stored;
        });
    }

    QString m_code;
    QString m_case;
};

// Before the program's objects: the gateway must be up when the main window starts
// the upload.
void prepareRun()
{
    gateway = new LocalGateway;
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] {
        delete gateway;
        gateway = nullptr;
    });
    UiScript::startSoon(new ConsentRun);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(prepareRun)

int main(int argc, char* argv[])
{
    return UiScript::runProgram(QStringLiteral("e2e_consent"), argc, argv);
}
