/*
 * Saves bytes through a WholeSaveFile, where a failed open returns before anything is committed,
 * and turns the error text of a failed save into words for a log line.
 */
#include "wholefile.h"

#include "projectenums.h"
#include "savedfile.h"
#include "wholesavefile.h"

#include <QByteArray>
#include <QString>

bool WholeFile::write(const QString& path, const QByteArray& bytes, QString* error)
{
    WholeSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return SavedFile::writeAndCommit(file, bytes, error);
}

QString WholeFile::cause(const QString& error)
{
    switch (SavedFile::errorFault(error)) {
    case ProjectEnums::EXPORT_DISK_FULL:
        return QStringLiteral("the disk is full");
    case ProjectEnums::EXPORT_FILE_TOO_LARGE:
        return QStringLiteral("the file is larger than the system allows");
    default:
        // A fault of another kind keeps its own text, so the log line still names a cause.
        return error.isEmpty() ? QStringLiteral("the system gave no reason") : error;
    }
}
