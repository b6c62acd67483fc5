#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <utility>

// The hosts a cloud job may talk to, as the deployment configures them: the cloud
// gateway, further hosts that serve downloads, and the ticketing service. Every
// address is https; a host that is empty or malformed counts as not configured, and
// nothing is ever sent to a host that is not configured.
class CloudHosts
{
public:
    CloudHosts() = default;
    CloudHosts(const QString& gateway, const QStringList& downloadHosts, const QString& ticketing);
    static CloudHosts fromDeployment();

    bool hasGateway() const { return m_gateway.isValid(); }
    bool hasTicketing() const { return m_ticketing.isValid(); }

    // An address on the gateway; `path` as it is, then the query items in their
    // order, each value percent-encoded ("key=" for an empty value).
    QUrl gatewayUrl(const QString& path, const QList<std::pair<QString, QString>>& query = {}) const;
    // An address on the ticketing host; `encodedPath` is already percent-encoded.
    QUrl ticketingUrl(const QString& encodedPath) const;

    bool isGateway(const QUrl& url) const;
    bool isTicketing(const QUrl& url) const;
    // https on the gateway or on one of the download hosts.
    bool isDownloadSource(const QUrl& url) const;

    // One path segment: every character but letters, digits, "-", ".", "_" and "~"
    // percent-encoded, so an id cannot leave its segment. Empty for "." and "..",
    // which would climb instead (addresses keep no encoded dot).
    static QString pathSegment(const QString& text);
    // `url` is https on the host and port of `host`.
    static bool sameOrigin(const QUrl& url, const QUrl& host);

private:
    static QUrl base(const QString& authority);

    QUrl m_gateway;
    QList<QUrl> m_downloadHosts;
    QUrl m_ticketing;
};
