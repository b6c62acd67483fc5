/*
 * Talks to the cloud gateway, the download hosts and the ticketing service in chains of
 * asynchronous steps. A step builds a request, watch() ties the reply's finished signal to a
 * handler, and the handler emits a result, starts the next step or reports through fail().
 * Authentication comes first, because gateway requests carry the token it stores; ticketing
 * requests carry a second token fetched through the gateway. The setters store data that later
 * steps read, so they must run before those steps. Handlers release their reply with deleteLater()
 * at their end, whichever branch they took.
 */
#include "apicontroller.h"

#include "crc16x25.h"
#include "deploymentsettings.h"
#include "intervals.h"
#include "oneshotbody.h"
#include "screenpath.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QSslError>
#include <QSysInfo>
#include <QTimer>

#include <functional>
#include <memory>
#include <utility>

// Log lines name the step, the HTTP status and sizes, never a body, a token, a
// password, a form value, a path or a download address.
namespace {
// Set on a reply that the job aborted itself: a redirect off the allowed hosts, or
// a download beyond its size limit.
constexpr const char* kRefusedProperty = "cloudJobRefused";
// Set on a POST whose whole body has been handed to the connection.
constexpr const char* kSentProperty = "cloudJobSent";

QString tag(const char* step)
{
    return QStringLiteral("[API Controller - %1]").arg(QLatin1String(step));
}

// Gives 0 when no status line has arrived, because an unset attribute converts to 0. unanswered()
// and checkDownload() rely on that to tell silence from an HTTP answer.
int httpStatus(const QNetworkReply* reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// The answer never came or broke off before its end: a connection refused, closed or
// reset, a time-out, a failed TLS handshake, a request the library would have had to
// send again. An HTTP error status that came with its body is an answer, not this.
bool transferFailed(const QNetworkReply* reply)
{
    // Codes below ContentAccessDenied are connection and proxy errors; the two named ones lie
    // above it and are added by hand. A 404 with its body is ContentNotFoundError, so the result
    // is false. A reply aborted here has OperationCanceledError and gives true, which is why
    // callers ask refused() first.
    const QNetworkReply::NetworkError error = reply->error();
    return error != QNetworkReply::NoError &&
           (error < QNetworkReply::ContentAccessDenied || error == QNetworkReply::ContentReSendError ||
            error == QNetworkReply::ProtocolFailure);
}

bool refused(const QNetworkReply* reply)
{
    return reply->property(kRefusedProperty).toBool();
}

// Stops a transfer on the job's own decision. The progress signal can ask for this repeatedly, so
// a reply already marked is left alone.
void refuse(QNetworkReply* reply)
{
    if (refused(reply))
        return;
    // The mark is set before abort(), because abort() makes the reply emit finished and the
    // handler must already be able to tell a refusal from a lost connection.
    reply->setProperty(kRefusedProperty, true);
    reply->abort();
}

void logReply(const char* step, const QNetworkReply* reply, qint64 bytes)
{
    qInfo().noquote() << tag(step) << "HTTP" << httpStatus(reply) << "," << bytes << "bytes";
}

// Redirects are followed only to a target that `allowed` accepts.
void guardRedirects(QNetworkReply* reply, std::function<bool(const QUrl&)> allowed)
{
    // Under the manager's redirect policy a redirect waits until redirectAllowed() is emitted. The
    // check is copied into the connection, since it runs long after this function has returned.
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, allowed](const QUrl& target) {
        if (allowed(target))
            emit reply->redirectAllowed();
        else
            refuse(reply);
    });
}

QNetworkRequest requestFor(const QUrl& url, int nominalTimeout)
{
    QNetworkRequest request(url);
    // Qt's transfer timeout runs out when no bytes move for that long, so a slow transfer that
    // still makes progress is not cut off.
    request.setTransferTimeout(Intervals::ms(nominalTimeout));
    return request;
}

QNetworkAccessManager* newManager(QObject* parent)
{
    auto* manager = new QNetworkAccessManager(parent);
    // With this policy a redirect goes no further until it is explicitly allowed, so requests sent
    // through such a manager need guardRedirects().
    manager->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
    return manager;
}

} // namespace

// Hosts and account are read from the deployment settings once, here; later steps use these copies
// for the life of the job.
ApiController::ApiController(int model, QString develStage, QString language)
    : m_model(model)
    , m_develStage(std::move(develStage))
    , m_language(std::move(language))
    , m_hosts(CloudHosts::fromDeployment())
    , m_userName(DeploymentSettings::cloudUserName())
    , m_password(DeploymentSettings::cloudPassword())
{
    // Only model 2 asks for software by platform, see softwareQuery(); for the other models the
    // name stays as it was initialised.
    if (m_model == 2)
        m_platformName = platformNameFor(QSysInfo::productType());
}

ApiController::~ApiController() = default;

// Maps Qt's product type to the name sent as the platform parameter. The comparison is exact, and
// another system, for example "ubuntu", gives an empty string.
QString ApiController::platformNameFor(const QString& productType)
{
    if (productType == QLatin1String("windows"))
        return QStringLiteral("Windows10");
    if (productType == QLatin1String("macos"))
        return QStringLiteral("macOS");
    if (productType == QLatin1String("android"))
        return QStringLiteral("Android");
    return QString();
}

