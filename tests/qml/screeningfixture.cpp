/*
 * Runs a real BVScreening store on a file inside a temporary folder and hands the tests files to
 * import from and export to. The constructor points the data folder there before it makes the
 * store, so the two steps cannot change places. The other methods work with names inside the same
 * folder and pass files to QML as URLs.
 */
#include "screeningfixture.h"

#include "bvscreening.h"

#include <QDir>
#include <QFile>

ScreeningFixture::ScreeningFixture(QObject* parent)
    : QObject(parent)
{
    // The store takes its file from the application data folder when it is made.
    qputenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("data")).toLocal8Bit());
    m_store = new BVScreening(this);
    m_store->load();
}

void ScreeningFixture::reset()
{
    // With the file gone, load() finds no earlier test's configuration.
    QFile::remove(m_store->configFilePath());
    m_store->load();
}

QUrl ScreeningFixture::writeFile(const QString& name, const QString& content)
{
    QFile file(m_dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content.toUtf8()) < 0)
        qWarning("[Test] cannot write %s", qPrintable(file.fileName()));
    return fileUrl(name);
}

QUrl ScreeningFixture::unreadableFileUrl()
{
    const QString path = m_dir.filePath(QStringLiteral("unreadable.json"));
    // A file left by an earlier call has no permissions, so writeFile() could not open it again.
    QFile::remove(path);
    writeFile(QStringLiteral("unreadable.json"), QStringLiteral("{}"));
    QFile::setPermissions(path, QFileDevice::Permissions());
    QFile probe(path);
    if (probe.open(QIODevice::ReadOnly)) {
        // Permissions do not stop the superuser; a folder cannot be read as a file.
        probe.close();
        QFile::remove(path);
        QDir().mkpath(path);
    }
    return QUrl::fromLocalFile(path);
}

QUrl ScreeningFixture::unwritableFileUrl(const QString& name)
{
    const QString folder = m_dir.filePath(QStringLiteral("read-only"));
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QFile probe(folder + QStringLiteral("/probe"));
    // The failed open shows that the permissions hold, so a path in this folder will do.
    if (!probe.open(QIODevice::WriteOnly))
        return QUrl::fromLocalFile(folder + QLatin1Char('/') + name);
    // Permissions do not stop the superuser; nothing can be made beneath a file.
    probe.close();
    // The probe is now a real file, so "read-only/probe/name" has a file where a folder would have
    // to be.
    return QUrl::fromLocalFile(probe.fileName() + QLatin1Char('/') + name);
}

QUrl ScreeningFixture::fileUrl(const QString& name) const
{
    return QUrl::fromLocalFile(m_dir.filePath(name));
}

QString ScreeningFixture::readFile(const QUrl& url) const
{
    QFile file(url.toLocalFile());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool ScreeningFixture::exists(const QUrl& url) const
{
    return QFile::exists(url.toLocalFile());
}
