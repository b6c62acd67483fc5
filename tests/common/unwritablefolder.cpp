/*
 * Drops write permission, probes by really creating a file, and tries chattr only if that still
 * succeeds; a second probe sets the reported result.
 */
#include "unwritablefolder.h"

#include <QFile>
#include <QProcess>

UnwritableFolder::UnwritableFolder(QString path)
    : m_path(std::move(path))
{
    QFile::setPermissions(m_path, QFile::ReadOwner | QFile::ExeOwner);
    if (canCreateFile())
        m_immutable = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), m_path}) == 0;
    m_unwritable = !canCreateFile();
}

UnwritableFolder::~UnwritableFolder()
{
    // The immutable flag has to go first, since an immutable folder refuses a change of
    // permissions.
    if (m_immutable)
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), m_path});
    QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

bool UnwritableFolder::canCreateFile() const
{
    QFile probe(m_path + QStringLiteral("/.write-probe"));
    if (!probe.open(QIODevice::WriteOnly))
        return false;
    probe.close();
    probe.remove();
    return true;
}