// Only authenticates. Once the token is stored tokenReceived() emits authenticationFinished, and
// the request that makes up the job is a separate call.
void ApiController::start()
{
    authenticate();
}

QNetworkAccessManager* ApiController::network()
{
    // Created at the first request, therefore on the thread that makes it. As a child of this
    // object it must be on the same thread as its parent, and it is destroyed with it.
    if (!m_network)
        m_network = newManager(this);
    return m_network;
}

// Reports a failure by one of two signals: networkError for trouble in reaching the service or
// missing configuration, serverError for an answer that cannot be used. It does not stop the
// caller, which must leave its own path and still release its reply.
void ApiController::fail(bool network, const char* step, const char* why)
{
    qWarning().noquote() << tag(step) << why;
    if (network)
        emit networkError();
    else
        emit serverError();
}

// ---------------------------------------------------------------------------
// Requests

QNetworkRequest ApiController::gatewayRequest(const QString& path, const Query& query) const
{
    // The token goes out bare, without the "Bearer " prefix that the ticketing service gets. It is
    // read at the time of the call, so a request built before a new authentication would still
    // carry the old one.
    QNetworkRequest request = requestFor(m_hosts.gatewayUrl(path, query), Waits::request);
    request.setRawHeader("Authorization", m_idToken.toUtf8());
    return request;
}

// The path must arrive already percent-encoded; callers pass ids from the outside through
// CloudHosts::pathSegment() before they join them in.
QNetworkRequest ApiController::ticketingRequest(const QString& encodedPath) const
{
    QNetworkRequest request = requestFor(m_hosts.ticketingUrl(encodedPath), Waits::request);
    request.setRawHeader("Authorization", "Bearer " + m_wrikeToken.toUtf8());
    return request;
}

// Common way out for requests whose body is in memory. False means that nothing was sent and the
// failure has already been reported; true means that the handler will be called once the reply
// finishes.
bool ApiController::send(const QNetworkRequest& request, Method method, const QByteArray& body,
                         Handler handler, const char* step)
{
    const QUrl url = request.url();
    if (!url.isValid()) {
        fail(true, step, "no host configured: nothing sent");
        return false;
    }
    QNetworkReply* reply =
        method == Method::Get ? network()->get(request) : postOnce(request, new OneShotBody(body));
    // Redirect targets are compared with the first address, not with the previous hop, so a chain
    // of redirects cannot lead a request with its token or credentials to another origin.
    guardRedirects(reply, [url](const QUrl& target) { return CloudHosts::sameOrigin(target, url); });
    watch(reply, handler, step);
    return true;
}

// Sends a body that must not go out twice, and takes over the body: it belongs to the reply
// afterwards. The caller must neither delete it nor use it for a second request.
QNetworkReply* ApiController::postOnce(QNetworkRequest request, OneShotBody* body)
{
    // Unbuffered, the library reads the body from the device itself, and a repeat
    // would have to rewind it.
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    // With buffering off, Qt does not find out the size of a sequential device itself, so the
    // length has to be stated.
    request.setHeader(QNetworkRequest::ContentLengthHeader, body->length());
    QNetworkReply* reply = network()->post(request, body);
    // The body can get its parent only now that the reply exists. It has to live as long as the
    // transfer reads from it and is deleted together with the reply.
    body->setParent(reply);
    // Records for unanswered() that the whole body went out. A signal with 300 of 300 bytes sets
    // the mark; one with 0 of 0, or with an unknown total of -1, does not.
    connect(reply, &QNetworkReply::uploadProgress, reply, [reply](qint64 sent, qint64 total) {
        if (total > 0 && sent == total)
            reply->setProperty(kSentProperty, true);
    });
    return reply;
}

// Connects a reply to its handler. This object is the context of the connection, so a job
// destroyed early gets no call. The handler owns the reply from then on and has to release it.
void ApiController::watch(QNetworkReply* reply, Handler handler, const char* step)
{
    // The reasons only: no certificate, no address.
    connect(reply, &QNetworkReply::sslErrors, this, [step](const QList<QSslError>& errors) {
        // The errors are only logged. As ignoreSslErrors() is not called, the handshake still
        // fails, and the handler then sees a failed transfer.
        for (const QSslError& error : errors)
            qWarning().noquote() << tag(step) << "TLS error:" << error.errorString();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, handler] { (this->*handler)(reply); });
}

// For POSTs that create or store something, where a repeat could do it twice. True means that the
// failure has been reported and the caller must stop; false means that nothing was reported and
// the caller still has to judge the reply. A refused connection has status 0 and no sent mark and
// gives false; a time-out after the whole body went out gives true, and so does a 200 that broke
// off in its body.
bool ApiController::unanswered(QNetworkReply* reply, const char* step, const char* what)
{
    // A status line shows that the request arrived; without one, it may have when all of
    // it went out.
    if (refused(reply) || !transferFailed(reply) ||
        (httpStatus(reply) == 0 && !reply->property(kSentProperty).toBool()))
        return false;
    qWarning().noquote() << tag(step) << "no whole answer: the" << what << "may have been received";
    // Emitted before fail(), so that a directly connected receiver knows the request may have
    // arrived by the time networkError reaches it.
    emit requestUnanswered();
    fail(true, step,
         reply->error() == QNetworkReply::ContentReSendError
             ? "the connection closed after the request was sent: not sent again"
             : "the transfer failed");
    return true;
}

