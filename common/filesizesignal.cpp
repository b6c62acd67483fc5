/*
 * Sets the signal's disposition for the whole process; on platforms other than Unix it does
 * nothing.
 */
#include "filesizesignal.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <csignal>
#endif

void FileSizeSignal::ignore()
{
#ifdef Q_OS_UNIX
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}
