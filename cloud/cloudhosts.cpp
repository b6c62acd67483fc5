/*
 * Builds https addresses on the configured hosts and tests whether a given URL belongs to one of
 * them. The constructor passes each configured string through base(), which turns unusable text
 * into an invalid QUrl, and that invalid value is what marks a host as not configured. The address
 * builders then return an invalid URL, and the tests, which rest on sameOrigin(), return false.
 */
#include "cloudhosts.h"

#include "deploymentsettings.h"

#include <QRegularExpression>

namespace {
const QString kHttps = QStringLiteral("https");
constexpr int kHttpsPort = 443;
} // namespace

CloudHosts::CloudHosts(const QString& gateway, const QStringList& downloadHosts, const QString& ticketing)
    : m_gateway(base(gateway))
    , m_ticketing(base(ticketing))
{
    for (const QString& host : downloadHosts) {
        const QUrl url = base(host);
        if (url.isValid())
            m_downloadHosts << url;
    }
}

CloudHosts CloudHosts::fromDeployment()
{
    return CloudHosts(DeploymentSettings::cloudGatewayHost(), DeploymentSettings::cloudDownloadHosts(),
                      DeploymentSettings::ticketingHost());
}

// "host" or "host:port" and nothing more: no scheme, user, path, query or blank.
QUrl CloudHosts::base(const QString& authority)
{
    static const QRegularExpression forbidden(QStringLiteral(R"([\s/?#@\\])"));
    const QString text = authority.trimmed();
    if (text.isEmpty() || text.contains(forbidden))
        return QUrl();
    QUrl url;
    url.setScheme(kHttps);
    url.setAuthority(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return QUrl();
    return url;
}

QUrl CloudHosts::gatewayUrl(const QString& path, const QList<std::pair<QString, QString>>& query) const
{
    if (!hasGateway())
        return QUrl();
    QUrl url = m_gateway;
    // The default mode takes the path as decoded text, so a percent sign is literal: "%2F" would
    // go out as "%252F".
    url.setPath(path);
    QStringList items;
    // Encoding turns the value "a&b" into "a%26b", so it cannot start another item; keys go in
    // unencoded and must already suit a query.
    for (const auto& [key, value] : query)
        items << key + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(value));
    if (!items.isEmpty())
        url.setQuery(items.join(QLatin1Char('&')), QUrl::StrictMode);
    return url;
}

QUrl CloudHosts::ticketingUrl(const QString& encodedPath) const
{
    if (!hasTicketing())
        return QUrl();
    QUrl url = m_ticketing;
    // TolerantMode keeps existing escapes, so a "%2F" made by pathSegment() does not become a
    // separator.
    url.setPath(encodedPath, QUrl::TolerantMode);
    return url;
}

bool CloudHosts::sameOrigin(const QUrl& url, const QUrl& host)
{
    // Filling in the default port makes "host" and "host:443" match, while "host:8443" differs
    // from both.
    return host.isValid() && url.isValid() && url.scheme() == kHttps &&
           url.host().compare(host.host(), Qt::CaseInsensitive) == 0 &&
           url.port(kHttpsPort) == host.port(kHttpsPort) && url.userInfo().isEmpty();
}

bool CloudHosts::isGateway(const QUrl& url) const
{
    return sameOrigin(url, m_gateway);
}

bool CloudHosts::isTicketing(const QUrl& url) const
{
    return sameOrigin(url, m_ticketing);
}

bool CloudHosts::isDownloadSource(const QUrl& url) const
{
    if (isGateway(url))
        return true;
    for (const QUrl& host : m_downloadHosts) {
        if (sameOrigin(url, host))
            return true;
    }
    return false;
}

QString CloudHosts::pathSegment(const QString& text)
{
    if (text == QLatin1String(".") || text == QLatin1String(".."))
        return QString();
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}
