#pragma once

class QSaveFile;

namespace SavedFile {

// Writes out what the file still buffers, then commits it: true only when every byte
// reached the file and it replaced the target. Qt 6.4's QSaveFile::commit does not
// notice a failure to write out its buffer when it closes the file (a full disk), and
// would put the truncated file in place.
bool commit(QSaveFile& file);

} // namespace SavedFile
