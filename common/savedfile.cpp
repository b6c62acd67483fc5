#include "savedfile.h"

#include "projectenums.h"

#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

bool SavedFile::write(QSaveFile& file, const QByteArray& bytes)
{
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 part = file.write(bytes.constData() + written, bytes.size() - written);
        if (part <= 0)
            return false;
        written += part;
    }
    return true;
}

bool SavedFile::commit(QSaveFile& file, QString* error)
{
    // A write that failed earlier stays the file's error until a close clears it.
    if (file.error() != QFileDevice::NoError || !file.flush()) {
        const QString cause = cancel(file);
        if (error)
            *error = cause;
        return false;
    }
    if (file.commit())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

QString SavedFile::cancel(QSaveFile& file)
{
    file.flush();
    const QString error = file.error() != QFileDevice::NoError ? file.errorString() : QString();
    file.cancelWriting(); // the temporary file goes with the object
    return error;
}

int SavedFile::folderFault(const QString& folder)
{
    const QFileInfo info(folder);
    if (!info.isDir())
        return ProjectEnums::EXPORT_NO_FOLDER;
    return info.isWritable() ? ProjectEnums::EXPORT_NOT_WRITTEN : ProjectEnums::EXPORT_FOLDER_NOT_WRITABLE;
}

int SavedFile::errorFault(const QString& error)
{
    // Qt names a failed write by the system's text of its error number.
    if (!error.isEmpty()) {
        if (error == qt_error_string(ENOSPC))
            return ProjectEnums::EXPORT_DISK_FULL;
        if (error == qt_error_string(EFBIG))
            return ProjectEnums::EXPORT_FILE_TOO_LARGE;
    }
    return ProjectEnums::EXPORT_NOT_WRITTEN;
}

int SavedFile::writeFault(const QString& path, const QString& error)
{
    const int fault = folderFault(QFileInfo(path).absolutePath());
    return fault == ProjectEnums::EXPORT_NOT_WRITTEN ? errorFault(error) : fault;
}
