#pragma once

class QSaveFile;
class QString;

namespace SavedFile {

// Writes out what the file still buffers, then commits it: true only when every byte
// reached the file and it replaced the target. Qt 6.4's QSaveFile::commit does not
// notice a failure to write out its buffer when it closes the file (a full disk), and
// would put the truncated file in place.
bool commit(QSaveFile& file);

// Why a file could not be written into `folder` as far as the folder says: a
// ProjectEnums::ExportFault, EXPORT_NOT_WRITTEN where the folder takes files.
int folderFault(const QString& folder);

} // namespace SavedFile