// Reads and checks a reply for the handlers. False means that the failure has been reported and
// only the reply is left to release. An HTTP error status alone does not fail it: a 401 with a
// JSON object passes, so that the handler can look for the message in it.
bool ApiController::readJsonObject(QNetworkReply* reply, const char* step, QJsonObject& object,
                                   bool unreadableIsNetworkError)
{
    const QByteArray body = reply->readAll();
    logReply(step, reply, body.size());
    // Must come before the transfer check: a refused reply was aborted, which transferFailed()
    // would also take for a lost connection, and the job would report the wrong kind of error.
    if (refused(reply)) {
        fail(false, step, "redirected to a host that is not configured");
        return false;
    }
    // What came of a broken-off answer may still parse; it is not the answer.
    if (transferFailed(reply)) {
        fail(true, step, "the transfer failed");
        return false;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        // The caller chooses how text that is not JSON is reported. The ticketing handlers pass
        // false and so make it a server error.
        fail(unreadableIsNetworkError, step, "the reply is not JSON");
        return false;
    }
    if (!document.isObject()) {
        fail(false, step, "the reply is not a JSON object");
        return false;
    }
    object = document.object();
    // An object without keys would fail in every handler anyway; caught here, it gets a log line
    // of its own.
    if (object.isEmpty()) {
        fail(false, step, "the reply is an empty object");
        return false;
    }
    return true;
}

// Fetches a new token and then repeats the step given as `refused`. The count covers refusals in a
// row, and versionReceived() and readAddress() set it back once they get a usable answer. Were the
// limit 2, the first two refusals would authenticate again and the third would give up, which
// keeps a cloud that rejects each new token from causing an endless loop.
void ApiController::reauthenticate(const char* step, Step refused)
{
    if (++m_reauthenticationsInARow > kMaxReauthenticationsInARow) {
        fail(false, step, "the token expired again: giving up");
        return;
    }
    qInfo().noquote() << tag(step) << "the token expired, authenticating again";
    // Has to be set before authenticate(), because tokenReceived() decides by it whether to resume
    // a step or to announce the first authentication.
    m_resumeAfterAuthentication = refused;
    authenticate();
}

// ---------------------------------------------------------------------------
// Authentication

void ApiController::authenticate()
{
    // Missing configuration is reported as a network error, before any credentials are put into a
    // request.
    if (!m_hosts.hasGateway() || m_userName.isEmpty() || m_password.isEmpty()) {
        fail(true, "authenticate", "no cloud host or account configured: nothing sent");
        return;
    }
    const QJsonObject credentials{{QStringLiteral("userName"), m_userName},
                                  {QStringLiteral("password"), m_password}};
    // Built with requestFor() rather than gatewayRequest(): there is no valid token to send yet,
    // and the account goes in the body.
    QNetworkRequest request = requestFor(m_hosts.gatewayUrl(QStringLiteral("/release/auth")), Waits::request);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    send(request, Method::Post, QJsonDocument(credentials).toJson(QJsonDocument::Compact),
         &ApiController::tokenReceived, "authenticate");
}

// Stores the token and continues the job. The step to resume is taken out and cleared in one go,
// so a token resumes it once; a later authentication without such a step emits
// authenticationFinished again.
void ApiController::tokenReceived(QNetworkReply* reply)
{
    const char* step = "tokenReceived";
    QJsonObject reply_;
    if (readJsonObject(reply, step, reply_)) {
        if (!reply_.contains(QLatin1String("statusCode"))) {
            // The result is read from the statusCode inside the JSON body, not from the HTTP
            // status. A value that is not a number, such as the string "200", converts to 0 and
            // counts as refused.
            fail(false, step, "no statusCode in the reply");
        } else if (reply_.value(QLatin1String("statusCode")).toInt(0) != 200) {
            fail(false, step, "the authentication was refused");
        } else if (!reply_.contains(QLatin1String("IdToken"))) {
            fail(false, step, "no IdToken in the reply");
        } else {
            // Stored before the chain goes on, because the resumed step builds its request from
            // this member at once.
            m_idToken = reply_.value(QLatin1String("IdToken")).toString();
            if (m_idToken.isEmpty()) {
                fail(false, step, "the IdToken is empty");
            } else {
                qInfo().noquote() << tag(step) << "authenticated";
                // Only the first authentication starts the job's chain; a later one
                // carries on where the expired token stopped it.
                if (const Step resume = std::exchange(m_resumeAfterAuthentication, nullptr))
                    (this->*resume)();
                else
                    emit authenticationFinished();
            }
        }
    }
    // Deferred, because this runs inside the reply's own finished signal, where deleting it
    // directly would pull it away from under its caller.
    reply->deleteLater();
}

// ---------------------------------------------------------------------------
// Version checks and downloads

QString ApiController::productPath() const
{
    return m_model == 2 ? QStringLiteral("/brenvik-solo-duzurarov-app") : QStringLiteral("/brenvik-solo");
}

