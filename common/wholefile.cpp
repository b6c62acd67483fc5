#include "wholefile.h"

#include "projectenums.h"
#include "savedfile.h"

#include <QByteArray>
#include <QSaveFile>
#include <QString>

bool WholeFile::write(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile file(path);
    QString why;
    bool written = false;
    if (!file.open(QIODevice::WriteOnly))
        why = file.errorString();
    else if (SavedFile::write(file, bytes))
        written = SavedFile::commit(file, &why);
    else
        why = SavedFile::cancel(file);
    if (!written && error)
        *error = why;
    return written;
}

QString WholeFile::cause(const QString& error)
{
    switch (SavedFile::errorFault(error)) {
    case ProjectEnums::EXPORT_DISK_FULL:
        return QStringLiteral("the disk is full");
    case ProjectEnums::EXPORT_FILE_TOO_LARGE:
        return QStringLiteral("the file is larger than the system allows");
    default:
        return error.isEmpty() ? QStringLiteral("the system gave no reason") : error;
    }
}
