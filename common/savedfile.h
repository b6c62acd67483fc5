#pragma once

#include <QtGlobal>

#include <functional>

class QByteArray;
class QFileDevice;
class QSaveFile;
class QString;

namespace SavedFile {

// Writes all `size` bytes with `write` (a device's write): false when they were not all
// taken. Where the system takes a write only in part, the rest is written again, which
// then fails with the system's error (Qt keeps no error of its own for a write taken in
// part), so that the file's error names the cause.
bool writeAll(const std::function<qint64(const char*, qint64)>& write, const char* data, qint64 size);

// writeAll of `bytes` into the file.
bool write(QFileDevice& file, const QByteArray& bytes);

// Writes out what the file still buffers, then commits it: true only when every byte
// reached the file and it replaced the target. Qt 6.4's QSaveFile::commit does not
// notice a failure to write out its buffer when it closes the file (a full disk), and
// would put the truncated file in place. On a failure `error`, when given, gets the
// system's text of why the file could not be written.
bool commit(QSaveFile& file, QString* error = nullptr);

// Writes all of `bytes` and commits the file: true only when the whole file replaced the
// target; otherwise the file is given up (cancel) and `error`, when given, says why.
bool writeAndCommit(QSaveFile& file, const QByteArray& bytes, QString* error = nullptr);

// Why writing the file failed, as the system says (empty when no write failed): what the
// file still buffers is written out once more, so that a write the system took only in
// part is named by the system's error, not by Qt's "Unknown error".
QString writeError(QFileDevice& file);

// Gives up a file whose writing failed (its temporary file goes) and says why, as
// writeError does, not by the "Writing canceled by application" of the cancellation.
QString cancel(QSaveFile& file);

// Why a file could not be written into `folder` as far as the folder says: a
// ProjectEnums::ExportFault, EXPORT_NOT_WRITTEN where the folder takes files.
int folderFault(const QString& folder);

// Why a write failed as its error text (QFileDevice::errorString) says: EXPORT_DISK_FULL,
// EXPORT_FILE_TOO_LARGE (past the system's size limit for a file), else EXPORT_NOT_WRITTEN.
int errorFault(const QString& error);

// Why a file could not be written at `path`: its folder's fault, else errorFault(error).
int writeFault(const QString& path, const QString& error);

} // namespace SavedFile
