#pragma once

#include <QtGlobal>

// The process's file-size limit (ulimit -f): no file it writes can grow past it, and a
// write beyond it fails (FileSizeSignal). Lets a step that would write a known amount
// be refused before it starts rather than cut short.
namespace ProcessFileSizeLimit {

// The limit in bytes; -1 where there is none.
qint64 bytes();
// True when a file of `size` bytes can be written whole.
bool allows(qint64 size);

} // namespace ProcessFileSizeLimit
