#pragma once

#include "apicontroller.h"
#include "deploymentsettings.h"
#include "testcloudserver.h"

#include <QCoreApplication>
#include <QFile>
#include <QMutex>
#include <QRandomGenerator>
#include <QStringList>
#include <QTest>
#include <QThread>
#include <QVariantList>

#include <algorithm>

// Shared by the cloud tests: the deployment file that points the jobs at the local
// servers, one job run on a thread of its own with every signal recorded in order,
// and a capture of the log.
namespace CloudTest {

// Cuts or grows a file to `size` bytes when a log line holding `line` is written, on the
// thread that writes it: the moment between two steps of a job, made exact.
class CutFileAtLogLine
{
public:
    CutFileAtLogLine(const QString& path, const QString& line, qint64 size)
    {
        s_path = path;
        s_line = line;
        s_size = size;
        s_previous = qInstallMessageHandler(&CutFileAtLogLine::handle);
    }
    ~CutFileAtLogLine() { qInstallMessageHandler(s_previous); }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (message.contains(s_line))
            QFile::resize(s_path, s_size);
        if (s_previous)
            s_previous(type, context, message);
    }
    static inline QString s_path;
    static inline QString s_line;
    static inline qint64 s_size = 0;
    static inline QtMessageHandler s_previous = nullptr;
};

constexpr int kWait = 30000;

inline void writeDeployment(const QString& path, const QString& gateway, const QString& downloads = QString(),
                            const QString& ticketing = QString(),
                            const QString& user = QStringLiteral("ops@example.com"),
                            const QString& password = QStringLiteral("Pw-secret9"))
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QStringLiteral("[Deployment]\nCloudGatewayHost=%1\nCloudDownloadHosts=%2\nTicketingHost=%3\n"
                              "CloudUserName=%4\nCloudPassword=%5\n")
                   .arg(gateway, downloads, ticketing, user, password)
                   .toUtf8());
    file.close();
    DeploymentSettings::setFilePath(path);
}

// Writes `content` to `path`; the path, or an empty text when it cannot be written.
inline QString writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        return QString();
    return path;
}

inline QByteArray randomBytes(int size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (char& c : bytes)
        c = char(generator.bounded(256));
    return bytes;
}

inline TestCloudServer::Reply token(const QByteArray& idToken = "tok-1")
{
    return TestCloudServer::Reply::json(R"({"statusCode":200,"IdToken":")" + idToken + R"("})");
}

class JobRun : public QObject
{
public:
    explicit JobRun(int model = 0, const QString& stage = QStringLiteral("Release"),
                    const QString& language = QStringLiteral("EN"))
        : job(new ApiController(model, stage, language))
    {
        job->moveToThread(&thread);
        connect(&thread, &QThread::started, job, &ApiController::start);
        connect(&thread, &QThread::finished, job, &QObject::deleteLater);
        record(&ApiController::checkVersion, "checkVersion");
        record(&ApiController::checkLanguageVersion, "checkLanguageVersion");
        record(&ApiController::softwarePkgAvailable, "softwarePkgAvailable");
        record(&ApiController::languageDatabaseAvailable, "languageDatabaseAvailable");
        record(&ApiController::languageValidationAvailable, "languageValidationAvailable");
        record(&ApiController::requestUnanswered, "requestUnanswered");
        record(&ApiController::networkError, "networkError");
        record(&ApiController::serverError, "serverError");
        record(&ApiController::attachmentChanged, "attachmentChanged");
        record(&ApiController::authenticationFinished, "authenticationFinished");
        record(&ApiController::uploadAttachmentToWrikeFinished, "uploadAttachmentToWrikeFinished");
        record(&ApiController::uploadTaskToWrikeFinished, "uploadTaskToWrikeFinished");
        record(&ApiController::uploadPatientDbFinished, "uploadPatientDbFinished");
    }
    ~JobRun() override
    {
        thread.quit();
        thread.wait();
    }

    // A step of the chain that runs on the job's thread when `signal` is emitted.
    template <typename Signal, typename Slot> void then(Signal signal, Slot slot)
    {
        connect(job, signal, job, slot);
    }
    void start() { thread.start(); }

    // Waits for the first of `names` (an error ends every chain) and a little more,
    // so that a signal that should not follow would be seen.
    bool waitForEnd(const QStringList& names = {})
    {
        const QStringList ends = names + QStringList{"networkError", "serverError"};
        const bool ended = QTest::qWaitFor(
            [&] {
                return std::any_of(events.cbegin(), events.cend(),
                                   [&](const QString& e) { return ends.contains(e); });
            },
            kWait);
        QTest::qWait(50);
        return ended;
    }
    QVariantList argumentsOf(const QString& name) const { return arguments.value(events.indexOf(name)); }

    QThread thread;
    ApiController* job;
    QStringList events;
    QList<QVariantList> arguments;

private:
    template <typename... Args> void record(void (ApiController::*signal)(Args...), const char* name)
    {
        connect(job, signal, this, [this, name](Args... args) {
            events << QString::fromLatin1(name);
            arguments << QVariantList{QVariant::fromValue(args)...};
        });
    }
};

// Every log line written while it lives.
class LogCapture
{
public:
    LogCapture()
    {
        {
            QMutexLocker lock(&mutex());
            store().clear();
            offMain().clear();
        }
        previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() { qInstallMessageHandler(previous); }
    static QStringList lines()
    {
        QMutexLocker lock(&mutex());
        return store();
    }
    // Those written on another thread than the application's.
    static QStringList linesOffTheMainThread()
    {
        QMutexLocker lock(&mutex());
        return offMain();
    }

private:
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        QMutexLocker lock(&mutex());
        store() << message;
        if (QCoreApplication::instance() &&
            QThread::currentThread() != QCoreApplication::instance()->thread())
            offMain() << message;
    }
    static QStringList& offMain()
    {
        static QStringList s;
        return s;
    }
    static QMutex& mutex()
    {
        static QMutex m;
        return m;
    }
    static QStringList& store()
    {
        static QStringList s;
        return s;
    }
    QtMessageHandler previous = nullptr;
};

} // namespace CloudTest
