/*
 * Writes save files so that a target is replaced only by complete content, and turns failures into
 * export fault codes. Bytes pass through a loop that continues after partial writes, then the
 * buffer is flushed, then the temporary file is committed; a failure before the commit gives the
 * file up. When a path is judged, its folder is looked at before the error text.
 */
#include "savedfile.h"

#include "projectenums.h"

#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

bool SavedFile::writeAll(const std::function<qint64(const char*, qint64)>& write, const char* data,
                         qint64 size)
{
    qint64 written = 0;
    while (written < size) {
        const qint64 part = write(data + written, size - written);
        // Zero counts as failure as well, or the loop might never end.
        if (part <= 0)
            return false;
        // If 60 of 100 bytes are taken, the next call gets the last 40.
        written += part;
    }
    return true;
}

bool SavedFile::write(QFileDevice& file, const QByteArray& bytes)
{
    return writeAll([&file](const char* part, qint64 size) { return file.write(part, size); },
                    bytes.constData(), bytes.size());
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

bool SavedFile::writeAndCommit(QSaveFile& file, const QByteArray& bytes, QString* error)
{
    if (write(file, bytes))
        return commit(file, error);
    const QString cause = cancel(file);
    if (error)
        *error = cause;
    return false;
}

QString SavedFile::writeError(QFileDevice& file)
{
    file.flush();
    return file.error() != QFileDevice::NoError ? file.errorString() : QString();
}

QString SavedFile::cancel(QSaveFile& file)
{
    // The cause must be read first, because cancelling sets an error text of its own.
    const QString error = writeError(file);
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
        // The comparison needs the untouched system text; a prefixed or reworded message falls
        // through to EXPORT_NOT_WRITTEN.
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
    // EXPORT_NOT_WRITTEN here means that the folder is not to blame.
    return fault == ProjectEnums::EXPORT_NOT_WRITTEN ? errorFault(error) : fault;
}