// Chooses the package by platform for model 2 and by device model for 0 and 1. For another model
// number only develStage is sent. Model 0 with stage "beta", for example, gives
// device-model=Brenvik Solo and develStage=beta.
ApiController::Query ApiController::softwareQuery() const
{
    Query query;
    if (m_model == 2)
        query.append({QStringLiteral("platform"), m_platformName});
    else if (m_model == 0)
        query.append({QStringLiteral("device-model"), QStringLiteral("Brenvik Solo")});
    else if (m_model == 1)
        query.append({QStringLiteral("device-model"), QStringLiteral("Brenvik Solo Max Keratometry")});
    query.append({QStringLiteral("develStage"), m_develStage});
    return query;
}

// Translations are asked for by the version of the running application, not by platform or device
// model.
ApiController::Query ApiController::languageQuery() const
{
    return {{QStringLiteral("develStage"), m_develStage},
            {QStringLiteral("appVersion"), QCoreApplication::applicationVersion()}};
}

// Builds its request anew at each call. That lets reauthenticate() use it as the step to repeat:
// the second request carries the new token.
void ApiController::requestVersion()
{
    send(gatewayRequest(QStringLiteral("/release/software-version") + productPath(), softwareQuery()),
         Method::Get, {}, &ApiController::versionReceived, "requestVersion");
}

// Uses the same product path and query as requestVersion(), so both ask about the same package. It
// too can be repeated after a new authentication.
void ApiController::requestSoftwareUrl()
{
    send(gatewayRequest(QStringLiteral("/release/software-package") + productPath(), softwareQuery()),
         Method::Get, {}, &ApiController::urlReceived, "requestSoftwareUrl");
}

// Asks about the translations for this application version; the answer goes out by signal and does
// not start the download, which begins with requestLanguageUrl().
void ApiController::requestLanguageValidation()
{
    send(gatewayRequest(QStringLiteral("/release/language-validation-duzurarov-app"), languageQuery()),
         Method::Get, {}, &ApiController::languageValidationReceived, "requestLanguageValidation");
}

void ApiController::requestLanguageUrl()
{
    send(gatewayRequest(QStringLiteral("/release/language-database-duzurarov-app"), languageQuery()),
         Method::Get, {}, &ApiController::languageUrlReceived, "requestLanguageUrl");
}

// Reports the newest version and its feature text. The keys are tried in order: a version wins, a
// message is taken as an expired token and repeats the request, and an errorMessage ends the job.
void ApiController::versionReceived(QNetworkReply* reply)
{
    const char* step = "versionReceived";
    QJsonObject object;
    if (readJsonObject(reply, step, object)) {
        if (object.contains(QLatin1String("version"))) {
            // A usable answer shows that the token works, so the next expiry starts counting from
            // zero again.
            m_reauthenticationsInARow = 0;
            m_latestVersion = object.value(QLatin1String("version")).toString();
            // newFeaturesJson is a string that itself holds JSON and needs a second parse, giving
            // an object of texts by language. With {"en":"Faster"} the language "en" yields
            // "Faster" and "de" an empty text. Unreadable content also yields an empty text, and
            // the version is still reported.
            const QJsonDocument features =
                QJsonDocument::fromJson(object.value(QLatin1String("newFeaturesJson")).toString().toUtf8());
            m_newFeatures = features.isObject() ? features.object().value(m_language).toString() : QString();
            emit checkVersion(m_latestVersion, m_newFeatures);
        } else if (object.contains(QLatin1String("message"))) {
            reauthenticate(step, &ApiController::requestVersion);
        } else if (object.contains(QLatin1String("errorMessage"))) {
            fail(false, step, "the cloud answered with an error");
        } else {
            fail(false, step, "no version in the reply");
        }
    }
    reply->deleteLater();
}

// Reports the version first and then the whole object. There is no repeat after an expired token
// in this step: an answer without languageVersion is a server error, whatever else it holds.
void ApiController::languageValidationReceived(QNetworkReply* reply)
{
    const char* step = "languageValidationReceived";
    QJsonObject object;
    if (readJsonObject(reply, step, object)) {
        if (object.contains(QLatin1String("languageVersion"))) {
            // Shares its member with versionReceived(), so the value is that of whichever answer
            // came last.
            m_latestVersion = object.value(QLatin1String("languageVersion")).toString();
            emit checkLanguageVersion(m_latestVersion);
            emit languageValidationAvailable(object);
        } else {
            fail(false, step, "no languageVersion in the reply");
        }
    }
    reply->deleteLater();
}

void ApiController::urlReceived(QNetworkReply* reply)
{
    readAddress(reply, "urlReceived", &ApiController::requestSoftwareUrl, &ApiController::downloadPackage);
}

void ApiController::languageUrlReceived(QNetworkReply* reply)
{
    readAddress(reply, "languageUrlReceived", &ApiController::requestLanguageUrl,
                &ApiController::downloadDatabase);
}

