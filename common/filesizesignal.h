#pragma once

namespace FileSizeSignal {

// Makes a write past the process's file-size limit (ulimit -f) fail with EFBIG, as a
// write into a full disk fails with ENOSPC, instead of ending the program with SIGXFSZ:
// every save then names the cause and leaves the file it replaces as it was. Called once
// at start, before anything is written; tests call it as the program does.
void ignore();

} // namespace FileSizeSignal
