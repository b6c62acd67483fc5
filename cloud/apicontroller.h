#pragma once

#include "cloudhosts.h"
#include "downloadcheck.h"
#include "wriketask.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class OneShotBody;
class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

// One exchange with the cloud service or the ticketing service: a version check,
// a download, a support ticket or the result upload. The facade creates the job,
// moves it to a thread of its own, connects the thread's start to start() and
// deletes job and thread when the thread has finished. Everything the job makes
// (its one network access manager, its replies) is made on that thread.
//
// Every chain ends in exactly one of its result signals, networkError (nothing
// readable came back: no JSON, an empty download, a failed or timed-out transfer, a
// host that is not configured) or serverError (an error object, an unusable or
// refused answer, a download that fails its checks). Requests go only to the
// configured hosts, over https with the system's certificate checks.
class ApiController : public QObject
{
    Q_OBJECT
public:
    // Time-outs in nominal milliseconds (scaled by Intervals): a request whose
    // transfer makes no progress for this long is abandoned.
    struct Waits
    {
        static constexpr int request = 30000;
        static constexpr int download = 60000;
    };
    // Re-authentications in a row that an expired token may cause; the next one
    // ends the job with serverError.
    static constexpr int kMaxReauthenticationsInARow = 2;

    ApiController(int model, QString develStage, QString language);
    ~ApiController() override;

    // The operating system's name in the cloud's terms, for model 2; empty otherwise.
    static QString platformNameFor(const QString& productType);

signals:
    void checkVersion(QString version, QString newFeatures);
    void checkLanguageVersion(QString version);
    void softwarePkgAvailable(QByteArray pkg);
    void languageDatabaseAvailable(QByteArray dataReceived);
    void languageValidationAvailable(QJsonObject languageValidation);
    void networkError();
    // Just before networkError, when a task, an attachment or the results went out and
    // their answer never came or broke off.
    void requestUnanswered();
    // Just before serverError, when an attachment's file changed while it was sent.
    void attachmentChanged();
    void serverError();
    void authenticationFinished();
    void uploadAttachmentToWrikeFinished();
    void uploadTaskToWrikeFinished();
    void uploadPatientDbFinished();

public slots:
    // Runs when the job's thread starts: makes the network access manager and
    // authenticates.
    void start();

    void setDeviceInfoValues(QString serialNumber, QString softwareVersion);
    void setComplainData(QJsonObject data, QJsonArray uploadedFilepaths);
    void setDatabaseToUpload(QJsonArray dbRecords);

    void requestVersion();
    void requestLanguageValidation();
    void requestSoftwareUrl();
    void requestLanguageUrl();

    void tokenReceived(QNetworkReply* reply);
    void versionReceived(QNetworkReply* reply);
    void languageValidationReceived(QNetworkReply* reply);
    void languageUrlReceived(QNetworkReply* reply);
    void urlReceived(QNetworkReply* reply);
    void packageReceived(QNetworkReply* reply);
    void databaseReceived(QNetworkReply* reply);

    void saveSoftwareVersionAWS();

    void obtainWrikeToken();
    void wrikeTokenReceived(QNetworkReply* reply);
    void wrikeUploadResponse(QNetworkReply* reply);
    void uploadComplainToWrike();
    void uploadAttachmentsToWrikeTask();
    void uploadSingleAttachmentToWrikeTask(QString filePath);
    void uploadAttachmentWrikeResponse(QNetworkReply* reply);

    void uploadPatientDbToAWS();
    void uploadPatientDbResponseReceived(QNetworkReply* reply);

private:
    enum class Method { Get, Post };
    using Handler = void (ApiController::*)(QNetworkReply*);
    using Step = void (ApiController::*)();

    QNetworkAccessManager* network();
    void authenticate();
    void downloadDatabase(QString url);
    void downloadPackage(QString url);
    void download(const QString& url, Handler handler, const char* step);

    using Query = QList<std::pair<QString, QString>>;
    QNetworkRequest gatewayRequest(const QString& path, const Query& query = {}) const;
    QNetworkRequest ticketingRequest(const QString& encodedPath) const;
    Query softwareQuery() const;
    Query languageQuery() const;
    QString productPath() const;
    // False (after networkError) when the request's host is not configured.
    bool send(const QNetworkRequest& request, Method method, const QByteArray& body, Handler handler,
              const char* step);
    void watch(QNetworkReply* reply, Handler handler, const char* step);
    // Posts `body`, which the network library can send only once (see OneShotBody).
    QNetworkReply* postOnce(QNetworkRequest request, OneShotBody* body);
    // True (after networkError) when the request went out whole and its answer never
    // came or broke off: the service may have acted on it all the same.
    bool unanswered(QNetworkReply* reply, const char* step, const char* what);

    // Reads the reply as one JSON object that is not empty; otherwise answers it
    // (networkError for a failed transfer, and for a body that is not JSON when so asked;
    // serverError for the rest) and returns false.
    bool readJsonObject(QNetworkReply* reply, const char* step, QJsonObject& object,
                        bool unreadableIsNetworkError = true);
    void readAddress(QNetworkReply* reply, const char* step, Step request,
                     void (ApiController::*download)(QString));
    // A "message" answer means an expired token: authenticate again, within the bound,
    // and then repeat `refused`, the request the expired token was refused for.
    void reauthenticate(const char* step, Step refused);
    // True when the download passed every check; otherwise it has been answered.
    bool checkDownload(QNetworkReply* reply, const QByteArray& body, const char* step);
    void sendNextAttachment();
    void fail(bool network, const char* step, const char* why);

    int m_model = 0;
    QString m_platformName;
    QString m_latestVersion;
    QString m_newFeatures;
    QString m_idToken;
    QString m_develStage;
    QString m_serialNumber;
    QString m_softwareVersion;
    QString m_language;
    QString m_wrikeToken;
    QJsonObject m_customFieldTable;
    QString m_taskId;
    WrikeTask::CustomFieldIds m_customFieldIds;
    QJsonObject m_complainData;
    QJsonArray m_uploadedFilepaths;
    QStringList m_attachmentPaths;
    int m_attachmentIndex = 0;
    QPointer<OneShotBody> m_attachmentBody; // of the attachment being sent
    QJsonArray m_dbRecords;

    CloudHosts m_hosts;
    QString m_userName;
    QString m_password;
    DownloadCheck m_downloadCheck;
    int m_reauthenticationsInARow = 0;
    // The request to repeat once the job has authenticated again; none at the start.
    Step m_resumeAfterAuthentication = nullptr;
    QNetworkAccessManager* m_network = nullptr;
};