// Common part of the two address replies. `request` is the step to repeat after a new
// authentication, and `download` the one that gets the address. The key here is "Message" with a
// capital, unlike in versionReceived(); key lookup is case-sensitive.
void ApiController::readAddress(QNetworkReply* reply, const char* step, Step request,
                                void (ApiController::*download)(QString))
{
    QJsonObject object;
    if (readJsonObject(reply, step, object)) {
        if (object.contains(QLatin1String("url"))) {
            m_reauthenticationsInARow = 0;
            // Taken from the same reply as the address and set before the download starts, because
            // download() reads its limits and checkDownload() later verifies the file against it.
            m_downloadCheck = DownloadCheck::fromAddressReply(object);
            (this->*download)(object.value(QLatin1String("url")).toString());
        } else if (object.contains(QLatin1String("Message"))) {
            reauthenticate(step, request);
        } else if (object.contains(QLatin1String("errorMessage"))) {
            fail(false, step, "the cloud answered with an error");
        } else {
            fail(false, step, "no address in the reply");
        }
    }
    reply->deleteLater();
}

void ApiController::downloadDatabase(QString url)
{
    // Has to stand between the address reply, which replaces the whole check, and download(),
    // which compares the announced size and copies the limit.
    m_downloadCheck.setMaxBytes(DownloadCheck::kMaxTranslationBytes);
    download(url, &ApiController::databaseReceived, "downloadDatabase");
}

void ApiController::downloadPackage(QString url)
{
    // Keeps the size limit that came with the check, where downloadDatabase() sets its own.
    download(url, &ApiController::packageReceived, "downloadPackage");
}

// Fetches a file only after its address and announced size have passed; otherwise no request
// leaves. Both refusals are server errors, since the address and the size came from the cloud's
// answer.
void ApiController::download(const QString& url, Handler handler, const char* step)
{
    // In strict mode a malformed address becomes invalid, where the tolerant default would try to
    // correct it.
    const QUrl address(url, QUrl::StrictMode);
    if (!m_hosts.isDownloadSource(address)) {
        fail(false, step, "the address is not https on a configured host: nothing fetched");
        return;
    }
    if (m_downloadCheck.announcedTooLarge()) {
        fail(false, step, "the file is announced larger than allowed: nothing fetched");
        return;
    }
    // Built without an Authorization header, so the download host does not get the gateway token.
    QNetworkReply* reply = network()->get(requestFor(address, Waits::download));
    const CloudHosts hosts = m_hosts;
    // Each hop must again be an allowed download source. The hosts are captured by value, so the
    // check does not reach into the job.
    guardRedirects(reply, [hosts](const QUrl& target) { return hosts.isDownloadSource(target); });
    const qint64 maxBytes = m_downloadCheck.maxBytes();
    // Enforces the limit while data arrives, not only at the end. With a limit of 100 bytes, a
    // stated total of 250 is refused at the first progress signal; with an unknown total of -1 the
    // transfer stops once more than 100 bytes have come. Exactly 100 is still allowed.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply, maxBytes](qint64 received, qint64 total) {
        if (received > maxBytes || total > maxBytes)
            refuse(reply);
    });
    watch(reply, handler, step);
}

// Decides whether a finished download may be passed on. The order matters: the job's own refusal
// first, then a broken transfer, then the origin, and the content last. False means that the
// failure has been reported.
bool ApiController::checkDownload(QNetworkReply* reply, const QByteArray& body, const char* step)
{
    logReply(step, reply, body.size());
    const int status = httpStatus(reply);
    if (refused(reply)) {
        fail(false, step, "refused: redirected off the configured hosts, or larger than allowed");
        return false;
    }
    // Only status 0 or 200 makes an error a broken transfer. A 404 also sets an error on the
    // reply, but goes on to verify() with its status and ends as a server error.
    if (reply->error() != QNetworkReply::NoError && (status == 0 || status == 200)) {
        fail(true, step, "the transfer failed");
        return false;
    }
    // The reply's address is the one after redirects, so this tests where the bytes really came
    // from, not what was asked for.
    if (!m_hosts.isDownloadSource(reply->url())) {
        fail(false, step, "the file did not come from a configured host");
        return false;
    }
    switch (m_downloadCheck.verify(status, body)) {
    case DownloadCheck::Verdict::Accepted:
        return true;
    case DownloadCheck::Verdict::NetworkError:
        fail(true, step, "the download is empty");
        return false;
    // Leaves the switch for the shared report below it.
    case DownloadCheck::Verdict::ServerError:
        break;
    }
    fail(false, step, "the download was denied or failed its checks (status, size, checksum)");
    return false;
}

// The bytes are passed on only after checkDownload(); when it fails it has already reported, and
// just the release remains.
void ApiController::databaseReceived(QNetworkReply* reply)
{
    const QByteArray body = reply->readAll();
    if (checkDownload(reply, body, "databaseReceived"))
        emit languageDatabaseAvailable(body);
    reply->deleteLater();
}

void ApiController::packageReceived(QNetworkReply* reply)
{
    const char* step = "packageReceived";
    const QByteArray body = reply->readAll();
    if (checkDownload(reply, body, step)) {
        qInfo().noquote() << tag(step) << "data size:" << body.size();
        // For the log only: the checksum is calculated after the package has been accepted and has
        // no part in that decision.
        qInfo().noquote() << tag(step) << "checksum:" << crc16X25(body);
        emit softwarePkgAvailable(body);
    }
    reply->deleteLater();
}

