/*
 * Looks up deployment values by key in an INI file and substitutes built-in defaults. Each getter
 * goes through readValue(), mostly by way of readText(), and readValue() resolves the path anew on
 * every call, so a changed path or a rewritten file takes effect at the next lookup. The override
 * path and the cache of parsed values are shared by all callers, each behind its own mutex.
 */
#include "deploymentsettings.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSettings>
#include <QStandardPaths>

namespace {
QMutex& pathMutex()
{
    static QMutex mutex;
    return mutex;
}

QString& overridePath()
{
    static QString path;
    return path;
}

// The values of the file as last read. The file is parsed again only when another
// file is named or it was written since: a large file would otherwise be parsed for
// every value asked for.
struct FileValues
{
    bool read = false;
    QString path;
    QDateTime modified;
    qint64 size = -1;
    QHash<QString, QVariant> values;
};

// Returns an invalid QVariant for a key the file does not hold. A missing file is cached as an
// empty set of values, and is read once it appears because its time and size then differ.
QVariant readValue(const char* key)
{
    static QMutex mutex;
    static FileValues cache;
    // Resolved before the cache mutex is taken, so the two mutexes are never held together.
    const QString path = DeploymentSettings::filePath();
    const QFileInfo info(path);
    QMutexLocker lock(&mutex);
    // The size is compared as well as the time, which catches a rewrite that leaves the
    // modification time equal but changes the length.
    if (!cache.read || cache.path != path || cache.modified != info.lastModified() ||
        cache.size != info.size()) {
        // Cleared first, so that keys deleted from the file do not live on in the cache.
        cache.values.clear();
        QSettings settings(path, QSettings::IniFormat);
        settings.beginGroup(QStringLiteral("Deployment"));
        for (const QString& name : settings.childKeys())
            cache.values.insert(name, settings.value(name));
        cache.read = true;
        cache.path = path;
        cache.modified = info.lastModified();
        cache.size = info.size();
    }
    return cache.values.value(QLatin1String(key));
}

// An empty value counts as absent, so a deployment cannot blank out a default. A value with an
// unquoted comma is read as a list, whose toString() is empty, and therefore gives the fallback
// too; such a text needs quotes in the file.
QString readText(const char* key, const char* fallback)
{
    const QString value = readValue(key).toString();
    return value.isEmpty() ? QString::fromLatin1(fallback) : value;
}
} // namespace

// The order of precedence is the path set by setFilePath(), then the environment variable, then
// the application's data folder.
QString DeploymentSettings::filePath()
{
    {
        QMutexLocker lock(&pathMutex());
        if (!overridePath().isEmpty())
            return overridePath();
    }
    const QString fromEnv = qEnvironmentVariable("BRENVIK_DEPLOYMENT_FILE");
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
           QStringLiteral("/settings/deployment.ini");
}

void DeploymentSettings::setFilePath(const QString& path)
{
    QMutexLocker lock(&pathMutex());
    overridePath() = path;
}

QString DeploymentSettings::fieldCipherPassphrase()
{
    return readText("FieldCipherPassphrase", defaultFieldCipherPassphrase);
}

QString DeploymentSettings::recoverySalt()
{
    return readText("RecoverySalt", defaultRecoverySalt);
}

QString DeploymentSettings::transferPassphrase()
{
    return readText("TransferPassphrase", defaultTransferPassphrase);
}

QString DeploymentSettings::dicomUidRoot()
{
    return readText("DicomUidRoot", defaultDicomUidRoot);
}

QString DeploymentSettings::cloudGatewayHost()
{
    return readText("CloudGatewayHost", "").trimmed();
}

QStringList DeploymentSettings::cloudDownloadHosts()
{
    // An INI value with unquoted commas reads as a list, a quoted one as one text.
    const QVariant value = readValue("CloudDownloadHosts");
    const QStringList parts = value.userType() == QMetaType::QStringList
                                  ? value.toStringList()
                                  : value.toString().split(QLatin1Char(','));
    QStringList hosts;
    for (const QString& host : parts) {
        // Blank entries are dropped: "a, ,b" gives the two hosts a and b.
        if (!host.trimmed().isEmpty())
            hosts << host.trimmed();
    }
    return hosts;
}

QString DeploymentSettings::ticketingHost()
{
    return readText("TicketingHost", "").trimmed();
}

QString DeploymentSettings::cloudUserName()
{
    // Not trimmed, unlike the hosts and addresses: spaces may belong to a credential.
    return readText("CloudUserName", "");
}

QString DeploymentSettings::cloudPassword()
{
    return readText("CloudPassword", "");
}

QString DeploymentSettings::manualUrl()
{
    return readText("ManualUrl", "").trimmed();
}

QString DeploymentSettings::contactUrl()
{
    return readText("ContactUrl", "").trimmed();
}

QString DeploymentSettings::storeUrl()
{
    return readText("StoreUrl", "").trimmed();
}

QString DeploymentSettings::manualsPageUrl()
{
    return readText("ManualsPageUrl", "").trimmed();
}

QString DeploymentSettings::onlineProbeUrl()
{
    return readText("OnlineProbeUrl", "").trimmed();
}

// Hexadecimal needs the 0x prefix: "0x1F" gives 31, while "1F" is tried as decimal, fails and
// gives the default. A number too large for 64 bits gives the default as well.
quint64 DeploymentSettings::pairingKey()
{
    const QString text = readText("PairingKey", "");
    if (text.isEmpty())
        return defaultPairingKey;
    bool ok = false;
    const quint64 value = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
                              ? text.mid(2).toULongLong(&ok, 16)
                              : text.toULongLong(&ok, 10);
    return ok ? value : defaultPairingKey;
}
