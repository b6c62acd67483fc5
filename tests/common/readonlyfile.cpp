/*
 * Takes away write permission, tests the result by opening the file, and turns to chattr only if
 * writing still works.
 */
#include "readonlyfile.h"

#include <QFile>
#include <QProcess>

ReadOnlyFile::ReadOnlyFile(QString path)
    : m_path(std::move(path))
{
    QFile::setPermissions(m_path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    if (canWrite())
        m_immutable = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), m_path}) == 0;
    m_readOnly = !canWrite();
}

ReadOnlyFile::~ReadOnlyFile()
{
    // The immutable flag goes first, as permissions of an immutable file cannot be changed.
    if (m_immutable)
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), m_path});
    QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
}

bool ReadOnlyFile::canWrite() const
{
    QFile probe(m_path);
    // Append keeps the probe from emptying the file.
    return probe.open(QIODevice::WriteOnly | QIODevice::Append);
}