// ---------------------------------------------------------------------------
// Software-version record and result upload

void ApiController::setDeviceInfoValues(QString serialNumber, QString softwareVersion)
{
    m_serialNumber = std::move(serialNumber);
    m_softwareVersion = std::move(softwareVersion);
}

// Sent from the application's main thread with copies of what it needs, so it
// completes whatever happens to the job; its outcome is not reported.
void ApiController::saveSoftwareVersionAWS()
{
    const Query query = {{QStringLiteral("software-version"), m_softwareVersion},
                         {QStringLiteral("serial-number"), m_serialNumber},
                         {QStringLiteral("timestamp"), QDateTime::currentDateTime().toString(Qt::ISODate)}};
    const QNetworkRequest request =
        gatewayRequest(QStringLiteral("/release/save-software-version-records-duzurarov-app"), query);
    // Without a valid address, a token or an application object the record is dropped silently,
    // with no signal and no log line.
    if (!request.url().isValid() || m_idToken.isEmpty() || !QCoreApplication::instance())
        return;
    const CloudHosts hosts = m_hosts;
    // The zero timer with the application as context runs the block on the application's thread
    // from its event loop, so it must capture copies and nothing of this object, which may be gone
    // by then.
    QTimer::singleShot(0, QCoreApplication::instance(), [request, hosts] {
        // A manager of its own, because network() belongs to the job and would end this request
        // along with it.
        QNetworkAccessManager* manager = newManager(QCoreApplication::instance());
        QNetworkReply* reply = manager->get(request);
        guardRedirects(reply, [hosts](const QUrl& target) { return hosts.isGateway(target); });
        // Both deletions are deferred, as this runs inside a signal of the reply. The manager goes
        // too, since it was made for this single request.
        QObject::connect(reply, &QNetworkReply::finished, manager, [reply, manager] {
            reply->deleteLater();
            manager->deleteLater();
        });
    });
}

// Has to be called before uploadPatientDbToAWS(), which sends what is stored here.
void ApiController::setDatabaseToUpload(QJsonArray dbRecords)
{
    m_dbRecords = std::move(dbRecords);
}

// Sends all stored records as a single JSON array in one POST, so they are accepted or rejected
// together. An empty list is not held back; it goes out as [].
void ApiController::uploadPatientDbToAWS()
{
    QNetworkRequest request = gatewayRequest(QStringLiteral("/release/upload-duzurarov-app-results"));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    const QByteArray body = QJsonDocument(m_dbRecords).toJson(QJsonDocument::Compact);
    qInfo().noquote() << tag("uploadPatientDbToAWS") << "sending" << m_dbRecords.size() << "results,"
                      << body.size() << "bytes";
    send(request, Method::Post, body, &ApiController::uploadPatientDbResponseReceived,
         "uploadPatientDbToAWS");
}

// Accepted only as HTTP 200 with a JSON object whose statusCode is 201 and that
// holds no errorMessage: anything less must not mark results as sent.
void ApiController::uploadPatientDbResponseReceived(QNetworkReply* reply)
{
    const char* step = "uploadPatientDbResponseReceived";
    const QByteArray body = reply->readAll();
    logReply(step, reply, body.size());
    // Parsed before the checks, but used only after them. A body that does not parse gives a null
    // document and an empty object, which the last test rejects.
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonObject object = document.object();
    if (refused(reply)) {
        fail(false, step, "redirected to a host that is not configured");
    } else if (unanswered(reply, step, "results document")) {
        // Reported; nothing is marked.
    } else if (reply->error() != QNetworkReply::NoError) {
        // Reached by failures that unanswered() leaves over: a connection that failed before the
        // body was out, or an HTTP error such as 500 that came with its body.
        fail(true, step, "the transfer failed");
    } else if (httpStatus(reply) != 200 || !document.isObject() ||
               object.value(QLatin1String("statusCode")).toInt(0) != 201 ||
               object.contains(QLatin1String("errorMessage"))) {
        // HTTP 200 with {"statusCode":201} passes. A statusCode of 200 in the body ends here, and
        // so does an HTTP status of 201.
        fail(false, step, "the upload was not accepted");
    } else {
        qInfo().noquote() << tag(step) << "accepted";
        emit uploadPatientDbFinished();
    }
    reply->deleteLater();
}

// ---------------------------------------------------------------------------
// Support tickets

void ApiController::setComplainData(QJsonObject data, QJsonArray uploadedFilepaths)
{
    m_complainData = std::move(data);
    m_uploadedFilepaths = std::move(uploadedFilepaths);
}

// First step of a ticket: the gateway, with its own token, hands out the credentials for the
// ticketing service. The ticketing host is checked first, so no credentials are fetched that could
// not be used.
void ApiController::obtainWrikeToken()
{
    if (!m_hosts.hasTicketing()) {
        fail(true, "obtainWrikeToken", "no ticketing host configured: nothing sent");
        return;
    }
    send(gatewayRequest(QStringLiteral("/release/technical-support-duzurarov-app")), Method::Get, {},
         &ApiController::wrikeTokenReceived, "obtainWrikeToken");
}

