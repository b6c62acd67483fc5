/*
 * Gives QML tests direct access to files and folders; a failure shows only in the return value, as
 * an empty string or false.
 */
#include "reportfilesfixture.h"

#include <QDir>
#include <QFile>

QString ReportFilesFixture::folder(const QString& name)
{
    const QString path = m_root.filePath(name);
    // Clears what an earlier call left under this name; for a new name there is nothing to remove.
    QDir(path).removeRecursively();
    return QDir().mkpath(path) ? path : QString();
}

bool ReportFilesFixture::writeFile(const QString& path, const QString& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content.toUtf8()) >= 0;
}

QString ReportFilesFixture::readFile(const QString& path) const
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool ReportFilesFixture::makeFolder(const QString& path)
{
    return QDir().mkpath(path);
}

bool ReportFilesFixture::removeFolder(const QString& path)
{
    return QDir(path).removeRecursively();
}
