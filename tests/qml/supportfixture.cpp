/*
 * Serves the probe addresses from an HTTP server on the local machine and keeps attachment files
 * in a temporary folder. Each route counts its request before it answers or holds back, so a test
 * can wait on requestsChanged for all three.
 */
#include "supportfixture.h"

#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

SupportFixture::SupportFixture(QObject* parent)
    : QObject(parent)
{
    m_server.route("/204", [this] {
        counted();
        return QHttpServerResponse(QHttpServerResponder::StatusCode::NoContent);
    });
    m_server.route("/500", [this] {
        counted();
        return QHttpServerResponse(QHttpServerResponder::StatusCode::InternalServerError);
    });
    m_server.route("/silent", [this](const QHttpServerRequest&, QHttpServerResponder&& responder) {
        counted();
        // Holding the responder keeps the request open with no answer sent.
        m_unanswered.push_back(std::move(responder));
    });
    // Without a port argument the system picks a free one; 0 means failure, and url() builds on
    // the result.
    m_port = m_server.listen(QHostAddress::LocalHost);
    if (m_port == 0)
        qWarning("[Test] the probe server cannot listen");
}

QString SupportFixture::url(const char* path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(QLatin1String(path));
}

void SupportFixture::counted()
{
    ++m_requests;
    emit requestsChanged();
}

QString SupportFixture::makeFile(const QString& name)
{
    QFile file(m_files.filePath(name));
    // Nothing written counts as a failure too, and the caller gets an empty string.
    if (!file.open(QIODevice::WriteOnly) || file.write("attachment") <= 0)
        return QString();
    return QUrl::fromLocalFile(file.fileName()).toString(QUrl::FullyEncoded);
}

bool SupportFixture::removeFile(const QString& url)
{
    return QFile::remove(QUrl(url).toLocalFile());
}

QStringList SupportFixture::shippedCountries() const
{
    QFile file(QStringLiteral(":/assets/countriesList/countries.json"));
    QStringList names;
    if (!file.open(QIODevice::ReadOnly))
        return names;
    // An entry without name.common still adds an empty string, so positions match the file's
    // array.
    for (const QJsonValue& entry : QJsonDocument::fromJson(file.readAll()).array())
        names << entry.toObject().value("name").toObject().value("common").toString();
    return names;
}