// Keeps the ticketing token and the field table, then goes straight on to create the task without
// a signal in between. Both must be there: a token without the table ends the ticket here.
void ApiController::wrikeTokenReceived(QNetworkReply* reply)
{
    const char* step = "wrikeTokenReceived";
    QJsonObject object;
    if (readJsonObject(reply, step, object)) {
        const QJsonValue fields = object.value(QLatin1String("custom_fields"));
        if (object.contains(QLatin1String("access_token"))) {
            m_wrikeToken = object.value(QLatin1String("access_token")).toString();
            if (m_wrikeToken.isEmpty()) {
                fail(false, step, "the ticketing token is empty");
            } else if (!fields.isObject()) {
                fail(false, step, "no custom-field table in the reply");
            } else {
                m_customFieldTable = fields.toObject();
                // Pairs each field name in the table with the member that receives its id. A name
                // absent from the table leaves its member unchanged and does not stop the ticket.
                const QList<std::pair<QString, QString*>> ids = {
                    {QStringLiteral("Company name"), &m_customFieldIds.companyName},
                    {QStringLiteral("Country"), &m_customFieldIds.country},
                    {QStringLiteral("Product model"), &m_customFieldIds.productModel},
                    {QStringLiteral("Customer name"), &m_customFieldIds.customerName},
                    {QStringLiteral("Device number"), &m_customFieldIds.deviceNumber},
                };
                for (const auto& [name, id] : ids) {
                    if (m_customFieldTable.contains(name))
                        *id = m_customFieldTable.value(name).toString();
                }
                uploadComplainToWrike();
            }
        } else if (object.contains(QLatin1String("error"))) {
            fail(false, step, "the cloud refused the ticketing credentials");
        } else {
            fail(false, step, "no ticketing credentials in the reply");
        }
    }
    reply->deleteLater();
}

// Creates the task from the stored complaint. It needs the token and the table from
// wrikeTokenReceived(), as the folder for the task is named in that table.
void ApiController::uploadComplainToWrike()
{
    const char* step = "uploadComplainToWrike";
    if (!m_hosts.hasTicketing()) {
        fail(true, step, "no ticketing host configured: nothing sent");
        return;
    }
    const QString folderId = m_customFieldTable.value(QLatin1String("wrike_id")).toString();
    // Tests the encoded form, not the raw id, so an id that is present but unusable as a single
    // path segment is rejected together with a missing one.
    if (CloudHosts::pathSegment(folderId).isEmpty()) {
        fail(false, step, "ERROR: wrike_id is empty!");
        return;
    }
    QNetworkRequest request = ticketingRequest(QStringLiteral("/api/v4/folders/") +
                                               CloudHosts::pathSegment(folderId) + QStringLiteral("/tasks"));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    const QByteArray body = WrikeTask::taskBody(m_complainData, m_customFieldIds);
    qInfo().noquote() << tag(step) << "creating the task in folder" << folderId << "," << body.size()
                      << "bytes";
    send(request, Method::Post, body, &ApiController::wrikeUploadResponse, step);
}

// Takes the id of the new task from the reply. Attachments are not started here;
// uploadAttachmentsToWrikeTask() is a call of its own and needs the id stored here.
void ApiController::wrikeUploadResponse(QNetworkReply* reply)
{
    const char* step = "wrikeUploadResponse";
    QJsonObject object;
    if (unanswered(reply, step, "task")) {
        // A retry could make a second task: the screens say that this one may exist.
    } else if (readJsonObject(reply, step, object, false)) {
        // The task is the first element of the "data" array. A missing or empty array leads to an
        // empty object and an empty id, and so to the server error below.
        const QJsonArray data = object.value(QLatin1String("data")).toArray();
        const QJsonObject task = data.isEmpty() ? QJsonObject() : data.first().toObject();
        // An id that would not stay one path segment cannot name the task.
        if (!CloudHosts::pathSegment(task.value(QLatin1String("id")).toString()).isEmpty()) {
            // Kept as received, not encoded; it is encoded when the attachment path is built.
            m_taskId = task.value(QLatin1String("id")).toString();
            qInfo().noquote() << tag(step) << "task created:" << m_taskId;
            emit uploadTaskToWrikeFinished();
        } else {
            fail(false, step, "no task in the reply");
        }
    }
    reply->deleteLater();
}

// Starts the attachments from the first one, rebuilding the list at each call. Entries without a
// path are left out: three entries, one of them with an empty path, make two attachments.
void ApiController::uploadAttachmentsToWrikeTask()
{
    m_attachmentPaths.clear();
    m_attachmentIndex = 0;
    for (const QJsonValue& element : std::as_const(m_uploadedFilepaths)) {
        const QString path = element.toObject().value(QLatin1String("path")).toString();
        if (!path.isEmpty())
            m_attachmentPaths << path;
    }
    qInfo().noquote() << tag("uploadAttachmentsToWrikeTask") << m_attachmentPaths.size() << "attachments";
    sendNextAttachment();
}

