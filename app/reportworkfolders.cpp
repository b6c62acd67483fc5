/*
 * Makes randomly named folders and tracks each by its clean absolute path, which create() adds to
 * m_unclaimed, claim() moves to m_claimed and remove() takes out.
 */
#include "reportworkfolders.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <utility>

ReportWorkFolders::ReportWorkFolders(QString base)
    : m_base(std::move(base))
{}

QString ReportWorkFolders::create()
{
    QDir base(m_base);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name =
            QStringLiteral("work-%1").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
        // mkpath() also succeeds for a folder that is already there, so the check before it keeps
        // the folder new.
        if (!base.exists(name) && base.mkpath(name)) {
            const QString folder = QDir::cleanPath(base.absoluteFilePath(name));
            m_unclaimed.insert(folder);
            return folder;
        }
    }
    qWarning() << "[PDF] Could not make a folder for a report's working files";
    return QString();
}

QString ReportWorkFolders::claim(const QString& path)
{
    if (path.isEmpty())
        return QString();
    // Cleaned as in create(), so that the strings match: "/r/work-1/a.pdf" gives "/r/work-1". A
    // file one level deeper matches nothing.
    const QString folder = QDir::cleanPath(QFileInfo(path).absolutePath());
    if (!m_unclaimed.remove(folder))
        return QString();
    m_claimed.insert(folder);
    return folder;
}

void ReportWorkFolders::remove(const QString& folder)
{
    if (!m_claimed.remove(folder))
        return;
    if (!QDir(folder).removeRecursively())
        qWarning() << "[PDF] Could not remove a folder of a report's working files";
}