// Sends the attachments one after another: uploadAttachmentWrikeResponse() moves the index and
// calls this again. With two files it runs at index 0, 1 and 2, and the last call finds nothing
// more and emits the end. With no files that signal comes at once, before
// uploadAttachmentsToWrikeTask() returns.
void ApiController::sendNextAttachment()
{
    if (m_attachmentIndex < m_attachmentPaths.size()) {
        uploadSingleAttachmentToWrikeTask(m_attachmentPaths.at(m_attachmentIndex));
        return;
    }
    // The task exists; with nothing (more) to attach the ticket is complete.
    qInfo() << "[API Controller] All attachments uploaded!";
    emit uploadAttachmentToWrikeFinished();
}

// Streams one file to the task as a multipart form. It posts directly instead of through send(),
// which takes the body as bytes in memory, whereas here the body reads from the open file.
void ApiController::uploadSingleAttachmentToWrikeTask(QString filePath)
{
    const char* step = "uploadSingleAttachmentToWrikeTask";
    const QString localPath = ScreenPath::toLocalPath(filePath);
    // Owned here until it is handed to the body, so the early returns below close and free it.
    auto file = std::make_unique<QFile>(localPath);
    if (localPath.isEmpty() || !file->open(QIODevice::ReadOnly)) {
        // The user chose the file: a ticket without it is not the one asked for.
        qWarning().noquote() << tag(step) << "could not open attachment" << m_attachmentIndex + 1 << "-"
                             << file->errorString() << "; task" << m_taskId << "stays without it";
        fail(false, step, "an attachment cannot be read: the ticket is incomplete");
        return;
    }
    const QNetworkRequest request =
        ticketingRequest(QStringLiteral("/api/v4/tasks/") + CloudHosts::pathSegment(m_taskId) +
                         QStringLiteral("/attachments"));
    if (!request.url().isValid()) {
        fail(true, step, "no ticketing host configured: nothing sent");
        return;
    }
    // One form-data part, laid out as the network library lays out a multipart body.
    const QByteArray boundary = "boundary_.oOo._" +
                                QByteArray::number(QRandomGenerator::global()->generate64(), 36) +
                                QByteArray::number(QRandomGenerator::global()->generate64(), 36);
    // The part begins with two dashes and the boundary, and the empty line ends its headers; the
    // file's bytes must follow directly.
    const QByteArray head = "--" + boundary +
                            "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" +
                            WrikeTask::attachmentFileName(localPath).toUtf8() + "\"\r\n\r\n";
    // The line break in front belongs to the boundary, not to the file, and the two dashes after
    // it close the form.
    const QByteArray tail = "\r\n--" + boundary + "--\r\n";
    // Read before the file is moved into the body; after that the pointer here is empty.
    const qint64 size = file->size();
    auto* body = new OneShotBody(head, std::move(file), tail);
    // Remembered so that the response handler can ask whether the file changed during the
    // transfer. The reply owns the body, so this member must not be used to delete it.
    m_attachmentBody = body;

    QNetworkRequest multipart = request;
    // Has to name the same boundary as head and tail, or the server cannot find the part.
    multipart.setHeader(QNetworkRequest::ContentTypeHeader,
                        QByteArray("multipart/form-data; boundary=\"" + boundary + '"'));
    qInfo().noquote() << tag(step) << "sending attachment" << m_attachmentIndex + 1 << "of"
                      << m_attachmentPaths.size() << "," << size << "bytes";
    QNetworkReply* reply = postOnce(multipart, body);
    const QUrl url = request.url();
    // As in send(), the request carries a token, so redirects must stay on the origin it was
    // addressed to.
    guardRedirects(reply, [url](const QUrl& target) { return CloudHosts::sameOrigin(target, url); });
    watch(reply, &ApiController::uploadAttachmentWrikeResponse, step);
}

// Judges one attachment and starts the next. A file that changed while it was sent is tested
// first, so even an accepting answer does not count then. Any failure ends the sequence: the index
// stays, the remaining files are not sent, and the task remains with what it has.
void ApiController::uploadAttachmentWrikeResponse(QNetworkReply* reply)
{
    const char* step = "uploadAttachmentWrikeResponse";
    QJsonObject object;
    // The body went with its reply, which is still here.
    if (m_attachmentBody && m_attachmentBody->fileChanged()) {
        qWarning().noquote() << tag(step) << "task" << m_taskId << "exists";
        // Comes before fail(), so a directly connected receiver has the particular reason before
        // the general serverError.
        emit attachmentChanged();
        fail(false, step, "an attachment changed while it was sent: the ticket is incomplete");
    } else if (unanswered(reply, step, "attachment")) {
        // The failure is already reported by unanswered(); this only adds to the log which task is
        // left incomplete.
        qWarning().noquote() << tag(step) << "task" << m_taskId << "exists";
    } else if (readJsonObject(reply, step, object, false)) {
        const QJsonArray data = object.value(QLatin1String("data")).toArray();
        if (!data.isEmpty() && data.first().isObject()) {
            // Advanced only after an accepted attachment and before the next call, which sends the
            // file at the new index or finishes the ticket.
            ++m_attachmentIndex;
            sendNextAttachment();
        } else {
            qWarning().noquote() << tag(step) << "task" << m_taskId << "exists";
            fail(false, step, "Upload failed; stopping sequence.");
        }
    }
    reply->deleteLater();
}
